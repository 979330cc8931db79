/*
 * Exercises an in-memory row store through the table, cursor, selection, dataset and editing
 * interfaces that it answers to. The fixture builds one class of twenty point rows and runs its
 * tests twice, with the swap file off and on, so both ways of storing must give the same answers.
 * Most tests send a filter through the helpers that turn a cursor into a list of ids, then compare
 * that list, order included, with one written out by hand. One test instead generates clauses at
 * random and compares the store's answers with the SQL evaluator run on copies of the rows. The
 * plain tests at the end build classes of their own, because they depend on how a class is
 * created.
 */
#include "morvath/inmemory/class/in_memory_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <random>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/platform/com/variant.h"
#include "morvath/sql/simple/sql_query.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using Ids = std::vector<int64_t>;

/// Points 1 to 20 at (i, i), with N = i and NAME "n<i>", in a class made in one call.
class InMemoryClassTest : public testing::TestWithParam<bool> {
 protected:
  // A fatal failure in here keeps the test body from running, so the tests can take the twenty
  // rows and their ids as given.
  void SetUp() override {
    made = MakeObject<InMemoryClass>();
    // The order of this list fixes the positions that the tests use as bare numbers: 0 is
    // OBJECTID, 1 SHAPE, 2 N and 3 NAME. A field inserted in the middle would shift the numbers in
    // the get_Value and put_Value calls.
    const auto fields =
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                    MakeField(u"N", qeltFieldTypeInteger),
                    MakeField(u"NAME", qeltFieldTypeString, {.length = 20})});
    // The 1 is the position of SHAPE in the list above; the classes without a shape further down
    // pass -1 in its place.
    ASSERT_EQ(made->Create(nullptr, u"points", fields, 1, kFeatureClass, qeltFTSimple), S_OK);
    // The switch is set while the class is still empty, so the rows are written with it already in
    // force.
    if (GetParam()) {
      ASSERT_EQ(made->put_UseSwapFile(VARIANT_TRUE), S_OK);
    }
    // Both members refer to the same object: what is changed through one is seen through the
    // other.
    table = ITablePtr(made->AsUnknown());
    ICursorPtr insert;
    ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
    IRowBufferPtr buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    // One buffer serves the twenty inserts. That works because each pass overwrites fields 1 to 3,
    // leaving nothing of the row before.
    for (int32_t i = 1; i <= 20; ++i) {
      ASSERT_EQ(buffer->put_Value(1, Variant(MakePoint(i, i))), S_OK);
      ASSERT_EQ(buffer->put_Value(2, Variant(i)), S_OK);
      ASSERT_EQ(buffer->put_Value(3, Variant(u"n" + ToString16(i))), S_OK);
      Variant id;
      ASSERT_EQ(insert->InsertRow(buffer, &id), S_OK);
      // An id field made without a length reports 32-bit ids; the class made further down with a
      // length of 8 reports VT_I8. The check on the value matters too, since later expectations
      // name rows by these ids.
      ASSERT_EQ(id.vt, VT_I4);
      ASSERT_EQ(id.lVal, i);
    }
  }

  // Widening char by char is right here because to_string yields just ASCII digits and a minus
  // sign.
  static std::u16string ToString16(int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  }

  // Gives the ids in the order the cursor hands them out. A search that fails as expected leaves
  // no cursor and gives an empty list. The checks are EXPECT, since ASSERT cannot be used in a
  // function that returns a value.
  Ids Select(IQueryFilter* filter, HRESULT expected = S_OK, bool recycling = false) {
    ICursorPtr cursor;
    EXPECT_EQ(table->Search(filter, ToVariantBool(recycling), &cursor), expected);
    Ids ids;
    if (!cursor) return ids;
    // With recycling on, the same row object may come back refilled, so its id is read before the
    // next call to NextRow.
    IRowPtr row;
    HRESULT result;
    while ((result = cursor->NextRow(&row)) == S_OK) ids.push_back(ValueOf(row, &IRow::get_OID));
    // The loop ends on any result but S_OK, an error included; this check tells a normal end from
    // a walk that broke off.
    EXPECT_EQ(result, S_FALSE);
    return ids;
  }
  Ids Where(const char16_t* clause) { return Select(MakeQueryFilter(clause)); }
  // Both ends are included: Range(11, 20) is ten ids, and a first above last gives an empty list.
  static Ids Range(int64_t first, int64_t last) {
    Ids ids;
    for (int64_t i = first; i <= last; ++i) ids.push_back(i);
    return ids;
  }

  ComPtr<InMemoryClass> made;
  ITablePtr table;
};

TEST_P(InMemoryClassTest, SelectsByWhereClause) {
  // An id that no row has, such as 40 in the IN list, matches nothing and is no error. The
  // fractional bounds are chosen to show truncation: cut to whole numbers, OBJECTID < 5.5 would
  // lose 5, OBJECTID >= 18.2 would let 18 in, and OBJECTID = 7.5 would find 7.
  const struct {
    const char16_t* clause;
    Ids ids;
  } cases[] = {
      {u"OBJECTID > 10", Range(11, 20)},
      {u"OBJECTID >= 19", {19, 20}},
      {u"OBJECTID < 3", {1, 2}},
      {u"OBJECTID <= 2", {1, 2}},
      {u"OBJECTID IN (3, 5, 40)", {3, 5}},
      {u"OBJECTID = 7", {7}},
      {u"OBJECTID <> 4 AND OBJECTID < 7", {1, 2, 3, 5, 6}},
      // Bounds compare by their true value, not truncated to whole ids.
      {u"OBJECTID > 10.5", Range(11, 20)},
      {u"OBJECTID < 5.5", Range(1, 5)},
      {u"OBJECTID >= 18.2", {19, 20}},
      {u"OBJECTID = 7.5", {}},
      // Conditions on the id under NOT, turned round, or more than one of them.
      {u"NOT (OBJECTID > 5)", Range(1, 5)},
      {u"NOT (OBJECTID IN (3, 4, 5)) AND OBJECTID < 7", {1, 2, 6}},
      {u"5 < OBJECTID AND 8 > OBJECTID", {6, 7}},
      {u"OBJECTID > 5 AND OBJECTID < 8", {6, 7}},
      // Another column is tested row by row, together with the ids.
      {u"N < 4", {1, 2, 3}},
      {u"OBJECTID > 5 AND N < 8", {6, 7}},
      {u"NAME = 'n12'", {12}},
      {u"OBJECTID > 18 OR N = 1", {1, 19, 20}},
      {u"N > 2 AND N < 5 AND NAME <> 'n3'", {4}},
      // A condition on no column holds for every row or for none.
      {u"1 = 0", {}},
      {u"1 = 1", Range(1, 20)},
  };
  // The lists are compared with their order, so the rows must also come in ascending id order. The
  // clause is printed on failure because the cases share one line.
  for (const auto& [clause, ids] : cases) {
    EXPECT_EQ(Where(clause), ids) << ToUtf8(clause);
  }

  // The rows taken carry the values that the clause was tested on, recycled or not.
  for (const bool recycling : {false, true}) {
    ICursorPtr cursor;
    // N > 17 leaves 18, 19 and 20, and the condition on NAME then drops 19, so both columns have
    // to be read to get the answer.
    ASSERT_EQ(table->Search(MakeQueryFilter(u"N > 17 AND NAME <> 'n19'"), ToVariantBool(recycling),
                            &cursor),
              S_OK);
    std::vector<std::pair<int32_t, String>> read;
    ASSERT_EQ(ForEachRow(cursor,
                         [&](IRow* row) {
                           // The values are copied out inside the callback: a recycled row is
                           // filled again for the next id, so keeping the row itself would lose
                           // what it held.
                           Variant n, name;
                           row->get_Value(2, &n);
                           row->get_Value(3, &name);
                           read.emplace_back(n.lVal, TextOf(name));
                         }),
              S_OK);
    EXPECT_EQ(read, (std::vector<std::pair<int32_t, String>>{{18, u"n18"}, {20, u"n20"}}));
  }
}

/// Clauses of comparisons of the number columns and the id, with numbers and with each other,
/// IS NULL tests, AND, OR and NOT.
String NumberClause(std::mt19937& random, int depth) {
  // Takes one of the choices by the remainder of the next random number, so each call moves the
  // generator on.
  const auto pick = [&](std::initializer_list<const char16_t*> choices) {
    return String(choices.begin()[random() % choices.size()]);
  };
  const auto column = [&] { return pick({u"S", u"I", u"F", u"D", u"OBJECTID"}); };
  // The recursion ends here with a single test of one or two columns. The number may stand on
  // either side of the operator, and the numbers include a negative zero, a fraction and values
  // that no id can equal.
  if (depth == 0) {
    const String op = pick({u"=", u"<>", u"<", u"<=", u">", u">="});
    const String number = pick({u"0", u"-0", u"1", u"2.5", u"-1", u"0.1", u"-32768", u"20"});
    switch (random() % 4) {
      case 0:
        return column() + u" " + op + u" " + number;
      case 1:
        return number + u" " + op + u" " + column();
      case 2:
        return column() + u" " + op + u" " + column();
      default:
        return column() + pick({u" IS NULL", u" IS NOT NULL"});
    }
  }
  // The left part goes down one level exactly, the right part to a random depth from 0 to depth -
  // 1. Both are below depth, so the recursion ends, and depth is at least 1 here, so the remainder
  // is never taken by zero.
  const String a = NumberClause(random, depth - 1);
  const String b = NumberClause(random, static_cast<int>(random() % depth));
  // The AND case adds no parentheses, so precedence comes into play: when a is "(x) OR y", the
  // result reads "(x) OR y AND b" and the AND binds first. The NOT case leaves b out, although
  // drawing it has already advanced the generator.
  switch (random() % 4) {
    case 0:
      return a + u" AND " + b;
    case 1:
      return u"(" + a + u") OR " + b;
    case 2:
      return u"NOT (" + a + u")";
    default:
      return u"NOT (" + a + u" OR " + b + u") AND " + b;
  }
}

// NaN does not equal itself, so two NaNs of the same width are accepted before the general
// comparison is reached. A NaN against an ordinary number still counts as different.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt == VT_R8 && b.vt == VT_R8 && std::isnan(a.dblVal)) return std::isnan(b.dblVal);
  if (a.vt == VT_R4 && b.vt == VT_R4 && std::isnan(a.fltVal)) return std::isnan(b.fltVal);
  return Variant(a) == Variant(b);
}

// A clause on number columns alone is tested on the numbers read from the stored rows; it takes
// the rows that the general evaluation of the same clause on the rows read whole takes, and hands
// them out with the values and shapes that reading them whole gives.
TEST_P(InMemoryClassTest, TestsClausesOnNumbersAsTheGeneralWay) {
  const auto numbers = MakeObject<InMemoryClass>();
  const auto fields =
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                  MakeField(u"NAME", qeltFieldTypeString, {.length = 20}),
                  MakeField(u"S", qeltFieldTypeSmallInteger), MakeField(u"I", qeltFieldTypeInteger),
                  MakeField(u"F", qeltFieldTypeSingle), MakeField(u"D", qeltFieldTypeDouble)});
  // In this class S, I, F and D are at positions 3 to 6, after SHAPE at 1 and NAME at 2.
  ASSERT_EQ(numbers->Create(nullptr, u"numbers", fields, 1, kFeatureClass, qeltFTSimple), S_OK);
  if (GetParam()) {
    ASSERT_EQ(numbers->put_UseSwapFile(VARIANT_TRUE), S_OK);
  }
  const ITablePtr held(numbers->AsUnknown());
  // Values where a shortcut on raw numbers could part from the general evaluation: null, zero of
  // both signs, NaN, infinity, a double too large for a float, and -32768, the lowest 16-bit
  // integer.
  const Variant drawn[] = {Variant::Null(), Variant(0),      Variant(1),
                           Variant(-1),     Variant(20),     Variant(2.5),
                           Variant(0.1),    Variant(-0.0),   Variant(std::nan("")),
                           Variant(1e308),  Variant(-32768), Variant(HUGE_VAL)};
  // The fixed seed repeats the same draws on each run, so a failure can be reproduced. The same
  // generator goes on to build the clauses, so a change in how rows are drawn changes the clauses
  // too.
  std::mt19937 random(7);
  ICursorPtr insert;
  ASSERT_EQ(held->Insert(VARIANT_TRUE, &insert), S_OK);
  IRowBufferPtr buffer;
  ASSERT_EQ(held->CreateRowBuffer(&buffer), S_OK);
  for (int32_t i = 1; i <= 40; ++i) {
    // Ids 9, 18, 27 and 36 have no shape, and the ids divisible by 5 have no NAME. No clause
    // mentions these two fields, but they are compared when a row is handed out.
    ASSERT_EQ(buffer->put_Value(1, i % 9 == 0 ? Variant::Null() : Variant(MakePoint(i, -i))), S_OK);
    ASSERT_EQ(buffer->put_Value(2, i % 5 == 0 ? Variant::Null() : Variant(u"n" + ToString16(i))),
              S_OK);
    for (int32_t field = 3; field <= 6; ++field) {
      const Variant& value = drawn[random() % std::size(drawn)];
      // A value its field can't take is left null.
      if (buffer->put_Value(field, value) != S_OK) {
        // The buffer is reused from row to row, so without this a refused value could leave the
        // previous row's number in place.
        ASSERT_EQ(buffer->put_Value(field, Variant::Null()), S_OK);
      }
    }
    ASSERT_EQ(insert->InsertRow(buffer, nullptr), S_OK);
  }
  // This insert cursor is opened with VARIANT_TRUE, unlike the one in SetUp, and is flushed before
  // the search below, which counts on finding 40 rows.
  ASSERT_EQ(insert->Flush(), S_OK);

  // Every row read whole, which is what the general way tests.
  struct Whole {
    int64_t id;
    // Indexed by field position, with the id field at 0, so the position numbers used on rows
    // apply here unchanged.
    std::vector<Variant> values;
  };
  std::vector<Whole> rows;
  ICursorPtr all;
  ASSERT_EQ(held->Search(nullptr, VARIANT_FALSE, &all), S_OK);
  ASSERT_EQ(ForEachRow(all,
                       [&](IRow* row) {
                         Whole whole{ValueOf(row, &IRow::get_OID), {}};
                         for (int32_t field = 0; field <= 6; ++field) {
                           Variant value;
                           row->get_Value(field, &value);
                           whole.values.push_back(value);
                         }
                         rows.push_back(std::move(whole));
                       }),
            S_OK);
  ASSERT_EQ(rows.size(), 40u);
  // Covers the column names that NumberClause can produce. A name added there must be added here
  // as well, because at() throws on a key it does not find.
  const std::map<String, int32_t> kFields = {
      {u"OBJECTID", 0}, {u"S", 3}, {u"I", 4}, {u"F", 5}, {u"D", 6}};
  // Shapes come as objects, and two reads may give two objects, so points are compared by X and Y
  // and not by pointer. When either value is no object the types must agree, which lets a null
  // shape match a null shape.
  const auto sameShape = [](const VARIANT& a, const VARIANT& b) {
    if (a.vt != VT_UNKNOWN || b.vt != VT_UNKNOWN) return a.vt == b.vt;
    const IPointPtr p(a.punkVal), q(b.punkVal);
    return p && q && ValueOf(p, &IPoint::get_X) == ValueOf(q, &IPoint::get_X) &&
           ValueOf(p, &IPoint::get_Y) == ValueOf(q, &IPoint::get_Y);
  };

  // Counts the clauses that take some rows but not all. Without such a count the comparison could
  // pass on clauses that select nothing or everything, and so prove little.
  int selectedSome = 0;
  for (int i = 0; i < 300; ++i) {
    // Depth runs through 0, 1, 2 and 3, which gives 75 clauses of each.
    const String clause = NumberClause(random, i % 4);
    SCOPED_TRACE(ToUtf8(clause));
    SqlQuery query(clause);
    // The query names the columns it needs in an order of its own. The types here and the values
    // further down follow that same order, so that each value meets its own column.
    StringArray columns;
    query.QueryExpressionColumns(columns);
    std::vector<qeltFieldType> types;
    for (const String& column : columns) {
      types.push_back(TypeOf(FieldAt(fields, kFields.at(column))));
    }
    query.SetColumnTypes(types);
    ASSERT_TRUE(query.IsValid());
    // The map keeps ids ascending, which the comparison with the cursor's order relies on. Its
    // pointers lead into rows, so rows must not grow or move while they are in use.
    std::map<int64_t, const Whole*> expected;
    for (const Whole& row : rows) {
      std::vector<Variant> values;
      for (const String& column : columns) values.push_back(row.values[kFields.at(column)]);
      if (query.EvaluateExpression(values)) expected.emplace(row.id, &row);
    }
    selectedSome += !expected.empty() && expected.size() < rows.size();

    for (const bool recycling : {false, true}) {
      ICursorPtr cursor;
      ASSERT_EQ(held->Search(MakeQueryFilter(clause), ToVariantBool(recycling), &cursor), S_OK);
      Ids taken;
      ASSERT_EQ(
          ForEachRow(cursor,
                     [&](IRow* row) {
                       const int64_t id = ValueOf(row, &IRow::get_OID);
                       taken.push_back(id);
                       const auto whole = expected.find(id);
                       // A row that should not have been taken has nothing to be compared with.
                       // Its id is already in taken, so the comparison of the id lists reports it.
                       if (whole == expected.end()) return;
                       for (int32_t field = 0; field <= 6; ++field) {
                         Variant value;
                         row->get_Value(field, &value);
                         const Variant& other = whole->second->values[field];
                         // Position 1 is the shape, which needs the comparison by coordinates.
                         EXPECT_TRUE(field == 1 ? sameShape(value, other) : SameValue(value, other))
                             << "row " << id << " field " << field << ": " << value;
                       }
                     }),
          S_OK);
      Ids ids;
      for (const auto& entry : expected) ids.push_back(entry.first);
      EXPECT_EQ(taken, ids) << (recycling ? "recycling" : "not recycling");
    }
  }
  // More than 100 of the 300 clauses have to split the rows for the agreement to count as
  // evidence.
  EXPECT_GT(selectedSome, 100);
}

TEST_P(InMemoryClassTest, RefusesClausesItCannotEvaluate) {
  // The error is expected from Search itself, not from the first NextRow, so a bad clause is
  // reported before any row is read.
  Select(MakeQueryFilter(u"N >"), kErrorInvalidSql);
  // The clause parses, but no field has this name, which gives a different error from a clause
  // that cannot be parsed.
  Select(MakeQueryFilter(u"HEIGHT = 2"), kErrorTableColumnNotFound);
  // A cursor that does not recycle carries every field, whatever the sub-fields name.
  Select(MakeQueryFilter({}, u"N,HEIGHT"), kErrorTableColumnNotFound, true);
  // Names may be qualified as SQL qualifies them.
  EXPECT_EQ(Select(MakeQueryFilter(u"points.N < 3", u"points.N"), S_OK, true), Ids({1, 2}));
  // One qualifier, the table's name, is accepted above. Four in front of the field name are
  // refused as invalid SQL, not as a missing column.
  Select(MakeQueryFilter({}, u"a.b.c.d.N"), kErrorInvalidSql, true);
}

TEST_P(InMemoryClassTest, AFalseClauseOnNoColumnDeletesNothing) {
  // Taking a clause without columns for no clause at all would empty the table here, so the count
  // must still be 20 afterwards.
  EXPECT_EQ(table->DeleteSearchedRows(MakeQueryFilter(u"1 = 0")), S_OK);
  int64_t count = 0;
  EXPECT_EQ(table->RowCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 20);
  // Removes ids 16 to 20 and leaves 15 rows, of which N > 10 then counts the five from 11 to 15.
  EXPECT_EQ(table->DeleteSearchedRows(MakeQueryFilter(u"N > 15")), S_OK);
  EXPECT_EQ(table->RowCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 15);
  EXPECT_EQ(table->RowCount(MakeQueryFilter(u"N > 10"), &count), S_OK);
  EXPECT_EQ(count, 5);
}

TEST_P(InMemoryClassTest, SelectsBySpatialFilter) {
  // The box's edges fall between whole numbers, so no point lies on them and the answer does not
  // depend on how edges are treated.
  const IEnvelopePtr box = MakeEnvelope({2.5, 2.5, 5.5, 5.5}, MakeSpatialReference(4326));
  EXPECT_EQ(Select(MakeSpatialFilter(box, qeltSpatialRelEnvelopeIntersects)), Ids({3, 4, 5}));
  const auto triangle =
      MakePolygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, MakeSpatialReference(4326));
  // The diagonal lies on the triangle's edge: every point on it up to 10 intersects.
  EXPECT_EQ(Select(MakeSpatialFilter(triangle, qeltSpatialRelIntersects)), Range(1, 10));
  // The clause and the geometry must both hold: the triangle gives 1 to 10, and N > 8 leaves 9 and
  // 10.
  EXPECT_EQ(Select(MakeSpatialFilter(triangle, qeltSpatialRelIntersects, u"N > 8")), Ids({9, 10}));
  // Containing a point takes the interior, and these points either lie on the edge or fall
  // outside, so none is found.
  EXPECT_EQ(Select(MakeSpatialFilter(triangle, qeltSpatialRelContains)), Ids());
}

TEST_P(InMemoryClassTest, SelectsByEachRelationOfTheFilterGeometryToTheShape) {
  // Points 1 to 3 lie inside the square and point 4 on its corner.
  const IPolygonPtr square = MakeBox({0, 0, 4, 4}, MakeSpatialReference(4326));
  const struct {
    qeltSpatialRelEnum relation;
    const char16_t* pattern;
    Ids ids;
  } cases[] = {
      {qeltSpatialRelIntersects, u"", Range(1, 4)},
      {qeltSpatialRelTouches, u"", Ids({4})},
      {qeltSpatialRelContains, u"", Range(1, 3)},
      {qeltSpatialRelWithin, u"", Ids()},
      {qeltSpatialRelCrosses, u"", Ids()},
      {qeltSpatialRelOverlaps, u"", Ids()},
      {qeltSpatialRelRelation, u"T********", Range(1, 3)},
  };
  for (const auto& [relation, pattern, ids] : cases) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(square, relation);
    // The pattern counts for the last case, where a T in first place asks that the interiors meet;
    // that leaves out point 4 on the corner.
    ASSERT_EQ(filter->put_SpatialRelDescription(pattern), S_OK);
    EXPECT_EQ(Select(filter), ids) << relation;
  }
}

TEST_P(InMemoryClassTest, ReadsWritesAndDeletesRows) {
  IRowPtr row;
  ASSERT_EQ(table->GetRow(12, &row), S_OK);
  Variant name;
  ASSERT_EQ(row->get_Value(3, &name), S_OK);
  EXPECT_EQ(name, Variant(u"n12"));
  // The row is a working copy until Store; the search that follows reads the new value back from
  // the table.
  ASSERT_EQ(row->put_Value(2, Variant(120)), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  EXPECT_EQ(Where(u"N = 120"), Ids({12}));

  ASSERT_EQ(row->Delete(), S_OK);
  IRowPtr gone;
  // A deleted id and one that was never given out are reported alike.
  EXPECT_EQ(table->GetRow(12, &gone), kErrorRowNotFound);
  EXPECT_EQ(table->GetRow(99, &gone), kErrorRowNotFound);

  IRowPtr created;
  ASSERT_EQ(table->CreateRow(&created), S_OK);
  // The new id follows the highest one given so far; the 12 freed above is not used again.
  EXPECT_EQ(ValueOf(created, &IRow::get_OID), 21);
  Variant value;
  ASSERT_EQ(created->get_Value(2, &value), S_OK);
  // Fields of a fresh row start as null, not as zero.
  EXPECT_EQ(value.vt, VT_NULL);
}

TEST_P(InMemoryClassTest, UpdateCursorsWriteTheCurrentRow) {
  ICursorPtr update;
  // N <= 3 puts rows 1, 2 and 3 on this cursor; the test updates the first and deletes the second.
  ASSERT_EQ(table->Update(MakeQueryFilter(u"N <= 3"), VARIANT_TRUE, &update), S_OK);
  EXPECT_EQ(update->UpdateRow(IRowPtr()), E_POINTER);
  IRowPtr first;
  // Fetched before the cursor renames row 1, so this object goes on holding the old NAME. The
  // update by filter below makes use of that.
  ASSERT_EQ(table->GetRow(1, &first), S_OK);
  EXPECT_EQ(update->UpdateRow(first), E_FAIL);  // no current row yet
  EXPECT_EQ(update->DeleteRow(), E_FAIL);
  IRowPtr row;
  ASSERT_EQ(update->NextRow(&row), S_OK);
  ASSERT_EQ(row->put_Value(3, Variant(u"first")), S_OK);
  ASSERT_EQ(update->UpdateRow(row), S_OK);
  ASSERT_EQ(update->NextRow(&row), S_OK);
  ASSERT_EQ(update->DeleteRow(), S_OK);
  // Deleting leaves the cursor without a current row until the next NextRow, so a second delete
  // fails and does not reach row 3.
  EXPECT_EQ(update->DeleteRow(), E_FAIL);
  EXPECT_EQ(Where(u"NAME = 'first'"), Ids({1}));
  EXPECT_EQ(Where(u"N <= 3"), Ids({1, 3}));

  ICursorPtr insert;
  ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
  // Each kind of cursor refuses the calls of the others: an insert cursor does not read, and a
  // search cursor does not delete.
  EXPECT_EQ(insert->NextRow(&row), kErrorCursorInvalidOperation);
  ICursorPtr search;
  ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &search), S_OK);
  EXPECT_EQ(search->DeleteRow(), kErrorCursorInvalidOperation);

  const IRowBufferPtr buffer = first;
  // Set on the row object but not stored, so row 1 keeps N = 1 in the table. That is why N = -1
  // finds just 19 and 20 after the update.
  ASSERT_EQ(buffer->put_Value(2, Variant(-1)), S_OK);
  EXPECT_EQ(table->UpdateSearchedRows(MakeQueryFilter(u"N > 18", u"N"), buffer), S_OK);
  EXPECT_EQ(Where(u"N = -1"), Ids({19, 20}));
  EXPECT_EQ(Where(u"NAME = 'n19'"), Ids({19}));  // only the sub-fields are written
  // They may be qualified as the cursor takes them.
  ASSERT_EQ(buffer->put_Value(2, Variant(-2)), S_OK);
  EXPECT_EQ(table->UpdateSearchedRows(MakeQueryFilter(u"N = -1", u"points.N"), buffer), S_OK);
  EXPECT_EQ(Where(u"N = -2"), Ids({19, 20}));
}

TEST_P(InMemoryClassTest, AnUpdateCursorWritesAnyRowUnderItsCurrentId) {
  ICursorPtr update;
  ASSERT_EQ(table->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_TRUE, &update), S_OK);
  IRowPtr current;
  ASSERT_EQ(update->NextRow(&current), S_OK);
  IRowPtr other;
  ASSERT_EQ(table->GetRow(7, &other), S_OK);
  // The cursor stands on row 1 and is given row 7. The contents of 7 are written under id 1, and
  // row 7 stays as it was, so the name n7 is then found twice.
  ASSERT_EQ(update->UpdateRow(other), S_OK);

  EXPECT_EQ(Select(nullptr), Range(1, 20));
  EXPECT_EQ(Where(u"NAME = 'n7'"), Ids({1, 7}));
  IRowPtr first;
  ASSERT_EQ(table->GetRow(1, &first), S_OK);
  // The stored row must report the id it is kept under, not the id of the row its values came
  // from.
  EXPECT_EQ(ValueOf(first, &IRow::get_OID), 1);
}

TEST_P(InMemoryClassTest, AWalkSkipsRowsDeletedAheadAndStopsAtItsLastId) {
  ICursorPtr cursor;
  // The cursor stays open while the table changes in three places: at its current row 1, at row 2
  // just ahead, and at 21 behind the last id it set out with. What is left to visit is 3 to 20.
  ASSERT_EQ(table->Update(nullptr, VARIANT_TRUE, &cursor), S_OK);
  IRowPtr row;
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  ASSERT_EQ(ValueOf(row, &IRow::get_OID), 1);
  ASSERT_EQ(cursor->DeleteRow(), S_OK);
  IRowPtr ahead;
  ASSERT_EQ(table->GetRow(2, &ahead), S_OK);
  ASSERT_EQ(ahead->Delete(), S_OK);
  IRowPtr added;
  ASSERT_EQ(table->CreateRow(&added), S_OK);  // id 21, beyond where the walk ends
  Ids seen;
  ASSERT_EQ(ForEachRow(cursor, [&](IRow* next) { seen.push_back(ValueOf(next, &IRow::get_OID)); }),
            S_OK);
  EXPECT_EQ(seen, Range(3, 20));
}

TEST_P(InMemoryClassTest, RecyclingHandsOutOneRow) {
  ICursorPtr cursor;
  ASSERT_EQ(table->Search(nullptr, VARIANT_TRUE, &cursor), S_OK);
  IRowPtr first, second;
  ASSERT_EQ(cursor->NextRow(&first), S_OK);
  ASSERT_EQ(ValueOf(first, &IRow::get_OID), 1);
  ASSERT_EQ(cursor->NextRow(&second), S_OK);
  // The second call hands back the same object refilled, so first now reads as row 2 as well. A
  // caller that wants to keep a row must copy its values or search without recycling.
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(ValueOf(second, &IRow::get_OID), 2);
  EXPECT_EQ(Select(MakeQueryFilter(u"N > 17"), S_OK, true), Ids({18, 19, 20}));
}

TEST_P(InMemoryClassTest, FetchesByIdList) {
  const IFeatureClassPtr features(table);
  IFeatureCursorPtr cursor;
  // The ids must come as an array of integers; an array holding text is refused even when the text
  // reads as a number.
  EXPECT_EQ(features->GetFeatures(Variant::Array(std::vector<Variant>{Variant(u"1")}),
                                  VARIANT_FALSE, &cursor),
            E_INVALIDARG);
  // The list is out of order and names 99, which does not exist. The missing id is passed over
  // without an error.
  ASSERT_EQ(
      features->GetFeatures(Variant::Array(std::vector<int64_t>{7, 3, 99}), VARIANT_FALSE, &cursor),
      S_OK);
  Ids ids;
  IFeaturePtr feature;
  while (cursor->NextFeature(&feature) == S_OK) ids.push_back(ValueOf(feature, &IRow::get_OID));
  EXPECT_EQ(ids, Ids({3, 7}));  // in the order of the id set

  IRandomAccessCursorPtr random;
  ASSERT_EQ(IRandomAccessTablePtr(table)->GetRandomRows(u"N", VARIANT_FALSE, &random), S_OK);
  IRowPtr row;
  ASSERT_EQ(random->GetRow(5, &row), S_OK);
  EXPECT_EQ(ValueOf(row, &IRow::get_OID), 5);
  // A missing id gives S_FALSE here, where GetRow on the table gives an error.
  EXPECT_EQ(random->GetRow(50, &row), S_FALSE);
}

TEST_P(InMemoryClassTest, KeepsItsExtentAndShapes) {
  IEnvelopePtr extent;
  ASSERT_EQ(IGeoDatasetPtr(table)->get_Extent(&extent), S_OK);
  // The points run from (1, 1) to (20, 20), so these two corners show that the extent took in the
  // first and the last insert.
  EXPECT_EQ(ExtentOf(extent).XMin, 1);
  EXPECT_EQ(ExtentOf(extent).YMax, 20);
  IFeaturePtr feature;
  ASSERT_EQ(IFeatureClassPtr(table)->GetFeature(4, &feature), S_OK);
  EXPECT_EQ(ExtentOf(ObjectOf(feature, &IFeature::get_Shape)).XMin, 4);
}

TEST_P(InMemoryClassTest, TruncatesOnlyOutsideAnEditSession) {
  const ITableWrite2Ptr writer(table);
  ASSERT_EQ(made->Edits().StartEditing(true), S_OK);
  // An open session is enough to refuse the truncation, even with no edit operation started.
  EXPECT_EQ(writer->Truncate(), kErrorTruncateWhileEditing);
  EXPECT_EQ(Where(u"N > 0").size(), 20u);
  // The delete is wrapped in an operation so that there is one unit to undo: N > 0 finds ten rows
  // after it and twenty again after the undo.
  ASSERT_EQ(made->Edits().StartEditOperation(), S_OK);
  EXPECT_EQ(table->DeleteSearchedRows(MakeQueryFilter(u"N > 10")), S_OK);
  ASSERT_EQ(made->Edits().StopEditOperation(), S_OK);
  EXPECT_EQ(Where(u"N > 0"), Range(1, 10));
  ASSERT_EQ(made->Edits().UndoEditOperation(), S_OK);
  EXPECT_EQ(Where(u"N > 0"), Range(1, 20));
  ASSERT_EQ(made->Edits().StopEditing(true), S_OK);

  const IInMemoryClassImplPtr impl(table);
  // The session is over, yet numbering cannot start again while the class holds rows. It succeeds
  // once Truncate has emptied it, and the next row gets id 1.
  EXPECT_EQ(impl->ResetOIDs(), E_FAIL);
  ASSERT_EQ(writer->Truncate(), S_OK);
  ASSERT_EQ(impl->ResetOIDs(), S_OK);
  IRowPtr row;
  ASSERT_EQ(table->CreateRow(&row), S_OK);
  EXPECT_EQ(ValueOf(row, &IRow::get_OID), 1);
}

TEST_P(InMemoryClassTest, SelectsSetsOfRows) {
  ISelectionSetPtr selection;
  ASSERT_EQ(table->Select(MakeQueryFilter(u"N > 15"), qeltSelectionTypeIDSet,
                          qeltSelectionOptionNormal, nullptr, &selection),
            S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 5);
  ICursorPtr cursor;
  // The filter is applied within the set: of 16 to 20, N < 18 leaves 16 and 17.
  ASSERT_EQ(selection->Search(MakeQueryFilter(u"N < 18"), VARIANT_FALSE, &cursor), S_OK);
  Ids ids;
  ASSERT_EQ(ForEachRow(cursor, [&](IRow* row) { ids.push_back(ValueOf(row, &IRow::get_OID)); }),
            S_OK);
  EXPECT_EQ(ids, Ids({16, 17}));
  // A row deleted through the table leaves the set at once.
  IRowPtr gone;
  ASSERT_EQ(table->GetRow(16, &gone), S_OK);
  ASSERT_EQ(gone->Delete(), S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 4);
  // One deleted by a cursor drops out when the set is refreshed.
  EXPECT_EQ(table->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 17")), S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 4);
  // The count goes from 5 to 4 with row 16 and, after this call, to 3 with row 17, leaving 18, 19
  // and 20.
  ASSERT_EQ(selection->Refresh(), S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 3);

  // A filter that carries ids of its own is narrowed to the set's.
  const IQueryFilterPtr carrying = MakeQueryFilter(u"");
  // Row 1 exists in the table but not in the set, so it must not come back; 18 and 19 are in both.
  ASSERT_EQ(IQueryFilterIDSetPtr(carrying)->putref_FIDSet(MakeFIDSet({1, 18, 19})), S_OK);
  ASSERT_EQ(selection->Search(carrying, VARIANT_FALSE, &cursor), S_OK);
  ids.clear();
  ASSERT_EQ(ForEachRow(cursor, [&](IRow* row) { ids.push_back(ValueOf(row, &IRow::get_OID)); }),
            S_OK);
  EXPECT_EQ(ids, Ids({18, 19}));

  // A null filter matches the 18 rows still there, and the option cuts the selection down to a
  // single one.
  ASSERT_EQ(table->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionOnlyOne, nullptr,
                          &selection),
            S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 1);
}

TEST_P(InMemoryClassTest, InsertsUnderTheIdsItIsGiven) {
  ICursorPtr insert;
  // This cursor takes the id from the buffer instead of giving the next one.
  ASSERT_EQ(ITableImplPtr(table)->InsertBasicWithOID(VARIANT_FALSE, &insert), S_OK);
  const ICursorInternalPtr keepingIds(insert);
  ASSERT_TRUE(keepingIds);
  IRowBufferPtr buffer;
  ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
  ASSERT_EQ(IRowBufferImplPtr(buffer)->put_InternalObjectID(40), S_OK);
  ASSERT_EQ(buffer->put_Value(1, Variant(MakePoint(4, 4))), S_OK);
  ASSERT_EQ(buffer->put_Value(2, Variant(40)), S_OK);
  ASSERT_EQ(keepingIds->InsertRowWithOID(buffer), S_OK);
  EXPECT_EQ(Where(u"N = 40"), Ids({40}));
  // The same buffer is sent again under an id that is taken. The insert must be refused and not
  // overwrite row 7.
  ASSERT_EQ(IRowBufferImplPtr(buffer)->put_InternalObjectID(7), S_OK);
  EXPECT_EQ(keepingIds->InsertRowWithOID(buffer), kErrorRowAlreadyExists);
  IRowPtr next;
  ASSERT_EQ(table->CreateRow(&next), S_OK);
  // Numbering goes on after the highest id given, 40, and does not return to the gap from 21 to
  // 39.
  EXPECT_EQ(ValueOf(next, &IRow::get_OID), 41);
}

TEST_P(InMemoryClassTest, CombinesSelectionSets) {
  // Checks with EXPECT because the lambda returns the selection, which rules out ASSERT.
  const auto select = [&](const char16_t* clause) {
    ISelectionSetPtr selection;
    EXPECT_EQ(table->Select(MakeQueryFilter(clause), qeltSelectionTypeIDSet,
                            qeltSelectionOptionNormal, nullptr, &selection),
              S_OK);
    return selection;
  };
  const ISelectionSetPtr first = select(u"OBJECTID IN (1, 2, 3)");
  const ISelectionSetPtr second = select(u"OBJECTID IN (2, 4)");
  // With {1, 2, 3} and {2, 4}, the shared 2 and the unshared 4 make the four results differ from
  // each other. Difference is the first set less the second, so swapping the two would give {4}.
  const struct {
    qeltSetOperation operation;
    Ids ids;
  } cases[] = {{qeltSetUnion, {1, 2, 3, 4}},
               {qeltSetIntersection, {2}},
               {qeltSetDifference, {1, 3}},
               {qeltSetSymDifference, {1, 3, 4}}};
  for (const auto& [operation, ids] : cases) {
    ISelectionSetPtr combined;
    ASSERT_EQ(first->Combine(second, operation, &combined), S_OK);
    IEnumIDsPtr members;
    ASSERT_EQ(combined->get_IDs(&members), S_OK);
    Ids got;
    ASSERT_EQ(ForEach(members, [&](int64_t id) { got.push_back(id); }), S_OK);
    // The test is about membership, so the ids are sorted before comparing and their order is left
    // open.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, ids) << operation;
  }
  ISelectionSetPtr combined;
  // The cast passes a number that Combine does not take as an operation; it must be refused and
  // not fall through to one of the four above.
  EXPECT_EQ(first->Combine(second, static_cast<qeltSetOperation>(5), &combined), E_INVALIDARG);
}

TEST_P(InMemoryClassTest, RelabelsItsSpatialReferenceAndDefersItsExtentWhileUpdating) {
  const IFeatureClassImplPtr shapes(table);
  ASSERT_TRUE(shapes);
  // Starts at 0 so that the -1 can be told apart from an output that was left alone. Having no
  // area field is reported with S_FALSE, not with an error.
  int32_t index = 0;
  EXPECT_EQ(shapes->get_AreaFieldIndex(&index), S_FALSE);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(ValueOf(shapes, &IFeatureClassImpl::get_ShapeFieldIndex), 1);

  // A new reference labels the coordinates as they stand.
  ASSERT_EQ(IGeoDatasetSchemaEditPtr(table)->AlterSpatialReference(MakeSpatialReference(3857)),
            S_OK);
  IFeaturePtr feature;
  ASSERT_EQ(IFeatureClassPtr(table)->GetFeature(5, &feature), S_OK);
  const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
  EXPECT_EQ(ValueOf(ObjectOf(shape, &IGeometry::get_SpatialReference),
                    &ISpatialReference::get_FactoryCode),
            3857);
  double x = 0;
  IPointPtr(shape)->get_X(&x);
  // Projecting 5 degrees of longitude to the new reference would give about 556,597, so an
  // unchanged 5 shows that the coordinates were not converted.
  EXPECT_EQ(x, 5);
  // So does the extent: it still holds every feature, as a search in the new reference finds them.
  IEnvelopePtr relabelled;
  ASSERT_EQ(IGeoDatasetPtr(table)->get_Extent(&relabelled), S_OK);
  EXPECT_EQ(ExtentOf(relabelled).XMin, 1);
  EXPECT_EQ(ExtentOf(relabelled).XMax, 20);
  EXPECT_EQ(ValueOf(ObjectOf(relabelled, &IGeometry::get_SpatialReference),
                    &ISpatialReference::get_FactoryCode),
            3857);
  EXPECT_EQ(Select(MakeSpatialFilter(MakeEnvelope({2.5, 2.5, 5.5, 5.5}, MakeSpatialReference(3857)),
                                     qeltSpatialRelEnvelopeIntersects)),
            Ids({3, 4, 5}));

  const ITableUpdatePtr update(table);
  // From here to StopUpdating the class refuses an edit session, and further down an edit session
  // refuses this call in turn: the two states exclude each other.
  ASSERT_EQ(update->StartUpdating(), S_OK);
  EXPECT_TRUE(FlagOf(update, &ITableUpdate::IsBeingUpdated));
  EXPECT_EQ(IInMemoryClassImplPtr(table)->ResetOIDs(), E_FAIL);
  // Nor may the images move, or a session start, while the class is being updated.
  EXPECT_EQ(IInMemoryClassImplPtr(table)->put_UseSwapFile(ToVariantBool(!GetParam())), E_FAIL);
  EXPECT_EQ(FlagOf(IInMemoryClassImplPtr(table), &IInMemoryClassImpl::get_UseSwapFile), GetParam());
  EXPECT_EQ(IDatasetEditImplPtr(table)->StartEditing(VARIANT_TRUE), E_FAIL);
  EXPECT_FALSE(made->IsEditing());
  // Takes away the points that held the extent's upper corner, so XMax can fall from 20 to 10 when
  // the extent is computed again.
  ASSERT_EQ(table->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID > 10")), S_OK);
  ASSERT_EQ(update->StopUpdating(), S_OK);
  IEnvelopePtr extent;
  ASSERT_EQ(IGeoDatasetPtr(table)->get_Extent(&extent), S_OK);
  EXPECT_EQ(ExtentOf(extent).XMax, 10) << "found anew when updating stops";

  ASSERT_EQ(made->Edits().StartEditing(true), S_OK);
  EXPECT_EQ(update->StartUpdating(), E_FAIL);
  ASSERT_EQ(made->Edits().StopEditing(true), S_OK);
}

// Bool() supplies false and true, which SetUp reads as swap file off and on.
INSTANTIATE_TEST_SUITE_P(InMemoryAndSwapped, InMemoryClassTest, testing::Bool());

/// What a derived class reaches of the precision helpers.
struct PrecisionOfReferences : InMemoryClassBase {
  using InMemoryClassBase::IsLowPrecisionSR;
  using InMemoryClassBase::MakeHighPrecisionSR;
  using InMemoryClassBase::MakeLowPrecisionSR;
};

TEST(InMemoryClass, MakesSpatialReferencesOfEitherPrecision) {
  using Helpers = PrecisionOfReferences;
  const ISpatialReferencePtr high = MakeSpatialReference(4326);
  ASSERT_FALSE(Helpers::IsLowPrecisionSR(high));
  // A missing reference counts as low precision.
  EXPECT_TRUE(Helpers::IsLowPrecisionSR(nullptr));

  ISpatialReferencePtr low;
  ASSERT_EQ(Helpers::MakeLowPrecisionSR(high, &low), S_OK);
  ASSERT_TRUE(low);
  EXPECT_TRUE(Helpers::IsLowPrecisionSR(low));
  // Lowering the precision keeps the identity of the reference: its code stays 4326.
  EXPECT_EQ(ValueOf(low, &ISpatialReference::get_FactoryCode), 4326);
  // Its domain holds the whole domain of the reference it was made from.
  double highDomain[4], lowDomain[4];
  ASSERT_EQ(high->GetDomain(&highDomain[0], &highDomain[1], &highDomain[2], &highDomain[3]), S_OK);
  ASSERT_EQ(low->GetDomain(&lowDomain[0], &lowDomain[1], &lowDomain[2], &lowDomain[3]), S_OK);
  // GetDomain gives the lower and upper X, then the lower and upper Y. Positions 0 and 2 may
  // therefore be no higher than before, and 1 and 3 no lower.
  EXPECT_LE(lowDomain[0], highDomain[0]);
  EXPECT_GE(lowDomain[1], highDomain[1]);
  EXPECT_LE(lowDomain[2], highDomain[2]);
  EXPECT_GE(lowDomain[3], highDomain[3]);

  ISpatialReferencePtr raised;
  ASSERT_EQ(Helpers::MakeHighPrecisionSR(low, &raised), S_OK);
  ASSERT_TRUE(raised);
  EXPECT_FALSE(Helpers::IsLowPrecisionSR(raised));
  ISpatialReferencePtr same;
  // A reference that is high already is handed back as the same object, with S_FALSE to say that
  // nothing was made.
  EXPECT_EQ(Helpers::MakeHighPrecisionSR(high, &same), S_FALSE);
  EXPECT_EQ(same.Get(), high.Get());

  EXPECT_EQ(Helpers::MakeLowPrecisionSR(nullptr, &low), E_INVALIDARG);
  EXPECT_EQ(Helpers::MakeHighPrecisionSR(high, nullptr), E_INVALIDARG);
}

TEST(InMemoryClass, AddsAnObjectIdFieldAndChecksItsSwitches) {
  const auto table = MakeObject<InMemoryClass>();
  const auto fields = MakeFields({MakeField(u"N", qeltFieldTypeInteger)});
  // The two refused calls must leave the object unused, since the third one creates the class on
  // the same object.
  EXPECT_EQ(table->Create(nullptr, u"", fields, -1, kRowClass, qeltFTSimple), E_INVALIDARG);
  EXPECT_EQ(table->Create(nullptr, u"t", nullptr, -1, kRowClass, qeltFTSimple), E_POINTER);
  ASSERT_EQ(table->Create(nullptr, u"t", fields, -1, kRowClass, qeltFTSimple), S_OK);
  // The list held just N, at position 0, so the id field was added after it, under a name of the
  // class's choosing.
  EXPECT_EQ(IndexOfField(table->Fields(), u"ObjectId"), 1);
  EXPECT_EQ(TextOf(ITablePtr(table->AsUnknown()), &IClass::get_OIDFieldName), u"ObjectId");
  // Without a shape field there is nothing to compress; the request is refused and the flag stays
  // off.
  EXPECT_EQ(table->put_UseShapeCompression(VARIANT_TRUE), E_INVALIDARG);
  EXPECT_FALSE(FlagOf(IInMemoryClassImplPtr(table->AsUnknown()),
                      &IInMemoryClassImpl::get_UseShapeCompression));

  const auto twice = MakeObject<InMemoryClass>();
  EXPECT_EQ(twice->Create(nullptr, u"t", MakeFields({MakeOIDField(u"A"), MakeOIDField(u"B")}), -1,
                          kRowClass, qeltFTSimple),
            kErrorMultipleObjectIdFields);

  const auto points = MakeObject<InMemoryClass>();
  ASSERT_EQ(points->Create(
                nullptr, u"p",
                MakeFields({MakeOIDField(u"OID"), MakeGeometryField(u"SHAPE", qeltGeometryPoint,
                                                                    MakeSpatialReference(4326))}),
                1, kFeatureClass, qeltFTSimple),
            S_OK);
  const IInMemoryClassImplPtr impl(points->AsUnknown());
  // A class of features starts with compression on, without being asked.
  EXPECT_TRUE(FlagOf(impl, &IInMemoryClassImpl::get_UseShapeCompression));
  ASSERT_EQ(impl->put_UseShapeCompression(VARIANT_FALSE), S_OK);
  IRowPtr row;
  ASSERT_EQ(ITablePtr(impl)->CreateRow(&row), S_OK);
  // The switch could be moved while the class was empty. One row is enough to fix it, even a row
  // whose shape was not set.
  EXPECT_EQ(impl->put_UseShapeCompression(VARIANT_TRUE), E_FAIL);
}

TEST(InMemoryClass, Reports64BitIdsAndRefusesTransferredDuplicates) {
  const auto wide = MakeObject<InMemoryClass>();
  ASSERT_EQ(
      wide->Create(nullptr, u"w",
                   MakeFields({MakeOIDField(u"OID", 8), MakeField(u"N", qeltFieldTypeInteger)}), -1,
                   kObjectClass, qeltFTSimple),
      S_OK);
  const ITablePtr table(wide->AsUnknown());
  ICursorPtr insert;
  ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
  IRowBufferPtr buffer;
  ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
  Variant id;
  ASSERT_EQ(insert->InsertRow(buffer, &id), S_OK);
  // The id field was made with a length of 8, and the id comes back in 64 bits even though its
  // value is small.
  EXPECT_EQ(id.vt, VT_I8);

  const auto narrow = MakeObject<InMemoryClass>();
  ASSERT_EQ(
      narrow->Create(nullptr, u"n",
                     MakeFields({MakeOIDField(u"ROWID"), MakeField(u"N", qeltFieldTypeInteger)}),
                     -1, kObjectClass, qeltFTSimple),
      S_OK);
  IRowPtr row;
  ASSERT_EQ(table->GetRow(1, &row), S_OK);
  // There is no Store after this, so the 5 found in the other class shows that the transfer takes
  // the values that the row object carries.
  ASSERT_EQ(row->put_Value(1, Variant(5)), S_OK);
  const IInMemoryClassImplPtr impl(narrow->AsUnknown());
  // The id comes from the class's own id field, whatever the row's class calls it.
  ASSERT_EQ(impl->TransfertRow(row), S_OK);
  IRowPtr transferred;
  ASSERT_EQ(ITablePtr(impl)->GetRow(1, &transferred), S_OK);
  Variant n;
  ASSERT_EQ(transferred->get_Value(1, &n), S_OK);
  EXPECT_EQ(n, Variant(5));
  // The row was taken over under its own id 1, so a second transfer meets that id and is refused;
  // the count of 1 confirms that no copy was added.
  EXPECT_EQ(impl->TransfertRow(row), kErrorRowAlreadyExists);
  int64_t count = 0;
  ASSERT_EQ(ITablePtr(impl)->RowCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 1);
  // This id is 2147483648, one above the highest 32-bit integer. It must be reported as not found
  // and not be cut down to 32 bits; the shift is done in int64_t so that it does not overflow.
  EXPECT_EQ(ITablePtr(impl)->GetRow(int64_t{1} << 31, &row), kErrorRowNotFound);
  EXPECT_EQ(ITableWritePtr(impl)->WriteRow(nullptr), E_POINTER);
}

}  // namespace
}  // namespace morvath
