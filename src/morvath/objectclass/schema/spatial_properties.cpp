#include "morvath/objectclass/schema/spatial_properties.h"

#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"spatial properties of classes";

}  // namespace

HRESULT SpatialProperties::ExpandExtent(IRow*) {
  return owner_.Identity().isFeatureClass ? NotBuiltYet(kArea) : S_OK;
}

HRESULT SpatialProperties::ExpandExtent(ISet*) {
  return owner_.Identity().isFeatureClass ? NotBuiltYet(kArea) : S_OK;
}

HRESULT FdbClass::get_FeatureType(qeltFeatureType* type) {
  return Answer(type, identity_.featureType);
}

HRESULT FdbClass::put_FeatureType(qeltFeatureType type) {
  identity_.featureType = type;
  return S_OK;
}

HRESULT FdbClass::get_ShapeType(qeltGeometryType* type) {
  return Answer(type, spatial_->shapeType);
}

HRESULT FdbClass::put_ShapeType(qeltGeometryType type) {
  spatial_->shapeType = type;
  return S_OK;
}

HRESULT FdbClass::get_SpatialReference(ISpatialReference** spatialReference) {
  return Answer(spatialReference, spatial_->spatialReference);
}

HRESULT FdbClass::get_SplitModel(qeltSplitModel* model) {
  return Answer(model, spatial_->splitModel);
}

HRESULT FdbClass::get_FeatureDataset(IFeatureDataset** dataset) {
  return Answer(dataset, IFeatureDatasetPtr(parent_));
}

HRESULT FdbClass::get_CanAlterGeodataXform(VARIANT_BOOL* canAlter) {
  return Answer(canAlter, false);
}

HRESULT FdbClass::AlterGeodataXform(IUnknown*) { return E_NOTIMPL; }

HRESULT FdbClass::get_InvalidArea(IInvalidArea** area) {
  RETURN_IF_FAILED(Answer(area, spatial_->invalidArea));
  return *area ? S_OK : E_FAIL;
}

HRESULT FdbClass::putref_InvalidArea(IInvalidArea* area) {
  spatial_->invalidArea = area;
  return S_OK;
}

HRESULT FdbClass::get_Extent(IEnvelope**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_Extent(IEnvelope*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_Extent(IEnvelope*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ExpandExtent(IEnvelope*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpdateExtent() { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterExtent(IEnvelope*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_HasZs(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_HasMs(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterSpatialReference(ISpatialReference*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterSpatialReferenceEx(ISpatialReference*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterSpatialReferenceVars(ISpatialReference*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterResolution(double, double, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ConstructResolutions(ISpatialReference*, int32_t, int32_t*, IDoubleArray**,
                                       IDoubleArray**, IDoubleArray**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::GetProjectionHintInfo(ISpatialReference*, ISpatialReference*,
                                        qeltTransformDirection*, ITransformation**, int32_t*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::UpdateProjectionHintInfo(ISpatialReference*, ISpatialReference*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::ChangeFeatureType(IUID*, qeltFeatureType) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_SplitModel(qeltSplitModel) { return NotBuiltYet(kArea); }

}  // namespace morvath
