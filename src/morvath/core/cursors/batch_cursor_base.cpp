/*
 * Presents a series of inner cursors as one, forwarding calls to the current batch.
 */
#include "morvath/core/cursors/batch_cursor_base.h"

namespace morvath {

HRESULT BatchCursorBase::FindField(TextView name, int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  return batch_ ? batch_->FindField(name, index) : E_UNEXPECTED;
}

HRESULT BatchCursorBase::get_Fields(IFields** fields) {
  RETURN_IF_FAILED(ClearOut(fields));
  return batch_ ? batch_->get_Fields(fields) : E_UNEXPECTED;
}

HRESULT BatchCursorBase::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  for (;;) {
    if (batch_) {
      const HRESULT result = batch_->NextRow(row);
      // The row decides, not the code: a success without one means that this batch is used up.
      if (FAILED(result) || *row) return result;
    }
    if (const HRESULT result = NextBatch(); result != S_OK) return result;
    // Without this, an S_OK that brings no batch could loop forever.
    if (!batch_) return S_FALSE;
  }
}

}  // namespace morvath
