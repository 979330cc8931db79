#pragma once

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/os/file_system_path.h"

/// The user's well-known folders, after the XDG conventions. Each call looks at the environment
/// afresh, and answers an empty path when the folder can't be had.
namespace morvath::QeltOSDir {

FileSystemPath GetHomeDir();

/// May not exist yet.
FileSystemPath GetDocumentsDir();

/// "$XDG_CONFIG_HOME/morvath"; may not exist yet.
FileSystemPath GetConfigDir();

/// The folder `name` in "$XDG_DATA_HOME", made when missing if `create` is set.
FileSystemPath GetAppDataLocalDir(TextView name, bool create);

/// A temporary folder that only this user can enter, shared by the user's processes.
FileSystemPath GetTempPathW();

/// Creates an empty file of a new name in the temporary folder. The caller deletes it.
FileSystemPath GetTempFileNameW(TextView prefix);

}  // namespace morvath::QeltOSDir
