/*
 * Holds what an in-memory feature class knows of its shapes and derives the compression grid from
 * it. Take comes first: it reads type, awareness and reference from the shape field and fills in
 * missing precision. MakeTemplate then builds the empty shape from that type and reference.
 * CompressionGrid reads the same reference later, and Relabel replaces it.
 */
#include "morvath/inmemory/class/class_shape.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// Whether the reference can't tell that it has the precision that `has` asks about.
template <class Has>
bool Lacks(ISpatialReference* reference, Has has) {
  VARIANT_BOOL holds = VARIANT_FALSE;
  // A reference that fails to answer counts as lacking the precision, so Take gives it defaults
  // and CompressionGrid refuses it.
  return FAILED((reference->*has)(&holds)) || !holds;
}

}  // namespace

HRESULT ClassShape::Take(IField* field) {
  if (!field || TypeOf(field) != qeltFieldTypeGeometry) return E_INVALIDARG;
  IGeometryDefPtr definition;
  RETURN_IF_FAILED(field->get_GeometryDef(&definition));
  if (!definition) return E_INVALIDARG;
  RETURN_IF_FAILED(definition->get_GeometryType(&geometryType_));
  if (geometryType_ == qeltGeometryNull) return E_UNEXPECTED;
  zAware_ = FlagOf(definition, &IGeometryDef::get_HasZ);
  mAware_ = FlagOf(definition, &IGeometryDef::get_HasM);
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(definition->get_SpatialReference(&reference));
  if (!reference) reference = CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass);
  reference_ = reference;
  if (!reference_) return S_OK;

  const ISpatialReferenceResolutionPtr resolution(reference_);
  const ISpatialReferenceToleranceInfoPtr tolerance(reference_);
  // A reference without these interfaces is kept as it is and Take still succeeds; a missing
  // precision then shows up in CompressionGrid.
  if (!resolution || !tolerance) return S_OK;
  if (Lacks(reference_, &ISpatialReference::HasXYPrecision)) {
    RETURN_IF_FAILED(resolution->SetDefaultXYResolution());
    RETURN_IF_FAILED(tolerance->SetDefaultXYTolerance());
  }
  // A class with Z but no M, whose reference has XY precision alone, gets the Z defaults here and
  // no M defaults.
  if (zAware_ && Lacks(reference_, &ISpatialReference::HasZPrecision)) {
    RETURN_IF_FAILED(resolution->SetDefaultZResolution());
    RETURN_IF_FAILED(tolerance->SetDefaultZTolerance());
  }
  if (mAware_ && Lacks(reference_, &ISpatialReference::HasMPrecision)) {
    RETURN_IF_FAILED(resolution->SetDefaultMResolution());
    RETURN_IF_FAILED(tolerance->SetDefaultMTolerance());
  }
  return S_OK;
}

HRESULT ClassShape::MakeTemplate() {
  // A type without an empty shape is no failure; Relabel tests for the missing template.
  if (FAILED(GeometryPacking::CreateEmptyGeometryByType(geometryType_, &template_))) return S_OK;
  return template_->putref_SpatialReference(reference_);
}

HRESULT ClassShape::Relabel(ISpatialReference* reference) {
  // Fills in no default precision, unlike Take, so CompressionGrid can fail for the new reference.
  reference_ = reference;
  return template_ ? template_->putref_SpatialReference(reference) : S_OK;
}

HRESULT ClassShape::CompressionGrid(CoordRef& grid) const {
  // Needs a reference, which put_UseShapeCompression tests for before it calls. The first axis
  // found lacking, in the order XY, M, Z, decides the error, and grid is untouched until the tests
  // have passed.
  if (Lacks(reference_, &ISpatialReference::HasXYPrecision)) {
    return FdaCoreUtil::ChainError(kErrorNoXYPrecision, IFeatureWorkspace::kId);
  }
  if (mAware_ && Lacks(reference_, &ISpatialReference::HasMPrecision)) {
    return FdaCoreUtil::ChainError(kErrorNoMPrecision, IFeatureWorkspace::kId);
  }
  if (zAware_ && Lacks(reference_, &ISpatialReference::HasZPrecision)) {
    return FdaCoreUtil::ChainError(kErrorNoZPrecision, IFeatureWorkspace::kId);
  }
  grid = CoordRef{};
  RETURN_IF_FAILED(KivCoreUtil::GetCoordRefPrecision(reference_, grid));
  // An axis the class does not carry is kept on a unit grid from 0.
  if (!mAware_) {
    grid.falseM = 0;
    grid.mUnits = 1.0;
  }
  if (!zAware_) {
    grid.falseZ = 0;
    grid.zUnits = 1.0;
  }
  return S_OK;
}

}  // namespace morvath
