#pragma once

// A disk that fills up when a test says so:
//
//     FillingDisk disk;              // before the workspace is opened
//     TempWorkspace workspace;
//     disk.Fill(FillingDisk::kLog);  // the next write to the write-ahead log fails
//
// While one lives, every SQLite connection opened is opened on it. Writes to the kinds of file that
// it was told to fill fail as on a full disk; everything else passes to the real files. In a child
// process it can also end the process at a chosen write, to show what a crash then leaves:
//
//     disk.KillAt(FillingDisk::kDatabase | FillingDisk::kLog, 7);  // dies at the seventh write
//
// or lose its power at a chosen sync, so that what was written but not yet synced is lost too:
//
//     disk.CutPowerAt(3);  // at the third sync of the database or its log

#include <atomic>
#include <cstdint>
#include <functional>

namespace morvath {

class FillingDisk {
 public:
  /// Kinds of file, to be combined.
  enum Files : uint32_t {
    kDatabase = 1,   ///< the database file itself
    kLog = 2,        ///< its write-ahead log and rollback journal
    kTemporary = 4,  ///< temporary tables and indexes, statement journals and sorting files
  };

  FillingDisk();
  FillingDisk(const FillingDisk&) = delete;
  FillingDisk& operator=(const FillingDisk&) = delete;
  ~FillingDisk();

  /// From now on, writes to these kinds of file fail.
  void Fill(uint32_t files) { full_ = files; }
  /// Lets every write through again.
  void Empty() { full_ = 0; }
  /// From now on, the `nth` write to these kinds of file ends the process as SIGKILL does, before
  /// any of its bytes reach the file.
  void KillAt(uint32_t files, int nth) {
    killFiles_ = files;
    writesBeforeKill_ = nth - 1;
  }
  /// Whether this write to a file of this kind is the one to die at.
  bool Kills(uint32_t kind) { return (killFiles_ & kind) && writesBeforeKill_-- == 0; }

  /// From now on, the `nth` sync of a database or its log ends the process as a power loss does:
  /// every write to a database or log since that file's last sync is undone, and then the process
  /// ends as SIGKILL does. With `tear`, the file being synced keeps the first half of its last
  /// write, as when the power fails while a page is written.
  void CutPowerAt(int nth, bool tear = false) {
    syncsBeforeCut_ = nth - 1;
    tears_ = tear;
  }
  /// Undoes what was not synced, as `CutPowerAt` does, and ends the process at once, normally.
  [[noreturn]] void CutPowerNow();
  /// Whether this sync is the one to lose the power at, and whether it tears.
  bool CutsPower() { return syncsBeforeCut_ >= 0 && syncsBeforeCut_-- == 0; }
  bool Tears() const { return tears_; }

  /// How many writes failed so far.
  int FailedWrites() const { return failed_; }

  /// Whether a write to a file of this kind fails, and counts it if so.
  bool Refuses(uint32_t kind) {
    if (!(full_ & kind)) return false;
    ++failed_;
    return true;
  }

 private:
  std::atomic<uint32_t> full_ = 0;
  std::atomic<int> failed_ = 0;
  std::atomic<uint32_t> killFiles_ = 0;
  std::atomic<int> writesBeforeKill_ = 0;
  std::atomic<int> syncsBeforeCut_ = -1;
  std::atomic<bool> tears_ = false;
};

/// Runs `work` in a child process that dies, as a killed one would, at its first write to a
/// database or its log; then in a new child that dies at its second write, and so on, until a child
/// finishes the work. After each child, `look` is given the number of the write that it died at,
/// or 0 for the one that finished, to look at what it left. Answers how many died.
int DieAtEachWrite(const std::function<void()>& work, const std::function<void(int diedAt)>& look);

/// Runs `work` in a child process. The work calls `CutPowerAt` on the disk it is given, with the
/// number and tearing it is given, where the syncs to be cut begin, and ends with `CutPowerNow`
/// while what it opened is still open. The first child loses its power at the first sync from
/// there, a new child at the second, and so on, until a child gets to `CutPowerNow`; then again
/// with each cut tearing. After each child, `look` is given the number of the sync that lost the
/// power, or 0 for the child that got to the end, to look at what it left. Answers how many syncs
/// there were.
int CutPowerAtEachSync(const std::function<void(FillingDisk& disk, int nth, bool tear)>& work,
                       const std::function<void(int cutAt, bool tear)>& look);

}  // namespace morvath
