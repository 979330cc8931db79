/*
 * Drives arbitrary index bytes through MTIndexNG, opened from the path alone, and then through
 * MTIndex, which is told its key type. Exercise reads before it changes anything, so the searches
 * meet the file as the input gave it. No answer is compared with an expected one; a run fails only
 * by crashing or hanging.
 */
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/formats/attribute_index/table_index.h"
#include "support/fuzz_files.h"

using namespace morvath;

// An attribute index file, read, searched, checked and changed, in both of its forms.
namespace {

void Exercise(MTIndex& index) {
  index.Validate();
  MTSearch cursor;
  if (index.SearchFirst(cursor) == S_OK) {
    MTKey key;
    int64_t value = 0;
    // The cap ends the walk even if a malformed file keeps the cursor valid for ever.
    for (int32_t i = 0; i < 5000 && cursor.IsValid(); ++i) {
      if (FAILED(cursor.Next(key, value))) break;
    }
  }
  const bool text = index.GetDataType() == kMTString || index.GetDataType() == kMTWideString;
  const std::vector<Variant> values = text
                                          ? std::vector<Variant>{Variant(u"a"), Variant(u"m")}
                                          : std::vector<Variant>{Variant(int32_t{3}), Variant(7.5)};
  for (const qeltSQLPredicates predicate :
       {qeltSQL_EQ, qeltSQL_NotEQ, qeltSQL_LT, qeltSQL_GE, qeltSQL_NotBetween, qeltSQL_IN,
        qeltSQL_NotIN, qeltSQL_LIKE}) {
    const IFIDSetPtr found = MakeFIDSet();
    index.Search(values, predicate, found);
  }
  MTKey low;
  index.GetMinKey(low);
  index.GetMaxKey(low);

  for (int32_t i = 0; i < 600; ++i) {
    const MTKey key = text ? MTKey(i % 2 ? u"k" : u"b", false) : MTKey(int32_t{i % 40});
    // Numeric keys must be set in the index's own type. The 600 rounds use only 40 numbers, or two
    // texts, so duplicates pile up: each number goes in 15 times.
    const MTKey typed = text ? key : [&] {
      MTKey cast;
      switch (index.GetDataType()) {
        case kMTShort:
          cast.SetShort(static_cast<int16_t>(i % 40));
          break;
        case kMTLong:
          cast.SetLong(i % 40);
          break;
        case kMTInt64:
          cast.SetInt64(i % 40);
          break;
        case kMTFloat:
          cast.SetFloat(static_cast<float>(i % 40));
          break;
        default:
          cast.SetDouble(i % 40);
          break;
      }
      return cast;
    }();
    // Delete asks for value i / 2 under the current key. With numeric keys, i = 240 names key 0
    // and value 120, a pair inserted earlier; i = 6 names key 6 and value 3, though 3 went in
    // under key 3.
    if (FAILED(index.Insert(typed, i)) || (i % 3 == 0 && FAILED(index.Delete(typed, i / 2)))) {
      break;
    }
  }
  index.Validate();
  if (SUCCEEDED(index.StartBulkLoad(0))) index.FinishBulkLoad(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String path = WriteFuzzFiles(data, size, {u"t.atx"});
  {
    MTIndexNG index(path, false);
    if (SUCCEEDED(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting))) {
      Exercise(index);
    }
  }
  // The first pass may have changed the file, so the input is written afresh once that index is
  // gone.
  WriteFuzzFiles(data, size, {u"t.atx"});
  MTIndex index(path, kMTLong, 4, 1252);
  if (SUCCEEDED(index.Open(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kOpenExisting))) {
    Exercise(index);
  }
  return 0;
}
