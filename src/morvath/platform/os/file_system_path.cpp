/*
 * Takes a path apart by its text alone and edits it by replacing ranges of that text. GetLayout
 * works out the offsets of the last component afresh for each getter or setter, so no offsets can
 * go stale after an edit. Only Exists, IsDirectory and Sibling, which calls Exists, look at the
 * file system.
 */
#include "morvath/platform/os/file_system_path.h"

#include <sys/stat.h>

#include <string_view>

#include "morvath/platform/os/descriptor.h"

namespace morvath {
namespace {

constexpr char16_t kSeparator = u'/';

}  // namespace

// "/data/roads.old.shp" gives name 6, dot 15 and end 19. Closing separators lie beyond `end`.
FileSystemPath::Layout FileSystemPath::GetLayout() const {
  const size_t last = path_.find_last_not_of(kSeparator);
  // An empty path or one of separators alone has an empty last component, placed at its end.
  if (last == std::u16string::npos) return {path_.size(), path_.size(), path_.size()};

  const size_t end = last + 1;
  const size_t name = path_.rfind(kSeparator, last) + 1;  // 0 when there is no separator
  const size_t dot = path_.rfind(u'.', last);
  // A dot at the start makes no extension, so ".profile" is all base name. ".." needs its own
  // test, because its second dot is past the start.
  const bool hasExtension =
      dot != std::u16string::npos && dot > name && path_.compare(name, end - name, u"..") != 0;
  return {name, hasExtension ? dot : end, end};
}

String FileSystemPath::Slice(size_t begin, size_t end) const {
  return String(std::u16string_view(path_).substr(begin, end - begin));
}

String FileSystemPath::GetPath() const {
  // The loop stops at one character, so the folder of "/etc" is "/" and not empty.
  size_t end = GetLayout().name;
  while (end > 1 && path_[end - 1] == kSeparator) --end;
  return Slice(0, end);
}

String FileSystemPath::GetFile() const {
  const Layout layout = GetLayout();
  return Slice(layout.name, layout.end);
}

String FileSystemPath::GetBaseName() const {
  const Layout layout = GetLayout();
  return Slice(layout.name, layout.dot);
}

String FileSystemPath::GetExtension() const {
  const Layout layout = GetLayout();
  return layout.dot < layout.end ? Slice(layout.dot + 1, layout.end) : String();
}

void FileSystemPath::SetBaseName(TextView baseName) {
  const Layout layout = GetLayout();
  path_.replace(layout.name, layout.dot - layout.name, baseName.data(), baseName.size());
}

void FileSystemPath::SetExtension(TextView extension) {
  std::u16string ending(extension);
  if (!ending.empty() && ending.front() != u'.') ending.insert(0, 1, u'.');
  // Everything from the dot on is replaced, closing separators included: "roads.shp/" with "dbf"
  // becomes "roads.dbf".
  path_.replace(GetLayout().dot, std::u16string::npos, ending);
}

void FileSystemPath::AppendFile(TextView name) {
  std::u16string_view rest = name;
  // Leading separators are dropped only when there is a folder to add to; with an empty path "/x"
  // stays absolute.
  if (!path_.empty()) {
    while (rest.starts_with(kSeparator)) rest.remove_prefix(1);
  }
  const bool needsSeparator = !path_.empty() && !rest.empty() && path_.back() != kSeparator;
  path_ += (needsSeparator ? u"/" : u"") + std::u16string(rest);
}

FileSystemPath FileSystemPath::Sibling(TextView extension) const {
  FileSystemPath asked = *this;
  asked.SetExtension(extension);
  if (asked.Exists()) return asked;

  for (const String& spelling : {ToUpper(extension), ToLower(extension)}) {
    FileSystemPath other = *this;
    other.SetExtension(spelling);
    if (other != asked && other.Exists()) return other;
  }
  // When no spelling exists the asked one is returned, which suits a file yet to be created.
  return asked;
}

bool FileSystemPath::Exists() const {
  struct stat status;
  return ::stat(NativePath(path_).c_str(), &status) == 0;
}

bool FileSystemPath::IsDirectory() const {
  struct stat status;
  return ::stat(NativePath(path_).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace morvath
