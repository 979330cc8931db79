// Giving a feature class another spatial reference, or a finer grid.

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/objectclass/schema/spatial_properties.h"

namespace morvath {
namespace {

// The one refusal for the whole file: CheckCanAlter and AlterResolution both use it, so a caller
// meets the same error whichever rule stopped the change.
HRESULT RefuseAlteration() {
  return FdaCoreUtil::ChainError(kErrorCannotAlterSpatialReference, IGeoDatasetSchemaEdit2::kId);
}

// A failure of the query itself is passed on as it is; a plain "no" becomes the refusal.
HRESULT CheckCanAlter(FdbClass& table) {
  VARIANT_BOOL canAlter = VARIANT_FALSE;
  RETURN_IF_FAILED(table.get_CanAlterSpatialReference(&canAlter));
  return canAlter ? S_OK : RefuseAlteration();
}

// Succeeds without doing anything when the class has no definition or does not use the item
// catalog, so callers need not ask first. Otherwise it changes the element in memory and then
// writes the item from it, which is why it runs inside the caller's transaction.
HRESULT StoreInDefinition(FdbClass& table, ISpatialReference* reference) {
  const IDataElementPtr& element = table.Identity().catalogDefinition;
  if (!element || !table.UsesItemCatalog()) return S_OK;
  RETURN_IF_FAILED(KivCatalogUtil::PutSpatialReferenceInDefinition(element, reference));
  return table.UpdatePersistedCatalogItem();
}

// Checks and preparation come before the transaction, so a refusal leaves storage untouched.
// Storage changes inside it, and the class's own reference and shape field follow after the
// commit: if storing fails, they still describe the old reference. `check` decides on
// CheckCanAlter and is also handed on to StoreSpatialReference.
HRESULT AlterReference(FdbClass& table, ISpatialReference* reference, bool check) {
  if (!reference) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckNotOffline(table));
  if (check) RETURN_IF_FAILED(CheckCanAlter(table));
  ISpatialReferencePtr altered;
  // The precision is set on a copy, because the reference still belongs to the caller.
  RETURN_IF_FAILED(CloneObject(reference, &altered));
  RETURN_IF_FAILED(KivCoreUtil::SetCoordRefPrecision(*altered, table.Spatial().spatialReference));

  SchemaEdit edit(table);
  RETURN_IF_FAILED(edit.StartTransaction());
  RETURN_IF_FAILED(table.StoreSpatialReference(altered, check));
  RETURN_IF_FAILED(StoreInDefinition(table, altered));
  RETURN_IF_FAILED(edit.Commit());
  // The stored change is committed by now: an error from here on reaches the caller, but does not
  // undo it.
  RETURN_IF_FAILED(table.AlterSpatialReferenceVars(altered));
  return table.BroadcastModified();
}

}  // namespace

HRESULT FdbClass::AlterSpatialReference(ISpatialReference* spatialReference) {
  return AlterReference(*this, spatialReference, true);
}

// Skips CheckCanAlter, but a null reference and the offline check still stop it.
HRESULT FdbClass::AlterSpatialReferenceEx(ISpatialReference* spatialReference) {
  return AlterReference(*this, spatialReference, false);
}

// Brings the state in memory in line with a reference, and writes nothing to storage itself. The
// projection hints are released because they were held for the reference that is being replaced.
HRESULT FdbClass::AlterSpatialReferenceVars(ISpatialReference* spatialReference) {
  spatial_->spatialReference = spatialReference;
  spatial_->projectionHints.ReleaseProjectionHints();
  const IFieldPtr shape =
      FieldAt(fields_->all, IndexOfFirstField(fields_->all, qeltFieldTypeGeometry));
  RETURN_IF_FAILED(KivCatalogUtil::PutSpatialReferenceInField(shape, spatialReference));
  // The definition in memory follows, so that the next write of the catalog item keeps the change.
  if (UsesItemCatalog()) {
    RETURN_IF_FAILED(KivCatalogUtil::PutSpatialReferenceInDefinition(Identity().catalogDefinition,
                                                                     spatialReference));
  }
  return S_OK;
}

// Goes from low to high precision and not back: a class whose reference is already high precision
// is refused, and so is one with a parent. The new reference is built before the transaction
// starts, so resolutions that can't be used fail without touching storage.
HRESULT FdbClass::AlterResolution(double xyResolution, double zResolution, double mResolution) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  if (Parent()) return RefuseAlteration();
  RETURN_IF_FAILED(CheckCanAlter(*this));
  ISpatialReferencePtr current;
  RETURN_IF_FAILED(get_SpatialReference(&current));
  if (FlagOf(IPrecisionControlPtr(current), &IPrecisionControl::get_IsHighPrecision)) {
    return RefuseAlteration();
  }
  // Making the finer reference resets the tolerances of the one that it is made from.
  ISpatialReferencePtr coarse, fine;
  RETURN_IF_FAILED(CloneObject(current, &coarse));
  RETURN_IF_FAILED(KivCoreUtil::ConstructHighPrecisionSpatialReference(
      coarse, xyResolution, zResolution, mResolution, &fine));

  SchemaEdit edit(*this);
  RETURN_IF_FAILED(edit.StartTransaction());
  // Stands where AlterReference calls StoreSpatialReference; the definition, the commit and the
  // state in memory then follow in the same order.
  RETURN_IF_FAILED(ChangePrecision(fine, VARIANT_TRUE));
  RETURN_IF_FAILED(StoreInDefinition(*this, fine));
  RETURN_IF_FAILED(edit.Commit());
  return AlterSpatialReferenceVars(fine);
}

HRESULT FdbClass::ConstructResolutions(ISpatialReference* spatialReference, int32_t count,
                                       int32_t* actualCount, IDoubleArray** xyResolutions,
                                       IDoubleArray** zResolutions, IDoubleArray** mResolutions) {
  return KivCoreUtil::ConstructResolutions(spatialReference, count, actualCount, xyResolutions,
                                           zResolutions, mResolutions);
}

}  // namespace morvath
