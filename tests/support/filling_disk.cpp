#include "support/filling_disk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "support/child_process.h"

namespace morvath {
namespace {

// The shim stays registered once it was first used, since a connection opened on it may outlive the
// disk; without a disk it lets every write through.
FillingDisk* disk = nullptr;
sqlite3_vfs* real = nullptr;

constexpr uint32_t kDurable = FillingDisk::kDatabase | FillingDisk::kLog;

/// What the writes to a file since its last sync replaced, so that a power loss can undo them.
struct Unsynced {
  struct Replaced {
    sqlite3_int64 offset;
    std::string bytes;
  };
  /// The size at the last sync; -1 while nothing was written since.
  sqlite3_int64 syncedSize = -1;
  std::vector<Replaced> replaced;
  /// The first half of the last write, which a torn write leaves behind.
  sqlite3_int64 lastOffset = 0;
  std::string lastHalf;
};

/// A file of the shim: its own header, followed by the real file's.
struct ShimFile {
  sqlite3_file base;
  uint32_t kind;
  sqlite3_file* real;
  Unsynced* unsynced;  // owned; null for a kind of file that a power loss spares
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

/// The open files whose unsynced writes a power loss undoes.
std::mutex openFilesLock;
std::vector<ShimFile*> openFiles;

/// Keeps what the bytes from `offset` to `end` hold now, before they are written or cut off.
void Remember(ShimFile& file, sqlite3_int64 offset, sqlite3_int64 end) {
  sqlite3_file* inner = file.real;
  sqlite3_int64 size = 0;
  if (inner->pMethods->xFileSize(inner, &size) != SQLITE_OK) {
    throw std::runtime_error("can't keep what a write replaces");
  }
  Unsynced& log = *file.unsynced;
  if (log.syncedSize < 0) log.syncedSize = size;
  end = std::min(end, size);
  if (end <= offset) return;
  std::string bytes(static_cast<size_t>(end - offset), '\0');
  if (inner->pMethods->xRead(inner, bytes.data(), static_cast<int>(bytes.size()), offset) !=
      SQLITE_OK) {
    throw std::runtime_error("can't keep what a write replaces");
  }
  log.replaced.push_back({offset, std::move(bytes)});
}

/// Puts back what every open file held at its last sync; with `torn`, that file then keeps the
/// first half of its last write.
void UndoUnsynced(const ShimFile* torn) {
  std::lock_guard hold(openFilesLock);
  for (ShimFile* file : openFiles) {
    Unsynced& log = *file->unsynced;
    if (log.syncedSize < 0) continue;
    const sqlite3_io_methods& methods = *file->real->pMethods;
    for (auto each = log.replaced.rbegin(); each != log.replaced.rend(); ++each) {
      methods.xWrite(file->real, each->bytes.data(), static_cast<int>(each->bytes.size()),
                     each->offset);
    }
    methods.xTruncate(file->real, log.syncedSize);
    if (file == torn && !log.lastHalf.empty()) {
      methods.xWrite(file->real, log.lastHalf.data(), static_cast<int>(log.lastHalf.size()),
                     log.lastOffset);
    }
  }
}

uint32_t KindOf(int flags) {
  if (flags & SQLITE_OPEN_MAIN_DB) return FillingDisk::kDatabase;
  if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) return FillingDisk::kLog;
  return FillingDisk::kTemporary;
}

int Close(sqlite3_file* file) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  if (shim->unsynced) {
    std::lock_guard hold(openFilesLock);
    openFiles.erase(std::find(openFiles.begin(), openFiles.end(), shim));
    delete std::exchange(shim->unsynced, nullptr);
  }
  sqlite3_file* inner = Real(file);
  return inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
}
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xRead(Real(file), data, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  const uint32_t kind = reinterpret_cast<ShimFile*>(file)->kind;
  if (disk && disk->Kills(kind)) ::raise(SIGKILL);
  if (disk && disk->Refuses(kind)) return SQLITE_FULL;
  if (auto& shim = *reinterpret_cast<ShimFile*>(file); shim.unsynced) {
    Remember(shim, offset, offset + amount);
    shim.unsynced->lastOffset = offset;
    shim.unsynced->lastHalf.assign(static_cast<const char*>(data), amount / 2);
  }
  return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (auto& shim = *reinterpret_cast<ShimFile*>(file); shim.unsynced) {
    Remember(shim, size, std::numeric_limits<sqlite3_int64>::max());
    shim.unsynced->lastHalf.clear();
  }
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
  auto& shim = *reinterpret_cast<ShimFile*>(file);
  if (disk && shim.unsynced && disk->CutsPower()) {
    UndoUnsynced(disk->Tears() ? &shim : nullptr);
    ::raise(SIGKILL);
  }
  const int code = Real(file)->pMethods->xSync(Real(file), flags);
  if (code == SQLITE_OK && shim.unsynced) *shim.unsynced = Unsynced();
  return code;
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* held) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), held);
}
int FileControl(sqlite3_file* file, int operation, void* argument) {
  return Real(file)->pMethods->xFileControl(Real(file), operation, argument);
}
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
  return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, mapped);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleting) {
  return Real(file)->pMethods->xShmUnmap(Real(file), deleting);
}
// Memory mapping is declined, so that every page is read through Read.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** page) {
  *page = nullptr;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  shim->base.pMethods = nullptr;
  shim->kind = KindOf(flags);
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->real->pMethods = nullptr;
  shim->unsynced = nullptr;
  const int code = real->xOpen(real, name, shim->real, flags, outFlags);
  if (!shim->real->pMethods) return code;
  shim->base.pMethods = &kMethods;
  if (disk && (shim->kind & kDurable)) {
    shim->unsynced = new Unsynced();
    std::lock_guard hold(openFilesLock);
    openFiles.push_back(shim);
  }
  return code;
}

int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
  return real->xDelete(real, name, syncDirectory);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return real->xAccess(real, name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return real->xFullPathname(real, name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) { return real->xRandomness(real, size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return real->xSleep(real, microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return real->xCurrentTime(real, now); }
int GetLastError(sqlite3_vfs*, int size, char* text) {
  return real->xGetLastError ? real->xGetLastError(real, size, text) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return real->xCurrentTimeInt64(real, now);
}

sqlite3_vfs& Shim() {
  static sqlite3_vfs shim = [] {
    real = sqlite3_vfs_find(nullptr);
    if (!real || real->iVersion < 2) throw std::runtime_error("no usable SQLite file system");
    sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "filling-disk";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    return vfs;
  }();
  return shim;
}

}  // namespace

FillingDisk::FillingDisk() {
  if (disk) throw std::logic_error("one filling disk at a time");
  // The projection library opens its own database once, and keeps it open until the process ends:
  // opened on the shim, it would be closed through it after the shim is gone.
  MakeSpatialReference(4326);
  sqlite3_vfs& shim = Shim();
  if (sqlite3_vfs_register(&shim, 1) != SQLITE_OK) throw std::runtime_error("no filling disk");
  disk = this;
}

FillingDisk::~FillingDisk() {
  disk = nullptr;
  sqlite3_vfs_register(real, 1);
}

void FillingDisk::CutPowerNow() {
  UndoUnsynced(nullptr);
  std::fflush(nullptr);
  ::_exit(0);
}

int DieAtEachWrite(const std::function<void()>& work, const std::function<void(int diedAt)>& look) {
  // A bound, so that work that never ends its writes fails the test instead of running on.
  constexpr int kMostWrites = 2000;
  for (int nth = 1; nth <= kMostWrites; ++nth) {
    const bool finished = RunInChildProcess([&] {
      FillingDisk disk;
      disk.KillAt(FillingDisk::kDatabase | FillingDisk::kLog, nth);
      work();
    });
    look(finished ? 0 : nth);
    if (finished) return nth - 1;
  }
  throw std::runtime_error("the work went on writing");
}

int CutPowerAtEachSync(const std::function<void(FillingDisk& disk, int nth, bool tear)>& work,
                       const std::function<void(int cutAt, bool tear)>& look) {
  // A bound, so that work that never ends its syncs fails the test instead of running on.
  constexpr int kMostSyncs = 500;
  int syncs = -1;
  for (const bool tear : {false, true}) {
    for (int nth = 1;; ++nth) {
      if (nth > kMostSyncs) throw std::runtime_error("the work went on syncing");
      const bool finished = RunInChildProcess([&] {
        FillingDisk disk;
        work(disk, nth, tear);
        ADD_FAILURE() << "the work ended without cutting the power";
      });
      look(finished ? 0 : nth, tear);
      if (finished) {
        syncs = std::max(syncs, nth - 1);
        break;
      }
    }
  }
  return syncs;
}

}  // namespace morvath
