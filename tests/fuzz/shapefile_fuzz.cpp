#include <algorithm>
#include <vector>

#include "morvath/formats/shapefile/shape_file.h"
#include "support/fuzz_files.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShpFile file(WriteFuzzFiles(data, size, {u"a.shp", u"a.shx"}));
  if (!file.Open(false, false)) return 0;
  std::vector<uint8_t> kept;
  for (int32_t i = 0, length; i < std::min(file.GetNumRecs(), 1000); ++i) {
    const uint8_t* record = file.ReadRecord(i, &length);
    if (record && kept.empty()) kept.assign(record, record + length);
  }
  // A record is written in the form of the file's type, and the header takes the bounds of all.
  if (!kept.empty()) file.InsertRecord(kept.data(), static_cast<int32_t>(kept.size()));
  file.WriteRecord(1, nullptr, 0);
  file.DeleteRecord(0);
  return 0;
}
