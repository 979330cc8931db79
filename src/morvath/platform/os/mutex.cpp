#include "morvath/platform/os/mutex.h"

#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "morvath/platform/os/descriptor.h"
#include "morvath/platform/os/folders.h"

namespace morvath {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

/// Names may be long and hold any character, so the file is named by their hash (FNV-1a).
std::string LockFilePath(TextView name) {
  const FileSystemPath folder = QeltOSDir::GetTempPathW();
  if (folder.IsEmpty()) return {};

  uint64_t hash = 0xCBF29CE484222325;
  for (char16_t unit : name) hash = (hash ^ unit) * 0x100000001B3;
  return NativePath(folder) + "/mutex-" + std::to_string(hash);
}

/// The open, locked file; closed when the deadline passed.
Descriptor LockFile(const std::string& path, Deadline deadline) {
  Descriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!file) return file;

  const int operation = deadline ? LOCK_EX | LOCK_NB : LOCK_EX;
  while (RetryInterrupted([&] { return ::flock(file.Get(), operation); }) != 0) {
    if (errno != EWOULDBLOCK || !deadline || Clock::now() >= *deadline) return Descriptor();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return file;
}

}  // namespace

/// What the objects of one name in this process have in common.
struct PumMutex::Shared {
  static std::shared_ptr<Shared> Named(TextView name) {
    static std::mutex guard;
    static std::map<std::string, std::weak_ptr<Shared>> byPath;

    const std::string path = LockFilePath(name);
    const std::lock_guard lock(guard);
    std::erase_if(byPath, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<Shared> shared = byPath[path].lock();
    if (!shared) {
      byPath[path] = shared = std::make_shared<Shared>();
      shared->path = path;
    }
    return shared;
  }

  std::string path;
  std::recursive_timed_mutex threads;
  Descriptor lockedFile;  ///< open while `depth` is above 0
  int32_t depth = 0;
};

PumMutex::PumMutex(bool ownAtOnce, TextView name) : shared_(Shared::Named(name)) {
  if (ownAtOnce) Wait(0);
}

PumMutex::~PumMutex() {
  while (Release()) {
  }
}

bool PumMutex::Wait(int32_t milliseconds) {
  Deadline deadline;
  if (milliseconds >= 0) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

  std::unique_lock threads =
      deadline ? std::unique_lock(shared_->threads, *deadline) : std::unique_lock(shared_->threads);
  if (!threads) return false;
  if (shared_->depth == 0) shared_->lockedFile = LockFile(shared_->path, deadline);
  if (!shared_->lockedFile) return false;

  ++shared_->depth;
  ++holds_;
  threads.release();
  return true;
}

bool PumMutex::Release() {
  if (holds_ == 0) return false;
  --holds_;
  if (--shared_->depth == 0) {
    ::flock(shared_->lockedFile.Get(), LOCK_UN);
    shared_->lockedFile = Descriptor();
  }
  shared_->threads.unlock();
  return true;
}

}  // namespace morvath
