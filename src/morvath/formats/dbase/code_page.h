#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "morvath/formats/dbase/text_codecs.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The encoding of a dBASE table's names and texts.
///
/// Its number is a Windows code page, 65001 for UTF-8, 8859 followed by the part for ISO 8859
/// (88591, 885915), or 448 or 449 for the 7-bit Arabic encodings. A setter that refuses its value
/// changes nothing; a constructor then gives the user's default.
class CodePage {
 public:
  enum qeltCodePageEnum : uint32_t { kDefault = 0, kOem = 1, kAnsi = 2, kIso = 3, kUtf8 = 4 };

  CodePage() { SetCodePage(GetDefaultCP()); }
  explicit CodePage(uint32_t number) : CodePage() { SetCodePage(number); }
  explicit CodePage(qeltCodePageEnum kind) : CodePage() { SetCodePage(kind); }
  explicit CodePage(uint8_t languageDriver) : CodePage() { SetCodePage(languageDriver); }
  explicit CodePage(TextView name) : CodePage() { SetCodePage(name); }

  bool SetCodePage(uint32_t number);
  /// The system's code page of that kind.
  bool SetCodePage(qeltCodePageEnum kind);
  bool SetCodePage(uint8_t languageDriver);
  /// By a name as in a .cpg file.
  bool SetCodePage(TextView name) { return SetCodePage(FindCodePageId(name)); }

  uint32_t Number() const { return number_; }
  String GetCodePageName() const;
  /// The language-driver byte; 0 when the code page must be named in a .cpg file.
  uint8_t GetDBaseLDId() const;

  /// 0 for a text that names no code page.
  static uint32_t FindCodePageId(TextView name);
  /// The code page of a language-driver byte; 0 for a byte that is not in the map.
  static uint32_t NumberOfDriver(uint8_t languageDriver);
  static uint32_t GetDefaultCP();
  static bool IsFarEast();
  static bool isLatin(uint8_t byte) { return IsAsciiLetter(byte); }

  // Which script a 7-bit Arabic text starts in.
  void Set_Latin_Major() { SetArabicFirst(false); }
  void Set_Arabic_Major() { SetArabicFirst(true); }

  /// Decodes up to the first zero byte into `text`, whose memory is reused.
  void Source2Native(std::string_view bytes, String& text) { Source2NativeEx(bytes, text, true); }
  void Source2NativeEx(std::string_view bytes, String& text, bool terminated);
  /// Encodes as many whole characters as fit in `maxBytes`.
  std::string Native2Source(TextView text, size_t maxBytes = std::string::npos);
  size_t GetByteLength(TextView text) { return Native2Source(text).size(); }

 private:
  void Select(uint32_t number, qeltCodePageEnum kind);
  void SetArabicFirst(bool arabicFirst);
  bool IsSevenBitArabic() const;
  bool WantsMatchTable() const;
  TextCodec& Codec();
  std::unique_ptr<TextCodec> MakeCodec() const;

  uint32_t number_ = 0;
  qeltCodePageEnum kind_ = kDefault;
  bool arabicFirst_ = false;
  std::unique_ptr<TextCodec> codec_;  ///< made when first needed
};

}  // namespace morvath
