/*
 * Reads the stored description of a class into its owner's identity, membership, fields and
 * extensions. A workspace with an item catalog supplies a definition object; otherwise the values
 * come from the older system tables or their schema cache. ReadObjectClassMetadata has to run
 * first, because it sets the `catalogDefinition` by which the feature class and raster readers
 * choose their source, and the `objectClassId` by which they find their records. Several steps
 * pass their result through Noted, which remembers in `readingFailed` that a description was found
 * but could not be taken in. An item that is simply absent is reported without that mark.
 */
#include "morvath/objectclass/opening/class_metadata.h"

#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/classes/raster_catalog_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/data_elements/raster_elements.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath {
namespace {

constexpr TextView kRasterDatasetField = u"RASTER";

/// The older tables hold a class id as it was given, which may have been by its ProgID.
HRESULT ParseClassId(TextView text, GUID* classId) {
  return text.starts_with(u'{') ? QELT_CLSIDFromString(text, classId)
                                : CLSIDFromProgID(text, classId);
}

/// The class's topology or network is the container in such a relationship.
HRESULT ReadController(const ClassCatalog& catalog, const GUID& id, ClassMembership& membership) {
  ICatalogItemPtr item;
  const HRESULT found = catalog.search->GetItemByUUID(id, &item);
  // A relationship that points to an absent container is an error, whether the search says so by
  // its code or by succeeding with no item. Both end in the same chained error; other failures
  // pass through unchanged.
  if (found == kErrorItemNotFound || (SUCCEEDED(found) && !item)) {
    return FdaCoreUtil::ChainError(kErrorItemNotFound, IDataset::kId);
  }
  RETURN_IF_FAILED(found);
  RETURN_IF_FAILED(KivCatalogUtil::DatasetTypeFromCatalogType(
      ValueOf(item, &ICatalogItem::get_Type), membership.controllerType));

  // The type decides which id is filled. The four network kinds share `networkId`, so
  // `controllerType` is needed to tell them apart; other containers leave both ids alone.
  switch (membership.controllerType) {
    case qeltDTTopology:
      return item->get_DatasetID(&membership.topologyId);
    case qeltDTGeometricNetwork:
    case qeltDTNetworkDataset:
    case qeltDTUtilityNetwork:
    case qeltDTTraceNetwork:
      return item->get_DatasetID(&membership.networkId);
    default:
      return S_OK;
  }
}

}  // namespace

// Hands the result back unchanged, so it can wrap a call inside RETURN_IF_FAILED or a return. The
// mark is sticky: a later success does not clear it.
HRESULT ClassMetadata::Noted(HRESULT result) {
  readingFailed |= FAILED(result);
  return result;
}

// Selects rows by the owner's `objectClassId`, which must have been read already.
HRESULT ClassMetadata::QueryOwnRows(TextView table, TextView idColumn,
                                    const std::vector<String>& columns, ICursor** rows) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  SystemTable records(workspace, table);
  const String where = SqlEquals(records.Column(idColumn), owner_.Identity().objectClassId);
  // Asked after the column name has been resolved and before the clause is used, so a problem with
  // the system table stops the query from being built.
  RETURN_IF_FAILED(records.Status());

  IQueryDefPtr query;
  RETURN_IF_FAILED(owner_.CreateSystemTableQuery(&query));
  RETURN_IF_FAILED(query->put_Tables(records.Name()));
  RETURN_IF_FAILED(query->put_SubFields(Join(columns, u", ")));
  RETURN_IF_FAILED(query->put_WhereClause(where));
  return owner_.SearchSystemTable(query, true, rows);
}

// ---- The object class

HRESULT ClassMetadata::ReadObjectClassMetadata(bool skipRelationshipClasses, TextView name) {
  // An empty `name` means the class's own. A caller may pass another one to read the record stored
  // under that name into this class.
  const String sought = name.empty() ? owner_.Identity().name : String(name);
  RETURN_IF_FAILED(owner_.UsesItemCatalog() ? ReadObjectClassMetadataEx(sought)
                                            : ReadObjectClassesRow(sought));
  // Relationship classes come last, when the identity of the class has been filled in.
  return skipRelationshipClasses ? S_OK : LoadRelationshipClasses(owner_);
}

HRESULT ClassMetadata::ReadObjectClassesRow(TextView name) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  int32_t id = -1;
  Variant classId, extensionClassId, properties;
  BString subtypeField, alias, modelName;
  const HRESULT found =
      KivCoreUtil::ReadObjectClassesRecord(workspace, name, &id, &classId, &extensionClassId,
                                           &properties, &subtypeField, &alias, &modelName, nullptr);
  // Success other than S_OK means that there was no row, and becomes kErrorItemNotFound. Neither
  // this nor a failed read is noted; the mark is left for a row that was found but whose values
  // could not be applied.
  if (found != S_OK) return FAILED(found) ? found : kErrorItemNotFound;
  return Noted(SetObjectClassMetadata(Variant(id), Variant(alias), Variant(modelName), classId,
                                      extensionClassId, properties, Variant(subtypeField)));
}

HRESULT ClassMetadata::SetObjectClassMetadata(const VARIANT& id, const VARIANT& aliasName,
                                              const VARIANT& modelName, const VARIANT& classId,
                                              const VARIANT& extensionClassId,
                                              const VARIANT& extensionProperties,
                                              const VARIANT& subtypeField) {
  // Values are applied one after another with no rollback, so a failure leaves the earlier ones in
  // place. An id that cannot be read as a number becomes -1.
  ClassIdentity& identity = owner_.Identity();
  identity.objectClassId = ToInt32(id).value_or(-1);
  identity.aliasName = TextOf(aliasName);
  identity.modelName = TextOf(modelName);
  RETURN_IF_FAILED(SetClassIds(TextOf(classId), TextOf(extensionClassId)));
  RETURN_IF_FAILED(owner_.Extensions().LoadProperties(extensionProperties, IObjectClass::kId));
  return SetSubtypeField(TextOf(subtypeField));
}

// The row class is required, while the extension class is optional: empty text stands for no
// extension and is caught before parsing, which would take it for a ProgID. The extension id is
// stored even when there is none, so an earlier one does not linger.
HRESULT ClassMetadata::SetClassIds(TextView classId, TextView extensionClassId) {
  GUID instance{};
  RETURN_IF_FAILED(ParseClassId(classId, &instance));
  RETURN_IF_FAILED(owner_.SetCLSID(instance));

  GUID extension = kNoExtensionClass;
  if (!extensionClassId.empty()) RETURN_IF_FAILED(ParseClassId(extensionClassId, &extension));
  owner_.Extensions().SetClassId(extension);
  return S_OK;
}

HRESULT ClassMetadata::SetSubtypeField(TextView name) {
  SpecialField& subtype = owner_.Fields().subtype;
  // Replaces the whole entry, so an index found for a previous name is not kept with the new one.
  // An empty name is valid and means that the class has no subtype field; a name that matches no
  // field is an error.
  subtype = {String(name)};
  if (name.empty()) return S_OK;
  RETURN_IF_FAILED(owner_.FindField(name, &subtype.index));
  return subtype.Exists() ? S_OK : kErrorFieldNotFound;
}

HRESULT ClassMetadata::ReadObjectClassMetadataEx(TextView name) {
  ClassCatalog catalog(owner_);
  RETURN_IF_FAILED(catalog.Open());
  ICatalogItemPtr item;
  const HRESULT found = catalog.search->GetItemByName(kAbstractTableItemType, name, &item);
  // Returned without Noted, because an absent item is an ordinary answer here. Other search
  // failures are noted on the next line.
  if (found == kErrorItemNotFound || (SUCCEEDED(found) && !item)) return kErrorItemNotFound;
  RETURN_IF_FAILED(Noted(found));
  RETURN_IF_FAILED(CheckIsValidationErrorTable());

  ClassIdentity& identity = owner_.Identity();
  IDataElementPtr definition;
  RETURN_IF_FAILED(Noted(catalog.ReadFullDefinition(*item, &definition)));
  RETURN_IF_FAILED(Noted(item->get_UUID(&identity.catalogId)));
  // Checked before the definition is stored in the identity. The readers for feature classes and
  // rasters take a stored definition as their source, so one this client does not support must not
  // get there.
  RETURN_IF_FAILED(Noted(CheckDefinitionIsSupported(definition)));
  identity.catalogDefinition = definition;
  identity.objectClassId = ValueOf(IDEDatasetPtr(definition), &IDEDataset::get_DSID, -1);

  if (const IDEKivTablePtr table{definition}) {
    RETURN_IF_FAILED(Noted(ReadTablePart(*table)));
    // Relies on the `catalogId` read above to find the relationships of this class.
    RETURN_IF_FAILED(Noted(ReadControllers(catalog)));
    return Noted(CachePropertiesFromDataElement());
  }
  // A raster dataset has a definition but no table part, so there are no class ids to read and the
  // row class is set directly. ReadFeatureClassMetadataEx later adds the matching feature type,
  // and the two together let ConsiderFeatureKind leave the requirements lowered. A definition that
  // is neither table nor raster dataset is noted as a failure.
  if (!Supports<IDERasterDataset>(definition)) return Noted(E_FAIL);
  return owner_.SetCLSID(kRasterCatalogItemClass);
}

// Errors are kept in one table per kind, so the class's name is compared with four names. A match
// raises the flag; the lack of one does not lower it.
HRESULT ClassMetadata::CheckIsValidationErrorTable() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  for (const qeltValidationErrorType type :
       {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}) {
    BString name;
    RETURN_IF_FAILED(
        AttributeRuleUtil::GetValidationErrorTableName(workspace, type, &name, nullptr));
    if (EqualsNoCase(name, owner_.Identity().name)) owner_.put_IsValidateErrorClass(VARIANT_TRUE);
  }
  return S_OK;
}

// A definition that cannot tell its version support counts as supported. The error carries the
// dataset's name without its qualifiers.
HRESULT ClassMetadata::CheckDefinitionIsSupported(IUnknown* definition) const {
  VARIANT_BOOL supported = VARIANT_TRUE;
  if (const IDEVersionSupportPtr versions{definition}) {
    RETURN_IF_FAILED(
        versions->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &supported));
  }
  if (supported) return S_OK;
  return FdaCoreUtil::ChainError(
      kErrorIncompatibleClientVersion, IWorkspace2::kId,
      Format(u"dataset name: %s",
             KivCoreUtil::GetUnQualifiedNameForServer(owner_.Identity().name)));
}

HRESULT ClassMetadata::ReadTablePart(IDEKivTable& definition) {
  owner_.Identity().aliasName = TextOf(&definition, &IDEKivTable::get_AliasName);
  owner_.Identity().modelName = TextOf(&definition, &IDEKivTable::get_ModelName);
  RETURN_IF_FAILED(SetClassIds(TextOf(&definition, &IDEKivTable::get_CLSID),
                               TextOf(&definition, &IDEKivTable::get_EXTCLSID)));
  const IPropertySetPtr properties = ObjectOf(&definition, &IDEKivTable::get_ExtensionProperties);
  // An empty property set is stored as null, so that having no properties has a single form.
  owner_.Extensions().properties = CountOf(properties) > 0 ? properties : nullptr;
  return SetSubtypeField(TextOf(&definition, &IDEKivTable::get_SubtypeFieldName));
}

HRESULT ClassMetadata::ReadControllers(const ClassCatalog& catalog) {
  CatalogItemRelationships relationships;
  // The class is the destination in these relationships, which makes the origin the container
  // whose id is passed to ReadController.
  RETURN_IF_FAILED(catalog.query->GetRelationships(owner_.Identity().catalogId, qeltWIRRDestination,
                                                   nullptr, &relationships));
  ClassMembership& membership = owner_.Membership();
  for (const ICatalogItemRelationshipPtr& relationship : relationships) {
    qeltWorkspaceItemRelationshipType type = qeltWIRTUnknown;
    RETURN_IF_FAILED(KivCatalogUtil::RelationshipTypeFromCatalogRelationshipType(
        ValueOf(relationship, &ICatalogItemRelationship::get_Type), type));
    switch (type) {
      case qeltWIRTFeatureClassInTopology:
      case qeltWIRTFeatureClassInGeometricNetwork:
      case qeltWIRTFeatureClassInNetworkDataset:
      case qeltWIRTFeatureClassInUtilityNetwork:
      case qeltWIRTTableInUtilityNetwork:
      case qeltWIRTFeatureClassInTraceNetwork:
      case qeltWIRTTableInTraceNetwork:
        RETURN_IF_FAILED(ReadController(
            catalog, ValueOf(relationship, &ICatalogItemRelationship::get_OriginID), membership));
        break;
      case qeltWIRTFeatureClassInParcelDataset:
      case qeltWIRTTableInParcelDataset:
        // Parcel datasets and location referencing are kept apart from the main controller and
        // need no lookup, as only the type is recorded. A class in a utility network and a parcel
        // dataset thus has the network as `controllerType` with its `networkId`, and the parcel
        // dataset as `secondaryControllerType`.
        membership.secondaryControllerType = qeltDTParcelDataset;
        break;
      case qeltWIRTFeatureClassInLocationReferencing:
      case qeltWIRTTableInLocationReferencing:
        membership.secondaryControllerType = qeltDTLocationReferencing;
        break;
      default:
        break;
    }
  }
  return S_OK;
}

// ---- Feature classes and rasters

HRESULT ClassMetadata::ReadFeatureClassMetadata() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  ClassIdentity& identity = owner_.Identity();
  // Sources are tried in order: the catalog definition, then the schema cache, then a query on the
  // system table. The first one available answers alone, and its result is returned even if it is
  // a failure.
  if (identity.catalogDefinition) return ReadFeatureClassMetadataEx();

  ClassMembership& membership = owner_.Membership();
  if (const auto cache =
          SchemaCacheOf<IFeatureClassSchemaCacheImpl>(workspace, qeltSystemTableFeatureClasses)) {
    return cache->FindByID(identity.objectClassId, &identity.featureType, nullptr, nullptr,
                           &membership.networkId, &membership.topologyId);
  }

  const ColumnList columns = {c_fnFeatureClassesFeatureType, c_fnFeatureClassesGeomNetworkID,
                              c_fnFeatureClassesGraphID};
  ICursorPtr rows;
  RETURN_IF_FAILED(
      QueryOwnRows(c_tnFeatureClasses, c_fnFeatureClassesObjectClassID, columns, &rows));
  bool found = false;
  RETURN_IF_FAILED(ForEachSystemRow(rows, columns, [&](const SystemRow& row) {
    found = true;
    identity.featureType = row.As<qeltFeatureType>(c_fnFeatureClassesFeatureType);
    // The present value serves as the fallback, so a column without a number leaves the id as it
    // was.
    membership.networkId = row.Value(c_fnFeatureClassesGeomNetworkID).AsInt32(membership.networkId);
    membership.topologyId = row.Value(c_fnFeatureClassesGraphID).AsInt32(membership.topologyId);
    return kStopLoop;
  }));
  // The loop's result does not tell whether a row was seen, hence `found`. S_FALSE passes
  // RETURN_IF_FAILED, so a caller that needs the row has to compare with S_OK.
  return found ? S_OK : S_FALSE;
}

HRESULT ClassMetadata::ReadFeatureClassMetadataEx() {
  ClassIdentity& identity = owner_.Identity();
  // Asking this of a plain table is answered as not found and is not noted, since nothing is wrong
  // with its definition. A feature class whose definition is neither of the two accepted kinds is
  // noted as invalid.
  if (!identity.isFeatureClass) return kErrorItemNotFound;
  if (const IDEFeatureClassPtr features{identity.catalogDefinition}) {
    return features->get_FeatureType(&identity.featureType);
  }
  if (!Supports<IDERasterDataset>(identity.catalogDefinition)) {
    return Noted(kErrorDatasetDefinitionInvalid);
  }
  identity.featureType = qeltFTRasterCatalogItem;
  return S_OK;
}

HRESULT ClassMetadata::ReadRasterMetadata() {
  FieldCache& fields = owner_.Fields();
  if (owner_.Identity().catalogDefinition) {
    RETURN_IF_FAILED(ReadRasterMetadataEx());
  } else {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
    // Cleared before the record is read, so that a failed read does not leave the name of an
    // earlier raster field behind.
    fields.raster.name.clear();
    BString name;
    RETURN_IF_FAILED(KivCoreUtil::ReadRasterCatalogsRecord(
        workspace, owner_.Identity().objectClassId, &name, &isRasterDataset));
    fields.raster.name = name;
  }
  isRasterCatalog = !isRasterDataset;
  // The rest is for raster datasets: the field's raster definition has to say that it holds a
  // dataset. A missing field is an error, but a field without a raster definition is accepted and
  // left as it is.
  if (!isRasterDataset) return S_OK;

  const IFieldPtr field = FieldAt(fields.all, fields.raster.index);
  if (!field) return E_INVALIDARG;
  const IRasterDefPtr raster = ObjectOf(field, &IField::get_RasterDef);
  return raster ? raster->put_IsRasterDataset(VARIANT_TRUE) : S_OK;
}

HRESULT ClassMetadata::ReadRasterMetadataEx() {
  const IDataElementPtr& definition = owner_.Identity().catalogDefinition;
  RETURN_IF_FAILED(CheckDefinitionIsSupported(definition));
  const IDERasterCatalogPtr catalog(definition);
  if (!catalog && !Supports<IDERasterDataset>(definition)) return E_UNEXPECTED;
  // The check above leaves two possibilities, so a definition that is not a raster catalog must be
  // a raster dataset. A catalog names its raster field itself; a dataset gets the fixed name
  // `RASTER`.
  isRasterDataset = !catalog;
  owner_.Fields().raster.name = catalog ? TextOf(catalog, &IDERasterCatalog::get_RasterFieldName)
                                        : String(kRasterDatasetField);
  return S_OK;
}

// One obstacle is enough to refuse: 64-bit object ids, or a single field of one of the four types
// below. A table with 32-bit ids and one date-only field is therefore turned down.
HRESULT ClassMetadata::CheckCanCompressTable() const {
  const FieldCache& fields = owner_.Fields();
  if (fields.has64BitIds) return kErrorTableCannotCompress;
  for (const qeltFieldType type : {qeltFieldTypeBigInteger, qeltFieldTypeDateOnly,
                                   qeltFieldTypeTimeOnly, qeltFieldTypeTimestampOffset}) {
    if (IndexOfFirstField(fields.all, type) != -1) return kErrorTableCannotCompress;
  }
  return S_OK;
}

HRESULT FdbClass::get_IsValidateErrorClass(VARIANT_BOOL* isErrorClass) {
  return Answer(isErrorClass, metadata_->isValidateErrorClass);
}

// CheckIsValidationErrorTable raises the flag through this setter when the class bears the name of
// one of the error tables.
HRESULT FdbClass::put_IsValidateErrorClass(VARIANT_BOOL isErrorClass) {
  metadata_->isValidateErrorClass = isErrorClass;
  return S_OK;
}

}  // namespace morvath
