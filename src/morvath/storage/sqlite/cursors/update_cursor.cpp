#include "morvath/storage/sqlite/cursors/update_cursor.h"

#include "morvath/core/values/getters.h"

namespace morvath::sqlite {

HRESULT UpdateCursor::Fill(StoredRow stored) {
  RETURN_IF_FAILED(ReadCursor::Fill(stored));
  currentId_ = stored.back().Integer();
  return S_OK;
}

HRESULT UpdateCursor::NextRow(IRow** row) {
  currentId_.reset();
  const HRESULT result = ReadCursor::NextRow(row);
  if (result == S_FALSE) RETURN_IF_FAILED(Flush());
  return result;
}

bool UpdateCursor::HasMoreRows() {
  reader_.Detach();  // as the write is about to do anyway
  return !reader_.IsExhausted();
}

bool UpdateCursor::StandsForCurrentRow(IRow* row) const {
  return row == row_ || (ValueOf(row, &IRow::get_OID, -1) == currentId_ &&
                         IsSameObject(ObjectOf(row, &IRow::get_Table), shape_.table));
}

HRESULT UpdateCursor::UpdateRow(IRow* row) {
  if (!row) return E_POINTER;
  if (!currentId_) return RefuseOperation();

  const IRowChangeStatePtr changes(StandsForCurrentRow(row) ? row : nullptr);
  RETURN_IF_FAILED(values_.Read(*row, [&](int32_t field) {
    int32_t state = kFieldChanged;
    if (changes) changes->get_FieldChangeState(field, &state);
    return state != kFieldUnchanged;
  }));
  return Write(HasMoreRows(), [&] { return writer_->Update(*currentId_, values_.Values()); });
}

HRESULT UpdateCursor::DeleteRow() {
  if (!currentId_) return RefuseOperation();
  RETURN_IF_FAILED(Write(HasMoreRows(), [&] { return writer_->Delete(*currentId_); }));
  currentId_.reset();
  return S_OK;
}

}  // namespace morvath::sqlite
