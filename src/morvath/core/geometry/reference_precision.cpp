/*
 * Converts spatial references between low and high precision, and reads or copies their grids. The
 * AdjustSpatialReferencePrecision overloads for a workspace and a dataset only work out which
 * precision is wanted; the first overload compares it with the one held and goes up through
 * RaisePrecision or down through LowerPrecision. ListResolutions serves both the public listing
 * and the search that turns a chosen resolution into a doubler.
 */
#include "morvath/core/geometry/reference_precision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath::KivCoreUtil {
namespace {

// The size of the fixed arrays that ListResolutions fills, so no caller may ask it for more.
constexpr int32_t kMostResolutions = 20;
// Lies outside the 0 to 19 that FindDoubler can give, so it can't be mistaken for a chosen
// resolution.
constexpr int32_t kDefaultDoubler = -1;

/// In radians: a little over 400 degrees, and a little over 90.
constexpr double kHorizonLongitude = 6.98131700797732;
constexpr double kHorizonLatitude = 1.570796326794897;

using Resolutions = std::array<double, kMostResolutions>;

// Parallel lists, one for each dimension, in which the entry at index i is the resolution of
// doubler i. `count` is what the environment reports, not the size of the arrays.
struct ResolutionLists {
  int32_t count = 0;
  Resolutions xy{}, z{}, m{};
};

HRESULT ListResolutions(ISpatialReference* reference, int32_t count, ResolutionLists& lists) {
  IGeometryEnvironmentPtr environment;
  RETURN_IF_FAILED(CreateObject(kSpatialReferenceEnvironmentClass, &environment));
  // The environment gets bare pointers and can't see where the arrays end, so `count` must already
  // be within kMostResolutions.
  return environment->ListResolutions(reference, count, &lists.count, lists.xy.data(),
                                      lists.z.data(), lists.m.data());
}

HRESULT MakeDoubleArray(std::span<const double> values, IDoubleArrayPtr& array) {
  RETURN_IF_FAILED(CreateObject(kDoubleArrayClass, &array));
  for (const double value : values) RETURN_IF_FAILED(array->Add(value));
  return S_OK;
}

// A binary search that relies on the coarsest resolution coming first: with std::greater,
// lower_bound stops at the first candidate that is not larger than `wanted`. If the candidates
// begin 8, 4, 2, 1, a wanted 2 stops at index 2 and gives doubler 2. A wanted 3 stops there too,
// but 2 is not 3, so it fails.
HRESULT FindDoubler(const Resolutions& candidates, double wanted, int32_t& doubler) {
  doubler = 0;
  const auto found = std::ranges::lower_bound(candidates, wanted, std::greater());
  // Written as a negation so that NaN ends here along with zero and negative numbers, with the
  // doubler still 0. The end must be ruled out before `found` is read.
  if (!(wanted > 0) || found == candidates.end()) return S_OK;
  // The comparison is exact, so a caller has to pass a resolution just as it was listed; a rounded
  // one is refused.
  if (*found != wanted) {
    return FdaCoreUtil::ChainError(kErrorResolutionNotAvailable, kResolutionErrorSource);
  }
  doubler = static_cast<int32_t>(found - candidates.begin());
  return S_OK;
}

HRESULT ReadIsHighPrecision(ISpatialReference* reference, VARIANT_BOOL& high) {
  const IPrecisionControlPtr control(reference);
  // Tells a missing reference from one that has no precision control.
  if (!control) return reference ? E_NOINTERFACE : E_INVALIDARG;
  return control->get_IsHighPrecision(&high);
}

HRESULT RaisePrecision(ISpatialReference* reference, int32_t xyDoubler, int32_t zDoubler,
                       int32_t mDoubler, ISpatialReference** high) {
  const ISpatialReferenceToleranceInfoPtr tolerances(reference);
  if (!tolerances) return E_NOINTERFACE;
  // These change the caller's own reference, before the new one is constructed from it. They stay
  // changed even when the construction fails.
  RETURN_IF_FAILED(tolerances->SetDefaultXYTolerance());
  RETURN_IF_FAILED(tolerances->SetDefaultZTolerance());
  RETURN_IF_FAILED(tolerances->SetDefaultMTolerance());

  ISpatialReferenceFactoryPtr factory;
  RETURN_IF_FAILED(CreateObject(kSpatialReferenceEnvironmentClass, &factory));
  return factory->ConstructHighPrecisionSpatialReference(reference, xyDoubler, zDoubler, mDoubler,
                                                         high);
}

HRESULT LowerPrecision(ISpatialReference* reference, IEnvelope* extent, ISpatialReference** low) {
  if (!extent) return FdaCoreUtil::ChainError(kErrorExtentRequired, GUID_NULL);
  return ConstructLowPrecisionSpatialReference(reference, extent, low);
}

/// Measures have no unit that would say how fine is fine enough, so theirs stays as it was chosen.
void KeepMResolution(ISpatialReference* from, ISpatialReference* to) {
  const ISpatialReferenceResolutionPtr source(from), target(to);
  double resolution = 0;
  // A best effort: if a step fails, the target keeps the M resolution it was constructed with and
  // the conversion still succeeds.
  if (source && target && SUCCEEDED(source->get_MResolution(&resolution))) {
    target->put_MResolution(resolution);
  }
}

HRESULT GetGeographicHorizon(IGeographicCoordinateSystem& system, const WKSEnvelope& extent,
                             WKSEnvelope& horizon) {
  if (!extent.IsEmpty()) {
    // The hint has to go in first, because QueryHintedHorizon is given no extent of its own.
    RETURN_IF_FAILED(system.PutExtentHint(extent));
    return system.QueryHintedHorizon(&horizon);
  }
  IAngularUnitPtr unit;
  RETURN_IF_FAILED(system.get_CoordinateUnit(&unit));
  double radians = 0;
  RETURN_IF_FAILED(unit->get_RadiansPerUnit(&radians));
  // Dividing by the radians in one unit gives limits in the system's own unit. For degrees, at
  // about 0.0174533 radians each, they come to about -400 to 400 in X and -90 to 90 in Y.
  horizon = {-kHorizonLongitude / radians, -kHorizonLatitude / radians, kHorizonLongitude / radians,
             kHorizonLatitude / radians};
  return S_OK;
}

}  // namespace

HRESULT ConstructLowPrecisionSpatialReference(ISpatialReference* reference, IEnvelope* extent,
                                              ISpatialReference** lowPrecision) {
  ISpatialReferenceFactoryPtr factory;
  RETURN_IF_FAILED(CreateObject(kSpatialReferenceEnvironmentClass, &factory));
  const HRESULT kept =
      factory->ConstructLowPrecisionSpatialReference(VARIANT_TRUE, reference, extent, lowPrecision);
  // The first attempt, with VARIANT_TRUE, holds on to the reference's resolution. Whatever makes
  // it fail, the second attempt lets the resolution go, and its result is the one the caller sees.
  if (SUCCEEDED(kept)) return kept;
  return factory->ConstructLowPrecisionSpatialReference(VARIANT_FALSE, reference, extent,
                                                        lowPrecision);
}

HRESULT AdjustSpatialReferencePrecision(VARIANT_BOOL wantHighPrecision,
                                        ISpatialReference* reference, IEnvelope* extent,
                                        int32_t* indicator, ISpatialReference** adjusted) {
  RETURN_IF_FAILED(ClearOut(indicator, adjusted));
  VARIANT_BOOL isHigh = VARIANT_FALSE;
  RETURN_IF_FAILED(ReadIsHighPrecision(reference, isHigh));
  *indicator = isHigh || wantHighPrecision;
  // Both sides are negated so that only their truth is compared. VARIANT_TRUE is -1, so a caller's
  // flag of 1 would not equal it directly.
  if (!isHigh == !wantHighPrecision) return Answer(adjusted, reference);
  if (isHigh) return LowerPrecision(reference, extent, adjusted);

  RETURN_IF_FAILED(
      RaisePrecision(reference, kDefaultDoubler, kDefaultDoubler, kDefaultDoubler, adjusted));
  // The default doublers passed above don't carry the M resolution over, so it is copied
  // afterwards. `*adjusted` can be read here because a failed RaisePrecision has already returned.
  KeepMResolution(reference, *adjusted);
  return S_OK;
}

HRESULT AdjustSpatialReferencePrecision(IWorkspace* workspace, ISpatialReference* reference,
                                        IEnvelope* extent, int32_t* indicator,
                                        ISpatialReference** adjusted) {
  RETURN_IF_FAILED(ClearOut(indicator, adjusted));
  const IWorkspacePropertiesPtr properties(workspace);
  if (!properties) return workspace ? E_NOINTERFACE : E_INVALIDARG;
  IWorkspacePropertyPtr property;
  RETURN_IF_FAILED(properties->get_Property(qeltWorkspacePropertyGroup,
                                            kWorkspacePropertyHighPrecision, &property));
  Variant wantsHigh;
  // An unsupported property leaves the variant empty, and AsBool(false) then asks for low
  // precision.
  if (FlagOf(property, &IWorkspaceProperty::get_IsSupported)) {
    RETURN_IF_FAILED(property->get_PropertyValue(&wantsHigh));
  }
  return AdjustSpatialReferencePrecision(ToVariantBool(wantsHigh.AsBool(false)), reference, extent,
                                         indicator, adjusted);
}

HRESULT AdjustSpatialReferencePrecision(IFeatureDataset* dataset, ISpatialReference* reference,
                                        IEnvelope* extent, int32_t* indicator,
                                        ISpatialReference** adjusted) {
  RETURN_IF_FAILED(ClearOut(indicator, adjusted));
  const IGeoDatasetPtr place(dataset);
  if (!place) return dataset ? E_NOINTERFACE : E_INVALIDARG;
  ISpatialReferencePtr own;
  RETURN_IF_FAILED(place->get_SpatialReference(&own));
  // Without a reference of its own the dataset gives no precision to aim at, so the call fails
  // before the given reference is looked at.
  if (!own) return kErrorNoSpatialReference;
  VARIANT_BOOL isHigh = VARIANT_FALSE;
  RETURN_IF_FAILED(ReadIsHighPrecision(own, isHigh));
  return AdjustSpatialReferencePrecision(isHigh, reference, extent, indicator, adjusted);
}

HRESULT ConstructResolutions(ISpatialReference* reference, int32_t count, int32_t* actualCount,
                             IDoubleArray** xy, IDoubleArray** z, IDoubleArray** m) {
  RETURN_IF_FAILED(ClearOut(actualCount, xy, z, m));
  // Keeps both the environment's writes and the spans taken below within the fixed arrays.
  if (count < 1 || count > kMostResolutions) return E_INVALIDARG;
  ResolutionLists lists;
  RETURN_IF_FAILED(ListResolutions(reference, count, lists));

  // Smart pointers hold the arrays until all three are complete. If one fails, those already made
  // are released and the caller's pointers stay null.
  IDoubleArrayPtr xyArray, zArray, mArray;
  RETURN_IF_FAILED(MakeDoubleArray(std::span(lists.xy).first(count), xyArray));
  RETURN_IF_FAILED(MakeDoubleArray(std::span(lists.z).first(count), zArray));
  RETURN_IF_FAILED(MakeDoubleArray(std::span(lists.m).first(count), mArray));
  *actualCount = lists.count;
  *xy = xyArray.Detach();
  *z = zArray.Detach();
  *m = mArray.Detach();
  return S_OK;
}

HRESULT ConstructHighPrecisionSpatialReference(ISpatialReference* lowPrecision, double xyResolution,
                                               double zResolution, double mResolution,
                                               ISpatialReference** highPrecision) {
  RETURN_IF_FAILED(ClearOut(highPrecision));
  ResolutionLists lists;
  // Asks for the full 20, so that a wanted resolution is compared with as many as the lists can
  // hold.
  RETURN_IF_FAILED(ListResolutions(lowPrecision, kMostResolutions, lists));
  int32_t xy = 0, z = 0, m = 0;
  RETURN_IF_FAILED(FindDoubler(lists.xy, xyResolution, xy));
  RETURN_IF_FAILED(FindDoubler(lists.z, zResolution, z));
  RETURN_IF_FAILED(FindDoubler(lists.m, mResolution, m));
  // Comes last because it resets tolerances: a resolution refused above leaves those of the given
  // reference untouched.
  return RaisePrecision(lowPrecision, xy, z, m, highPrecision);
}

// Counts doublings of the resolution until it reaches the cell size 1 / scale. A scale of 1000
// gives cells of 0.001; a resolution of 0.0003 grows to 0.0006 and then 0.0012, so the doubler is
// 2. Two halvings of 0.001 give 0.00025, which is indeed no larger than 0.0003.
HRESULT CalculatePrecisionDoubler(double scale, double resolution, int32_t* doubler) {
  RETURN_IF_FAILED(ClearOut(doubler));
  const double coarsest = 1 / scale;
  // Stated positively and then negated, so that NaN is refused too. A scale of 0 makes `coarsest`
  // infinite, which isfinite catches, and a resolution of 0 would keep the loop below from ever
  // ending.
  if (!(resolution > 0 && resolution <= coarsest && std::isfinite(coarsest))) return E_INVALIDARG;
  while (std::ldexp(resolution, *doubler) < coarsest) ++*doubler;
  return S_OK;
}

HRESULT GetCoordRefPrecision(ISpatialReference* reference, CoordRef& record) {
  VARIANT_BOOL isHigh = VARIANT_FALSE;
  RETURN_IF_FAILED(ReadIsHighPrecision(reference, isHigh));
  record.isHighPrecision = isHigh ? 1 : 0;
  // Preset so that a dimension skipped below reads as empty and doesn't show what an earlier use
  // of the record left behind.
  record.falseZ = record.zUnits = record.falseM = record.mUnits = kEmptyCoordinate;
  record.xyTolerance = record.zTolerance = record.mTolerance = kEmptyCoordinate;

  const ISpatialReferenceToleranceInfoPtr tolerances(reference);
  // The precision flag and the empty values are already written by now, so a failure from here on
  // leaves the record partly filled.
  if (!tolerances) return E_NOINTERFACE;
  RETURN_IF_FAILED(tolerances->get_XYTolerance(&record.xyTolerance));
  RETURN_IF_FAILED(tolerances->get_ZTolerance(&record.zTolerance));
  RETURN_IF_FAILED(tolerances->get_MTolerance(&record.mTolerance));

  if (FlagOf(reference, &ISpatialReference::HasXYPrecision)) {
    RETURN_IF_FAILED(
        reference->GetFalseOriginAndUnits(&record.falseX, &record.falseY, &record.xyUnits));
  }
  if (FlagOf(reference, &ISpatialReference::HasZPrecision)) {
    RETURN_IF_FAILED(reference->GetZFalseOriginAndUnits(&record.falseZ, &record.zUnits));
  }
  if (FlagOf(reference, &ISpatialReference::HasMPrecision)) {
    RETURN_IF_FAILED(reference->GetMFalseOriginAndUnits(&record.falseM, &record.mUnits));
  }
  return S_OK;
}

HRESULT GetHorizon(ISpatialReference* reference, const WKSEnvelope& extent, WKSEnvelope& horizon,
                   bool& fromCoordinateSystem) {
  if (!reference) return E_POINTER;
  const IHorizonPtr own(reference);
  // True only for a horizon that the reference supplies through IHorizon. One worked out for a
  // geographic system, or taken from the XY domain, leaves it false.
  fromCoordinateSystem = own != nullptr;
  if (own) return own->QueryHorizon(&horizon);
  if (const IGeographicCoordinateSystemPtr system{reference}) {
    return GetGeographicHorizon(*system, extent, horizon);
  }
  // The domain is the last resort, and a reference without XY precision has none to offer.
  if (!FlagOf(reference, &ISpatialReference::HasXYPrecision)) return E_UNEXPECTED;
  // GetDomain takes both X limits before the Y limits, whereas the members of WKSEnvelope run
  // XMin, YMin, XMax, YMax.
  return reference->GetDomain(&horizon.XMin, &horizon.XMax, &horizon.YMin, &horizon.YMax);
}

HRESULT SetCoordRefPrecision(ISpatialReference& altered, ISpatialReference* current) {
  const IPrecisionControlPtr from(current), to(&altered);
  // When either side has no precision control this step is skipped, and the grids are copied all
  // the same.
  if (from && to) {
    RETURN_IF_FAILED(
        to->put_IsHighPrecision(ValueOf(from, &IPrecisionControl::get_IsHighPrecision)));
  }
  double origin = 0, yOrigin = 0, units = 0;
  // A dimension that `current` lacks is passed over, so `altered` keeps its own grid there.
  // `origin` and `units` are shared by the three blocks, each of which reads them anew before it
  // writes.
  if (FlagOf(current, &ISpatialReference::HasXYPrecision)) {
    RETURN_IF_FAILED(current->GetFalseOriginAndUnits(&origin, &yOrigin, &units));
    RETURN_IF_FAILED(altered.SetFalseOriginAndUnits(origin, yOrigin, units));
  }
  if (FlagOf(current, &ISpatialReference::HasZPrecision)) {
    RETURN_IF_FAILED(current->GetZFalseOriginAndUnits(&origin, &units));
    RETURN_IF_FAILED(altered.SetZFalseOriginAndUnits(origin, units));
  }
  if (FlagOf(current, &ISpatialReference::HasMPrecision)) {
    RETURN_IF_FAILED(current->GetMFalseOriginAndUnits(&origin, &units));
    RETURN_IF_FAILED(altered.SetMFalseOriginAndUnits(origin, units));
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
