#include "morvath/core/geometry/result_options.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/curve.h"

namespace morvath::FdaCoreUtil {

HRESULT ApplyGeometryResultOptions(IGeometry* geometry, VARIANT_BOOL densify,
                                   double maxSegmentLength, double maxDeviation,
                                   VARIANT_BOOL generalize, double maxOffset) {
  if (!densify && !generalize) return S_OK;
  const IPolycurvePtr curve(geometry);
  if (!curve) return S_OK;

  if (densify) RETURN_IF_FAILED(curve->Densify(maxSegmentLength, maxDeviation));
  const IGeneralizePtr generalizer(geometry);
  if (generalize && maxOffset > 0 && generalizer) {
    RETURN_IF_FAILED(generalizer->GeneralizeEx(maxOffset, ToVariantBool(!densify)));
  }
  return S_OK;
}

HRESULT ApplyGeometryResultOptions(IGeometry* geometry, IGeometryResultOptions* options) {
  using Options = IGeometryResultOptions;
  return ApplyGeometryResultOptions(geometry, ValueOf(options, &Options::get_DensifyGeometries),
                                    ValueOf(options, &Options::get_MaximumSegmentLength),
                                    ValueOf(options, &Options::get_MaximumDeviation),
                                    ValueOf(options, &Options::get_GeneralizeGeometries),
                                    ValueOf(options, &Options::get_MaximumAllowableOffset));
}

}  // namespace morvath::FdaCoreUtil
