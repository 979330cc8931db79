// The cluster tolerances that a topology of a feature dataset may use.

#include <algorithm>
#include <cmath>

#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// No Z cluster tolerance applies.
constexpr double kNoZTolerance = -1.0;

/// The XY cluster tolerances of a grid: no finer than two of its cells, where snapping still
/// moves a point, and no coarser than a tenth of the shorter side of its domain.
class ClusterToleranceCalculator final : public Implements<IClusterToleranceCalculator> {
 public:
  HRESULT GetMinimumClusterTolerance(ISpatialReference* reference, double* tolerance) override {
    if (!reference || !tolerance) return E_POINTER;
    double x = 0, y = 0, units = 0;
    RETURN_IF_FAILED(reference->GetFalseOriginAndUnits(&x, &y, &units));
    if (!(units > 0)) return E_INVALIDARG;
    return Answer(tolerance, 2 / units);
  }

  HRESULT GetMaximumClusterTolerance(ISpatialReference* reference, double* tolerance) override {
    if (!reference || !tolerance) return E_POINTER;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    RETURN_IF_FAILED(reference->GetDomain(&xMin, &xMax, &yMin, &yMax));
    return Answer(tolerance, std::min(xMax - xMin, yMax - yMin) / 10);
  }
};

const auto kRegistered =
    RegisterClass<ClusterToleranceCalculator>(kClusterToleranceCalculatorClass);

HRESULT MakeCalculator(IClusterToleranceCalculator** calculator) {
  return CreateObject(kClusterToleranceCalculatorClass, calculator);
}

}  // namespace

HRESULT FdbDataset::SpatialReferenceForTolerances(ISpatialReference** reference) {
  RETURN_IF_FAILED(get_SpatialReference(reference));
  return *reference ? S_OK : E_FAIL;
}

HRESULT FdbDataset::ZTolerancesApply(bool* apply) {
  VARIANT_BOOL atOrAbove = VARIANT_FALSE;
  RETURN_IF_FAILED(
      KivCoreUtil::IsAtOrAboveRelease(IWorkspacePtr(identity_.workspace), 2, 0, -1, &atOrAbove));
  *apply = atOrAbove != VARIANT_FALSE;
  return S_OK;
}

HRESULT FdbDataset::get_DefaultClusterTolerance(double* tolerance) {
  return get_MinimumClusterTolerance(tolerance);
}

HRESULT FdbDataset::get_MinimumClusterTolerance(double* tolerance) {
  if (!tolerance) return E_POINTER;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(SpatialReferenceForTolerances(&reference));
  Variant highPrecision;
  if (const IWorkspacePropertiesPtr properties{identity_.workspace}) {
    IWorkspacePropertyPtr property;
    if (SUCCEEDED(properties->get_Property(qeltWorkspacePropertyGroup,
                                           kWorkspacePropertyHighPrecision, &property)) &&
        FlagOf(property, &IWorkspaceProperty::get_IsSupported)) {
      property->get_PropertyValue(&highPrecision);
    }
  }
  if (highPrecision.AsBool(false)) {
    const ISpatialReferenceToleranceInfoPtr tolerances(reference);
    if (!tolerances) return E_NOINTERFACE;
    return tolerances->get_XYTolerance(tolerance);
  }
  IClusterToleranceCalculatorPtr calculator;
  RETURN_IF_FAILED(MakeCalculator(&calculator));
  return calculator->GetMinimumClusterTolerance(reference, tolerance);
}

HRESULT FdbDataset::get_MaximumClusterTolerance(double* tolerance) {
  if (!tolerance) return E_POINTER;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(SpatialReferenceForTolerances(&reference));
  IClusterToleranceCalculatorPtr calculator;
  RETURN_IF_FAILED(MakeCalculator(&calculator));
  return calculator->GetMaximumClusterTolerance(reference, tolerance);
}

HRESULT FdbDataset::get_DefaultZClusterTolerance(double* tolerance) {
  return get_MinimumZClusterTolerance(tolerance);
}

HRESULT FdbDataset::get_MinimumZClusterTolerance(double* tolerance) {
  if (!tolerance) return E_POINTER;
  bool apply = false;
  RETURN_IF_FAILED(ZTolerancesApply(&apply));
  if (!apply) return Answer(tolerance, kNoZTolerance);
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(SpatialReferenceForTolerances(&reference));
  const ISpatialReferenceToleranceInfoPtr tolerances(reference);
  if (!tolerances) return E_NOINTERFACE;
  return tolerances->get_ZTolerance(tolerance);
}

HRESULT FdbDataset::get_MaximumZClusterTolerance(double* tolerance) {
  if (!tolerance) return E_POINTER;
  bool apply = false;
  RETURN_IF_FAILED(ZTolerancesApply(&apply));
  if (!apply) return Answer(tolerance, kNoZTolerance);
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(SpatialReferenceForTolerances(&reference));
  double zMin = 0, zMax = 0;
  RETURN_IF_FAILED(reference->GetZDomain(&zMin, &zMax));
  return Answer(tolerance, zMax - zMin);
}

}  // namespace morvath
