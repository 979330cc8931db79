/*
 * Keeps schema locks on names, so that connections to one database respect each other's use of its
 * tables. Each name maps to a byte of a lock file beside the database, and the kernel's lock on
 * that byte shows other connections the strongest hold of this one. The individual holds live in
 * memory, and Acquire, Free, Change, Forget, Reclaim and Rename all alter them through SetHolds,
 * which changes the kernel's lock first. Holds given up for a time are noted as owed, and those
 * taken during a session are also listed for release at its end. Without an open lock file the
 * holds are only counted in memory.
 */
#include "morvath/storage/sqlite/schema/schema_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ranges>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/formats/locks/schema_lock_info.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/process.h"

namespace morvath::sqlite {
namespace {

/// Every connection holds this byte shared for as long as it has the file open.
constexpr off_t kPresenceByte = 0;

/// FNV-1a. It must never change, or connections of two releases would not see each other's locks.
off_t ByteOf(TextView name) {
  // Upper case makes Roads and ROADS one lock. The shift leaves 62 bits, so the offset stays
  // positive as off_t, and adding 1 keeps it off the presence byte at 0.
  uint64_t hash = 0xCBF29CE484222325;
  for (const char16_t unit : ToUpper(name)) hash = (hash ^ unit) * 0x100000001B3;
  return static_cast<off_t>(hash >> 2) + 1;
}

// Any kind but shared and exclusive becomes an unlock, so setting no lock is how a byte is
// released.
struct flock Request(off_t byte, qeltSchemaLock lock) {
  struct flock request {};
  request.l_type = lock == qeltExclusiveSchemaLock ? F_WRLCK
                   : lock == qeltSharedSchemaLock  ? F_RDLCK
                                                   : F_UNLCK;
  request.l_whence = SEEK_SET;
  request.l_start = byte;
  request.l_len = 1;
  return request;
}

// These locks belong to the open file description and not to the process, so two connections
// within one program exclude each other too. The default command fails at once on a conflict,
// while F_OFD_SETLKW waits.
bool Lock(const Descriptor& file, off_t byte, qeltSchemaLock lock, int command = F_OFD_SETLK) {
  struct flock request = Request(byte, lock);
  return RetryInterrupted([&] { return ::fcntl(file.Get(), command, &request); }) == 0;
}

// Asks whether an exclusive lock could be set, as that conflicts with both kinds. The kernel then
// describes one lock in the way, or reports F_UNLCK. The connection's own lock does not count,
// being on the same description.
qeltSchemaLock LockOfOthers(const Descriptor& file, off_t byte) {
  struct flock request = Request(byte, qeltExclusiveSchemaLock);
  if (!file || ::fcntl(file.Get(), F_OFD_GETLK, &request) != 0) return qeltNoSchemaLock;
  return request.l_type == F_WRLCK   ? qeltExclusiveSchemaLock
         : request.l_type == F_RDLCK ? qeltSharedSchemaLock
                                     : qeltNoSchemaLock;
}

// Relies on the enumerators rising from none through shared to exclusive. No holds give no lock.
template <class Holds>
qeltSchemaLock Strongest(const Holds& holds) {
  qeltSchemaLock strongest = qeltNoSchemaLock;
  for (const auto& hold : holds) strongest = std::max(strongest, hold.lock);
  return strongest;
}

bool IsLockKind(qeltSchemaLock lock) {
  return lock == qeltSharedSchemaLock || lock == qeltExclusiveSchemaLock;
}

/// Whoever may use the database must be able to use its lock file, whatever the creator's umask.
Descriptor OpenLockFile(const std::string& path, mode_t permissions, bool readOnly) {
  // A descriptor inherited by a child program would keep the locks alive after this connection
  // closed its own, hence O_CLOEXEC.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW;
  // Another connection may create the file between the two calls, which gives EEXIST, or remove it
  // again, which gives ENOENT. Either way the next round starts afresh.
  for (;;) {
    Descriptor file(::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | kFlags));
    if (file || errno != ENOENT) return file;
    file = Descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, permissions));
    // The umask cuts the mode given to open, so it is set again. Only the creator gets here,
    // thanks to O_EXCL.
    if (file) ::fchmod(file.Get(), permissions);
    if (file || errno != EEXIST) return file;
  }
}

}  // namespace

HRESULT SchemaLocks::Open(TextView databasePath, bool readOnly) {
  Close();
  std::error_code ignored;
  // Resolving links gives every connection the same lock file, whichever path it used. If that
  // fails the path is empty, and the stat below fails too.
  const std::string database = std::filesystem::canonical(NativePath(databasePath), ignored);
  path_ = database + "-locks";
  struct stat status {};
  bool usable = ::stat(database.c_str(), &status) == 0;
  // The lock file takes the database's read and write bits, and its owner may write in any case:
  // 0640 stays 0640, and 0444 becomes 0644.
  const mode_t permissions = (status.st_mode & 0666) | S_IWUSR;
  // The file that was opened may be the one that a leaving connection is just removing.
  for (status.st_nlink = 0; usable && status.st_nlink == 0;) {
    // The waiting lock lasts until a leaving connection is done. If that one removed the file
    // meanwhile, its link count is 0 and the loop opens a new one, since a lock on a removed file
    // would be seen by no newcomer.
    file_ = OpenLockFile(path_, permissions, readOnly);
    usable = file_ && Lock(file_, kPresenceByte, qeltSharedSchemaLock, F_OFD_SETLKW) &&
             ::fstat(file_.Get(), &status) == 0;
  }
  if (usable) return S_OK;

  // The message is made before the descriptor is closed, as closing may change errno.
  const String why = Format(u"%s: %s", path_, std::strerror(errno));
  file_ = Descriptor();
  // A read-only connection goes on without a lock file.
  return readOnly ? S_OK : FdaCoreUtil::ChainError(kErrorFileIO, ISchemaLock::kId, why);
}

void SchemaLocks::Close() {
  // The exclusive lock is granted only when no other connection holds the presence byte, so the
  // last one removes the file. It does so before closing, while newcomers still wait for that
  // byte. Closing then releases all the kernel's locks.
  if (file_ && Lock(file_, kPresenceByte, qeltExclusiveSchemaLock)) ::unlink(path_.c_str());
  file_ = Descriptor();
  holds_.clear();
  owed_.clear();
  sessionHolds_.reset();
}

// Returns a copy, which callers change and hand to SetHolds. If the lock is refused, the stored
// holds are still as they were.
SchemaLocks::Holds SchemaLocks::HoldsOf(TextView name) const {
  const auto found = holds_.find(name);
  return found == holds_.end() ? Holds() : found->second;
}

HRESULT SchemaLocks::SetHolds(TextView name, Holds holds) {
  // The kernel is asked only when the strongest hold changes. Freeing one of two shared holds
  // changes nothing there, while freeing an exclusive one beside a shared one lowers the lock to
  // shared.
  const qeltSchemaLock wanted = Strongest(holds);
  if (file_ && wanted != Strongest(HoldsOf(name)) && !Lock(file_, ByteOf(name), wanted)) {
    // The kernel answers so when an exclusive lock is wanted through a descriptor opened for
    // reading.
    if (errno == EBADF) return FdaCoreUtil::ChainError(kErrorWorkspaceReadOnly, ISchemaLock::kId);
    return FdaCoreUtil::ChainError(kErrorSchemaLockConflict, ISchemaLock::kId,
                                   Format(u"%s is in use by another connection.", name));
  }
  if (holds.empty()) {
    holds_.erase(String(name));
  } else {
    holds_[String(name)] = std::move(holds);
  }
  return S_OK;
}

// A holder may acquire a name repeatedly, and each time needs its own Free. Conflicts arise
// between connections only: holds of one connection stand side by side, whatever their kinds.
HRESULT SchemaLocks::Acquire(TextView name, qeltSchemaLock lock, const void* holder) {
  if (name.empty() || !IsLockKind(lock)) return E_INVALIDARG;
  Holds holds = HoldsOf(name);
  holds.push_back({lock, holder});
  RETURN_IF_FAILED(SetHolds(name, std::move(holds)));
  if (sessionHolds_) sessionHolds_->emplace_back(name, holder);
  return S_OK;
}

HRESULT SchemaLocks::Free(TextView name, const void* holder) {
  Holds holds = HoldsOf(name);
  // Searches from the end, so the holder's latest hold goes first.
  const auto own = std::ranges::find(holds | std::views::reverse, holder, &Hold::holder);
  if (own == holds.rend()) {
    // A hold given up with its dataset is owed back only to its own holder.
    const auto owed = owed_.find(name);
    if (owed == owed_.end()) return S_FALSE;
    const auto mine = std::ranges::find(owed->second, holder);
    if (mine == owed->second.end()) return S_FALSE;
    // One owed entry is settled per call, matching one hold.
    owed->second.erase(mine);
    if (owed->second.empty()) owed_.erase(owed);
    return S_OK;
  }
  // The base of a reverse iterator lies one past its element, so the next one's base is the
  // element itself.
  holds.erase(std::next(own).base());
  // The session's note goes too, or CloseSession would free another hold of the same holder.
  if (sessionHolds_) {
    const auto taken = std::ranges::find_if(*sessionHolds_, [&](const auto& held) {
      return held.second == holder && EqualsNoCase(held.first, name);
    });
    if (taken != sessionHolds_->end()) sessionHolds_->erase(taken);
  }
  return SetHolds(name, std::move(holds));
}

// Changes all the holds that this holder has on the name and leaves those of others alone.
HRESULT SchemaLocks::Change(TextView name, qeltSchemaLock lock, const void* holder) {
  if (!IsLockKind(lock)) return E_INVALIDARG;
  Holds holds = HoldsOf(name);
  bool held = false;
  for (Hold& hold : holds) {
    if (hold.holder != holder) continue;
    hold.lock = lock;
    held = true;
  }
  if (!held) return FdaCoreUtil::ChainError(kErrorSchemaLockNotHeld, ISchemaLock::kId, name);
  return SetHolds(name, std::move(holds));
}

// Returns how many holds were given up, and 0 also when the lock could not be released.
size_t SchemaLocks::Forget(TextView name, bool untilSettled) {
  const Holds holds = HoldsOf(name);
  if (holds.empty() || FAILED(SetHolds(name, {}))) return 0;
  if (sessionHolds_) {
    std::erase_if(*sessionHolds_, [&](const auto& held) { return EqualsNoCase(held.first, name); });
  }
  // Holds owed from before stay owed: those holders free them as they would have.
  if (untilSettled) {
    std::vector<const void*>& owed = owed_[String(name)];
    for (const Hold& hold : holds) owed.push_back(hold.holder);
  }
  return holds.size();
}

HRESULT SchemaLocks::Reclaim(TextView name) {
  const auto owed = owed_.find(name);
  if (owed == owed_.end()) return S_FALSE;
  Holds holds = HoldsOf(name);
  // Only holders are noted as owed, not kinds, so each hold comes back as shared, even one that
  // was exclusive.
  for (const void* holder : owed->second) holds.push_back({qeltSharedSchemaLock, holder});
  // If another connection has taken the name meanwhile, the debt remains and the call can be
  // repeated.
  RETURN_IF_FAILED(SetHolds(name, std::move(holds)));
  owed_.erase(owed);
  return S_OK;
}

HRESULT SchemaLocks::Rename(TextView oldName, TextView newName) {
  // Names that differ only in case share a byte, which the last step would unlock.
  if (EqualsNoCase(oldName, newName)) return S_OK;
  Holds holds = HoldsOf(newName);
  const Holds moved = HoldsOf(oldName);
  holds.insert(holds.begin(), moved.begin(), moved.end());
  // The new name is locked before the old one is given up, so a conflict leaves the old holds in
  // place.
  RETURN_IF_FAILED(SetHolds(newName, std::move(holds)));
  if (sessionHolds_) {
    // The session must know the new name, or its end would not find these holds.
    for (auto& [held, holder] : *sessionHolds_) {
      if (EqualsNoCase(held, oldName)) held = String(newName);
    }
  }
  return SetHolds(oldName, {});
}

HRESULT SchemaLocks::List(TextView name, IEnumSchemaLockInfo** locks) const {
  const auto reports = MakeObject<SchemaLockInfoEnum>();
  // Both tests rely on the value for no lock being zero. At most two entries result, one for this
  // connection and one for the others.
  if (const qeltSchemaLock own = Strongest(HoldsOf(name))) {
    reports->AddBasic(own, GetUserNameW(), name);
  }
  // The kernel does not tell whose such a lock is.
  if (const qeltSchemaLock other = LockOfOthers(file_, ByteOf(name))) {
    reports->AddBasic(other, u"", name);
  }
  return Answer(locks, reports);
}

// Sessions do not nest: a second call changes nothing and answers S_FALSE.
HRESULT SchemaLocks::OpenSession() {
  if (sessionHolds_) return S_FALSE;
  sessionHolds_.emplace();
  return S_OK;
}

HRESULT SchemaLocks::CloseSession() {
  // The list is taken out before the loop, so that Free sees no session and does not erase from
  // what is being walked through.
  const auto taken = std::exchange(sessionHolds_, std::nullopt);
  if (!taken) return S_FALSE;
  for (const auto& [name, holder] : *taken) Free(name, holder);
  return S_OK;
}

}  // namespace morvath::sqlite
