#pragma once

#include <string>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

/// Whether `name` matches a pattern in which `*` stands for any text and `?` for one character.
/// Letter case does not count, and "*.*" matches every name.
bool PathMatchSpecW(TextView name, TextView pattern);

/// Walks the entries of a folder whose names match a wildcard pattern, in the order of their
/// names. The folder is read at construction, so entries may be deleted during the walk. A folder
/// that can't be read has no entries.
class DirectoryCursor {
 public:
  DirectoryCursor(TextView folder, TextView pattern);

  /// Moves to the first or next entry; false after the last.
  bool Next();

  String GetName() const { return current_; }
  String GetPathName() const { return (folder_ / current_).GetPathName(); }

  void Close();

 private:
  FileSystemPath folder_;
  std::vector<std::u16string> remaining_;  ///< the next one last
  std::u16string current_;
};

}  // namespace morvath
