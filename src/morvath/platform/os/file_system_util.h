#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_error.h"

/// Operations on whole files. They respect the share modes of `FileIO`; after `false`, `GetError`
/// tells why.
namespace morvath::FileSystemUtil {

/// The outcome of the calling thread's last operation in this namespace.
FileError GetError();

/// True for anything but a folder.
bool FileExists(TextView path);

bool DeleteFileW(TextView path);

/// Fails with `kFileExists` when `to` exists.
bool RenameFile(TextView from, TextView to);

/// Gives `from` the name `to` in one step, in place of the file that has it. Both must lie on one
/// file system.
bool ReplaceFile(TextView from, TextView to);

/// A failed copy leaves `to` as it was.
bool CopyFileW(TextView from, TextView to, bool overwrite);

/// A path in `folder` that names no file now. The extension may come with or without its dot.
String GenerateFileName(TextView folder, TextView prefix, TextView extension);

/// Makes the names given to files in the folder survive a power cut, where the file system can.
void FlushFolder(TextView folder);

/// Creates the folder and its missing parents; true also when it exists.
bool CreateFolder(TextView path, unsigned permissions = 0777);

bool ReadWholeFile(TextView path, std::string* bytes);

/// Reads a regular file of at most `limit` bytes. Anything else, such as a device, a pipe or a
/// folder, fails with `kFileNotRegular` before a byte is read; a longer file fails with
/// `kFileTooLarge`, also when it grows past the limit while it is read, so nothing larger is ever
/// held. The checks look at the opened file, so a name pointed elsewhere meanwhile can't pass.
bool ReadRegularFile(TextView path, int64_t limit, std::string* bytes);

enum class FileReaders { kAsUsual, kOwnerOnly };
enum class IfExists { kReplace, kFail };

/// Makes `bytes` the content of the file in one step: no reader, and no crash, sees a part of it.
bool WriteWholeFile(TextView path, std::string_view bytes,
                    FileReaders readers = FileReaders::kAsUsual,
                    IfExists ifExists = IfExists::kReplace);

}  // namespace morvath::FileSystemUtil
