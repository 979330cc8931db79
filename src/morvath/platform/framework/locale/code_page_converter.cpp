/*
 * Finds the code pages of a locale, opens ICU converters by name or number, and converts text
 * between UTF-16 and an 8-bit encoding. A code page number is first turned into a name, so
 * OpenByName opens every converter, and a null from it means that the encoding is unknown. The
 * converter then belongs either to NameOf, which closes it once it has the name, or to a
 * CodePageConverter, which closes it through Closer. Encode repeats EncodeWhole on ever shorter
 * text until the bytes fit.
 */
#include "morvath/platform/framework/locale/code_page_converter.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "morvath/platform/framework/locale/locale_conventions.h"

namespace morvath {
namespace {

struct CodePages {
  uint32_t ansi;
  uint32_t oem;
};

/// Keyed by a whole locale id or by a language number; the first entry that matches holds.
const struct {
  // Whole ids must come before the language number they contain: 0x0404 & 0x3FF is 0x04, so with
  // the row {0x04} first, Traditional Chinese would get 936 instead of 950. The same holds for
  // 0x0C1A and 0x1A.
  std::initializer_list<LCID> locales;
  CodePages pages;
} kCodePagesByLocale[] = {
    {{kLocaleEnglishUs, LOCALE_INVARIANT, LOCALE_NEUTRAL}, {1252, 437}},
    {{0x0404, 0x0C04, 0x1404, 0x7C04}, {950, 950}},           // Traditional Chinese
    {{0x0C1A, 0x1C1A, 0x201A, 0x281A, 0x301A}, {1251, 855}},  // Serbian, Bosnian in Cyrillic
    {{0x04}, {936, 936}},                                     // Chinese
    {{0x11}, {932, 932}},                                     // Japanese
    {{0x12}, {949, 949}},                                     // Korean
    {{0x1E}, {874, 874}},                                     // Thai
    {{0x2A}, {1258, 1258}},                                   // Vietnamese
    {{0x05, 0x0E, 0x15, 0x18, 0x1A, 0x1B, 0x1C, 0x24}, {1250, 852}},        // Central European
    {{0x02, 0x19, 0x22, 0x23, 0x2F, 0x3F, 0x40, 0x44, 0x50}, {1251, 866}},  // Cyrillic
    {{0x08}, {1253, 737}},                                                  // Greek
    {{0x1F, 0x2C, 0x43}, {1254, 857}},                                      // Turkic
    {{0x0D}, {1255, 862}},                                                  // Hebrew
    {{0x01, 0x20, 0x29}, {1256, 720}},                                      // Arabic script
    {{0x25, 0x26, 0x27}, {1257, 775}},                                      // Baltic
};
// For languages without a row. 0x0809 has the language number 9, which no row holds, so it gets
// 850, while 0x0409 is listed whole and gets 437.
constexpr CodePages kWesternCodePages{1252, 850};

CodePages CodePagesOf(LCID locale) {
  // The two defaults must be resolved first: the language number of both is 0, which would match
  // LOCALE_NEUTRAL in the first row.
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) {
    locale = GetUserDefaultLCID();
  }
  for (const auto& entry : kCodePagesByLocale) {
    for (const LCID key : entry.locales) {
      if (key == locale || key == LanguageOf(locale)) return entry.pages;
    }
  }
  return kWesternCodePages;
}

UConverter* OpenByName(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  return ucnv_open(name.c_str(), &status);
}

UConverter* OpenByNumber(uint32_t codePage) {
  // Numbers whose ICU name can't be built from the number itself.
  constexpr std::pair<uint32_t, const char*> kNamedCodePages[] = {
      {kCodePageUtf8, "UTF-8"}, {708, "ISO-8859-6"}, {10000, "macintosh"}, {20127, "US-ASCII"},
      {20866, "KOI8-R"},        {20932, "EUC-JP"},   {21866, "KOI8-U"},    {51932, "EUC-JP"},
      {51949, "EUC-KR"},        {51950, "EUC-TW"},   {54936, "GB18030"}};
  for (const auto& [number, name] : kNamedCodePages) {
    if (number == codePage) return OpenByName(name);
  }
  constexpr uint32_t kIso8859 = 28590;
  // Parts 1 to 16: 28592 - 28590 = 2 gives "ISO-8859-2".
  if (codePage > kIso8859 && codePage <= kIso8859 + 16) {
    return OpenByName("ISO-8859-" + std::to_string(codePage - kIso8859));
  }
  UConverter* const converter = OpenByName("windows-" + std::to_string(codePage));
  return converter ? converter : OpenByName("cp" + std::to_string(codePage));
}

}  // namespace

uint32_t AnsiCodePageOf(LCID locale) { return CodePagesOf(locale).ansi; }

uint32_t OemCodePageOf(LCID locale) { return CodePagesOf(locale).oem; }

namespace {

// Takes over the converter and closes it, so the name, which ICU owns, is copied before that. Null
// gives an empty name.
std::string NameOf(UConverter* converter) {
  if (!converter) return {};
  UErrorCode status = U_ZERO_ERROR;
  const char* const name = ucnv_getName(converter, &status);
  std::string found = U_SUCCESS(status) && name ? name : "";
  ucnv_close(converter);
  return found;
}

}  // namespace

std::string CanonicalEncodingName(std::string_view name) {
  // An empty name would open the default converter, and a comma would give options.
  const auto isNamePart = [](char c) {
    // Setting bit 0x20 turns a capital into its small letter, 'L' (0x4C) into 'l' (0x6C), so one
    // range test serves both cases.
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-' ||
           c == '_' || c == ' ' || c == '.' || c == ':';
  };
  if (name.empty() || !std::ranges::all_of(name, isNamePart)) return {};
  return NameOf(OpenByName(std::string(name)));
}

std::string CanonicalEncodingName(uint32_t codePage) { return NameOf(OpenByNumber(codePage)); }

void CodePageConverter::Closer::operator()(UConverter* converter) const { ucnv_close(converter); }

std::optional<CodePageConverter> CodePageConverter::Open(uint32_t codePage) {
  UConverter* const converter = OpenByNumber(codePage);
  if (!converter) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Replaces ICU's own substitute, which Encode would otherwise write for characters that the code
  // page lacks. Decode isn't affected.
  ucnv_setSubstString(converter, u"?", 1, &status);
  return CodePageConverter(converter);
}

String CodePageConverter::Decode(std::string_view bytes) {
  if (bytes.empty()) return {};
  String text(2 * bytes.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter_.get(), text.data(), text.GetLength(),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  // ICU reports the length it wrote, and the buffer is cut to it; an error gives an empty text.
  text.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return text;
}

std::string CodePageConverter::Encode(TextView text, size_t maxBytes) {
  std::string bytes = EncodeWhole(text);
  // 20 ASCII letters in UTF-8, at most 3 bytes a unit, with room for 10: the first pass drops 10 /
  // 3 = 3 units, the next 7 / 3 = 2, and the later ones 1 each until 10 bytes are left.
  while (bytes.size() > maxBytes) {
    // Dropping these many units can't drop more bytes than must go.
    const auto widest = static_cast<size_t>(ucnv_getMaxCharSize(converter_.get()));
    // The lower bound of 1 makes each pass shorten the text, so the loop ends. The text isn't
    // empty here, because an empty one encodes to no bytes.
    text.remove_suffix(std::clamp<size_t>((bytes.size() - maxBytes) / widest, 1, text.size()));
    // The cut may have split a surrogate pair; the lead left behind would be encoded as a
    // character of its own.
    if (!text.empty() && U16_IS_LEAD(text.back())) text.remove_suffix(1);
    bytes = EncodeWhole(text);
  }
  return bytes;
}

std::string CodePageConverter::EncodeWhole(TextView text) {
  if (text.empty()) return {};
  const auto units = static_cast<int32_t>(text.size());
  // The macro also allows for the shift sequences that a stateful encoding adds.
  const int32_t capacity =
      UCNV_GET_MAX_BYTES_FOR_STRING(units, ucnv_getMaxCharSize(converter_.get()));
  std::string bytes(static_cast<size_t>(capacity), '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_fromUChars(converter_.get(), bytes.data(), capacity, text.data(), units, &status);
  bytes.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return bytes;
}

}  // namespace morvath
