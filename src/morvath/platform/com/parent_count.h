#pragma once

#include <cstdint>

#include "morvath/platform/com/object_base.h"

namespace morvath {

/// The count of an object that lives as long as its parent while it has one: whoever holds the
/// object then holds its parent. The object keeps one reference of its own, which is the parent's
/// to let go when it detaches the object.
class ParentCount {
 public:
  /// `object` is the counting base of the object whose count this is.
  explicit ParentCount(qelt::Unknown& object) : object_(object) {}
  ParentCount(const ParentCount&) = delete;
  ParentCount& operator=(const ParentCount&) = delete;

  /// Not counted; null while the object has no parent.
  IUnknown* Parent() const { return parent_; }

  uint32_t AddRef();
  uint32_t Release();

  /// Attaches the object to `parent`, or detaches it with null. The references taken so far move
  /// to the parent, and back when it is detached. An object belongs to one parent at a time:
  /// E_UNEXPECTED for another before it is detached.
  HRESULT SetParent(IUnknown* parent);

  /// Drops the parent without moving any reference, for an object that is made anew.
  void Forget() { parent_ = nullptr; }

 private:
  qelt::Unknown& object_;
  IUnknown* parent_ = nullptr;
  /// The references held on the object that count on its parent.
  uint32_t held_ = 0;
};

}  // namespace morvath
