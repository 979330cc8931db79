#pragma once

#include <sys/types.h>

#include <string>

namespace morvath {

/// Points the process's home, settings and temporary folders into a fresh folder, which is removed
/// again at the end, so that nothing run here touches the user's own files.
class ScratchHome {
 public:
  ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  ~ScratchHome();

 private:
  std::string root_;
  pid_t creator_;
};

}  // namespace morvath
