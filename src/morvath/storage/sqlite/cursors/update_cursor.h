#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/storage/sqlite/cursors/row_writer.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"

namespace morvath {
class PlainRow;
}

namespace morvath::sqlite {

/// Reads rows and writes them back. The last column of its query is the row's id.
///
/// Outside a transaction its writes are committed together: with the write of the last row, at the
/// end of the rows, by Flush, or when the cursor is released, whichever comes first.
class UpdateCursor final : public ReadCursor {
 public:
  /// Writes through `lent`, which goes back to `shelf` once the cursor is gone.
  UpdateCursor(SqliteWorkspace& workspace, RowShape shape,
               std::shared_ptr<const std::vector<Source>> sources, bool recycling,
               std::shared_ptr<WriterShelf> shelf, std::unique_ptr<LentWriter> lent)
      : ReadCursor(workspace, std::move(shape), std::move(sources), recycling),
        shelf_(std::move(shelf)),
        lent_(std::move(lent)) {
    ownSteps_ = true;
    TakeUpReadings(lent_->spareReadings);
  }
  ~UpdateCursor() override {
    KeepRowForNext();
    if (PlannedReadings planned = HandOnReadings(); planned.sources) {
      lent_->spareReadings = std::move(planned);
    }
    if (Statement ended = reader_.TakeEndedQuery()) lent_->spareQuery = std::move(ended);
    shelf_->PutBack(std::move(lent_));
  }

  /// Of the current row, or another object for it, only the changed values are written.
  HRESULT UpdateRow(IRow* row) override;
  HRESULT DeleteRow() override;

  /// A table keeps one cursor of the rows that it stores one by one as its spare, held by one
  /// reference of its own, and opens it again for the next such store rather than make another:
  /// once the caller lets go of it, it ends its use as a cursor released would, and waits.
  void BecomeSpare() { spare_ = Spare::kInUse; }
  /// From now on the cursor ends as any other once released, though the table may hold it still.
  void StopBeingSpare() { spare_ = Spare::kNo; }
  /// Whether the spare waits, held by the table alone, and can read `sources` and write as it did,
  /// recycling its row or not as `recycling` says.
  bool CanServeAgain(const std::shared_ptr<const std::vector<Source>>& sources,
                     bool recycling) const {
    return spare_ == Spare::kWaiting && IsHeldExactly(1) && sources == sources_ &&
           recycling == Recycles() && !ClassFieldsChanged() && lent_->writer->IsOfOpenConnection();
  }
  /// Begins another use of the spare that waits, on `table`, as a new cursor would begin: the
  /// caller runs its query and starts it.
  void ServeAgain(ITable* table) {
    spare_ = Spare::kInUse;
    BeginUse(table);
    TakeUpReadings(lent_->spareReadings);
  }
  /// The writer that the cursor holds, with what the last use left for the next.
  LentWriter& Lent() { return *lent_; }

  uint32_t InternalRelease() override {
    const uint32_t left = ReadCursor::InternalRelease();
    if (left == 1 && spare_ == Spare::kInUse) WaitAsSpare();
    return left;
  }

 private:
  enum class Spare { kNo, kInUse, kEnding, kWaiting };
  /// Ends the use of a spare that only its table holds now, as the cursor's release would end it,
  /// with what it leaves for the next use kept by its writer, as its end would hand it on.
  void WaitAsSpare();

  /// Forgets the current row, and commits at the end of the rows.
  HRESULT MoveToNextRow() override;
  HRESULT Fill(StoredRow stored) override;
  HRESULT TakeSpareRow(IRowPtr& row, IRowBufferStatePtr& state) override;
  /// Leaves the row that it handed out last to the next cursor that borrows the writer, when
  /// nobody else holds it.
  void KeepRowForNext();
  /// Whether `row` is the row handed out last, or another object for the same row.
  bool StandsForCurrentRow(IRow* row) const { return row == row_ || StandsForCurrentId(row); }
  bool StandsForCurrentId(IRow* row) const;
  /// `row` when it is the row object of ours that the cursor handed out last, whose values and
  /// change marks can be read in place; null for any other object, which is asked through its
  /// interfaces.
  PlainRow* OwnRow(IRow* row);
  /// For a class that stamps its rows or runs rules on them, `row` may be another object of the
  /// class whose fields are not its own as they are now, such as one fetched before a field was
  /// added, and lack a field that the update sets. When the cursor's rows carry every field as
  /// they are now, the values that the update would take of `row` are given to the current row,
  /// with the markers of the rules that ran on `row`, and `whole` then is that row, to be written
  /// in its place; otherwise `whole` is null.
  HRESULT WholeRowFor(IRow& row, IRowPtr& whole);
  /// Whether the class's fields are no longer those that it had when the cursor opened: its rows
  /// and its writer are of those, and lack a field added since.
  bool ClassFieldsChanged() const {
    return shape_.owner && shape_.owner->Fields().all.Get() != classFields_.Get();
  }
  /// The update of the current row with `row`, its own or another given in its place, once the
  /// class's fields changed, for a class that stamps its rows or runs rules on them: the stamp or a
  /// rule may set a field that the cursor's writer has no column for. The values that the update
  /// takes of the row go by name into a row of the class's fields as they are now, which a cursor
  /// of the class's columns writes as any cursor opened now would, with the stamp and the rules. A
  /// value given to a field of the class that is gone is refused. `written` once that cursor's
  /// writer took the write.
  HRESULT UpdateWithFieldsNow(IRow& row, int64_t id, bool& written);
  /// Takes the values of `row` that the update writes: of the current row, or another object for
  /// it, those that changed; of any other object, all. Of a row that is not `ours`, the stamp
  /// goes into the columns that it did not give a value.
  HRESULT ReadChanges(IRow& row, const PlainRow* ours);
  /// The write of a row that is not the cursor's own stamps the editor and the edit time into the
  /// columns that the row did not give them to: a row of another class may lack those fields, and
  /// one of this class fetched with other fields or before they were added lacks them too.
  void StampColumnsNotGiven();
  /// A row of this class whose fields were read with a field that no column is for, as one renamed
  /// or deleted since the cursor opened, would lose a value given to it: it is refused with the
  /// code of a field that is not found. A row of another class may carry fields that this one
  /// never had, which are passed over.
  HRESULT RefuseValueWithoutColumn(IRow& row) const;
  /// Writes the values of `row` that the update takes, as `ReadChanges` reads them, into the
  /// current row, whose id is `id`.
  HRESULT WriteChanges(IRow& row, const PlainRow* ours, int64_t id);
  /// The update of the current row with `given`, which `UpdateRow` answers; `written` once storage
  /// took the write.
  HRESULT UpdateWith(IRow& given, bool& written);
  /// Answers `refusal` of the update of `given`, the row given to it, which goes back to what its
  /// waiting store left, if one waits.
  [[gnu::cold]] static HRESULT RefuseUpdateOf(IRow& given, HRESULT refusal);
  /// Whether rows are left to come. Settling that ends the query, as a write would.
  bool HasMoreRows();
  /// Readies the update of the current row with `values_`: tells whether rows are left, and
  /// `readingOn` whether the query runs on across the update. It does when the update can change
  /// nothing that the query has yet to read and nobody else can write meanwhile; otherwise it ends
  /// the query, and the rows left are fetched by their ids, with what they hold by then.
  bool PrepareUpdate(bool& readingOn);
  /// Whether the update with `values_` keeps the current row's place in every index of its table.
  bool UpdateMovesNoRow() {
    // Most tables have no index on what a cursor writes, and that stays known until the schema
    // changes.
    const bool settled = movingColumns_ && movingColumnsSchema_ == Db().LocalSchemaChanges();
    return (settled && movingColumns_->empty()) || WritesNoMovingColumn(settled);
  }
  /// Whether the update with `values_` writes none of the columns that may move a row, which are
  /// settled first unless `settled`.
  bool WritesNoMovingColumn(bool settled);
  /// Finds the columns whose writes may move a row, for the schema as it stands. False when they
  /// could not be found.
  bool SettleMovingColumns();
  /// Whether the delete events of the class's rows delete the errors that its rules recorded.
  HRESULT DeletesErrors(bool& deletes);

  const std::shared_ptr<WriterShelf> shelf_;
  std::unique_ptr<LentWriter> lent_;
  /// The class's fields as they were when the cursor opened.
  const IFieldsPtr classFields_ = shape_.owner ? shape_.owner->Fields().all : nullptr;
  RowWriter& writer_ = *lent_->writer;
  RowValues& values_ = lent_->values;
  std::optional<int64_t> currentId_;
  /// The columns whose writes may move a row, as the schema stood after `movingColumnsSchema_` of
  /// the connection's own schema changes; unsettled until a write asks.
  std::optional<std::vector<int32_t>> movingColumns_;
  int64_t movingColumnsSchema_ = 0;
  /// What `OwnRow` found of the row object that `RowObjectsTaken` counted last.
  PlainRow* ownRow_ = nullptr;
  std::optional<uint64_t> ownRowOf_;
  /// The fields' count of descriptions when the cursor's first row object was set up; none when
  /// the fields keep no such count.
  std::optional<uint64_t> firstRowDescribedAt_;
  /// Whether `DeletesErrors` found that the deletions take errors, which it then asks no more while
  /// the class's rules are enabled: should a rule change since, a deletion made whole for nothing
  /// costs a savepoint. An answer that they take none is asked again, as a rule may be added.
  bool deletesErrors_ = false;
  Spare spare_ = Spare::kNo;
};

}  // namespace morvath::sqlite
