#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/workspace/schema_lock.h"

namespace morvath {

/// Makes schema locks exclusive, and hands them back to shared, the last first, when it goes.
class AutoSchemaLocks {
 public:
  AutoSchemaLocks() = default;
  AutoSchemaLocks(const AutoSchemaLocks&) = delete;
  AutoSchemaLocks& operator=(const AutoSchemaLocks&) = delete;
  ~AutoSchemaLocks() { Empty(); }

  /// S_FALSE for null. A lock that can't become exclusive is not kept.
  HRESULT Add(ISchemaLock* lock);

  /// Hands back and drops `count` locks from `start` on; a negative start means the last lock. A
  /// range that passes the end is moved back until it fits. Always true.
  bool Remove(int32_t count = 1, int32_t start = -1);

  void Empty();

  /// Drops the locks as they are, for when their datasets no longer exist.
  void Abandon() { locks_.clear(); }

 private:
  std::vector<ISchemaLockPtr> locks_;
};

}  // namespace morvath
