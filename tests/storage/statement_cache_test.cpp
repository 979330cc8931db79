// The connection's cache of compiled statements: every loan is of the statement that was asked for,
// however the cache fills, lets go and is asked for texts alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/storage/sqlite/engine/database.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

class StatementCache : public testing::Test {
 protected:
  void SetUp() override {
    const String path = folder_ / u"cache.sqlite";
    String draft;
    ASSERT_OK(database_.CreateDraft(path, draft));
    database_.Close();
    ASSERT_OK(sqlite::Database::Publish(draft, path));
    ASSERT_OK(database_.Open(path));
  }

  /// What "SELECT <n>" answers, or -1 when it can't be run.
  int64_t Answer(int n) {
    sqlite::Statement statement;
    if (FAILED(database_.Prepare("SELECT " + std::to_string(n), statement))) return -1;
    return statement.Step() == S_OK ? statement.Column(0).Integer() : -1;
  }

  TempFolder folder_;
  sqlite::Database database_;
};

// More texts than the cache keeps, forth and back, so that it lets go of the oldest; texts of one
// length one after another; one text twice in a row, as a loop of writes asks for it.
TEST_F(StatementCache, LendsEachStatementForItsOwnText) {
  std::vector<int> order;
  for (int n = 0; n < 300; ++n) order.push_back(n);
  for (int n = 299; n >= 0; --n) order.push_back(n);
  for (const int n : {11, 12, 11, 11, 12, 21, 12, 300, 3000, 300}) order.push_back(n);
  for (const int n : order) EXPECT_EQ(Answer(n), n);
}

// A text lent twice at once is compiled again for the second loan; both come back, and the cache
// goes on lending each text's own statement.
TEST_F(StatementCache, TakesBackTwoLoansOfOneText) {
  for (int round = 0; round < 3; ++round) {
    {
      sqlite::Statement first, second;
      ASSERT_OK(database_.Prepare("SELECT 7", first));
      ASSERT_OK(database_.Prepare("SELECT 7", second));
      ASSERT_EQ(first.Step(), S_OK);
      ASSERT_EQ(second.Step(), S_OK);
      EXPECT_EQ(first.Column(0).Integer(), 7);
      EXPECT_EQ(second.Column(0).Integer(), 7);
    }
    EXPECT_EQ(Answer(7), 7);
    EXPECT_EQ(Answer(8), 8);
    EXPECT_EQ(Answer(7), 7);
  }
}

// Statements lent together come back in any order, each to be lent again for its own text.
TEST_F(StatementCache, TakesBackLoansInAnyOrder) {
  for (const int n : {1, 2, 3}) ASSERT_EQ(Answer(n), n);
  const std::vector<std::vector<int>> returns = {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}};
  for (const auto& order : returns) {
    std::vector<sqlite::Statement> lent(4);
    for (const int n : {1, 2, 3}) {
      ASSERT_OK(database_.Prepare("SELECT " + std::to_string(n), lent[n]));
      ASSERT_EQ(lent[n].Step(), S_OK);
    }
    for (const int n : order) lent[n] = {};
    for (const int n : {3, 1, 2, 2}) EXPECT_EQ(Answer(n), n);
  }
}

// Loans still out when the cache is let go of, because another connection changed the schema or
// because the connection closed and opened again, come back without disturbing what it lends next.
TEST_F(StatementCache, TakesBackLoansOutWhenItIsLetGoOf) {
  ASSERT_OK(database_.Execute("CREATE TABLE Lanes (A INTEGER)"));
  ASSERT_OK(database_.Execute("INSERT INTO Lanes VALUES (4)"));
  for (const int n : {1, 2, 3}) ASSERT_EQ(Answer(n), n);
  {
    sqlite::Statement held;
    ASSERT_OK(database_.Prepare("SELECT 2", held));
    ASSERT_EQ(held.Step(), S_OK);
    sqlite::Database other;
    ASSERT_OK(other.Open(folder_ / u"cache.sqlite"));
    ASSERT_OK(other.Execute("ALTER TABLE Lanes ADD COLUMN B INTEGER DEFAULT 9"));
    other.Close();
    sqlite::Statement fresh;
    ASSERT_OK(database_.PrepareAfresh("SELECT * FROM Lanes", fresh));
    ASSERT_EQ(fresh.Step(), S_OK);
    EXPECT_EQ(fresh.ColumnCount(), 2);
    EXPECT_EQ(fresh.Column(1).Integer(), 9);
  }
  for (const int n : {2, 1, 3, 2}) EXPECT_EQ(Answer(n), n);

  {
    sqlite::Statement held;
    ASSERT_OK(database_.Prepare("SELECT 3", held));
    ASSERT_EQ(held.Step(), S_OK);
    database_.Close();
    ASSERT_OK(database_.Open(folder_ / u"cache.sqlite"));
  }
  for (const int n : {3, 3, 1, 2, 3}) EXPECT_EQ(Answer(n), n);
  sqlite::Statement lanes;
  ASSERT_OK(database_.Prepare("SELECT B FROM Lanes", lanes));
  ASSERT_EQ(lanes.Step(), S_OK);
  EXPECT_EQ(lanes.Column(0).Integer(), 9);
}

// Once the connection itself changes the schema, the statements that the cache held are compiled
// anew for it as they are next asked for, rather than found stale as they run; one lent out
// meanwhile runs on.
TEST_F(StatementCache, CompilesTheStatementsItHeldAnewOnceItsConnectionChangesTheSchema) {
  ASSERT_OK(database_.Execute("CREATE TABLE Lanes (A INTEGER)"));
  ASSERT_OK(database_.Execute("INSERT INTO Lanes VALUES (4)"));
  const std::string query = "SELECT * FROM Lanes";
  {
    sqlite::Statement first;
    ASSERT_OK(database_.Prepare(query, first));
    ASSERT_EQ(first.Step(), S_OK);
  }
  sqlite::Statement held;
  ASSERT_OK(database_.Prepare("SELECT 5", held));
  ASSERT_OK(database_.Execute("ALTER TABLE Lanes ADD COLUMN B INTEGER DEFAULT 9"));
  ASSERT_EQ(held.Step(), S_OK);
  EXPECT_EQ(held.Column(0).Integer(), 5);

  sqlite::Statement again;
  ASSERT_OK(database_.Prepare(query, again));
  ASSERT_EQ(again.Step(), S_OK);
  EXPECT_EQ(again.ColumnCount(), 2);
  EXPECT_EQ(again.Column(1).Integer(), 9);
}

}  // namespace
}  // namespace morvath
