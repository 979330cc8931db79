/*
 * Builds JSON as UTF-8 in one growing buffer and passes it to a stream or back to the caller. A
 * value goes through `Begin`, which makes room for the longest form and writes separator and name,
 * then through a Put function that checks no bounds, then through `End`, which records the new
 * length and may flush. `closers_` and `isFirst_` decide the punctuation. Without a stream the
 * whole text stays in the buffer, which is what lets `Mark` and `RollBack` work. `WriteTo` starts
 * a new text but keeps the formatting settings.
 */
#include "morvath/model/json/json_writer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "morvath/components/json/json_variants.h"
#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

// The Put functions write into room that the caller has made, and give the position behind.

constexpr size_t kNumberRoom = 64;
constexpr size_t kRoomPerTextUnit = 6;  // a control character, escaped
// Keeps `PutRounded` within `kNumberRoom`: a value below 2^53 has at most 16 digits before the
// point, so with sign, point and 40 decimals it takes 58 bytes.
constexpr int32_t kMostDecimals = 40;
constexpr int32_t kMostIndent = 32;
// Checked only after a value or bracket is complete, so the buffer can grow beyond this size.
constexpr size_t kFlushSize = 64 * 1024;

/// By memcpy, since the standard library copies constant characters into characters one at a
/// time, and the whole text is copied each time the buffer grows.
char* Put(char* out, std::string_view text) {
  // The first `Grow` passes an empty view of a null pointer, which memcpy must not be given even
  // for zero bytes.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutEscaped(char* out, char16_t c) {
  constexpr std::u16string_view kShort = u"\"\\\b\f\n\r\t";
  constexpr char kHex[] = "0123456789abcdef";
  *out++ = '\\';
  // The two strings run in parallel: a newline is found at index 4, where the other has 'n'.
  if (const size_t known = kShort.find(c); known != kShort.npos) {
    *out++ = "\"\\bfnrt"[known];
    return out;
  }
  out = Put(out, "u00");
  *out++ = kHex[c >> 4];
  *out++ = kHex[c & 15];
  return out;
}

/// Whether a unit below 0x80 stands for itself in a JSON string.
constexpr auto kStandsForItself = [] {
  std::array<bool, 0x80> plain{};
  // 0x7F counts as plain, and the vector comparison in `PutPlainUnits` draws the same line. The
  // two must agree, or the output would depend on the platform.
  for (char16_t c = u' '; c < 0x80; ++c) plain[c] = c != u'"' && c != u'\\';
  return plain;
}();

/// Whether the `kUnits` units at `text`, eight or four, all stand for themselves, which it then
/// writes as bytes.
template <size_t kUnits>
bool PutPlainUnits(const char16_t* text, char* out) {
  static_assert(kUnits == 8 || kUnits == 4);
#ifdef __SSE2__
  const __m128i units = kUnits == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(text))
                                    : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
  // Compared as signed: a unit from 0x8000 on is below the space too.
  const __m128i escaped = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(u' ')),
                                                    _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F))),
                                       _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'"')),
                                                    _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\\'))));
  // For four units the upper half of the register is loaded as zeros, which compare as below the
  // space, so just the low eight mask bits may count.
  constexpr int kLanes = kUnits == 8 ? 0xFFFF : 0xFF;
  if ((_mm_movemask_epi8(escaped) & kLanes) != 0) return false;
  // Packing saturates, but the units are known to lie between 0x20 and 0x7F here and so come out
  // unchanged.
  const __m128i bytes = _mm_packus_epi16(units, units);
  if constexpr (kUnits == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
  } else {
    const int32_t four = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &four, sizeof four);
  }
  return true;
#else
  const auto plain = [](char16_t c) { return c < 0x80 && kStandsForItself[c]; };
  if (!std::all_of(text, text + kUnits, plain)) return false;
  std::copy(text, text + kUnits, out);
  return true;
#endif
}

// The caller must have made room for six bytes per unit and the two quotes.
char* PutText(char* out, TextView text) {
  *out++ = '"';
  const char16_t* next = text.data();
  const char16_t* const end = next + text.size();
  while (next != end) {
    // Most texts are plain ASCII, which goes eight or four units at a time; the rest of four units
    // that hold anything else goes unit by unit.
    const ptrdiff_t left = end - next;
    if (left >= 8 && PutPlainUnits<8>(next, out)) {
      next += 8;
      out += 8;
      continue;
    }
    if (left >= 4 && PutPlainUnits<4>(next, out)) {
      next += 4;
      out += 4;
      continue;
    }
    // After at most four units the wide path gets another try. The test is `<` because a run of
    // non-ASCII units can carry `next` beyond `stop`.
    for (const char16_t* const stop = left > 4 ? next + 4 : end; next < stop;) {
      if (*next >= 0x80) {
        // The run is sought up to `end`, not `stop`, so that a surrogate pair is never split
        // between two conversions.
        const auto run = std::find_if(next, end, [](char16_t c) { return c < 0x80; });
        out = Put(out, ToUtf8(std::u16string_view(next, run)));
        next = run;
      } else if (kStandsForItself[*next]) {
        *out++ = static_cast<char>(*next++);
      } else {
        out = PutEscaped(out, *next++);
      }
    }
  }
  *out++ = '"';
  return out;
}

template <std::floating_point Real>
char* PutReal(char* out, Real value) {
  // Readers take a run of digits for a 64-bit integer, which has no minus zero and a limit.
  constexpr Real kWholeLimit = 0x1p63;
  // NaN fails the second comparison and infinity is beyond the limit, so both go on to the cases
  // below.
  if (value != 0 && std::abs(value) < kWholeLimit) [[likely]] {
    return std::to_chars(out, out + kNumberRoom, value).ptr;
  }
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) return Put(out, "null");
  if (value == 0) return Put(out, std::signbit(value) ? "-0.0" : "0");
  // The exponent marks the number as a real: 2^63 comes out as 9.223372036854776e+18, where the
  // default form would be the bare digits 9223372036854775808.
  return std::to_chars(out, out + kNumberRoom, value, std::chars_format::scientific).ptr;
}

char* PutRounded(char* out, double value, int32_t decimals) {
  constexpr double kAlwaysWhole = 0x1p53;
  // From 2^53 on a double has no fraction to round. The comparison is negated so that NaN takes
  // this way too.
  if (decimals < 0 || decimals > kMostDecimals || !(std::abs(value) < kAlwaysWhole)) {
    return PutReal(out, value);
  }
  char* end = std::to_chars(out, out + kNumberRoom, value, std::chars_format::fixed, decimals).ptr;
  // With two decimals 1.5 goes from 1.50 to 1.5, and 2 from 2.00 to 2. Without decimals there is
  // no point to stop at, and trimming would turn 100 into 1.
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  // With two decimals -0.001 goes from -0.00 to -0, and is then written as 0.
  return std::string_view(out, end) == "-0" ? Put(out, "0") : end;
}

/// Bytes that are written in place, after one check for the room that they may take.
class TextBuffer {
 public:
  // The position holds until the next call, since growing moves the bytes. What is written there
  // counts only once `KeepUpTo` is called, so asking for more than is used costs no length.
  char* Room(size_t size) {
    if (capacity_ - size_ < size) Grow(size);
    return bytes_.get() + size_;
  }
  void KeepUpTo(const char* end) { size_ = end - bytes_.get(); }
  void Truncate(size_t size) { size_ = std::min(size_, size); }
  std::string_view Text() const { return {bytes_.get(), size_}; }
  void Clear() { size_ = 0; }

 private:
  void Grow(size_t size) {
    // Doubling keeps the copying rare: with 30 bytes in use and 10 asked for, the new capacity is
    // 80.
    capacity_ = 2 * (size_ + size);
    auto larger = std::make_unique_for_overwrite<char[]>(capacity_);
    // Copied before `bytes_` is replaced, since `Text` still looks into the old block.
    Put(larger.get(), Text());
    bytes_ = std::move(larger);
  }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class JsonWriter final
    : public Implements<IJSONWriter, IJSONWriterOutput, IJSONRawWriter, IJSONDecimalWriter,
                        IJSONVertexWriter, IJSONWriterMarks> {
 public:
  HRESULT WriteTo(IStream* stream) override {
    // Must come before `stream_` changes, so that what is left in the buffer reaches the stream it
    // was written for.
    Flush();
    stream_ = stream;
    streamResult_ = S_OK;
    uint64_t start = 0;
    // Remembers where this text begins, so that `ReadBack` leaves out whatever the stream held
    // before.
    textStart_ = stream && SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &start))
                     ? std::optional<uint64_t>(start)
                     : std::nullopt;
    buffer_.Clear();
    closers_.clear();
    isFirst_ = true;
    return S_OK;
  }

  HRESULT put_Formatted(VARIANT_BOOL formatted) override { return Keep(formatted_, formatted); }

  HRESULT put_Indent(int32_t blanks) override {
    // A negative count becomes 0 and 100 becomes 32. Unclamped, a negative one would turn into a
    // huge size in the room calculation.
    indent_ = std::clamp(blanks, 0, kMostIndent);
    return S_OK;
  }

  HRESULT StartObject(TextView name) override { return Open(name, '{', '}'); }
  HRESULT EndObject() override { return Close('}'); }
  HRESULT StartArray(TextView name) override { return Open(name, '[', ']'); }
  HRESULT EndArray() override { return Close(']'); }

  HRESULT WriteString(TextView name, TextView value) override {
    return End(PutText(Begin(name, value.size() * kRoomPerTextUnit + 2), value));
  }
  HRESULT WriteBoolean(TextView name, VARIANT_BOOL value) override {
    return WriteRaw(name, value ? "true" : "false");
  }
  HRESULT WriteNull(TextView name) override { return WriteRaw(name, "null"); }
  HRESULT WriteInteger(TextView name, int32_t value) override { return WriteInt64(name, value); }
  HRESULT WriteInt64(TextView name, int64_t value) override {
    char* out = Begin(name, kNumberRoom);
    return End(std::to_chars(out, out + kNumberRoom, value).ptr);
  }
  HRESULT WriteDouble(TextView name, double value) override {
    return End(PutReal(Begin(name, kNumberRoom), value));
  }
  HRESULT WriteDecimal(TextView name, double value, int32_t decimals) override {
    return End(PutRounded(Begin(name, kNumberRoom), value, decimals));
  }
  HRESULT WriteRaw(TextView name, std::string_view utf8) override {
    // The bytes go in as they are, so they must form one complete JSON value. An empty text would
    // leave a name or comma without a value, and is refused.
    return utf8.empty() ? E_INVALIDARG : End(Put(Begin(name, utf8.size()), utf8));
  }

  HRESULT WriteDate(TextView name, DATE value, VARIANT_BOOL asText) override {
    // A date outside the calendar is written as null, even when text was asked for.
    if (!asText || !IsValidDate(value)) return WriteVariant(name, JsonDate(value));
    return WriteString(name, DatetimeFormat::VariantDateToDateStringISO(value));
  }

  HRESULT WriteNumbers(TextView name, std::span<const double> values, int32_t decimals) override {
    // Room for a comma after each number, and for the two brackets.
    char* out = Begin(name, values.size() * (kNumberRoom + 1) + 2);
    *out++ = '[';
    for (const double value : values) {
      out = decimals < 0 ? PutReal(out, value) : PutRounded(out, value, decimals);
      *out++ = ',';
    }
    // Takes back the last comma, which the bracket then overwrites; an empty list gives [].
    if (!values.empty()) --out;
    *out++ = ']';
    return End(out);
  }

  HRESULT WriteVertices(TextView name, std::span<const double> numbers, int32_t width,
                        int32_t decimals) override {
    // The width is tested first, which also keeps the remainder from dividing by zero.
    if (width < 1 || numbers.size() % width) return E_INVALIDARG;
    const size_t vertices = numbers.size() / width;
    if (formatted_) {
      // Each vertex on a line of its own, as the calls one by one put it.
      RETURN_IF_FAILED(StartArray(name));
      for (size_t i = 0; i < vertices; ++i)
        RETURN_IF_FAILED(WriteNumbers(u"", numbers.subspan(i * width, width), decimals));
      return EndArray();
    }
    // Beyond the numbers and their commas, each vertex takes two brackets and a comma. With a
    // width of 2, the numbers 1, 2, 3, 4 become [[1,2],[3,4]].
    char* out = Begin(name, numbers.size() * (kNumberRoom + 1) + vertices * 3 + 2);
    *out++ = '[';
    for (size_t i = 0; i < vertices; ++i) {
      *out++ = '[';
      for (const double value : numbers.subspan(i * width, width)) {
        out = decimals < 0 ? PutReal(out, value) : PutRounded(out, value, decimals);
        *out++ = ',';
      }
      // Replaces the comma behind the last number, which exists because the width is at least 1.
      out[-1] = ']';
      *out++ = ',';
    }
    if (vertices > 0) --out;
    *out++ = ']';
    return End(out);
  }

  HRESULT WriteVariant(TextView name, const VARIANT& value) override {
    switch (value.vt) {
      case VT_NULL:
        return WriteNull(name);
      case VT_BOOL:
        return WriteBoolean(name, value.boolVal);
      case VT_I2:
        return WriteInt64(name, value.iVal);
      case VT_I4:
        return WriteInt64(name, value.lVal);
      case VT_I8:
        return WriteInt64(name, value.llVal);
      case VT_R4:
        return End(PutReal(Begin(name, kNumberRoom), value.fltVal));
      case VT_R8:
        return WriteDouble(name, value.dblVal);
      case VT_BSTR:
        return WriteString(name, TextOf(value));
      default:
        return WriteOther(name, value);
    }
  }

  HRESULT get_Utf8(std::string_view* text) override {
    RETURN_IF_FAILED(ClearOut(text));
    // The view points into the writer's own memory, so it must be used before the next write or
    // read back.
    if (!stream_) return Answer(text, buffer_.Text());
    RETURN_IF_FAILED(ReadBack());
    return Answer(text, std::string_view(readBack_));
  }

  HRESULT Mark(JsonWriterMark* mark) override {
    if (!mark) return E_POINTER;
    *mark = {};
    // A writer that cannot roll back says so with S_FALSE and an empty mark, not with a failure.
    if (!CanTakeBack()) return S_FALSE;
    *mark = {buffer_.Text().size(), closers_.size(), isFirst_};
    return S_OK;
  }

  HRESULT RollBack(const JsonWriterMark& mark) override {
    if (!CanTakeBack()) return E_UNEXPECTED;
    // This catches only a mark beyond the present length or depth. A mark is of use while the
    // containers that were open at it are still open, since rolling back cuts the stack but does
    // not rebuild it.
    if (mark.length > buffer_.Text().size() || mark.depth > closers_.size()) return E_INVALIDARG;
    buffer_.Truncate(mark.length);
    closers_.resize(mark.depth);
    isFirst_ = mark.isFirst;
    return S_OK;
  }

  HRESULT get_Text(BSTR* text) override {
    std::string_view utf8;
    RETURN_IF_FAILED(ClearOut(text));
    RETURN_IF_FAILED(get_Utf8(&utf8));
    *text = BString::FromUtf8(utf8).Detach();
    return S_OK;
  }

 private:
  /// An unfinished text still reaches its stream.
  void FinalRelease() override { Flush(); }

  HRESULT WriteOther(TextView name, const VARIANT& value) {
    // The container writes itself through this same writer, so its text lands in the same buffer
    // under `name`.
    if (const auto object = ObjectOf<IJSONObject>(value)) return object->ToJSON(name, this);
    if (const auto array = ObjectOf<IJSONArray>(value)) return array->ToJSON(name, this);
    Variant reduced;
    RETURN_IF_FAILED(ToJsonVariant(value, reduced));
    // The reduced value is of a type that `WriteVariant` handles itself, or a JSON container
    // caught above, so this goes round once.
    return WriteVariant(name, reduced);
  }

  // Bytes that have been flushed to a stream are out of the buffer's reach.
  bool CanTakeBack() const { return !stream_ && !formatted_; }

  // One newline and the indentation: at depth 3 with an indent of 2 this is 7 bytes.
  size_t LineBreakRoom() const { return formatted_ ? 1 + closers_.size() * indent_ : 0; }

  char* PutLineBreak(char* out) const {
    if (!formatted_) return out;
    *out++ = '\n';
    return std::fill_n(out, closers_.size() * indent_, ' ');
  }

  /// Writes what comes before a value, and gives the place for the value with `room` behind it.
  char* Begin(TextView name, size_t room) {
    // Comma, two quotes, colon and blank make five bytes, and the literal's closing null adds one
    // to spare.
    constexpr size_t kPunctuationRoom = sizeof R"(,"": )";
    char* out =
        buffer_.Room(room + name.size() * kRoomPerTextUnit + kPunctuationRoom + LineBreakRoom());
    // Outermost values are set apart by a newline, so several can follow each other in one text;
    // inside a container it is a comma.
    if (!std::exchange(isFirst_, false)) *out++ = closers_.empty() ? '\n' : ',';
    if (closers_.empty()) return out;
    out = PutLineBreak(out);
    // Only members of an object have a name; in an array, as at the outermost level, the name
    // passed in is ignored.
    if (closers_.back() == '}') {
      out = PutText(out, name);
      *out++ = ':';
      if (formatted_) *out++ = ' ';
    }
    return out;
  }

  HRESULT End(const char* end) {
    buffer_.KeepUpTo(end);
    // A stream receives the text whenever an outermost value is complete, or earlier when the
    // buffer has reached `kFlushSize`.
    return stream_ && (closers_.empty() || buffer_.Text().size() >= kFlushSize) ? Flush() : S_OK;
  }

  HRESULT Open(TextView name, char opener, char closer) {
    char* out = Begin(name, 1);
    *out++ = opener;
    // Pushed only after `Begin`, which needs the parent on top of the stack to choose the
    // indentation and whether to write a name.
    closers_ += closer;
    isFirst_ = true;
    return End(out);
  }

  HRESULT Close(char closer) {
    // This also refuses a call with nothing open, since an empty string ends with no character.
    if (!closers_.ends_with(closer)) return E_UNEXPECTED;
    // Popped before the line break, so that the bracket is indented like the line that opened it.
    closers_.pop_back();
    char* out = buffer_.Room(LineBreakRoom() + 1);
    // An empty container stays on one line as {} or []. Setting `isFirst_` to false also tells the
    // parent that it now has an entry.
    if (!std::exchange(isFirst_, false)) out = PutLineBreak(out);
    *out++ = closer;
    return End(out);
  }

  /// Reads what reached the stream since `WriteTo`, and leaves the stream where it was. A stream
  /// that cannot seek gives nothing back.
  HRESULT ReadBack() {
    // The end of the text may still be in the buffer and must reach the stream before its length
    // is taken.
    RETURN_IF_FAILED(Flush());
    uint64_t end = 0;
    if (!textStart_ || FAILED(stream_->Seek(0, STREAM_SEEK_CUR, &end)) || end < *textStart_) {
      return E_UNEXPECTED;
    }
    if (end - *textStart_ > std::numeric_limits<uint32_t>::max()) return E_OUTOFMEMORY;
    readBack_.resize(end - *textStart_);
    RETURN_IF_FAILED(stream_->Seek(static_cast<int64_t>(*textStart_), STREAM_SEEK_SET, nullptr));
    const HRESULT read = PumStreamRead(stream_, readBack_.data(), readBack_.size());
    // Done before the result of the read is looked at, so that even after a failed read the next
    // write goes behind the text and not into it.
    const HRESULT returned = stream_->Seek(static_cast<int64_t>(end), STREAM_SEEK_SET, nullptr);
    RETURN_IF_FAILED(read);
    return returned;
  }

  /// A failure lasts, so that the end of a text cannot succeed with a piece missing.
  HRESULT Flush() {
    if (!stream_) return S_OK;
    const std::string_view text = buffer_.Text();
    if (SUCCEEDED(streamResult_)) streamResult_ = PumStreamWrite(stream_, text.data(), text.size());
    // Emptied after a failure too, so a broken stream does not make the buffer grow.
    // `streamResult_` stays failed until `WriteTo` resets it.
    buffer_.Clear();
    return streamResult_;
  }

  IStreamPtr stream_;
  HRESULT streamResult_ = S_OK;
  std::optional<uint64_t> textStart_;  ///< Where the text begins in the stream, when it can tell.
  std::string readBack_;               ///< The text last read back from the stream.
  TextBuffer buffer_;
  std::string closers_;  ///< One for each open object or array, the innermost last.
  bool isFirst_ = true;  ///< Whether the innermost one is still empty.
  bool formatted_ = false;
  size_t indent_ = 2;
};

const auto kRegistered = RegisterClass<JsonWriter>(kJSONWriterClass);

}  // namespace
}  // namespace morvath
