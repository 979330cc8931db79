#include "morvath/platform/os/debugger_output.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

/// Whether a tracer is attached, as the kernel's status of the process tells.
bool IsTraced() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  }
  return false;
}

}  // namespace

void OutputDebugStringW(TextView text) {
  if (!IsTraced()) return;
  const std::string utf8 = ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

}  // namespace morvath
