#pragma once

#include <memory>

#include "morvath/model/rows/cursor_internals.h"
#include "morvath/storage/sqlite/cursors/row_writer.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"

namespace morvath::sqlite {

/// Inserts rows. With buffering, and outside a transaction, they are committed together by Flush or
/// when the cursor is released; only Flush can tell that this failed.
class InsertCursor final : public Implements<SqliteCursor, ICursorPreservingInsert> {
 public:
  InsertCursor(SqliteWorkspace& workspace, RowShape shape, bool buffering,
               std::unique_ptr<RowWriter> writer);

  /// The row gets a new object id. It gets a new global id too, which is written into the buffer,
  /// unless one was put there for it.
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override;
  HRESULT InsertRowWithOID(IRowBuffer* buffer) override;
  HRESULT InsertRowPreservingIdentity(IRowBuffer* buffer) override;

 private:
  HRESULT Insert(IRowBuffer* buffer, bool keepIdentity, int64_t& id);
  HRESULT SettleGlobalId(IRowBuffer& buffer, bool keepIdentity);

  const bool buffering_;
  const std::unique_ptr<RowWriter> writer_;
  RowValues values_{writer_->Table().columns};
  int32_t globalIdColumn_ = -1;
};

}  // namespace morvath::sqlite
