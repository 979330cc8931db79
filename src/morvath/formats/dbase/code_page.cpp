/*
 * Settles which code page a number, a kind, a driver byte or a name stands for, and converts a
 * dBASE table's bytes to text and back with it. A setter that changes the code page ends in
 * Select, which drops the codec; the next conversion that needs one builds it through MakeCodec.
 * The user's language, the system's ANSI and OEM code pages, a registry value and the
 * installation's data files all influence the outcome, so the same table may read differently on
 * another machine.
 */
#include "morvath/formats/dbase/code_page.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "morvath/formats/dbase/code_page_files.h"
#include "morvath/platform/framework/locale/code_page_converter.h"
#include "morvath/platform/framework/locale/locale_conventions.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/os/settings_key.h"

namespace morvath {
namespace {

constexpr uint32_t kAlarabi = 448;
constexpr uint32_t kAsmo = 449;
constexpr uint32_t kIsoLatin1 = 88591;
constexpr uint8_t kAnsiDriver = 'W';

constexpr uint16_t kChinese = 4;
constexpr uint16_t kEnglish = 9;
constexpr uint16_t kJapanese = 17;
constexpr uint16_t kKorean = 18;

// The row {885915, 1252, 28605} says that ISO 8859-15 is 885915 here, goes with Windows 1252, and
// is 28605 to the converter.
struct IsoCodePage {
  uint32_t number;
  uint32_t windows;  ///< the Windows code page of the same script
  uint32_t system;   ///< what the converter calls it
};

/// The first entry for a Windows code page is the one that goes with it.
constexpr IsoCodePage kIsoCodePages[] = {
    {885915, 1252, 28605}, {88591, 1252, 28591}, {88592, 1250, 28592}, {88593, 1254, 28593},
    {885913, 1257, 28603}, {88594, 1257, 28594}, {88595, 1251, 28595}, {88596, 1256, 28596},
    {88597, 1253, 28597},  {88598, 1255, 28598}, {88599, 1254, 28599}, {885911, 874, 874},
    {885932, 932, 932},    {885950, 950, 950},
};

uint32_t GetAnsiCP() { return AnsiCodePageOf(); }
uint32_t GetOemCP() { return OemCodePageOf(); }

// With ANSI 1252 an English user gets 88591, and others get the first row for 1252, which is
// 885915. An ANSI code page without a row, such as 936, is returned as it is.
uint32_t GetIsoCP() {
  const uint32_t ansi = GetAnsiCP();
  if (ansi == 1252 && QELTLocale::GetLangID() == kEnglish) return kIsoLatin1;
  const auto found = std::ranges::find(kIsoCodePages, ansi, &IsoCodePage::windows);
  return found == std::end(kIsoCodePages) ? ansi : found->number;
}

// The kind follows from the range alone: 850 is OEM, 1252 ANSI and 88591 ISO. UTF-8 must be tested
// before the last line, since 65001 is above 874 too and would pass as ANSI.
CodePage::qeltCodePageEnum FindCodePageType(uint32_t number) {
  if (number > 88590) return CodePage::kIso;
  if (number == kCodePageUtf8) return CodePage::kUtf8;
  return number >= 874 ? CodePage::kAnsi : CodePage::kOem;
}

/// In Japan and Taiwan "ISO" means the local EUC encoding.
uint32_t SystemCodePageOfIso(uint32_t number) {
  constexpr uint32_t kEucJapanese = 51932;
  constexpr uint32_t kEucTaiwanese = 51950;
  if (number != kIsoLatin1) {
    const uint16_t language = QELTLocale::GetLangID();
    // An LCID keeps the primary language in its low 10 bits and the sublanguage above them: 0x0404
    // for Taiwan gives 1, 0x0804 for mainland China 2, and 0x1004 for Singapore 4.
    const uint32_t country = GetUserDefaultLCID() >> 10;
    if (language == kJapanese) return kEucJapanese;
    if (language == kChinese && country != 2 && country != 4) return kEucTaiwanese;
  }
  const auto found = std::ranges::find(kIsoCodePages, number, &IsoCodePage::number);
  return found == std::end(kIsoCodePages) ? number : found->system;
}

uint32_t LookUp(const CodePageFiles::NumberMap& map, uint32_t key) {
  const auto found = map.find(key);
  return found == map.end() ? 0 : found->second;
}

/// The code pages that a name may stand for by any of the names that the system knows for their
/// encodings, such as "latin2", "koi8r" or "Shift_JIS"; 0 for another name.
uint32_t NumberOfEncodingName(TextView name) {
  static const std::unordered_map<std::string, uint32_t> numbers = [] {
    constexpr uint32_t kNumbered[] = {kCodePageUtf8, 437,   720,   737,   775,   850,   852,  855,
                                      857,           858,   860,   861,   862,   863,   864,  865,
                                      866,           869,   874,   932,   936,   949,   950,  1250,
                                      1251,          1252,  1253,  1254,  1255,  1256,  1257, 1258,
                                      10000,         20866, 21866, 51932, 51949, 51950, 54936};
    std::unordered_map<std::string, uint32_t> byName;
    // emplace keeps the first entry of a name, so where two numbers share one, their order in
    // kNumbered decides.
    for (const uint32_t number : kNumbered) byName.emplace(CanonicalEncodingName(number), number);
    // ISO 8859 goes by this class's own numbers, 8859 followed by the part.
    constexpr uint32_t kIso8859 = 28590;
    for (uint32_t part = 1; part <= 16; ++part) {
      // Part 15 gives 885915 here, while the system's number for it is 28590 + 15 = 28605.
      const auto number = static_cast<uint32_t>(std::stoul("8859" + std::to_string(part)));
      byName.emplace(CanonicalEncodingName(kIso8859 + part), number);
    }
    // GB2312 is held whole by 936, and the digits of its name are no code page.
    byName.emplace(CanonicalEncodingName("GB2312"), 936);
    byName.erase("");
    return byName;
  }();
  const auto found = numbers.find(CanonicalEncodingName(ToUtf8(Trim(name))));
  return found == numbers.end() ? 0 : found->second;
}

}  // namespace

// True means that the number was usable, not that something changed. The lookups answer 0 for an
// unknown value, so their result can be passed straight in and is refused here.
bool CodePage::SetCodePage(uint32_t number) {
  if (number != 0 && number != number_) Select(number, FindCodePageType(number));
  return number != 0;
}

bool CodePage::SetCodePage(qeltCodePageEnum kind) {
  if (kind == kDefault) return SetCodePage(GetDefaultCP());
  if (kind > kUtf8) return false;
  if (kind == kind_) return true;

  // Indexed by the enum, so the order must follow qeltCodePageEnum. The first entry is a
  // placeholder, as kDefault has returned above.
  const uint32_t numbers[] = {0, GetOemCP(), GetAnsiCP(), GetIsoCP(), kCodePageUtf8};
  Select(numbers[kind], kind);
  return true;
}

bool CodePage::SetCodePage(uint8_t languageDriver) {
  return SetCodePage(NumberOfDriver(languageDriver));
}

uint32_t CodePage::NumberOfDriver(uint8_t languageDriver) {
  if (languageDriver == 0) return GetDefaultCP();
  if (languageDriver == kAnsiDriver) return GetAnsiCP();
  return LookUp(CodePageFiles::LoadDBase2CPG(), languageDriver);
}

void CodePage::Select(uint32_t number, qeltCodePageEnum kind) {
  number_ = number;
  kind_ = kind;
  codec_.reset();
}

void CodePage::SetArabicFirst(bool arabicFirst) {
  arabicFirst_ = arabicFirst;
  // The codec is made with the starting script, so it must be built anew for the change to take
  // effect.
  codec_.reset();
}

// DBase writes this name into the .cpg file, so FindCodePageId must be able to read it back: "ANSI
// 1252" by its digits, "ALARABI" by the list of words.
String CodePage::GetCodePageName() const {
  switch (kind_) {
    case kOem:
      if (IsSevenBitArabic()) return number_ == kAsmo ? u"ASMO 449" : u"ALARABI";
      return Format(u"OEM %d", number_);
    case kAnsi:
      return Format(u"ANSI %d", number_);
    case kIso:
      return IsFarEast() ? String(u"EUC") : Format(u"ISO %d", number_);
    case kUtf8:
      return u"UTF-8";
    default:
      return Format(u"Default %d", number_);
  }
}

uint8_t CodePage::GetDBaseLDId() const {
  // Language 25 with code page 866 makes the key 25000866, for which the built-in map has driver
  // 38.
  const uint32_t key = QELTLocale::GetLangID() * 1'000'000 + number_;
  const uint32_t driver = LookUp(CodePageFiles::LoadCPG2DBase(), key);

  // A byte that would be read back as another code page would garble the table.
  const uint32_t readBack = LookUp(CodePageFiles::LoadDBase2CPG(), driver);
  // In the built-in maps language 17 with 950 gives driver 19, which reads back as 932, so the
  // answer is 0. A driver that the other map does not know is let through.
  return readBack == 0 || readBack == number_ ? static_cast<uint8_t>(driver) : 0;
}

uint32_t CodePage::FindCodePageId(TextView name) {
  // The system's names of encodings come first: a .cpg file written elsewhere holds such a name
  // as often as one of ours, and "latin2" or "koi8r" mean nothing by the tests below.
  if (const uint32_t number = NumberOfEncodingName(name)) return number;

  // The digits are joined across the whole name, so "8859-15" gives 885915. Cut at 11 characters,
  // the value fits easily in 64 bits, and the range test refuses what is too large.
  String digits;
  std::ranges::copy_if(name, std::back_inserter(digits), IsAsciiDigit);
  const int64_t number = LeadingInteger(digits.Left(11));
  if (number >= 437 && number <= 885950) return static_cast<uint32_t>(number);

  const std::pair<TextView, uint32_t> words[] = {
      {u"BIG5", 950},       {u"SJIS", 932},           {u"ALARABI", kAlarabi},
      {u"OEM", GetOemCP()}, {u"ANSI", GetAnsiCP()},   {u"EUC", GetIsoCP()},
      {u"ISO", GetIsoCP()}, {u"UTF8", kCodePageUtf8}, {u"UTF-8", kCodePageUtf8},
  };
  const String text = name;
  // The first word found anywhere in the name wins, whatever its case. Names whose digits are
  // below 437, such as the 5 of "BIG5", can still be matched here.
  for (const auto& [word, codePage] : words) {
    if (text.FindNoCase(word) >= 0) return codePage;
  }
  return 0;
}

uint32_t CodePage::GetDefaultCP() {
  CRegKey key;
  key.Open(u"SOFTWARE\\QELT\\Common\\CodePage");
  const uint32_t number =
      FindCodePageId(key.QueryStringValue(u"dbfDefault").value_or(u"").Left(24));
  // The result is never 0, so the default constructor always ends up with a code page.
  return number != 0 ? number : kCodePageUtf8;
}

bool CodePage::IsFarEast() {
  const uint16_t language = QELTLocale::GetLangID();
  return language == kChinese || language == kJapanese || language == kKorean;
}

bool CodePage::IsSevenBitArabic() const { return number_ == kAlarabi || number_ == kAsmo; }

// Tells whether a data file is worth looking for. The system's own OEM or ANSI code page goes
// straight to the converter: where ANSI is 1252, ANSI 1251 asks for a table and ANSI 1252 does
// not.
bool CodePage::WantsMatchTable() const {
  if (IsFarEast() || number_ == kIsoLatin1 || number_ > 885920) return false;
  return kind_ == kIso || number_ != (kind_ == kOem ? GetOemCP() : GetAnsiCP());
}

std::unique_ptr<TextCodec> CodePage::MakeCodec() const {
  if (kind_ == kUtf8) return MakeUtf8Codec();
  // This test must come before the table: 448 and 449 count as OEM by their range and would
  // otherwise be looked for as a match table or given to the system converter.
  if (IsSevenBitArabic()) {
    return MakeArabic7Codec(CodePageFiles::LoadArabicIndex(number_ == kAsmo), arabicFirst_);
  }
  if (const auto table =
          WantsMatchTable() ? CodePageFiles::LoadMatchTable(number_) : std::nullopt) {
    return MakeTableCodec(*table);
  }
  return MakeSystemCodec(kind_ == kIso ? SystemCodePageOfIso(number_) : number_);
}

TextCodec& CodePage::Codec() {
  if (!codec_) codec_ = MakeCodec();
  return *codec_;
}

void CodePage::Source2NativeEx(std::string_view bytes, String& text, bool terminated) {
  // Without a zero byte find gives npos, and substr then keeps all the bytes.
  if (terminated) bytes = bytes.substr(0, bytes.find('\0'));

  const auto isAscii = [](char byte) { return static_cast<uint8_t>(byte) < 128; };
  // Plain ASCII is copied without a codec. The 7-bit Arabic encodings put letters below 128, so
  // their bytes are decoded even when all of them look like ASCII.
  if (IsSevenBitArabic() || !std::ranges::all_of(bytes, isAscii)) {
    text = Codec().Decode(bytes);
    return;
  }
  text.resize(bytes.size());
  std::ranges::copy(bytes, text.begin());
}

std::string CodePage::Native2Source(TextView text, size_t maxBytes) {
  return Codec().Encode(text, maxBytes);
}

}  // namespace morvath
