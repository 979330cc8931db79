#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morvath/core/rows/row_buffers.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/storage/sqlite/cursors/planned_readings.h"
#include "morvath/storage/sqlite/schema/table_directory.h"

namespace morvath {
class PlainRow;
}

namespace morvath::sqlite {

/// Writes single rows of one table, through statements that it keeps. A table that has more to keep
/// in step with its rows, such as a spatial index, derives from it.
class RowWriter {
 public:
  /// One value for each column of the table. VT_EMPTY marks a column that is not written.
  using Values = std::vector<Variant>;

  RowWriter(Database& database, TableSchema table);
  virtual ~RowWriter() = default;

  const TableSchema& Table() const { return table_; }
  /// The table's name as the statements' uses of tables know it.
  uint64_t TableKey() const { return tableKey_; }

  /// A column without a value becomes null, and an id without one is given out.
  virtual HRESULT Insert(Values& values, int64_t& id);
  /// Whether `InsertTogether` may take the place of `Insert`: nothing else is kept in step with
  /// the rows.
  virtual bool InsertsTogether() const { return true; }
  /// Inserts rows that come without ids, each as `Insert` would, with one statement: all of them
  /// or, when one fails, none. Their ids follow each other, and `lastId` receives the last. The
  /// statement is kept for one number of rows.
  HRESULT InsertTogether(std::span<Values> rows, int64_t& lastId);
  /// What the statement of `InsertTogether` for `count` rows runs.
  HRESULT UseOfInsertTogether(size_t count, const TableUse*& use);
  /// The id itself is never changed. Both fail with kErrorRowNotFound for a row that is gone.
  virtual HRESULT Update(int64_t id, Values& values);
  virtual HRESULT Delete(int64_t id);
  /// Whether `Update` with `values` writes `column`: it was given a value, or is kept in step with
  /// one that was.
  virtual bool UpdateWrites(const Values& values, int32_t column) const {
    return !values[column].IsEmpty() && column != table_.idColumn;
  }
  /// Whether the statements that it keeps can still run: none was compiled on a connection that
  /// has closed since.
  virtual bool IsOfOpenConnection() const;

  /// Notes that `id` was handed to a row that is to be inserted later, so that no rollback, not
  /// even one that SQLite makes of itself as that insert fails, lets another row have it.
  void NoteHandedOut(int64_t id) { database_.NoteGivenId(table_.name, id, givenIdPlace_); }

  /// The rows of a batch that the caller noted in the session's journal already, in ascending
  /// order: their updates and deletes note them no more.
  void TakeNotedRows(std::vector<int64_t> ids) { notedIds_ = std::move(ids); }
  /// Tells that the caller makes the updates and deletions that follow one write, all of which
  /// happens or none, and which fails as soon as one of them fails: a row that more than one
  /// statement writes or deletes then needs no savepoint of its own. Ended by `false` before the
  /// writer is handed on.
  void WriteAsPartsOfOne(bool parts) { writesPartsOfOne_ = parts; }

 protected:
  Database& database_;
  const TableSchema table_;
  const uint64_t tableKey_ = HashNoCase(table_.name);
  bool writesPartsOfOne_ = false;

 private:
  HRESULT PrepareInsert();
  HRESULT PrepareInsertTogether(size_t count);
  HRESULT PrepareUpdate(const std::vector<int32_t>& columns);
  /// `Update` with a statement made for the columns that `values` gives.
  HRESULT UpdateOtherColumns(int64_t id, Values& values);
  /// Binds the id to `update_`, whose values are bound, and runs it.
  HRESULT RunUpdate(int64_t id) {
    update_.BindInteger(static_cast<int>(updatedColumns_.size()) + 1, id);
    return RunOnNotedRow(update_, id);
  }
  HRESULT RunOnRow(Statement& statement);
  /// Runs `statement`, which changes or removes the row `id`, telling the session's journal, if
  /// there is one, of the row before, and of storage's refusal after.
  HRESULT RunOnNotedRow(Statement& statement, int64_t id);

  Statement insert_;
  Statement insertTogether_;
  size_t insertsTogether_ = 0;
  /// For the texts of `insertTogether_`, the rows' one after the other.
  std::vector<std::string> togetherBuffers_;
  Statement update_;
  Statement delete_;
  /// The columns that `update_` sets.
  std::vector<int32_t> updatedColumns_;
  std::vector<std::string> buffers_;
  std::vector<int64_t> notedIds_;
  Database::GivenIdPlace givenIdPlace_;
};

/// Takes the values of a table's columns from row buffers, matching fields to columns by name.
class RowValues {
 public:
  explicit RowValues(const Columns& columns) : columns_(columns), values_(columns.size()) {}

  /// Takes the values of the fields for which `wanted(fieldIndex)` holds.
  template <class Wanted>
  HRESULT Read(IRowBuffer& buffer, Wanted wanted) {
    RETURN_IF_FAILED(MatchFields(buffer));
    return ReadMatched(buffer, wanted);
  }
  /// The same for a buffer whose fields are known to be `fields`, which need not be asked for when
  /// they are those matched last.
  template <class Wanted>
  HRESULT Read(IRowBuffer& buffer, IFields* fields, Wanted wanted) {
    if (!fields || fields != matchedFields_) RETURN_IF_FAILED(MatchFields(buffer));
    return ReadMatched(buffer, wanted);
  }

  /// The same, with `take(fieldIndex, value)` filling each value that the caller wants, or leaving
  /// it empty, for a buffer whose fields are known to be `fields`.
  template <class Taker>
  HRESULT Take(IRowBuffer& buffer, IFields* fields, Taker take) {
    if (!fields || fields != matchedFields_) RETURN_IF_FAILED(MatchFields(buffer));
    // Held in locals: `take` reaches neither list, and most columns are left empty.
    Variant* const values = values_.data();
    const int32_t* const fieldOfColumn = fieldOfColumn_.data();
    const size_t count = values_.size();
    for (size_t i = 0; i < count; ++i) {
      if (!values[i].IsEmpty()) values[i].Clear();
      const int32_t field = fieldOfColumn[i];
      if (field >= 0) RETURN_IF_FAILED(take(field, values[i]));
    }
    return S_OK;
  }

  /// Takes the values of every field. A row object of ours lends its value records for this, so
  /// that nothing is asked for field by field and a text goes into the block that the column's
  /// last text left when it fits; any other buffer is asked for each value.
  HRESULT ReadWhole(IRowBuffer& buffer);

  RowWriter::Values& Values() { return values_; }
  /// The fields of the buffer that was read last.
  IFields* MatchedFields() const { return matchedFields_.Get(); }
  /// In the buffer that was read last; -1 when it has no such field.
  int32_t FieldOf(int32_t column) const { return fieldOfColumn_[column]; }
  /// Whether the buffer that was read last has a field that no column is for: one of another
  /// class, or one renamed or deleted since the columns were read.
  bool LeavesFieldsOut() const { return leavesFieldsOut_; }

 private:
  HRESULT MatchFields(IRowBuffer& buffer);
  template <class Wanted>
  HRESULT ReadMatched(IRowBuffer& buffer, Wanted wanted) {
    for (size_t i = 0; i < values_.size(); ++i) {
      values_[i].Clear();
      const int32_t field = fieldOfColumn_[i];
      if (field >= 0 && wanted(field)) RETURN_IF_FAILED(buffer.get_Value(field, &values_[i]));
    }
    return S_OK;
  }
  /// The value records of a buffer whose fields hold their values at their own positions, one for
  /// each of the fields matched; empty for any other buffer, and for one that can't lend them.
  std::span<tagFieldValue> RecordsOf(IRowBuffer& buffer) const;

  const Columns& columns_;
  RowWriter::Values values_;
  IFieldsPtr matchedFields_;
  std::vector<int32_t> fieldOfColumn_;
  /// The number of the matched fields, when the field map puts each value at the field's own
  /// position; -1 otherwise.
  int32_t identityRecordCount_ = -1;
  bool leavesFieldsOut_ = false;
};

/// A writer with the values that it was last handed, lent from one cursor to the next.
struct LentWriter {
  explicit LentWriter(std::unique_ptr<RowWriter> made)
      : writer(std::move(made)), values(writer->Table().columns) {}

  const std::unique_ptr<RowWriter> writer;
  RowValues values;

  /// A row object that the last cursor to borrow the writer handed out, and that nobody else held
  /// once that cursor was done with it, for the next cursor to fill. It is kept without its table,
  /// so that it keeps none alive; the rest tells what it was made as.
  struct SpareRow {
    IRowPtr row;
    IRowBufferStatePtr state;
    GUID rowClassId = {};
    IFieldsPtr fields;
    RowFieldIndexes indexes;
    /// The row object of ours behind `row`, when the last cursor had found it; null otherwise. Not
    /// counted: `row` holds it.
    PlainRow* plain = nullptr;
    /// The fields' count of descriptions when the row was last set up, while what it learnt of
    /// them stands; only for `plain`.
    std::optional<uint64_t> describedAt;
  };
  SpareRow spareRow;

  /// The query that the last cursor to borrow the writer ran to its end, for the next cursor that
  /// runs the same text: a row stored by itself is read by the same query every time. Empty unless
  /// that cursor was told to keep it.
  Statement spareQuery;
  /// How the last cursor to borrow the writer read its values, for the next cursor of the same
  /// sources, which would plan them alike: a row stored by itself is read so every time.
  PlannedReadings spareReadings;
  /// `spareQuery` when it is of `text` and can still run, which the caller takes; empty otherwise.
  Statement TakeSpareQuery(std::string_view text) {
    Statement spare = std::move(spareQuery);
    if (!spare || spare.Text() != text || !spare.IsOfOpenConnection()) return {};
    return spare;
  }
};

/// Keeps the writer of the last cursor that let go of one, so that the next finds its statements
/// prepared and its fields matched. A table holds one for as long as its columns stay as they
/// are, and the cursors that borrowed from it hold it too.
class WriterShelf {
 public:
  /// The writer kept, when its statements can still run; null otherwise.
  std::unique_ptr<LentWriter> Take() {
    if (spare_ && !spare_->writer->IsOfOpenConnection()) spare_.reset();
    return std::move(spare_);
  }
  /// Keeps `lent` unless another writer is kept already.
  void PutBack(std::unique_ptr<LentWriter> lent) {
    if (!spare_) spare_ = std::move(lent);
  }

 private:
  std::unique_ptr<LentWriter> spare_;
};

}  // namespace morvath::sqlite
