#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

/// Owned UTF-16 text: a `std::u16string` that is made from any kind of text (null counts as empty)
/// and has forgiving operations with signed positions. Those clamp to the text and never throw.
class String : public std::u16string {
 public:
  String() = default;
  String(const std::u16string& text) : std::u16string(text) {}
  String(std::u16string&& text) noexcept : std::u16string(std::move(text)) {}
  template <class Text>
  requires(!std::is_base_of_v<std::u16string, Text> && std::is_convertible_v<const Text&, TextView>)
      String(const Text& text) {
    const TextView view = text;
    append(view.data(), view.size());
  }
  String(const char16_t* text, size_t length) : std::u16string(text, length) {}
  String(size_t count, char16_t unit) : std::u16string(count, unit) {}

  int32_t GetLength() const { return static_cast<int32_t>(size()); }
  bool IsEmpty() const { return empty(); }
  /// Makes the text empty.
  void Empty() { clear(); }

  String Left(int32_t count) const;
  String Right(int32_t count) const;
  /// `count` units from `first` on; a negative count means all the rest.
  String Mid(int32_t first, int32_t count = -1) const;
  /// Does nothing when `index` is outside the text.
  void SetAt(int32_t index, char16_t unit);

  // The searches give the index of the match, or -1.
  int32_t Find(char16_t sought, int32_t from = 0) const;
  int32_t Find(TextView sought, int32_t from = 0) const;
  int32_t FindNoCase(TextView sought, int32_t from = 0) const;
  int32_t ReverseFind(char16_t sought) const;
  int32_t ReverseFind(TextView sought) const;

  int32_t CompareNoCase(TextView other) const { return morvath::CompareNoCase(*this, other); }

  /// Maps unit by unit, so surrogates stay as they are and the length never changes.
  String& MakeUpper();
  String& MakeLower();

  /// Replaces every occurrence, with regard to case, and tells how many there were.
  int32_t Replace(char16_t from, char16_t to);
  int32_t Replace(TextView from, TextView to);

  // These remove white space in place.
  String& Trim();
  String& TrimLeft();
  String& TrimRight();

  // The number that the text begins with, or 0.
  int32_t AsLong() const;
  int64_t AsInt64() const;
  double AsDouble() const;

  /// A new BSTR, which the caller owns.
  [[nodiscard]] BSTR MakeBSTR() const;
};

String operator+(TextView a, TextView b);
String operator+(TextView a, char16_t b);
String operator+(char16_t a, TextView b);

/// Writes the text as UTF-8.
std::ostream& operator<<(std::ostream& stream, const String& text);

// Ill-formed input becomes U+FFFD in either direction.
std::string ToUtf8(TextView text);
String FromUtf8(std::string_view utf8);
/// As above, but appending, for callers that reuse a buffer.
void AppendUtf8(std::string& target, TextView text);
void AppendFromUtf8(std::u16string& target, std::string_view utf8);
/// Converts into room for `utf8.size()` units and tells how many it wrote.
size_t DecodeUtf8(std::string_view utf8, char16_t* target);

// As String::MakeUpper and MakeLower.
String ToUpper(TextView text);
String ToLower(TextView text);
// Unicode's full mappings, the same in every locale. They may change the length: "ß" gives "SS".
String ToUpperFull(TextView text);
String ToLowerFull(TextView text);

constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
// By Unicode's character properties.
bool IsWhiteSpace(char32_t codePoint);
bool IsLetter(char32_t codePoint);
bool IsLetterOrDigit(char32_t codePoint);

// The part of `text` without the white space at its ends.
TextView Trim(TextView text);
TextView TrimLeft(TextView text);
TextView TrimRight(TextView text);

inline bool Contains(TextView text, TextView sought) { return text.find(sought) != text.npos; }
inline bool Contains(TextView text, char16_t sought) { return text.find(sought) != text.npos; }

/// The pieces between the delimiters, the empty ones too. An empty text has no pieces.
std::vector<String> Split(TextView text, char16_t delimiter);

/// The texts of a range with `separator` between them.
template <class Range>
String Join(const Range& texts, TextView separator) {
  String joined;
  TextView before;
  for (const auto& text : texts) {
    joined.append(before).append(TextView(text));
    before = separator;
  }
  return joined;
}

/// The hasher and the key equality of a hash container that can be searched with any kind of text.
struct TextHash {
  using is_transparent = void;
  size_t operator()(TextView text) const { return std::hash<std::u16string_view>()(text); }
  bool operator()(TextView a, TextView b) const { return a.compare(b) == 0; }
};

}  // namespace morvath

template <>
struct std::hash<morvath::String> : morvath::TextHash {};
