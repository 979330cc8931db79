#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"

#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/storage/sqlite/schema/values.h"

namespace morvath::sqlite {

HRESULT SqliteCursor::RefuseOperation() {
  return FdaCoreUtil::ChainError(kErrorCursorInvalidOperation, ICursor::kId);
}

HRESULT SqliteCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  return RefuseOperation();
}

HRESULT SqliteCursor::UpdateRow(IRow*) { return RefuseOperation(); }
HRESULT SqliteCursor::DeleteRow() { return RefuseOperation(); }

HRESULT SqliteCursor::InsertRow(IRowBuffer*, VARIANT* id) {
  ClearOut(id);
  return RefuseOperation();
}

HRESULT SqliteCursor::CheckNothingLost() {
  if (!lostBatchesBefore_ || *lostBatchesBefore_ == Db().LostBatches()) return S_OK;
  lostBatchesBefore_.reset();
  return FdaCoreUtil::ChainError(
      kErrorDatabaseError, ICursor::kId,
      u"A failure has undone what the cursor wrote since it was last flushed.");
}

HRESULT SqliteCursor::Flush() {
  if (!lostBatchesBefore_) return S_OK;
  RETURN_IF_FAILED(CheckNothingLost());
  RETURN_IF_FAILED(Db().Flush());
  lostBatchesBefore_.reset();
  return S_OK;
}

HRESULT ReadCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  const HRESULT result = reader_.Next([this](StoredRow stored) { return Fill(stored); });
  if (result == S_OK) return Answer(row, row_);
  state_.Reset();
  row_.Reset();
  return result;
}

HRESULT ReadCursor::MakeRow() {
  state_.Reset();
  RETURN_IF_FAILED(
      CreateRowObject(shape_.rowClassId, shape_.table, shape_.fields, shape_.indexes, &row_));
  IRowBufferStatePtr state(row_);
  if (!state) return E_NOINTERFACE;
  RETURN_IF_FAILED(state->GetValueRecords(&records_));
  if (records_.size() != sources_.size()) return E_UNEXPECTED;
  state_ = std::move(state);
  return S_OK;
}

HRESULT ReadCursor::Fill(StoredRow stored) {
  RETURN_IF_FAILED(recycling_ && state_ ? state_->Recycle() : MakeRow());
  for (size_t i = 0; i < sources_.size(); ++i) {
    const auto& [column, field] = sources_[i];
    VARIANT& value = records_[i].value;
    const Variant replaced = Variant::Adopt(std::exchange(value, Variant::Null().Detach()));
    if (column.shapes && !stored[i].IsNull()) {
      RETURN_IF_FAILED(state_->DeferShape(field, column.shapes, stored[i].Bytes()));
    } else {
      RETURN_IF_FAILED(ReadValue(column, stored[i], value));
    }
  }
  return S_OK;
}

}  // namespace morvath::sqlite
