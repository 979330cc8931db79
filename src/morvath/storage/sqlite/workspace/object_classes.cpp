// Registered tables and feature classes.

#include "morvath/model/errors/object_classes.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/system_row.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/geometry_attributes.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/cursors/shape_index_writer.h"
#include "morvath/storage/sqlite/schema/names.h"
#include "morvath/storage/sqlite/schema/shape_codec.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/feature_class.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

/// A class id stored as text; null for none.
IUIDPtr UidOfText(TextView text) {
  // Empty text and text that is no readable id both give null, so a malformed class id counts as
  // no id and does not stop the class from being read.
  const std::optional<GUID> id = text.empty() ? std::nullopt : ParseGuid(text);
  return id ? MakeUID(*id) : nullptr;
}

// A stored null, or a value of a type other than text, gives null just as empty text does.
IUIDPtr UidOfStoredText(const VARIANT& stored) {
  return stored.vt == VT_BSTR ? UidOfText(TextOf(stored)) : nullptr;
}

/// The record of a class in the item catalog, and its definition.
/// A class belongs to the topology or network at the origin of its relationship of such a kind;
/// a class without one keeps the record's defaults.
HRESULT ReadController(ICatalogSearch& search, const GUID& classId,
                       IObjectClassRecordEdit& record) {
  // A catalog that offers no relationship queries is no error: the record keeps its defaults and
  // the class still opens.
  const ICatalogQueryPtr query(&search);
  if (!query) return S_OK;
  CatalogItemRelationships relationships;
  // The class is asked for as the destination, because the topology or network that controls it
  // stands at the origin of the relationship.
  RETURN_IF_FAILED(query->GetRelationships(classId, qeltWIRRDestination, nullptr, &relationships));
  for (const ICatalogItemRelationshipPtr& relationship : relationships) {
    qeltWorkspaceItemRelationshipType type = qeltWIRTUnknown;
    // A relationship whose type has no counterpart in the enumeration is passed over, so one
    // unfamiliar entry doesn't make the class unreadable.
    if (FAILED(KivCatalogUtil::RelationshipTypeFromCatalogRelationshipType(
            ValueOf(relationship, &ICatalogItemRelationship::get_Type), type)))
      continue;
    // Leaving the switch with break means that a controller was found; the default case goes on
    // with the loop, to the next relationship.
    switch (type) {
      case qeltWIRTFeatureClassInTopology:
      case qeltWIRTFeatureClassInGeometricNetwork:
      case qeltWIRTFeatureClassInNetworkDataset:
      case qeltWIRTFeatureClassInUtilityNetwork:
      case qeltWIRTTableInUtilityNetwork:
      case qeltWIRTFeatureClassInTraceNetwork:
      case qeltWIRTTableInTraceNetwork:
        break;
      default:
        continue;
    }
    // The relationship holds just the id of its origin, so the controller's own item is fetched
    // for its type and dataset id.
    ICatalogItemPtr controller;
    RETURN_IF_FAILED(search.GetItemByUUID(
        ValueOf(relationship, &ICatalogItemRelationship::get_OriginID), &controller));
    qeltDatasetType controllerType = qeltDTAny;
    RETURN_IF_FAILED(KivCatalogUtil::DatasetTypeFromCatalogType(
        ValueOf(controller, &ICatalogItem::get_Type), controllerType));
    // The type is put on the class part first, which tables have too; the ids below exist on the
    // feature part alone.
    RETURN_IF_FAILED(record.put_ControllerDatasetType(controllerType));
    // The record of a plain table has no feature part. A table in a utility network therefore gets
    // the controller's type but no network id.
    if (const IFeatureClassRecordEditPtr features{&record}) {
      RETURN_IF_FAILED(features->put_ControllerDatasetType(controllerType));
      const int32_t id = ValueOf(controller, &ICatalogItem::get_DatasetID, -1);
      // The record keeps topology and network ids apart. Of the kinds let through above, the
      // topology alone goes to the first; a geometric, utility or trace network or a network
      // dataset goes to the second.
      RETURN_IF_FAILED(controllerType == qeltDTTopology ? features->put_TopologyID(id)
                                                        : features->put_NetworkID(id));
    }
    // The first topology or network found decides, and later relationships are not looked at.
    return S_OK;
  }
  return S_OK;
}

// Fills the record from the item of this name and hands the item's definition back as well,
// because opening needs both. S_FALSE means that the catalog has no such item, which the caller
// takes as a table that was never registered; the record and the definition are untouched then.
HRESULT ReadCatalogRecord(IWorkspace* workspace, TextView name, IObjectClassRecordEdit& record,
                          IDataElement** definition) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  // A missing item must not look like a failure: plain tables of the database have none, and they
  // still have to open.
  const HRESULT found =
      KivCatalogUtil::FalseIfNotFound(search->GetItemByName(kAbstractTableItemType, name, &item));
  if (found != S_OK || !item) return FAILED(found) ? found : S_FALSE;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, definition));

  // The properties below exist on a table's element alone, so an item whose definition is of
  // another kind is reported as unreadable rather than read as a class with empty properties.
  const IDEKivTablePtr table(*definition);
  if (!table) return KivCatalogUtil::DefinitionIsUnreadable();
  record.put_ObjectClassID(ValueOf(item, &ICatalogItem::get_DatasetID));
  record.put_CatalogID(ValueOf(item, &ICatalogItem::get_UUID));
  record.put_AliasName(TextOf(table, &IDEKivTable::get_AliasName));
  record.put_ModelName(TextOf(table, &IDEKivTable::get_ModelName));
  // The definition keeps both class ids as text. One that is empty there becomes a null UID in the
  // record.
  record.putref_CLSID(UidOfText(TextOf(table, &IDEKivTable::get_CLSID)));
  record.putref_EXTCLSID(UidOfText(TextOf(table, &IDEKivTable::get_EXTCLSID)));
  record.putref_ExtensionProperties(ObjectOf(table, &IDEKivTable::get_ExtensionProperties));
  record.SetSubtypeField(-1, TextOf(table, &IDEKivTable::get_SubtypeFieldName));
  // A class of the item catalog evaluates its attribute rules on edits.
  if (const IAttributeRulesRecordEditPtr rules{&record})
    rules->put_AttributeRulesEnabled(VARIANT_TRUE);
  // Comes last because it needs the item's id rather than its name, and it changes the controller
  // properties alone.
  return ReadController(*search, ValueOf(item, &ICatalogItem::get_UUID), record);
}

/// The record of a class in the older system tables. The properties of its extension are read
/// when the extension is loaded.
HRESULT ReadOlderRecord(IWorkspace* workspace, TextView name, IObjectClassRecordEdit& record,
                        Variant& extensionProperties) {
  int32_t id = -1;
  Variant classId;
  Variant extensionId;
  BString subtypeField;
  BString alias;
  BString modelName;
  const HRESULT read = KivCoreUtil::ReadObjectClassesRecord(
      workspace, name, &id, &classId, &extensionId, &extensionProperties, &subtypeField, &alias,
      &modelName, nullptr);
  // S_FALSE goes back to the caller like a failure, before anything is put in the record, and
  // means there that the class is not registered.
  if (read != S_OK) return read;
  record.put_ObjectClassID(id);
  record.put_AliasName(alias);
  record.put_ModelName(modelName);
  record.putref_CLSID(UidOfStoredText(classId));
  record.putref_EXTCLSID(UidOfStoredText(extensionId));
  record.SetSubtypeField(-1, subtypeField);
  return S_OK;
}

/// The kind of features of a feature class: from its definition in the item catalog, or from its
/// row in KIV_FeatureClasses. A class without either keeps the record's simple features.
HRESULT ReadFeatureType(IWorkspace* workspace, IDataElement* definition, int32_t objectClassId,
                        IFeatureClassRecordEdit* record) {
  // The caller gets this pointer by asking the class record for its feature part, so null means
  // that the record was made as a plain table's.
  if (!record) return E_NOINTERFACE;
  // With a definition at hand the older system table is not consulted. A definition that is no
  // feature class's leaves the record as it is.
  if (definition) {
    const IDEFeatureClassPtr features(definition);
    return features ? record->put_FeatureType(
                          ValueOf(features, &IDEFeatureClass::get_FeatureType, qeltFTSimple))
                    : S_OK;
  }
  // The older table is searched by the object class id, so the id must already be in the class
  // record when this is called.
  SystemTable featureClasses(workspace, c_tnFeatureClasses);
  SystemRow row;
  const HRESULT found = featureClasses.SelectFirst(
      {{c_fnFeatureClassesFeatureType}, SqlEquals(c_fnFeatureClassesObjectClassID, objectClassId)},
      row);
  // No row is a success that changes nothing; only a failed read stops the opening.
  if (found != S_OK) return FAILED(found) ? found : S_OK;
  return record->put_FeatureType(row.As<qeltFeatureType>(c_fnFeatureClassesFeatureType));
}

/// The name of the object-id field, or an empty one.
String OidFieldName(IFields* fields) {
  // The index is negative when no field is of the id type. With the fields NAME, OBJECTID and
  // SHAPE, where OBJECTID has that type, the index is 1 and the answer is OBJECTID.
  const int32_t index = IndexOfFirstField(fields, qeltFieldTypeOID);
  return index < 0 ? String() : NameOf(FieldAt(fields, index));
}

/// Refuses fields that make no object class.
HRESULT CheckHasOidField(IFields* fields, String& oidName) {
  // The name is handed out too, since OpenNewClass needs it when a class is made from fields.
  oidName = OidFieldName(fields);
  if (!oidName.empty()) return S_OK;
  return FdaCoreUtil::ChainError(E_INVALIDARG, IFeatureWorkspace::kId,
                                 u"An object class needs an object id field.");
}

/// Only the item catalog keeps a class made from its data element. Gives a copy of the element,
/// whose fields have an object id.
HRESULT CopyClassElement(SqliteWorkspace& workspace, IDataElement* element, IDEKivTablePtr& copy,
                         IFieldsPtr& fields) {
  // Checked before the element is copied: the definition would have nowhere to be kept without the
  // item catalog.
  if (!FlagOf(&workspace, &SqliteWorkspace::get_CatalogSchemaSupported)) {
    return FdaCoreUtil::ChainError(kErrorRequiresCatalogSchema, IFeatureWorkspace::kId);
  }
  // The callers go on to write the name, the path and, for feature classes, the fields into this
  // element. Working on a copy keeps the caller's own element as it was.
  RETURN_IF_FAILED(CloneObject(IDEKivTablePtr(element), &copy));
  // This also refuses an element that is no table element, for which there was nothing to copy.
  if (!copy) return E_INVALIDARG;
  fields = ObjectOf(copy, &IDETable::get_Fields);
  String oidName;
  return CheckHasOidField(fields, oidName);
}

// Both ways of making a feature class call this before they plan or create anything.
HRESULT CheckSimple(qeltFeatureType featureType) {
  if (featureType == qeltFTSimple) return S_OK;
  return FdaCoreUtil::ChainError(kErrorNotSupported, IFeatureWorkspace::kId,
                                 u"Only simple feature classes can be made here.");
}

/// What makes a table a feature class: its shapes, of which `fields` must say enough, and the
/// fields, with those of the shapes' lengths and areas, that its columns hold.
struct FeatureClassPlan {
  // The id of the spatial reference is missing from this until CreateShapeTables has stored the
  // reference and filled it in.
  ShapeColumn shapes;
  ISpatialReferencePtr spatialReference;
  // A changed copy of the caller's fields. A class must be opened or described with these, as the
  // columns below are made from them.
  IFieldsPtr fields;
  Columns columns;
};

// Works everything out without touching the database, so that a refusal leaves nothing to undo.
// The table name is kept in the plan and later names the shape index and the shape column's
// record, so it must be the name that the table is created under.
HRESULT PlanFeatureClass(TextView table, IFields* fields, TextView shapeFieldName,
                         FeatureClassPlan& plan) {
  // An empty name chooses the first geometry field. A given name must be that of an existing
  // field, and no other field is tried in its place.
  const IFieldPtr shapeField =
      shapeFieldName.empty() ? FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGeometry))
                             : FieldNamed(fields, shapeFieldName);
  const IGeometryDefPtr geometry = ObjectOf(shapeField, &IField::get_GeometryDef);
  // A field that exists but holds no geometry, such as a text field named by mistake, is refused
  // just like a missing one.
  if (!geometry || ValueOf(shapeField, &IField::get_Type) != qeltFieldTypeGeometry) {
    return FdaCoreUtil::ChainError(kErrorShapeFieldNotFound, IFeatureWorkspace::kId,
                                   Format(u"No geometry field is named %s.", shapeFieldName));
  }
  plan.spatialReference = ObjectOf(geometry, &IGeometryDef::get_SpatialReference);
  // The reference is needed twice: by the codec that is made below, and by CreateShapeTables,
  // which stores it beside the shapes.
  if (!plan.spatialReference) {
    return FdaCoreUtil::ChainError(kErrorNoSpatialReference, IFeatureWorkspace::kId,
                                   u"A feature class needs a spatial reference.");
  }
  const String shapeName = NameOf(shapeField);
  const qeltGeometryType type =
      ValueOf(geometry, &IGeometryDef::get_GeometryType, qeltGeometryNull);
  plan.shapes = {String(table), shapeName, type, FlagOf(geometry, &IGeometryDef::get_HasZ),
                 FlagOf(geometry, &IGeometryDef::get_HasM)};
  // The codec refuses what it can't store before anything is made.
  ComPtr<ShapeCodec> codec;
  // The codec is made for this check alone and is released on return.
  RETURN_IF_FAILED(MakeCompressedShapeCodec(plan.shapes, plan.spatialReference, codec));

  // The class keeps its shapes' lengths, and areas, in fields of its own.
  RETURN_IF_FAILED(CloneObject(fields, &plan.fields));
  // Fields taken from an existing feature class may already contain its length and area fields.
  // Dropping those before the new ones are added keeps the table from getting them twice.
  RETURN_IF_FAILED(KivCoreUtil::DropGeometryAttributes(plan.fields, shapeName));
  RETURN_IF_FAILED(KivCoreUtil::AugmentFieldsWithGeometryAttributes(plan.fields, shapeName, type));
  // Taken from the changed copy and not from the caller's fields, so that the table gets columns
  // for the added lengths and areas.
  return ColumnsOfFields(plan.fields, plan.columns);
}

}  // namespace

// Finds out whether a table is a registered class, and reads its record if so. S_OK comes with a
// record, and S_FALSE means a plain table. The definition is filled from the item catalog alone,
// and the extension properties from the older tables alone, as the catalog's record carries its
// own.
HRESULT SqliteWorkspace::ReadClassRecord(TextView name, bool isFeatureClass,
                                         IObjectClassRecord** record, IDataElement** definition,
                                         VARIANT* extensionProperties) {
  // Cleared first, so that a return with S_FALSE leaves nulls and no stale values.
  RETURN_IF_FAILED(ClearOut(record));
  RETURN_IF_FAILED(ClearOut(definition));
  RETURN_IF_FAILED(ClearOut(extensionProperties));
  bool hasOlderTables = false;
  const bool hasCatalog = FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported);
  // The older tables are looked for only when there is no item catalog; a workspace with a catalog
  // never falls back on them.
  if (!hasCatalog) RETURN_IF_FAILED(tables_.Contains(c_tnObjectClasses, hasOlderTables));
  if (!hasCatalog && !hasOlderTables) return S_FALSE;  // a workspace without system tables

  // A feature class's record has a feature part, from which opening takes the kind of features.
  IObjectClassRecordEditPtr made;
  RETURN_IF_FAILED(
      CreateObject(isFeatureClass ? kFeatureClassRecordClass : kObjectClassRecordClass, &made));
  Variant properties;
  // Stays empty when the catalog is read, because ReadCatalogRecord puts the extension properties
  // in the record itself.
  const HRESULT read = hasCatalog ? ReadCatalogRecord(this, name, *made, definition)
                                  : ReadOlderRecord(this, name, *made, properties);
  // Passes S_FALSE on as well, with the half-made record dropped and the caller's pointer still
  // null.
  if (read != S_OK) return read;
  if (isFeatureClass) {
    // Has to follow the reading above, which put the object class id in the record; without a
    // definition, that id finds the row with the kind of features.
    RETURN_IF_FAILED(ReadFeatureType(
        this, hasCatalog ? *definition : nullptr,
        ValueOf(IObjectClassRecordPtr(made), &IObjectClassRecord::get_ObjectClassID),
        IFeatureClassRecordEditPtr(made)));
  }
  *extensionProperties = properties.Detach();
  // The record is given out only when all its parts have been read.
  return Answer(record, made);
}

// Builds the object for a table from what the database stores. A stored shape column makes it a
// feature class, whether registered or not, and the system tables then decide whether it opens
// with a class record.
HRESULT SqliteWorkspace::OpenStoredTable(TextView name, ITable** table) {
  TableSchema schema;
  RETURN_IF_FAILED(DescribeTable(name, schema));
  ShapeColumn shapes;
  // S_OK means that the table has a stored shape column, and S_FALSE that it has none. The result
  // is kept because it is needed again for the class record.
  const HRESULT isFeatureClass = ReadShapeColumn(database_, schema.name, shapes);
  RETURN_IF_FAILED(isFeatureClass);
  ComPtr<SqliteTable> opened;
  if (isFeatureClass == S_OK) {
    ISpatialReferencePtr spatialReference;
    RETURN_IF_FAILED(ReadSpatialReference(shapes.spatialReferenceId, &spatialReference));
    // The schema and the shapes are moved into the object, so nothing below may use them; the rest
    // goes by the name.
    opened = MakeObject<SqliteFeatureClass>(*this, std::move(schema), std::move(shapes),
                                            spatialReference);
  } else {
    opened = MakeObject<SqliteTable>(*this, std::move(schema));
  }
  IObjectClassRecordPtr record;
  IDataElementPtr definition;
  Variant extensionProperties;
  const HRESULT registered =
      ReadClassRecord(name, isFeatureClass == S_OK, &record, &definition, &extensionProperties);
  RETURN_IF_FAILED(registered);
  // A table without a record still opens, as a plain one. A record that could not be read has
  // already ended the opening above.
  RETURN_IF_FAILED(registered == S_FALSE
                       ? opened->OpenPlain()
                       : opened->OpenRegistered(record, definition, extensionProperties));
  // Done only once the object has opened, so an object that failed to open is never noted for a
  // rollback.
  RetireOnRollbackIfMadeMeanwhile(name, IDatasetPtr(opened));
  return Answer(table, opened);
}

// Goes through OpenTable and then asks the object what it is, so that a table and a feature class
// of the same name are one object.
HRESULT SqliteWorkspace::OpenFeatureClass(TextView name, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  ITablePtr table;
  RETURN_IF_FAILED(OpenTable(name, &table));
  const IFeatureClassPtr opened(table);
  // Offering the interface is not enough: an object whose shape field has no name counts as no
  // feature class.
  if (!opened || TextOf(opened, &IFeatureClass::get_ShapeFieldName).empty()) {
    return FdaCoreUtil::ChainError(kErrorFeatureClassNotFound, IFeatureWorkspace::kId,
                                   Format(u"%s is no feature class.", name));
  }
  return Answer(featureClass, opened);
}

// Makes a table and registers it as a class in one transaction. The arguments are checked and the
// columns worked out beforehand, so that bad fields never reach the database.
HRESULT SqliteWorkspace::CreateObjectClass(TextView name, IFields* fields, IUID* classId,
                                           IUID* extensionClassId, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull() || !fields) return E_POINTER;
  String oidName;
  RETURN_IF_FAILED(CheckHasOidField(fields, oidName));
  Columns columns;
  RETURN_IF_FAILED(ColumnsOfFields(fields, columns));

  const String bareName = BareName(name);
  ComPtr<SqliteTable> made;
  // The table and its registration stand or fall together: when a step fails, the table doesn't
  // stay behind without its class.
  RETURN_IF_FAILED(database_.Atomically([&] {
    RETURN_IF_FAILED(tables_.Create(bareName, columns));
    UnregisterTable(bareName);  // an object may have outlived an earlier table of that name
    TableSchema schema;
    // The schema is read back from the database, so that the new object sees the table as a later
    // opening would.
    RETURN_IF_FAILED(DescribeTable(bareName, schema));
    made = MakeObject<SqliteTable>(*this, std::move(schema));
    return made->OpenNewClass(fields, GuidOf(classId), GuidOf(extensionClassId), oidName);
  }));
  // Comes after the transaction, so that a class whose creation failed is never announced.
  AnnounceCreated(IDatasetPtr(made));
  return Answer(table, made);
}

// Stores what makes an existing table a feature class. It expects the table to be there already
// and to be run inside the caller's transaction, since a failure halfway would leave an index
// without a shape column.
HRESULT SqliteWorkspace::CreateShapeTables(ShapeColumn& shapes,
                                           ISpatialReference* spatialReference) {
  RETURN_IF_FAILED(CreateShapeIndex(database_, shapes.table));
  // Fills in the id of the reference, which WriteShapeColumn then stores with the rest. In the
  // other order the column would be stored without it.
  RETURN_IF_FAILED(CreateSpatialReference(spatialReference, &shapes.spatialReferenceId));
  return WriteShapeColumn(database_, shapes);
}

// Makes the table and its shape tables but neither registers a class nor opens an object. The
// first geometry field is used, as no field name is passed on.
HRESULT SqliteWorkspace::CreateShapedTable(TextView name, IFields* fields) {
  FeatureClassPlan plan;
  RETURN_IF_FAILED(PlanFeatureClass(name, fields, {}, plan));
  return database_.Atomically([&] {
    RETURN_IF_FAILED(tables_.Create(name, plan.columns));
    RETURN_IF_FAILED(CreateShapeTables(plan.shapes, plan.spatialReference));
    UnregisterTable(name);  // an object may have outlived an earlier table of that name
    return S_OK;
  });
}

// Works like CreateObjectClass, with a plan for the shapes made first and the shape tables created
// in the same transaction.
HRESULT SqliteWorkspace::CreateFeatureClass(TextView name, IFields* fields, IUID* classId,
                                            IUID* extensionClassId, qeltFeatureType featureType,
                                            TextView shapeFieldName, TextView,
                                            IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (name.IsNull() || !fields) return E_POINTER;
  RETURN_IF_FAILED(CheckSimple(featureType));
  String oidName;
  RETURN_IF_FAILED(CheckHasOidField(fields, oidName));
  // Taken before planning, because the plan keeps the table's name and the shape tables must carry
  // the same one as the table.
  const String bareName = BareName(name);
  FeatureClassPlan plan;
  RETURN_IF_FAILED(PlanFeatureClass(bareName, fields, shapeFieldName, plan));

  ComPtr<SqliteFeatureClass> made;
  RETURN_IF_FAILED(database_.Atomically([&] {
    RETURN_IF_FAILED(tables_.Create(bareName, plan.columns));
    // Also completes plan.shapes with the id of the spatial reference, so it has to run before the
    // object is made from them.
    RETURN_IF_FAILED(CreateShapeTables(plan.shapes, plan.spatialReference));
    UnregisterTable(bareName);  // an object may have outlived an earlier table of that name
    TableSchema schema;
    RETURN_IF_FAILED(DescribeTable(bareName, schema));
    made = MakeObject<SqliteFeatureClass>(*this, std::move(schema), plan.shapes,
                                          plan.spatialReference);
    // Opened with the plan's fields and not the caller's, so that the class knows its length and
    // area fields.
    return made->OpenNewClass(plan.fields, GuidOf(classId), GuidOf(extensionClassId), oidName);
  }));
  AnnounceCreated(IDatasetPtr(made));
  return Answer(featureClass, IFeatureClassPtr(made->AsUnknown()));
}

// ---- From data elements

HRESULT SqliteWorkspace::ParentPathOf(const GUID& parentId, BSTR* path) {
  // A default id means no parent, and the class goes into the root folder.
  if (parentId == GUID{}) return KivCatalogUtil::GetRootFolderPath(this, path);
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &search));
  ICatalogItemPtr parent;
  RETURN_IF_FAILED(search->GetItemByUUID(parentId, &parent));
  // Classes can be placed in feature datasets alone. An id that finds nothing and an id of another
  // kind of item get the same error.
  if (!parent || ValueOf(parent, &ICatalogItem::get_Type) != kFeatureDatasetItemType) {
    return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IFeatureWorkspace::kId);
  }
  IDataElementPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(parent, &definition));
  return definition->get_CatalogPath(path);
}

// Writes the name and the path into the element it is given, so callers pass their own copy. Needs
// the item catalog, where a parent is looked up.
HRESULT SqliteWorkspace::PlaceElement(IDataElement* element, TextView name, const GUID& parentId) {
  if (!element) return E_POINTER;
  BString parentPath;
  RETURN_IF_FAILED(ParentPathOf(parentId, &parentPath));
  RETURN_IF_FAILED(element->put_Name(name));
  return element->put_CatalogPath(KivCoreUtil::MakePath(parentPath, name));
}

// The common end of making tables and feature classes from elements. Without shapes it makes a
// plain table. The element must be the caller's own copy, already holding the fields that the
// columns were made from, because it is stored as the definition of the class.
HRESULT SqliteWorkspace::CreateClassFromElement(IDEKivTable& element, TextView name,
                                                const Columns& columns, VARIANT_BOOL visible,
                                                ShapeColumn* shapes,
                                                ISpatialReference* spatialReference, ITable** table,
                                                const GUID& parentId) {
  const IDataElementPtr described(&element);
  // The catalog stores the element as it stands, so the name and the path must be in it before it
  // is added.
  RETURN_IF_FAILED(PlaceElement(described, name, parentId));

  ITablePtr opened;
  RETURN_IF_FAILED(database_.Atomically([&] {
    RETURN_IF_FAILED(tables_.Create(name, columns));
    if (shapes) RETURN_IF_FAILED(CreateShapeTables(*shapes, spatialReference));
    ICatalogItemPtr item;
    RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(this, described, name, -1, visible,
                                                             parentId, &item));
    // The item's id and definition are needed below, so success without an item is treated as a
    // failure and undoes the table.
    if (!item) return E_UNEXPECTED;
    IUnknownPtr stored;
    // The domains are tied to the class from the definition as the catalog now holds it, and by
    // the id that the item got there.
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &stored));
    RETURN_IF_FAILED(KivCatalogUtil::AssociateObjectClassWithDomains(
        this, IDETablePtr(stored), ValueOf(item, &ICatalogItem::get_UUID)));
    UnregisterTable(name);  // an object may have outlived an earlier table of that name
    // Opening within the transaction reads back the record just written, so that a class that
    // can't be opened is rolled back and not kept.
    return OpenStoredTable(name, &opened);
  }));
  AnnounceCreated(IDatasetPtr(opened));
  return Answer(table, opened);
}

HRESULT SqliteWorkspace::CreateTableFromElement(IDataElement* element, TextView name,
                                                VARIANT_BOOL visible, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (!element || name.IsNull()) return E_POINTER;
  IDEKivTablePtr copy;
  IFieldsPtr fields;
  RETURN_IF_FAILED(CopyClassElement(*this, element, copy, fields));
  Columns columns;
  RETURN_IF_FAILED(ColumnsOfFields(fields, columns));
  // The two nulls stand for no shapes and no spatial reference, which skips the shape tables.
  return CreateClassFromElement(*copy, BareName(name), columns, visible, nullptr, nullptr, table);
}

HRESULT SqliteWorkspace::CreateFeatureClassFromElement(IDataElement* element, TextView name,
                                                       VARIANT_BOOL visible, const GUID& parentId,
                                                       IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (!element || name.IsNull()) return E_POINTER;
  IDEKivTablePtr copy;
  IFieldsPtr fields;
  RETURN_IF_FAILED(CopyClassElement(*this, element, copy, fields));
  // Another view of the same copy, so that what is written through it below ends up in the stored
  // definition.
  const IDEFeatureClassPtr features(copy);
  if (!features) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckSimple(ValueOf(features, &IDEFeatureClass::get_FeatureType, qeltFTSimple)));
  const String bareName = BareName(name);
  FeatureClassPlan plan;
  // The element's own shape field is used; when it names none, the first geometry field is.
  RETURN_IF_FAILED(PlanFeatureClass(bareName, fields,
                                    TextOf(features, &IDEFeatureClass::get_ShapeFieldName), plan));
  // The definition must list the fields that the table really gets. Without this the catalog would
  // keep the element's first fields, without the lengths and areas added by the plan.
  RETURN_IF_FAILED(copy->putref_Fields(plan.fields));
  // Matters when the element named no shape field and the plan chose one.
  RETURN_IF_FAILED(features->put_ShapeFieldName(plan.shapes.field));
  ITablePtr made;
  RETURN_IF_FAILED(CreateClassFromElement(*copy, bareName, plan.columns, visible, &plan.shapes,
                                          plan.spatialReference, &made, parentId));
  return Answer(featureClass, IFeatureClassPtr(made));
}

}  // namespace morvath::sqlite
