/*
 * Applies densify and generalize options to a geometry, in place or on a clone. The first function
 * does the reshaping; the one that takes an options object unpacks it into plain values, and the
 * copying one first decides whether a clone is needed.
 */
#include "morvath/core/geometry/result_options.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/values/clone.h"

namespace morvath::FdaCoreUtil {

HRESULT ApplyGeometryResultOptions(IGeometry* geometry, VARIANT_BOOL densify,
                                   double maxSegmentLength, double maxDeviation,
                                   VARIANT_BOOL generalize, double maxOffset) {
  if (!densify && !generalize) return S_OK;
  const IPolycurvePtr curve(geometry);
  if (!curve) return S_OK;

  // Runs before generalizing, which therefore works on the densified vertices.
  if (densify) RETURN_IF_FAILED(curve->Densify(maxSegmentLength, maxDeviation));
  const IGeneralizePtr generalizer(geometry);
  if (generalize && maxOffset > 0 && generalizer) {
    RETURN_IF_FAILED(generalizer->GeneralizeEx(maxOffset, ToVariantBool(!densify)));
  }
  return S_OK;
}

HRESULT ApplyGeometryResultOptionsToCopy(IGeometry* geometry, VARIANT_BOOL densify,
                                         double maxSegmentLength, double maxDeviation,
                                         VARIANT_BOOL generalize, double maxOffset,
                                         IGeometryPtr& reshaped) {
  // Set before the checks, so that every early success hands back the original. The clone replaces
  // it only once it has been reshaped, so a failure never exposes a half-changed copy.
  reshaped = geometry;
  // Looks at the offset as well, so that generalizing by 0 doesn't cost a clone that would come
  // out unchanged.
  if (!densify && !(generalize && maxOffset > 0)) return S_OK;
  if (!IPolycurvePtr(geometry)) return S_OK;
  IClonePtr copy;
  RETURN_IF_FAILED(IClonePtr(geometry)->Clone(&copy));
  const IGeometryPtr made(copy);
  if (!made) return E_NOINTERFACE;
  RETURN_IF_FAILED(ApplyGeometryResultOptions(made, densify, maxSegmentLength, maxDeviation,
                                              generalize, maxOffset));
  reshaped = made;
  return S_OK;
}

HRESULT ApplyGeometryResultOptions(IGeometry* geometry, IGeometryResultOptions* options) {
  using Options = IGeometryResultOptions;
  // With null options both flags read as false, and the call ends at its first test.
  return ApplyGeometryResultOptions(geometry, ValueOf(options, &Options::get_DensifyGeometries),
                                    ValueOf(options, &Options::get_MaximumSegmentLength),
                                    ValueOf(options, &Options::get_MaximumDeviation),
                                    ValueOf(options, &Options::get_GeneralizeGeometries),
                                    ValueOf(options, &Options::get_MaximumAllowableOffset));
}

}  // namespace morvath::FdaCoreUtil
