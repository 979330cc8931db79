/*
 * Grants, changes and frees counted locks by name, each name having one LockSet in sets_ that owns
 * its files. SetLock and ChangeLock go through the private Acquire, which turns the set's failures
 * into chained errors; TransferSchemaLocks asks the target set directly and undoes its steps on
 * failure. While schemaLocking_ is off, setting, changing or freeing a schema lock succeeds
 * without doing anything. AutoLock pairs one SetLock with its FreeLock, so its manager must
 * outlive it.
 */
#include "morvath/formats/locks/lock_manager.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/formats/locks/schema_lock_info.h"
#include "morvath/model/errors/locks.h"
#include "morvath/platform/os/process.h"

namespace morvath {
namespace {

constexpr qeltLockMgrType kSchemaKinds[] = {qeltLockMgrSchemaShared, qeltLockMgrSchemaExclusive};

bool IsLockKind(qeltLockMgrType kind) {
  return kind >= qeltLockMgrRead && kind <= qeltLockMgrSchemaExclusive;
}

bool IsSchemaKind(qeltLockMgrType kind) {
  return kind == qeltLockMgrSchemaShared || kind == qeltLockMgrSchemaExclusive;
}

/// A name goes into paths, and into the patterns whose matches are deleted.
bool IsLockName(TextView name) {
  // The explicit length of 5 keeps the null character in the set; measured up to its terminator,
  // the literal would lose it.
  return !name.empty() && name.find_first_of(TextView(u"/\\*?\0", 5)) == TextView::npos;
}

bool ServerForbidsLockFiles() {
  IServerEnvironmentPtr server;
  // Lock files stay in use when there is no server environment to ask.
  if (FAILED(KivCoreUtil::GetServerEnvironment(&server))) return false;
  const IPropertySetPtr properties = ObjectOf(server, &IServerEnvironment::get_Properties);
  return EqualsNoCase(PropertyOf(properties, u"DisableFKIVLocks").AsString(), u"true");
}

HRESULT Fail(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, ISchemaLock::kId, description);
}

}  // namespace

LockMgr::LockMgr(TextView folder, bool fileFlag)
    : context_{.folder = FileSystemPath(folder),
               .computerName = GetComputerNameW(),
               .processId = GetCurrentProcessId(),
               .threadId = GetCurrentThreadId(),
               .fileFlag = fileFlag,
               .noLockFiles = ServerForbidsLockFiles()} {}

HRESULT LockMgr::SetLock(TextView name, qeltLockMgrType kind) {
  if (NeedsNoLock(kind)) return S_OK;
  if (!IsLockName(name)) return E_INVALIDARG;

  LockSet& set = InternalAddLock(name);
  if (!IsLockKind(kind)) return Fail(E_FAIL, name);
  if (kind != qeltLockMgrSchemaExclusive) return Acquire(set, name, kind);

  // The shared lock comes first because its file tells who holds the name, which the exclusive
  // lock's file does not. If the upgrade fails, this hold is given back, so a failed call leaves
  // the counts unchanged.
  RETURN_IF_FAILED(Acquire(set, name, qeltLockMgrSchemaShared));
  const HRESULT upgrade = Acquire(set, name, kind);
  if (SUCCEEDED(upgrade)) return upgrade;
  set.Release(qeltLockMgrSchemaShared);
  return Fail(upgrade, name);
}

HRESULT LockMgr::ChangeLock(TextView name, qeltLockMgrType kind) {
  if (!IsSchemaKind(kind)) return E_INVALIDARG;
  if (!schemaLocking_) return S_OK;

  LockSet* set = InternalFindLock(name);
  if (kind == qeltLockMgrSchemaExclusive) {
    return set ? Acquire(*set, name, kind) : kErrorSchemaLockNotHeld;
  }
  if (!set) return SetLock(name, kind);
  // The result is ignored, so a lock that is already shared counts as changed. Its shared hold
  // stays.
  set->Release(qeltLockMgrSchemaExclusive);
  return S_OK;
}

HRESULT LockMgr::FreeLock(TextView name, qeltLockMgrType kind) {
  if (NeedsNoLock(kind)) return S_OK;
  LockSet* set = InternalFindLock(name);
  if (!set) return kErrorSchemaLockNotHeld;
  if (!IsLockKind(kind)) return E_FAIL;
  if (!IsSchemaKind(kind)) return set->Release(kind);

  // After one shared and one exclusive SetLock the counts are 2 and 1, and freeing the exclusive
  // lock leaves 1 and 0. When the last shared hold goes, any exclusive holds go with it.
  const HRESULT exclusive = kind == qeltLockMgrSchemaExclusive ? set->Release(kind) : S_OK;
  const HRESULT shared = set->Release(qeltLockMgrSchemaShared);
  if (set->Holds(qeltLockMgrSchemaShared) == 0) set->SetHolds(qeltLockMgrSchemaExclusive, 0);
  return FAILED(shared) ? shared : exclusive;
}

HRESULT LockMgr::IsLocked(TextView name, qeltLockMgrType kind, VARIANT_BOOL* locked) {
  const LockSet* set = InternalFindLock(name);
  RETURN_IF_FAILED(Answer(locked, set && IsLockKind(kind) && set->Holds(kind) > 0));
  return set ? S_OK : S_FALSE;
}

HRESULT LockMgr::GetCurrentSchemaLocks(TextView name, IEnumSchemaLockInfo** locks) {
  if (!locks) return E_POINTER;
  const auto reports = MakeObject<SchemaLockInfoEnum>();
  if (const LockSet* set = InternalFindLock(name)) set->ReportSchemaLocks(*reports);
  return Answer(locks, reports);
}

HRESULT LockMgr::TransferSchemaLocks(TextView from, TextView to) {
  if (!schemaLocking_) return S_OK;
  const LockSet* source = InternalFindLock(from);
  if (!source) return kErrorSchemaLockNotHeld;
  if (!IsLockName(to)) return E_INVALIDARG;
  const LockSet* existing = InternalFindLock(to);
  // A change of case alone leads to the same set, which removing the source below would destroy.
  if (existing == source) return S_OK;

  // The source keeps everything until the target has everything.
  LockSet& target = InternalAddLock(to);
  // Only the shared count needs restoring, since the exclusive kind comes last in kSchemaKinds and
  // a failed Acquire adds nothing.
  const int32_t sharedBefore = target.Holds(qeltLockMgrSchemaShared);
  for (const qeltLockMgrType kind : kSchemaKinds) {
    if (source->Holds(kind) == 0) continue;
    if (const HRESULT result = target.Acquire(kind); FAILED(result)) {
      target.SetHolds(qeltLockMgrSchemaShared, sharedBefore);
      if (!existing) InternalRemoveLock(to);
      return result;
    }
    // Acquire has added one hold of its own, which gives way to the source's count: 1 held before
    // and 2 in the source make 2 - 1 + 2 = 3.
    target.SetHolds(kind, target.Holds(kind) - 1 + source->Holds(kind));
  }
  // Destroying the set removes its remaining lock files, and source dangles from here on.
  InternalRemoveLock(from);
  return S_OK;
}

HRESULT LockMgr::ClearSchemaLocks() {
  for (const auto& [name, set] : sets_) {
    // The sets stay, and with them the read, write and edit holds.
    for (const qeltLockMgrType kind : kSchemaKinds) set->SetHolds(kind, 0);
  }
  return S_OK;
}

void LockMgr::EnableSchemaLocking() {
  schemaLocking_ = true;
  background_ = false;
}

void LockMgr::DisableSchemaLocking() {
  ClearSchemaLocks();
  schemaLocking_ = false;
}

void LockMgr::DisableSchemaLockingForBackground() {
  background_ = true;
  DisableSchemaLocking();
}

void LockMgr::EnableLockWaiting(int32_t count, int32_t delay1, int32_t delay2, int32_t delay3) {
  context_.waitCount = count;
  context_.waitMilliseconds = {delay1, delay2, delay3};
}

HRESULT LockMgr::RenameWorkspace(TextView folder) {
  context_.folder = FileSystemPath(folder);
  return S_OK;
}

bool LockMgr::NeedsNoLock(qeltLockMgrType kind) const {
  return kind == qeltLockMgrNone || (IsSchemaKind(kind) && !schemaLocking_);
}

LockSet* LockMgr::InternalFindLock(TextView name) const {
  const auto found = sets_.find(name);
  return found == sets_.end() ? nullptr : found->second.get();
}

LockSet& LockMgr::InternalAddLock(TextView name) {
  std::unique_ptr<LockSet>& set = sets_[name];
  if (!set) set = std::make_unique<LockSet>(name, context_);
  return *set;
}

void LockMgr::InternalRemoveLock(TextView name) { sets_.erase(name); }

HRESULT LockMgr::Acquire(LockSet& set, TextView name, qeltLockMgrType kind) {
  const HRESULT result = set.Acquire(kind);
  if (result == S_FALSE) context_.noLockFiles = true;
  if (SUCCEEDED(result)) return result;

  // A sharing violation means that somebody has the file open, which callers see as the same
  // conflict. For schema locks the text lists the other holders.
  if (result == kErrorLockConflict || result == ToResult(kFileSharingViolation)) {
    return IsSchemaKind(kind) ? Fail(kErrorSchemaLockConflict, set.DescribeOtherHolders())
                              : Fail(kErrorLockConflict);
  }
  return result == E_ACCESSDENIED ? Fail(kErrorWorkspaceReadOnly) : Fail(result, name);
}

AutoLock::AutoLock(LockMgr* manager, TextView name, qeltLockMgrType kind)
    : manager_(manager), name_(name), kind_(kind) {}

HRESULT AutoLock::SetLock() {
  if (!manager_) return E_POINTER;
  if (IsLocked()) return S_OK;  // a second hold would never be freed
  const HRESULT result = manager_->SetLock(name_, kind_);
  if (SUCCEEDED(result)) held_ = kind_;
  return result;
}

HRESULT AutoLock::FreeLock() {
  if (!IsLocked()) return S_OK;
  // If this fails, held_ keeps its value, so a later call or the destructor tries again.
  RETURN_IF_FAILED(manager_->FreeLock(name_, held_));
  held_ = qeltLockMgrNone;
  return S_OK;
}

}  // namespace morvath
