// Generated clauses within the simple engine's grammar select the same rows here as in SQLite, and
// an id condition pulled out of a clause, with the rest, selects what the whole clause selects.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/simple/sql_query.h"

namespace morvath {
namespace {

// Where the engines are known to differ, the clauses keep away: no null in or before IN, no
// trailing blanks, no division and no functions; LIKE regards case in both.
class Generator {
 public:
  String Condition(int depth) {
    // This has to come first: below it `random_() % depth` would divide by zero. The second
    // condition is always drawn with a smaller depth, so the recursion ends.
    if (depth == 0) return Predicate();
    const String a = Condition(depth - 1);
    const String b = Condition(static_cast<int>(random_() % depth));
    // Joining without brackets leaves it to each engine to rank NOT, AND and OR. The form `(%s)`
    // uses `a` alone and drops `b`.
    return Format(OneOf({u"%s AND %s", u"%s OR %s", u"(%s) AND (%s)", u"NOT (%s) OR %s", u"(%s)",
                         u"NOT (%s) AND %s"}),
                  a, b);
  }

 private:
  // The view returned points at a string literal, so it outlives the list it was picked from.
  TextView OneOf(std::initializer_list<TextView> choices) {
    return choices.begin()[random_() % choices.size()];
  }

  String Number(int depth) {
    if (depth == 0) return String(OneOf({u"i", u"x", u"o", u"1", u"2", u"-1", u"0.5", u"3"}));
    const String a = Number(depth - 1);
    const String b = Number(0);
    // Only the left side grows, and `%s * %s` without brackets tests that products bind before
    // sums. The brackets in `-(%s)` keep two minus signs apart, since `--1` would begin a comment
    // in SQLite.
    return Format(OneOf({u"%s + %s", u"%s - %s", u"%s * %s", u"(%s) * %s", u"-(%s)"}), a, b);
  }

  String Predicate() {
    const TextView op = OneOf({u"=", u"<>", u"<", u"<=", u">", u">="});
    switch (random_() % 8) {
      case 0:
        return Format(u"%s IS %s NULL", OneOf({u"i", u"x", u"s"}), OneOf({u"", u"NOT"}));
      case 1:
        // With the escape, `%!_%` asks for a real underscore, which among the sample texts only
        // `a_b` has.
        return Format(u"s %s LIKE %s", OneOf({u"", u"NOT"}),
                      OneOf({u"'a%'", u"'%b'", u"'_b%'", u"'%a%b%'", u"'%!_%' ESCAPE '!'"}));
      case 2:
        // `o` is the primary key and never null, so it needs no guard before IN as `s` does below.
        // The fractions in the lists equal no id.
        return Format(u"o %s IN (%s)", OneOf({u"", u"NOT"}),
                      OneOf({u"2, 5, 9", u"1", u"3.5, 4", u"12, 13"}));
      case 3:
        return Format(u"s %s %s", op, OneOf({u"'a'", u"'ab'", u"'b'", u"''", u"t"}));
      case 4:
        return Format(u"o %s %s", op, OneOf({u"3", u"4.5", u"0", u"12", u"i + 4"}));
      case 5:
        return Format(u"%s %s o", OneOf({u"3", u"7.5"}), op);
      case 6:  // a null is in no list here, as in SQLite
        return Format(u"(s IS NOT NULL AND s %s IN (%s))", OneOf({u"", u"NOT"}),
                      OneOf({u"'a', 'ab'", u"'b'", u"'', 'ba', 'b'"}));
      default:
        return Format(u"%s %s %s", Number(random_() % 3), op, Number(random_() % 2));
    }
  }

  std::mt19937 random_{5};
};

class SimpleAgainstSqlite : public testing::Test {
 protected:
  SimpleAgainstSqlite() {
    sqlite3_open(":memory:", &database_);
    // SQLite's LIKE ignores the case of ASCII letters unless told otherwise.
    Run("PRAGMA case_sensitive_like = ON");
    Run("CREATE TABLE sample (o INTEGER PRIMARY KEY, i INTEGER, x REAL, s TEXT, t TEXT)");
    // A fixed seed gives every run the same forty rows.
    std::mt19937 random(3);
    const Variant integers[] = {Variant(), -2, -1, 0, 1, 2, 3};
    const Variant reals[] = {Variant(), -1.5, 0.0, 0.5, 1.0, 2.5};
    const Variant texts[] = {Variant(), u"", u"a", u"ab", u"Ab", u"b", u"a_b", u"a%", u"bab"};
    const auto draw = [&](const auto& values) { return values[random() % std::size(values)]; };
    for (int32_t o = 1; o <= 40; ++o) {
      // The order o, i, x, s, t is the one that the table and `kNames` in `RowFor` use; the three
      // must change together.
      rows_.push_back({o, draw(integers), draw(reals), draw(texts), draw(texts)});
      std::vector<String> literals;
      for (const Variant& value : rows_.back()) {
        // Numbers are quoted as well; the types of the columns turn '2' back into a number on
        // insertion. The empty text is a value and not a null.
        literals.push_back(value.IsEmpty() ? String(u"NULL") : u'\'' + value.AsString() + u'\'');
      }
      Run(ToUtf8(Format(u"INSERT INTO sample VALUES (%s)", Join(literals, u","))));
    }
  }
  ~SimpleAgainstSqlite() override { sqlite3_close(database_); }

  void Run(const std::string& sql) {
    // A failed ASSERT leaves only this function, so the caller goes on.
    ASSERT_EQ(sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database_);
  }

  std::vector<int32_t> Theirs(TextView clause) {
    std::vector<int32_t> ids;
    // The lambda captures nothing, as it must to serve as a C callback; the list comes in through
    // the void pointer. Returning 0 asks for the next row.
    const auto collect = [](void* target, int, char** values, char**) {
      static_cast<std::vector<int32_t>*>(target)->push_back(std::stoi(values[0]));
      return 0;
    };
    // Rows in `rows_` ascend by `o`, so this order lets the two lists be compared directly.
    const std::string sql = "SELECT o FROM sample WHERE " + ToUtf8(clause) + " ORDER BY o";
    EXPECT_EQ(sqlite3_exec(database_, sql.c_str(), collect, &ids, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database_);
    return ids;
  }

  static void Type(SqlQuery& query) {
    StringArray columns;
    query.QueryExpressionColumns(columns);
    std::vector<qeltFieldType> types;
    // One type is due for each reference and not for each name: `i = 1 OR i = 2` needs two.
    for (const String& column : columns) {
      types.push_back(column == u"o"   ? qeltFieldTypeOID
                      : column == u"i" ? qeltFieldTypeInteger
                      : column == u"x" ? qeltFieldTypeDouble
                                       : qeltFieldTypeString);
    }
    query.SetColumnTypes(types);
  }

  std::vector<Variant> RowFor(const SqlQuery& query, const std::vector<Variant>& row) const {
    static const std::vector<String> kNames = {u"o", u"i", u"x", u"s", u"t"};
    StringArray columns;
    query.QueryExpressionColumns(columns);
    std::vector<Variant> values;
    for (const String& column : columns) {
      // The lookup relies on the generator writing none but these five names.
      values.push_back(row[std::find(kNames.begin(), kNames.end(), column) - kNames.begin()]);
    }
    return values;
  }

  std::vector<int32_t> Ours(SqlQuery& query, const RecNumSet* ids = nullptr) {
    std::vector<int32_t> selected;
    for (const auto& row : rows_) {
      const int32_t o = row[0].AsInt32();
      // With `ids` given, membership stands in for the condition that was pulled out, and the
      // query tests only the rest.
      if (ids && !ids->IsMember(o)) continue;
      std::vector<Variant> values = RowFor(query, row);
      const bool general = query.EvaluateExpression(values);
      if (general) selected.push_back(o);
      // The quicker way over numbers must agree with the general one wherever both apply, so it is
      // checked on the side.
      if (const auto numbers = NumbersOf(values); numbers && query.HasNumberTest()) {
        EXPECT_EQ(query.EvaluateNumbers(*numbers), general) << "row " << o;
        ++numberTests_;
      }
    }
    return selected;
  }

  /// The numbers of a row that holds only numbers and nulls, as `EvaluateNumbers` takes them.
  static std::optional<std::vector<std::optional<double>>> NumbersOf(
      const std::vector<Variant>& values) {
    // A missing number inside the list is a null; a missing list means that the row holds a text
    // and cannot be tested this way.
    std::vector<std::optional<double>> numbers;
    for (const Variant& value : values) {
      if (value.IsNullOrEmpty()) {
        numbers.emplace_back();
      } else if (value.vt == VT_I4 || value.vt == VT_R8) {
        numbers.emplace_back(value.AsDouble());
      } else {
        return std::nullopt;
      }
    }
    return numbers;
  }

  int numberTests_ = 0;

 private:
  sqlite3* database_ = nullptr;
  std::vector<std::vector<Variant>> rows_;
};

TEST_F(SimpleAgainstSqlite, GeneratedClausesSelectTheSameRows) {
  Generator generator;
  int extracted = 0;
  for (int i = 0; i < 1500; ++i) {
    const String clause = generator.Condition(i % 4);
    SCOPED_TRACE(ToUtf8(clause));
    SqlQuery query(clause);
    Type(query);
    ASSERT_TRUE(query.IsValid()) << query.GetReturnCode();
    const std::vector<int32_t> expected = Theirs(clause);
    ASSERT_EQ(Ours(query), expected);

    // The clauses write `o` in lower case, so the name has to be found regardless of case.
    SqlSubClause* sub = query.ExtractSubClause(u"O");
    if (!sub || sub->GetClauseType() > SqlSubClause::eNotEqual) continue;
    // Forty is the highest id in the table.
    RecNumSet ids(40);
    // For `o = 3 AND s = 'a'` the set receives 3, and the query is left with the test on `s`.
    ASSERT_EQ(sub->AddIDValues(&ids, false), S_OK);
    ASSERT_EQ(Ours(query, &ids), expected);
    // Putting the condition back must restore the whole clause, which then needs no set.
    query.ReleaseSubClause(sub);
    ASSERT_EQ(Ours(query), expected);
    ++extracted;
  }
  // Without these floors the test could pass with hardly any clause having reached the checks.
  EXPECT_GT(extracted, 200);
  EXPECT_GT(numberTests_, 1000);  // rows that the numbers alone were tested on as well
}

}  // namespace
}  // namespace morvath
