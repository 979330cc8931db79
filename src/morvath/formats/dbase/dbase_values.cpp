// Reading and writing the values of the current record.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "morvath/formats/dbase/dbase_table.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

// Turns the blank-padded text of the record in memory into numbers, dates, logicals and strings,
// and turns such values back into text of the field's width. Getters start in `FieldToRead`, which
// checks the field number and has the current record loaded, and then parse what `BytesOf` shows
// of `record_`. Setters start in `FieldToWrite`, lay the value out as text and end in `StoreLeft`,
// which pads it and sets `recordDirty_` but does not itself write to the file. The helpers in the
// unnamed namespace touch no table state, so a layout can be refused before the record changes.
constexpr size_t kNowhere = std::string::npos;

/// The number that the bytes begin with, or 0.
double NumberIn(std::string_view bytes) {
  // An all-blank field gives npos here, which `min` turns into the full length, so the view
  // becomes empty and the result stays 0.
  bytes.remove_prefix(std::min(bytes.find_first_not_of(' '), bytes.size()));
  // `from_chars` takes a minus sign but no plus sign.
  if (bytes.starts_with('+')) bytes.remove_prefix(1);
  double number = 0;
  std::from_chars(bytes.data(), bytes.data() + bytes.size(), number);
  return number;
}

// Whether the number fits once its fraction is dropped. The bounds are open and one beyond the
// limits, so 32767.9 passes for int16_t and is cast to 32767, while 32768 fails. NaN fails both
// comparisons.
template <class Integer>
bool Fits(double number) {
  return number > std::numeric_limits<Integer>::min() - 1.0 &&
         number < std::numeric_limits<Integer>::max() + 1.0;
}

bool IsTrue(std::string_view bytes) {
  return !bytes.empty() && std::string_view("TtYy1").find(bytes[0]) != kNowhere;
}

// True for no bytes at all too, which lets `IsUnknown` look at `bytes[0]` afterwards.
bool IsBlank(std::string_view bytes) { return bytes.find_first_not_of(' ') == kNowhere; }

/// A logical that is neither true nor false: '?' as written, or blank as emptied.
bool IsUnknown(std::string_view bytes) { return IsBlank(bytes) || bytes[0] == '?'; }

Variant DateIn(std::string_view bytes) {
  if (bytes.size() < 8) return Variant::Null();
  const double year = NumberIn(bytes.substr(0, 4));
  const double month = NumberIn(bytes.substr(4, 2));
  const double day = NumberIn(bytes.substr(6, 2));
  // Blank dates end here, as their year reads as 0. The condition is negated as a whole so that a
  // NaN, which fails every comparison, is refused as well.
  if (!(year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)) {
    return Variant::Null();
  }
  return Variant::Date(static_cast<DATE>(DayNumberOf(
      static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day))));
}

/// A number in the type that its field's size calls for, or as a double when it exceeds that.
Variant NumberAs(DBase::qeltDataType type, int32_t width, int32_t decimals, double number) {
  if (type == DBase::kFloat || decimals > 0) {
    // A value beyond the range of float stays a double even in a narrow field, since an exponent
    // lets a few characters hold a huge number.
    const bool isSingle = width < (type == DBase::kFloat ? 14 : 9) &&
                          std::abs(number) <= std::numeric_limits<float>::max();
    return isSingle ? Variant(static_cast<float>(number)) : Variant(number);
  }
  // The width alone doesn't settle the type: 9999999999 has ten digits but exceeds int32_t, and so
  // comes back as a double.
  if (width < 5 && Fits<int16_t>(number)) return static_cast<int16_t>(number);
  if (width <= 10 && Fits<int32_t>(number)) return static_cast<int32_t>(number);
  return number;
}

/// YYYYMMDD from YYYY-MM-DD.
std::optional<std::string> LayOutDate(std::string_view text) {
  constexpr std::string_view kDigits = "0123456789";
  constexpr std::string_view kSeparators = "-/\\";
  // One set of permitted characters for each position of the text, so 2024-03-15 passes and
  // becomes 20240315. The two separators need not be alike.
  constexpr std::string_view kAllowed[] = {kDigits, kDigits, kDigits,     kDigits, kSeparators,
                                           "01",    kDigits, kSeparators, "0123",  kDigits};
  // The length is compared first, because the test for days 32 to 39 indexes the text.
  if (text.size() != std::size(kAllowed) || (text[8] == '3' && text[9] > '1')) return std::nullopt;

  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kAllowed[i].find(text[i]) == kNowhere) return std::nullopt;
    if (kAllowed[i] != kSeparators) digits += text[i];
  }
  return digits;
}

// Only the first character counts, so "True" gives Y and "no" gives N. Empty text is refused,
// while a blank or a question mark stores the unknown value.
std::optional<std::string> LayOutLogical(TextView text) {
  if (text.empty()) return std::nullopt;
  if (Contains(u" ?", text[0])) return "?";
  if (Contains(u"0FNfn", text[0])) return "N";
  if (Contains(u"1TYty", text[0])) return "Y";
  return std::nullopt;
}

/// At most one point and one exponent, in that order.
bool IsNumberText(std::string_view text) {
  // Searching from both ends finds the same place when there is one point or none. Without an
  // exponent `exponent` is npos, the largest value, so a point alone passes the order test.
  const size_t point = text.rfind('.');
  const size_t exponent = text.find_first_of("Ee");
  return point == text.find('.') && exponent == text.find_last_of("Ee") &&
         (point == kNowhere || point < exponent);
}

/// Cuts a number to `width` when that costs only fraction digits and an exponent of zero.
void CutFraction(std::string& text, size_t width) {
  if (text.size() <= width) return;
  if (const size_t exponent = text.find_first_of("Ee"); exponent != kNowhere) {
    // Cutting digits off a nonzero exponent, or dropping it, would change the magnitude, so such
    // text stays too long for the caller to deal with.
    if (NumberIn(std::string_view(text).substr(exponent + 1)) != 0) return;
    text.resize(exponent);
  }
  // Digits are cut, not rounded. Text without a point is left alone, because npos is never within
  // the width. With the point just past the end, 12345.6 in a width of 5 becomes 12345.
  if (text.find('.') <= width && text.size() > width) text.resize(width);
}

/// The text with the field's decimals. It is longer than the field when it does not fit.
std::string LayOutNumber(std::string text, DBase::qeltDataType type, size_t width,
                         size_t decimals) {
  CutFraction(text, width);
  if (text.find_first_of("Ee") != kNowhere) return text;

  if (text.ends_with('.')) text.pop_back();
  if (decimals > 0 && text.find('.') == kNowhere) text += '.';
  if (const size_t point = text.find('.'); point != kNowhere) {
    const size_t length = decimals > 0 ? point + 1 + decimals : point;
    // A numeric field gets exactly its decimals, so with 2 of them "5" becomes 5.00 and 1.239
    // becomes 1.23. A float field is only padded and keeps extra digits.
    text.resize(type == DBase::kNumeric ? length : std::max(length, text.size()), '0');
  }

  // Leading zeros give way last: 0.25 in a width of 3 becomes .25, and -0.50 in a width of 4
  // becomes -.50. At least one character after the sign remains.
  const size_t first = text.starts_with('-') ? 1 : 0;
  while (text.size() > width && text.size() > first + 1 && text[first] == '0') text.erase(first, 1);
  return text;
}

std::string NumberText(double value, std::chars_format format, int32_t precision) {
  // A sign, 309 digits, a point and the 255 decimals that a one-byte count allows come to 566
  // characters.
  char text[640];  // the largest double with the most decimals
  return {text, std::to_chars(text, std::end(text), value, format, precision).ptr};
}

/// The number with as many of `decimals` as fit in `width`; empty when its whole part does not.
std::string FixedText(double value, int32_t decimals, int32_t width) {
  // Each round formats the value anew, so the last digit kept is rounded: 123456.789 with 2
  // decimals in a width of 8 is first 123456.79, one too long, and then 123456.8.
  for (; decimals >= 0; --decimals) {
    std::string text = NumberText(value, std::chars_format::fixed, decimals);
    if (std::ssize(text) <= width) return text;
  }
  return {};
}

double ReadBackError(std::string_view text, double value) {
  return std::abs(NumberIn(text) - value);
}

}  // namespace

// The result points into `fields_` and must not be kept across a change to the field list. It is
// null when the number is out of range or the record can't be read.
const DBase::Field* DBase::FieldToRead(int32_t field) {
  const bool exists = (field >= 0 && field < GetFieldCount()) || Fail(kBadField);
  return exists && ReadCurrentRecord() ? &fields_[field] : nullptr;
}

// The record has to be loaded before its first byte, the deletion mark, can be tested. Loading it
// also means that a setter replaces one field and keeps the rest of the record.
const DBase::Field* DBase::FieldToWrite(int32_t field) {
  const Field* found = FieldToRead(field);
  const bool isWritable =
      found && (record_[0] != kDeletedMark || Fail(kNoRecord)) && CheckWritable();
  return isWritable ? found : nullptr;
}

// The view points into `record_`, so it shows later changes there and must not outlive the loaded
// record.
std::string_view DBase::BytesOf(const Field& field) const {
  return {record_.data() + field.offset, static_cast<size_t>(field.width)};
}

// Returns the shared buffer `text_`, which the next call overwrites; callers copy it at once.
const String& DBase::TextIn(const Field& field) {
  std::string_view bytes = BytesOf(field);
  while (bytes.size() > 1 && bytes.back() == ' ') bytes.remove_suffix(1);
  codePage_.Source2Native(bytes, text_);
  return text_;
}

String DBase::GetFieldString(int32_t field) {
  const Field* found = FieldToRead(field);
  return found ? TextIn(*found) : String();
}

// The field's type isn't checked: a date field holding 20240315 gives that number. A blank field
// and a failure both give 0.
double DBase::GetFieldDouble(int32_t field) {
  const Field* found = FieldToRead(field);
  return found ? NumberIn(BytesOf(*found)) : 0;
}

int32_t DBase::GetFieldInteger(int32_t field) {
  if (GetFieldType(field) == kLogical) return GetFieldLogical(field);
  const double number = GetFieldDouble(field);
  // The range test comes before the cast, which is undefined for a double out of range. 2.9 gives
  // 2, and 3000000000 gives 0 with kValueTooLong.
  return Fits<int32_t>(number) || Fail(kValueTooLong) ? static_cast<int32_t>(number) : 0;
}

bool DBase::GetFieldLogical(int32_t field) {
  const Field* found = FieldToRead(field);
  return found && IsTrue(BytesOf(*found));
}

DBase::DateRec DBase::GetFieldDate(int32_t field) {
  DateRec date{};
  if (const Field* found = FieldToRead(field)) {
    // At most eight bytes are copied, the size of `DateRec`; a narrower field leaves zeros at the
    // end. Taking each byte as unsigned keeps those above 127 from being sign-extended.
    std::ranges::transform(BytesOf(*found).substr(0, date.size()), date.begin(),
                           [](uint8_t byte) { return char16_t{byte}; });
  }
  return date;
}

bool DBase::GetValue(int32_t field, Variant& value) {
  // Cleared first, so that a failed read doesn't leave the caller an earlier value.
  value.Clear();
  const Field* found = FieldToRead(field);
  if (!found) return false;

  switch (found->type) {
    case kText:
      value = TextIn(*found);
      return true;
    case kDate:
      value = DateIn(BytesOf(*found));
      return true;
    // A value that was never given reads as null, so that a copy leaves it blank too.
    case kLogical: {
      const std::string_view bytes = BytesOf(*found);
      value = IsUnknown(bytes) ? Variant::Null() : Variant(static_cast<int16_t>(IsTrue(bytes)));
      return true;
    }
    case kFloat:
    case kNumeric: {
      const std::string_view bytes = BytesOf(*found);
      const size_t start = bytes.find_first_not_of(' ');
      value = start == kNowhere ? Variant::Null()
                                : NumberAs(found->type, found->width, found->decimals,
                                           NumberIn(bytes.substr(start)));
      return true;
    }
    default:
      return Fail(kBadType);
  }
}

// The length is checked before anything is copied, so a refused value leaves the field and
// `recordDirty_` alone. Empty bytes blank the whole field.
bool DBase::StoreLeft(const Field& field, std::string_view bytes) {
  if (std::ssize(bytes) > field.width) return Fail(kValueTooLong);
  char* const start = record_.data() + field.offset;
  std::fill(std::ranges::copy(bytes, start).out, start + field.width, ' ');
  recordDirty_ = true;
  return true;
}

bool DBase::StoreRight(const Field& field, std::string_view bytes) {
  // Without this check the padding length below would wrap around to a huge unsigned count.
  if (std::ssize(bytes) > field.width) return Fail(kValueTooLong);
  return StoreLeft(field, std::string(field.width - bytes.size(), ' ').append(bytes));
}

bool DBase::SetFieldNull(int32_t field) {
  const Field* found = FieldToWrite(field);
  return found && (found->type != kMemo || Fail(kNoRecord)) && StoreLeft(*found, "");
}

bool DBase::SetFieldLogical(int32_t field, bool value) {
  const Field* found = FieldToWrite(field);
  return found && StoreLeft(*found, value ? "Y" : "N");
}

bool DBase::SetFieldDate(int32_t field, const DateRec& date) {
  const Field* found = FieldToWrite(field);
  return found && StoreLeft(*found, std::string(date.begin(), date.end()));
}

// Decimals are not added: 42 goes into a field with 2 decimals as 42. A number with too many
// digits is refused, not shortened.
bool DBase::SetFieldInteger(int32_t field, int32_t value) {
  if (GetFieldType(field) == kLogical) return SetFieldLogical(field, value != 0);
  const Field* found = FieldToWrite(field);
  return found && StoreRight(*found, std::to_string(value));
}

bool DBase::SetFieldDouble(int32_t field, double value) {
  const Field* found = FieldToWrite(field);
  if (!found) return false;
  // Infinity and NaN would otherwise be laid out as words.
  if (!std::isfinite(value)) return Fail(kBadValue);

  // A number too wide for the field's decimals keeps as many of them as fit: the scientific form
  // of a narrow field holds few digits, so 123456.789 in a field of 8 with 2 decimals would
  // otherwise read back as 100000.
  const std::string fixed = FixedText(value, found->decimals, found->width);
  if (found->type == kNumeric && !fixed.empty()) return StoreRight(*found, fixed);

  // Eight characters cover a sign, the leading digit, the point and an exponent such as e+100.
  // With width 13 there are 5 digits left, and -1.23456e+100 fills the field exactly.
  const int32_t precision = found->width >= 8 ? found->width - 8 : 6;
  std::string text = NumberText(value, std::chars_format::scientific, precision);
  CutFraction(text, found->width);
  // A float field has the scientific form unless the fixed one reads back closer to the value, as
  // 1.25 in a field of 8, whose scientific form keeps no digit behind the point.
  const bool isFixedCloser =
      !fixed.empty() &&
      (std::ssize(text) > found->width || ReadBackError(fixed, value) < ReadBackError(text, value));
  return StoreRight(*found, isFixedCloser ? fixed : text);
}

bool DBase::SetFieldString(int32_t field, TextView text) {
  const Field* found = FieldToWrite(field);
  if (!found) return false;

  switch (found->type) {
    case kText: {
      const std::string bytes = codePage_.Native2Source(text);
      // The first attempt sets kValueTooLong when the text is too long, and the second doesn't
      // reset it, so the error stays although the call succeeds.
      return StoreLeft(*found, bytes) ||
             StoreLeft(*found, codePage_.Native2Source(text, found->width));
    }
    case kDate:
    case kLogical: {
      // Empty text is a bad value for both types; `SetFieldNull` is the way to blank them.
      const auto bytes = found->type == kDate ? LayOutDate(ToUtf8(text)) : LayOutLogical(text);
      return bytes ? StoreLeft(*found, *bytes) : Fail(kBadValue);
    }
    case kFloat:
    case kNumeric: {
      const std::string bytes = ToUtf8(TrimLeft(text));
      if (!IsNumberText(bytes)) return Fail(kBadValue);
      return StoreRight(*found, LayOutNumber(bytes, found->type, found->width, found->decimals));
    }
    default:
      return true;
  }
}

// Picks the setter by the pair of field type and variant type, and converts no further: a string
// for a numeric field is refused with kBadType.
bool DBase::PutValue(int32_t field, const VARIANT& value) {
  const Field* found = FieldToWrite(field);
  if (!found) return false;
  if (found->type == kMemo) return Fail(kNoRecord);

  const qeltDataType type = found->type;
  const bool isNumber = type == kFloat || type == kNumeric;
  const bool isKnown = isNumber || type == kText || type == kDate || type == kLogical;
  if (isKnown && IsNullOrEmpty(value)) return SetFieldNull(field);
  if (type == kText && value.vt == VT_BSTR) return SetFieldString(field, TextOf(value));
  // 1 and 0 are the values that `GetValue` hands out for a logical.
  if (type == kLogical && value.vt == VT_I2) return SetFieldLogical(field, value.iVal == 1);
  if (isNumber && (value.vt == VT_I2 || value.vt == VT_I4)) {
    return SetFieldInteger(field, *ToInt32(value));
  }
  if (isNumber && value.vt == VT_R4) return SetFieldFloat(field, value.fltVal);
  if (isNumber && value.vt == VT_R8) return SetFieldDouble(field, value.dblVal);
  if (type != kDate || value.vt != VT_DATE) return Fail(kBadType);

  SYSTEMTIME day;
  // The time of day is dropped, so 45366.75 is stored as 20240315.
  if (!VariantTimeToSystemTime(value.date, &day)) return Fail(kBadValue);
  return StoreLeft(*found, ToUtf8(Format(u"%04d%02d%02d", day.wYear, day.wMonth, day.wDay)));
}

}  // namespace morvath
