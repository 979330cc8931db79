#pragma once

namespace morvath {

/// Bounds a recursion that passes through other objects' code, such as objects that load their
/// members. All guards of a thread count together, whatever they guard.
class NestingGuard {
 public:
  static constexpr int kLimit = 128;

  NestingGuard() { ++depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() { --depth_; }

  bool TooDeep() const { return depth_ > kLimit; }

 private:
  static inline thread_local int depth_ = 0;
};

}  // namespace morvath
