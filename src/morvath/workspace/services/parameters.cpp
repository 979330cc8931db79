// The workspace's metadata, contingent values, precision checks and other small services.

#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/networks/source_classes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/open_datasets.h"

namespace morvath {
namespace {

/// The workspace's own metadata is kept as that of a dataset of this name and type.
constexpr TextView kWorkspaceMetadataName = u"WORKSPACE";

/// The kinds of geometry that have a table of validation errors, in the order they are looked for.
constexpr TextView kValidationErrorKinds[] = {u"Object", u"Point", u"Line", u"Polygon"};

/// Whether the workspace keeps spatial references of high precision.
constexpr int32_t kHighPrecisionProperty = 10;

HRESULT PrecisionRefused(HRESULT code) {
  return FdaCoreUtil::ChainError(code, IFeatureWorkspace::kId);
}

/// One element of a contingent-value query: [class id, table name].
HRESULT ReadQueriedClass(IJSONArray& classes, int32_t index, int32_t& classId, String& tableName) {
  IJSONArrayPtr pair;
  const HRESULT read = classes.TryGetArray(index, &pair);
  if (read != S_OK) return FAILED(read) ? read : E_FAIL;
  if (ValueOf(pair, &IJSONArray::get_Count) != 2) return E_INVALIDARG;
  Variant id, name;
  RETURN_IF_FAILED(pair->get_Value(0, &id));
  RETURN_IF_FAILED(pair->get_Value(1, &name));
  if (id.vt != VT_I4 || name.vt != VT_BSTR) return E_INVALIDARG;
  classId = id.AsInt32(-1);
  tableName = name.AsString();
  return S_OK;
}

}  // namespace

// ---- Metadata

HRESULT FdbWorkspace::get_Metadata(IPropertySet** metadata) {
  return KivCoreUtil::ReadUserMetadata(this, kWorkspaceMetadataName, qeltDTContainer, metadata);
}

HRESULT FdbWorkspace::put_Metadata(IPropertySet* metadata) {
  return KivCoreUtil::WriteUserMetadata(this, kWorkspaceMetadataName, qeltDTContainer, metadata);
}

// ---- Contingent values and validation

HRESULT FdbWorkspace::QueryContingentValues(IJSONArray* classes, TextView request,
                                            VARIANT* result) {
  if (!classes) return E_INVALIDARG;
  if (!result) return E_POINTER;
  IContingentValueQueryPtr query;
  RETURN_IF_FAILED(CreateObject(kContingentValueQueryClass, &query));
  int32_t count = 0;
  RETURN_IF_FAILED(classes->get_Count(&count));
  for (int32_t index = 0; index < count; ++index) {
    int32_t classId = -1;
    String tableName;
    RETURN_IF_FAILED(ReadQueriedClass(*classes, index, classId, tableName));
    ITablePtr table;
    RETURN_IF_FAILED(OpenTable(tableName, &table));
    RETURN_IF_FAILED(query->AddClass(classId, table));
  }
  return query->Query(request, result);
}

// The answer of the first check stays for the life of the workspace object.
HRESULT FdbWorkspace::get_SupportsValidation(VARIANT_BOOL* supported) {
  if (!supported) return E_POINTER;
  if (supportsValidation_) return Answer(supported, *supportsValidation_);
  *supported = VARIANT_FALSE;
  for (const TextView kind : kValidationErrorKinds) {
    BString tableName;
    RETURN_IF_FAILED(GetFullyQualifiedName(Format(c_tnValidationErrors, kind), &tableName));
    VARIANT_BOOL exists = VARIANT_FALSE;
    RETURN_IF_FAILED(HasTable(tableName, &exists));
    if (!exists) {
      supportsValidation_ = false;
      return S_OK;
    }
  }
  supportsValidation_ = true;
  return Answer(supported, true);
}

// ---- Schema locks and controllers

// Every lock is tried; one that can't be had again is the holder's to find out. Each is held for
// the object that held it, which alone frees it; a class that held none is given none.
HRESULT FdbWorkspace::ReacquireSchemaLocks() {
  for (const auto& [name, table] : openDatasets_->tables.All()) {
    const FdbClass* const owner = ImplementationOf<FdbClass>(table.Get());
    if (owner && owner->LockState() != ClassLockState::kHeld) continue;
    AcquireSchemaLockFor(NameOf(IDatasetPtr(table)), qeltSharedSchemaLock,
                         owner ? owner->SchemaLockHolder() : nullptr);
  }
  for (const auto& [name, relationshipClass] : openDatasets_->relationshipClasses.All()) {
    const IRelationshipClassImpl2Ptr classes(relationshipClass);
    const FdbRelationshipClass* const holder =
        ImplementationOf<FdbRelationshipClass>(relationshipClass.Get());
    for (const auto getter : {&IRelationshipClassImpl2::get_OriginClassName,
                              &IRelationshipClassImpl2::get_DestinationClassName}) {
      AcquireSchemaLockFor(TextOf(classes, getter), qeltSharedSchemaLock,
                           holder ? holder->SchemaLockHolder() : nullptr);
    }
  }
  for (const auto& [name, dataset] : openDatasets_->featureDatasets.All()) {
    if (const IFeatureDatasetImplPtr locks{dataset}) locks->ReacquireSchemaLocks();
  }
  return S_OK;
}

// Adoption is the network's business; a table that it does not take is created all the same.
HRESULT FdbWorkspace::AdoptTableIntoControllerDatasetIfApplicable(ITable* table) {
  const ITableImplPtr internals(table);
  if (internals &&
      ValueOf(internals, &ITableImpl::get_ControllerDatasetType) == qeltDTUtilityNetwork) {
    UtilityNetworkUtil::AdoptTableIntoUtilityNetwork(table);
  }
  return S_OK;
}

// ---- Spatial references

HRESULT FdbWorkspace::ValidatePrecisionModel(IFields* fields, TextView shapeFieldName) {
  if (!fields) return E_POINTER;
  int32_t index = -1;
  RETURN_IF_FAILED(fields->FindField(shapeFieldName, &index));
  if (index < 0) return PrecisionRefused(kErrorShapeFieldNotFound);
  IFieldPtr shape;
  RETURN_IF_FAILED(fields->get_Field(index, &shape));
  IGeometryDefPtr geometry;
  RETURN_IF_FAILED(shape->get_GeometryDef(&geometry));
  if (!geometry) return PrecisionRefused(kErrorFieldNoGeometryDef);
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(geometry->get_SpatialReference(&reference));
  if (!reference) return PrecisionRefused(kErrorNoXYPrecision);

  const bool isHigh =
      FlagOf(IPrecisionControlPtr(reference), &IPrecisionControl::get_IsHighPrecision);
  IWorkspacePropertyPtr property;
  RETURN_IF_FAILED(get_Property(qeltWorkspacePropertyGroup, kHighPrecisionProperty, &property));
  Variant takesHigh;
  if (property) RETURN_IF_FAILED(property->get_PropertyValue(&takesHigh));
  if (takesHigh.vt == VT_BOOL) {
    const bool workspaceHigh = takesHigh.AsBool(false);
    if (!isHigh && workspaceHigh) return PrecisionRefused(kErrorHighPrecisionRequired);
    if (isHigh && !workspaceHigh) return PrecisionRefused(kErrorLowPrecisionRequired);
  }

  if (!FlagOf(reference, &ISpatialReference::HasXYPrecision)) {
    return PrecisionRefused(kErrorNoXYPrecision);
  }
  if (FlagOf(geometry, &IGeometryDef::get_HasM) &&
      !FlagOf(reference, &ISpatialReference::HasMPrecision)) {
    return PrecisionRefused(kErrorNoMPrecision);
  }
  if (FlagOf(geometry, &IGeometryDef::get_HasZ) &&
      !FlagOf(reference, &ISpatialReference::HasZPrecision)) {
    return PrecisionRefused(kErrorNoZPrecision);
  }
  return S_OK;
}

}  // namespace morvath
