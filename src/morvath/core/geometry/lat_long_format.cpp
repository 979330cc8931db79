/*
 * Detects and parses coordinate text by running Frondel's converter over a narrow copy of it. A
 * public call first fills narrow_; each Read then parses that copy and leaves its numbers in
 * pair_, so both members carry state from step to step.
 */
#include "morvath/core/geometry/lat_long_format.h"

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/frondel.h"
#include "morvath/platform/frondel/projection/notation.h"

namespace morvath {
namespace {

constexpr size_t kLongestText = 64;

/// The codes by which a notation is named, in the order in which they are tried.
constexpr int32_t kFormats[] = {257, 258, 256, 512, 1024, 1028, 2048, 4096, 4104, 8192, 16384};

}  // namespace

bool LatLongFormat::IsLatLong(TextView text, int32_t& format) {
  if (!ConvertToNarrow(text) || !Read(Frondel::zp_notation_detect)) return false;
  format = GetFormatType();
  return true;
}

bool LatLongFormat::IsLatLong(TextView first, TextView second, int32_t& format) {
  return IsLatLong(first + u" " + second, format);
}

bool LatLongFormat::ParseLatLong(TextView text, int32_t format, double& latitude,
                                 double& longitude) {
  // The given notation goes before detection, so it decides how a text that fits several is read.
  if (!ConvertToNarrow(text) || !(Read(format) || Read(Frondel::zp_notation_detect))) return false;
  // The converter puts longitude first.
  latitude = pair_[1];
  longitude = pair_[0];
  return true;
}

bool LatLongFormat::ParseLatLong(TextView first, TextView second, int32_t format, double& latitude,
                                 double& longitude) {
  return ParseLatLong(first + u" " + second, format, latitude, longitude);
}

bool LatLongFormat::ConvertToNarrow(TextView text) {
  // Joined texts count their blank too: 32 + 1 + 32 characters make 65 and are refused.
  if (text.size() > kLongestText) return false;
  narrow_.clear();
  AppendUtf8(narrow_, text);
  return true;
}

int32_t LatLongFormat::GetFormatType() {
  // The first notation that reads the text wins, so the order of kFormats settles ambiguous texts.
  for (const int32_t format : kFormats) {
    if (Read(format)) return format;
  }
  return Frondel::zp_notation_detect;
}

bool LatLongFormat::Read(int32_t format) {
  return Frondel::zp_notation_convert(narrow_, format, pair_) == 1;
}

}  // namespace morvath
