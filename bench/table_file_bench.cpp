/*
 * Times writing and reading a million records of 100 bytes in a VFileNG64 file, against bare
 * pwrite calls for the writing and a keyed SQLite table for the reading. Every record is computed
 * from its number, counted from 1, so both sides handle the same bytes. Each timed function
 * returns a sum, which comes out equal when both sides did the same work.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "morvath/formats/tablefile/data_file.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr int64_t kRecords = 1'000'000;
constexpr int32_t kRecordLength = 100;

// Byte i is number * 31 + i, cut to eight bits: record 1 runs from 31 to 130, and record 9 starts
// at 279 - 256 = 23.
std::array<uint8_t, kRecordLength> RecordOf(int64_t number) {
  std::array<uint8_t, kRecordLength> record;
  for (int32_t i = 0; i < kRecordLength; ++i) record[i] = static_cast<uint8_t>(number * 31 + i);
  return record;
}

// Needs a length of at least 1, as it reads the last byte. Record 1 gives 100 + 31 + 130 = 261.
uint64_t DigestOf(const uint8_t* record, int32_t length) {
  return static_cast<uint64_t>(length) + record[0] + record[length - 1];
}

uint64_t WriteOurs(TextView path) {
  VFileNG64 file(path);
  Require(file.Create(VFileNG64::kWrite, false), "creating the table");
  // Header updates stay suspended for all the inserts and are resumed just before the file is
  // closed.
  file.SuspendHeaderUpdates(true);
  uint64_t digest = 0;
  for (int64_t i = 1; i <= kRecords; ++i) {
    const auto record = RecordOf(i);
    int64_t number = 0;
    Require(file.InsertRecord(record.data(), kRecordLength, &number), "inserting");
    digest += number;
  }
  Require(file.SuspendHeaderUpdates(false) && file.Close(false), "closing the table");
  return digest;
}

/// What a record costs at the least: its bytes behind their length in one file, and its position
/// in another.
uint64_t WriteBare(const std::string& folder) {
  const int data = ::open((folder + "/bare.dat").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int index = ::open((folder + "/bare.idx").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  Require(data >= 0 && index >= 0, "creating the bare files");
  uint64_t digest = 0;
  // Each block is 104 bytes, so record 1 starts at 40 and record 2 at 144. Their index entries,
  // five bytes each, start at 16 and 21.
  int64_t end = 40;
  std::array<uint8_t, 4 + kRecordLength> block;
  for (int64_t i = 1; i <= kRecords; ++i) {
    const auto record = RecordOf(i);
    const int32_t length = kRecordLength;
    std::memcpy(block.data(), &length, 4);
    std::memcpy(block.data() + 4, record.data(), kRecordLength);
    // Writes the low five bytes of the position, which relies on a little-endian machine and
    // reaches up to 2^40. A short write counts as a failure too, because the byte counts are
    // compared.
    const bool written = ::pwrite(data, block.data(), block.size(), end) == std::ssize(block) &&
                         ::pwrite(index, &end, 5, 16 + (i - 1) * 5) == 5;
    Require(written, "writing the bare files");
    end += std::ssize(block);
    digest += i;
  }
  ::close(data);
  ::close(index);
  return digest;
}

const bool kWrite = RegisterComparison("tablefile-write", 1.3, [](Comparison& run) {
  const TempFolder folder;
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return WriteOurs(folder / u"t.ndt"); });
    run.Yardstick([&] { return WriteBare(ToUtf8(folder.Path())); });
  }
});

uint64_t ReadOurs(VFileNG64& file) {
  std::array<uint8_t, kRecordLength> buffer;
  uint64_t digest = 0;
  for (int64_t i = 1; i <= kRecords; ++i) {
    int32_t length = 0;
    // A failed read ends the run with 0, which a full digest cannot equal, as every record adds at
    // least its length.
    if (!file.ReadRecord(i, buffer.data(), kRecordLength, &length)) return 0;
    digest += DigestOf(buffer.data(), length);
  }
  return digest;
}

uint64_t ReadSqlite(BareSqlite& database) {
  const auto select = database.Prepare("SELECT data FROM t WHERE id = ?");
  // One read transaction, so that the file is locked and checked once, not for every row.
  database.Execute("BEGIN");
  uint64_t digest = 0;
  for (int64_t i = 1; i <= kRecords; ++i) {
    sqlite3_bind_int64(select.get(), 1, i);
    if (sqlite3_step(select.get()) != SQLITE_ROW) return 0;
    // The blob belongs to the statement and lasts only until the reset, so it is digested first.
    // Without the reset the next bind would be refused.
    const auto* record = static_cast<const uint8_t*>(sqlite3_column_blob(select.get(), 0));
    digest += DigestOf(record, sqlite3_column_bytes(select.get(), 0));
    sqlite3_reset(select.get());
  }
  database.Execute("COMMIT");
  return digest;
}

const bool kRead = RegisterComparison("tablefile-read", 1.0, [](Comparison& run) {
  const TempFolder folder;
  WriteOurs(folder / u"t.ndt");
  BareSqlite database(ToUtf8(folder / u"t.sqlite"));
  // A negative size is in KiB, so the page cache may grow to 64 MiB.
  database.Execute("PRAGMA cache_size = -65536");
  database.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, data BLOB); BEGIN");
  const auto insert = database.Prepare("INSERT INTO t VALUES (?, ?)");
  for (int64_t i = 1; i <= kRecords; ++i) {
    const auto record = RecordOf(i);
    sqlite3_bind_int64(insert.get(), 1, i);
    // SQLite must copy the bytes here, since the record lives for a single pass of the loop.
    sqlite3_bind_blob(insert.get(), 2, record.data(), kRecordLength, SQLITE_TRANSIENT);
    database.Run(insert.get());
  }
  database.Execute("COMMIT");

  VFileNG64 file(folder / u"t.ndt");
  Require(file.Open(VFileNG64::kRead), "opening the table");
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return ReadOurs(file); });
    run.Yardstick([&] { return ReadSqlite(database); });
  }
  // The peak is that of the whole process, so it covers preparing the data and the SQLite side as
  // well.
  Require(PeakMegabytes() < 256, "memory that stays small whatever the size of the file");
});

}  // namespace
}  // namespace morvath
