#include "morvath/core/persistence/type_names.h"

#include <mutex>
#include <unordered_map>

#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

struct TypeNames {
  std::mutex mutex;
  std::unordered_map<String, GUID, TextHash, TextHash> classes;
};

TypeNames& Names() {
  static TypeNames names;
  return names;
}

}  // namespace

bool RegisterTypeName(TextView typeName, const GUID& classId) {
  const std::lock_guard lock(Names().mutex);
  Names().classes.insert_or_assign(typeName, classId);
  return true;
}

std::optional<GUID> ClassOfTypeName(TextView typeName) {
  const std::lock_guard lock(Names().mutex);
  const auto found = Names().classes.find(typeName);
  if (found == Names().classes.end()) return std::nullopt;
  return found->second;
}

}  // namespace morvath
