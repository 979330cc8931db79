#pragma once

// The exclusive schema lock that a change of a stored dataset holds, by the dataset's name.

#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Holds the exclusive lock on a dataset's name from `Take` until it goes, so that no other
/// connection uses the dataset meanwhile.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(IWorkspaceSchemaLockImpl& locks) : locks_(locks) {}
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  ~ExclusiveLock() { Release(); }

  /// Fails, holding nothing, while another connection uses the dataset.
  HRESULT Take(TextView name) {
    RETURN_IF_FAILED(locks_.AcquireSchemaLock(name, qeltExclusiveSchemaLock));
    name_ = String(name);
    held_ = true;
    return S_OK;
  }

  /// Gives the lock up before the guard goes.
  void Release() {
    if (held_) locks_.FreeSchemaLock(name_);
    held_ = false;
  }

 private:
  IWorkspaceSchemaLockImpl& locks_;
  String name_;
  bool held_ = false;
};

}  // namespace morvath
