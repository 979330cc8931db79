// The data manager's services over its records and its local store.

#include <algorithm>
#include <span>
#include <unordered_set>

#include "morvath/core/queries/where_clauses.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/local_store_text.h"
#include "morvath/quality/utilities/quality_names.h"

namespace morvath {
namespace {

/// A name as the local store's SQL must spell it.
String Name(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// A text as an SQL string literal.
String Literal(TextView text) {
  String inner(text);
  inner.Replace(u"'", u"''");
  return u"'" + inner + u"'";
}

TextView DeclaredTypeOfCode(int32_t code) {
  switch (code) {
    case 0:
    case 5:
      return u"INTEGER";
    case 1:
      return u"REAL";
    case 2:
    case 4:
      return u"TEXT";
    case 3:
      return u"BLOB";
    default:
      return {};
  }
}

HRESULT RunCreateTable(const std::shared_ptr<VettorSQLiteWrapper>& store, TextView table,
                       const std::vector<std::pair<String, TextView>>& columns) {
  String sql = u"CREATE TABLE IF NOT EXISTS " + Name(table) + u" (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += u", ";
    sql += Name(columns[i].first) + u" " + columns[i].second;
  }
  sql += u");";
  return store ? store->ExecuteSQL(sql) : kErrorNotInitialized;
}

HRESULT BindValue(VettorInsertCursor& cursor, int32_t index,
                  const VettorDataManager::RowValue& value) {
  const VARIANT& v = value.first;
  switch (value.second) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
      return cursor.BindInteger(index, v.lVal);
    case qeltFieldTypeOID:
      return cursor.BindInteger64(index, v.llVal);
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      return cursor.BindDouble(index, v.dblVal);
    case qeltFieldTypeDate:
      return cursor.BindDouble(index, v.date);
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return cursor.BindString(index, v.bstrVal ? v.bstrVal : u"");
    default:
      return E_FAIL;
  }
}

}  // namespace

VettorDataManagerRecordPtr VettorDataManager::FindDataManagerRecord(const BString& name) const {
  if (name.empty()) return nullptr;
  for (const auto& [key, record] : m_Records) {
    if (EqualsNoCase(key, name.View())) return record;
  }
  return nullptr;
}

VettorDataManagerRecordPtr VettorDataManager::FindRecordPreferringExactName(
    const BString& name) const {
  if (const auto exact = m_Records.find(String(name.View())); exact != m_Records.end()) {
    return exact->second;
  }
  return FindDataManagerRecord(name);
}

VettorDataManagerRecordPtr VettorDataManager::FindDataManagerRecordByDataSetId(int32_t id) const {
  for (const auto& [key, record] : m_Records) {
    if (record->m_DatasetID == id) return record;
  }
  return nullptr;
}

BString VettorDataManager::GetSQLiteTableName(const BString& name) const {
  const auto record = FindRecordPreferringExactName(name);
  return record ? BString(record->m_SQLiteTableName) : BString();
}

int32_t VettorDataManager::GetDatasetClassId(const BString& name) const {
  if (name.empty()) return E_INVALIDARG;
  const auto record = FindDataManagerRecord(name);
  return record ? record->m_DatasetID : kErrorTableNotFound;
}

HRESULT VettorDataManager::GetDatasetTable(const BString& name, int32_t* shapeType,
                                           ISpatialReference** spatialReference) const {
  if (name.empty()) return E_INVALIDARG;
  if (!shapeType) return E_POINTER;
  if (!IsInitialized()) return kErrorNotInitialized;
  const auto record = FindDataManagerRecord(name);
  if (!record) return kErrorTableNotFound;
  *shapeType = record->m_ShapeType;
  if (spatialReference) return Answer(spatialReference, record->m_SpatialReference);
  return S_OK;
}

HRESULT VettorDataManager::GetDatasetTableFields(
    const BString& name, bool isLocalTableName,
    std::vector<VettorColumnDescription>& columns) const {
  String table(name.View());
  if (!isLocalTableName) {
    if (!IsInitialized()) return kErrorNotInitialized;
    const auto record = FindDataManagerRecord(name);
    if (!record) return kErrorTableNotFound;
    if (!record->m_IsSynced) return kErrorNotInitialized;
    table = record->m_SQLiteTableName;
  }
  return FAILED(GetTableInfo(table, columns)) ? E_FAIL : S_OK;
}

HRESULT VettorDataManager::GetDirtyFeaturesWhereClause(BSTR* clause) {
  if (!clause) return E_POINTER;
  const TextView field = c_fnValidationStatus;
  return Answer(clause, Format(u"(%s = %d) OR (%s = %d) OR (%s = %d) OR (%s = %d)", field, 2, field,
                               3, field, 6, field, 7));
}

HRESULT VettorDataManager::DatasetHasDirtyFeatures(const BString& name, IEnvelope* envelope,
                                                   bool& hasDirty) {
  if (name.empty() || !envelope) return E_INVALIDARG;
  const auto record = FindDataManagerRecord(name);
  if (!record || !record->m_Dataset) return E_FAIL;
  hasDirty = false;
  const String key(name.View());
  if (const auto cached = m_DirtyFeaturesCache.find(key); cached != m_DirtyFeaturesCache.end()) {
    hasDirty = cached->second;
    return S_OK;
  }
  const ITablePtr table(record->m_Dataset);
  if (!table) return E_FAIL;
  int32_t statusIndex = -1;
  table->FindField(c_fnValidationStatus, &statusIndex);
  if (statusIndex < 0) return S_OK;

  BString clause;
  GetDirtyFeaturesWhereClause(&clause);
  IQueryFilterPtr filter;
  if (record->m_IsFeatureClass) {
    ISpatialReferencePtr spatialReference;
    if (const IGeoDatasetPtr geo{record->m_Dataset}) geo->get_SpatialReference(&spatialReference);
    VARIANT_BOOL empty = VARIANT_TRUE;
    envelope->get_IsEmpty(&empty);
    if (!empty && spatialReference) {
      const auto spatial = CreateObject<ISpatialFilter>(kSpatialFilterClass);
      BString shapeField;
      if (const IFeatureClassPtr features{record->m_Dataset})
        features->get_ShapeFieldName(&shapeField);
      if (spatial) {
        spatial->put_GeometryField(shapeField.View());
        spatial->put_SpatialRel(qeltSpatialRelIntersects);
        spatial->putref_Geometry(envelope);
      }
      filter = spatial;
    }
  }
  if (!filter) filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  if (!filter) return E_FAIL;
  filter->put_WhereClause(clause.View());
  int64_t count = 0;
  RETURN_IF_FAILED(table->RowCount(filter, &count));
  hasDirty = count > 0;
  m_DirtyFeaturesCache[key] = hasDirty;
  return S_OK;
}

HRESULT VettorDataManager::LocalTableExists(TextView table, bool& exists) const {
  exists = false;
  if (!m_SQLiteWrapper) return kErrorNotInitialized;
  VARIANT_BOOL found = VARIANT_FALSE;
  RETURN_IF_FAILED(m_SQLiteWrapper->TableExists(table, &found));
  exists = found != VARIANT_FALSE;
  return S_OK;
}

bool VettorDataManager::TableExists(const BString& name, bool isLocalTableName) const {
  String table(name.View());
  if (!isLocalTableName) {
    if (!IsInitialized()) return false;
    const auto record = FindRecordPreferringExactName(name);
    if (!record || !record->m_IsSynced) return false;
    table = record->m_SQLiteTableName;
  }
  bool exists = false;
  return SUCCEEDED(LocalTableExists(table, exists)) && exists;
}

HRESULT VettorDataManager::GetTableInfo(TextView table,
                                        std::vector<VettorColumnDescription>& columns) const {
  bool exists = false;
  if (FAILED(LocalTableExists(table, exists))) return E_FAIL;
  if (!exists) return kErrorTableNotFound;
  std::shared_ptr<VettorSelectCursor> cursor;
  if (FAILED(
          m_SQLiteWrapper->SelectPragma(u"PRAGMA table_info(" + Literal(table) + u")", cursor))) {
    return E_FAIL;
  }
  for (;;) {
    const HRESULT step = cursor->Next();
    if (step == S_FALSE) return S_OK;
    if (step != S_OK) return step;
    if (cursor->ColumnCount() < 3) return E_FAIL;
    int32_t id = 0;
    BString name, type;
    cursor->GetInteger(0, &id);
    cursor->GetString(1, &name);
    cursor->GetString(2, &type);
    columns.emplace_back(id, std::move(name), std::move(type));
  }
}

HRESULT VettorDataManager::CreateTable(const BString& table,
                                       const std::vector<ColumnDeclaration>& columns) {
  std::vector<std::pair<String, TextView>> declared;
  for (const auto& [name, type] : columns) {
    declared.emplace_back(name, VettorUtilities::GetSQLiteTypeName(type));
  }
  return RunCreateTable(m_SQLiteWrapper, table.View(), declared);
}

HRESULT VettorDataManager::CreateTableFromFieldTypes(
    TextView table, const std::vector<ColumnCodeDeclaration>& columns) {
  std::vector<std::pair<String, TextView>> declared;
  for (const auto& [name, code] : columns) declared.emplace_back(name, DeclaredTypeOfCode(code));
  return RunCreateTable(m_SQLiteWrapper, table, declared);
}

HRESULT VettorDataManager::CreateIndex(TextView datasetOrTable, TextView indexName,
                                       std::vector<String>& columns) {
  const auto record = FindDataManagerRecord(BString(datasetOrTable));
  const String table = record ? record->m_SQLiteTableName : String(datasetOrTable);
  bool exists = false;
  if (FAILED(LocalTableExists(table, exists)) || !exists) return kErrorTableNotFound;
  if (columns.empty() && record) {
    std::unordered_set<String> seen;
    for (const auto& [ruleId, fields] : record->m_RuleFields) {
      for (const auto& field : fields) {
        if (seen.insert(field.name).second) columns.push_back(field.name);
      }
    }
  }
  String sql = u"CREATE INDEX IF NOT EXISTS " + Name(indexName) + u" ON " + Name(table) + u" (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += u", ";
    sql += Name(columns[i]);
  }
  sql += u")";
  return m_SQLiteWrapper->ExecuteSQL(sql);
}

HRESULT VettorDataManager::DropTable(const BString& table) {
  if (!m_SQLiteWrapper) return kErrorNotInitialized;
  return m_SQLiteWrapper->ExecuteSQL(u"DROP TABLE IF EXISTS " + Name(table.View()));
}

HRESULT VettorDataManager::InsertRows(const BString& table, const std::vector<Row>& rows) {
  bool exists = false;
  if (FAILED(LocalTableExists(table.View(), exists))) return E_FAIL;
  if (!exists) return kErrorTableNotFound;
  const String quoted = Name(table.View());
  if (FAILED(m_SQLiteWrapper->BeginTransaction())) return E_FAIL;
  // The store keeps no journal, so a failed insert can't be rolled back: the rows that this call
  // added are deleted by their row ids instead, which a row's own key may have set below others.
  std::vector<int64_t> added;
  const auto fail = [&](HRESULT code) {
    constexpr size_t kBatch = 1000;
    for (size_t first = 0; first < added.size(); first += kBatch) {
      BString ids;
      KivCoreUtil::GetInClauseWithObjectIDs(
          u"rowid",
          std::span<const int64_t>(added.data() + first, std::min(kBatch, added.size() - first)),
          &ids);
      m_SQLiteWrapper->ExecuteSQL(u"DELETE FROM " + quoted + u" WHERE " + String(ids.View()));
    }
    m_SQLiteWrapper->CommitTransaction();
    return code;
  };
  std::shared_ptr<VettorInsertCursor> cursor;
  if (FAILED(m_SQLiteWrapper->CreateInsertCursor(table.View(), cursor))) return fail(E_FAIL);
  for (const auto& row : rows) {
    for (size_t p = 0; p < row.size(); ++p) {
      if (static_cast<int32_t>(p) >= cursor->ParameterCount()) return fail(E_FAIL);
      if (FAILED(BindValue(*cursor, static_cast<int32_t>(p), row[p]))) return fail(E_FAIL);
    }
    if (const HRESULT inserted = cursor->InsertRow(); FAILED(inserted)) return fail(inserted);
    added.push_back(m_SQLiteWrapper->Connection().LastInsertedId());
  }
  cursor.reset();
  return FAILED(m_SQLiteWrapper->CommitTransaction()) ? E_FAIL : S_OK;
}

HRESULT VettorDataManager::ReadTableRows(const BString& table,
                                         const std::vector<int32_t>& fieldTypes,
                                         std::vector<std::vector<Variant>>& rows,
                                         const std::vector<BString>& columnNames) {
  bool exists = false;
  if (FAILED(LocalTableExists(table.View(), exists))) return E_FAIL;
  if (!exists) return kErrorTableNotFound;
  std::vector<int32_t> positions;
  if (columnNames.empty()) {
    for (size_t i = 0; i < fieldTypes.size(); ++i) positions.push_back(static_cast<int32_t>(i));
  } else {
    if (columnNames.size() != fieldTypes.size()) return E_INVALIDARG;
    std::vector<VettorColumnDescription> columns;
    if (FAILED(GetTableInfo(table.View(), columns))) return E_FAIL;
    for (const auto& name : columnNames) {
      int32_t position = static_cast<int32_t>(columns.size());
      for (size_t c = 0; c < columns.size(); ++c) {
        if (EqualsNoCase(std::get<1>(columns[c]).View(), name.View())) {
          position = static_cast<int32_t>(c);
          break;
        }
      }
      positions.push_back(position);
    }
  }
  std::shared_ptr<VettorSelectCursor> cursor;
  if (FAILED(m_SQLiteWrapper->Select(u"Select * FROM " + Name(table.View()), cursor)))
    return E_FAIL;
  for (;;) {
    const HRESULT step = cursor->Next();
    if (step == S_FALSE) return S_OK;
    if (step != S_OK) return step;
    std::vector<Variant> values;
    for (size_t i = 0; i < fieldTypes.size(); ++i) {
      const int32_t position = positions[i];
      if (position < 0 || position >= cursor->ColumnCount()) return E_FAIL;
      switch (fieldTypes[i]) {
        case qeltFieldTypeSmallInteger:
        case qeltFieldTypeInteger:
        case qeltFieldTypeOID: {
          int64_t value = 0;
          cursor->GetInteger64(position, &value);
          values.emplace_back(value);
          break;
        }
        case qeltFieldTypeSingle:
        case qeltFieldTypeDouble:
        case qeltFieldTypeDate: {
          double value = 0;
          cursor->GetDouble(position, &value);
          values.emplace_back(value);
          break;
        }
        case qeltFieldTypeString:
        case qeltFieldTypeGUID:
        case qeltFieldTypeGlobalID: {
          BString text;
          cursor->GetString(position, &text);
          values.emplace_back(std::move(text));
          break;
        }
        default:
          return E_FAIL;
      }
    }
    rows.push_back(std::move(values));
  }
}

HRESULT VettorDataManager::SelectRows(TextView tableOrDataset,
                                      std::shared_ptr<VettorSelectCursor>& cursor,
                                      TextView whereClause, const std::vector<String>& columns) {
  cursor.reset();
  String table(tableOrDataset);
  bool exists = false;
  LocalTableExists(table, exists);
  if (!exists) {
    table = String(GetSQLiteTableName(BString(tableOrDataset)).View());
    if (!table.empty()) LocalTableExists(table, exists);
  }
  if (!exists) return kErrorTableNotFound;
  String sql = u"Select ";
  if (columns.empty()) sql += u"*";
  bool any = false;
  for (const auto& column : columns) {
    if (column.empty()) continue;
    if (any) sql += u", ";
    sql += Name(column);
    any = true;
  }
  sql += u" FROM " + Name(table);
  if (!whereClause.empty()) sql += u" WHERE " + String(whereClause);
  return FAILED(m_SQLiteWrapper->Select(sql, cursor)) ? E_FAIL : S_OK;
}

HRESULT VettorDataManager::Select(const BString& sql, std::shared_ptr<VettorSelectCursor>& cursor) {
  if (!m_SQLiteWrapper) return kErrorNotInitialized;
  return m_SQLiteWrapper->Select(sql.View(), cursor);
}

HRESULT VettorDataManager::ExecuteSql(const BString& sql) const {
  if (!m_SQLiteWrapper) return kErrorNotInitialized;
  return m_SQLiteWrapper->ExecuteSQL(sql.View());
}

VettorRelationshipRuleTables VettorDataManager::GetRelationshipRuleInfo(
    const BString& dataset, const BString& relationshipClass) {
  VettorRelationshipRuleTables tables;
  const auto record = FindDataManagerRecord(dataset);
  if (!record) return tables;
  for (const auto& [name, info] : record->GetRelationshipClassCache()) {
    if (!EqualsNoCase(name, relationshipClass.View())) continue;
    const auto withSubtype = [](const String& key, bool hasSubtype, const String& subtypeField) {
      return hasSubtype ? String(key + u"," + subtypeField) : key;
    };
    tables.TableFields.emplace_back(
        info.OriginClassName,
        withSubtype(info.OriginPrimaryKey, info.OriginHasSubtype, info.OriginSubtypeFieldName));
    if (info.Cardinality == qeltRelCardinalityManyToMany) {
      tables.TableFields.emplace_back(
          info.DestinationClassName,
          withSubtype(info.DestinationPrimaryKey, info.DestinationHasSubtype,
                      info.DestinationSubtypeFieldName));
      tables.TableFields.emplace_back(name,
                                      info.OriginForeignKey + u"," + info.DestinationForeignKey);
    } else {
      tables.TableFields.emplace_back(info.DestinationClassName,
                                      withSubtype(info.OriginForeignKey, info.DestinationHasSubtype,
                                                  info.DestinationSubtypeFieldName));
    }
    tables.Cardinality = info.Cardinality;
    tables.DestinationClassName = info.DestinationClassName;
    tables.RelationshipClassName = name;
    break;
  }
  return tables;
}

std::unordered_map<String, String> VettorDataManager::GetDuplicateValueQueryExpressions(
    const BString& dataset, const BString& fields) {
  std::unordered_map<String, String> queries;
  const auto record = FindDataManagerRecord(dataset);
  if (!record) return queries;
  for (const String& item : VettorUtilities::SplitNameList(fields.View())) {
    const String field = ToLower(item);
    queries[field] = record->GetDuplicateValueQuery(field);
  }
  return queries;
}

bool VettorDataManager::EditorTrackingFieldNames(const String& table,
                                                 std::unordered_set<String>& names) const {
  const IWorkspaceCatalogManagerImplPtr catalogs(m_Workspace);
  ICatalogDatasetPtr catalog;
  if (!catalogs || FAILED(catalogs->get_VornastCatalog(&catalog)) || !catalog) return false;
  const ICatalogSearchPtr search(catalog);
  if (!search) return false;
  ICatalogItemPtr item;
  if (FAILED(search->GetItemByName(kFeatureClassItemType, table, &item)) || !item) {
    item = nullptr;
    if (FAILED(search->GetItemByName(kTableItemType, table, &item)) || !item) return false;
  }
  IUnknownPtr definition;
  if (FAILED(item->get_Definition(&definition)) || !definition) return false;
  if (const IDEEditorTrackingPtr tracking{definition}) {
    for (const auto getter :
         {&IDEEditorTracking::get_CreatorFieldName, &IDEEditorTracking::get_CreatedAtFieldName,
          &IDEEditorTracking::get_EditorFieldName, &IDEEditorTracking::get_EditedAtFieldName}) {
      BString name;
      (tracking.Get()->*getter)(&name);
      if (!name.empty()) names.insert(ToLower(name.View()));
    }
  }
  return true;
}

std::vector<String> VettorDataManager::GetJoinQueryFieldsForTable(TextView dataset,
                                                                  const BString& fields,
                                                                  bool allColumns) const {
  std::vector<String> result;
  const BString table = GetSQLiteTableName(BString(dataset));
  const auto record = FindDataManagerRecord(BString(dataset));
  if (table.empty() || !record) return result;
  std::unordered_set<String> excluded;
  for (const String& name : record->GetGlobalIDRuleFieldNames()) excluded.insert(ToLower(name));
  if (!EditorTrackingFieldNames(String(dataset), excluded)) return result;
  BString area, length;
  if (FAILED(record->GetAreaAndLengthFieldNames(&area, &length))) return result;
  if (!area.empty()) excluded.insert(ToLower(area.View()));
  if (!length.empty()) excluded.insert(ToLower(length.View()));

  std::vector<String> requested;
  for (const String& item : VettorUtilities::SplitNameList(fields.View())) {
    requested.push_back(ToLower(item));
  }
  if (!allColumns) {
    for (const String& name : requested) {
      if (!excluded.contains(name)) result.push_back(name);
    }
    return result;
  }
  for (const String& name : requested) excluded.erase(name);
  std::vector<std::pair<String, String>> columns;
  if (!m_SQLiteWrapper || FAILED(m_SQLiteWrapper->GetFields(table.View(), columns))) return {};
  for (const auto& [name, type] : columns) {
    const String lower = ToLower(name);
    if (!c_StagedFixedColumnNames.contains(lower) && !excluded.contains(lower)) {
      result.push_back(lower);
    }
  }
  return result;
}

}  // namespace morvath
