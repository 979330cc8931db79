#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Excludes the other threads of the process. The thread inside may enter again.
class PumCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

  // For std::lock_guard.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

/// Something that a thread can wait for.
class PumKernel {
 public:
  static constexpr int32_t kForever = -1;

  virtual ~PumKernel() = default;

  /// False when the time ran out or the wait could not be set up.
  virtual bool Wait(int32_t milliseconds = kForever) = 0;
};

/// A mutex that all threads and processes of the user share by name. The thread that owns it may
/// wait for it again, and releases it as often. The death of the owning process frees it, and so
/// does destroying the object. One object is used by one thread.
class PumMutex final : public PumKernel {
 public:
  /// With `ownAtOnce`, takes the mutex if it is free.
  PumMutex(bool ownAtOnce, TextView name);
  PumMutex(const PumMutex&) = delete;
  PumMutex& operator=(const PumMutex&) = delete;
  ~PumMutex() override;

  bool Wait(int32_t milliseconds = kForever) override;

  /// False when this object does not hold the mutex.
  bool Release();

 private:
  struct Shared;

  std::shared_ptr<Shared> shared_;
  int32_t holds_ = 0;
};

}  // namespace morvath
