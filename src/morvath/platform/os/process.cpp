#include "morvath/platform/os/process.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

String GetUserNameW() {
  passwd account;
  passwd* found = nullptr;
  char buffer[4096];
  ::getpwuid_r(::geteuid(), &account, buffer, sizeof buffer, &found);
  return FromUtf8(found ? account.pw_name : std::to_string(::geteuid()));
}

String GetComputerNameW() {
  char buffer[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buffer, HOST_NAME_MAX) != 0) return u"localhost";
  const std::string_view host = buffer;
  return FromUtf8(host.substr(0, host.find('.')));
}

uint32_t GetCurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

String GetExecutablePath(uint32_t processId) {
  std::error_code ignored;
  const std::string link = "/proc/" + std::to_string(processId) + "/exe";
  return FromUtf8(std::filesystem::read_symlink(link, ignored).native());
}

int64_t GetPrivateMemoryBytes() {
  int64_t total = 0, resident = 0, shared = 0;
  if (!(std::ifstream("/proc/self/statm") >> total >> resident >> shared)) return 0;
  return (resident - shared) * ::sysconf(_SC_PAGESIZE);
}

}  // namespace morvath
