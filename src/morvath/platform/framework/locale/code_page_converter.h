#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/string.h"

struct UConverter;

namespace morvath {

inline constexpr uint32_t kCodePageUtf8 = 65001;

/// The code page in which 8-bit text is traditionally written in a locale, such as 1252.
uint32_t AnsiCodePageOf(LCID locale = LOCALE_SYSTEM_DEFAULT);
/// The older console code page of a locale, such as 437.
uint32_t OemCodePageOf(LCID locale = LOCALE_SYSTEM_DEFAULT);

/// The system's own name of the encoding that `name` or one of its aliases stands for, whatever
/// their case and punctuation ("latin2", "Shift_JIS", "Big-5"); empty for a name that it does not
/// know.
std::string CanonicalEncodingName(std::string_view name);
/// The same for the encoding that `CodePageConverter::Open` gives a code page number.
std::string CanonicalEncodingName(uint32_t codePage);

/// Converts between UTF-16 and one 8-bit encoding. Open it once and use it for many texts, on one
/// thread at a time.
class CodePageConverter {
 public:
  /// By number: 437, 1252, 932, 65001, 28590 plus the part of ISO 8859, 51932 for EUC-JP, 51950 for
  /// EUC-TW, and so on. Nothing for a code page that is unknown.
  static std::optional<CodePageConverter> Open(uint32_t codePage);

  /// Bytes that mean nothing become U+FFFD or U+001A.
  String Decode(std::string_view bytes);

  /// Characters that the code page lacks become '?'. The text is cut after the last whole character
  /// that fits in `maxBytes`.
  std::string Encode(TextView text, size_t maxBytes = std::string::npos);

 private:
  struct Closer {
    void operator()(UConverter* converter) const;
  };

  explicit CodePageConverter(UConverter* converter) : converter_(converter) {}

  std::string EncodeWhole(TextView text);

  std::unique_ptr<UConverter, Closer> converter_;
};

}  // namespace morvath
