/*
 * Reduces a variant to the few types that JSON can express: byte arrays and blobs become Base64
 * texts, dates become milliseconds, and empty values become null. A value without such a form
 * yields no result, which `ToJsonVariant` reports as a type mismatch, leaving its output
 * untouched.
 */
#include "morvath/components/json/json_variants.h"

#include <utility>

#include "morvath/core/persistence/blobs.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/framework/bytes/base64.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

Variant Base64Text(std::span<const uint8_t> bytes) {
  return BString::FromUtf8(EncodeBase64(bytes));
}

std::optional<Variant> ReduceObject(IUnknown* object) {
  if (!object) return Variant::Null();
  if (Supports<IJSONObject>(object) || Supports<IJSONArray>(object)) return Variant(object);
  if (Supports<IMemoryBlobStream>(object)) return Base64Text(BlobBytes(object));
  return std::nullopt;
}

std::optional<Variant> Reduce(const VARIANT& value) {
  // Relies on the copy no longer being a reference; otherwise this recursion would not end.
  if (value.vt & VT_BYREF) return Reduce(Variant(value));
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return Variant::Null();
    case VT_BOOL:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
      return Variant(value);
    case VT_DATE:
      return JsonDate(value.date);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ReduceObject(value.punkVal);
    case VT_ARRAY | VT_UI1:
      return Base64Text(BytesOf(value));
    default:
      // A whole number for which `ToInt64` has no result is not refused but tried as a double
      // below.
      if (const auto whole = IsInteger(value) ? ToInt64(value) : std::nullopt) {
        return JsonInteger(*whole);
      }
      if (const auto real = ToDouble(value)) return Variant(*real);
      return std::nullopt;
  }
}

}  // namespace

HRESULT ToJsonVariant(const VARIANT& value, Variant& reduced) {
  std::optional<Variant> result = Reduce(value);
  if (!result) return DISP_E_TYPEMISMATCH;
  reduced = std::move(*result);
  return S_OK;
}

Variant JsonInteger(int64_t value) {
  // 2147483647 stays VT_I4, and 2147483648 becomes VT_I8.
  return std::in_range<int32_t>(value) ? Variant(static_cast<int32_t>(value)) : Variant(value);
}

Variant JsonDate(DATE value) {
  return IsValidDate(value) ? JsonInteger(ConvertToJStime(value)) : Variant::Null();
}

}  // namespace morvath
