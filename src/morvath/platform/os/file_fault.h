#pragma once

#include <atomic>
#include <cstdint>

namespace morvath {

/// For tests: while this object lives, the n-th file operation of the chosen kinds fails as on a
/// full disk, whichever file and thread it concerns. One fault is planned at a time.
///
///     for (int n = 1;; ++n) {
///       FileFault fault({.nth = n});
///       const bool saved = Save();
///       if (!fault.HasStruck()) break;
///       EXPECT_FALSE(saved);
///     }
class FileFault {
 public:
  enum Operation : uint32_t {
    kWrite = 1,  ///< also a change of length
    kFlush = 2,
    kRename = 4,
  };

  struct Plan {
    int64_t nth = 1;  ///< counted from 1
    uint32_t operations = kWrite | kFlush;
    bool lasting = false;  ///< every later operation fails too
    bool torn = false;     ///< a failing write gets the first half of its bytes into the file
  };

  explicit FileFault(const Plan& plan);
  ~FileFault();

  bool HasStruck() const { return seen_ >= plan_.nth; }

  enum class Verdict { kProceed, kFail, kTear };

  /// Asked by the file layer before each operation.
  static Verdict Judge(Operation operation);

 private:
  const Plan plan_;
  std::atomic<int64_t> seen_ = 0;
};

}  // namespace morvath
