/*
 * Compares, prints, clears and deep-copies VARIANTs, whose type code decides what the payload
 * means and whether it must be freed. Array elements and values behind a reference are first read
 * as borrowed VARIANTs, so the same code handles them by recursion. Replacing a value finishes the
 * copy before clearing the target.
 */
#include "morvath/platform/com/variant.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>

namespace morvath {
namespace {

/// The value of type `type` that lies at `address`. It borrows what it points to.
VARIANT ValueAt(VARTYPE type, const void* address) {
  if (type == VT_VARIANT) return *static_cast<const VARIANT*>(address);
  VARIANT value{};
  value.vt = type;
  std::memcpy(&value.llVal, address, type & VT_ARRAY ? sizeof(SAFEARRAY*) : VarTypeSize(type));
  return value;
}

VARIANT ElementAt(const SAFEARRAY& array, size_t index) {
  return ValueAt(array.vt, static_cast<const char*>(array.pvData) + index * array.cbElements);
}

// A null array equals an empty one of any type, since both count 0 elements; returning at 0 also
// keeps a null pointer from being read below. With equal counts, the first dimension settles the
// shape: 2 x 6 and 3 x 4 both hold 12 elements but differ.
bool AreEqual(const SAFEARRAY* a, const SAFEARRAY* b) {
  const size_t count = ElementCount(a);
  if (count != ElementCount(b)) return false;
  if (count == 0) return true;
  if (a->vt != b->vt || a->rgsabound[0].cElements != b->rgsabound[0].cElements) return false;
  if (a->vt == VT_UI1) return std::memcmp(a->pvData, b->pvData, count) == 0;
  for (size_t i = 0; i < count; ++i) {
    if (ElementAt(*a, i) != ElementAt(*b, i)) return false;
  }
  return true;
}

}  // namespace

bool IsInteger(const VARIANT& value) {
  return value.vt == VT_I2 || value.vt == VT_I4 || (value.vt >= VT_I1 && value.vt <= VT_UINT);
}

bool IsNumeric(const VARIANT& value) {
  return IsInteger(value) || value.vt == VT_R4 || value.vt == VT_R8 || value.vt == VT_CY;
}

bool operator==(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  // Copying follows the references, so what they point to is compared, not the addresses.
  if (a.vt & VT_BYREF) return Variant(a) == Variant(b);
  if (a.vt & VT_ARRAY) return AreEqual(a.parray, b.parray);
  switch (a.vt) {
    // Compared as numbers, not as bytes: 0.0 equals -0.0, and a NaN equals nothing, itself
    // included.
    case VT_R4:
      return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
      return a.dblVal == b.dblVal;
    case VT_BSTR:
      return TextOf(a) == TextOf(b);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return IsSameObject(a.punkVal, b.punkVal);
    default:
      return std::memcmp(&a.llVal, &b.llVal, std::min(VarTypeSize(a.vt), sizeof a.llVal)) == 0;
  }
}

std::ostream& operator<<(std::ostream& stream, const VARIANT& value) {
  stream << "(type " << value.vt << ')';
  if (const std::optional<String> text = ToText(value)) stream << ' ' << *text;
  return stream;
}

[[gnu::hot, gnu::aligned(64)]] HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_POINTER;
  const VARIANT old = *value;
  // A locked array returns here, before the value is touched, so the value still owns it.
  if (OwnsContent(old.vt) && (old.vt & VT_ARRAY)) RETURN_IF_FAILED(SafeArrayDestroy(old.parray));

  // Emptied first, because releasing an object may run code that looks at this value.
  VariantInit(value);
  if (old.vt == VT_BSTR) SysFreeString(old.bstrVal);
  if ((old.vt == VT_UNKNOWN || old.vt == VT_DISPATCH) && old.punkVal) old.punkVal->Release();
  return S_OK;
}

VARIANT DuplicateVariant(const VARIANT& source) {
  VARIANT copy = source;
  if (source.vt == VT_BSTR) {
    copy.bstrVal = SysAllocString(BstrView(source.bstrVal));
  } else if (source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) {
    if (copy.punkVal) copy.punkVal->AddRef();
  } else if (source.vt & VT_BYREF) {
    // Tested before VT_ARRAY, because a reference to an array has both flags and its pointer leads
    // to the array pointer, not to the array.
    if (!source.byref) return VARIANT{};
    return DuplicateVariant(ValueAt(source.vt & ~VT_BYREF, source.byref));
  } else if (source.vt & VT_ARRAY) {
    if (FAILED(SafeArrayCopy(source.parray, &copy.parray))) throw std::bad_alloc();
  }
  return copy;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT& source) {
  // Copied before the clear, so `source` may be `target` itself or lie in something it owns.
  Variant copy(source);
  RETURN_IF_FAILED(VariantClear(target));
  *target = copy.Detach();
  return S_OK;
}

String Variant::AsString(TextView fallback) const {
  // VT_EMPTY converts to an empty text and so doesn't give `fallback`; VT_NULL does.
  std::optional<String> text = ToText(*this);
  return text ? std::move(*text) : String(fallback);
}

}  // namespace morvath
