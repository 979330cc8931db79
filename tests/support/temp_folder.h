#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A new, empty folder that is removed, with all that it holds, at the end of its scope.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const String& Path() const { return path_; }

  /// The path of `name` inside the folder.
  String operator/(TextView name) const;

  /// The names of what the folder holds, sorted.
  std::vector<std::string> Names() const;

 private:
  String path_;
};

/// Points an environment variable elsewhere for a scope, such as XDG_CONFIG_HOME for a test that
/// writes settings.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, TextView value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::string name_;
  std::string before_;
  bool wasSet_;
};

/// Settings, and a key file, of the test's own: empty at first, and gone at the end of the scope.
struct FreshSettings {
  TempFolder folder;
  ScopedEnvironment variable{"XDG_CONFIG_HOME", folder.Path()};
};

// These go around the library's file classes, share modes and planned faults.
std::string FileBytes(TextView path);
void PutFileBytes(TextView path, std::string_view bytes);

}  // namespace morvath
