#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/model/classes/class_record.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/relationships/keyset_table.h"
#include "morvath/storage/sqlite/schema/schema_locks.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "morvath/storage/sqlite/schema/table_directory.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
class FdbClass;
class RefusableWrite;
}  // namespace morvath

namespace morvath::sqlite {

class SqliteTable;

/// A workspace in one SQLite file: a local database whose names have no qualifiers, and whose user
/// is its administrator. Each object is one connection.
///
/// Each group of operations is defined in the file named above it.
class SqliteWorkspace
    : public Implements<FdbWorkspace, IWorkspaceStorageKind, IDatabaseConnectionInfo,
                        IWorkspaceDescription, IWorkspaceEditContext, IDatabaseSequences,
                        ITransactionRollbackImpl, IWorkspaceEdit2, IQueryClassWorkspace,
                        IKeysetProvider> {
 public:
  Database& Db() { return database_; }
  TableDirectory& Tables() { return tables_; }
  SchemaLocks& Locks() { return locks_; }
  /// How many times this connection has rolled back writes, in whole or to a savepoint: whatever
  /// was read before a change of it may be gone.
  int64_t Rollbacks() const { return rollbacks_; }

  // ---- sqlite_workspace.cpp

  HRESULT put_ConnectionProperties(IPropertySet* properties) override;
  HRESULT Create() override;
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT get_IsConnected(VARIANT_BOOL* connected) override;
  HRESULT IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* same) override;

  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_WorkspaceDescription(BSTR* description) override;
  using FdbWorkspace::get_Type;
  HRESULT get_Type(qeltWorkspaceType* type) override;
  HRESULT get_StorageKind(int32_t* kind) override;
  HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override;
  HRESULT Exists(VARIANT_BOOL* exists) override;
  HRESULT Rename(TextView name) override;
  HRESULT get_ConnectedDatabase(BSTR* database) override;
  HRESULT get_ConnectedUser(BSTR* user) override;
  HRESULT get_ConnectionDBMS(int32_t* code) override;
  HRESULT ConnectedAsDBA(VARIANT_BOOL* isAdministrator) override;
  /// In the item catalog, which keeps them with each class.
  HRESULT SupportsContingentValues(VARIANT_BOOL* supported) override;
  HRESULT get_UseGenericCursors(VARIANT_BOOL* use) override;
  HRESULT get_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                       IWorkspaceProperty** property) override;
  HRESULT put_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                       IWorkspaceProperty* property) override;
  HRESULT IsNetworkTable(TextView tableName, VARIANT_BOOL* isNetworkTable) override;
  HRESULT CreateRasterCatalogFromElement(IDataElement* element, TextView name, VARIANT_BOOL visible,
                                         IDataset** catalog) override;

  // ---- workspace/catalog_upgrade.cpp

  HRESULT get_CanUpgrade(VARIANT_BOOL* can) override;
  /// Brings an item catalog up to the newest release, step by step. A step that fails is rolled
  /// back, and leaves the catalog at the release before it.
  HRESULT Upgrade() override;

  // ---- workspace/transactions.cpp

  HRESULT ExecuteSQL(TextView statement) override;
  HRESULT get_InTransaction(VARIANT_BOOL* inTransaction) override;
  HRESULT StartTransaction() override;
  HRESULT CommitTransaction() override;
  HRESULT AbortTransaction() override;
  HRESULT PutBackOnRollback(IUnknown* owner, std::function<void()> putBack) override;
  HRESULT get_PutBackReach(uint64_t* reach) override;
  HRESULT PutBackOnRollbackCoveringLater(IUnknown* owner, std::function<void()> putBack) override;
  HRESULT ForgetPutBacks(IUnknown* owner) override;
  HRESULT BeginStep() override;
  HRESULT BeginStepAlone(uint64_t opened) override;
  HRESULT KeepStep() override;
  HRESULT TakeBackStep() override;
  HRESULT get_StepsBegun(uint64_t* begun) override;
  uint64_t StepsBegun() const { return stepsBegun_; }
  /// The number of the first step open; 0 when none is.
  uint64_t OutermostStep() const { return openSteps_.empty() ? 0 : openSteps_.front(); }

  HRESULT AcquireSchemaLock(TextView name, qeltSchemaLock lock) override;
  HRESULT FreeSchemaLock(TextView name) override;
  HRESULT AcquireSchemaLockFor(TextView name, qeltSchemaLock lock, const void* holder) override;
  HRESULT FreeSchemaLockOf(TextView name, const void* holder) override;
  HRESULT ForgetSchemaLocks(TextView name) override;
  HRESULT ChangeSchemaLockOf(TextView name, qeltSchemaLock lock, const void* holder) override;
  HRESULT RenameSchemaLock(TextView oldName, TextView newName) override;
  HRESULT GetCurrentSchemaLocks(TextView name, IEnumSchemaLockInfo** locks) override;
  HRESULT OpenSchemaLockSession() override;
  HRESULT CloseSchemaLockSession() override;
  HRESULT IsInSchemaLockSession(VARIANT_BOOL* inSession) override;

  // ---- workspace/edit_sessions.cpp

  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT UndoEditOperation() override;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT RedoEditOperation() override;
  HRESULT EnableUndoRedo() override;
  HRESULT DisableUndoRedo() override;
  HRESULT HasEdits(VARIANT_BOOL* hasEdits) override;
  /// No: the database computes statistics through its query classes.
  HRESULT get_RunsStatisticsAsQueryDefinitions(VARIANT_BOOL* queryDefinitions) override;
  HRESULT get_IsInEditOperation(VARIANT_BOOL* inOperation) override;
  /// Starts editing a class opened while a session is open.
  HRESULT JoinEditSession(IDatasetEditImpl& table);
  bool EditSessionUsesTable(TextView name) override;
  /// Null outside an edit session.
  EditJournal* Journal() const { return journal_.get(); }
  /// Writes the rows that the open classes keep pending, as a transaction of the caller's does
  /// before it begins: a rollback of a step of the workspace's own then can't take them.
  HRESULT FlushPendingRows();
  /// The rounds of `FlushPendingRows`, until no class keeps rows waiting, or a failure once too
  /// many rounds have gone by.
  HRESULT WritePendingRowsOfEveryClass();
  /// Whether an edited or updated class keeps rows waiting to be written.
  bool SomeClassKeepsRowsWaiting();
  /// Whether an open class pools its rows: it is edited or updated, or its spatial cache is
  /// active. What such a class queues or mirrors, no rollback of storage takes back.
  bool SomeClassPoolsRows();
  /// Whether the database has a trigger, as read after the last change of the schema.
  bool HasTriggers();
  /// Drops the rows that the open classes keep pending or hold, which a rollback has made stale.
  /// A class that the edit session edits is passed over, unless `edited`: for a rollback within
  /// the session of a write that wrote every class's waiting rows before it began, whose lists
  /// then hold only what it queued; the rows whose deletion such a class noted then say what
  /// storage holds again. An edited class keeps knowing the rows that it let go of, and another,
  /// while the transaction is still open, keeps them known to it, for a later rollback.
  void ForgetRowsOfRollback(bool edited = false);
  /// Before a rollback of the edit session, or with `withinOperation` of its open operation: each
  /// edited class is to have the rows that it holds and that were written within it read again,
  /// once the rollback has taken back what they say.
  void ReadAgainAfterSessionRollback(bool withinOperation);
  /// Empties the pools of the open classes, which hold again only the rows that wait: a step taken
  /// back within which a rollback emptied them leaves the rows fetched since saying what storage
  /// no longer holds. The rows whose deletion an edited class noted say what storage holds again,
  /// and it keeps knowing the rows that it let go of; another keeps them known to the transaction.
  void PoolOnlyWaitingRows();
  /// The ids of the rows that the open operation wrote in each edited class that pools its rows,
  /// as its own copies tell them, leaving out the classes of none.
  std::vector<std::pair<SqliteTable*, std::vector<int64_t>>> WrittenInOperation();
  /// After a step of the session was taken back, which may have taken back a switch of undo made
  /// within it: the workspace and its edited classes keep undo as the journal does again.
  void KeepUndoAsJournalDoes();
  /// Has no open class read again the rows that the rollback of a step, or of failed work of the
  /// module's own, took back: the write that owns the step, or the work, puts them back.
  void ForgetRowsToReadAgain();
  /// Has the next commit, which ends the batch of deferred writes, tell every open class to forget
  /// what it noted of the writes in the batch (`ObjectPool::ForgetBatchNotes`).
  void ForgetBatchNotesAtCommit() { batchNoted_ = true; }
  /// Within a transaction, after a statement of the caller's that changed rows or the schema, which
  /// touched what `use` tells: a rollback that takes it back has every class that pools rows then
  /// of the tables that it, its triggers or its keys' actions wrote, opened since too, ask storage
  /// about every row that it holds; every such class, where it changed the schema.
  void NoteRowsThatAStatementMayHaveInserted(const TableUse& use);
  /// After a statement of the caller's that changed rows or the schema, which touched what `use`
  /// tells, and may have deleted rows of the classes whose tables it, its triggers or its keys'
  /// actions wrote: each such class in update mode lets go of the
  /// rows that it pools and that storage no longer holds, and asks storage before it takes a store
  /// of an object that it does not pool; each such class that an edit session edits tells the
  /// objects of those rows that they are deleted.
  void TellUpdatedClassesOfStatement(const TableUse& use);
  /// What a statement that wrote the table of `owner`, of that hash, does to its rows beyond
  /// deleting some: changes them, inserting some among them, and places them anew, inserting or
  /// giving them other shapes or ids.
  struct StatementChanges {
    bool changesRows = false;
    bool placesRows = false;
  };
  static StatementChanges ChangesOfStatement(SqliteTable& owner, const TableUse& use,
                                             uint64_t table);
  /// While a class is in update mode, or an edit session is open, and the database has a trigger
  /// or a foreign key with an action, either of which may delete rows of any class as a write of
  /// another runs: has the connection note the rows so deleted, and each class that pools rows
  /// told of those of its own as each statement ends. Asked again as either may change, and as a
  /// transaction begins on a schema changed since, as by another connection, while a class pools;
  /// otherwise the connection notes nothing.
  void FollowTriggeredDeletions();
  /// Notes that rows of `table` went into storage from `id` on, within the open transaction: a
  /// rollback that takes them back has the class ask storage about the rows that it holds of those
  /// ids and higher. False, noting nothing, outside a transaction.
  bool NoteInserted(FdbClass& table, int64_t id);
  /// Whether a put-back would be kept now.
  bool KeepsPutBacks() const;
  /// How many put-backs the open transaction keeps: what it holds in memory grows with them.
  size_t PutBacksKept() const { return putBacks_.size(); }

  // ---- workspace/dialect.cpp

  HRESULT QualifyTableName(TextView database, TextView owner, TextView table,
                           BSTR* fullName) override;
  HRESULT QualifyColumnName(TextView table, TextView column, BSTR* fullName) override;
  HRESULT ParseTableName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table) override;
  HRESULT ParseColumnName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table,
                          BSTR* column) override;
  HRESULT GetFunctionName(qeltSQLFunctionName function, BSTR* name) override;
  HRESULT GetSpecialCharacter(qeltSQLSpecialCharacters kind, BSTR* character) override;
  HRESULT GetSupportedPredicates(int32_t* predicates) override;
  HRESULT GetSupportedClauses(int32_t* clauses) override;
  HRESULT GetIdentifierCase(VARIANT_BOOL* caseSensitive) override;
  HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL* caseSensitive) override;
  HRESULT GetStringComparisonCase(VARIANT_BOOL* caseSensitive) override;
  HRESULT GetKeywords(IEnumBSTR** keywords) override;
  HRESULT GetInvalidCharacters(BSTR* characters) override;
  HRESULT GetInvalidStartingCharacters(BSTR* characters) override;
  HRESULT FormatDatetime(const VARIANT& date, qeltSQLDatetimeType type, BSTR* literal) override;
  HRESULT FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                  BSTR* literal) override;
  HRESULT GetOperator(qeltSQLOperator op, BSTR* text) override;
  HRESULT GetSQLInfo(qeltSQLInfo info, VARIANT* answer) override;
  HRESULT GetSystemTableName(TextView baseName, BSTR* name) override;
  HRESULT GetFullyQualifiedName(TextView name, BSTR* qualifiedName) override;
  HRESULT IsConnectedUser(TextView owner, VARIANT_BOOL* isConnectedUser) override;
  HRESULT GetUpperCaseFunction(BSTR* name) override;

  // ---- workspace/tables.cpp

  HRESULT OpenTable(TextView name, ITable** table) override;
  HRESULT CreateTable(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                      TextView configKeyword, ITable** table) override;
  HRESULT CreateSystemTable(TextView name, IFields* fields, TextView configKeyword,
                            ITable** table) override;
  HRESULT DeleteDBMStable(TextView qualifiedName) override;
  HRESULT HasTable(TextView qualifiedName, VARIANT_BOOL* exists) override;
  HRESULT GetTableIndexes(TextView name, IIndexes** indexes) override;
  HRESULT GetStorageTableNames(VARIANT_BOOL ownedOnly, IEnumDatasetName** names) override;
  HRESULT AnalyzeTable(TextView tableName) override;
  /// A table's columns, ready for its values to be read and written.
  HRESULT DescribeTable(TextView name, TableSchema& schema);
  /// Gives `column` of `table` the codec of a feature class's shapes, on the grids of its spatial
  /// reference. S_FALSE, and `column` as it was, when it holds no feature class's shapes.
  HRESULT DescribeStoredShapes(TextView table, Column& column);
  /// A name object of the class `nameClass` for a dataset of this workspace.
  HRESULT MakeDatasetName(const GUID& nameClass, TextView name, IDatasetName** datasetName);
  /// Makes a feature class just opened a member of the feature dataset that holds it, so that it
  /// tells its dataset, and the open dataset hears of its renaming and deletion.
  void JoinFeatureDataset(TextView name, ITable* table);
  /// The name of the feature dataset that holds a class; S_FALSE when none does.
  HRESULT ParentDatasetOf(TextView name, BSTR* datasetName);
  /// As OpenTable, for the feature dataset that makes the object of one of its members: the class
  /// is not handed to its dataset, which takes it in itself.
  HRESULT OpenTableForDataset(TextView name, ITable** table);

  // ---- cursors/query_def.cpp

  HRESULT CreateQueryDef(IQueryDef** queryDef) override;
  /// The SELECT statement that one of this workspace's query definitions runs.
  HRESULT StatementOfQueryDef(IQueryDef* queryDef, String* statement);

  // ---- workspace/object_classes.cpp

  /// Opens a table as the object class that it is registered as, or else as a plain table.
  HRESULT OpenStoredTable(TextView name, ITable** table);
  /// The record of the object class that a table is registered as, from the item catalog or the
  /// older system tables; S_FALSE when it is not registered. The catalog definition comes only
  /// from the catalog, the stored properties of the extension only from the older tables. The
  /// record of a feature class carries its kind of features.
  HRESULT ReadClassRecord(TextView name, bool isFeatureClass, IObjectClassRecord** record,
                          IDataElement** definition, VARIANT* extensionProperties);
  HRESULT OpenFeatureClass(TextView name, IFeatureClass** featureClass) override;
  HRESULT CreateObjectClass(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                            ITable** table);
  HRESULT CreateFeatureClass(TextView name, IFields* fields, IUID* classId, IUID* extensionClassId,
                             qeltFeatureType featureType, TextView shapeFieldName,
                             TextView configKeyword, IFeatureClass** featureClass) override;
  HRESULT CreateTableFromElement(IDataElement* element, TextView name, VARIANT_BOOL visible,
                                 ITable** table) override;
  HRESULT CreateFeatureClassFromElement(IDataElement* element, TextView name, VARIANT_BOOL visible,
                                        const GUID& parentId,
                                        IFeatureClass** featureClass) override;
  /// Makes a feature class's tree and record of its shapes, and gives it the id of its spatial
  /// reference. Must run inside a transaction.
  HRESULT CreateShapeTables(ShapeColumn& shapes, ISpatialReference* spatialReference);
  /// Makes the table that `element` describes, and its catalog item, and opens it. The table's
  /// own record and the element's fields must have been checked.
  /// Makes a table whose geometry field has the tree and record of its shapes, as a feature class
  /// has them, without registering it: whoever creates it writes the class's records.
  HRESULT CreateShapedTable(TextView name, IFields* fields);
  /// The catalog path under which a new class goes: its feature dataset's, or the root folder's.
  HRESULT ParentPathOf(const GUID& parentId, BSTR* path);
  /// Names `element` and puts its catalog path under the parent item, or the root folder for none.
  HRESULT PlaceElement(IDataElement* element, TextView name, const GUID& parentId);
  HRESULT CreateClassFromElement(IDEKivTable& element, TextView name, const Columns& columns,
                                 VARIANT_BOOL visible, ShapeColumn* shapes,
                                 ISpatialReference* spatialReference, ITable** table,
                                 const GUID& parentId = {});

  // ---- workspace/spatial_references.cpp

  HRESULT CreateSpatialReference(ISpatialReference* spatialReference, int32_t* id) override;
  HRESULT ReadSpatialReference(int32_t id, ISpatialReference** spatialReference) override;

  // ---- workspace/feature_datasets.cpp

  HRESULT OpenFeatureDataset(TextView name, IFeatureDataset** dataset) override;
  HRESULT CreateFeatureDataset(TextView name, ISpatialReference* spatialReference,
                               IFeatureDataset** dataset) override;
  HRESULT CreateFeatureDatasetFromElement(IDataElement* element, TextView name,
                                          VARIANT_BOOL visible, IFeatureDataset** dataset) override;
  HRESULT OpenFeatureQuery(TextView name, IQueryDef* queryDef, IFeatureDataset** dataset) override;
  HRESULT OpenTopology(TextView name, ITopology** topology) override;
  /// Tells the extensions of a dataset just created, unless a feature dataset is creating it as its
  /// member: that one tells of it itself, once the member is there to stay.
  void AnnounceCreated(IDataset* dataset);
  /// Inside a caller's transaction that is then rolled back, storage keeps nothing of a dataset
  /// just created: its open object then forgets itself, so that no open of its name finds it.
  void RetireOnRollback(IDataset* created);
  /// The same for a table, a feature dataset or a relationship class just opened, once the object
  /// made with it is gone, when the open transaction made it or gave it its name by a rename: a
  /// rollback to before that takes it, or its name, away from it too.
  void RetireOnRollbackIfMadeMeanwhile(TextView name, IDataset* opened);
  /// A dataset that a rename in the open transaction gave its name, which a rollback to before the
  /// rename takes back, whatever object renamed it.
  void NoteRenamed(TextView newName);
  /// Retires the classes that a feature dataset opened, as a rollback retires the dataset: they
  /// answer that they are deleted, and leave the workspace and the dataset.
  void RetireMembersOf(IDataset* dataset);
  /// A retired class that a feature dataset opened stays registered, and the dataset would hand it
  /// out: it leaves both. Nothing for a class outside a feature dataset.
  void LetGoOfRetiredMember(IDataset* retired);
  /// A feature dataset or a relationship class renamed is noted, as a table is when its stored
  /// table is.
  HRESULT BroadcastDatasetRenamed(IDataset* dataset, TextView oldName, TextView newName) override;
  /// Holds back the news of the members that a feature dataset creates, while it lives.
  class MemberCreation {
   public:
    explicit MemberCreation(SqliteWorkspace& workspace) : workspace_(workspace) {
      ++workspace_.membersInCreation_;
    }
    ~MemberCreation() { --workspace_.membersInCreation_; }
    MemberCreation(const MemberCreation&) = delete;
    MemberCreation& operator=(const MemberCreation&) = delete;

   private:
    SqliteWorkspace& workspace_;
  };

  // ---- workspace/relationship_classes.cpp

  HRESULT OpenRelationshipClass(TextView name, IRelationshipClass** relationshipClass) override;
  HRESULT CreateRelationshipClassFromElement(IDataElement* element, TextView name,
                                             VARIANT_BOOL visible, const GUID& parentId,
                                             IRelationshipClass** relationshipClass) override;
  HRESULT OpenRelationshipQuery(IRelationshipClass* relationshipClass, VARIANT_BOOL joinForward,
                                IQueryFilter* filter, ISelectionSet* selection,
                                TextView targetColumns, ITable** table) override;

  // ---- relationships/keyset_provider.cpp

  HRESULT NewKeysetID(int32_t* keysetId) override;
  HRESULT get_KeysetTable(ITable** table) override;
  KeysetGroups& Keysets() { return keysets_; }

  // ---- workspace/dataset_lists.cpp

  HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) override;
  HRESULT get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) override;
  HRESULT get_FeatureClassNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT get_RelationshipClassNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT get_GeometricNetworkNames(IDatasetName* parent, IEnumDatasetName** names) override;
  HRESULT AddStoragePrivateNames(NameSet& names) override;
  /// Appends the names of a kind, in the feature dataset `parent` or, when that is empty, at the
  /// top of the workspace.
  HRESULT ListDatasetNames(TextView parent, qeltDatasetType type,
                           std::vector<IDatasetNamePtr>& list);
  HRESULT ListMembers(IDatasetName* parent, qeltDatasetType type, IEnumDatasetName** names);

  // ---- workspace/sequences.cpp

  HRESULT CreateSequence(TextView name, int32_t start, int32_t increment) override;
  HRESULT DeleteSequence(TextView name) override;
  HRESULT SequenceExists(TextView name, VARIANT_BOOL* exists) override;
  HRESULT GetSequence(TextView name, ISequence** sequence) override;
  HRESULT get_Sequences(IEnumSequence** sequences) override;
  HRESULT NextSequenceValue(TextView name, int32_t* value) override;

  // ---- workspace/query_classes.cpp
  // A table computes its statistics itself, so the statistics need no query class.

  HRESULT GetQueryDescription(TextView statement, IUnknown** description) override;
  HRESULT CheckDatasetName(TextView name, IUnknown* description, BSTR* validName) override;
  HRESULT OpenQueryClass(TextView name, IUnknown* description, ITable** table) override;
  HRESULT GetColumns(TextView tableName, IStringArray** names, IStringArray** typeNames,
                     IVariantArray** nullable, ILongArray** sizes, ILongArray** precisions,
                     ILongArray** scales) override;

  // ---- workspace/cache_staleness.cpp

  HRESULT AreSchemaCachesStale(const SchemaCacheList& caches, VARIANT_BOOL* stale) override;
  HRESULT RefreshSchemaCaches(const SchemaCacheList& caches) override;

 protected:
  void FinalRelease() override { CloseConnection(); }

 private:
  /// Closes the file. An edit session still open ends unsaved, its classes left untold.
  HRESULT CloseConnection();
  /// Retires each open table that another connection changed while this one was not connected, and
  /// those that relationship classes retired meanwhile relate; then what was kept for the
  /// comparison goes.
  HRESULT RetireTablesChangedMeanwhile();
  /// Has each open table keep what the system tables say of it, for that comparison.
  void KeepStoredRecordsOfOpenTables();
  /// Retires each open relationship class whose records another connection changed while this one
  /// was not connected, as one deleted is retired, and notes the names of the classes it relates.
  HRESULT RetireRelationshipClassesChangedMeanwhile();
  /// What the system tables say of a relationship class, as one text: its catalog item and the
  /// links that name it, or its record among the relationship classes.
  HRESULT ReadStoredRecords(IRelationshipClass* relationshipClass, std::string& records);
  String Path();
  std::chrono::milliseconds BusyTimeout() const;

  // ---- workspace/system_tables.cpp

  /// Makes the system tables of a new workspace, as `kSchemaProperty` asks.
  HRESULT CreateSchema(TextView form);
  HRESULT CreateCatalogSchema();
  /// Records the shape column of the catalog's table of items, so that it opens as a feature class.
  HRESULT RecordItemShapes();
  HRESULT CreatePerKindSchema();

  // ---- workspace/edit_sessions.cpp

  HRESULT ForEachEditedClass(HRESULT (IDatasetEditImpl::*step)());
  /// Passes a step that has already changed the file to every class, whatever one answers; the
  /// first failure is returned.
  HRESULT TellEachEditedClass(HRESULT (IDatasetEditImpl::*step)());
  /// Refuses unless a session is open, with an operation open or not as `inOperation` says.
  HRESULT CheckEditing(bool inOperation) const;
  /// Refuses what would end or begin a transaction, an edit session or a savepoint of the caller's
  /// while a write of the workspace that may still be refused is under way: its step would end
  /// with it, or its end would take back what the caller was told was done; and before the step
  /// has begun, the call's flush would begin it, or write what the write is writing.
  HRESULT RefuseWithinRefusableWrite();
  /// Begins the steps of the writes under way that may still be refused, so that an operation
  /// begun now lies within them, and one that began before them is told apart.
  HRESULT BeginStepsOfRefusableWrites();
  /// After a failure to end a step: when the transaction has ended, so have the steps. Those of a
  /// transaction that SQLite took back stay open until each is taken back, which ends it.
  void ForgetStepsIfEnded();
  /// Takes back a step of a transaction that SQLite took back: nothing of it is stored. The step
  /// that began the transaction alone ends it too, so that the connection is in none.
  HRESULT TakeBackLostStep();
  /// After the step numbered `step` was taken back.
  void TellClassesOfStepTakenBack(uint64_t step);
  /// The same for the rows of `ids` that an update cursor of `owner` deleted within the step.
  void PutBackRowsDeletedInStep(FdbClass& owner, std::vector<int64_t> ids);
  /// How many steps are open.
  int OpenStepCount() const { return static_cast<int>(openSteps_.size()); }
  /// Forgets the latest of the open steps, as it ends.
  void CloseStep() {
    if (openSteps_.empty()) return;
    openSteps_.pop_back();
    if (openSteps_.empty()) stepOwnsTransaction_ = false;
  }
  /// Whether the step to end next is the one that began within the batch of deferred writes.
  bool EndsStepOfBatch() const;
  /// Opens a step of the open transaction.
  HRESULT OpenStep();
  /// One of the open steps begun for work that may fail part way.
  struct WorkStep {
    /// How many steps were open once it had begun.
    int depth = 0;
    /// What holds what the classes queue within the step, and puts back their lists and the rows
    /// stored within it as the step is taken back.
    std::shared_ptr<RefusableWrite> span;
    /// Outside an edit session: the step wrote every class's waiting rows before it began, so that
    /// what the classes keep pending or pool was queued or fetched within it.
    bool afterFlush = false;
  };
  /// As a step ends: whether it is the latest of those begun for work, which it takes off.
  std::optional<WorkStep> EndWorkStep();
  /// An undo or a redo: what the journal is asked, and whom the workspace tells of it.
  struct JournalMove {
    bool (EditJournal::*isPossible)() const;
    HRESULT nothingToMove;
    HRESULT (EditJournal::*restore)();
    HRESULT (IDatasetEditImpl::*tellClass)();
    HRESULT (FdbWorkspace::*tellExtensions)();
  };
  HRESULT MoveThroughJournal(const JournalMove& move);
  /// Tells every class that the session is over, after its transaction was committed when `saved`,
  /// or is rolled back here.
  HRESULT EndEditSession(bool saved);
  /// Before the session's transaction begins: has the journal make the tables of its copies of
  /// the classes open.
  void MakeJournalTablesAhead(EditJournal& journal);

  // ---- workspace/cache_staleness.cpp

  HRESULT ReadCacheMark(int64_t& mark);
  /// Marks every active cache to load again, as a rollback may have taken back what it holds.
  void ForgetRolledBackRows();

  // ---- workspace/transactions.cpp

  /// Puts back what changed in memory since the savepoint marked `since`, or since the
  /// transaction began.
  void NoteRollback(bool wholeTransaction, uint64_t since);
  /// Once SQLite has taken back the batch by itself, as a statement in it failed, keeps the ids
  /// given in it from being given out again: no caller's abort is there to keep them. The rows
  /// whose deletion an update cursor wrote into it are told that they are not deleted.
  void KeepIdsOfLostBatch();
  /// What `ForgetBatchNotesAtCommit` asks, as the batch is committed.
  void ForgetBatchNotes();
  bool batchNoted_ = false;

  // ---- workspace/transaction_statements.cpp

  /// Runs a statement that begins, commits or rolls back a transaction, or makes, releases or
  /// rolls back to a savepoint, as the workspace's own operations would, so that what the classes
  /// hold in memory follows. Nothing, running nothing, for any other statement.
  std::optional<HRESULT> ExecuteTransactionStatement(std::string_view statement);
  /// Runs, the latest first, the put-backs kept since the one numbered `first`.
  void PutBackSince(uint64_t first);

  Database database_;
  TableDirectory tables_{database_};
  SchemaLocks locks_;
  std::unique_ptr<EditJournal> journal_;
  /// The tables of the journal's copies that the connection keeps between sessions.
  EditJournal::KeptTables journalTables_;
  /// The ids given out when a disconnection took back the caller's transaction, kept from being
  /// given out again once connected again.
  EditJournal::GivenIds givenAtDisconnection_;
  /// The batches lost by the time the ids given in them were last kept.
  int64_t lostBatchesKept_ = 0;
  /// What the system tables said of each open relationship class, by its registered name, when the
  /// connection last closed.
  std::vector<std::pair<String, std::string>> relationshipRecordsAtDisconnection_;
  /// The classes that relationship classes retired at a reconnection relate, or whose tables it
  /// found changed, until they are retired too: a reconnection that fails before leaves them for
  /// the next one.
  std::vector<String> relatedToRetired_;
  KeysetGroups keysets_;
  VARIANT_BOOL withUndoRedo_ = VARIANT_TRUE;
  /// How many times this connection has rolled back writes.
  int64_t rollbacks_ = 0;
  struct PutBack {
    IUnknown* owner;
    std::function<void()> action;
    uint64_t number;
    /// Kept by `PutBackOnRollbackCoveringLater`.
    bool covering = false;
  };
  /// What the open transaction changed in memory, the earliest first, and so by their numbers.
  std::vector<PutBack> putBacks_;
  /// The numbers of the latest two put-backs that each owner kept as covering the later ones, the
  /// earlier first; either may have run or been dropped since.
  std::unordered_map<IUnknown*, std::pair<std::optional<uint64_t>, std::optional<uint64_t>>>
      coveringPutBacks_;
  /// `owner`'s covering put-back of that number while it is kept, else the end.
  std::vector<PutBack>::iterator FindCoveringPutBack(IUnknown* owner,
                                                     std::optional<uint64_t> number);
  /// The tables, feature datasets and relationship classes that the open transaction made or
  /// renamed, by the name it gave them, each with the number that the put-back of its creation had
  /// or that its rename took, the earliest first.
  std::vector<std::pair<String, uint64_t>> tablesNamed_;
  /// The number of the next put-back; each savepoint is marked with it.
  uint64_t nextPutBack_ = 0;
  /// The lowest id that a class inserted since a number taken as a put-back's, the earliest first.
  /// A class has one for each savepoint open that it inserted within, and one before them: one made
  /// within savepoints since released joins the one before it, which every rollback that takes its
  /// inserts back runs too. A null `table` stands for every class, as after a statement of the
  /// caller's that changed the schema, or, unless `everyTable`, for the classes of the tables in
  /// `written`, by `HashNoCase` of their names, opened since too, as after one that wrote them.
  struct InsertedSince {
    FdbClass* table;
    IUnknown* owner;
    int64_t lowest;
    uint64_t number;
    bool everyTable = true;
    std::vector<uint64_t> written;

    /// Has it stand for the tables of `every` and `tables` too.
    void JoinTables(bool every, std::span<const uint64_t> tables);
  };
  std::vector<InsertedSince> inserted_;
  /// `NoteInserted` for `table`, or with null for every class, or for those of the tables that
  /// `written` tells.
  void NoteInsertedSince(FdbClass* table, int64_t id, const TableUse* written = nullptr);
  /// Has each class ask about the rows of the ids inserted since `first` that it holds; every class
  /// about all of them where a statement of the caller's was noted, or a trigger may have written
  /// rows of any table as the module wrote.
  void TellInsertsRolledBackSince(uint64_t first);
  /// Has the class let go of the rows that it pools and that storage no longer holds, by a road
  /// that told it nothing. In update mode they leave the pool, as the rows of a class that is
  /// emptied do, and a rollback that brings them back pools them again, with what they held; a
  /// store of one meanwhile asks storage, and is refused. Otherwise, in an edit session above all,
  /// they leave the pool and say that they are deleted, as an update cursor's deletion has them.
  void LetGoOfRowsGone(FdbClass& owner, const std::vector<ObjectPool::DeletedRow>& gone);
  /// Has a full spatial cache of the class let go of features that storage no longer holds; a
  /// rollback that brings them back empties it.
  void LetCacheGoOf(FdbClass& owner, std::span<const IRowPtr> gone);
  /// Empties a full spatial cache of the class that keeps features under ids other than those of
  /// `asked`, which are distinct, as it may once resumed: the class then pools afresh, and the
  /// cache keeps what it held. A search of the rows that storage no longer holds among those asked
  /// about would miss them. A feature kept under an id asked about leaves the cache with the row of
  /// that id, whichever object of it the cache keeps.
  static void EmptyCacheKeepingUnasked(FdbClass& owner, std::span<const int64_t> asked);
  /// Whether the class holds rows that a trigger or a statement may delete beside its own writes:
  /// it pools them, or its spatial cache is full, suspended too, and answers searches with them
  /// once resumed, although the class pools nothing meanwhile.
  static bool HoldsRowsThatMayGo(const FdbClass& owner);
  /// Whether the database enforces a foreign key with an action; also when it can't be told.
  bool HasKeyActions();
  /// The listener of the rows that triggers and the actions of keys deleted: the class lets go of
  /// the objects that it pools of those that storage no longer holds (`LetGoOfRowsGone`), and in
  /// update mode a store of another object of one asks storage. Runs within the statement that
  /// fired them, and only reads.
  void TellClassesOfTriggeredDeletions();
  /// The same for the rows of `ids` of the class, and of the table of that name.
  void TellClassOfTriggeredDeletions(FdbClass& owner, TextView table, std::span<const int64_t> ids);
  std::pair<int64_t, int64_t> triggersSeenAt_{-1, -1};
  bool hasTriggers_ = false;
  std::pair<int64_t, int64_t> keyActionsSeenAt_{-1, -1};
  bool hasKeyActions_ = false;
  /// Set while a rollback puts back what the transaction changed in memory since a savepoint.
  bool puttingBack_ = false;
  /// The reach of put-backs kept now, and the transactions' ends and the innermost savepoint that
  /// it was answered for: a rollback or a commit, or a savepoint made and still open, changes it.
  uint64_t putBackReach_ = 0;
  std::pair<int64_t, uint64_t> putBackReachAt_{-1, 0};
  /// How deep `FlushPendingRows` runs, and the classes whose sinks its outermost call has told.
  int writingPendingRows_ = 0;
  std::unordered_set<const FdbClass*> toldOfWriting_;
  /// The numbers of the open steps, the latest, within the earlier, last, and how many have begun,
  /// each step numbered so as it begins.
  std::vector<uint64_t> openSteps_;
  uint64_t stepsBegun_ = 0;
  /// Whether the first of them began within the batch of deferred writes, outside a transaction.
  bool stepOwnsTransaction_ = false;
  /// Of the open steps, those begun for work, the latest last.
  std::vector<WorkStep> workSteps_;
  /// The innermost of the open steps within which a rollback, an undo or a redo emptied the pools
  /// of the classes, which later fetches filled from storage as the step found it; 0 for none.
  int stepsWithPoolsRefilled_ = 0;
  /// How many feature datasets are creating a member, whose news they give themselves.
  int membersInCreation_ = 0;
};

/// The path that connection properties give; empty when they give none.
String DatabasePathOf(IPropertySet* properties);

}  // namespace morvath::sqlite
