/*
 * Gives a test a folder and an environment variable's value for the length of a scope, and reads
 * and writes whole files through standard streams.
 */
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace morvath {

TempFolder::TempFolder() {
  std::string pattern = std::filesystem::temp_directory_path() / "folder-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("can't make " + pattern);
  // Taken only now, because `mkdtemp` puts the real name into `pattern` itself.
  path_ = FromUtf8(pattern);
}

TempFolder::~TempFolder() {
  // The overload with an error code doesn't throw for a file that can't be removed; an exception
  // leaving a destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(ToUtf8(path_), ignored);
}

String TempFolder::operator/(TextView name) const {
  return String(path_).append(u"/").append(name);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(path_))) {
    names.push_back(entry.path().filename());
  }
  // A directory iterator promises no order.
  std::ranges::sort(names);
  return names;
}

ScopedEnvironment::ScopedEnvironment(std::string name, TextView value)
    : name_(std::move(name)), wasSet_(std::getenv(name_.c_str())) {
  // The old text is copied before `setenv` can replace it. A variable that was set but empty
  // counts as set, and so comes back empty instead of being removed.
  if (wasSet_) before_ = std::getenv(name_.c_str());
  ::setenv(name_.c_str(), ToUtf8(value).c_str(), true);
}

ScopedEnvironment::~ScopedEnvironment() {
  wasSet_ ? ::setenv(name_.c_str(), before_.c_str(), true) : ::unsetenv(name_.c_str());
}

// A file that can't be opened gives an empty string, just as an empty file does.
std::string FileBytes(TextView path) {
  std::ostringstream bytes;
  bytes << std::ifstream(ToUtf8(path), std::ios::binary).rdbuf();
  return bytes.str();
}

void PutFileBytes(TextView path, std::string_view bytes) {
  // The flush is part of the condition, so that an error which shows only when the buffer is
  // written out is caught as well.
  if (!(std::ofstream(ToUtf8(path), std::ios::binary) << bytes << std::flush)) {
    throw std::runtime_error("can't write " + ToUtf8(path));
  }
}

}  // namespace morvath
