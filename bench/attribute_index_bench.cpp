#include <sqlite3.h>

#include <cstdint>
#include <random>
#include <vector>

#include "morvath/formats/attribute_index/table_index.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr int32_t kEntries = 1'000'000;
constexpr int32_t kLookups = 200'000;

/// A key for each of the million rows; about two rows share a key.
int32_t KeyOf(int32_t row) { return static_cast<int32_t>((row * 2654435761u) % 500'000); }

/// The ids of the rows with each key, found through our index.
uint64_t LookUpOurs(MTIndexNG& index, const std::vector<int32_t>& keys) {
  uint64_t digest = 0;
  MTSearch cursor;
  MTKey found;
  int64_t id = 0;
  for (const int32_t key : keys) {
    const MTKey sought(key);
    if (FAILED(index.Search(sought, true, cursor))) return 0;
    while (cursor.IsValid() &&
           cursor.Node()->CompareAt(cursor.Node()->Position(), sought, false) == 0) {
      if (FAILED(cursor.Next(found, id))) return 0;
      digest += static_cast<uint64_t>(id);
    }
  }
  return digest;
}

uint64_t LookUpSqlite(BareSqlite& database, const std::vector<int32_t>& keys) {
  const auto select = database.Prepare("SELECT id FROM t WHERE key = ?");
  // One read transaction, so that the file is locked and checked once, not for every key.
  database.Execute("BEGIN");
  uint64_t digest = 0;
  for (const int32_t key : keys) {
    sqlite3_bind_int(select.get(), 1, key);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
      digest += static_cast<uint64_t>(sqlite3_column_int64(select.get(), 0));
    }
    sqlite3_reset(select.get());
  }
  database.Execute("COMMIT");
  return digest;
}

const bool kLookup = RegisterComparison("index-lookup", 1.0, [](Comparison& run) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  RequireOk(index.Create(kMTLong, 4));
  RequireOk(index.StartBulkLoad(kEntries));
  for (int32_t row = 1; row <= kEntries; ++row) RequireOk(index.Insert(MTKey(KeyOf(row)), row));
  RequireOk(index.FinishBulkLoad(false));
  Require(index.GetCount() == kEntries, "every entry in the index");

  BareSqlite database(ToUtf8(folder / u"t.sqlite"));
  database.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, key INTEGER); BEGIN");
  const auto insert = database.Prepare("INSERT INTO t VALUES (?, ?)");
  for (int32_t row = 1; row <= kEntries; ++row) {
    sqlite3_bind_int(insert.get(), 1, row);
    sqlite3_bind_int(insert.get(), 2, KeyOf(row));
    database.Run(insert.get());
  }
  database.Execute("COMMIT; CREATE INDEX t_key ON t (key)");
  // Enough page cache for the whole index, which our side gets from the system's file cache.
  database.Execute("PRAGMA cache_size = -65536");

  std::mt19937 random(7);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < kLookups; ++i) keys.push_back(KeyOf(1 + random() % kEntries));
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return LookUpOurs(index, keys); });
    run.Yardstick([&] { return LookUpSqlite(database, keys); });
  }
  Require(PeakMegabytes() < 256, "memory that stays small whatever the size of the index");
});

}  // namespace
}  // namespace morvath
