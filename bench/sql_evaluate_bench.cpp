// A where clause evaluated on rows in memory, against SQLite scanning a table in memory.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/roots.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"

namespace morvath {
namespace {

constexpr int kRowCount = 1'000'000;
constexpr int kRounds = 5;
// Both engines get this same text. The pattern needs Mill somewhere before a closing Road, so "12
// Millbrook Road" matches, while "12 Park Hill Road" and "12 Old Mill Lane" don't.
const std::string kClause = "floors >= 3 AND area < 750.5 AND street LIKE '%Mill%Road'";

using Row = std::array<Variant, 3>;

std::vector<Row> FillBoth(BareSqlite& database) {
  const std::string names[] = {"Old Mill", "Church", "Station", "Millbrook", "High", "Park Hill"};
  const std::string kinds[] = {" Road", " Street", " Lane"};
  database.Execute("CREATE TABLE parcels (floors INTEGER, area REAL, street TEXT); BEGIN");
  const auto insert = database.Prepare("INSERT INTO parcels VALUES (?, ?, ?)");

  // The fixed seed, with remainders in place of library distributions, gives the same rows on
  // every run. The areas are eighths up to 999.875, which a double holds exactly, so both sides
  // compare equal values.
  std::mt19937 random(1);
  std::vector<Row> rows;
  while (rows.size() < kRowCount) {
    const auto floors = static_cast<int32_t>(random() % 12);
    const double area = static_cast<double>(random() % 8000) / 8;
    std::string street = std::to_string(random() % 200) + " ";
    street += names[random() % std::size(names)];
    street += kinds[random() % std::size(kinds)];

    rows.push_back({floors, area, FromUtf8(street)});
    sqlite3_bind_int(insert.get(), 1, floors);
    sqlite3_bind_double(insert.get(), 2, area);
    sqlite3_bind_text(insert.get(), 3, street.c_str(), -1, SQLITE_STATIC);
    database.Run(insert.get());
  }
  // SQLite's LIKE ignores the case of ASCII letters by default. The setting belongs to the
  // connection, so it is made before CountBySqlite prepares its query there.
  database.Execute("COMMIT; PRAGMA case_sensitive_like = ON");
  return rows;
}

// Parsing and checking are timed too, but happen once for the million rows. Columns 0, 1 and 2
// take their types in the order of Row, and they are set before the check, which comes before the
// first evaluation.
uint64_t CountByUs(const std::vector<Row>& rows) {
  std::unique_ptr<SqlNodeWhere> where;
  Require(SqlParse().ParseWhereClause(FromUtf8(kClause), where) == eSuccess, "parsing");
  where->symbolTable->SetColumnType(0, qeltFieldTypeInteger, 4);
  where->symbolTable->SetColumnType(1, qeltFieldTypeDouble, 8);
  where->symbolTable->SetColumnType(2, qeltFieldTypeString, 50);
  Require(where->SemanticCheck() == eSuccess, "checking");

  uint64_t count = 0;
  for (const Row& row : rows) count += where->Evaluate(row);
  return count;
}

uint64_t CountBySqlite(BareSqlite& database) {
  const auto query = database.Prepare("SELECT count(*) FROM parcels WHERE " + kClause);
  Require(sqlite3_step(query.get()) == SQLITE_ROW, "counting");
  return sqlite3_column_int64(query.get(), 0);
}

const bool kSqlEvaluate = RegisterComparison("sql-evaluate", 1.0, [](Comparison& run) {
  // A database in memory lasts only as long as its connection, so filling and counting share this
  // one.
  BareSqlite database(":memory:");
  const std::vector<Row> rows = FillBoth(database);
  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return CountByUs(rows); });
    run.Yardstick([&] { return CountBySqlite(database); });
  }
});

}  // namespace

}  // namespace morvath
