#include "morvath/platform/os/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/descriptor.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath::QeltOSDir {
namespace {

constexpr unsigned kOwnerOnly = 0700;

/// Empty unless the variable holds an absolute path.
FileSystemPath FromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value == '/' ? FileSystemPath(FromUtf8(value)) : FileSystemPath();
}

FileSystemPath Inside(const FileSystemPath& folder, TextView name) {
  return folder.IsEmpty() ? folder : folder / name;
}

FileSystemPath BaseDir(const char* variable, TextView defaultInHome) {
  const FileSystemPath chosen = FromEnvironment(variable);
  return chosen.IsEmpty() ? Inside(GetHomeDir(), defaultInHome) : chosen;
}

FileSystemPath ConfigHome() { return BaseDir("XDG_CONFIG_HOME", u".config"); }

/// The desktop keeps the folder's localized name in a line XDG_DOCUMENTS_DIR="$HOME/...".
FileSystemPath DocumentsDirOfDesktop() {
  constexpr std::string_view kSetting = "XDG_DOCUMENTS_DIR=\"";
  constexpr std::string_view kHome = "$HOME";

  std::string text;
  FileSystemUtil::ReadWholeFile(Inside(ConfigHome(), u"user-dirs.dirs"), &text);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(kSetting)) continue;
    std::string_view value = std::string_view(line).substr(kSetting.size());
    value = value.substr(0, value.find('"'));
    if (value.starts_with(kHome)) return Inside(GetHomeDir(), FromUtf8(value.substr(kHome.size())));
    if (value.starts_with('/')) return FileSystemPath(FromUtf8(value));
  }
  return {};
}

/// In a folder that everybody can write, somebody else may have taken the name first.
bool MakePrivateFolder(const FileSystemPath& folder) {
  if (folder.IsEmpty() || !FileSystemUtil::CreateFolder(folder, kOwnerOnly)) return false;
  struct stat status;
  return ::lstat(NativePath(folder).c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & 0777) == kOwnerOnly;
}

}  // namespace

FileSystemPath GetHomeDir() {
  if (FileSystemPath home = FromEnvironment("HOME"); !home.IsEmpty()) return home;

  passwd account;
  passwd* found = nullptr;
  char buffer[4096];
  ::getpwuid_r(::geteuid(), &account, buffer, sizeof buffer, &found);
  return found ? FileSystemPath(FromUtf8(account.pw_dir)) : FileSystemPath();
}

FileSystemPath GetDocumentsDir() {
  const FileSystemPath chosen = DocumentsDirOfDesktop();
  return chosen.IsEmpty() ? Inside(GetHomeDir(), u"Documents") : chosen;
}

FileSystemPath GetConfigDir() { return Inside(ConfigHome(), u"morvath"); }

FileSystemPath GetAppDataLocalDir(TextView name, bool create) {
  const FileSystemPath folder = Inside(BaseDir("XDG_DATA_HOME", u".local/share"), name);
  return !create || FileSystemUtil::CreateFolder(folder, kOwnerOnly) ? folder : FileSystemPath();
}

FileSystemPath GetTempPathW() {
  FileSystemPath folder = FromEnvironment("TMPDIR");
  if (folder.IsEmpty()) folder = FileSystemPath(u"/tmp");
  folder.AppendFile(FromUtf8("morvath-" + std::to_string(::geteuid())));
  if (MakePrivateFolder(folder)) return folder;

  folder = Inside(BaseDir("XDG_CACHE_HOME", u".cache"), u"morvath/tmp");
  return MakePrivateFolder(folder) ? folder : FileSystemPath();
}

FileSystemPath GetTempFileNameW(TextView prefix) {
  const FileSystemPath folder = GetTempPathW();
  if (folder.IsEmpty()) return {};

  const FileSystemPath path(FileSystemUtil::GenerateFileName(folder, prefix, u"tmp"));
  const bool created = FileIO(path).Create(FileIO::kWrite, FileIO::kShareNone, FileIO::kCreateNew);
  return created ? path : FileSystemPath();
}

}  // namespace morvath::QeltOSDir
