#include "morvath/core/persistence/array_file.h"

#include "morvath/platform/os/file_system_util.h"

namespace morvath {

bool SafeArray2File(const SAFEARRAY* array, TextView fileName) {
  if (!array || fileName.empty()) return false;
  const size_t size = ElementCount(array) == 0 ? 0 : array->rgsabound[0].cElements;
  return FileSystemUtil::WriteWholeFile(fileName, {static_cast<const char*>(array->pvData), size});
}

}  // namespace morvath
