#include "morvath/platform/os/share_modes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace morvath {
namespace {

using namespace std::chrono_literals;

// Markers lie two bytes apart, so that the kernel never joins two of them into one range.
constexpr off_t kTurnMarker = off_t{1} << 62;
constexpr off_t UsesMarker(FileUses use) { return kTurnMarker + 2 * use; }
constexpr off_t DeniesMarker(FileUses use) { return kTurnMarker + 16 + 2 * use; }

constexpr auto kLongestWaitForTurn = 5s;
constexpr int kMostReopenings = 100;

struct flock Range(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

bool SetMarker(int fd, off_t marker, short type) {
  auto range = Range(type, marker, 1);
  return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

/// A lock that another program holds on the whole file covers the markers too, but is not one.
bool OthersHoldMarker(int fd, off_t marker) {
  auto range = Range(F_WRLCK, marker, 1);
  return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK && range.l_len == 1;
}

/// A descriptor opened for reading can't take an exclusive lock, so the turn is taken by raising
/// a hand and stepping back, for an uneven while, when another hand is up.
bool TakeTurn(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestWaitForTurn;
  for (;;) {
    // On a file system without locks everybody is let in.
    if (!SetMarker(fd, kTurnMarker, F_RDLCK)) return errno != EAGAIN && errno != EACCES;
    if (!OthersHoldMarker(fd, kTurnMarker)) return true;
    SetMarker(fd, kTurnMarker, F_UNLCK);

    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(now.time_since_epoch().count() % 499));
  }
}

bool StillNames(const std::string& path, const struct stat& opened) {
  struct stat named;
  return ::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

}  // namespace

ShareArbiter::ShareArbiter(const std::string& path, int flags, unsigned permissions)
    : error_(Open(path, flags, permissions)) {}

ShareArbiter::~ShareArbiter() {
  if (file_) CloseShared(file_.Detach());
}

FileError ShareArbiter::Open(const std::string& path, int flags, unsigned permissions) {
  // O_NONBLOCK means nothing to a regular file and keeps a pipe from blocking the call.
  flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < kMostReopenings; ++attempt) {
    Descriptor file(RetryInterrupted([&] { return ::open(path.c_str(), flags, permissions); }));
    if (!file) {
      return errno == ENOENT && (flags & O_CREAT) ? kFilePathNotFound : FileErrorFromErrno(errno);
    }
    struct stat opened;
    if (::fstat(file.Get(), &opened) != 0) return FileErrorFromErrno(errno);
    if (S_ISDIR(opened.st_mode)) return kFileAccessDenied;
    if (!TakeTurn(file.Get())) return kFileSharingViolation;

    // Whoever had the turn before may have deleted or renamed the file.
    if (StillNames(path, opened)) {
      file_ = std::move(file);
      return kFileOk;
    }
  }
  return kFileSharingViolation;
}

bool ShareArbiter::Allows(FileUses uses, FileUses shares) const {
  for (FileUses use : {kUseRead, kUseWrite, kUseDelete}) {
    if ((uses & use) && OthersHoldMarker(Get(), DeniesMarker(use))) return false;
    if (!(shares & use) && OthersHoldMarker(Get(), UsesMarker(use))) return false;
  }
  return true;
}

int ShareArbiter::Hold(FileUses uses, FileUses shares) {
  for (FileUses use : {kUseRead, kUseWrite, kUseDelete}) {
    if (uses & use) SetMarker(Get(), UsesMarker(use), F_RDLCK);
    if (!(shares & use)) SetMarker(Get(), DeniesMarker(use), F_RDLCK);
  }
  SetMarker(Get(), kTurnMarker, F_UNLCK);
  return file_.Detach();
}

void CloseShared(int fd) {
  auto markers = Range(F_UNLCK, kTurnMarker, 0);
  ::fcntl(fd, F_OFD_SETLK, &markers);
  ::close(fd);
}

}  // namespace morvath
