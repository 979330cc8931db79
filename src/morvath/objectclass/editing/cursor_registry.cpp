/*
 * Keeps plain pointers to a class's open cursors so that one call can set the validation state of
 * them all. A cursor has to be removed before it dies, or Invalidate would call through a dangling
 * pointer.
 */
#include "morvath/objectclass/editing/cursor_registry.h"

#include <algorithm>

#include "morvath/objectclass/fdb_class.h"

namespace morvath {

void CursorRegistry::Add(ICursorImpl* cursor) {
  // A cursor added twice is listed once, so Invalidate reaches it once.
  if (std::ranges::find(cursors_, cursor) == cursors_.end()) cursors_.push_back(cursor);
}

void CursorRegistry::Invalidate(qeltCursorValidationState state) const {
  for (ICursorImpl* cursor : cursors_) cursor->put_ValidationState(state);
}

HRESULT FdbClass::AddCursor(ICursorImpl* cursor) {
  if (!cursor) return E_POINTER;
  cursors_->Add(cursor);
  return S_OK;
}

HRESULT FdbClass::RemoveCursor(ICursorImpl* cursor) {
  cursors_->Remove(cursor);
  return S_OK;
}

HRESULT FdbClass::InvalidateCursors(qeltCursorValidationState state) {
  cursors_->Invalidate(state);
  return S_OK;
}

}  // namespace morvath
