#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

class FdbClass;

/// Rows created, changed or deleted in an edit session or in update mode that storage has not
/// seen yet.
class PendingChanges {
 public:
  explicit PendingChanges(FdbClass& owner) : owner_(owner) {}

  /// Writes the pending rows. S_FALSE unless the class is being edited or updated.
  HRESULT FlushChanges();
  bool IsBeingFlushed() const { return flushing_; }

 private:
  FdbClass& owner_;
  bool flushing_ = false;
};

}  // namespace morvath
