/*
 * Stands for one SQLite table within an edit session. InitEditSession binds it to the table,
 * StartEditing has the journal check its copies of the table, and StopEditing lets the table go.
 * Calls on fields, indexes and rows are forwarded to the table, while questions about changes and
 * undo are answered by the table's EditJournal, asked for by the table's stored name. Undo and
 * redo are not carried out here: their calls only note the ids that the journal reports, which the
 * count and id getters then hand out.
 */
#include "morvath/storage/sqlite/editing/class_edit_session.h"

#include <algorithm>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

// The constant exists for its initializer, which registers the class under its id when the
// module's statics are set up.
const auto kRegistered = RegisterClass<SqliteClassEditSession>(kDatabaseEditSessionClass);

HRESULT CopyIds(const std::vector<int64_t>& ids, int64_t count, int64_t* oids) {
  // Must come before the cast below, which would turn -1 into a huge size.
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !oids) return E_POINTER;
  // Copies no more than either side holds. With ids 4, 7 and 9, a count of 2 gives 4 and 7; a
  // count of 5 writes three values and leaves the last two places untouched.
  std::copy_n(ids.begin(), std::min<size_t>(ids.size(), static_cast<size_t>(count)), oids);
  return S_OK;
}

HRESULT PutIdSet(IPropertySet& sets, TextView name, const std::vector<int64_t>& ids) {
  const IFIDSetPtr set = MakeFIDSet(ids);
  if (!set) return REGDB_E_CLASSNOTREG;
  return sets.SetProperty(name, Variant(IUnknownPtr(set)));
}

}  // namespace

// The session is unbound before InitEditSession and again after StopEditing. Whether StartEditing
// has run is not looked at here.
HRESULT SqliteClassEditSession::CheckBound() const { return table_ ? S_OK : kErrorNotEditing; }

// ---- IClassEditSession

HRESULT SqliteClassEditSession::InitEditSession(ITable* table) {
  if (!table) return E_POINTER;
  auto* sqliteTable = dynamic_cast<SqliteTable*>(table);
  // One code answers both refusals: a table of another kind, and a session already bound, even to
  // this same table. Binding anew takes a StopEditing first.
  if (!sqliteTable || table_) return kErrorDuplicateKeyField;
  table_ = sqliteTable;
  return S_OK;
}

HRESULT SqliteClassEditSession::StartEditing(VARIANT_BOOL) {
  RETURN_IF_FAILED(CheckBound());
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  RETURN_IF_FAILED(journal->CheckCopiesOf(table_->StoredName()));
  // Set only once the journal has passed its copies, so after a failure the session stays bound
  // and StartEditing can be called again.
  started_ = true;
  return S_OK;
}

HRESULT SqliteClassEditSession::StopEditing(VARIANT_BOOL) {
  RETURN_IF_FAILED(CheckBound());
  started_ = false;
  // From here on the calls that check the binding fail with kErrorNotEditing, a second StopEditing
  // included.
  table_ = nullptr;
  return S_OK;
}

// The workspace opens, closes and takes back the operations of all its classes at once.
HRESULT SqliteClassEditSession::StartEditOperation() {
  // What the last undo or redo changed is out of date once a new operation begins, so it is
  // dropped, and before the check, even for an unbound session. StopEditOperation leaves it alone.
  infoActive_ = false;
  return CheckBound();
}

HRESULT SqliteClassEditSession::StopEditOperation() { return CheckBound(); }

HRESULT SqliteClassEditSession::AbortEditOperation() {
  infoActive_ = false;
  return CheckBound();
}

HRESULT SqliteClassEditSession::HasUndos(VARIANT_BOOL* hasUndos) {
  RETURN_IF_FAILED(ClearOut(hasUndos));
  RETURN_IF_FAILED(CheckBound());
  const EditJournal* journal = table_->Journal();
  // A table without a journal simply has no undos, which is an answer and not an error as
  // elsewhere here. Within an open operation the answer is false too: with two operations finished
  // and a third open, it turns true only once the third is closed.
  return Answer(hasUndos, journal && !journal->InOperation() && journal->HasUndos());
}

HRESULT SqliteClassEditSession::HasRedos(VARIANT_BOOL* hasRedos) {
  RETURN_IF_FAILED(ClearOut(hasRedos));
  RETURN_IF_FAILED(CheckBound());
  const EditJournal* journal = table_->Journal();
  return Answer(hasRedos, journal && !journal->InOperation() && journal->HasRedos());
}

HRESULT SqliteClassEditSession::NoteLastChanges() {
  RETURN_IF_FAILED(CheckBound());
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  // The ids are those of the journal's last step, so the workspace must have undone or redone it
  // before this is called. Undo and redo can share the method because the journal itself knows
  // which rows that step removed and which it wrote.
  RETURN_IF_FAILED(journal->LastChanges(table_->StoredName(), removed_, written_));
  // Comes last, so that the lists are not announced as current before they have been filled.
  infoActive_ = journal->HasLastChanges();
  return S_OK;
}

HRESULT SqliteClassEditSession::UndoEditOperation() { return NoteLastChanges(); }

HRESULT SqliteClassEditSession::RedoEditOperation() { return NoteLastChanges(); }

// Whether undo is kept is a matter of the whole session, which the workspace settles.
HRESULT SqliteClassEditSession::DisableUndoRedo() { return CheckBound(); }

HRESULT SqliteClassEditSession::EnableUndoRedo() { return CheckBound(); }

// Rows that the session made were not there before it, so they have no original to log.
HRESULT SqliteClassEditSession::FilterOriginalRows(IFIDSet* ids) {
  if (!ids) return E_POINTER;
  RETURN_IF_FAILED(CheckBound());
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  std::vector<int64_t> inserted, updated, deleted;
  RETURN_IF_FAILED(
      journal->SessionChanges(table_->StoredName(), false, inserted, updated, deleted));
  // The caller's set is changed in place: from 3, 8 and 12, with 8 inserted by the session, 3 and
  // 12 remain. A failure midway leaves the ids taken out so far removed.
  for (const int64_t id : inserted) RETURN_IF_FAILED(ids->Delete(id));
  return S_OK;
}

HRESULT SqliteClassEditSession::KeepLogApart(ITable* log) {
  if (!log) return E_POINTER;
  RETURN_IF_FAILED(CheckBound());
  auto* const table = dynamic_cast<SqliteTable*>(log);
  if (!table) return E_INVALIDARG;
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  // The journal is reached through the bound table, but the name handed to it is that of the log,
  // which is a different table.
  return journal->KeepApartFromOperations(table->StoredName());
}

// ---- IClass and ITable

HRESULT SqliteClassEditSession::FindField(TextView name, int32_t* index) {
  // The lambda captures the arguments by reference and its result is the answer, so Forward has to
  // run it before returning. The forwarding methods below rely on the same.
  return Forward([&](SqliteTable& table) { return table.FindField(name, index); });
}

HRESULT SqliteClassEditSession::get_Fields(IFields** fields) {
  return Forward([&](SqliteTable& table) { return table.get_Fields(fields); });
}

HRESULT SqliteClassEditSession::get_Indexes(IIndexes** indexes) {
  return Forward([&](SqliteTable& table) { return table.get_Indexes(indexes); });
}

HRESULT SqliteClassEditSession::AddField(IField* field) {
  return Forward([&](SqliteTable& table) { return table.AddField(field); });
}

HRESULT SqliteClassEditSession::DeleteField(IField* field) {
  return Forward([&](SqliteTable& table) { return table.DeleteField(field); });
}

HRESULT SqliteClassEditSession::AddIndex(IIndex* index) {
  return Forward([&](SqliteTable& table) { return table.AddIndex(index); });
}

HRESULT SqliteClassEditSession::DeleteIndex(IIndex* index) {
  return Forward([&](SqliteTable& table) { return table.DeleteIndex(index); });
}

HRESULT SqliteClassEditSession::get_HasOID(VARIANT_BOOL* hasOid) {
  return Forward([&](SqliteTable& table) { return table.get_HasOID(hasOid); });
}

HRESULT SqliteClassEditSession::get_OIDFieldName(BSTR* name) {
  return Forward([&](SqliteTable& table) { return table.get_OIDFieldName(name); });
}

HRESULT SqliteClassEditSession::get_CLSID(IUID** classId) {
  return Forward([&](SqliteTable& table) { return table.get_CLSID(classId); });
}

HRESULT SqliteClassEditSession::get_EXTCLSID(IUID** classId) {
  return Forward([&](SqliteTable& table) { return table.get_EXTCLSID(classId); });
}

HRESULT SqliteClassEditSession::get_Extension(IUnknown** extension) {
  return Forward([&](SqliteTable& table) { return table.get_Extension(extension); });
}

HRESULT SqliteClassEditSession::get_ExtensionProperties(IPropertySet** properties) {
  return Forward([&](SqliteTable& table) { return table.get_ExtensionProperties(properties); });
}

HRESULT SqliteClassEditSession::CreateRow(IRow** row) {
  // For rows, the table's Basic methods are called where it has them, not those named as in the
  // interface. CreateRowBuffer and Select go to the plain ones.
  return Forward([&](SqliteTable& table) { return table.CreateRowBasic(row); });
}

HRESULT SqliteClassEditSession::GetRow(int64_t oid, IRow** row) {
  return Forward([&](SqliteTable& table) { return table.GetRowBasic(oid, row); });
}

HRESULT SqliteClassEditSession::GetRows(const VARIANT& oids, VARIANT_BOOL recycling,
                                        ICursor** cursor) {
  return Forward([&](SqliteTable& table) {
    // The ids stay in the caller's VARIANT; unpacking and checking them falls to the table.
    return table.GetRowsFromDatabase(oids, recycling, nullptr, cursor);
  });
}

HRESULT SqliteClassEditSession::CreateRowBuffer(IRowBuffer** buffer) {
  return Forward([&](SqliteTable& table) { return table.CreateRowBuffer(buffer); });
}

HRESULT SqliteClassEditSession::UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) {
  return Forward([&](SqliteTable& table) { return table.UpdateSearchedRowsBasic(filter, buffer); });
}

HRESULT SqliteClassEditSession::DeleteSearchedRows(IQueryFilter* filter) {
  return Forward([&](SqliteTable& table) { return table.DeleteSearchedRowsBasic(filter); });
}

HRESULT SqliteClassEditSession::RowCount(IQueryFilter* filter, int64_t* count) {
  return Forward([&](SqliteTable& table) { return table.RowCountBasic(filter, count); });
}

HRESULT SqliteClassEditSession::Search(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       ICursor** cursor) {
  return Forward([&](SqliteTable& table) { return table.SearchBasic(filter, recycling, cursor); });
}

HRESULT SqliteClassEditSession::Update(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       ICursor** cursor) {
  return Forward([&](SqliteTable& table) { return table.UpdateBasic(filter, recycling, cursor); });
}

HRESULT SqliteClassEditSession::Insert(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return Forward([&](SqliteTable& table) { return table.InsertBasic(useBuffering, cursor); });
}

HRESULT SqliteClassEditSession::Select(IQueryFilter* filter, qeltSelectionType type,
                                       qeltSelectionOption option, IWorkspace* container,
                                       ISelectionSet** selection) {
  return Forward(
      [&](SqliteTable& table) { return table.Select(filter, type, option, container, selection); });
}

// ---- ILastUndoRedoInfo

HRESULT SqliteClassEditSession::GetUndoRedoInfoActive(VARIANT_BOOL* active) {
  return Answer(active, infoActive_);
}

HRESULT SqliteClassEditSession::GetDeleteCount(int64_t* count) {
  // The list may still hold the ids of an earlier undo when the flag is down, so the count and not
  // the list tells whether they are current. Callers size their buffer by it: a count of 0 asks
  // GetDeleteOIDS for nothing, and a null buffer is then accepted.
  return Answer(count, infoActive_ ? std::ssize(removed_) : 0);
}

HRESULT SqliteClassEditSession::GetDeleteOIDS(int64_t count, int64_t* oids) {
  return CopyIds(removed_, count, oids);
}

HRESULT SqliteClassEditSession::GetUpdateCount(int64_t* count) {
  // Rows that the step wrote are reported as updates, under the same rule as the deletions.
  return Answer(count, infoActive_ ? std::ssize(written_) : 0);
}

HRESULT SqliteClassEditSession::GetUpdateOIDS(int64_t count, int64_t* oids) {
  return CopyIds(written_, count, oids);
}

// ---- IEditSessionChanges

HRESULT SqliteClassEditSession::GetChangedRowsFIDs(qeltEditDataChangesType type,
                                                   VARIANT_BOOL inserts, VARIANT_BOOL updates,
                                                   VARIANT_BOOL deletes, IPropertySet** idSets) {
  RETURN_IF_FAILED(ClearOut(idSets));
  RETURN_IF_FAILED(CheckBound());
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  std::vector<int64_t> inserted, updated, deleted;
  RETURN_IF_FAILED(journal->SessionChanges(table_->StoredName(),
                                           type == qeltEditDataChangesWithinOperation, inserted,
                                           updated, deleted));
  const IPropertySetPtr sets = MakePropertySet();
  if (!sets) return REGDB_E_CLASSNOTREG;
  // A kind that was not asked for gets no property at all, while one asked for is put in even when
  // its list is empty. Asking for inserts and deletes gives INSERT and DELETE, and no UPDATE.
  if (inserts) RETURN_IF_FAILED(PutIdSet(*sets, u"INSERT", inserted));
  if (updates) RETURN_IF_FAILED(PutIdSet(*sets, u"UPDATE", updated));
  if (deletes) RETURN_IF_FAILED(PutIdSet(*sets, u"DELETE", deleted));
  return Answer(idSets, sets);
}

HRESULT SqliteClassEditSession::get_HasChanges(qeltEditDataChangesType type,
                                               VARIANT_BOOL* hasChanges) {
  RETURN_IF_FAILED(ClearOut(hasChanges));
  RETURN_IF_FAILED(CheckBound());
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  std::vector<int64_t> inserted, updated, deleted;
  // Collects the same lists as GetChangedRowsFIDs, so the two agree on what a change is, and this
  // costs as much on a large session as fetching the ids.
  RETURN_IF_FAILED(journal->SessionChanges(table_->StoredName(),
                                           type == qeltEditDataChangesWithinOperation, inserted,
                                           updated, deleted));
  return Answer(hasChanges, !inserted.empty() || !updated.empty() || !deleted.empty());
}

HRESULT SqliteClassEditSession::GetReadonlyBaseTableRow(int64_t oid, ICursor** cursor, IRow** row) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(ClearOut(row));
  if (!cursor || !row) return E_POINTER;
  RETURN_IF_FAILED(CheckBound());
  BString oidName;
  RETURN_IF_FAILED(table_->get_OIDFieldName(&oidName));
  const IQueryFilterPtr filter =
      MakeQueryFilter(Format(u"%s = %lld", FromUtf8(QuoteName(oidName)), oid));
  if (!filter) return REGDB_E_CLASSNOTREG;
  ICursorPtr found;
  // Recycling is off because the row is handed out beside its cursor: a recycled row object could
  // be filled anew by the caller's next NextRow.
  RETURN_IF_FAILED(SearchBaseTableUnPooled(filter, VARIANT_FALSE, &found));
  IRowPtr original;
  RETURN_IF_FAILED(found->NextRow(&original));
  // The end of the rows is no failure code, so the pointer has to be tested. This is what a row
  // inserted during the session comes to, as it was not there at the start.
  if (!original) return kErrorRowNotFound;
  // The cursor is handed out only once the row is found, and has already moved past it.
  RETURN_IF_FAILED(Answer(cursor, found));
  return Answer(row, original);
}

HRESULT SqliteClassEditSession::SearchBaseTableUnPooled(IQueryFilter* filter,
                                                        VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckBound());
  EditJournal* journal = table_->Journal();
  if (!journal) return kErrorNotEditing;
  std::string view;
  RETURN_IF_FAILED(journal->SessionStartView(table_->StoredName(), view));
  // The search is the table's own, but it reads the source that the journal named in `view`, so
  // the filter applies to the rows as they stood when the session began and not to their edited
  // values.
  return table_->SearchSource(filter, recycling, view, cursor);
}

}  // namespace morvath::sqlite
