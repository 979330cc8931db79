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
  UpdateCursor(SqliteWorkspace& workspace, RowShape shape, std::vector<Source> sources,
               bool recycling, std::unique_ptr<RowWriter> writer)
      : ReadCursor(workspace, std::move(shape), std::move(sources), recycling),
        writer_(std::move(writer)) {}

  HRESULT NextRow(IRow** row) override;
  /// Of the current row, or another object for it, only the changed values are written.
  HRESULT UpdateRow(IRow* row) override;
  HRESULT DeleteRow() override;

 private:
  HRESULT Fill(StoredRow stored) override;
  bool StandsForCurrentRow(IRow* row) const;
  /// Whether rows are left to come.
  bool HasMoreRows();

  const std::unique_ptr<RowWriter> writer_;
  RowValues values_{writer_->Table().columns};
  std::optional<int64_t> currentId_;
};

}  // namespace morvath::sqlite
