// VariantChangeTypeEx and the typed readers that stand on it.

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/locale/locale_conventions.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath {
namespace {

/// Holds every 64-bit integer, signed or not, and every double exactly, so that each conversion
/// rounds once.
using Number = long double;
// With the 53 digits of a plain double, the largest int64_t, 2^63 - 1, would round up to 2^63 and
// the range checks below would go wrong.
static_assert(std::numeric_limits<Number>::digits >= 64);

// A CY counts ten-thousandths: 1.5 is stored as 15000.
constexpr Number kCurrencyScale = 10000;

// Gives nothing for VT_NULL, texts, objects and arrays, which Convert turns into
// DISP_E_TYPEMISMATCH.
std::optional<Number> StoredNumber(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
      return 0;
    case VT_I1:
      return value.cVal;
    case VT_UI1:
      return value.bVal;
    case VT_I2:
      return value.iVal;
    case VT_UI2:
      return value.uiVal;
    case VT_I4:
    case VT_INT:
      return value.lVal;
    case VT_UI4:
    case VT_UINT:
      return value.ulVal;
    case VT_I8:
      return value.llVal;
    case VT_UI8:
      return value.ullVal;
    case VT_R4:
      return value.fltVal;
    case VT_R8:
    case VT_DATE:
      return value.dblVal;
    case VT_CY:
      return value.cyVal.int64 / kCurrencyScale;
    case VT_BOOL:
      return value.boolVal ? -1 : 0;
    default:
      return std::nullopt;
  }
}

// Rounds before it checks the range, halves to even in the default rounding mode: for a uint8_t
// 254.5 gives 254, while 255.5 becomes 256 and overflows. The check is a negated "within range" so
// that a NaN, for which each comparison is false, is refused as well.
template <class Integer>
HRESULT StoreRounded(Number number, Integer& target) {
  using Limits = std::numeric_limits<Integer>;
  const Number whole = std::rint(number);
  if (!(whole >= Limits::min() && whole <= Limits::max())) return DISP_E_OVERFLOW;
  target = static_cast<Integer>(whole);
  return S_OK;
}

/// Fills the member of `result` that its type names.
HRESULT StoreNumber(Number number, VARIANT& result) {
  switch (result.vt) {
    case VT_I1:
      return StoreRounded(number, result.cVal);
    case VT_UI1:
      return StoreRounded(number, result.bVal);
    case VT_I2:
      return StoreRounded(number, result.iVal);
    case VT_UI2:
      return StoreRounded(number, result.uiVal);
    case VT_I4:
    case VT_INT:
      return StoreRounded(number, result.lVal);
    case VT_UI4:
    case VT_UINT:
      return StoreRounded(number, result.ulVal);
    case VT_I8:
      return StoreRounded(number, result.llVal);
    case VT_UI8:
      return StoreRounded(number, result.ullVal);
    case VT_CY:
      // Scaling first makes the rounding fall on the fourth decimal: 1.23456 becomes 12345.6, is
      // stored as 12346 and reads as 1.2346.
      return StoreRounded(number * kCurrencyScale, result.cyVal.int64);
    case VT_R4:
      result.fltVal = static_cast<float>(number);
      // Only a finite number that turned infinite has overflowed; an infinity in the source is
      // passed on.
      return std::isinf(result.fltVal) && std::isfinite(number) ? DISP_E_OVERFLOW : S_OK;
    case VT_R8:
      result.dblVal = static_cast<double>(number);
      return S_OK;
    case VT_DATE:
      result.date = static_cast<DATE>(number);
      return IsValidDate(result.date) ? S_OK : DISP_E_OVERFLOW;
    case VT_BOOL:
      // Not rounded first, so 0.3 is true.
      result.boolVal = ToVariantBool(number != 0);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

/// Digits alone are read exactly, however many a 64-bit integer takes.
HRESULT ReadNumber(TextView text, Number& number) {
  text = Trim(text);
  size_t used;
  number = LeadingDouble(text, &used);
  // The whole trimmed text must be a number. An empty text needs the test for 0, since there
  // `used` equals the size.
  if (used == 0 || used != text.size()) return DISP_E_TYPEMISMATCH;
  if (std::isinf(number)) return DISP_E_OVERFLOW;

  constexpr Number kExactInDouble = 0x1p53;
  constexpr Number kLargestInteger = 0x1p64;
  const Number magnitude = std::fabs(number);
  // Below 2^53 a double holds each integer exactly, and above 2^64 no integer type could take the
  // result. 2^64 itself must go on, because "18446744073709551615", the largest uint64_t, reads as
  // that double.
  if (magnitude < kExactInDouble || magnitude > kLargestInteger) return S_OK;
  // The loop below looks at digits alone and would take "1e18" for 118.
  if (text.find_first_of(u".eE") != text.npos) return S_OK;
  Number exact = 0;
  for (const char16_t unit : text) {
    if (IsAsciiDigit(unit)) exact = exact * 10 + (unit - u'0');
  }
  // The loop skipped the sign, so it is taken from the first reading. "-9007199254740993" was read
  // as -9007199254740992 and is now exact.
  number = std::copysign(exact, number);
  return S_OK;
}

// The caller has set `result.vt` to the wanted type, which selects the parser here and the member
// in StoreNumber. For VT_BOOL a text other than the two words is read as a number, so "2" is true.
HRESULT ConvertText(TextView text, LCID locale, VARIANT& result) {
  if (result.vt == VT_DATE) return VarDateFromStr(text, locale, 0, &result.date);
  if (result.vt == VT_BOOL) {
    if (EqualsNoCase(Trim(text), u"True")) return StoreNumber(-1, result);
    if (EqualsNoCase(Trim(text), u"False")) return StoreNumber(0, result);
  }
  // Declared outside the `if` because `text` may point into it until the number is read. With a
  // decimal comma "1,5" becomes "1.5", and a text already written with '.' passes unchanged.
  String respelled;
  if (const char16_t point = ConventionsOf(locale).decimalPoint; point != u'.') {
    respelled = text;
    respelled.Replace(point, u'.');
    text = respelled;
  }
  Number number;
  RETURN_IF_FAILED(ReadNumber(text, number));
  return StoreNumber(number, result);
}

String CurrencyText(CY amount) {
  const auto bits = static_cast<uint64_t>(amount.int64);
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  const uint64_t magnitude = amount.int64 < 0 ? 0 - bits : bits;
  // Four decimals are always written, so the loop stops at the point at the latest and can't eat
  // zeros of the whole part: 100000 gives "10.0000", then "10." and finally "10".
  String text =
      Format(u"%s%d.%04d", amount.int64 < 0 ? u"-" : u"", magnitude / 10000, magnitude % 10000);
  while (text.back() == u'0') text.pop_back();
  if (text.back() == u'.') text.pop_back();
  return text;
}

/// Nothing for a value that is no number.
std::optional<String> NumberText(const VARIANT& source) {
  // Adding zero turns a negative zero into a plain one.
  if (source.vt == VT_R4) return Format(u"%.7G", source.fltVal + 0.0);
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
  if (source.vt == VT_R8) return Format(u"%.15G", source.dblVal + 0.0);
  if (source.vt == VT_CY) return CurrencyText(source.cyVal);
  // Handled apart, because values above 2^63 - 1 don't fit the int64_t used for the other
  // integers.
  if (source.vt == VT_UI8) return NumberToText(source.ullVal);
  if (!IsInteger(source)) return std::nullopt;
  return NumberToText(static_cast<int64_t>(*StoredNumber(source)));
}

HRESULT WriteText(const VARIANT& source, LCID locale, uint16_t flags, BSTR* text) {
  if (source.vt == VT_EMPTY) return Answer(text, u"");
  if (source.vt == VT_DATE) {
    return IsValidDate(source.date) ? VarBstrFromDate(source.date, locale, 0, text)
                                    : DISP_E_OVERFLOW;
  }
  if (source.vt == VT_BOOL) {
    if (flags & VARIANT_ALPHABOOL) return Answer(text, source.boolVal ? u"True" : u"False");
    return Answer(text, source.boolVal ? u"-1" : u"0");
  }
  std::optional<String> number = NumberText(source);
  if (!number) return DISP_E_TYPEMISMATCH;
  // Integers have no decimal point, so they skip the locale.
  if (!IsInteger(source)) number->Replace(u'.', ConventionsOf(locale).decimalPoint);
  return Answer(text, *number);
}

// VT_EMPTY and VT_NULL pass by the first test. Other types are judged without their flags, so an
// array or a reference is known when its element type is.
bool IsKnownType(VARTYPE type) {
  return type <= VT_NULL || VarTypeSize(type & ~(VT_ARRAY | VT_BYREF)) != 0;
}

// Expects `result` to be empty. The order of the tests matters: references are resolved first, so
// that the rest sees direct values, and equal types are copied before VT_NULL is refused, so
// VT_NULL converts to itself but to nothing else.
HRESULT Convert(const VARIANT& source, LCID locale, uint16_t flags, VARTYPE type, Variant& result) {
  if (!IsKnownType(source.vt) || !IsKnownType(type)) return DISP_E_BADVARTYPE;
  if (source.vt & VT_BYREF) return Convert(Variant(source), locale, flags, type, result);
  if (source.vt == type) {
    result = source;
    return S_OK;
  }
  if (source.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (type <= VT_NULL) {
    result.vt = type;
    return S_OK;
  }
  if (type == VT_BSTR) {
    BString text;
    RETURN_IF_FAILED(WriteText(source, locale, flags, &text));
    result = std::move(text);
    return S_OK;
  }
  // Texts were dealt with above, so this refuses objects and arrays as targets. It also means that
  // the type set below owns nothing, and a failed conversion leaves `result` with nothing to free.
  if (OwnsContent(type)) return DISP_E_TYPEMISMATCH;

  result.vt = type;
  if (source.vt == VT_BSTR) return ConvertText(TextOf(source), locale, result);
  const std::optional<Number> number = StoredNumber(source);
  return number ? StoreNumber(*number, result) : DISP_E_TYPEMISMATCH;
}

// The member is copied out before `result` is destroyed, so it must be a plain number, not a
// pointer to content that `result` owns.
template <class T>
std::optional<T> ConvertedMember(const VARIANT& value, VARTYPE type, T VARIANT::*member) {
  if (value.vt == type) return value.*member;
  Variant result;
  if (FAILED(Convert(value, LOCALE_INVARIANT, 0, type, result))) return std::nullopt;
  return result.*member;
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANT* target, const VARIANT& source, LCID locale, uint16_t flags,
                            VARTYPE type) {
  if (!target) return E_POINTER;
  Variant result;
  // Converted into a local first: `target` and `source` may be the same value, as in
  // Variant::TryChangeType, and a failure must leave `target` as it was.
  RETURN_IF_FAILED(Convert(source, locale, flags, type, result));
  RETURN_IF_FAILED(VariantClear(target));
  *target = result.Detach();
  return S_OK;
}

std::optional<int32_t> ToInt32(const VARIANT& value) {
  if (value.vt == VT_I2) return value.iVal;
  return ConvertedMember(value, VT_I4, &VARIANT::lVal);
}

std::optional<int64_t> ToInt64(const VARIANT& value) {
  if (value.vt == VT_I4) return value.lVal;
  if (value.vt == VT_I2) return value.iVal;
  return ConvertedMember(value, VT_I8, &VARIANT::llVal);
}

std::optional<double> ToDouble(const VARIANT& value) {
  // The kinds of number that rows hold most are read without a conversion.
  switch (value.vt) {
    case VT_I2:
      return value.iVal;
    case VT_I4:
      return value.lVal;
    case VT_R4:
      return value.fltVal;
    case VT_R8:
      return value.dblVal;
    default:
      return ConvertedMember(value, VT_R8, &VARIANT::dblVal);
  }
}

std::optional<DATE> ToDate(const VARIANT& value) {
  // A stored VT_DATE is returned as it is; IsValidDate is applied to numbers that become dates.
  return ConvertedMember(value, VT_DATE, &VARIANT::date);
}

std::optional<bool> ToBool(const VARIANT& value) {
  const std::optional<VARIANT_BOOL> flag = ConvertedMember(value, VT_BOOL, &VARIANT::boolVal);
  // Tests the value, not just its presence: a stored false gives an optional that holds false, a
  // failed conversion an empty one.
  return flag ? std::optional(*flag != VARIANT_FALSE) : std::nullopt;
}

std::optional<String> ToText(const VARIANT& value) {
  if (value.vt == VT_BSTR) return String(TextOf(value));
  Variant result;
  if (FAILED(Convert(value, LOCALE_INVARIANT, 0, VT_BSTR, result))) return std::nullopt;
  // Copies the text, because `result` frees its BSTR on return.
  return String(TextOf(result));
}

}  // namespace morvath
