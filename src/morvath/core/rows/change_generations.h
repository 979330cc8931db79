#pragma once

#include <atomic>
#include <cstdint>

namespace morvath {

/// Tells changes put into rows apart by when they were made: a write that may still be refused
/// opens a new generation as it begins, and a row notes the generation in which it last changed,
/// so that the write can tell a row that it found changed before it began, whose changes are the
/// caller's, from one changed within it. Generations only grow, across threads too, as a row may
/// be used from one thread and then another.
class ChangeGenerations {
 public:
  /// The generation of a change made now. Inline, as every value put into a row asks it.
  static uint64_t Current() { return current_.load(std::memory_order_relaxed); }
  /// Begins a new generation, and answers it: every change made from now on is of it or later.
  static uint64_t Open() { return current_.fetch_add(1, std::memory_order_relaxed) + 1; }

 private:
  static std::atomic<uint64_t> current_;
};

}  // namespace morvath
