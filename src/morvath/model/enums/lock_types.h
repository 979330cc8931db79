#pragma once

#include <cstdint>

namespace morvath {

/// The kind of a lock on a dataset's schema.
enum qeltSchemaLock : int32_t {
  qeltNoSchemaLock = 0,
  qeltSharedSchemaLock = 1,
  qeltExclusiveSchemaLock = 2,
};

/// The kind of a lock file in a file workspace.
enum qeltLockMgrType : int32_t {
  qeltLockMgrNone = 0,
  qeltLockMgrRead = 1,
  qeltLockMgrWrite = 2,
  qeltLockMgrEdit = 3,
  qeltLockMgrSchemaShared = 4,
  qeltLockMgrSchemaExclusive = 5,
};

}  // namespace morvath
