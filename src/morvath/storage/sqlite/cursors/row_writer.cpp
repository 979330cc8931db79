/*
 * Stores, changes and removes rows of one table through statements that are prepared when first
 * needed and then kept, and reads the values for them out of row buffers. Values travel in a list
 * with one place for each column of the table, and a place's position decides the parameter it is
 * bound to. When the database has a journal, it is told of each created row after the insert, and
 * of a changed or deleted row before the statement runs and again once the outcome is known.
 */
#include "morvath/storage/sqlite/cursors/row_writer.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/schema/values.h"

namespace morvath::sqlite {

RowWriter::RowWriter(Database& database, TableSchema table)
    : database_(database), table_(std::move(table)), buffers_(table_.columns.size()) {}

// Names every column in table order, so that the value at position i belongs to parameter i + 1.
// Two columns give two names and two question marks.
HRESULT RowWriter::PrepareInsert() {
  std::string names;
  std::string parameters;
  for (const Column& column : table_.columns) {
    AppendItem(names, QuoteName(column.name));
    AppendItem(parameters, "?");
  }
  return database_.Prepare(
      "INSERT INTO " + QuoteName(table_.name) + " (" + names + ") VALUES (" + parameters + ")",
      insert_);
}

HRESULT RowWriter::Insert(Values& values, int64_t& id) {
  if (!insert_) RETURN_IF_FAILED(PrepareInsert());
  for (size_t i = 0; i < values.size(); ++i) {
    // Each column has a buffer of its own, so that binding one text can't overwrite another before
    // the statement has run.
    RETURN_IF_FAILED(
        BindValue(table_.columns[i], values[i], insert_, static_cast<int>(i) + 1, buffers_[i]));
  }
  EditJournal* journal = database_.Journal();
  // Asked before the row is stored, so that a journal that isn't ready stops the insert while
  // there is nothing to undo.
  if (journal) RETURN_IF_FAILED(journal->ReadyToNoteCreated(table_.name));
  RETURN_IF_FAILED(insert_.Step());
  id = database_.LastInsertedId();
  database_.NoteGivenId(table_.name, id, givenIdPlace_);
  return journal ? journal->NoteCreated(table_.name, id) : S_OK;
}

HRESULT RowWriter::PrepareInsertTogether(size_t count) {
  std::string names;
  std::string parameters;
  for (const Column& column : table_.columns) {
    AppendItem(names, QuoteName(column.name));
    AppendItem(parameters, "?");
  }
  std::string rows;
  for (size_t i = 0; i < count; ++i) AppendItem(rows, "(" + parameters + ")");
  // Zero until the new statement stands: if preparing it fails, no later call takes the old count
  // as proof of a usable statement.
  insertsTogether_ = 0;
  RETURN_IF_FAILED(
      database_.Prepare("INSERT INTO " + QuoteName(table_.name) + " (" + names + ") VALUES " + rows,
                        insertTogether_));
  insertsTogether_ = count;
  togetherBuffers_.resize(count * table_.columns.size());
  return S_OK;
}

HRESULT RowWriter::UseOfInsertTogether(size_t count, const TableUse*& use) {
  use = nullptr;
  if (insertsTogether_ != count) RETURN_IF_FAILED(PrepareInsertTogether(count));
  use = &insertTogether_.Use();
  return S_OK;
}

HRESULT RowWriter::InsertTogether(std::span<Values> rows, int64_t& lastId) {
  // A negative index means that the table has no id column. Otherwise one row with an id of its
  // own refuses the whole call before anything is bound, since the ids are worked out below from
  // the last one.
  const int32_t idColumn = table_.idColumn;
  const bool givenNoIds = idColumn < 0 || std::ranges::all_of(rows, [&](const Values& values) {
                            return values[idColumn].IsNullOrEmpty();
                          });
  if (!givenNoIds) return E_INVALIDARG;
  if (insertsTogether_ != rows.size()) RETURN_IF_FAILED(PrepareInsertTogether(rows.size()));
  const size_t columns = table_.columns.size();
  // Runs on across the rows. With three columns, the last value of the second row is parameter 6
  // and uses buffer 1 * 3 + 2 = 5.
  int parameter = 1;
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t i = 0; i < columns; ++i) {
      RETURN_IF_FAILED(BindValue(table_.columns[i], rows[row][i], insertTogether_, parameter++,
                                 togetherBuffers_[row * columns + i]));
    }
  }
  EditJournal* journal = database_.Journal();
  if (journal) RETURN_IF_FAILED(journal->ReadyToNoteCreated(table_.name));
  RETURN_IF_FAILED(insertTogether_.Step());
  lastId = database_.LastInsertedId();
  database_.NoteGivenId(table_.name, lastId, givenIdPlace_);
  if (!journal) return S_OK;
  // Only the last id is known, and the others are counted back from it: three rows ending at 12
  // are noted as 10, 11 and 12.
  const int64_t firstId = lastId - static_cast<int64_t>(rows.size()) + 1;
  for (int64_t id = firstId; id <= lastId; ++id) {
    RETURN_IF_FAILED(journal->NoteCreated(table_.name, id));
  }
  return S_OK;
}

HRESULT RowWriter::PrepareUpdate(const std::vector<int32_t>& columns) {
  std::string assignments;
  for (const int32_t column : columns) {
    AppendItem(assignments, QuoteName(table_.columns[column].name) + " = ?");
  }
  // Empty while the statement is being replaced, so that after a failure no column matches and
  // Update prepares it again.
  updatedColumns_.clear();
  RETURN_IF_FAILED(database_.Prepare(
      "UPDATE " + QuoteName(table_.name) + " SET " + assignments + " WHERE _rowid_ = ?", update_));
  updatedColumns_ = columns;
  return S_OK;
}

HRESULT RowWriter::Update(int64_t id, Values& values) {
  // Most updates give the columns that the kept statement sets: their values are bound as the
  // columns are met. Any other column given, or one of them not given, makes the statement again.
  const size_t kept = updatedColumns_.size();
  const std::span<const Variant> given = values;
  const int32_t idColumn = table_.idColumn;
  size_t next = 0;
  for (int32_t column = 0; column < std::ssize(given); ++column) {
    if (given[column].IsEmpty() || column == idColumn) continue;
    // With columns 1 and 3 kept, values for 1 and 2 part from the statement here, at column 2.
    // What was bound so far doesn't matter, as the other path binds everything anew.
    if (next == kept || updatedColumns_[next] != column) return UpdateOtherColumns(id, values);
    ++next;
    RETURN_IF_FAILED(BindValue(table_.columns[column], given[column], update_,
                               static_cast<int>(next), buffers_[column]));
  }
  // Catches a value list that ended early, such as column 1 alone when 1 and 3 are kept. The test
  // for zero keeps an update without values from running a statement that may not have been
  // prepared yet.
  if (next == 0 || next != kept) return UpdateOtherColumns(id, values);
  return RunUpdate(id);
}

HRESULT RowWriter::UpdateOtherColumns(int64_t id, Values& values) {
  std::vector<int32_t> given;
  for (int32_t column = 0; column < std::ssize(values); ++column) {
    if (!values[column].IsEmpty() && column != table_.idColumn) given.push_back(column);
  }
  // An UPDATE with nothing to set would not compile.
  if (given.empty()) return S_OK;
  RETURN_IF_FAILED(PrepareUpdate(given));
  int parameter = 1;
  for (const int32_t column : updatedColumns_) {
    RETURN_IF_FAILED(
        BindValue(table_.columns[column], values[column], update_, parameter++, buffers_[column]));
  }
  return RunUpdate(id);
}

HRESULT RowWriter::Delete(int64_t id) {
  if (!delete_) {
    RETURN_IF_FAILED(
        database_.Prepare("DELETE FROM " + QuoteName(table_.name) + " WHERE _rowid_ = ?", delete_));
  }
  delete_.BindInteger(1, id);
  return RunOnNotedRow(delete_, id);
}

bool RowWriter::IsOfOpenConnection() const {
  // A statement not prepared yet counts as live, since its first use prepares it.
  const auto live = [](const Statement& statement) {
    return !statement || statement.IsOfOpenConnection();
  };
  return live(insert_) && live(insertTogether_) && live(update_) && live(delete_);
}

// A row of a batch that the caller noted is the caller's to tell of.
HRESULT RowWriter::RunOnNotedRow(Statement& statement, int64_t id) {
  EditJournal* journal = database_.Journal();
  // The search relies on the noted ids being in ascending order.
  if (!journal || std::ranges::binary_search(notedIds_, id)) return RunOnRow(statement);
  const uint64_t forgetting = journal->ForgettingWrites();
  // Must come before the statement, while the row still has its former values. If it fails, the
  // row isn't touched.
  RETURN_IF_FAILED(journal->NoteBefore(table_.name, id));
  const HRESULT ran = RunOnRow(statement);
  if (FAILED(ran)) {
    journal->NoteRefused(forgetting);
  } else {
    journal->NoteWritten(forgetting);
  }
  return ran;
}

HRESULT RowWriter::RunOnRow(Statement& statement) {
  RETURN_IF_FAILED(statement.Step());
  // SQLite reports success for an UPDATE or DELETE that matches no row, so the count of changed
  // rows is what shows that the row is gone.
  if (database_.ChangedRowCount() > 0) return S_OK;
  return FdaCoreUtil::ChainError(kErrorRowNotFound, ICursor::kId);
}

HRESULT RowValues::MatchFields(IRowBuffer& buffer) {
  IFieldsPtr fields;
  RETURN_IF_FAILED(buffer.get_Fields(&fields));
  if (!fields) return E_INVALIDARG;
  // Matching by name is skipped while buffers share one fields object, compared by identity and
  // not by content.
  if (fields == matchedFields_) return S_OK;

  // Let go until everything below is worked out, so that a failure halfway makes the next read
  // match again instead of using a partial list.
  matchedFields_.Reset();
  fieldOfColumn_.assign(columns_.size(), -1);
  for (size_t i = 0; i < columns_.size(); ++i) {
    RETURN_IF_FAILED(fields->FindField(columns_[i].name, &fieldOfColumn_[i]));
  }
  const int32_t count = FieldCountOf(fields);
  // With five columns and four fields of which three find a column, 3 < 4 tells that one field is
  // left out.
  leavesFieldsOut_ =
      std::ranges::count_if(fieldOfColumn_, [](int32_t field) { return field >= 0; }) < count;
  identityRecordCount_ = -1;
  const int32_t* map = nullptr;
  if (const IFieldsSubsetPtr subset{fields}; subset && SUCCEEDED(subset->get_FieldMap(&map))) {
    bool identity = map != nullptr;
    // A map of 0, 1, 2 passes, and 0, 2, 1 does not: there the value of field 1 lies at position
    // 2, and records can't be indexed by field.
    for (int32_t i = 0; identity && i < count; ++i) identity = map[i] == i;
    if (identity) identityRecordCount_ = count;
  }
  matchedFields_ = std::move(fields);
  return S_OK;
}

std::span<tagFieldValue> RowValues::RecordsOf(IRowBuffer& buffer) const {
  if (identityRecordCount_ < 0) return {};
  const IRowBufferStatePtr state(&buffer);
  std::span<tagFieldValue> records;
  // Lending the records reads a deferred shape, which the table may not even have: one that can't
  // be read is left to the fields asked for, as from any other buffer.
  if (!state || FAILED(state->GetValueRecords(&records))) return {};
  // ReadWhole indexes the records by field without a check of its own, so a span of any other
  // length is not used.
  return std::ssize(records) == identityRecordCount_ ? records : std::span<tagFieldValue>();
}

HRESULT RowValues::ReadWhole(IRowBuffer& buffer) {
  RETURN_IF_FAILED(MatchFields(buffer));
  const std::span<tagFieldValue> records = RecordsOf(buffer);
  for (size_t i = 0; i < values_.size(); ++i) {
    Variant& value = values_[i];
    const int32_t field = fieldOfColumn_[i];
    // A column without a field stays empty, which marks it as not written. Without records, each
    // value is asked for.
    if (field < 0 || records.empty()) {
      value.Clear();
      if (field >= 0) RETURN_IF_FAILED(buffer.get_Value(field, &value));
      continue;
    }
    const VARIANT& held = records[field].value;
    // Refilling needs a text on both sides. A null text, one that doesn't fit or any other type is
    // copied, since the records are only lent and must stay as they are.
    const bool refilled = held.vt == VT_BSTR && value.vt == VT_BSTR && held.bstrVal &&
                          Refill(value.bstrVal, BstrView(held.bstrVal));
    if (!refilled) value = Variant(held);
  }
  return S_OK;
}

}  // namespace morvath::sqlite
