/*
 * Opens the input as a shapefile's .sbn and .sbx pair and runs one envelope search over it. The
 * candidates are not looked at, so only a crash counts as a failure.
 */
#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/formats/shapefile/bin_index.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/platform/com/class_registry.h"
#include "support/fuzz_files.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BinIndex index(WriteFuzzFiles(data, size, {u"a.sbn", u"a.sbx"}));
  const auto query = CreateObject<IEnvelope>(kEnvelopeClass);
  query->PutCoords(1, 1, 200, 200);
  RecNumSet candidates(0);
  index.Search(query, candidates);
  return 0;
}
