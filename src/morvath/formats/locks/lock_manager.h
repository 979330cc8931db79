#pragma once

#include <cstdint>
#include <memory>

#include "morvath/core/names/name_maps.h"
#include "morvath/formats/locks/lock_set.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Coordinates the readers, writers, editors and schema changers of the tables in one folder,
/// across threads, processes and computers, through lock files. The name "_kiv" stands for the
/// whole workspace. Holds are counted, and the case of a name does not matter.
class LockMgr {
 public:
  /// `fileFlag` is passed to the creation of every lock file.
  LockMgr(TextView folder, bool fileFlag);
  LockMgr(const LockMgr&) = delete;
  LockMgr& operator=(const LockMgr&) = delete;

  /// S_FALSE when the folder can't be written: from then on shared locks are only counted, and the
  /// others refused. An exclusive schema lock takes a shared one with it.
  HRESULT SetLock(TextView name, qeltLockMgrType kind);
  /// Moves between the two kinds of schema lock.
  HRESULT ChangeLock(TextView name, qeltLockMgrType kind);
  HRESULT FreeLock(TextView name, qeltLockMgrType kind);
  /// Whether this manager holds the lock; S_FALSE for a name that it never locked.
  HRESULT IsLocked(TextView name, qeltLockMgrType kind, VARIANT_BOOL* locked);

  HRESULT GetCurrentSchemaLocks(TextView name, IEnumSchemaLockInfo** locks);
  /// Follows the renaming of a table. Its other locks are released.
  HRESULT TransferSchemaLocks(TextView from, TextView to);
  HRESULT ClearSchemaLocks();

  void EnableSchemaLocking();
  void DisableSchemaLocking();
  void DisableSchemaLockingForBackground();
  bool IsSchemaLockingEnabled() const { return schemaLocking_; }
  bool IsBackgroundSchemaLockingEnabled() const { return background_; }

  /// A write lock that meets a conflict checks `count` more times, or for ever with -1. The last
  /// delay, in milliseconds, repeats.
  void EnableLockWaiting(int32_t count, int32_t delay1, int32_t delay2, int32_t delay3);
  void DisableLockWaiting() { EnableLockWaiting(0, 0, 0, 0); }

  /// While enabled, somebody else's edit lock does not hinder a write lock.
  void EnableEditLockBypass() { context_.editLockBypass = true; }
  void DisableEditLockBypass() { context_.editLockBypass = false; }

  /// Follows the folder, with the lock files in it, to its new name.
  HRESULT RenameWorkspace(TextView folder);

 private:
  bool NeedsNoLock(qeltLockMgrType kind) const;
  LockSet* InternalFindLock(TextView name) const;
  LockSet& InternalAddLock(TextView name);
  void InternalRemoveLock(TextView name);

  HRESULT Acquire(LockSet& set, TextView name, qeltLockMgrType kind);

  LockContext context_;
  bool schemaLocking_ = true;
  bool background_ = false;
  NameMap<std::unique_ptr<LockSet>> sets_;
};

/// One lock of a manager, freed when this object goes.
class AutoLock {
 public:
  /// Takes no lock yet.
  AutoLock(LockMgr* manager, TextView name, qeltLockMgrType kind);
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  ~AutoLock() { FreeLock(); }

  HRESULT SetLock();
  HRESULT FreeLock();
  bool IsLocked() const { return held_ != qeltLockMgrNone; }

 private:
  LockMgr* const manager_;
  const String name_;
  const qeltLockMgrType kind_;
  qeltLockMgrType held_ = qeltLockMgrNone;
};

}  // namespace morvath
