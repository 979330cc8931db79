// The edit session of an in-memory class, which its workspace leads.

#include "morvath/inmemory/class/in_memory_class.h"

namespace morvath {

HRESULT InMemoryClassBase::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, IsEditing());
}

HRESULT InMemoryClassBase::IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) {
  if (!editing || !reasonNotEditable) return E_POINTER;
  *reasonNotEditable = S_OK;
  return Answer(editing, IsEditing());
}

HRESULT InMemoryClassBase::StartEditing(VARIANT_BOOL withUndoRedo) {
  if (IsEditing()) return S_OK;
  if (updating_) return E_FAIL;
  // A derived class may say that it can't be edited.
  VARIANT_BOOL canEdit = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CanEdit(&canEdit));
  if (canEdit == VARIANT_FALSE) return S_FALSE;
  return edits_.StartEditing(withUndoRedo == VARIANT_TRUE);
}

HRESULT InMemoryClassBase::StopEditing(VARIANT_BOOL saveEdits) {
  const bool wasEditing = IsEditing();
  const HRESULT stopped = edits_.StopEditing(saveEdits == VARIANT_TRUE);
  if (!wasEditing) return stopped;
  const HRESULT extent = UpdateExtent();
  return FAILED(stopped) ? stopped : extent;
}

}  // namespace morvath
