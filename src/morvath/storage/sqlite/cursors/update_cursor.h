#pragma once

#include <memory>
#include <optional>

#include "morvath/storage/sqlite/cursors/row_writer.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"

namespace morvath::sqlite {

/// Reads rows and writes them back. The last column of its query is the row's id.
///
/// Outside a transaction its writes are committed together: with the write of the last row, at the
/// end of the rows, by Flush, or when the cursor is released, whichever comes first.
class UpdateCursor final : public ReadCursor {
 public:
  /// Writes through `lent`, which goes back to `shelf` once the cursor is gone.
  UpdateCursor(SqliteWorkspace& workspace, RowShape shape, std::vector<Source> sources,
               bool recycling, std::shared_ptr<WriterShelf> shelf, std::unique_ptr<LentWriter> lent)
      : ReadCursor(workspace, std::move(shape), std::move(sources), recycling),
        shelf_(std::move(shelf)),
        lent_(std::move(lent)) {}
  ~UpdateCursor() override { shelf_->PutBack(std::move(lent_)); }

  HRESULT NextRow(IRow** row) override;
  /// Of the current row, or another object for it, only the changed values are written.
  HRESULT UpdateRow(IRow* row) override;
  HRESULT DeleteRow() override;

 private:
  HRESULT Fill(StoredRow stored) override;
  bool StandsForCurrentRow(IRow* row) const;
  /// Whether rows are left to come.
  bool HasMoreRows();

  const std::shared_ptr<WriterShelf> shelf_;
  std::unique_ptr<LentWriter> lent_;
  RowWriter& writer_ = *lent_->writer;
  RowValues& values_ = lent_->values;
  std::optional<int64_t> currentId_;
};

}  // namespace morvath::sqlite
