#pragma once

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The place of an item in a catalog, "\Water\Pipes", or of a file. Either kind of slash separates
/// the components; one that is added is a backslash.
class GPCatalogPath {
 public:
  /// Separators at the end are dropped, except that of the root.
  explicit GPCatalogPath(TextView path = {});

  const String& GetText() const { return path_; }
  /// The last component; empty for the root.
  String GetFile() const;
  /// The path without its last component, with or without the separator that followed it.
  String GetPath(bool withSeparator) const;

  GPCatalogPath& AppendFile(TextView name);
  /// Replaces the last component.
  GPCatalogPath& SetFile(TextView name);

 private:
  size_t FileStart() const;

  String path_;
};

namespace KivCoreUtil {

/// The name alone for an empty parent.
String MakePath(TextView parent, TextView name);

}  // namespace KivCoreUtil
}  // namespace morvath
