// A feature class answers a where clause alike with its spatial cache filled and without it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/rows/feature.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// One row to store, its members in the order of the fields K, X, NAME and DAY. They are Variants
// so that a value can also be null.
struct Row {
  Variant k, x, name, day;
};

// Values picked to sit on the edges the clauses probe. Dates count days: 43831.0 is midnight on
// 2020-01-01, and 36525.99998842592 is 1999-12-31 23:59:59, one second past the lower bound in the
// DAY clause. The X of 0.3 is the double just below the 0.30000000000000004 of two clauses, and K
// + 1 on 2147483647 leaves the 32-bit range.
const Row kRows[] = {
    {1, 1.5, u"Alder", Variant::Date(43831.0)},
    {2, -2.25, u"alder", Variant::Date(43831.5)},
    {3, 0.0, u"Birch  ", Variant::Date(44362.0)},
    {Variant(), Variant(), Variant(), Variant()},
    {-4, 10.0, u"a_b%", Variant::Date(36525.99998842592)},
    {0, 0.3, u"", Variant::Date(43831.25)},
    {2147483647, 1e300, u"\u00C9lan", Variant::Date(2.0)},
    {7, 7.0, u"o'Neil", Variant::Date(43832.0)},
};

class CachedWhereClauses : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        u"Wells",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"K", qeltFieldTypeInteger),
                    MakeField(u"X", qeltFieldTypeDouble),
                    MakeField(u"NAME", qeltFieldTypeString, {.length = 20}),
                    MakeField(u"DAY", qeltFieldTypeDate),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells_));
    // The points run along the diagonal from (1, 1) to (8, 8), all inside the box that Found
    // searches, so only the where clause decides which rows come back.
    double at = 1;
    for (const Row& row : kRows) {
      IFeaturePtr feature;
      ASSERT_OK(wells_->CreateFeature(&feature));
      const Variant* values[] = {&row.k, &row.x, &row.name, &row.day};
      // Field 0 is the OBJECTID, hence i + 1: K, X, NAME and DAY are fields 1 to 4.
      for (int32_t i = 0; i < 4; ++i) ASSERT_OK(feature->put_Value(i + 1, *values[i]));
      ASSERT_OK(feature->putref_Shape(MakePoint(at, at, reference_)));
      ASSERT_OK(feature->Store());
      at += 1;
    }
  }

  // The cached features hold the class until the cache is emptied.
  void TearDown() override { Cache()->EmptyCache(); }

  // Gives the ids in cursor order, each followed by a space, as in "1 2 ", or an empty string when
  // no row matches. Order therefore counts when two results are compared.
  std::string Found(TextView whereClause) const {
    const ISpatialFilterPtr filter = MakeSpatialFilter(MakeBox({0, 0, 20, 20}, reference_),
                                                       qeltSpatialRelIntersects, whereClause);
    ICursorPtr cursor;
    HRESULT read = ITablePtr(wells_)->Search(filter, VARIANT_FALSE, &cursor);
    std::string ids;
    if (SUCCEEDED(read)) {
      read = ForEachRow(cursor, [&](IRow* row) {
        int64_t id = 0;
        row->get_OID(&id);
        ids += std::to_string(id) + " ";
      });
    }
    // A failed search or read yields its HRESULT as eight hex digits and drops the ids gathered so
    // far, so a clause that fails compares equal only to the same failure.
    if (FAILED(read)) {
      char text[16];
      snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(read));
      return text;
    }
    return ids;
  }

  ISpatialCacheManagerImplPtr Cache() const { return ISpatialCacheManagerImplPtr(wells_); }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  TempWorkspace workspace_;
  // Declared after workspace_, so this pointer is released before the workspace is destroyed.
  IFeatureClassPtr wells_;
};

TEST_F(CachedWhereClauses, SelectWhatStorageSelects) {
  // The first ones are where the evaluator of the cache means otherwise than SQLite: nulls and
  // IN, trailing blanks, division, the natural LOG, functions that SQLite names otherwise, and
  // the tolerance of comparisons of fractions and dates.
  const char16_t* clauses[] = {
      u"NAME NOT IN ('x', 'y')",
      u"NAME IN ('Alder', NULL)",
      u"K NOT IN (1, NULL)",
      u"NOT (K IN (1, 2))",
      u"NAME = 'Birch'",
      u"NAME IN ('alder', 'Birch')",
      u"NAME > 'Birch' AND NAME < 'Birch!'",
      u"K / 2 = 1.5",
      u"K / 0 > 1",
      u"LOG(X) > 1",
      u"CHAR_LENGTH(NAME) = 5",
      u"SUBSTRING(NAME FROM 1 FOR 2) = 'Al'",
      u"POSITION('d' IN NAME) = 3",
      u"TRIM(BOTH ' ' FROM NAME) = 'Birch'",
      u"NAME SIMILAR TO 'a%'",
      u"CASE WHEN K > 1 THEN 1 ELSE 0 END = 1",
      u"X = 0.30000000000000004",
      u"X >= 0.30000000000000004",
      // The cache's own.
      u"K = 1 OR X < 0",
      u"NOT (K > 1)",
      u"K NOT BETWEEN 1 AND 3",
      u"-K > 3 AND K * 2 > -10",
      u"K + 1 > 2147483647",
      u"NAME LIKE 'a!_b!%' ESCAPE '!'",
      u"NAME NOT LIKE '_lder'",
      u"NAME IS NULL",
      u"DAY > TIMESTAMP '1999-12-31 23:59:58' AND DAY < DATE '2020-01-02'",
      u"DAY - DATE '2020-01-01' = 1",
  };
  std::vector<std::string> stored;
  // These answers are the yardstick and must be collected before FillCache.
  for (const char16_t* clause : clauses) stored.push_back(Found(clause));
  // The cached extent reaches past the box of Found on its upper sides, so it covers the whole
  // search.
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 30, 30}, reference_), nullptr));
  for (size_t i = 0; i < std::size(clauses); ++i) {
    // A clause that errors in storage must give the same error with the cache filled.
    EXPECT_EQ(Found(clauses[i]), stored[i]) << ToUtf8(clauses[i]);
  }
}

TEST_F(CachedWhereClauses, AnswerFromTheCacheOnlyWhatStorageMeansAlike) {
  // Filling has to precede the DELETE, or the cache would not hold row 1 and the answers below
  // could not tell the two sources apart.
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 30, 30}, reference_), nullptr));
  // Storage loses the first row behind the class's back; the cache still has it.
  workspace_.PlainSql("DELETE FROM Wells WHERE OBJECTID = 1");
  EXPECT_EQ(Found(u"K = 1"), "1 ");
  // K < 2 also holds for the row named a_b%, whose K is -4; its absence shows that LIKE 'A%' heeds
  // case.
  EXPECT_EQ(Found(u"K < 2 AND NAME LIKE 'A%'"), "1 ");
  // An empty answer means storage was asked, since the cache still holds Alder. The IN clause
  // below likewise finds only row 2.
  EXPECT_EQ(Found(u"NAME = 'Alder'"), "");
  EXPECT_EQ(Found(u"K IN (1, 2)"), "2 ");
}

}  // namespace
}  // namespace morvath
