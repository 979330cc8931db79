/*
 * Sends an object's references to its own count or, while it has a parent, to the parent's, and
 * tallies the latter in `held_` so that detaching can move back just as many.
 */
#include "morvath/platform/com/parent_count.h"

#include "morvath/platform/com/com_ptr.h"

namespace morvath {

uint32_t ParentCount::AddRef() {
  if (!parent_) return object_.qelt::Unknown::InternalAddRef();
  ++held_;
  return parent_->AddRef();
}

uint32_t ParentCount::Release() {
  if (!parent_) return object_.qelt::Unknown::InternalRelease();
  --held_;
  return parent_->Release();
}

HRESULT ParentCount::SetParent(IUnknown* parent) {
  if (parent && parent_ && !IsSameObject(parent, parent_)) return E_UNEXPECTED;
  if (parent && !parent_) {
    // The extra reference keeps the object alive through the move and then stays as its own: a
    // count of 3 goes to 4, the parent gains 3, and the object is left with 1.
    const uint32_t held = object_.qelt::Unknown::InternalAddRef() - 1;
    for (uint32_t moved = 0; moved < held; ++moved) parent->AddRef();
    for (uint32_t moved = 0; moved < held; ++moved) object_.qelt::Unknown::InternalRelease();
    held_ = held;
  } else if (!parent && parent_) {
    // The references still held come back, so that their releases reach the object.
    IUnknown* const former = parent_;
    const uint32_t held = held_;
    parent_ = nullptr;
    held_ = 0;
    for (uint32_t moved = 0; moved < held; ++moved) object_.qelt::Unknown::InternalAddRef();
    // Comes last because it may end the parent; by then the object has its references back and no
    // longer points to it.
    for (uint32_t moved = 0; moved < held; ++moved) former->Release();
    return S_OK;
  }
  parent_ = parent;
  return S_OK;
}

}  // namespace morvath
