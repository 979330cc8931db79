/*
 * Deletes, renames, copies, reads and writes files by name. Removing or renaming a file goes
 * through IfNameMayGo, which asks the share modes first. New content goes through Publish, which
 * fills a draft, flushes it and renames it into place, so a failure while writing leaves the
 * target as it was. Outcomes are kept as one error per thread, which GetError answers until a
 * later call on that thread replaces it.
 */
#include "morvath/platform/os/file_system_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/descriptor.h"
#include "morvath/platform/os/file_fault.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/share_modes.h"

namespace morvath::FileSystemUtil {
namespace {

constexpr uint32_t kTransferSize = 256 * 1024;

// Each thread has its own, so a failure elsewhere can't replace the reason a caller is about to
// read.
thread_local FileError lastError = kFileOk;

bool Report(FileError error) {
  lastError = error;
  return error == kFileOk;
}

FileError Outcome(int result) { return result == 0 ? kFileOk : FileErrorFromErrno(errno); }

/// Runs `removeName` unless a holder of the file forbids deleting it. What can't be opened (a
/// link, a folder, an unreadable file) has no holders to ask.
template <typename Action>
FileError IfNameMayGo(const std::string& path, Action removeName) {
  // With O_NOFOLLOW a link fails with ELOOP, which maps to kFileInvalidName and is let through
  // below. The link itself is then removed or renamed, without asking the holders of the file it
  // points to.
  const ShareArbiter arbiter(path, O_RDONLY | O_NOFOLLOW);
  const FileError error = arbiter.Error();
  if (error != kFileOk && error != kFileInvalidName && error != kFileAccessDenied) return error;
  if (error == kFileOk && !arbiter.Allows(kUseDelete, kUseAll)) return kFileSharingViolation;
  return removeName();
}

int RenameWithoutReplacing(const char* from, const char* to) {
  // The flag makes the kernel test for the target and rename in one step; a plain rename would
  // replace the target silently.
  const int result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (result == 0 || errno != EINVAL) return result;

  // Some network file systems lack the flag.
  if (::access(to, F_OK) != 0) return ::rename(from, to);
  // Gives the same errno as the flag does, so both ways end in kFileExists.
  errno = EEXIST;
  return -1;
}

bool RenameIsPlannedToFail() {
  return FileFault::Judge(FileFault::kRename) != FileFault::Verdict::kProceed;
}

/// Has `fill` write a draft beside `path`, and gives the draft that name once it is whole.
bool Publish(TextView path, unsigned permissions, IfExists ifExists,
             const std::function<FileError(FileIO&)>& fill) {
  const String folder = FileSystemPath(path).GetPath();
  // A draft in the target's own folder stays on the same file system, where a rename can replace
  // the target in one step.
  const String draftPath = GenerateFileName(folder, u".draft", u"tmp");
  // The draft is created by a temporary arbiter because FileIO::Open takes no permissions. O_EXCL
  // makes this fail if the name was taken after GenerateFileName looked.
  FileError error =
      ShareArbiter(NativePath(draftPath), O_RDONLY | O_CREAT | O_EXCL, permissions).Error();
  // Nothing is deleted here, since a file of that name may be someone else's.
  if (error != kFileOk) return Report(error);

  FileIO draft(draftPath);
  error = draft.Open(FileIO::kWrite, FileIO::kShareNone) ? fill(draft) : draft.GetLastError();
  // The bytes must reach the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (error == kFileOk && !draft.Flush()) error = draft.GetLastError();
  // The draft was opened with kShareNone, which would forbid the rename below while it stays open.
  draft.Close();
  if (error == kFileOk) {
    const auto rename = ifExists == IfExists::kReplace ? ReplaceFile : RenameFile;
    if (!rename(draftPath, path)) error = GetError();
  }

  if (error == kFileOk) {
    // Syncing the folder makes the new name itself last through a crash.
    FlushFolder(folder);
  } else {
    draft.Delete();
  }
  // Deleting the draft has put its own outcome into the thread's error, so the real reason is set
  // again.
  return Report(error);
}

/// Hands the rest of `source` to `take` piece by piece, until `take` answers an error.
template <typename Take>
FileError ReadToEnd(FileIO& source, Take take) {
  int64_t length = 0;
  if (!source.GetLength(&length)) return source.GetLastError();
  // The lower bound keeps the buffer from being empty, which would look like the end of the file.
  // It also serves files that report length 0 but have content, because the loop ends on an empty
  // read and not at `length`.
  std::vector<char> piece(std::clamp<int64_t>(length, 4096, kTransferSize));
  for (;;) {
    uint32_t count = 0;
    if (!source.Read(piece.data(), static_cast<uint32_t>(piece.size()), &count)) {
      return source.GetLastError();
    }
    if (count == 0) return kFileOk;
    if (const FileError error = take(std::string_view(piece.data(), count))) return error;
  }
}

FileError WriteAll(FileIO& target, std::string_view bytes) {
  while (!bytes.empty()) {
    // 600000 bytes go out as 262144, 262144 and 75712, and FileFault counts each piece as one
    // write.
    const auto count = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kTransferSize));
    if (!target.Write(bytes.data(), count)) return target.GetLastError();
    bytes.remove_prefix(count);
  }
  return kFileOk;
}

bool MoveAcrossFileSystems(TextView from, TextView to) {
  // Copying without overwriting keeps RenameFile's rule that an existing target is not replaced.
  if (!CopyFileW(from, to, false)) return false;
  if (DeleteFileW(from)) return true;
  // Saved before the copy is deleted, as that call sets the thread's error anew. The source stays
  // the only file.
  const FileError error = GetError();
  DeleteFileW(to);
  return Report(error);
}

}  // namespace

FileError GetError() { return lastError; }

bool FileExists(TextView path) {
  struct stat status;
  if (!Report(Outcome(::stat(NativePath(path).c_str(), &status)))) return false;
  // A folder exists but is no file, so it answers false with kFileNotFound.
  return !S_ISDIR(status.st_mode) || Report(kFileNotFound);
}

bool DeleteFileW(TextView path) {
  const std::string native = NativePath(path);
  return Report(IfNameMayGo(native, [&] { return Outcome(::unlink(native.c_str())); }));
}

bool RenameFile(TextView from, TextView to) {
  if (RenameIsPlannedToFail()) return Report(kFileDiskFull);

  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  bool crossesFileSystems = false;
  const FileError error = IfNameMayGo(source, [&] {
    const int result = RenameWithoutReplacing(source.c_str(), target.c_str());
    // errno is read at once, before a later call can change it.
    crossesFileSystems = result != 0 && errno == EXDEV;
    return Outcome(result);
  });
  // The move waits until IfNameMayGo has returned and its arbiter is gone, because copying opens
  // the source again.
  return crossesFileSystems ? MoveAcrossFileSystems(from, to) : Report(error);
}

bool ReplaceFile(TextView from, TextView to) {
  if (RenameIsPlannedToFail()) return Report(kFileDiskFull);

  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  const auto rename = [&] { return Outcome(::rename(source.c_str(), target.c_str())); };
  // Renaming a file onto itself changes nothing, so no holder is asked; a missing file still gives
  // kFileNotFound.
  if (source == target) return Report(rename());
  // Two files are affected: the source loses its name and the old target is removed, so the
  // holders of both are asked.
  return Report(IfNameMayGo(source, [&] {
    const FileError error = IfNameMayGo(target, rename);
    // A target that doesn't exist has no holders, so the rename goes ahead without them.
    return error == kFileNotFound ? rename() : error;
  }));
}

bool CopyFileW(TextView from, TextView to, bool overwrite) {
  FileIO source(from);
  // Deleting is not shared, so the source can't be removed or renamed through this layer while it
  // is copied.
  if (!source.Open(FileIO::kRead, FileIO::kShareReadWrite)) return Report(source.GetLastError());
  // This spares a useless copy; the rename in Publish checks again, in case the target appears
  // meanwhile.
  if (!overwrite && FileSystemPath(to).Exists()) return Report(kFileExists);

  struct stat status;
  if (!Report(Outcome(::stat(NativePath(from).c_str(), &status)))) return false;
  // The owner's read and write bits are added because the draft is reopened for writing: a source
  // of 0444 gives a copy of 0644.
  const unsigned permissions = (status.st_mode & 0777) | S_IRUSR | S_IWUSR;
  return Publish(to, permissions, overwrite ? IfExists::kReplace : IfExists::kFail,
                 [&](FileIO& copy) {
                   return ReadToEnd(source, [&](auto piece) { return WriteAll(copy, piece); });
                 });
}

String GenerateFileName(TextView folder, TextView prefix, TextView extension) {
  std::random_device random;
  for (;;) {
    // Two numbers of eight hex digits and the closing zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%08X%08X", random(), random());
    std::string name = ToUtf8(prefix) + digits;
    if (!extension.empty() && extension.front() != u'.') name += '.';
    name += ToUtf8(extension);

    const FileSystemPath path = FileSystemPath(folder) / FromUtf8(name);
    // The name is free only at this moment, so whoever creates the file must still use O_EXCL, as
    // Publish does.
    if (!path.Exists()) return path.GetPathName();
  }
}

void FlushFolder(TextView folder) {
  // A bare file name has an empty folder, which means the current one.
  const std::string path = folder.empty() ? "." : NativePath(folder);
  const Descriptor opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure is not reported, and the thread's error stays as it was.
  if (opened) ::fsync(opened.Get());
}

bool CreateFolder(TextView path, unsigned permissions) {
  const FileSystemPath folder(path);
  if (folder.IsDirectory()) return Report(kFileOk);

  const String parent = folder.GetPath();
  // The folder of "/" is "/" again, so asking for a shorter parent ends the recursion.
  const bool hasParent = !parent.empty() && parent.size() < path.size();
  if (hasParent && !CreateFolder(parent, permissions)) return false;

  const FileError error = Outcome(::mkdir(NativePath(path).c_str(), permissions));
  // Another process may make the folder between the look above and mkdir; that counts as success.
  return Report(error == kFileExists && folder.IsDirectory() ? kFileOk : error);
}

bool ReadWholeFile(TextView path, std::string* bytes) {
  if (!bytes) return Report(kFileInvalidParameter);
  bytes->clear();
  FileIO file(path);
  if (!file.Open(FileIO::kRead, FileIO::kShareAll)) return Report(file.GetLastError());
  // If reading fails midway, `bytes` keeps the pieces read so far.
  return Report(ReadToEnd(file, [&](std::string_view piece) {
    bytes->append(piece);
    return kFileOk;
  }));
}

bool ReadRegularFile(TextView path, int64_t limit, std::string* bytes) {
  if (!bytes || limit < 0) return Report(kFileInvalidParameter);
  bytes->clear();
  // Each check looks at the file that was opened, never at the name, which may be pointed at
  // another file between a look and the open. Opening neither blocks on a pipe nor reads a device.
  FileIO file(path);
  if (!file.Open(FileIO::kRead, FileIO::kShareAll)) {
    const FileError error = file.GetLastError();
    struct stat status;
    const bool folder = ::stat(NativePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    // This look at the name only chooses the error to report, as nothing was opened.
    return Report(error == kFileAccessDenied && folder ? kFileNotRegular : error);
  }
  int64_t length = 0;
  if (!file.CheckRegular() || !file.GetLength(&length)) return Report(file.GetLastError());
  if (length > limit) return Report(kFileTooLarge);
  // The file may still grow while it is read.
  return Report(ReadToEnd(file, [&](std::string_view piece) {
    // `bytes` never outgrows the limit, so the subtraction can't wrap. With a limit of 100 and 96
    // bytes held, a piece of 5 is refused.
    if (piece.size() > static_cast<uint64_t>(limit) - bytes->size()) return kFileTooLarge;
    bytes->append(piece);
    return kFileOk;
  }));
}

bool WriteWholeFile(TextView path, std::string_view bytes, FileReaders readers, IfExists ifExists) {
  // The permissions are given as the draft is created, before its first byte. A replaced file
  // takes on these and not its former ones.
  return Publish(path, readers == FileReaders::kOwnerOnly ? 0600 : 0666, ifExists,
                 [&](FileIO& draft) { return WriteAll(draft, bytes); });
}

}  // namespace morvath::FileSystemUtil
