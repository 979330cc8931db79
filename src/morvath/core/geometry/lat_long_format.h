#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Recognises and reads a latitude and a longitude of at most 64 characters, in the notations of
/// `platform/frondel/projection/notation.h`. Two texts are read as one, with a blank between them.
/// For one thread at a time.
class LatLongFormat {
 public:
  /// `format` receives the code of the notation.
  bool IsLatLong(TextView text, int32_t& format);
  bool IsLatLong(TextView first, TextView second, int32_t& format);

  /// In degrees. A text that is not in the notation given is read in whichever it is in.
  bool ParseLatLong(TextView text, int32_t format, double& latitude, double& longitude);
  bool ParseLatLong(TextView first, TextView second, int32_t format, double& latitude,
                    double& longitude);

 private:
  /// False for a text that is too long.
  bool ConvertToNarrow(TextView text);
  int32_t GetFormatType();
  bool Read(int32_t format);

  std::string narrow_;
  std::array<double, 2> pair_{};
};

}  // namespace morvath
