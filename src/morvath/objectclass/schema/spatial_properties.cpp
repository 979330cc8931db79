/*
 * Answers for a feature class's feature type, shape type, split model and extent from values held
 * in memory, and stores those that can be altered. Stored changes go through a SchemaEdit, which
 * restores the catalog definition if a step fails. Feature type and split model change in memory
 * only after the commit, whereas the extent changes first and is remembered by the edit. While
 * rows are written the extent just grows in memory; UpdateExtent and AlterExtent replace it and
 * bring the definition into line.
 */
#include "morvath/objectclass/schema/spatial_properties.h"

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/clone.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {
namespace {

// Without an envelope, or when the query fails, the caller gets the bounds as default-constructed.
WKSEnvelope BoundsOf(IEnvelope* envelope) {
  WKSEnvelope bounds;
  if (envelope) envelope->QueryWKSEnvelope(&bounds);
  return bounds;
}

SpatialProperties::Range ZRangeOf(IEnvelope* envelope) {
  return {ValueOf(envelope, &IEnvelope::get_ZMin, kEmptyCoordinate),
          ValueOf(envelope, &IEnvelope::get_ZMax, kEmptyCoordinate)};
}

SpatialProperties::Range MRangeOf(IEnvelope* envelope) {
  return {ValueOf(envelope, &IEnvelope::get_MMin, kEmptyCoordinate),
          ValueOf(envelope, &IEnvelope::get_MMax, kEmptyCoordinate)};
}

/// Makes `envelope` the class's extent, in memory and in its catalog definition.
HRESULT CommitExtent(FdbClass& table, SchemaEdit& edit, IEnvelope& envelope) {
  SpatialProperties& spatial = table.Spatial();
  // The old extent and ranges are remembered before SetExtent overwrites them, so a failed commit
  // gives all three back.
  edit.Remember(spatial.extent);
  edit.Remember(spatial.zRange);
  edit.Remember(spatial.mRange);
  spatial.SetExtent(envelope);

  const IDEGeoDatasetPtr definition(table.Identity().catalogDefinition);
  IEnvelopePtr defined = ObjectOf(definition, &IDEGeoDataset::get_Extent);
  const WKSEnvelope bounds = BoundsOf(defined);
  // Two empty extents count as equal whatever coordinates they hold. Only the XY bounds are
  // compared, so a change in the Z or M range alone doesn't rewrite the catalog item.
  const bool isCurrent = bounds == spatial.extent || (bounds.IsEmpty() && spatial.extent.IsEmpty());
  // A class without such a definition, or with one that is up to date, has nothing to persist, but
  // the caller's edit must still be committed or its destructor would undo it.
  if (!definition || isCurrent) return edit.Commit();

  // A definition that has no extent yet gets a new envelope in the class's own spatial reference.
  if (!defined) defined = MakeEnvelope({}, spatial.spatialReference);
  if (!defined) return E_FAIL;
  RETURN_IF_FAILED(defined->PutWKSCoords(spatial.extent));
  RETURN_IF_FAILED(definition->putref_Extent(defined));
  return edit.PersistAndCommit();
}

HRESULT StoreFeatureTypeInCatalog(FdbClass& table, TextView classId, qeltFeatureType type) {
  IDEKivTablePtr definition;
  // Both parts are fetched before either is changed, so a class that lacks one is refused with its
  // definition untouched.
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));
  IDEFeatureClassPtr features;
  RETURN_IF_FAILED(GetDefinitionPart(table, &features));
  RETURN_IF_FAILED(definition->put_CLSID(classId));
  RETURN_IF_FAILED(features->put_FeatureType(type));
  return table.UpdatePersistedCatalogItem();
}

HRESULT StoreFeatureTypeInOlderTables(IWorkspace* workspace, int32_t id, TextView classId,
                                      qeltFeatureType type) {
  // The extension's class id is cleared along with the change of row class, which matches
  // ChangeFeatureType freeing the extension in memory.
  RETURN_IF_FAILED(
      SystemTable(workspace, c_tnObjectClasses)
          .Update({{c_fnObjectClassesCLSID, classId}, {c_fnObjectClassesEXTCLSID, Variant::Null()}},
                  SqlEquals(c_fnObjectClassesID, id)));
  ColumnValues values = {{c_fnFeatureClassesFeatureType, int32_t{type}}};
  // Simple features belong to no geometric network, so the columns that tie the class to one are
  // cleared. For other types these columns are left as they are.
  if (type == qeltFTSimple) {
    values.push_back({c_fnFeatureClassesGeomNetworkID, Variant::Null()});
    values.push_back({c_fnFeatureClassesGraphID, Variant::Null()});
  }
  return SystemTable(workspace, c_tnFeatureClasses)
      .Update(values, SqlEquals(c_fnFeatureClassesObjectClassID, id));
}

}  // namespace

// ---- The kind of the features

HRESULT FdbClass::get_FeatureType(qeltFeatureType* type) {
  return Answer(type, identity_.featureType);
}

// Changes only the value in memory. ChangeFeatureType is what stores a type, and calls this after
// its commit.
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
  return Answer(dataset, IFeatureDatasetPtr(Parent()));
}

HRESULT FdbClass::get_CanAlterGeodataXform(VARIANT_BOOL* canAlter) {
  return Answer(canAlter, false);
}

HRESULT FdbClass::AlterGeodataXform(IUnknown*) { return E_NOTIMPL; }

// A class that has no invalid area answers E_FAIL with a null result, not S_OK.
HRESULT FdbClass::get_InvalidArea(IInvalidArea** area) {
  RETURN_IF_FAILED(Answer(area, spatial_->invalidArea));
  return *area ? S_OK : E_FAIL;
}

HRESULT FdbClass::putref_InvalidArea(IInvalidArea* area) {
  spatial_->invalidArea = area;
  return S_OK;
}

// Goes through the shape field, whose geometry definition holds the Z and M flags. A missing
// definition becomes E_FAIL, so get_HasZs and get_HasMs can use the result without a null check.
HRESULT SpatialProperties::GetGeometryDef(IGeometryDef** definition) const {
  RETURN_IF_FAILED(ClearOut(definition));
  IFieldsPtr fields;
  RETURN_IF_FAILED(owner_.get_Fields(&fields));
  IFieldPtr shape;
  RETURN_IF_FAILED(fields->get_Field(owner_.Fields().shape.index, &shape));
  RETURN_IF_FAILED(shape->get_GeometryDef(definition));
  return *definition ? S_OK : E_FAIL;
}

HRESULT FdbClass::get_HasZs(VARIANT_BOOL* hasZs) {
  RETURN_IF_FAILED(ClearOut(hasZs));
  IGeometryDefPtr definition;
  RETURN_IF_FAILED(spatial_->GetGeometryDef(&definition));
  return definition->get_HasZ(hasZs);
}

HRESULT FdbClass::get_HasMs(VARIANT_BOOL* hasMs) {
  RETURN_IF_FAILED(ClearOut(hasMs));
  IGeometryDefPtr definition;
  RETURN_IF_FAILED(spatial_->GetGeometryDef(&definition));
  return definition->get_HasM(hasMs);
}

HRESULT FdbClass::ChangeFeatureType(IUID* instanceClassId, qeltFeatureType type) {
  if (!instanceClassId) return E_INVALIDARG;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(CheckNotOffline(*this));

  const GUID classId = GuidOf(instanceClassId);
  const String text = GuidToText(classId);
  // A rollback of the caller's transaction takes back the type first, and then the row class and
  // the extension, whose demands follow from both.
  KeepExtensionsUntilRollback(*this);
  // The captured `type` is the class's present one, not the parameter of the same name. Registered
  // before the edit begins, so that the definition is copied with its old contents.
  PutBackOnRollback(*this, [this, type = identity_.featureType] { identity_.featureType = type; });
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(edit.StartTransaction());
  RETURN_IF_FAILED(UsesItemCatalog() ? StoreFeatureTypeInCatalog(*this, text, type)
                                     : StoreFeatureTypeInOlderTables(
                                           workspace, identity_.objectClassId, text, type));
  // Everything below changes the object in memory and comes after the commit, so a failure to
  // store leaves the class with its old type, row class and extension.
  RETURN_IF_FAILED(edit.Commit());

  // The extension goes before the type and the row class change, so that the requirements worked
  // out below don't rest on the old one.
  extensions_->FreeExtension();
  RETURN_IF_FAILED(put_FeatureType(type));
  RETURN_IF_FAILED(SetCLSID(classId));
  // The new row class and type demand their own of edits at once, not after reopening.
  RETURN_IF_FAILED(capabilities_->WorkOutRequirements());
  AnnounceBehaviorChange(*this);
  return BroadcastModified();
}

HRESULT FdbClass::put_SplitModel(qeltSplitModel model) {
  // Setting the model that the class already has stores nothing and sends no event.
  if (model == spatial_->splitModel) return S_FALSE;
  const qeltGeometryType shape = spatial_->shapeType;
  // Only lines and polygons can be split, so a table, or a class of points, is refused before
  // anything is touched.
  if (!identity_.isFeatureClass ||
      (shape != qeltGeometryPolyline && shape != qeltGeometryPolygon)) {
    return kErrorSplitModelNotSupported;
  }
  IDESplitModelPtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(*this, &definition));

  // Constructed before put_SplitModel, so that its copy of the definition still has the old model.
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(definition->put_SplitModel(model));
  RETURN_IF_FAILED(edit.PersistAndCommit());
  // Set after the commit, so it needs no undo.
  spatial_->splitModel = model;
  return BroadcastModified();
}

// ---- The extent

HRESULT FdbClass::get_Extent(IEnvelope** extent) {
  // Fills a new envelope through the overload below, so what the caller gets can be changed
  // without touching the class's own extent.
  RETURN_IF_FAILED(ClearOut(extent));
  const IEnvelopePtr envelope = MakeEnvelope({});
  if (!envelope) return E_FAIL;
  RETURN_IF_FAILED(get_Extent(envelope.Get()));
  return Answer(extent, envelope);
}

HRESULT FdbClass::get_Extent(IEnvelope* extent) {
  if (!extent) return E_POINTER;
  const WKSEnvelope& stored = spatial_->extent;
  // An inverted extent is answered as an empty one: with XMin 10 and XMax 5 the caller gets an
  // empty envelope, not one of negative width.
  if (stored.IsEmpty() || stored.XMax < stored.XMin || stored.YMax < stored.YMin) {
    RETURN_IF_FAILED(extent->SetEmpty());
  } else {
    RETURN_IF_FAILED(extent->PutWKSCoords(stored));
    // The envelope is told whether it carries Z and M before it is given those ranges.
    if (const IZAwarePtr z{extent}) z->put_ZAware(ValueOf(this, &FdbClass::get_HasZs));
    if (const IMAwarePtr m{extent}) m->put_MAware(ValueOf(this, &FdbClass::get_HasMs));
    extent->PutZRange(spatial_->zRange.min, spatial_->zRange.max);
    extent->PutMRange(spatial_->mRange.min, spatial_->mRange.max);
  }
  // Set on an empty extent too, so the caller learns the class's coordinate system even when there
  // are no bounds.
  return extent->putref_SpatialReference(spatial_->spatialReference);
}

// Replaces only the XY bounds, in memory; the Z and M ranges stay as they were, unlike in
// SetExtent.
HRESULT FdbClass::put_Extent(IEnvelope* extent) {
  spatial_->extent = BoundsOf(extent);
  spatial_->projectionHints.ReleaseProjectionHints();
  return S_OK;
}

void SpatialProperties::SetExtent(IEnvelope& envelope) {
  extent = BoundsOf(&envelope);
  zRange = ZRangeOf(&envelope);
  mRange = MRangeOf(&envelope);
  // The hints were made for the old extent, so they are dropped with it.
  projectionHints.ReleaseProjectionHints();
}

// Only ever grows the extent: 0 to 10 in X joined with 5 to 20 gives 0 to 20. A row that moves
// inward or goes away doesn't shrink it; that takes UpdateExtent, which computes it anew.
HRESULT FdbClass::ExpandExtent(IEnvelope* envelope) {
  const WKSEnvelope bounds = BoundsOf(envelope);
  if (bounds.IsEmpty()) return S_FALSE;
  spatial_->extent.Union(bounds);
  spatial_->zRange.Union(ZRangeOf(envelope));
  spatial_->mRange.Union(MRangeOf(envelope));
  return S_OK;
}

namespace {

/// The feature's extent as storage will hold it. A shape of another coordinate system that waits to
/// be projected by the flush that writes it is measured projected; null when it can't be, or when
/// the class may not project and the flush will refuse it.
IEnvelopePtr ExtentInReference(IFeature* feature, ISpatialReference* own, bool projects) {
  const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
  const ISpatialReferencePtr given = ObjectOf(shape, &IGeometry::get_SpatialReference);
  // Bounds can be taken as they are when either side has no reference, or when both share a
  // coordinate system, so the cost of a projection is spared.
  if (!own || !given || IsSameObject(given, own) || HaveSameCoordinateSystem(given, own)) {
    return ObjectOf(feature, &IFeature::get_Extent);
  }
  if (!projects) return nullptr;
  // Project changes the geometry it is called on, so a clone is projected and the feature keeps
  // its shape as given.
  IClonePtr copy;
  if (FAILED(IClonePtr(shape)->Clone(&copy))) return nullptr;
  const IGeometryPtr projected(copy);
  if (!projected || FAILED(projected->Project(own))) return nullptr;
  return ObjectOf(projected, &IGeometry::get_Envelope);
}

}  // namespace

HRESULT SpatialProperties::ExpandExtent(IRow* row) {
  if (!owner_.Identity().isFeatureClass) return S_OK;
  const IFeatureChangesPtr changes(row);
  // A feature whose shape didn't change can't widen the extent. A row that doesn't report its
  // changes is measured anyway.
  if (changes && !FlagOf(changes, &IFeatureChanges::get_ShapeChanged)) return S_OK;
  // Without a measurable extent the row is passed over and the answer is still S_OK, so that this
  // never stops a write.
  if (const IEnvelopePtr envelope = ExtentInReference(IFeaturePtr(row), spatialReference,
                                                      owner_.Capabilities().projectsOnStore)) {
    owner_.ExpandExtent(envelope);
    projectionHints.ReleaseProjectionHints();
  }
  return S_OK;
}

HRESULT SpatialProperties::ExpandExtent(ISet* rows) {
  if (!owner_.Identity().isFeatureClass) return S_OK;
  return ForEachMember<IRow>(rows, [&](IRow* row) { return ExpandExtent(row); });
}

HRESULT FdbClass::UpdateExtent() {
  IEnvelopePtr extent;
  RETURN_IF_FAILED(ComputeExtent(&extent));
  if (!extent) return E_FAIL;
  // Begun only after the extent was computed, so a failed computation has nothing to roll back.
  SchemaEdit edit(*this);
  return CommitExtent(*this, edit, *extent);
}

HRESULT FdbClass::AlterExtent(IEnvelope* extent) {
  if (!extent) return E_POINTER;
  SchemaEdit edit(*this);
  // The lock comes before the transaction and is lowered only when the edit ends, after the commit
  // or the rollback. S_FALSE, from a class that needs no lock, lets the change go on.
  RETURN_IF_FAILED(edit.LockExclusively());
  RETURN_IF_FAILED(edit.StartTransaction());
  // Writes the stored extent inside the transaction, so that if CommitExtent then fails on the
  // definition, both go back together.
  RETURN_IF_FAILED(StoreExtent(extent));
  return CommitExtent(*this, edit, *extent);
}

}  // namespace morvath
