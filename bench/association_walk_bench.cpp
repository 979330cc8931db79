// The walk of the associations below 10,000 features of a utility network, through the walker's
// recursive query, against a hand-written WITH RECURSIVE query of the same rows, one query for
// each thousand starting features.

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "morvath/networks/associations/association_traversal.h"
#include "morvath/platform/com/guid_text.h"
#include "support/association_tables.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"

namespace morvath {
namespace {

// Each start takes four numbers, its own and three below it, so the starts and the features under
// them fill 1,000,000 to 1,039,999.
constexpr uint32_t kStarts = 10'000;
constexpr uint32_t kUnrelated = 30'000;
constexpr int32_t kRounds = 3;
constexpr size_t kBatch = 1000;

// The filled rows and the IN lists both get their ids from here. SQLite compares them as text, so
// the two must be spelled alike to match.
std::string GuidText(uint32_t number) { return ToUtf8(GuidToText(TestGuid(number))); }

/// Below each start a container, its content and an attachment; beside them rows that no start
/// reaches.
void FillTable(BareSqlite& database) {
  // One transaction holds the 60,000 inserts, three for each start and 30,000 unrelated ones;
  // outside it SQLite would commit each insert by itself.
  database.Execute("BEGIN");
  const auto insert = database.Prepare(
      "INSERT INTO UN_5_Associations (FROMNETWORKSOURCEID, FROMGLOBALID, FROMTERMINALID, "
      "TONETWORKSOURCEID, TOGLOBALID, TOTERMINALID, ASSOCIATIONTYPE, ISCONTENTVISIBLE, STATUS, "
      "GLOBALID) VALUES (3, ?, 0, 4, ?, 0, ?, 1, 0, ?)");
  uint32_t next = 1;
  const auto add = [&](uint32_t from, uint32_t to, int32_t type) {
    const std::string fromText = GuidText(from);
    const std::string toText = GuidText(to);
    // Association ids count up from 0x80000001, above the feature numbers, which end at 6,029,999,
    // so the two ranges stay apart.
    const std::string idText = GuidText(0x80000000u + next++);
    // SQLite copies the texts at the bind, because the strings end with this lambda while the
    // statement keeps its bindings.
    sqlite3_bind_text(insert.get(), 1, fromText.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, toText.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert.get(), 3, type);
    sqlite3_bind_text(insert.get(), 4, idText.c_str(), -1, SQLITE_TRANSIENT);
    database.Run(insert.get());
  };
  for (uint32_t i = 0; i < kStarts; ++i) {
    const uint32_t base = 1'000'000 + i * 4;
    add(base, base + 1, qeltUNATContainment);
    add(base + 1, base + 2, qeltUNATContainment);
    add(base + 2, base + 3, qeltUNATAttachment);
  }
  for (uint32_t i = 0; i < kUnrelated; ++i) {
    add(5'000'000 + i, 6'000'000 + i, qeltUNATContainment);
  }
  database.Execute("COMMIT");
  // Built after the fill, so that the inserts have no index to keep up to date.
  database.Execute(
      "CREATE INDEX UN_5_Associations_FROM ON UN_5_Associations (FROMGLOBALID);"
      "CREATE INDEX UN_5_Associations_TO ON UN_5_Associations (TOGLOBALID);"
      "CREATE INDEX UN_5_Associations_GLOBALID ON UN_5_Associations (GLOBALID)");
}

std::vector<uint32_t> StartNumbers() {
  std::vector<uint32_t> starts;
  // Has to follow the numbering in FillTable: start 2 is 1,000,008 there and here. With another
  // step the walks would begin at features in the middle of a chain, or at none.
  for (uint32_t i = 0; i < kStarts; ++i) starts.push_back(1'000'000 + i * 4);
  return starts;
}

uint64_t WalkByUs(const AssociationTraversal& walker,
                  const std::vector<BaseNetworkRecord>& starts) {
  NetworkAssociationRecordSet associations;
  RequireOk(
      walker.TraverseDescending(starts, qeltADSFNone, qeltAESFNone, false, false, associations));
  // One for each association plus the first part of its destination's id. A sum does not depend on
  // the order in which the rows come back.
  uint64_t digest = associations.size();
  for (const BaseNetworkAssociationRecord& association : associations) {
    digest += association.toRecord.globalID.Data1;
  }
  return digest;
}

/// The rows of the walk, each once across the batches, read with the fields that the walker reads.
uint64_t WalkDirectly(BareSqlite& database, const std::vector<uint32_t>& starts) {
  std::unordered_set<std::string> seen;
  uint64_t digest = 0;
  for (size_t first = 0; first < starts.size(); first += kBatch) {
    std::string list;
    for (size_t i = first; i < std::min(starts.size(), first + kBatch); ++i) {
      list += (list.empty() ? "'" : ",'") + GuidText(starts[i]) + "'";
    }
    // Begins with the bare column name so that the recursive arm below can put "a." in front of
    // it. The filled rows have status 0 and pass.
    const std::string even =
        "STATUS IN (0,2,4,6,8,10,12,14,16,18,20,22,24,26,28,30,32,34,36,"
        "38,40,42,44,46,48,50,52,54,56,58,60,62)";
    // From start 1,000,000 the first arm finds the row to 1,000,001, and the recursive arm then
    // the rows to 1,000,002 and 1,000,003, where it ends for want of a further row. UNION drops
    // pairs already found, so a ring of associations would end too.
    const auto walk = database.Prepare(
        "WITH RECURSIVE walk(row, reached) AS ("
        "SELECT GLOBALID, TOGLOBALID FROM UN_5_Associations WHERE FROMGLOBALID IN (" +
        list + ") AND ASSOCIATIONTYPE <> 1 AND " + even +
        " UNION SELECT a.GLOBALID, a.TOGLOBALID FROM UN_5_Associations a JOIN walk "
        "ON a.FROMGLOBALID = walk.reached WHERE a.ASSOCIATIONTYPE <> 1 AND a." +
        even +
        ") SELECT GLOBALID, FROMGLOBALID, FROMNETWORKSOURCEID, TOGLOBALID, TONETWORKSOURCEID, "
        "STATUS, ERRORCODE FROM UN_5_Associations WHERE GLOBALID IN (SELECT row FROM walk)");
    while (sqlite3_step(walk.get()) == SQLITE_ROW) {
      const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(walk.get(), 0));
      if (!seen.insert(id).second) continue;
      const auto* to = reinterpret_cast<const char*>(sqlite3_column_text(walk.get(), 3));
      // The 1 stands for the row itself, as the set's size does in WalkByUs; without it the
      // digests would differ by the number of rows.
      digest += ParseGuid(FromUtf8(to))->Data1 + 1;
    }
  }
  return digest;
}

const bool kAssociationWalk = RegisterComparison("association-walk", 1.5, [](Comparison& run) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  const ITablePtr table = CreateAssociationTable(workspace);
  BareSqlite database(ToUtf8(workspace.Path()));
  UseOurSettings(database);
  // Fills the file that both sides read, and commits before the walker is set up.
  FillTable(database);

  AssociationTraversal walker(table);
  RequireOk(walker.Initialize());
  const std::vector<uint32_t> numbers = StartNumbers();
  std::vector<BaseNetworkRecord> starts;
  // 3 is the FROMNETWORKSOURCEID that FillTable writes, so the starts name the origin side of the
  // rows.
  for (const uint32_t number : numbers) starts.emplace_back(3, TestGuid(number));
  for (int32_t round = 0; round < kRounds; ++round) {
    run.Ours([&] { return WalkByUs(walker, starts); });
    run.Yardstick([&] { return WalkDirectly(database, numbers); });
  }
});

}  // namespace
}  // namespace morvath
