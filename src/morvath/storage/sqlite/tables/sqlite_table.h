#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morvath/model/queries/bind_cursor.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/statistics_query.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/storage/sqlite/cursors/query_cursor.h"
#include "morvath/storage/sqlite/cursors/row_writer.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"
#include "morvath/storage/sqlite/cursors/update_cursor.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

class PreparedSearch;

/// Rows by id, as one text, which costs SQLite far less to compile than a long list does.
template <class Ids>
std::string IdCondition(const Ids& ids) {
  std::string list;
  for (const int64_t id : ids) AppendItem(list, std::to_string(id), ",");
  return "_rowid_ IN (SELECT value FROM json_each('[" + list + "]'))";
}

/// A copy of a filter that only chooses rows: by its where clause and its spatial part, with no
/// prefix, postfix or paging. Its sub-fields are `subFields`.
HRESULT CopyChoosingRows(IQueryFilter* filter, TextView subFields, IQueryFilterPtr& copy);

/// A table or view of the database. It keeps its workspace alive.
///
/// Its fields are the table's columns, in their order. A class that stores more than its rows
/// derives from it, and overrides `Plan` and `MakeWriter`.
class SqliteTable : public Implements<FdbClass, ITableStatisticsQuery, INestedTableQuery,
                                      IKeysetSearch, ITableBindCursor, IDeferredRowCreation> {
 public:
  SqliteTable(SqliteWorkspace& workspace, TableSchema schema);

  /// Opens the table as one that no system table knows, takes its shared lock and registers it.
  HRESULT OpenPlain();
  /// Opens the table from the record of the object class that it is registered as. The catalog
  /// definition is null, and the extension's stored properties are given, in the older tables.
  HRESULT OpenRegistered(IObjectClassRecord* record, IDataElement* definition,
                         const VARIANT& extensionProperties);
  /// Registers a table just made from `fields` as an object class whose rows are of `classId`,
  /// and opens it. The fields keep the aliases, domains, defaults and flags that they were given.
  HRESULT OpenNewClass(IFields* fields, const GUID& classId, const GUID& extensionClassId,
                       TextView oidFieldName);

  /// The rows that `source`, a view with the table's columns and their ids as `_rowid_`, gives,
  /// as the filter's attributes and its spatial part, tested on the source's shapes, select them.
  HRESULT SearchSource(IQueryFilter* filter, VARIANT_BOOL recycling, const std::string& source,
                       ICursor** cursor);

  /// The table's name in the database.
  TextView StoredName() const { return schema_.name; }
  /// The journal of the workspace's edit session; null outside one.
  EditJournal* Journal() const { return workspace_->Journal(); }

  // ---- As a dataset: sqlite_table.cpp

  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT CanParentDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT DeleteSelf() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(TextView name) override;
  HRESULT RenameStoredTable(TextView oldName, TextView newName) override;
  HRESULT SetName(TextView name) override;
  HRESULT get_Indexes(IIndexes** indexes) override;
  HRESULT AddIndex(IIndex* index) override;
  HRESULT DeleteIndex(IIndex* index) override;
  HRESULT CreateSystemTableQuery(IQueryDef** query) override;
  HRESULT SearchSystemTable(IQueryDef* query, bool recycling, ICursor** cursor) override;
  void ResetMembers() override;

  // ---- Its rows: table_rows.cpp

  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT RowCountBasic(IQueryFilter* filter, int64_t* count) override;
  HRESULT SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;

  // ---- statistics_queries.cpp

  HRESULT QueryStatistics(IQueryFilter* filter, ICursor** cursor) override;
  HRESULT QueryNested(IQueryFilter* inner, IQueryFilter* outer, TextView whereText,
                      ICursor** cursor) override;
  HRESULT QueryStatement(TextView statement, IQueryFilter* filter, ICursor** cursor) override;
  HRESULT UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT InsertBasic(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT GetRowBasic(int64_t oid, IRow** row) override;
  HRESULT GetRowsFromDatabase(const VARIANT& oids, VARIANT_BOOL recycling,
                              ISpatialReference* spatialReference, ICursor** cursor) override;
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override;
  HRESULT DeleteSearchedRowsBasic(IQueryFilter* filter) override;
  HRESULT DeleteSearchedRowsInBatch(IQueryFilter* filter) override;
  /// Fails at once, rather than wait, while another connection is writing.
  HRESULT Truncate() override;
  HRESULT WriteRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL bufferErrors) override;
  /// Writes what waits, and commits the connection's batch of deferred writes, which a step taken
  /// back may have left open with nothing in it: a flush or a stop of update mode leaves the file's
  /// write lock to other connections.
  HRESULT FlushUpdates() override;
  HRESULT StartUpdating() override;
  HRESULT StopUpdating() override;
  /// An active spatial cache has the class pool its rows, which a trigger may delete.
  HRESULT FillCache(IEnvelope* extent, ITrackCancel* trackCancel) override;
  HRESULT EmptyCache() override;
  HRESULT SuspendCache() override;
  HRESULT ResumeCache() override;
  /// Writes the rows of a batch by their ids, all or none, telling the class of each as a cursor
  /// would: the rows are at hand, so storage need not read them again.
  HRESULT UpdateArray(IRow* const* rows, size_t count, bool remove) override;
  using FdbClass::UpdateArray;
  /// A trigger, which a write of any table may fire, may delete rows of this one.
  bool MayLoseRowsUntold() override { return workspace_->HasTriggers(); }
  HRESULT RemoveRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL bufferErrors) override;
  /// In an edit session the row waits in the class's list of new rows, which its flush inserts;
  /// its id is kept from every other insert meanwhile, as the session's transaction keeps other
  /// connections from writing.
  HRESULT CreateRowDeferred(IRow** row) override;

  // ---- Joining with a keyset: relationships/keyset_search.cpp

  /// The rows whose join field holds a key of the keyset: a semi-join, so no row comes twice.
  HRESULT SearchByKeyset(IKeysetJoin* join, TextView subFields, VARIANT_BOOL recycling,
                         ICursor** cursor) override;
  HRESULT SearchByKeysetAndFilter(IKeysetJoin* join, IQueryFilter* filter, VARIANT_BOOL recycling,
                                  ICursor** cursor) override;

  // ---- Searches prepared once and run for many values: prepared_searches.cpp

  /// The filter's where clause marks its parameters by place or by name; a spatial filter with a
  /// shape can't be prepared.
  HRESULT PrepareBindCursor(IQueryFilter* filter, VARIANT_BOOL recycling,
                            IUnknown** prepared) override;

  // ---- Changing its fields: table_alteration.cpp

  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT AddGlobalID(TextView fieldName) override;
  HRESULT DeleteGlobalID() override;
  HRESULT AlterFieldName(TextView oldName, TextView newName) override;
  HRESULT AlterFieldType(TextView fieldName, qeltFieldType type) override;
  HRESULT AlterFieldLength(TextView fieldName, int32_t length) override;
  HRESULT AlterFieldNullable(TextView fieldName, VARIANT_BOOL nullable) override;
  /// Whether the stored table is still the one that the class was opened on, as the class knows
  /// it: registered as it was, with the same columns. Another connection may have changed it, or
  /// deleted it and made another of its name, while this one was not connected.
  HRESULT MatchesStoredTable(bool& matches);
  /// Keeps what the system tables say of the class now, before the connection closes: once it is
  /// open again, MatchesStoredTable also asks that they say the same.
  void KeepStoredRecords();
  /// What was kept goes, once the reconnection that compared it has retired what it found changed.
  void ForgetStoredRecords() { recordsAtDisconnection_.reset(); }

  // ---- What only a feature class has

  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override;
  HRESULT ChangeSpatialReference(ISpatialReference* spatialReference) override;
  HRESULT ChangePrecision(ISpatialReference* spatialReference, VARIANT_BOOL updateExtent) override;
  HRESULT StoreSpatialReference(ISpatialReference* spatialReference, bool checked) override;
  HRESULT StoreExtent(IEnvelope* extent) override;
  HRESULT ComputeExtent(IEnvelope** extent) override;

 protected:
  /// What a filter asks of the table.
  struct Request {
    Selection selection;
    /// The columns to fetch, in the table's order.
    std::vector<ReadCursor::Source> sources;
    /// The select list, when it holds more than the table's columns. Such rows can only be read.
    std::string expressions;
    /// Given: the rows are read one by one through a ReadCursor, which can test them itself.
    bool readsRows = false;
    /// What such a cursor is to test, on the shapes of the source at `shapeSource`.
    std::shared_ptr<const ShapeFilter> shapeFilter;
    size_t shapeSource = 0;
    /// Given: a where clause that names one row by its id may be bound, as `rowId`. Only a query
    /// run through `RunQuery` binds it.
    bool bindsRowId = false;
    /// The id that the selection's first parameter stands for, when it was bound so.
    std::optional<int64_t> rowId;
    /// Bound in order to the parameters of the selection, after the id, or to those of
    /// `idsInOrder`.
    std::vector<double> parameters;
    /// When given, the query of the ids of the rows to read, which are read in the order of their
    /// ids. The selection then chooses nothing more.
    std::string idsInOrder;
    /// The same query with the ids handed over to `kIdsGather`, its first parameter left for the
    /// list and `parameters` bound after it.
    std::string idsGathered;
    /// Where the rows come from, quoted; the table itself when empty.
    std::string from;
    /// Set when the shapes come back in another spatial reference than the class's: such rows are
    /// not the class's own, and no pool or cache may hold them.
    bool projectsShapes = false;
  };

  void FinalRelease() override;

  /// The SELECT of the rows and columns that a filter asks for, with the filter's own postfix.
  /// `extra`, when given, is selected after the columns.
  HRESULT SelectOf(IQueryFilter* filter, std::string_view columns, std::string& select,
                   std::string_view extra = {});
  /// The SELECT of the `_rowid_` of the rows whose values and shape the filter's where clause and
  /// spatial part choose; empty when it chooses every row.
  HRESULT RowIdsChosenBy(IQueryFilter* filter, std::string& select);

  /// Where the rows are read from: the table itself, quoted, unless they are those of a query.
  virtual std::string RowSource() const { return QuoteName(schema_.name); }
  /// Whether each row of `RowSource` has its `_rowid_`.
  virtual bool RowSourceHasRowIds() const { return schema_.hasRowIds; }
  /// Where the rows of a request are read from: its own source, or `RowSource`.
  std::string From(const Request& request) const;
  /// Turns a filter, which may be null, into SQL. A plain table ignores a spatial condition.
  virtual HRESULT Plan(IQueryFilter* filter, Request& request);
  virtual std::unique_ptr<RowWriter> MakeWriter();

  /// The steps of opening that come before and after the class's record is read.
  virtual HRESULT PutFieldsInPlace();
  HRESULT FinishOpening();
  /// Gives the columns what the table keeps beside them, whenever they have been read.
  virtual HRESULT AdaptColumns() { return S_OK; }

  Database& Db() const { return workspace_->Db(); }
  bool IsPlain() const { return Identity().objectClassId < 0 && !Parent(); }
  /// Lets go of the plans and the writer kept for the columns as they were, whenever they change.
  void ForgetKeptPlans() {
    idsInOrderText_.reset();
    updateById_.reset();
    fetchById_.reset();
    writers_.reset();
    LetGoOfSpareUpdateCursor();
  }
  void LetGoOfSpareUpdateCursor() {
    if (!spareUpdate_) return;
    spareUpdate_->StopBeingSpare();
    spareUpdate_.Reset();
  }

  const ComPtr<SqliteWorkspace> workspace_;
  TableSchema schema_;

 private:
  HRESULT CheckExists() const;
  HRESULT CheckWritable() const;
  HRESULT CheckCanBeChanged() const;
  bool IsChangeable() const;
  RowShape WholeRowShape();
  RowShape ShapeOf(const Request& request);
  std::string SelectList(const Request& request) const;
  /// The source of a request that holds each row's id; -1 when none does.
  int IdSource(const Request& request) const;
  /// The select list of a request with each row's id in it, after the sources when none holds it.
  std::string IdListOf(const Request& request) const;
  /// The same columns as `IdListOf`, for the one row whose id is the parameter.
  std::string FetchById(const Request& request) const;
  /// The same for the select list that `IdListOf` made and the rows' source.
  static std::string FetchById(std::string_view idList, std::string_view from);
  /// The select list of `IdListOf` with each column named after the table, and the rows' source,
  /// for a request that reads its ids in order.
  std::string QualifiedIdListOf(const Request& request) const;
  std::string FromIdsInOrder() const;
  /// The statements that run a request: its query, and what fetches one of its rows again by id,
  /// which the readers of the query share.
  struct QueryText {
    std::string select;
    ResultReader::FetchText fetchById;
    /// The column of `select` that holds each row's id, when `fetchById` is given; -1 for its last.
    int idColumn = -1;
  };
  QueryText StatementsOf(const Request& request);
  /// The statements of a request that reads its ids in order, which depend on its fields alone.
  const QueryText& IdsInOrderStatementsOf(const Request& request);
  /// Runs the request's query for `cursor` to read. `bind`, when given, binds what the request's
  /// own parameters leave unbound.
  HRESULT RunQuery(const Request& request, ReadCursor& cursor,
                   const std::function<HRESULT(Statement&)>& bind = {});
  /// The same with the statements made already, and the id that the selection's first parameter
  /// stands for, when it was bound so. `prepared`, when given, is the query's statement, compiled
  /// already, whose parameters the run binds anew.
  HRESULT RunQuery(const Request& request, const QueryText& text, std::optional<int64_t> rowId,
                   ReadCursor& cursor, const std::function<HRESULT(Statement&)>& bind = {},
                   Statement prepared = {});
  /// Binds to the query the ids in order that the request reads, which `cursor` keeps.
  HRESULT BindIdsToRead(const Request& request, Statement& query, ReadCursor& cursor);
  /// What an update cursor reads for a filter, and how it hands out its rows.
  struct UpdatePlan;
  /// The plan of an update cursor on `filter`, and the id that its query binds. The plan of a
  /// filter that names one row by its id and asks for nothing but fields is kept, since a row
  /// stored by itself comes back with the same fields and the same clause for another id.
  HRESULT PlanUpdate(IQueryFilter* filter, std::shared_ptr<const UpdatePlan>& plan,
                     std::optional<int64_t>& rowId);
  /// Whether `filter` is the one through which the class writes one row by itself, and the kept
  /// plan is that of its fields and its clause; `rowId` then receives the row's id.
  bool KeptPlanServesRowFilter(IQueryFilter* filter, std::optional<int64_t>& rowId);
  /// The spare update cursor, which can serve `plan`, opened again on the row of `rowId`.
  HRESULT OpenSpareUpdateCursor(const UpdatePlan& plan, std::optional<int64_t> rowId,
                                ICursor** cursor);
  /// The shelf that writers go back to, and the writer that it lends: the one kept there, or a new
  /// one.
  std::shared_ptr<WriterShelf> Writers();
  std::unique_ptr<LentWriter> LendWriter(WriterShelf& shelf);
  /// A row of a batch that `UpdateArray` writes.
  struct BatchRow {
    int64_t id;
    IRow* row;
    /// Whether the write changes the stored row: a delete, or a row that holds changes.
    bool writes;
  };
  /// A flush's batch that goes the general way, which writes through the storage module's cursor
  /// and so passes over a row that storage no longer holds: writes the others, and then has each
  /// such row forget its changes and say that it is deleted, as the batch's own way does.
  HRESULT FlushWholeRows(IRow* const* rows, size_t count);
  /// Has the rows of a flush's batch that storage no longer held, once the batch is written, forget
  /// their changes and say that they are deleted; in update mode their ids are noted, so that the
  /// store of another object of one asks storage.
  void ForgetRowsFoundGone(std::span<IRow* const> gone);
  /// Notes the rows of a batch that `UpdateArray` is about to write in the session's journal, if
  /// there is one, and tells `writer` which.
  HRESULT NoteBatchInJournal(const std::vector<BatchRow>& batch, RowWriter& writer);
  /// Outside an edit session, once a set that the caller writes or removes is written, before the
  /// listeners hear of it, whatever they answer: notes the rows of `batch` as written within the
  /// transaction, or `removed`, the objects that the class pooled for the rows deleted and has let
  /// go of, as deleted by a cursor.
  void NoteSetWritten(const std::vector<BatchRow>& batch, const std::vector<IRowPtr>& removed,
                      bool remove);
  /// What fetches one whole row by its id, and the columns that it reads, with its statement. The
  /// plan is kept until the columns change.
  struct FetchPlan;
  HRESULT PlanFetchById(std::shared_ptr<FetchPlan>& plan);
  /// The row of `oid` read with the plan's own statement, which stays prepared between fetches.
  HRESULT FetchWithKeptStatement(FetchPlan& plan, int64_t oid, IRow** row);
  /// The ids of the rows that `filter` selects.
  HRESULT ReadObjectIds(IQueryFilter* filter, std::vector<int64_t>& ids);

  // table_alteration.cpp
  /// Reads the columns again after they changed, and finds the fields with a role again.
  HRESULT RefreshSchema();
  /// What the system tables say of the class, as one text: its record, its fields, subtypes,
  /// defaults and rules, its relationship classes and its shapes, without the extent.
  HRESULT ReadStoredRecords(std::string& records);
  /// What memory holds of the columns, kept while a change of them is stored.
  struct ColumnsInMemory;
  /// What memory holds of the columns now, when an open transaction would take a change of them
  /// back with it; null when none is open, since the change then commits alone.
  std::shared_ptr<const ColumnsInMemory> KeepColumnsInMemory();
  /// Once a change of the columns is stored and memory follows it: a rollback of the transaction,
  /// or of the edit operation, that holds it puts `before` back, as the file then has it again.
  void PutColumnsBackOnRollback(std::shared_ptr<const ColumnsInMemory> before);
  /// Gives the class a new list of its fields, which shares the field objects. The list is never
  /// changed in place: cursors, and the rows and buffers that they hand out, keep the list that the
  /// class had when they were made, and so the fields that their values are for.
  void ReplaceFieldList(const std::vector<IFieldPtr>& fields);
  /// Rows that wait to be written are made for the fields as they are: they are written before a
  /// field is added or deleted. (Only the fields of an empty table change their type.)
  HRESULT WritePendingRows();
  /// The rows that the pool and a full spatial cache hold are made for the fields as they were:
  /// once the fields have changed they are let go, and fetched again as storage now has them.
  /// Within an edit session the class keeps knowing them, for a later undo or redo; within a
  /// transaction outside one, the transaction does, for a later rollback.
  void LetGoOfHeldRows();
  /// Keeps the undo journal of an edit session in step with a change to the table's columns.
  HRESULT FollowInJournal();
  /// The same for a column rebuilt as `altered`: undo gives up what it could not put back in it.
  HRESULT FollowAlterationInJournal(const Column& altered);
  /// Refuses to delete the object-id, shape, subtype or a required field.
  HRESULT CheckFieldCanGo(IField* field, int32_t& index);
  HRESULT RefuseField(HRESULT code, TextView name) const;
  /// A registered class outside the item catalog describes its fields in the older system tables.
  bool KeepsFieldInfoRecords();
  /// Adds the field, and runs `fill`, which may be null, in the same transaction.
  HRESULT AddFieldFilled(IField* field, const std::function<HRESULT()>& fill);
  HRESULT GiveEachRowAGlobalId(TextView column);
  /// Rebuilds the table with one column changed, and carries the change into the definition.
  HRESULT AlterColumn(TextView fieldName, const VARIANT& value, IField* newField,
                      const std::function<void(Column&)>& change);
  /// Checks with `check`, which may take the exclusive lock, changes the column with `change`, and
  /// then the class's field with `apply`.
  using PropertyCheck = std::function<HRESULT(bool& locked, IField** field)>;
  HRESULT AlterColumnProperty(TextView fieldName, const VARIANT& value, const PropertyCheck& check,
                              const std::function<void(Column&)>& change,
                              const std::function<HRESULT(IFieldEdit&)>& apply);

  /// Gives a new row whose insert waits the id past those of the table and of the rows waiting.
  HRESULT ReserveWaitingId(int64_t& id);

  String browseName_;
  /// The statements of the last request that read its ids in order, and the fields and table that
  /// they were made for; none when the columns changed since.
  struct IdsInOrderText {
    std::vector<int32_t> fields;
    String table;
    QueryText text;
  };
  std::optional<IdsInOrderText> idsInOrderText_;
  /// The plan of the last update cursor on a clause that named one row by its id; null when the
  /// columns changed since.
  std::shared_ptr<const UpdatePlan> updateById_;
  /// Where the writers of the update cursors and batches wait between uses; null when the columns
  /// changed since.
  std::shared_ptr<WriterShelf> writers_;
  /// The update cursor of the kept plan that the table opens again for the next store of one row,
  /// once its caller has let go of it; null until the first, and when the columns changed since.
  ComPtr<UpdateCursor> spareUpdate_;
  /// The plan of `GetRowBasic`; null until the first fetch, and when the columns changed since.
  std::shared_ptr<FetchPlan> fetchById_;
  /// The highest id given to a row whose insert waits; 0 before the first. No insert takes an id
  /// up to it, whatever became of that row.
  int64_t waitingIdsUpTo_ = 0;
  /// What the connection had counted when that id was given, which tells whether anything was
  /// written since.
  struct {
    int64_t changedRows = -1;
    int64_t transactionEnds = -1;
  } waitingIdsSeen_;
  /// What the system tables said of the class when the connection last closed; none while it has
  /// been open since, or when they could not be read then.
  std::optional<std::string> recordsAtDisconnection_;

  friend class PreparedSearch;
};

}  // namespace morvath::sqlite
