/*
 * Carries out the editing, searching, case mapping, trimming and splitting of UTF-16 text, and its
 * conversion to and from UTF-8. Signed positions are brought into range before they reach the
 * standard string's members, and found positions are turned back into signed ones. Trimming works
 * on views, and the in-place members use the view's length to cut their own text. Both UTF-8
 * directions first make room for the longest possible result, take leading ASCII in blocks, leave
 * the remainder to ICU's macros one code point at a time, and then cut the target to what was
 * written.
 */
#include "morvath/platform/framework/text/string.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

// Brings a signed count or position into 0 to `limit`: with a limit of 5, -3 gives 0 and 9 gives
// 5. This is what keeps `substr` from throwing on a start beyond the end.
size_t Clamp(int32_t value, size_t limit) {
  return std::min(static_cast<size_t>(std::max(value, 0)), limit);
}

// Needs no upper limit, because the standard searches accept a start beyond the end and find
// nothing there.
size_t SearchStart(int32_t from) { return static_cast<size_t>(std::max(from, 0)); }

int32_t IndexOrNone(size_t position) {
  return position == String::npos ? -1 : static_cast<int32_t>(position);
}

// Maps through ICU in at most a few passes. The first has as much room as the text is long; if the
// result is longer, ICU reports the length it needs and the next pass has that room. "ß" overflows
// one unit, so the buffer grows to two and then receives "SS". The source stays in `text`, apart
// from the buffer being written.
String MapCaseFully(TextView text, decltype(&u_strToUpper) map) {
  String mapped = text;
  if (text.empty()) return mapped;
  UErrorCode status;
  do {
    // ICU functions return at once when they are handed a failed status, so it must be reset
    // before each pass.
    status = U_ZERO_ERROR;
    // The empty locale name selects ICU's root locale, which keeps the result independent of the
    // user's settings.
    const int32_t length = map(mapped.data(), mapped.GetLength(), text.data(),
                               static_cast<int32_t>(text.size()), "", &status);
    mapped.resize(static_cast<size_t>(length));
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  return mapped;
}

}  // namespace

String String::Left(int32_t count) const { return substr(0, Clamp(count, size())); }

String String::Right(int32_t count) const { return substr(size() - Clamp(count, size())); }

// Only the start must be clamped: `substr` itself cuts a count that reaches past the end.
String String::Mid(int32_t first, int32_t count) const {
  return substr(Clamp(first, size()), count < 0 ? npos : static_cast<size_t>(count));
}

void String::SetAt(int32_t index, char16_t unit) {
  if (index >= 0 && index < GetLength()) (*this)[static_cast<size_t>(index)] = unit;
}

int32_t String::Find(char16_t sought, int32_t from) const {
  return IndexOrNone(find(sought, SearchStart(from)));
}

int32_t String::Find(TextView sought, int32_t from) const {
  return IndexOrNone(find(sought, SearchStart(from)));
}

int32_t String::FindNoCase(TextView sought, int32_t from) const {
  return IndexOrNone(morvath::FindNoCase(*this, sought, SearchStart(from)));
}

int32_t String::ReverseFind(char16_t sought) const { return IndexOrNone(rfind(sought)); }

int32_t String::ReverseFind(TextView sought) const { return IndexOrNone(rfind(sought)); }

String& String::MakeUpper() {
  for (char16_t& unit : *this) unit = static_cast<char16_t>(UpperCase(unit));
  return *this;
}

String& String::MakeLower() {
  for (char16_t& unit : *this) unit = static_cast<char16_t>(LowerCase(unit));
  return *this;
}

int32_t String::Replace(char16_t from, char16_t to) {
  // Counted before the replacement, since afterwards the replaced units can't be told from those
  // that were `to` already.
  const auto count = std::count(begin(), end(), from);
  std::replace(begin(), end(), from, to);
  return static_cast<int32_t>(count);
}

// Builds the result in a separate text and swaps it in at the end, so `from` and `to` may be views
// of this very text. The search goes on behind each match in the old text, so matches don't
// overlap and inserted text is not searched again: replacing "aa" by "b" in "aaa" gives "ba" and a
// count of 1.
int32_t String::Replace(TextView from, TextView to) {
  // An empty `from` would match at every position without moving on, and the loop would not end.
  if (from.empty()) return 0;
  String result;
  size_t copied = 0;
  int32_t count = 0;
  for (size_t match; (match = find(from, copied)) != npos; copied = match + from.size()) {
    result.append(*this, copied, match - copied).append(to);
    ++count;
  }
  if (count > 0) swap(result.append(*this, copied));
  return count;
}

// The right end goes first, so that the removal at the left has fewer units to move.
String& String::Trim() { return TrimRight().TrimLeft(); }

String& String::TrimLeft() {
  erase(0, size() - morvath::TrimLeft(*this).size());
  return *this;
}

String& String::TrimRight() {
  resize(morvath::TrimRight(*this).size());
  return *this;
}

int32_t String::AsLong() const {
  using Limits = std::numeric_limits<int32_t>;
  // Values beyond 32 bits stop at the nearest limit instead of wrapping: 3000000000 becomes
  // 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(AsInt64(), Limits::min(), Limits::max()));
}

int64_t String::AsInt64() const { return LeadingInteger(*this); }

double String::AsDouble() const { return LeadingDouble(*this); }

BSTR String::MakeBSTR() const { return SysAllocString(*this); }

String operator+(TextView a, TextView b) {
  String sum;
  sum.reserve(a.size() + b.size());
  sum.append(a).append(b);
  return sum;
}

// The view points at the parameter `b`, which lives until the sum has copied it.
String operator+(TextView a, char16_t b) { return a + TextView(std::u16string_view(&b, 1)); }

String operator+(char16_t a, TextView b) { return TextView(std::u16string_view(&a, 1)) + b; }

std::ostream& operator<<(std::ostream& stream, const String& text) {
  return stream << ToUtf8(text);
}

std::string ToUtf8(TextView text) {
  std::string utf8;
  AppendUtf8(utf8, text);
  return utf8;
}

String FromUtf8(std::string_view utf8) {
  String text;
  AppendFromUtf8(text, utf8);
  return text;
}

namespace {

/// Copies the units as bytes while they are ASCII, sixteen at a time, and answers how many it
/// copied; at the first block that holds another unit it stops short.
size_t CopyAscii(const char16_t* units, size_t length, char* bytes) {
  constexpr size_t kBlock = 16;
  size_t copied = 0;
#ifdef __SSE2__
  // A unit is ASCII when none of the bits in 0xFF80 is set, so one test on the OR of both halves
  // covers all sixteen units.
  const __m128i beyondAscii = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
  for (; copied + kBlock <= length; copied += kBlock) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + copied));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + copied + 8));
    const __m128i beyond = _mm_and_si128(_mm_or_si128(low, high), beyondAscii);
    // The comparison sets both bytes of each lane that is zero; a mask of 0xFFFF therefore means
    // that all eight lanes passed. The test must precede the packing, which would saturate larger
    // units instead of reporting them.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF) return copied;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + copied), _mm_packus_epi16(low, high));
  }
#else
  for (; copied + kBlock <= length; copied += kBlock) {
    char16_t allBits = 0;
    for (size_t k = 0; k < kBlock; ++k) {
      allBits |= units[copied + k];
      // The bytes are written before the block is judged. When it fails, they lie beyond the
      // returned count, and the caller writes over them or cuts them off.
      bytes[copied + k] = static_cast<char>(units[copied + k]);
    }
    if (allBits >= 0x80) return copied;
  }
#endif
  // Takes the last units, fewer than sixteen, one by one.
  for (; copied < length && units[copied] < 0x80; ++copied) {
    bytes[copied] = static_cast<char>(units[copied]);
  }
  return copied;
}

}  // namespace

void AppendUtf8(std::string& target, TextView text) {
  const char16_t* const units = text.data();
  const size_t length = text.size();
  size_t written = target.size();
  // One byte per unit is enough if the text is all ASCII, which then needs no second resize.
  target.resize(written + length);
  const size_t ascii = CopyAscii(units, length, target.data() + written);
  if (ascii == length) return;

  written += ascii;
  // Three bytes per unit is the most that can be needed: a single unit, or the U+FFFD that
  // replaces a lone surrogate, takes up to three, and a surrogate pair takes four for its two
  // units. U8_APPEND_UNSAFE checks no bounds and relies on this room. For "aé" there is room for 1
  // + 3 bytes, of which 3 are used.
  target.resize(written + 3 * (length - ascii));
  // Fetched after the resize, which may have moved the buffer.
  char* const bytes = target.data();
  for (size_t read = ascii; read < length;) {
    UChar32 codePoint;
    U16_NEXT_OR_FFFD(units, read, length, codePoint);
    U8_APPEND_UNSAFE(bytes, written, codePoint);
  }
  target.resize(written);
}

void AppendFromUtf8(std::u16string& target, std::string_view utf8) {
  const size_t start = target.size();
  // UTF-8 never gives more units than it has bytes: sequences of one to three bytes give one unit,
  // and those of four give two.
  target.resize(start + utf8.size());
  target.resize(start + DecodeUtf8(utf8, target.data() + start));
}

namespace {

constexpr size_t kChunk = sizeof(uint64_t);

/// Whether the eight bytes at `bytes` are ASCII, which it then widens into `target`.
bool WidenAsciiChunk(const uint8_t* bytes, char16_t* target) {
  uint64_t chunk = 0;
  // Copied rather than read through a cast pointer, because `bytes` may have any alignment.
  std::memcpy(&chunk, bytes, kChunk);
  // Tests the top bit of all eight bytes at once; nothing has been written to `target` if one is
  // set.
  if (chunk & 0x8080'8080'8080'8080) return false;
#ifdef __SSE2__
  const __m128i widened =
      _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(chunk)), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(target), widened);
#else
  for (size_t i = 0; i < kChunk; ++i) target[i] = bytes[i];
#endif
  return true;
}

/// Widens the ASCII that `bytes` begin with, eight at a time, and answers how many it took: all of
/// them, or at least as many as precede the first chunk of eight that holds another byte. A text of
/// eight bytes or more that is all ASCII ends with a chunk that overlaps the one before.
size_t AsciiPrefixToUtf16(const uint8_t* bytes, size_t length, char16_t* target) {
  size_t read = 0;
  for (; length - read >= kChunk; read += kChunk) {
    if (!WidenAsciiChunk(bytes + read, target + read)) return read;
  }
  if (read == length || length < kChunk) return read;
  // With 11 bytes, the loop takes 0 to 7 and this chunk takes 3 to 10, writing five units a second
  // time with the same values. If the chunk fails, the count stays at 8 and the caller goes on
  // from there.
  const size_t last = length - kChunk;
  return WidenAsciiChunk(bytes + last, target + last) ? length : read;
}

}  // namespace

[[gnu::hot, gnu::aligned(64)]] size_t DecodeUtf8(std::string_view utf8, char16_t* target) {
  const auto* const bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t length = utf8.size();
  size_t read = AsciiPrefixToUtf16(bytes, length, target);
  // Picks up the ASCII that the chunks left, up to the first other byte.
  for (; read < length && bytes[read] < 0x80; ++read) target[read] = bytes[read];

  // ASCII gives one unit per byte, so both positions are equal here; from now on `written` may
  // fall behind `read` but not pass it.
  size_t written = read;
  while (read < length) {
    UChar32 codePoint;
    U8_NEXT_OR_FFFD(bytes, read, length, codePoint);
    U16_APPEND_UNSAFE(target, written, codePoint);
  }
  return written;
}

// MakeUpper returns a reference to the temporary; the move lets the result take over its buffer
// instead of copying it.
String ToUpper(TextView text) { return std::move(String(text).MakeUpper()); }

String ToLower(TextView text) { return std::move(String(text).MakeLower()); }

String ToUpperFull(TextView text) { return MapCaseFully(text, u_strToUpper); }

String ToLowerFull(TextView text) { return MapCaseFully(text, u_strToLower); }

bool IsWhiteSpace(char32_t codePoint) {
  // Answers for ASCII without a property lookup: the blank, and the range from tab to carriage
  // return.
  if (codePoint < 0x80) return codePoint == u' ' || (codePoint >= u'\t' && codePoint <= u'\r');
  return u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

bool IsLetter(char32_t codePoint) { return u_isalpha(static_cast<UChar32>(codePoint)); }

bool IsLetterOrDigit(char32_t codePoint) { return u_isalnum(static_cast<UChar32>(codePoint)); }

// Looks at single units, which suffices because no white space character lies outside the Basic
// Multilingual Plane.
TextView Trim(TextView text) { return TrimLeft(TrimRight(text)); }

TextView TrimLeft(TextView text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  return text;
}

TextView TrimRight(TextView text) {
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<String> Split(TextView text, char16_t delimiter) {
  std::vector<String> pieces;
  if (text.empty()) return pieces;
  for (size_t end; (end = text.find(delimiter)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.emplace_back(text.data(), end);
  }
  // What follows the last delimiter is a piece even when it is empty: "a,,b" gives "a", "" and
  // "b", and "a," gives "a" and "".
  pieces.emplace_back(text);
  return pieces;
}

}  // namespace morvath
