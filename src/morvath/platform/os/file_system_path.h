#pragma once

#include <string>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The text of a path, with `/` between its components. It can be passed wherever text goes in.
/// The examples are for "/data/roads.old.shp".
class FileSystemPath {
 public:
  FileSystemPath() = default;
  explicit FileSystemPath(TextView path) : path_(path) {}

  operator TextView() const { return TextView(path_); }
  String GetPathName() const { return path_; }
  bool IsEmpty() const { return path_.empty(); }

  String GetPath() const;       ///< "/data"; empty for a bare name
  String GetFile() const;       ///< "roads.old.shp"; a closing separator is passed over
  String GetBaseName() const;   ///< "roads.old"
  String GetExtension() const;  ///< "shp"

  /// Always empty: there are no drives here.
  String GetDrive() const { return {}; }

  void SetBaseName(TextView baseName);

  /// The extension may come with or without its dot; an empty one removes the extension.
  void SetExtension(TextView extension);

  /// Adds a name to a folder, with one separator between them.
  void AppendFile(TextView name);

  friend FileSystemPath operator/(FileSystemPath folder, TextView name) {
    folder.AppendFile(name);
    return folder;
  }

  /// The file of the same base name with another extension. When only a file with that extension
  /// in the other letter case exists ("ROADS.DBF" for "dbf"), it is that one.
  FileSystemPath Sibling(TextView extension) const;

  /// True for a file or a folder.
  bool Exists() const;
  bool IsDirectory() const;

  bool operator==(const FileSystemPath&) const = default;

 private:
  /// Where the last component begins, where its extension's dot is (or its end), and its end.
  struct Layout {
    size_t name, dot, end;
  };
  Layout GetLayout() const;
  String Slice(size_t begin, size_t end) const;

  std::u16string path_;
};

}  // namespace morvath
