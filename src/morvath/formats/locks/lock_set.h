#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

class SchemaLockInfoEnum;

/// What all lock sets of one manager have in common.
struct LockContext {
  FileSystemPath folder;
  String computerName;
  uint32_t processId = 0;
  uint32_t threadId = 0;
  bool fileFlag = false;

  int32_t waitCount = 0;  ///< how often a write lock checks again; -1 for ever
  std::array<int32_t, 3> waitMilliseconds = {};
  bool editLockBypass = false;
  bool noLockFiles = false;
};

/// The five lock files of one name, as one manager holds them.
///
/// A lock is an empty file that its holder keeps open in a way that forbids deleting it. So a lock
/// file that can be deleted is stale, and deleting is how others are tested.
class LockSet {
 public:
  LockSet(TextView name, const LockContext& context);
  ~LockSet();

  /// Counts one more hold. S_FALSE when it had to be counted without a file.
  HRESULT Acquire(qeltLockMgrType kind);
  /// Counts one hold less; the file goes with the last.
  HRESULT Release(qeltLockMgrType kind);

  int32_t Holds(qeltLockMgrType kind) const { return Record(kind).holds; }
  /// Sets the count of a kind that is held; 0 releases its file.
  void SetHolds(qeltLockMgrType kind, int32_t holds);

  /// A line for each other holder of a shared schema lock.
  String DescribeOtherHolders() const;
  void ReportSchemaLocks(SchemaLockInfoEnum& reports) const;

 private:
  struct LockRecord {
    String fileName;
    std::unique_ptr<FileIO> file;
    int32_t holds = 0;
    std::optional<std::chrono::steady_clock::time_point> releasedAt;
  };

  LockRecord& Record(qeltLockMgrType kind) { return records_[kind - 1]; }
  const LockRecord& Record(qeltLockMgrType kind) const { return records_[kind - 1]; }

  HRESULT CreateLockFile(qeltLockMgrType kind);
  void RemoveLockFile(qeltLockMgrType kind);

  bool WaitUntilCompatible(qeltLockMgrType kind) const;
  bool IsCompatible(qeltLockMgrType kind) const;
  bool IsCompatibleWithTable(qeltLockMgrType kind) const;
  bool IsFree(qeltLockMgrType kind) const;
  bool IsOwnFile(TextView fileName) const;
  bool IsAnySchemaBeingChangedByOthers() const;

  const LockContext& context_;
  const String name_;
  const String baseName_;
  std::array<LockRecord, 5> records_;
};

}  // namespace morvath
