/*
 * Decides whether two variants hold the same content. IsValueEqual clears the answer, requires
 * equal types and sends byte arrays and objects to comparisons of their own; the remaining types
 * use the variant's own equality.
 */
#include "morvath/core/values/value_equality.h"

#include <algorithm>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/raster_value.h"

namespace morvath::FdaCoreUtil {
namespace {

String PathOf(IRasterValue* raster) {
  const IRasterDatasetNamePtr name(ObjectOf(raster, &IRasterValue::get_RasterDatasetName));
  return TextOf(name, &IRasterDatasetName::get_RasterPath);
}

// Tries the most specific means first: identity, which also covers two nulls, then the object's
// own IsEqual, then the bytes of blobs, and last the paths of rasters.
HRESULT AreObjectsEqual(IUnknown* a, IUnknown* b, VARIANT_BOOL* equal) {
  if (a == b) return Answer(equal, true);
  if (const IClonePtr first{a}) {
    const IClonePtr second(b);
    // Without a clone interface on `b` the answer stays false, as IsValueEqual has cleared it
    // before the call.
    return second ? first->IsEqual(second, equal) : S_OK;
  }
  if (Supports<IMemoryBlobStream>(a) && Supports<IMemoryBlobStream>(b)) {
    return Answer(equal, std::ranges::equal(BlobBytes(a), BlobBytes(b)));
  }
  const IRasterValuePtr first(a), second(b);
  return Answer(equal, first && second && PathOf(first) == PathOf(second));
}

}  // namespace

HRESULT IsValueEqual(const VARIANT& a, const VARIANT& b, VARIANT_BOOL* equal) {
  RETURN_IF_FAILED(ClearOut(equal));
  if (a.vt != b.vt) return S_OK;
  if (a.vt == (VT_ARRAY | VT_UI1)) return Answer(equal, std::ranges::equal(BytesOf(a), BytesOf(b)));
  if (a.vt == VT_UNKNOWN) return AreObjectsEqual(a.punkVal, b.punkVal, equal);
  // The types are the same by now, so a null or empty `a` means that `b` is one too, and the two
  // count as equal.
  return Answer(equal, IsNullOrEmpty(a) || a == b);
}

}  // namespace morvath::FdaCoreUtil
