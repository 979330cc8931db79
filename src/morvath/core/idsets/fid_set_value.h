#pragma once

#include "morvath/model/values/id_sets.h"

namespace morvath {

/// An id set as a value. The operators change the wrapped set in place, so all its holders see the
/// result; one that fails leaves it as it was. Copying copies the members, never the set object.
class CFidSet {
 public:
  CFidSet() { GetIFIDSet(); }
  CFidSet(const CFidSet& other) { *this = other; }

  /// Works on the caller's pointer, which must outlive the wrapper and is filled when it is null.
  explicit CFidSet(IFIDSetPtr& pointer) : reference_(pointer) {}

  /// Null only when no set can be made.
  IFIDSetPtr& GetIFIDSet() const;

  CFidSet& operator=(const CFidSet& other);
  CFidSet& operator+=(const CFidSet& other);
  CFidSet& operator-=(const CFidSet& other);

 private:
  IFIDSetPtr own_;
  IFIDSetPtr& reference_ = own_;
};

}  // namespace morvath
