#include "morvath/platform/os/install_dir.h"

#include <dlfcn.h>

#include <filesystem>

namespace morvath {

String QELTSxS::GetCurrentInstallDir() {
  static constexpr char kInThisLibrary = 0;
  Dl_info module{};
  if (!dladdr(&kInThisLibrary, &module) || !module.dli_fname) return {};
  std::error_code unknown;
  const std::filesystem::path library = std::filesystem::canonical(module.dli_fname, unknown);
  return FromUtf8(library.parent_path().parent_path().native());
}

}  // namespace morvath
