/*
 * Names a temporary database file after a new GUID, so that two calls don't collide.
 */
#include "morvath/core/access/scratch_database.h"

#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/folders.h"

namespace morvath::KivCoreUtil {

HRESULT CreateUniqueSQLiteDBPath(BSTR* path) {
  String digits = GuidToText(NewGuid());
  // Only the GUID's hex digits go into the name.
  std::erase_if(digits, [](char16_t c) { return Contains(u"{-}", c); });
  return Answer(path, QeltOSDir::GetTempPathW() / (digits + u"_VettorTempData.kiv"));
}

}  // namespace morvath::KivCoreUtil
