// Generated where clauses select the same rows here as in SQLite, also after being written back.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "morvath/platform/framework/text/format.h"
#include "support/sql_trees.h"

namespace morvath {
namespace {

/// The same thing in both languages.
struct Sql {
  String ours;
  String theirs;
};

// Fills two patterns from the same parts, giving each pattern the half in its own language.
// Composite clauses built this way stay equal in meaning as long as the two patterns are.
template <class... Parts>
Sql Fill(TextView ours, TextView theirs, const Parts&... parts) {
  return {Format(ours, parts.ours...), Format(theirs, parts.theirs...)};
}

template <class... Parts>
Sql Same(TextView pattern, const Parts&... parts) {
  return Fill(pattern, pattern, parts...);
}

/// Its fractions are binary, so that the tolerance of comparisons never decides.
class Generator {
 public:
  // The first operand goes one level down and the second a random number of levels, so the
  // recursion ends at depth 0. Patterns without parentheses leave the grouping to precedence,
  // which both parsers must then agree on. The pattern with one place uses a and ignores b.
  Sql Condition(int depth) {
    if (depth == 0) return Predicate(2);
    const Sql a = Condition(depth - 1);
    const Sql b = Condition(static_cast<int>(random_() % depth));
    return Same(OneOf({u"%s AND %s", u"%s OR %s", u"(%s) AND (%s)", u"NOT (%s) OR %s", u"(%s)"}), a,
                b);
  }

 private:
  TextView OneOf(std::initializer_list<TextView> choices) {
    // The list must not be empty, as its size is the divisor here.
    return choices.begin()[random_() % choices.size()];
  }
  Sql Word(std::initializer_list<TextView> choices) {
    const TextView word = OneOf(choices);
    return {word, word};
  }

  // Number, Text and Predicate call each other with a smaller depth, which bounds the nesting.
  // Adding a case that passes depth on unchanged could recurse without end.
  Sql Number(int depth) {
    if (depth == 0) return Word({u"i", u"j", u"x", u"1", u"2", u"-1", u"0.5", u"-1.5", u"3.0"});
    const Sql a = Number(depth - 1);
    const Sql b = Number(static_cast<int>(random_() % depth));
    switch (random_() % 8) {
      case 0:
        // Dividing by 2.0 avoids SQLite's integer division, where 1 / 2 is 0, and keeps the
        // fraction exact in binary.
        return Same(u"(%s) / 2.0", a);
      case 1:
        return Fill(u"CHAR_LENGTH(%s)", u"length(%s)", Text(depth - 1));
      case 2:
        return Same(u"CASE WHEN %s THEN %s ELSE %s END", Predicate(depth - 1), a, b);
      case 3:
        // The patterns take one or two operands. Those with one, such as ABS, use a and leave b
        // out.
        return Same(OneOf({u"COALESCE(%s, %s)", u"NULLIF(%s, %s)", u"ABS(%s)", u"-(%s)",
                           u"CASE %s WHEN %s THEN 1 ELSE 0.5 END"}),
                    a, b);
      default:
        return Same(OneOf({u"%s + %s", u"%s - %s", u"%s * %s", u"%s - (%s)", u"(%s) * %s"}), a, b);
    }
  }

  Sql Text(int depth) {
    // The column s is listed twice, so it is drawn twice as often as each other word.
    if (depth == 0) return Word({u"s", u"t", u"s", u"'a'", u"'ab'", u"'B'", u"'it''s'", u"''"});
    const Sql a = Text(depth - 1);
    if (random_() % 4 == 0) return Fill(u"SUBSTRING(%s FROM 2 FOR 2)", u"substr(%s, 2, 2)", a);
    // The second operand is a plain word, so a text grows by one step per level and does not
    // double.
    return Same(OneOf({u"%s || %s", u"%s || (%s)", u"UPPER(%s)", u"COALESCE(%s, %s)"}), a, Text(0));
  }

  Sql Predicate(int maxDepth) {
    const bool numeric = random_() % 3 != 0;
    const auto operand = [&] {
      // The + 1 lets maxDepth itself be drawn and keeps the divisor above zero when maxDepth is 0.
      const int depth = static_cast<int>(random_() % (maxDepth + 1));
      if (numeric) return Number(depth);
      // Here trailing blanks make no difference to a comparison, though they do to LIKE.
      const Sql text = Text(depth);
      // SQLite compares 'a ' and 'a' as different, so rtrim on its side brings it in line.
      return Sql{text.ours, u"rtrim(" + text.theirs + u")"};
    };
    const Sql a = operand();
    const Sql b = operand();
    const Sql negation = Word({u"", u"NOT"});
    switch (random_() % 8) {
      case 0:
        return Same(u"%s IS %s NULL", a, negation);
      case 1:
        return Same(numeric ? u"%s %s BETWEEN -1 AND 1.5" : u"%s %s BETWEEN 'B' AND 'ab'", a,
                    negation);
      case 2:
        // Fresh text is drawn in place of a, because a may be a number or carry the rtrim that
        // would change what LIKE matches.
        return Same(u"%s %s LIKE %s", Text(maxDepth), negation,
                    Word({u"'a%'", u"'%b'", u"'_b%'", u"'%a%b%'", u"t", u"'%$_%' ESCAPE '$'"}));
      case 3: {
        // Here IN is never unknown.
        const Sql list = numeric ? Word({u"2, -1, 0", u"1, 2.5, 0.5"}) : Word({u"'b', 'ab', ''"});
        // For a null operand SQLite's IN gives null, and NOT of that is null too, so the row would
        // be dropped. Turning null into 0 makes NOT select the row, as it does here.
        return Fill(u"%s IN (%s)", u"coalesce(%s IN (%s), 0)", a, list);
      }
      case 4:
        // Here LOG is the natural logarithm. No value comes near the bound.
        return Fill(u"LOG(ABS(%s) + 1) %s 1", u"ln(abs(%s) + 1) %s 1", Number(maxDepth),
                    Word({u"<", u">"}));
      default:
        return Same(u"%s %s %s", a, Word({u"=", u"<>", u"<", u"<=", u">", u">="}), b);
    }
  }

  // The fixed seed repeats the same clauses on each run, so a failing clause can be produced
  // again.
  std::mt19937 random_{7};
};

class AgainstSqlite : public testing::Test {
 protected:
  AgainstSqlite() {
    sqlite3_open(":memory:", &database_);
    Query(u"PRAGMA case_sensitive_like = ON");
    Query(u"CREATE TABLE sample (i INTEGER, j INTEGER, x REAL, s TEXT, t TEXT)");
    std::mt19937 random(3);
    // An empty Variant stands for NULL, so nulls turn up in each column and exercise the
    // three-valued logic.
    const Variant integers[] = {Variant(), -2, -1, 0, 1, 2, 3};
    const Variant reals[] = {Variant(), -1.5, 0.0, 0.5, 1.0, 2.5};
    const Variant texts[] = {Variant(), u"",   u" ", u"a",   u"a ", u"ab",
                             u"ab  ",   u"Ab", u"b", u"a_b", u"a%"};
    const auto draw = [&](const auto& values) { return values[random() % std::size(values)]; };
    while (rows_.size() < 60) {
      rows_.push_back({{u"i", draw(integers)},
                       {u"j", draw(integers)},
                       {u"x", draw(reals)},
                       {u"s", draw(texts)},
                       {u"t", draw(texts)}});
      std::vector<String> literals;
      for (const auto& [name, value] : rows_.back()) {
        // Numbers are quoted as well; the INTEGER and REAL columns turn such text back into
        // numbers by their affinity. The sample texts contain no quote, so none is escaped.
        literals.push_back(value.IsEmpty() ? String(u"NULL") : u'\'' + value.AsString() + u'\'');
      }
      Query(Format(u"INSERT INTO sample VALUES (%s)", Join(literals, u",")));
    }
  }
  ~AgainstSqlite() override { sqlite3_close(database_); }

  // Reads the first column of each result row as an unsigned number, so a query that returns rows
  // must put one there. The set-up statements return no rows and leave the list empty.
  std::vector<size_t> Query(TextView sql) {
    std::vector<size_t> numbers;
    // The lambda captures nothing, so that it converts to the C function pointer SQLite takes; the
    // list comes in through the void pointer. Returning 0 lets the query go on.
    const auto collect = [](void* target, int, char** values, char**) {
      static_cast<std::vector<size_t>*>(target)->push_back(std::stoul(values[0]));
      return 0;
    };
    EXPECT_EQ(sqlite3_exec(database_, ToUtf8(sql).c_str(), collect, &numbers, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database_);
    return numbers;
  }

  std::vector<size_t> Select(SqlNodeWhere& where) const {
    std::vector<size_t> selected;
    for (size_t i = 0; i < rows_.size(); ++i) {
      // The position in rows_ is the number that gets compared with SQLite's, so rows_ has to keep
      // the order of insertion.
      if (where.Evaluate(RowFor(*where.symbolTable, rows_[i]))) selected.push_back(i);
    }
    return selected;
  }

 private:
  sqlite3* database_ = nullptr;
  std::vector<NamedValues> rows_;
};

TEST_F(AgainstSqlite, GeneratedClausesSelectTheSameRows) {
  Generator generator;
  // Depths 0 to 3 take turns, from a single predicate to nested conditions.
  for (int i = 0; i < 1000; ++i) {
    const Sql clause = generator.Condition(i % 4);
    SCOPED_TRACE(clause.ours);
    // Rowids start at 1 and positions in rows_ at 0, hence the - 1: the first row inserted is
    // number 0 on both sides.
    const auto expected = Query(u"SELECT rowid - 1 FROM sample WHERE " + clause.theirs);
    const auto where = CheckedWhere(clause.ours);
    ASSERT_TRUE(where);
    ASSERT_EQ(Select(*where), expected);

    // Writing the tree back and parsing it again must select the same rows. Parentheses lost in
    // writing would regroup the operators and show up here, even when the first parse was right.
    const String written = Written(*where).value();
    const auto reparsed = CheckedWhere(written);
    ASSERT_TRUE(reparsed) << written;
    ASSERT_EQ(Select(*reparsed), expected) << written;
  }
}

}  // namespace

}  // namespace morvath
