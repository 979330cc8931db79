// Opening, creating, listing and dropping tables.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/classes/class_lookups.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/cursors/shape_index_writer.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/schema/indexes.h"
#include "morvath/storage/sqlite/schema/shape_codec.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

bool HasShapesOfAKnownReference(IFields* fields) {
  const IFieldPtr shapes = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGeometry));
  return shapes &&
         ObjectOf(ObjectOf(shapes, &IField::get_GeometryDef), &IGeometryDef::get_SpatialReference);
}

HRESULT OpenPlainTable(SqliteWorkspace& workspace, TextView name, ITable** table) {
  TableSchema schema;
  RETURN_IF_FAILED(workspace.DescribeTable(name, schema));
  const auto opened = MakeObject<SqliteTable>(workspace, std::move(schema));
  RETURN_IF_FAILED(opened->OpenPlain());
  return Answer(table, opened);
}

}  // namespace

HRESULT SqliteWorkspace::DescribeTable(TextView name, TableSchema& schema) {
  return tables_.Describe(name, schema);
}

HRESULT SqliteWorkspace::DescribeStoredShapes(TextView table, Column& column) {
  ShapeColumn stored;
  const HRESULT isFeatureClass = ReadShapeColumn(database_, table, stored);
  RETURN_IF_FAILED(isFeatureClass);
  if (isFeatureClass == S_FALSE || !EqualsNoCase(stored.field, column.name)) return S_FALSE;
  // The class, when it is open, knows its spatial reference without reading it again. A table
  // not yet opened as a feature class knows none.
  ISpatialReferencePtr spatialReference;
  ITablePtr open;
  if (const IGeoDatasetPtr geoDataset{QueryOpenedTables(table, &open) == S_OK ? open : nullptr}) {
    geoDataset->get_SpatialReference(&spatialReference);
  }
  if (!spatialReference) {
    RETURN_IF_FAILED(ReadSpatialReference(stored.spatialReferenceId, &spatialReference));
  }
  RETURN_IF_FAILED(MakeCompressedShapeCodec(stored, spatialReference, column.shapes));
  column.length = stored.type;
  return S_OK;
}

HRESULT SqliteWorkspace::OpenTable(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull()) return E_POINTER;
  if (const HRESULT found = QueryOpenedTables(name, table); found != S_FALSE) return found;
  ITablePtr opened;
  RETURN_IF_FAILED(OpenTableForDataset(name, &opened));
  JoinFeatureDataset(BareName(name), opened);
  return Answer(table, opened);
}

HRESULT SqliteWorkspace::OpenTableForDataset(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull()) return E_POINTER;
  if (const HRESULT found = QueryOpenedTables(name, table); found != S_FALSE) return found;

  // Held from before the columns are read, so that nobody changes them meanwhile.
  const String bareName = BareName(name);
  if (!bareName.empty()) RETURN_IF_FAILED(locks_.Acquire(bareName, qeltSharedSchemaLock));
  const HRESULT result = OpenStoredTable(bareName, table);
  locks_.Free(bareName);
  return result;
}

// The class is open and registered by now, which the general lookup would take for a class at the
// root: the catalog is asked itself.
HRESULT SqliteWorkspace::ParentDatasetOf(TextView name, BSTR* datasetName) {
  if (!FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported)) {
    return KivCoreUtil::GetParentFeatureDataset(this, name, datasetName);
  }
  RETURN_IF_FAILED(ClearOut(datasetName));
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &catalog));
  return catalog->GetContainerName(name, kFeatureClassItemType,
                                   kDatasetInFeatureDatasetRelationship, datasetName);
}

// The dataset opens its member through this workspace, which finds the class just registered, and
// takes it in as a class that it opened itself. A dataset that can't be opened leaves the class
// readable on its own, as it was before it joined.
void SqliteWorkspace::JoinFeatureDataset(TextView name, ITable* table) {
  const IFeatureClassPtr featureClass(table);
  if (!featureClass || ObjectOf(featureClass, &IFeatureClass::get_FeatureDataset)) return;
  BString datasetName;
  if (ParentDatasetOf(name, &datasetName) != S_OK || datasetName.empty()) return;
  IFeatureDatasetPtr dataset;
  if (FAILED(OpenFeatureDataset(datasetName, &dataset))) return;
  // The classes that an extension keeps to itself are members too.
  IFeatureClassPtr member;
  if (const IFeatureClassContainerExPtr members{dataset}) members->get_ClassByNameEx(name, &member);
}

HRESULT SqliteWorkspace::CreateSystemTable(TextView name, IFields* fields, TextView,
                                           ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull() || !fields) return E_POINTER;
  Columns columns;
  RETURN_IF_FAILED(ColumnsOfFields(fields, columns));
  const String bareName = BareName(name);
  ITablePtr made;
  RETURN_IF_FAILED(database_.Atomically([&] {
    RETURN_IF_FAILED(tables_.Create(bareName, columns));
    UnregisterTable(bareName);  // an object may have outlived an earlier table of that name
    return OpenPlainTable(*this, bareName, &made);
  }));
  return Answer(table, made);
}

HRESULT SqliteWorkspace::CreateTable(TextView name, IFields* fields, IUID* classId,
                                     IUID* extensionClassId, TextView configKeyword,
                                     ITable** table) {
  if (classId) return CreateObjectClass(name, fields, classId, extensionClassId, table);
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull() || !fields) return E_POINTER;
  ITablePtr made;
  if (HasShapesOfAKnownReference(fields)) {
    // A table with shapes becomes a registered feature class once its records are written. Until
    // then it opens as the unregistered feature class that its shapes' record makes it, which
    // stores them as they will be read. It is opened before that record is committed, so that one
    // that can't be opened is not stored.
    RETURN_IF_FAILED(database_.Atomically([&] {
      RETURN_IF_FAILED(CreateShapedTable(BareName(name), fields));
      return OpenStoredTable(BareName(name), &made);
    }));
  } else {
    RETURN_IF_FAILED(CreateSystemTable(name, fields, configKeyword, &made));
  }
  AnnounceCreated(IDatasetPtr(made));
  return Answer(table, made);
}

// The shapes of a feature class are stored beside its table, and go with it.
HRESULT SqliteWorkspace::DeleteDBMStable(TextView qualifiedName) {
  const String name = BareName(qualifiedName);
  return locks_.Exclusively(name, [&] {
    return database_.Atomically([&] {
      RETURN_IF_FAILED(tables_.Drop(name));
      RETURN_IF_FAILED(database_.Execute("DROP TABLE IF EXISTS " + ShapeIndexName(name)));
      return DeleteShapeColumn(database_, name);
    });
  });
}

HRESULT SqliteWorkspace::HasTable(TextView qualifiedName, VARIANT_BOOL* exists) {
  RETURN_IF_FAILED(ClearOut(exists));
  bool contains = false;
  RETURN_IF_FAILED(tables_.Contains(BareName(qualifiedName), contains));
  return Answer(exists, contains);
}

HRESULT SqliteWorkspace::GetTableIndexes(TextView name, IIndexes** indexes) {
  RETURN_IF_FAILED(ClearOut(indexes));
  TableSchema schema;
  RETURN_IF_FAILED(DescribeTable(BareName(name), schema));
  IFieldsPtr fields;
  RETURN_IF_FAILED(MakeFieldsOf(schema.columns, &fields));
  return ReadIndexes(database_, schema, fields, indexes);
}

HRESULT SqliteWorkspace::AnalyzeTable(TextView tableName) {
  return database_.Execute("ANALYZE main." + QuoteName(BareName(tableName)));
}

HRESULT SqliteWorkspace::MakeDatasetName(const GUID& nameClass, TextView name,
                                         IDatasetName** datasetName) {
  INamePtr workspaceName;
  RETURN_IF_FAILED(get_FullName(&workspaceName));
  IDatasetNamePtr made;
  RETURN_IF_FAILED(CreateObject(nameClass, &made));
  RETURN_IF_FAILED(made->putref_WorkspaceName(IWorkspaceNamePtr(workspaceName)));
  RETURN_IF_FAILED(made->put_Name(name));
  return Answer(datasetName, made);
}

HRESULT SqliteWorkspace::GetStorageTableNames(VARIANT_BOOL, IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  std::vector<String> tables;
  RETURN_IF_FAILED(tables_.ListNames(tables));
  std::vector<IDatasetNamePtr> list;
  for (const String& table : tables) {
    RETURN_IF_FAILED(MakeDatasetName(kTableNameClass, table, &list.emplace_back()));
  }
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(list)));
}

}  // namespace morvath::sqlite
