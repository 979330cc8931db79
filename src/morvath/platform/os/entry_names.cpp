/*
 * Checks that text can serve as a single path component.
 */
#include "morvath/platform/os/entry_names.h"

#include <string_view>

namespace morvath::FileSystemUtil {

bool IsNameInFolder(TextView name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // The length 3 is given because the literal's zero would otherwise end the set.
  return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == TextView::npos;
}

}  // namespace morvath::FileSystemUtil
