/*
 * Writes the input out as the files of one table and uses them twice: first through the inline
 * reader, then through the reader for 64-bit record numbers. Each pass walks the live records,
 * inserts, updates, deletes and compacts. The second pass opens the same path, so it meets
 * whatever the first one changed.
 */
#include <algorithm>
#include <vector>

#include "morvath/formats/tablefile/data_file.h"
#include "morvath/formats/tablefile/inline_data_file.h"
#include "support/fuzz_files.h"

using namespace morvath;

// A table data file, its row-offset index and its free-space side file, read and changed.
namespace {

/// The same data file read as a table whose index is its user header.
void UseAsInline(const String& path) {
  VFileNGInline file(path);
  if (!file.Open(VFileNG64::kWrite)) return;
  std::vector<uint8_t> buffer(4096);
  int32_t count = 0;
  // The walk starts after 0 and ends at the first result that isn't positive; the count stops it
  // after 1000 records.
  for (int64_t record = file.GetNextLiveRecordNumber(0); record > 0 && count < 1000;
       record = file.GetNextLiveRecordNumber(record), ++count) {
    int32_t length = 0;
    file.ReadRecord(static_cast<int32_t>(record), buffer.data(),
                    static_cast<int32_t>(buffer.size()), &length);
  }
  const uint8_t bytes[50] = {};
  int32_t inserted = 0;
  file.InsertRecord(bytes, sizeof bytes, &inserted);
  // Records 1 and 2 are named outright, whether or not the walk found them alive.
  file.DeleteRecord(1);
  file.UpdateRecord(2, bytes, 20);
  file.CompactFile(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String path = WriteFuzzFiles(data, size, {u"t.ndt", u"t.ndx", u"t.freelist"});
  UseAsInline(path);
  VFileNG64 file(path);
  if (!file.Open(VFileNG64::kWrite, false)) return 0;

  std::vector<uint8_t> buffer(4096);
  std::vector<int64_t> records;
  for (int64_t record = file.GetNextLiveRecordNumber(0); record > 0 && records.size() < 1000;
       record = file.GetNextLiveRecordNumber(record)) {
    records.push_back(record);
    int32_t length = 0;
    file.ReadRecord(record, buffer.data(), static_cast<int32_t>(buffer.size()), &length);
  }
  file.GetMinRecordNumber();
  file.GetMaxRecordNumber(true);
  // A header longer than the buffer is not read at all.
  if (file.GetUserHeaderLength() <= static_cast<int32_t>(buffer.size())) {
    file.ReadUserHeader(buffer.data(), static_cast<int32_t>(buffer.size()));
  }

  const uint8_t bytes[300] = {};
  int64_t inserted = 0;
  file.InsertRecord(bytes, 20, &inserted);
  file.InsertRecord(bytes, 300, &inserted);
  // Updates and deletes go to records that the walk found, so an empty or one-record table skips
  // one or both.
  if (!records.empty()) file.UpdateRecord(records.front(), bytes, 150);
  if (records.size() > 1) file.DeleteRecord(records[1]);
  file.WriteUserHeader(bytes, 10);
  file.CompactFile(false);
  return 0;
}
