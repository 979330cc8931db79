/*
 * Compares spatial references at two levels of strictness. SpatialReferencesEqual gives its
 * verdict in the HRESULT and looks at the coordinate system and the XY grid.
 * SpatialReferencesEqualEx writes a flag and goes on to tolerances, Z, M and the vertical system,
 * driven by a table of member pointers. Both take the same pointer given twice as equal without
 * asking the object.
 */
#include "morvath/core/values/spatial_reference_equality.h"

#include <algorithm>

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/precision.h"

namespace morvath::KivCoreUtil {

namespace {

using Grids = ISpatialReferencePrecisionCompare;
using Tolerances = ISpatialReferenceToleranceInfo;

// The interface is a parameter so that Agree can serve the grid and the tolerance comparisons
// alike, which have the same signature on different interfaces.
template <class Interface>
using Comparison = HRESULT (Interface::*)(ISpatialReference*, VARIANT_BOOL*);

// One row of the table below: how to ask whether a reference has a grid in this dimension, and the
// two comparisons to make if it has.
struct Dimension {
  HRESULT (ISpatialReference::*hasGrid)(VARIANT_BOOL*);
  Comparison<Grids> sameGrid;
  Comparison<Tolerances> sameTolerance;
};

constexpr Dimension kDimensions[] = {
    {&ISpatialReference::HasXYPrecision, &Grids::IsXYPrecisionEqual,
     &Tolerances::IsXYToleranceEqual},
    {&ISpatialReference::HasZPrecision, &Grids::IsZPrecisionEqual, &Tolerances::IsZToleranceEqual},
    {&ISpatialReference::HasMPrecision, &Grids::IsMPrecisionEqual, &Tolerances::IsMToleranceEqual},
};

/// True also when `a` has no such comparison.
template <class Interface>
bool Agree(ISpatialReference* a, ISpatialReference* b, Comparison<Interface> comparison) {
  const ComPtr<Interface> comparer(a);
  VARIANT_BOOL equal = VARIANT_FALSE;
  // A comparison that fails counts as a difference; only a missing interface counts as agreement.
  return !comparer || (SUCCEEDED((*comparer.*comparison)(b, &equal)) && equal);
}

// Passes when `a` has no vertical system or `b` lacks the extensions interface. If `b` has the
// interface but no system, the system of `a` is compared with null.
bool AgreeVertically(ISpatialReference* a, ISpatialReference* b) {
  const ISpatialReferenceExtensionsPtr first(a), second(b);
  constexpr auto kGetSystem = &ISpatialReferenceExtensions::get_VerticalCoordinateSystem;
  const IVerticalCoordinateSystemPtr system = ObjectOf(first, kGetSystem);
  return !system || !second || AreEqualObjects(system, ObjectOf(second, kGetSystem));
}

}  // namespace

// S_FALSE is a success code and passes SUCCEEDED and RETURN_IF_FAILED, so callers must compare the
// answer with S_OK.
HRESULT SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b) {
  if (!a || !b) return E_POINTER;
  if (a == b) return S_OK;

  const IClonePtr system(a);
  const ISpatialReferencePrecisionComparePtr grids(a);
  VARIANT_BOOL equal = VARIANT_FALSE;
  if (!system || !grids || FAILED(system->IsEqual(IClonePtr(b), &equal))) return E_FAIL;
  // The grids are asked only when the systems match, and their answer then replaces the first one
  // in `equal`.
  if (equal && FAILED(grids->IsXYPrecisionEqual(b, &equal))) return E_FAIL;
  return equal ? S_OK : S_FALSE;
}

HRESULT SpatialReferencesEqualEx(ISpatialReference* a, ISpatialReference* b, VARIANT_BOOL* equal) {
  if (!a || !b) return Answer(equal, false);
  if (a == b) return Answer(equal, true);

  const auto agrees = [&](const Dimension& dimension) {
    // Only the grids of `a` count. If `a` has XY alone and `b` has XY and Z, then (a, b) passes
    // over Z, while (b, a) compares it.
    return !FlagOf(a, dimension.hasGrid) ||
           (Agree(a, b, dimension.sameGrid) && Agree(a, b, dimension.sameTolerance));
  };
  return Answer(equal, AreEqualObjects(a, b) && std::ranges::all_of(kDimensions, agrees) &&
                           AgreeVertically(a, b));
}

}  // namespace morvath::KivCoreUtil
