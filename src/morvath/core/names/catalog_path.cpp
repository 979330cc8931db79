#include "morvath/core/names/catalog_path.h"

namespace morvath {
namespace {

constexpr char16_t kSeparators[] = u"\\/";

bool EndsInSeparator(TextView path) { return !path.empty() && Contains(kSeparators, path.back()); }

}  // namespace

GPCatalogPath::GPCatalogPath(TextView path) : path_(path) {
  while (path_.size() > 1 && EndsInSeparator(path_)) path_.pop_back();
}

size_t GPCatalogPath::FileStart() const { return path_.find_last_of(kSeparators) + 1; }

String GPCatalogPath::GetFile() const { return path_.substr(FileStart()); }

String GPCatalogPath::GetPath(bool withSeparator) const {
  const size_t start = FileStart();
  return path_.substr(0, withSeparator || start == 0 ? start : start - 1);
}

GPCatalogPath& GPCatalogPath::AppendFile(TextView name) {
  path_ = KivCoreUtil::MakePath(path_, name);
  return *this;
}

GPCatalogPath& GPCatalogPath::SetFile(TextView name) {
  path_ = GetPath(true) + name;
  return *this;
}

String KivCoreUtil::MakePath(TextView parent, TextView name) {
  return parent.empty() || EndsInSeparator(parent) ? parent + name : parent + u'\\' + name;
}

}  // namespace morvath
