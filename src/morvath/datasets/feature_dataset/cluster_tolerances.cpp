// The cluster tolerances that a topology of a feature dataset may use.

#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// No Z cluster tolerance applies.
constexpr double kNoZTolerance = -1.0;

/// The calculator is the geometry environment's, made by class id.
HRESULT MakeCalculator(IClusterToleranceCalculator** calculator) {
  return CreateObject(kClusterToleranceCalculatorClass, calculator);
}

}  // namespace

// Turns a missing spatial reference into a failure: a getter that succeeds with null becomes
// E_FAIL here, so the tolerance getters may use the reference after this call without testing it.
HRESULT FdbDataset::SpatialReferenceForTolerances(ISpatialReference** reference) {
  RETURN_IF_FAILED(get_SpatialReference(reference));
  return *reference ? S_OK : E_FAIL;
}

// Leaves `apply` unwritten when the release can't be read, so a caller must test the result before
// it looks at the flag.
HRESULT FdbDataset::ZTolerancesApply(bool* apply) {
  VARIANT_BOOL atOrAbove = VARIANT_FALSE;
  RETURN_IF_FAILED(
      KivCoreUtil::IsAtOrAboveRelease(IWorkspacePtr(identity_.workspace), 2, 0, -1, &atOrAbove));
  *apply = atOrAbove != VARIANT_FALSE;
  return S_OK;
}

// The default is the minimum itself, so a change to the minimum's calculation changes the default
// too.
HRESULT FdbDataset::get_DefaultClusterTolerance(double* tolerance) {
  return get_MinimumClusterTolerance(tolerance);
}

HRESULT FdbDataset::get_MinimumClusterTolerance(double* tolerance) {
  if (!tolerance) return E_POINTER;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(SpatialReferenceForTolerances(&reference));
  Variant highPrecision;
  // A workspace without properties, or with this one missing or unsupported, leaves the variant
  // empty. `AsBool(false)` then reads false, and the calculator is used.
  if (const IWorkspacePropertiesPtr properties{identity_.workspace}) {
    IWorkspacePropertyPtr property;
    if (SUCCEEDED(properties->get_Property(qeltWorkspacePropertyGroup,
                                           kWorkspacePropertyHighPrecision, &property)) &&
        FlagOf(property, &IWorkspaceProperty::get_IsSupported)) {
      property->get_PropertyValue(&highPrecision);
    }
  }
  // In high precision the minimum is the XY tolerance stored with the spatial reference; otherwise
  // the calculator works it out from the reference. The maximum comes from the calculator in both
  // cases.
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
  // The marker -1 is answered before the spatial reference is asked for, so a dataset that has
  // none still gets an answer here instead of E_FAIL.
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
  // The maximum is the whole height of the Z domain: for a domain from -100 to 900 the answer is
  // 900 - (-100) = 1000. A reference whose domain can't be read fails the call.
  double zMin = 0, zMax = 0;
  RETURN_IF_FAILED(reference->GetZDomain(&zMin, &zMax));
  return Answer(tolerance, zMax - zMin);
}

}  // namespace morvath
