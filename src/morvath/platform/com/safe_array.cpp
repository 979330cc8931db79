/*
 * Creates, fills, copies, locks and frees arrays of one or two dimensions whose header and
 * elements share one allocated block. Creation leaves the elements zeroed; filling then gives the
 * array its own copies, duplicating texts and variants and adding a reference to objects.
 * Destruction undoes this before it frees the block, and is refused while a lock is held. Both go
 * by the element type in `vt`, so a change to how one treats a type needs the same change in the
 * other.
 */
#include "morvath/platform/com/safe_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

template <class T>
std::span<T> Storage(const SAFEARRAY& array) {
  return {static_cast<T*>(array.pvData), ElementCount(&array)};
}

bool HoldsObjects(const SAFEARRAY& array) {
  return array.vt == VT_UNKNOWN || array.vt == VT_DISPATCH;
}

/// Fills a new array with its own copies of `elements`.
void Fill(SAFEARRAY& array, const void* elements) {
  // SafeArrayCreateFrom lets `elements` be null when the count is 0, and memcpy must not be given
  // null.
  if (ElementCount(&array) == 0) return;
  if (array.vt == VT_BSTR) {
    const auto* source = static_cast<const BSTR*>(elements);
    for (BSTR& text : Storage<BSTR>(array)) text = SysAllocString(BstrView(*source++));
  } else if (array.vt == VT_VARIANT) {
    const auto* source = static_cast<const VARIANT*>(elements);
    for (VARIANT& value : Storage<VARIANT>(array)) value = DuplicateVariant(*source++);
  } else {
    // Object pointers are copied as bytes, as numbers are, and counted below, so that FreeElements
    // has a reference of its own to release.
    std::memcpy(array.pvData, elements, ElementCount(&array) * array.cbElements);
    if (!HoldsObjects(array)) return;
    for (IUnknown* object : Storage<IUnknown*>(array)) {
      if (object) object->AddRef();
    }
  }
}

void FreeElements(SAFEARRAY& array) {
  if (array.vt == VT_BSTR) {
    for (BSTR text : Storage<BSTR>(array)) SysFreeString(text);
  } else if (array.vt == VT_VARIANT) {
    for (VARIANT& value : Storage<VARIANT>(array)) VariantClear(&value);
  } else if (HoldsObjects(array)) {
    for (IUnknown* object : Storage<IUnknown*>(array)) {
      if (object) object->Release();
    }
  }
}

}  // namespace

// Gives 0 for a type that an array cannot hold, which SafeArrayCreate and SafeArrayCreateFrom take
// as a reason to refuse.
size_t VarTypeSize(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

SAFEARRAY* SafeArrayCreate(VARTYPE type, uint32_t dimensions, const SAFEARRAYBOUND* bounds) {
  // Built on the stack first, so that the type, the bounds and the element count are checked
  // before anything is allocated.
  SAFEARRAY header{};
  header.cbElements = static_cast<uint32_t>(VarTypeSize(type));
  if (!bounds || header.cbElements == 0 || dimensions < 1 || dimensions > 2) return nullptr;
  header.cDims = static_cast<uint16_t>(dimensions);
  header.vt = type;
  std::copy_n(bounds, dimensions, header.rgsabound);
  const size_t count = ElementCount(&header);
  if (count > std::numeric_limits<uint32_t>::max()) return nullptr;

  // The elements follow the header in one block.
  auto* const array =
      static_cast<SAFEARRAY*>(std::calloc(1, sizeof header + count * header.cbElements));
  if (!array) return nullptr;
  *array = header;
  // Points just past the header: six VT_I4 elements take the 24 bytes that follow it. One `free`
  // of the header releases both.
  array->pvData = array + 1;
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, size_t count) {
  // Tested before the cast, which would turn 0x100000001 into 1.
  if (count > std::numeric_limits<uint32_t>::max()) return nullptr;
  const SAFEARRAYBOUND bound{static_cast<uint32_t>(count), lowerBound};
  return SafeArrayCreate(type, 1, &bound);
}

SAFEARRAY* SafeArrayCreateFrom(VARTYPE type, const void* elements, size_t count) {
  if (VarTypeSize(type) == 0 || (!elements && count > 0)) return nullptr;
  SafeArrayPtr array(SafeArrayCreateVector(type, 0, count));
  // The type and the pointer were checked above, so null here means too many elements or no
  // memory.
  if (!array) throw std::bad_alloc();
  Fill(*array.Get(), elements);
  return array.Detach();
}

HRESULT SafeArrayCopy(const SAFEARRAY* source, SAFEARRAY** copy) {
  RETURN_IF_FAILED(ClearOut(copy));
  if (!source) return S_OK;
  // The copy keeps the lower bounds too, but starts unlocked whatever the source's lock count is,
  // as its header is made anew.
  SafeArrayPtr array(SafeArrayCreate(source->vt, source->cDims, source->rgsabound));
  if (!array) return E_OUTOFMEMORY;
  Fill(*array.Get(), source->pvData);
  *copy = array.Detach();
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // Whoever holds a lock may still be using the data, so the array is left whole and can be
  // destroyed after the last unlock.
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  FreeElements(*array);
  std::free(array);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // An unlock without a matching lock must not take the count below zero.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Success leaves the array locked, so the caller owes one SafeArrayUnlock; after a failure there
// is no lock to undo.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  RETURN_IF_FAILED(ClearOut(data));
  RETURN_IF_FAILED(SafeArrayLock(array));
  *data = array->pvData;
  return S_OK;
}

}  // namespace morvath
