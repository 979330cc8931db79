/*
 * Stores groups of join keys in a temporary SQLite table, where a search picks out one group by
 * its range of row ids. KeysetGroups numbers the groups and hands out row ids within each, and the
 * table and cursor objects of one workspace share it. Values pass through a KeysetRowBuffer, which
 * converts them to the column types, into a KeysetInsertCursor, which reserves the row id at once
 * but writes later, in batches. So a caller takes an id from NewKeysetID, inserts rows under it
 * and flushes before searching, because queued rows are not yet in the table.
 */
#include "morvath/storage/sqlite/relationships/keyset_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

/// The columns, in their order, with the type of their values.
struct KeysetColumn {
  const char16_t* name;
  qeltFieldType type;
  // put_Value converts to this type, so the code that binds the values can rely on it: a VT_I4 7
  // put in LONG_VAL is kept as a VT_I8 7.
  VARTYPE valueType;
};
// The order is fixed by more than this array: InsertRow and HoldsOnlyANumber read the group at
// index 0 and the whole number at index 1, and WriteRow binds the values by position to the
// columns named in its SQL. A change here has to be made there and in EnsureTable too.
constexpr std::array<KeysetColumn, 5> kColumns{{
    {u"KEYSET_ID", qeltFieldTypeInteger, VT_I4},
    {u"LONG_VAL", qeltFieldTypeBigInteger, VT_I8},
    {u"DBL_VAL", qeltFieldTypeDouble, VT_R8},
    {u"STR_VAL", qeltFieldTypeString, VT_BSTR},
    {u"DATE_VAL", qeltFieldTypeDate, VT_DATE},
}};

/// How many of the latest groups keep their rows when a new one starts; see NewKeysetID.
constexpr int32_t kKeptGroups = 16;

// Ignores case. An unknown name gives -1, which FindField passes on as its answer rather than as
// an error.
int32_t ColumnIndex(TextView name) {
  for (size_t i = 0; i < kColumns.size(); ++i) {
    if (EqualsNoCase(name, kColumns[i].name)) return static_cast<int32_t>(i);
  }
  return -1;
}

IFieldsPtr KeysetFields() {
  std::vector<IFieldPtr> fields;
  for (const KeysetColumn& column : kColumns) {
    fields.push_back(IFieldPtr(MakeField(column.name, column.type, {.length = 255})));
  }
  return IFieldsPtr(MakeFields(fields));
}

// One row of values in the order of kColumns, each either VT_EMPTY or of its column's type. It
// stays independent of any cursor: InsertRow copies the values out, so one buffer can be filled
// again for the next row, but values that aren't overwritten carry over.
class KeysetRowBuffer final : public Implements<IRowBuffer> {
 public:
  HRESULT get_Value(int32_t index, VARIANT* value) override {
    if (!value) return E_POINTER;
    if (index < 0 || index >= std::ssize(values_)) return E_INVALIDARG;
    return Answer(value, values_[index]);
  }

  HRESULT put_Value(int32_t index, const VARIANT& value) override {
    if (index < 0 || index >= std::ssize(values_)) return E_INVALIDARG;
    // Both kinds of "no value" become VT_EMPTY, the one state that HoldsOnlyANumber tests for and
    // that WriteRow binds as NULL.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
      values_[index].Clear();
      return S_OK;
    }
    // Converted in a copy, so that a value that can't be converted leaves the earlier one in
    // place.
    Variant converted(value);
    RETURN_IF_FAILED(converted.TryChangeType(kColumns[index].valueType));
    values_[index] = std::move(converted);
    return S_OK;
  }

  HRESULT get_Fields(IFields** fields) override { return Answer(fields, KeysetFields()); }

  const Variant& Value(size_t index) const { return values_[index]; }

 private:
  std::array<Variant, kColumns.size()> values_;
};

/// Keeps the rows that it is given, and writes them together on Flush, or once a batch of them is
/// full: so a large group costs few commits of the temporary database, and no transaction outlasts
/// a call, where the workspace's own writes would join it.
class KeysetInsertCursor final : public Implements<ICursor> {
 public:
  explicit KeysetInsertCursor(SqliteWorkspace& workspace) : workspace_(&workspace) {}

  HRESULT FindField(TextView name, int32_t* index) override {
    return Answer(index, ColumnIndex(name));
  }
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, KeysetFields()); }
  HRESULT NextRow(IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    return kErrorCursorInvalidOperation;
  }
  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }

  // Accepts only buffers of this file's own class, whose values are already converted. `id` is
  // left empty, as the table reports no OID. The row is queued before any write, so when the write
  // of a full batch fails, that row is kept with the others: repeat Flush then, as inserting the
  // row again would queue it twice.
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override {
    if (id) VariantInit(id);
    const auto* values = ImplementationOf<KeysetRowBuffer>(buffer);
    if (!values) return E_INVALIDARG;
    const Variant& keysetId = values->Value(0);
    int64_t rowId = 0;
    // The row id is reserved now, from the workspace's counter, so two cursors filling the same
    // group never collide and a repeated Flush uses the same ids. A row without a group passes -1,
    // which NextRowId refuses before anything is queued.
    RETURN_IF_FAILED(
        workspace_->Keysets().NextRowId(keysetId.vt == VT_I4 ? keysetId.lVal : -1, rowId));
    PendingRow& row = pending_.emplace_back();
    row.rowId = rowId;
    for (size_t i = 0; i < kColumns.size(); ++i) row.values[i] = values->Value(i);
    return pending_.size() < kRowsPerWrite ? S_OK : WritePending();
  }

  HRESULT Flush() override { return WritePending(); }

 protected:
  // Writes what is still queued when the last reference goes. No result can be returned from here,
  // so a caller that must know whether the rows were written has to call Flush first.
  void FinalRelease() override { WritePending(); }

 private:
  static constexpr std::string_view kSavepoint = "\"keyset_rows\"";
  static constexpr size_t kRowsPerWrite = 10'000;
  /// Rows of a run that one statement binds one by one; two parameters each, and one for all.
  static constexpr size_t kRowsPerBlock = 200;

  struct PendingRow {
    int64_t rowId = 0;
    std::array<Variant, kColumns.size()> values;
  };

  /// Writes the rows kept so far, all or none of them. They stay kept when that fails, so that a
  /// Flush can be repeated.
  HRESULT WritePending() {
    if (pending_.empty()) return S_OK;
    Database& database = workspace_->Db();
    // Outside a transaction the savepoint begins one of its own, which touches only the temporary
    // database, so that a file that can't be written can still be searched by keys.
    const bool ownsTransaction = !database.InTransaction() && !database.InBatch();
    // Must come after ownsTransaction is worked out: in SQLite a savepoint set outside a
    // transaction opens one, and the two cases could no longer be told apart.
    RETURN_IF_FAILED(database.Savepoint(kSavepoint));
    HRESULT result = S_OK;
    for (size_t at = 0; at < pending_.size() && SUCCEEDED(result);) {
      // A run of 0 or 1 goes to WriteRow, and `at` still moves on by one, so the loop ends. With
      // two number rows, a text row and a number row, the steps are a run of 2, a single row for
      // the 0, and a single row for the 1.
      const size_t run = NumberRunAt(at);
      result = run > 1 ? WriteNumberRun(at, run) : WriteRow(pending_[at]);
      at += std::max<size_t>(run, 1);
    }
    if (SUCCEEDED(result)) result = database.ReleaseSavepoint(kSavepoint);
    // Tested again because releasing the savepoint can fail as well, as when the commit it stands
    // for fails.
    if (FAILED(result)) {
      // A transaction begun by the savepoint is ended altogether. One that was already open
      // belongs to the caller, so only the work since the savepoint is undone.
      ownsTransaction ? database.Rollback() : database.RollbackToSavepoint(kSavepoint);
      return result;
    }
    pending_.clear();
    return S_OK;
  }

  /// Whether the row holds a whole number in LONG_VAL and nothing beside it and its group.
  static bool HoldsOnlyANumber(const PendingRow& row) {
    const VARTYPE type = row.values[1].vt;
    if (row.values[0].vt != VT_I4 || (type != VT_I4 && type != VT_I8)) return false;
    return std::all_of(row.values.begin() + 2, row.values.end(),
                       [](const Variant& value) { return value.vt == VT_EMPTY; });
  }

  /// How many rows from `at` on hold only a number, of one group, under ids that follow each
  /// other: a run that one statement writes. 0 when the row at `at` is not such a row.
  size_t NumberRunAt(size_t at) const {
    const PendingRow& first = pending_[at];
    if (!HoldsOnlyANumber(first)) return 0;
    size_t end = at + 1;
    while (end < pending_.size() && HoldsOnlyANumber(pending_[end]) &&
           pending_[end].values[0].lVal == first.values[0].lVal &&
           pending_[end].rowId == first.rowId + static_cast<int64_t>(end - at)) {
      ++end;
    }
    return end - at;
  }

  /// Writes such a run: each whole block of its rows with one statement that binds their ids and
  /// numbers, and the rest with one statement over a JSON array of their numbers.
  HRESULT WriteNumberRun(size_t at, size_t count) {
    // A run of 450 becomes two blocks, at 0 and 200, and an array of the remaining 50 from 400 on.
    for (; count >= kRowsPerBlock; at += kRowsPerBlock, count -= kRowsPerBlock) {
      RETURN_IF_FAILED(WriteNumberBlock(at));
    }
    return count > 0 ? WriteNumberArray(at, count) : S_OK;
  }

  static int64_t NumberOf(const PendingRow& row) {
    const Variant& value = row.values[1];
    // Reads the member of the variant that its type says is set; HoldsOnlyANumber lets just these
    // two types through.
    return value.vt == VT_I8 ? value.llVal : value.lVal;
  }

  // Expects kRowsPerBlock rows of one group from `at` on. The columns it doesn't name become NULL.
  // The statement is prepared at the first block and reused for the cursor's later ones.
  HRESULT WriteNumberBlock(size_t at) {
    if (!insertBlock_) {
      std::string sql = std::string("INSERT INTO ") + std::string(kKeysetTableSql) +
                        " (rowid, \"KEYSET_ID\", \"LONG_VAL\") VALUES ";
      for (size_t i = 0; i < kRowsPerBlock; ++i) {
        // ?1 is the group, shared by all rows; row i takes its id from ?(2 + 2i) and its number
        // from ?(3 + 2i). Row 0 uses ?2 and ?3, row 199 uses ?400 and ?401, which the binding loop
        // below must match.
        sql += (i > 0 ? ", (?" : "(?") + std::to_string(2 + 2 * i) + ", ?1, ?" +
               std::to_string(3 + 2 * i) + ")";
      }
      RETURN_IF_FAILED(workspace_->Db().Prepare(sql, insertBlock_));
    }
    insertBlock_.BindInteger(1, pending_[at].values[0].lVal);
    for (size_t i = 0; i < kRowsPerBlock; ++i) {
      const PendingRow& row = pending_[at + i];
      const int parameter = 2 + 2 * static_cast<int>(i);
      insertBlock_.BindInteger(parameter, row.rowId);
      insertBlock_.BindInteger(parameter + 1, NumberOf(row));
    }
    return insertBlock_.Run();
  }

  /// Each row under the id of its place in the array.
  HRESULT WriteNumberArray(size_t at, size_t count) {
    // json_each numbers the elements from 0, so ids are right only if the rows' ids are
    // consecutive, as NumberRunAt ensures. With a first id of 12884901888, the array [7,9] stores
    // 7 under that id and 9 under 12884901889.
    if (!insertNumbers_) {
      RETURN_IF_FAILED(workspace_->Db().Prepare(
          std::string("INSERT INTO ") + std::string(kKeysetTableSql) +
              " (rowid, \"KEYSET_ID\", \"LONG_VAL\", \"DBL_VAL\", \"STR_VAL\", \"DATE_VAL\") "
              "SELECT ?1 + key, ?2, value, NULL, NULL, NULL FROM json_each(?3)",
          insertNumbers_));
    }
    std::string numbers = "[";
    for (size_t i = at; i < at + count; ++i) {
      if (i > at) numbers += ',';
      numbers += std::to_string(NumberOf(pending_[i]));
    }
    numbers += ']';
    insertNumbers_.BindInteger(1, pending_[at].rowId);
    insertNumbers_.BindInteger(2, pending_[at].values[0].lVal);
    insertNumbers_.BindText(3, numbers);
    return insertNumbers_.Run();
  }

  HRESULT WriteRow(const PendingRow& row) {
    if (!insert_) {
      RETURN_IF_FAILED(workspace_->Db().Prepare(
          std::string("INSERT INTO ") + std::string(kKeysetTableSql) +
              " (rowid, \"KEYSET_ID\", \"LONG_VAL\", \"DBL_VAL\", \"STR_VAL\", \"DATE_VAL\") "
              "VALUES (?, ?, ?, ?, ?, ?)",
          insert_));
    }
    insert_.BindInteger(1, row.rowId);
    // Declared outside the loop so that the bytes still exist when the statement runs. One string
    // is enough, as STR_VAL is the only column whose values are VT_BSTR.
    std::string text;
    for (size_t i = 0; i < kColumns.size(); ++i) {
      const Variant& value = row.values[i];
      const int parameter = static_cast<int>(i) + 2;
      switch (value.vt) {
        case VT_I4:
          insert_.BindInteger(parameter, value.lVal);
          break;
        case VT_I8:
          insert_.BindInteger(parameter, value.llVal);
          break;
        case VT_R8:
          insert_.BindReal(parameter, value.dblVal);
          break;
        case VT_DATE:
          // Dates are stored as ToJulianDay gives them, not as the raw number of the variant,
          // unlike DBL_VAL.
          insert_.BindReal(parameter, ToJulianDay(value.date));
          break;
        case VT_BSTR:
          text = ToUtf8(TextOf(value));
          insert_.BindText(parameter, text);
          break;
        default:
          insert_.BindNull(parameter);
      }
    }
    return insert_.Run();
  }

  // Declared before the statements and so destroyed after them: they are prepared on this
  // workspace's database.
  ComPtr<SqliteWorkspace> workspace_;
  Statement insert_;
  Statement insertNumbers_;
  Statement insertBlock_;
  // Rows in the order of insertion, which is also the order of writing. Emptied only after a
  // successful write.
  std::vector<PendingRow> pending_;
};

// A write-only view of the keyset table: it describes the fields, makes buffers and insert
// cursors, and counts rows. Reading or changing rows through it is refused; the keys are read by
// SQL that selects a group's row ids. It holds no state but the workspace, so several objects show
// the same rows.
class KeysetTable final : public Implements<ITable> {
 public:
  explicit KeysetTable(SqliteWorkspace& workspace) : workspace_(&workspace) {}

  HRESULT FindField(TextView name, int32_t* index) override {
    return Answer(index, ColumnIndex(name));
  }
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, KeysetFields()); }
  HRESULT get_Indexes(IIndexes** indexes) override { return Refused(indexes); }
  HRESULT AddField(IField*) override { return kErrorNotSupported; }
  HRESULT DeleteField(IField*) override { return kErrorNotSupported; }
  HRESULT AddIndex(IIndex*) override { return kErrorNotSupported; }
  HRESULT DeleteIndex(IIndex*) override { return kErrorNotSupported; }
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return Answer(hasOid, false); }
  HRESULT get_OIDFieldName(BSTR* name) override { return Answer(name, TextView()); }
  HRESULT get_CLSID(IUID** classId) override { return ClearOut(classId); }
  HRESULT get_EXTCLSID(IUID** classId) override { return ClearOut(classId); }
  HRESULT get_Extension(IUnknown** extension) override { return ClearOut(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return ClearOut(properties);
  }

  HRESULT CreateRow(IRow** row) override { return Refused(row); }
  HRESULT GetRow(int64_t, IRow** row) override { return Refused(row); }
  HRESULT GetRows(const VARIANT&, VARIANT_BOOL, ICursor** cursor) override {
    return Refused(cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override {
    return Answer(buffer, MakeObject<KeysetRowBuffer>());
  }
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return kErrorNotSupported; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return kErrorNotSupported; }

  // Counts the rows of all groups when there is no filter or its clause is empty. Rows that a
  // cursor still queues are not included.
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    std::string where;
    if (filter) {
      BString clause;
      RETURN_IF_FAILED(filter->get_WhereClause(&clause));
      RETURN_IF_FAILED(AcceptCondition(clause, where));
    }
    Database& database = workspace_->Db();
    KeysetGroups& groups = workspace_->Keysets();
    RETURN_IF_FAILED(groups.EnsureTable(database));
    return database.QueryInteger("SELECT count(*) FROM " + std::string(kKeysetTableSql) +
                                     (where.empty() ? "" : " WHERE " + where),
                                 *count);
  }

  HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override { return Refused(cursor); }
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override { return Refused(cursor); }
  HRESULT Insert(VARIANT_BOOL, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    RETURN_IF_FAILED(workspace_->Keysets().EnsureTable(workspace_->Db()));
    return Answer(cursor, MakeObject<KeysetInsertCursor>(*workspace_));
  }
  HRESULT Select(IQueryFilter*, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                 ISelectionSet** selection) override {
    return Refused(selection);
  }

 private:
  template <class Out>
  static HRESULT Refused(Out** out) {
    // The output is cleared before the refusal, so that a caller doesn't go on with a stale
    // pointer.
    RETURN_IF_FAILED(ClearOut(out));
    return kErrorNotSupported;
  }

  ComPtr<SqliteWorkspace> workspace_;
};

}  // namespace

// Above 0 rules out both an unknown name, -1, and KEYSET_ID itself, 0, which holds the group and
// not a key.
bool IsKeysetValueColumn(TextView column) { return ColumnIndex(column) > 0; }

// Widened before the shift, since a 32-bit value can't be shifted by 32. Group 1 covers 4294967296
// to 8589934591 and group 2 begins right after it. The last row id of group INT32_MAX is exactly
// the largest int64_t, so each positive group id has a full range.
int64_t FirstRowIdOfGroup(int32_t keysetId) { return int64_t{keysetId} << 32; }
int64_t LastRowIdOfGroup(int32_t keysetId) { return FirstRowIdOfGroup(keysetId) + 0xFFFFFFFF; }

// Looked for each time: a rollback takes the table back with the transaction that made it.
HRESULT KeysetGroups::EnsureTable(Database& database) {
  int64_t exists = 0;
  RETURN_IF_FAILED(database.QueryInteger(
      "SELECT count(*) FROM temp.sqlite_schema WHERE type = 'table' AND name = 'KIV_Keyset'",
      exists));
  if (exists) return S_OK;
  // KEYSET_ID is an ordinary column, not an alias of the rowid. Since the rowid encodes the group,
  // finding or deleting a group is a range scan that needs no index.
  return database.Execute(
      "CREATE TEMP TABLE \"KIV_Keyset\" (\"KEYSET_ID\" INTEGER NOT NULL, \"LONG_VAL\" INTEGER, "
      "\"DBL_VAL\" REAL, \"STR_VAL\" TEXT, \"DATE_VAL\" REAL)");
}

HRESULT KeysetGroups::NewKeysetID(Database& database, int32_t& id) {
  RETURN_IF_FAILED(EnsureTable(database));
  // Once the ids are used up, numbering starts again at 1. The rows and counters have to go first,
  // or new groups would meet row ids of old ones.
  if (lastId_ == INT32_MAX) {
    RETURN_IF_FAILED(database.Execute("DELETE FROM " + std::string(kKeysetTableSql)));
    nextRows_.clear();
    lastId_ = 0;
  }
  id = ++lastId_;
  if (id <= kKeptGroups) return S_OK;
  // For id 17 this is group 1: its counter and all row ids up to 8589934591 go, and groups 2 to 17
  // remain, 16 with the new one. Up to id 16 nothing is old enough to delete.
  const int32_t lastGone = id - kKeptGroups;
  nextRows_.erase(nextRows_.begin(), nextRows_.upper_bound(lastGone));
  return database.Execute("DELETE FROM " + std::string(kKeysetTableSql) +
                          " WHERE rowid <= " + std::to_string(LastRowIdOfGroup(lastGone)));
}

HRESULT KeysetGroups::NextRowId(int32_t keysetId, int64_t& rowId) {
  if (keysetId <= 0) return E_INVALIDARG;
  // The counter starts at the group's first row id and is kept from then on: group 5 gets
  // 21474836480, then 21474836481. It lives in memory, so a rollback of the rows doesn't turn it
  // back.
  int64_t& next = nextRows_.try_emplace(keysetId, FirstRowIdOfGroup(keysetId)).first->second;
  // Stops a full group from running on into the row ids of the next one.
  if (next > LastRowIdOfGroup(keysetId)) return kErrorNotSupported;
  rowId = next++;
  return S_OK;
}

HRESULT MakeKeysetTable(SqliteWorkspace& workspace, ITable** table) {
  return Answer(table, MakeObject<KeysetTable>(workspace));
}

}  // namespace morvath::sqlite
