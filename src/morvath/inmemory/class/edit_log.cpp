/*
 * Keeps the changes of an edit session in one flat list, log_, and undoes or redoes them against
 * the record store. starts_ holds the position where each operation begins; current_ is the last
 * operation in effect, or -1, and those after it have been undone and wait for a redo. With
 * starts_ {0, 3} and five changes, operation 0 covers changes 0 to 2 and operation 1 covers 3 and
 * 4. StartEditing comes before the rest, and StopEditing empties both lists.
 */
#include "morvath/inmemory/class/edit_log.h"

#include <limits>
#include <new>

#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {
namespace {

/// Keeps the first failure of a run of steps that all go on.
void Note(HRESULT& first, HRESULT result) {
  if (SUCCEEDED(first) && FAILED(result)) first = result;
}

}  // namespace

HRESULT EditLog::StartEditing(bool withUndoRedo) {
  // A session that already runs goes on unchanged, and withUndoRedo is then ignored.
  if (editing_) return S_OK;
  RETURN_IF_FAILED(store_.OpenUndoSwapFile());
  current_ = -1;
  editing_ = true;
  operationOpen_ = false;
  undoEnabled_ = withUndoRedo;
  return S_OK;
}

HRESULT EditLog::StopEditing(bool save) {
  if (!editing_) return S_FALSE;
  // Operations already undone must not be undone twice, so the range ends with current_. With
  // starts_ {0, 3}, five changes and operation 1 undone, current_ is 0 and just changes 2 to 0 are
  // taken back. This has to run before the log is cleared.
  HRESULT result = save ? S_OK : UndoRange(0, EndOf(current_));
  log_.clear();
  starts_.clear();
  current_ = -1;
  editing_ = false;
  operationOpen_ = false;
  store_.CloseUndoSwapFile();
  // Saved images in the main swap file count as holes until this compaction.
  RETURN_IF_FAILED(store_.CompactSwapFile());
  store_.ClearUndoPool();
  return result;
}

int32_t EditLog::EndOf(int32_t index) const {
  // An index of -1 is allowed: the end is then the start of operation 0, or the whole log when
  // there are no operations, as in a session without undo.
  return index + 1 < OperationCount() ? starts_[index + 1] : ChangeCount();
}

HRESULT EditLog::StartEditOperation() {
  if (!editing_ || !undoEnabled_ || operationOpen_) return S_FALSE;
  DiscardRedos();
  try {
    starts_.push_back(ChangeCount());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  current_ = OperationCount() - 1;
  operationOpen_ = true;
  return S_OK;
}

HRESULT EditLog::StopEditOperation() {
  if (!editing_ || !undoEnabled_ || !operationOpen_ || current_ < 0) return S_FALSE;
  operationOpen_ = false;
  return S_OK;
}

HRESULT EditLog::AbortEditOperation() {
  if (!editing_ || !undoEnabled_ || !operationOpen_ || current_ < 0) return S_FALSE;
  HRESULT result = UndoRange(starts_[current_], EndOf(current_));
  // An aborted operation leaves the log and cannot be redone, whereas UndoEditOperation keeps the
  // changes and only moves current_ back.
  ClearStates(current_);
  --current_;
  operationOpen_ = false;
  return result;
}

HRESULT EditLog::UndoEditOperation() {
  if (!editing_ || !undoEnabled_ || operationOpen_ || current_ < 0) return S_FALSE;
  HRESULT result = UndoRange(starts_[current_], EndOf(current_));
  --current_;
  return result;
}

HRESULT EditLog::RedoEditOperation() {
  if (!editing_ || !undoEnabled_ || operationOpen_ || !HasOperationAfterCurrent()) return S_FALSE;
  const int32_t next = current_ + 1;
  HRESULT result = S_OK;
  // Runs forward, in the order the changes were made; UndoRange runs backward.
  for (int32_t index = starts_[next]; index < EndOf(next); ++index) {
    Note(result, RedoOperation(index));
  }
  current_ = next;
  return result;
}

HRESULT EditLog::HasUndos(VARIANT_BOOL* hasUndos) const {
  RETURN_IF_FAILED(ClearOut(hasUndos));
  if (!editing_ || !undoEnabled_ || operationOpen_) return S_FALSE;
  *hasUndos = ToVariantBool(current_ >= 0);
  return S_OK;
}

HRESULT EditLog::HasRedos(VARIANT_BOOL* hasRedos) const {
  RETURN_IF_FAILED(ClearOut(hasRedos));
  if (!editing_ || !undoEnabled_ || operationOpen_) return S_FALSE;
  *hasRedos = ToVariantBool(HasOperationAfterCurrent());
  return S_OK;
}

HRESULT EditLog::EnableUndoRedo() {
  if (!editing_) return S_FALSE;
  undoEnabled_ = true;
  return S_OK;
}

HRESULT EditLog::DisableUndoRedo() {
  if (!editing_ || operationOpen_) return S_FALSE;
  // The log stays, and LogChange goes on adding to it with undo off, because StopEditing needs the
  // changes when the edits are not saved.
  undoEnabled_ = false;
  return S_OK;
}

HRESULT EditLog::LogChange(RowRecord_st* saved, int64_t oid, int32_t kind) {
  // Positions in the log are int32_t, so the count must not grow past that type's maximum.
  if (ChangeCount() == std::numeric_limits<int32_t>::max()) return E_OUTOFMEMORY;
  // A change outside an operation ends the redos too. Inside one, StartEditOperation has already
  // discarded them.
  if (!operationOpen_) DiscardRedos();
  try {
    log_.push_back({saved, oid, kind});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void EditLog::DiscardRedos() {
  if (HasOperationAfterCurrent()) ClearStates(current_ + 1);
}

void EditLog::ClearOperations(int32_t from) {
  if (from >= 0 && from < ChangeCount()) log_.resize(static_cast<size_t>(from));
}

void EditLog::ClearStates(int32_t index) {
  if (index < 0 || index >= OperationCount()) return;
  // The log is cut first, while starts_ still tells where the operation begins.
  ClearOperations(starts_[index]);
  starts_.resize(static_cast<size_t>(index));
}

HRESULT EditLog::UndoRange(int32_t begin, int32_t end) {
  HRESULT result = S_OK;
  // Last change first: a row inserted and then updated has its update reversed while it is still
  // in the store. A failure does not stop the rest, and the first one is reported.
  for (int32_t index = end - 1; index >= begin; --index) Note(result, UndoOperation(index));
  return result;
}

HRESULT EditLog::Remove(deltaRecord_st& change) {
  RETURN_IF_FAILED(store_.MoveToUndoPool(change.oid, &change.saved));
  change.oid = -1;
  return S_OK;
}

HRESULT EditLog::Restore(deltaRecord_st& change) {
  if (!change.saved) return kErrorRowNotFound;
  // Read before the store takes the saved record back, since the pointer is given up after that.
  const int64_t oid = change.saved->oid;
  RETURN_IF_FAILED(store_.RestoreRecord(change.saved));
  change.saved = nullptr;
  change.oid = oid;
  return S_OK;
}

HRESULT EditLog::Apply(int32_t index, bool undo) {
  if (index < 0 || index >= ChangeCount()) return E_INVALIDARG;
  deltaRecord_st& change = log_[index];
  // Undo and redo are the same swap: the log keeps the image that was in the store, ready for the
  // opposite step.
  if (change.kind == kRecordChangeUpdate) return store_.SwapImages(change.saved);
  if (change.kind != kRecordChangeInsert && change.kind != kRecordChangeDelete) {
    return E_UNEXPECTED;
  }
  // Undoing an insertion and redoing a deletion take the record out; the other two put it back.
  const bool remove = (change.kind == kRecordChangeInsert) == undo;
  return remove ? Remove(change) : Restore(change);
}

HRESULT EditLog::UndoOperation(int32_t index) { return Apply(index, true); }

HRESULT EditLog::RedoOperation(int32_t index) { return Apply(index, false); }

}  // namespace morvath
