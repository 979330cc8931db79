#pragma once

#include <cstdint>
#include <vector>

#include "morvath/inmemory/class/record_store.h"

namespace morvath {

/// One logged change of an in-memory class.
struct deltaRecord_st {
  RowRecord_st* saved = nullptr;  ///< in the undo pool; null when the change keeps nothing
  int64_t oid = -1;               ///< -1 when the saved record carries it
  int32_t kind = 0;               ///< one of the `kRecordChange…`
};

/// The edit session of an in-memory class: every change to a record is logged, so that it can be
/// undone and redone by edit operation, or thrown away with the session. Edit operation i owns
/// the changes from its start to the next operation's start. S_FALSE answers a call that does not
/// apply in the present state.
class EditLog {
 public:
  explicit EditLog(RecordStore& store) : store_(store) {}
  EditLog(const EditLog&) = delete;
  EditLog& operator=(const EditLog&) = delete;

  bool IsEditing() const { return editing_; }
  bool IsOperationOpen() const { return operationOpen_; }
  bool IsUndoEnabled() const { return undoEnabled_; }

  /// S_OK and no change when a session is open already; E_FAIL when the undo swap file that a
  /// class with a swap file needs can't be had.
  HRESULT StartEditing(bool withUndoRedo);
  /// Without `save`, every change not undone yet is undone first. The first failure of a step is
  /// answered after the others were tried; the session ends either way. A swap file with holes is
  /// compacted; when that fails, kErrorFileIO is answered and the saved images are kept.
  HRESULT StopEditing(bool save);

  HRESULT StartEditOperation();
  HRESULT StopEditOperation();
  HRESULT AbortEditOperation();
  HRESULT UndoEditOperation();
  HRESULT RedoEditOperation();
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) const;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) const;
  HRESULT EnableUndoRedo();
  HRESULT DisableUndoRedo();

  /// What the record store notes while a session is open. A change outside an open operation
  /// after an undo first discards the operations that could be redone, so that it can't join
  /// one of them. E_OUTOFMEMORY when the log can't grow.
  HRESULT LogChange(RowRecord_st* saved, int64_t oid, int32_t kind);

  /// Cuts the log at `from`; 0 empties it.
  void ClearOperations(int32_t from);
  /// Cuts the log at the start of operation `index` and forgets the operations from it on.
  void ClearStates(int32_t index);
  HRESULT UndoOperation(int32_t index);
  HRESULT RedoOperation(int32_t index);

  int32_t CurrentOperation() const { return current_; }
  int32_t OperationCount() const { return static_cast<int32_t>(starts_.size()); }
  int32_t ChangeCount() const { return static_cast<int32_t>(log_.size()); }

 private:
  /// The log index after the last change of operation `index`; for -1 the start of the first.
  int32_t EndOf(int32_t index) const;
  bool HasOperationAfterCurrent() const { return current_ + 1 < OperationCount(); }
  /// Undoes the changes from `end` back to `begin`, last first.
  HRESULT UndoRange(int32_t begin, int32_t end);
  void DiscardRedos();
  HRESULT Apply(int32_t index, bool undo);
  HRESULT Remove(deltaRecord_st& change);
  HRESULT Restore(deltaRecord_st& change);

  RecordStore& store_;
  bool editing_ = false;
  bool undoEnabled_ = true;
  bool operationOpen_ = false;
  int32_t current_ = -1;
  std::vector<deltaRecord_st> log_;
  std::vector<int32_t> starts_;
};

}  // namespace morvath
