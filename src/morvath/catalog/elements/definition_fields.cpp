/*
 * Replaces fields and spatial references inside a data element that describes a table. An index
 * keeps a field collection of its own, so a change to a field has to be made twice: in the
 * definition's fields and in the indexes that cover it. The functions that change a definition
 * therefore end in UpdateFieldInIndexDefinitions. The last function stands apart and builds the
 * geometry definition of the item table's shape field from the constants below.
 */
#include "morvath/catalog/elements/definition_fields.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCatalogUtil {
namespace {

constexpr int32_t kWgs84 = 4326;
constexpr double kItemResolution = 0.000002;
// Steps per degree, counted from the false origin of -180 and -90: a longitude of 10.5 becomes
// (10.5 + 180) * 1'000'000 = 190'500'000.
constexpr double kItemUnits = 1'000'000;
// From the finest grid to the coarsest. The grid count is taken from the length of this array.
constexpr double kItemGridSizes[] = {0.012, 0.4, 12.0};

String NameToReplace(IField* field, TextView name) {
  return name.empty() ? NameOf(field) : String(name);
}

HRESULT MakeItemSpatialReference(ISpatialReference** reference) {
  ISpatialReferenceFactoryPtr factory;
  RETURN_IF_FAILED(CreateObject(kSpatialReferenceEnvironmentClass, &factory));
  IGeographicCoordinateSystemPtr system;
  RETURN_IF_FAILED(factory->CreateGeographicCoordinateSystem(kWgs84, &system));
  const ISpatialReferenceResolutionPtr resolution(system);
  if (!resolution) return E_NOINTERFACE;
  RETURN_IF_FAILED(resolution->put_XYResolution(kItemResolution));
  RETURN_IF_FAILED(system->SetFalseOriginAndUnits(-180, -90, kItemUnits));
  return Answer(reference, system);
}

}  // namespace

HRESULT UpdateFieldInDefinition(IDETable* definition, IField* field, TextView name,
                                IField** oldField) {
  // Cleared ahead of the checks, so that the caller finds null after every early return.
  if (oldField) *oldField = nullptr;
  if (!definition) return S_OK;
  if (!field) return E_POINTER;

  // For a rename the two names differ: with `name` "OLD" and a field called "NEW", "OLD" is looked
  // up. An empty `name` means a replacement under the same name.
  const String replaced = NameToReplace(field, name);
  const IFieldsEditPtr fields(ObjectOf(definition, &IDETable::get_Fields));
  const int32_t position = IndexOfField(fields, replaced);
  if (position < 0) {
    return FdaCoreUtil::ChainError(kErrorFieldNotFound, IClassSchemaEdit::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(replaced));
  }
  // Has to be fetched before putref_Field, which puts the new field in this position.
  const IFieldPtr previous = FieldAt(fields, position);
  RETURN_IF_FAILED(fields->putref_Field(position, field));
  RETURN_IF_FAILED(definition->putref_Fields(fields));
  if (oldField) Answer(oldField, previous);
  // The indexes still list the field under its former name, so `replaced` is passed on and not the
  // name of the new field.
  return UpdateFieldInIndexDefinitions(definition, field, replaced);
}

HRESULT UpdateFieldInIndexDefinitions(IDETable* definition, IField* field, TextView name) {
  const IIndexesPtr indexes = ObjectOf(definition, &IDETable::get_Indexes);
  if (!indexes || !field) return S_OK;

  const String replaced = NameToReplace(field, name);
  IEnumIndexPtr covering;
  // The result isn't checked, since this function answers S_OK in any case; the position test
  // below passes over an index whose fields lack the name.
  indexes->FindIndexesByFieldName(replaced, &covering);
  ForEach(covering, [&](IIndex* index) {
    const IFieldsEditPtr fields(ObjectOf(index, &IIndex::get_Fields));
    const int32_t position = IndexOfField(fields, replaced);
    if (position >= 0) fields->putref_Field(position, field);
  });
  definition->putref_Indexes(indexes);
  return S_OK;
}

// S_FALSE also comes back for a geometry or raster field that has no definition to hold the
// reference.
HRESULT PutSpatialReferenceInField(IField* field, ISpatialReference* reference) {
  if (TypeOf(field) == qeltFieldTypeGeometry) {
    const IGeometryDefEditPtr shapes(ObjectOf(field, &IField::get_GeometryDef));
    if (shapes) return shapes->putref_SpatialReference(reference);
  } else if (TypeOf(field) == qeltFieldTypeRaster) {
    const IRasterDefPtr rasters = ObjectOf(field, &IField::get_RasterDef);
    if (rasters) return rasters->putref_SpatialReference(reference);
  }
  return S_FALSE;
}

HRESULT PutSpatialReferenceInDefinition(IDataElement* definition, ISpatialReference* reference) {
  if (!definition) return S_OK;
  if (const IDEGeoDatasetPtr dataset{definition}) {
    RETURN_IF_FAILED(dataset->putref_SpatialReference(reference));
  }
  // Null for a dataset that is no table; then there are no fields to visit, and the reference set
  // above is all that changes.
  const IDETablePtr table(definition);
  return ForEachField(ObjectOf(table, &IDETable::get_Fields), [&](int32_t, IField* field) {
    const HRESULT set = PutSpatialReferenceInField(field, reference);
    // The field was changed in place and kept its name, so it can be looked up in the indexes by
    // its own name. S_FALSE, for a field without shape or raster, doesn't end the loop.
    return set == S_OK ? UpdateFieldInIndexDefinitions(table, field) : S_OK;
  });
}

HRESULT AddSpatialRefToItemsTable(IFieldEdit* shapeField) {
  if (!shapeField) return E_POINTER;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(MakeItemSpatialReference(&reference));

  IGeometryDefEditPtr geometry;
  RETURN_IF_FAILED(CreateObject(kGeometryDefClass, &geometry));
  geometry->put_GeometryType(qeltGeometryPolygon);
  geometry->put_GridCount(std::ssize(kItemGridSizes));
  // The counter runs beside the sizes: grid 0 gets 0.012, grid 1 gets 0.4 and grid 2 gets 12.0,
  // which keeps the index below the count put just before.
  for (int32_t grid = 0; const double size : kItemGridSizes) geometry->put_GridSize(grid++, size);
  geometry->putref_SpatialReference(reference);
  return shapeField->putref_GeometryDef(geometry);
}

}  // namespace morvath::KivCatalogUtil
