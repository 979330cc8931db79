#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

// ---- Reading a value -------------------------------------------------------------------------

inline bool IsNullOrEmpty(const VARIANT& value) { return value.vt <= VT_NULL; }
/// A whole number of any size and sign.
bool IsInteger(const VARIANT& value);
/// A whole, floating-point or currency number; not a date or a boolean.
bool IsNumeric(const VARIANT& value);

/// The text of a VT_BSTR, in place; a null view for any other type.
inline TextView TextOf(const VARIANT& value) {
  return value.vt == VT_BSTR ? BstrView(value.bstrVal) : TextView();
}

/// The object that a value holds, as `Interface`; null when it holds none or one without it.
template <class Interface = IUnknown>
ComPtr<Interface> ObjectOf(const VARIANT& value) {
  if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return nullptr;
  return ComPtr<Interface>(value.punkVal);
}

// The value converted as by VariantChangeTypeEx; nothing when that fails, as it does for VT_NULL.
std::optional<int32_t> ToInt32(const VARIANT& value);
std::optional<int64_t> ToInt64(const VARIANT& value);
std::optional<double> ToDouble(const VARIANT& value);
std::optional<DATE> ToDate(const VARIANT& value);
std::optional<bool> ToBool(const VARIANT& value);
std::optional<String> ToText(const VARIANT& value);

/// Of the same type and with the same content: texts with regard to case, objects by identity and
/// arrays element by element.
bool operator==(const VARIANT& a, const VARIANT& b);

/// Writes the type code and the content, for diagnostics.
std::ostream& operator<<(std::ostream& stream, const VARIANT& value);

// ---- Conversion ------------------------------------------------------------------------------

/// Booleans become "True" and "False" in place of "-1" and "0".
inline constexpr uint16_t VARIANT_ALPHABOOL = 0x02;

/// Converts `source` to `type` and replaces the content of `target`, which stays as it is on
/// failure. To convert a Variant in place use TryChangeType, since `&` empties it.
///
/// - Fractions round to the nearest whole number, halves to the even one.
/// - What doesn't fit, as a number or as a date, gives DISP_E_OVERFLOW.
/// - VT_EMPTY is zero or the empty text. True is -1.
/// - VT_NULL, objects, arrays and text that doesn't read as the type give DISP_E_TYPEMISMATCH.
/// - In text a double has 15 significant digits, a float 7 and a date whole seconds. `locale`
///   settles the decimal point and the form of dates; '.' and ISO dates are read in every locale.
HRESULT VariantChangeTypeEx(VARIANT* target, const VARIANT& source, LCID locale, uint16_t flags,
                            VARTYPE type);

/// The same in the invariant locale, so that the result never depends on the user's.
inline HRESULT VariantChangeType(VARIANT* target, const VARIANT& source, VARTYPE type) {
  return VariantChangeTypeEx(target, source, LOCALE_INVARIANT, 0, type);
}

// ---- Ownership -------------------------------------------------------------------------------

/// Whether a value of this type holds a text, a reference or an array that must be freed. The
/// types below a text (nothing, null, the numbers and dates) never do, which one test tells.
constexpr bool OwnsContent(VARTYPE type) {
  return type >= VT_BSTR && (type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH ||
                             (type & (VT_ARRAY | VT_BYREF)) == VT_ARRAY);
}

inline void VariantInit(VARIANT* value) {
  value->vt = VT_EMPTY;
  value->llVal = 0;
}
/// Frees the content and leaves VT_EMPTY. A locked array is refused.
HRESULT VariantClear(VARIANT* value);
/// A deep copy, which the caller owns. A value held by reference is copied itself.
[[nodiscard]] VARIANT DuplicateVariant(const VARIANT& source);
/// Replaces the content of `target` by a deep copy.
HRESULT VariantCopy(VARIANT* target, const VARIANT& source);

/// Owns one value. Its type follows the C++ type it is made from; mind that a DATE is a double and
/// a VARIANT_BOOL a 16-bit integer, so those are made with `Variant::Date` and from a `bool`.
///
///     Variant value;
///     RETURN_IF_FAILED(row->get_Value(index, &value));
///     return row->put_Value(index, Variant(value.AsInt32() + 1));
class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const VARIANT& other) : VARIANT(Duplicate(other)) {}
  Variant(const Variant& other) : VARIANT(Duplicate(other)) {}
  Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}

  Variant(uint8_t value) : Variant(Tag{VT_UI1}) { bVal = value; }
  Variant(int16_t value) : Variant(Tag{VT_I2}) { iVal = value; }
  Variant(uint16_t value) : Variant(Tag{VT_UI2}) { uiVal = value; }
  Variant(int32_t value) : Variant(Tag{VT_I4}) { lVal = value; }
  Variant(uint32_t value) : Variant(Tag{VT_UI4}) { ulVal = value; }
  Variant(int64_t value) : Variant(Tag{VT_I8}) { llVal = value; }
  Variant(uint64_t value) : Variant(Tag{VT_UI8}) { ullVal = value; }
  Variant(float value) : Variant(Tag{VT_R4}) { fltVal = value; }
  Variant(double value) : Variant(Tag{VT_R8}) { dblVal = value; }
  template <std::same_as<bool> Bool>
  Variant(Bool value) : Variant(Tag{VT_BOOL}) {
    boolVal = ToVariantBool(value);
  }

  template <class Text>
  requires(!std::is_null_pointer_v<Text> && std::is_convertible_v<const Text&, TextView>)
      Variant(const Text& text)
      : Variant(Tag{VT_BSTR}) {
    bstrVal = SysAllocString(text);
  }
  Variant(BString&& text) : Variant(Tag{VT_BSTR}) { bstrVal = text.Detach(); }

  /// VT_UNKNOWN, also for a null pointer.
  template <class Object>
  requires requires(Object* object) { object->AddRef(); }
  Variant(Object* object) : Variant(Tag{VT_UNKNOWN}) { punkVal = IUnknownPtr(object).Detach(); }
  template <class Object>
  Variant(const ComPtr<Object>& object) : Variant(object.Get()) {}

  /// VT_EMPTY for a null array.
  Variant(SafeArrayPtr array) : Variant() {
    if (!array) return;
    parray = array.Detach();
    vt = VT_ARRAY | parray->vt;
  }

  ~Variant() { Clear(); }

  Variant& operator=(Variant other) noexcept {
    std::swap<VARIANT>(*this, other);
    return *this;
  }

  static Variant Null() { return Variant(Tag{VT_NULL}); }
  static Variant Date(DATE value) {
    Variant result(Tag{VT_DATE});
    result.date = value;
    return result;
  }
  /// An array with copies of a contiguous range of numbers or Variants.
  template <class Range>
  static Variant Array(const Range& elements) {
    return SafeArrayPtr::From(elements);
  }
  static Variant Bytes(std::span<const uint8_t> bytes) { return Array(bytes); }

  /// Takes over a value that the caller owns.
  static Variant Adopt(const VARIANT& owned) {
    Variant result;
    static_cast<VARIANT&>(result) = owned;
    return result;
  }
  /// Gives the content to the caller.
  [[nodiscard]] VARIANT Detach() { return std::exchange<VARIANT>(*this, VARIANT{}); }

  void Clear() {
    if (OwnsContent(vt)) VariantClear(this);
    vt = VT_EMPTY;
  }

  /// For an out argument: frees what is held, then receives the callee's value.
  VARIANT* operator&() {
    Clear();
    return this;
  }

  bool IsEmpty() const { return vt == VT_EMPTY; }
  bool IsNull() const { return vt == VT_NULL; }
  bool IsNullOrEmpty() const { return morvath::IsNullOrEmpty(*this); }
  bool IsNumeric() const { return morvath::IsNumeric(*this); }

  // The value converted, or `fallback` when it is null or can't be.
  int32_t AsInt32(int32_t fallback = 0) const { return ToInt32(*this).value_or(fallback); }
  int64_t AsInt64(int64_t fallback = 0) const { return ToInt64(*this).value_or(fallback); }
  double AsDouble(double fallback = 0) const { return ToDouble(*this).value_or(fallback); }
  DATE AsDate(DATE fallback = 0) const { return ToDate(*this).value_or(fallback); }
  bool AsBool(bool fallback = false) const { return ToBool(*this).value_or(fallback); }
  String AsString(TextView fallback = {}) const;

  /// Converts in place, in the invariant locale. On failure the value stays as it is.
  HRESULT TryChangeType(VARTYPE type) {
    return vt == type ? S_OK : VariantChangeType(this, *this, type);
  }
  /// The same, for callers that only need to know whether it worked.
  bool ChangeType(VARTYPE type) { return SUCCEEDED(TryChangeType(type)); }

 private:
  struct Tag {
    VARTYPE type;
  };
  explicit Variant(Tag tag) : Variant() { vt = tag.type; }

  static VARIANT Duplicate(const VARIANT& value) {
    return OwnsContent(value.vt) || (value.vt & VT_BYREF) ? DuplicateVariant(value) : value;
  }
};
static_assert(sizeof(Variant) == sizeof(VARIANT));

/// The body of a getter: hands out a copy of a value, or of anything a Variant is made from. A
/// temporary Variant is handed over without copying.
inline HRESULT Answer(VARIANT* out, Variant value) {
  if (!out) return E_POINTER;
  *out = value.Detach();
  return S_OK;
}

}  // namespace morvath
