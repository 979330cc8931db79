#pragma once

// The data manager of a data-quality run: a private SQLite store of its own, in which the rows
// that the run's rules read are staged, and one record per dataset that a rule reads. It is used
// from one thread and takes no locks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/linearref/repositories/field_info.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/features/feature_collection.h"
#include "morvath/quality/features/rule_index.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "morvath/quality/store/local_store.h"

namespace morvath {

/// One column of a local table: its position, its name and its declared type.
using VettorColumnDescription = VettorLocationReferencing::VettorColumnDescription;

/// The lower-case names of the columns that every staged table has, which are never join fields.
inline const std::unordered_set<String> c_StagedFixedColumnNames{
    u"objectid",     u"globalid",        u"minx", u"maxx", u"miny", u"maxy", u"geometry",
    u"geometrytype", u"validationstatus"};

/// The setting that keeps the local store's file after a run when it is not 0.
inline constexpr char16_t kLeaveSqliteDBSetting[] = u"LeaveSqliteDB";
inline constexpr char16_t kLeaveSqliteDBKey[] = u"Software\\QELT\\Vornast";

/// What a relationship rule needs staged: each table with its comma-separated key fields.
struct VettorRelationshipRuleTables {
  std::vector<std::pair<String, String>> TableFields;
  int32_t Cardinality = 0;
  String DestinationClassName;
  String RelationshipClassName;
};

/// A row that a rule's query expression selected among the rows that await validation.
struct VettorRuleRowKey {
  int32_t ruleId = 0;
  int64_t objectId = 0;
  GUID globalId{};
};

class VettorDataManager {
 public:
  /// Rule id -> the rule's query expression, written against the dataset's own fields.
  using RuleExpressions = std::unordered_map<int32_t, BString>;
  /// Dataset name -> record, in the order of the names' code units.
  using RecordMap = std::map<String, VettorDataManagerRecordPtr>;
  /// A column to create: its name and the type of the field that it holds.
  using ColumnDeclaration = std::pair<String, qeltFieldType>;
  /// A column to create by its code: 0 and 5 integer, 1 real, 2 and 4 text, 3 blob.
  using ColumnCodeDeclaration = std::pair<String, int32_t>;
  /// One value of a row to insert: the member of the variant that the field type selects is used,
  /// whatever the variant's own tag says.
  using RowValue = std::pair<Variant, qeltFieldType>;
  using Row = std::vector<RowValue>;

  VettorDataManager();
  VettorDataManager(const VettorDataManager&) = delete;
  VettorDataManager& operator=(const VettorDataManager&) = delete;
  /// Closes the store and removes its file, as `Shutdown` does, for a run that ended without it.
  ~VettorDataManager();

  /// Opens a new local store and makes one record for each dataset of the array (elements that
  /// offer IDataset), and tells each record which rules read it. One of the selection sets (whose
  /// elements offer ISelectionSet) and the envelope must be given. E_INVALIDARG without datasets
  /// or without both; E_FAIL when the store can't be opened, an element is no dataset or a
  /// dataset's rules can't be read.
  HRESULT Initialize(IArray* datasets, IArray* selectionSets, IEnvelope* envelope);
  /// Lets go of the records, closes the store and removes its file unless the setting
  /// "LeaveSqliteDB" keeps it. E_FAIL when the store can't be closed.
  HRESULT Shutdown();
  /// The selection set of the array whose table is the dataset, with a reference added; null
  /// and S_OK when there is none. E_INVALIDARG for a null array or dataset, E_POINTER for no out.
  static HRESULT FindSelectionSetForDataset(IArray* selectionSets, IUnknown* dataset,
                                            ISelectionSet** selectionSet);

  // Records.
  /// The record of the first name in key order that equals `name` without regard to case.
  VettorDataManagerRecordPtr FindDataManagerRecord(const BString& name) const;
  VettorDataManagerRecordPtr FindDataManagerRecordByDataSetId(int32_t id) const;
  /// The local table of the dataset: the record of that very name, else the first that equals
  /// it without regard to case; empty for none.
  BString GetSQLiteTableName(const BString& name) const;
  void GetDataManagerRecords(RecordMap& records) const { records = m_Records; }
  /// The path of the local store's file; empty while none is open.
  const String& DatabasePath() const { return m_DatabasePath; }
  /// The workspace of the staged datasets; null before `Initialize`.
  IWorkspace* Workspace() const { return m_Workspace.Get(); }

  // Facts of staged datasets.
  /// The record's dataset id as the result; E_INVALIDARG for no name, kErrorTableNotFound for no
  /// record.
  int32_t GetDatasetClassId(const BString& name) const;
  /// The dataset's geometry type and, when asked for, its spatial reference with a reference
  /// added. E_INVALIDARG for no name, kErrorNotInitialized, kErrorTableNotFound for no record.
  HRESULT GetDatasetTable(const BString& name, int32_t* shapeType,
                          ISpatialReference** spatialReference = nullptr) const;
  /// Appends the columns of the dataset's staged table, or of the local table of that name.
  HRESULT GetDatasetTableFields(const BString& name, bool isLocalTableName,
                                std::vector<VettorColumnDescription>& columns) const;
  /// Whether the dataset has rows inside the envelope that await validation. Each answer is kept
  /// for the life of the manager. E_INVALIDARG for no name or envelope, E_FAIL for no record or
  /// no dataset; the failure of the count.
  HRESULT DatasetHasDirtyFeatures(const BString& name, IEnvelope* envelope, bool& hasDirty);
  /// "(VALIDATIONSTATUS = 2) OR (VALIDATIONSTATUS = 3) OR ...": the rows that await validation.
  static HRESULT GetDirtyFeaturesWhereClause(BSTR* clause);

  // The local store. Names are written into the SQL as identifiers: bare when plain, quoted
  // otherwise. A where clause or SQL text is the caller's SQL.
  HRESULT CreateTable(const BString& table, const std::vector<ColumnDeclaration>& columns);
  HRESULT CreateTableFromFieldTypes(TextView table,
                                    const std::vector<ColumnCodeDeclaration>& columns);
  /// An index on the dataset's staged table, or on the local table of that name. With no columns
  /// on a dataset, the fields that its rules read, which are handed back.
  HRESULT CreateIndex(TextView datasetOrTable, TextView indexName, std::vector<String>& columns);
  HRESULT DropTable(const BString& table);
  /// Inserts the rows into every column of the table, in one transaction. On failure the rows
  /// that the call added are taken out again and its code is returned.
  HRESULT InsertRows(const BString& table, const std::vector<Row>& rows);
  /// Reads every row of the table: for each field type, the column at its position, or at the
  /// column of the name given for it. Integers read as VT_I8, reals as VT_R8, text as VT_BSTR.
  HRESULT ReadTableRows(const BString& table, const std::vector<int32_t>& fieldTypes,
                        std::vector<std::vector<Variant>>& rows,
                        const std::vector<BString>& columnNames = {});
  /// A cursor over the named columns (all for none) of the local table or of the dataset's
  /// staged table, with the where clause when it is not empty. kErrorTableNotFound when neither
  /// exists, E_FAIL when the query can't be prepared.
  HRESULT SelectRows(TextView tableOrDataset, std::shared_ptr<VettorSelectCursor>& cursor,
                     TextView whereClause, const std::vector<String>& columns);
  HRESULT Select(const BString& sql, std::shared_ptr<VettorSelectCursor>& cursor);
  HRESULT ExecuteSql(const BString& sql) const;
  /// Appends the columns of the local table. kErrorTableNotFound when there is none.
  HRESULT GetTableInfo(TextView table, std::vector<VettorColumnDescription>& columns) const;
  /// Whether the dataset is staged (flag clear), or the local table exists (flag set).
  bool TableExists(const BString& name, bool isLocalTableName) const;

  // Staged features.
  /// The features of the dataset that the rules select, staged on first use with the datasets
  /// related to it, one per object id, and in `index` which rule selected which. `role` is the
  /// role in which the dataset takes part in the rules: "primary" or "secondary". E_INVALIDARG
  /// for no name or no rules, kErrorNotInitialized, kErrorTableNotFound for no record or no table;
  /// the failures of staging and of the store.
  HRESULT ReadFeatures(const char16_t* name, ILongArray* ruleIds, VettorFeatureCollection& features,
                       VettorRuleIndex& index, BString role);
  /// The same for the features without a usable geometry.
  HRESULT ReadNullGeometryFeatures(const BString& name, ILongArray* ruleIds,
                                   VettorFeatureCollection& features, VettorRuleIndex& index,
                                   BString role);
  /// The rows that await validation that each rule's expression, with its subtype restriction,
  /// selects; the rows are staged once, for the expressions of the first call. Appends to
  /// `results`. E_INVALIDARG for no name or no rules, kErrorNotInitialized, kErrorTableNotFound
  /// for no record, or when an expression names a column that the dataset lacks.
  HRESULT ReadDRTFeatures(const BString& name, ILongArray* ruleIds,
                          const RuleExpressions& expressions,
                          std::vector<VettorRuleRowKey>& results);
  /// Writes the row's values at the field indexes into the insert's parameters from `first` on,
  /// each as its field type says; NULL for a null value. E_FAIL when a value can't be read or
  /// bound.
  static HRESULT BindRowValues(IRow* row, VettorInsertCursor& cursor,
                               const std::vector<int32_t>& indexes,
                               const std::vector<qeltFieldType>& types, int32_t first);

  // Queries that the SQL checks run on the store.
  /// The tables and key fields that a relationship rule of the dataset needs, for the
  /// relationship class of that name in any case. Empty when there is none.
  VettorRelationshipRuleTables GetRelationshipRuleInfo(const BString& dataset,
                                                       const BString& relationshipClass);
  /// For each field of the comma-separated list, lower-cased, the rows of the dataset's staged
  /// table whose value another row has too. Empty for a dataset without record.
  std::unordered_map<String, String> GetDuplicateValueQueryExpressions(const BString& dataset,
                                                                       const BString& fields);

  /// The lower-cased names of the requested fields of the dataset that a join may compare: not
  /// the Global IDs that its rules read, its editor-tracking fields or its area and length. With
  /// `allColumns`, every column of its staged table but those and the fixed ones, the requested
  /// names being allowed again. Empty when the dataset or its catalog item can't be found.
  std::vector<String> GetJoinQueryFieldsForTable(TextView dataset, const BString& fields,
                                                 bool allColumns) const;

  /// The connection to the local store; null before the first `Initialize` and after `Shutdown`.
  const std::shared_ptr<VettorSQLiteWrapper>& Store() const { return m_SQLiteWrapper; }

 private:
  bool IsInitialized() const { return !m_Records.empty() && m_Workspace && m_SQLiteWrapper; }
  /// The record of that very name, else of the first that equals it without regard to case.
  VettorDataManagerRecordPtr FindRecordPreferringExactName(const BString& name) const;
  /// Whether the local table exists; false without a store.
  HRESULT LocalTableExists(TextView table, bool& exists) const;
  /// Gives the record a local table name that no other record uses, without regard to case.
  void MakeLocalTableNameUnique(VettorDataManagerRecord& record) const;
  /// Closes the store and removes its file unless the setting keeps it.
  HRESULT CloseAndRemoveStore();
  /// The rules listed under the names of the datasets that they compare with, in the order in
  /// which the names were first listed.
  using SecondaryUses = std::vector<std::pair<String, std::vector<IGPAttributeRulePtr>>>;
  class RuleRegistration;
  HRESULT SyncTable(const String& name);
  HRESULT SyncNullGeometryTable(const String& name);
  HRESULT SyncAdditionalFeatures(const String& name);
  HRESULT SyncQueryExpressionTable(const BString& name, const RuleExpressions& expressions);
  /// Makes the table, fills it in one transaction and ends that transaction whatever happens;
  /// on failure the table goes again.
  HRESULT StageInTransaction(const String& table, const String& createSql,
                             const std::function<HRESULT(VettorInsertCursor&)>& fill);
  /// The filter with which a dataset's rows are searched: the validation envelope, projected into
  /// the dataset's spatial reference, for a feature class.
  IQueryFilterPtr StagingFilter(const VettorDataManagerRecord& record, HRESULT& result);
  HRESULT HasStatusColumn(TextView table, bool& exists) const;
  /// Adds the dataset's editor-tracking field names, lower-cased. False when its catalog item
  /// can't be read.
  bool EditorTrackingFieldNames(const String& table, std::unordered_set<String>& names) const;
  /// The rows of the record's selection, or of its whole dataset, that pass the filter.
  static HRESULT SearchSource(const VettorDataManagerRecord& record, IQueryFilter* filter,
                              ICursorPtr& cursor);
  HRESULT ReadStagedFeatures(const char16_t* name, ILongArray* ruleIds,
                             VettorFeatureCollection& features, VettorRuleIndex& index,
                             const BString& role, bool nullGeometry);
  HRESULT RegisterRulesOfDataset(IDataset* dataset, IArray* selectionSets,
                                 SecondaryUses& secondaryUses);
  /// Registers the rules listed under the dataset's name with its record, as compared with.
  void RegisterSecondaryUses(IDataset* dataset, const SecondaryUses& secondaryUses);

  std::shared_ptr<VettorSQLiteWrapper> m_SQLiteWrapper;
  IWorkspacePtr m_Workspace;
  RecordMap m_Records;
  String m_DatabasePath;
  IEnvelopePtr m_ValidationEnvelope;
  std::unordered_map<String, bool> m_DirtyFeaturesCache;
};

}  // namespace morvath
