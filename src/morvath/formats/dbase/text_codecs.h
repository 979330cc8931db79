#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "morvath/formats/dbase/code_page_files.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// One 8-bit encoding of dBASE text.
class TextCodec {
 public:
  virtual ~TextCodec() = default;

  virtual String Decode(std::string_view bytes) = 0;
  /// As many whole characters as fit in `maxBytes`.
  virtual std::string Encode(TextView text, size_t maxBytes) = 0;
};

/// Also reads surrogates that were encoded one by one.
std::unique_ptr<TextCodec> MakeUtf8Codec();

/// Latin-1 stands in for a code page that the system does not know.
std::unique_ptr<TextCodec> MakeSystemCodec(uint32_t codePage);

std::unique_ptr<TextCodec> MakeTableCodec(const CodePageFiles::MatchTable& table);

/// 7-bit text in which '}' starts an Arabic run and '{' a Latin one.
std::unique_ptr<TextCodec> MakeArabic7Codec(std::span<const uint8_t> index, bool arabicFirst);

}  // namespace morvath
