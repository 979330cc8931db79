/*
 * Makes a uniquely named folder, gives the process's environment one subfolder of it for each
 * variable, and removes the tree at the end. The variables keep their new values after that.
 */
#include "support/scratch_home.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace morvath {

namespace fs = std::filesystem;

ScratchHome::ScratchHome()
    : root_(fs::temp_directory_path() / "morvath-scratch-XXXXXX"), creator_(getpid()) {
  // `mkdtemp` writes the real name over the X's in place, so `root_` names a folder only from here
  // on.
  if (!mkdtemp(root_.data())) throw std::system_error(errno, std::generic_category(), root_);

  const std::pair<const char*, const char*> folders[] = {
      {"HOME", "home"},
      {"XDG_CONFIG_HOME", "config"},
      {"XDG_DATA_HOME", "data"},
      {"XDG_CACHE_HOME", "cache"},
      {"XDG_STATE_HOME", "state"},
      {"XDG_RUNTIME_DIR", "run"},
      {"TMPDIR", "tmp"},
  };
  for (const auto& [variable, name] : folders) {
    const fs::path folder = fs::path(root_) / name;
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    setenv(variable, folder.c_str(), 1);
  }
  // Unset rather than redirected, so that an inherited value can't lead out of the scratch folder.
  unsetenv("XDG_DOCUMENTS_DIR");
}

ScratchHome::~ScratchHome() {
  std::error_code ignored;
  // A forked child holds a copy of this object, and must not remove the folder while its parent
  // still uses it.
  if (getpid() == creator_) fs::remove_all(root_, ignored);
}

}  // namespace morvath
