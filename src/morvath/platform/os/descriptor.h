#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Owns one file descriptor. For use inside the operating-system layer.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Detach()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  explicit operator bool() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  int Detach() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

/// Repeats a system call that a signal interrupted.
template <typename Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

/// The path as the kernel takes it. A path with an embedded zero would silently name another
/// file, so it becomes the empty path, which names none.
inline std::string NativePath(TextView path) {
  return path.find(u'\0') == TextView::npos ? ToUtf8(path) : std::string();
}

}  // namespace morvath
