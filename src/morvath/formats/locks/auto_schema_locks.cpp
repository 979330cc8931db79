/*
 * Keeps the locks that became exclusive in the order of Add, and lets Remove change a range of
 * them back from its end.
 */
#include "morvath/formats/locks/auto_schema_locks.h"

#include <algorithm>

namespace morvath {

HRESULT AutoSchemaLocks::Add(ISchemaLock* lock) {
  if (!lock) return S_FALSE;
  RETURN_IF_FAILED(lock->ChangeSchemaLock(qeltExclusiveSchemaLock));
  locks_.emplace_back(lock);
  return S_OK;
}

bool AutoSchemaLocks::Remove(int32_t count, int32_t start) {
  const auto size = static_cast<int32_t>(locks_.size());
  count = std::clamp(count, 0, size);
  // With five locks, a count of 2 and a start of 4, the start becomes 3, so locks 3 and 4 go.
  start = start < 0 ? size - count : std::min(start, size - count);

  for (int32_t i = start + count - 1; i >= start; --i) {
    locks_[i]->ChangeSchemaLock(qeltSharedSchemaLock);
  }
  locks_.erase(locks_.begin() + start, locks_.begin() + start + count);
  return true;
}

void AutoSchemaLocks::Empty() { Remove(static_cast<int32_t>(locks_.size()), 0); }

}  // namespace morvath
