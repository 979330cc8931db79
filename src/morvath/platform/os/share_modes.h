#pragma once

#include <cstdint>
#include <string>

#include "morvath/platform/os/descriptor.h"
#include "morvath/platform/os/file_error.h"

namespace morvath {

/// A set of things one can do to a file; the bits are those of the share modes.
using FileUses = uint32_t;
inline constexpr FileUses kUseRead = 1;
inline constexpr FileUses kUseWrite = 2;
inline constexpr FileUses kUseDelete = 4;
inline constexpr FileUses kUseAll = kUseRead | kUseWrite | kUseDelete;

/// Share modes between all users of a file, in this process or another.
///
/// Every open file announces what it does and what it denies to others by read locks on marker
/// bytes far beyond any data. The locks belong to the open file description, so the kernel drops
/// them when their holder dies. An arbiter has the markers of one file to itself for as long as it
/// lives, which makes "look, then announce" and "look, then delete" single steps.
class ShareArbiter {
 public:
  /// Opens `path` with the flags of open(2), which must allow reading, and waits for its turn.
  ShareArbiter(const std::string& path, int flags, unsigned permissions = 0666);
  ~ShareArbiter();

  /// Why the file could not be opened.
  FileError Error() const { return error_; }
  int Get() const { return file_.Get(); }

  /// True when nobody denies one of `uses` and nobody does something outside `shares`.
  bool Allows(FileUses uses, FileUses shares) const;

  /// Announces the uses and shares and hands the descriptor over; close it with `CloseShared`.
  int Hold(FileUses uses, FileUses shares);

 private:
  FileError Open(const std::string& path, int flags, unsigned permissions);

  Descriptor file_;
  FileError error_;
};

/// Withdraws the announcements, even if a forked child still has the descriptor, and closes it.
void CloseShared(int fd);

}  // namespace morvath
