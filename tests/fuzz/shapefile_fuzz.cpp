#include <algorithm>

#include "morvath/formats/shapefile/shape_file.h"
#include "support/fuzz_files.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShpFile file(WriteFuzzFiles(data, size, {u"a.shp", u"a.shx"}));
  if (!file.Open(false, false)) return 0;
  for (int32_t i = 0, length; i < std::min(file.GetNumRecs(), 1000); ++i)
    file.ReadRecord(i, &length);
  file.WriteRecord(1, nullptr, 0);
  file.DeleteRecord(0);
  return 0;
}
