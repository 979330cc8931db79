// The same values, edits, undos and redos give the same rows in memory as in a SQLite workspace.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/in_memory_class.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Keys = std::multiset<int32_t>;

// Field order matters: the tests address values by index, so K must stay at 2 and N at 3, after
// OBJECTID at 0 and SHAPE at 1.
IFieldsPtr WellFields() {
  return MakeFields({MakeOIDField(u"OBJECTID"),
                     MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                     MakeField(u"K", qeltFieldTypeInteger), MakeField(u"N", qeltFieldTypeInteger)});
}

/// One side of the comparison: a class and the workspace that edits it.
struct Side {
  IFeatureClassPtr wells;
  IWorkspaceEditPtr edit;

  // A failed ASSERT leaves only this method, not the test that called it, so the loop there runs
  // on with the row missing on one side until a later comparison stops it.
  void Insert(int32_t key, int32_t n, double x, double y) {
    IFeaturePtr feature;
    ASSERT_EQ(wells->CreateFeature(&feature), S_OK);
    ASSERT_EQ(feature->putref_Shape(MakePoint(x, y, MakeSpatialReference(4326))), S_OK);
    ASSERT_EQ(feature->put_Value(2, Variant(key)), S_OK);
    ASSERT_EQ(feature->put_Value(3, Variant(n)), S_OK);
    ASSERT_EQ(feature->Store(), S_OK);
  }
  /// Changes or deletes the row whose key is `key`.
  void Change(int32_t key, int32_t n, bool remove) {
    // The row is found by K, which the test assigns itself, so the two sides need not give a row
    // the same object ID. Only the first match is touched, which is enough because keys are not
    // reused.
    IFeatureCursorPtr cursor;
    ASSERT_EQ(wells->Update(MakeQueryFilter(u"K = " + ToText(key)), VARIANT_FALSE, &cursor), S_OK);
    IFeaturePtr feature;
    ASSERT_EQ(cursor->NextFeature(&feature), S_OK) << key;
    if (remove) {
      ASSERT_EQ(cursor->DeleteFeature(), S_OK);
    } else {
      ASSERT_EQ(feature->put_Value(3, Variant(n)), S_OK);
      ASSERT_EQ(cursor->UpdateFeature(feature), S_OK);
    }
  }
  // Returns keys as a multiset, so row order does not count but a row returned twice does. A null
  // filter selects all rows. The checks are EXPECT because ASSERT cannot be used in a method that
  // returns a value.
  Keys Select(IQueryFilter* filter) const {
    Keys keys;
    ICursorPtr cursor;
    EXPECT_EQ(ITablePtr(wells)->Search(filter, VARIANT_TRUE, &cursor), S_OK);
    EXPECT_EQ(ForEachRow(cursor,
                         [&](IRow* row) {
                           // The number is copied out at once, because a recycling cursor may
                           // reuse the row object for the next row.
                           Variant key;
                           row->get_Value(2, &key);
                           keys.insert(key.lVal);
                         }),
              S_OK);
    return keys;
  }

  static String ToText(int32_t value) {
    // Digits and the minus sign are ASCII, so widening each char gives valid UTF-16.
    const std::string text = std::to_string(value);
    return String(std::u16string(text.begin(), text.end()));
  }
};

// The parameter says whether the in-memory class uses a swap file; the SQLite side is the same in
// both runs.
class SameAsSqliteTest : public testing::TestWithParam<bool> {};

TEST_P(SameAsSqliteTest, GiveTheSameRows) {
  const TempWorkspace stored;
  IFeatureClassPtr storedWells;
  ASSERT_EQ(stored.Features()->CreateFeatureClass(u"Wells", WellFields(), nullptr, nullptr,
                                                  qeltFTSimple, u"SHAPE", u"", &storedWells),
            S_OK);

  const auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  IWorkspaceNamePtr name;
  ASSERT_EQ(factory->Create(u"", u"scratch", nullptr, &name), S_OK);
  IUnknownPtr opened;
  ASSERT_EQ(INamePtr(name)->Open(&opened), S_OK);
  IFeatureClassPtr memoryWells;
  ASSERT_EQ(
      IFeatureWorkspacePtr(opened)->CreateFeatureClass(u"Wells", WellFields(), nullptr, nullptr,
                                                       qeltFTSimple, u"SHAPE", u"", &memoryWells),
      S_OK);
  if (GetParam()) {
    ASSERT_EQ(IInMemoryClassImplPtr(memoryWells)->put_UseSwapFile(VARIANT_TRUE), S_OK);
  }
  // Index 0 is SQLite and index 1 is memory, here and in `answers` below.
  Side sides[] = {{storedWells, IWorkspaceEditPtr(stored.Get())},
                  {memoryWells, IWorkspaceEditPtr(opened)}};

  // The seed is fixed and numbers are reduced with %, not with a standard distribution, whose
  // results differ between libraries. A failing step can therefore be repeated.
  std::mt19937 random(27);
  std::vector<int32_t> live;  // keys, as far as the sessions' undos leave them uncertain
  // Only goes up, even when an insert is undone, so a key never names two different rows.
  int32_t nextKey = 1;
  int32_t undone = 0, redone = 0;
  for (Side& side : sides) ASSERT_EQ(side.edit->StartEditing(VARIANT_TRUE), S_OK);
  for (int32_t step = 0; step < 120; ++step) {
    // 0 to 6 edits, 7 and 8 undo, 9 undoes and then redoes. With no live keys it is an edit
    // whatever the number.
    const int32_t action = static_cast<int32_t>(random() % 10);
    if (action < 7 || live.empty()) {
      // One operation holds one to three changes, so an undo has to take back several together.
      const int32_t changes = 1 + static_cast<int32_t>(random() % 3);
      for (Side& side : sides) ASSERT_EQ(side.edit->StartEditOperation(), S_OK);
      for (int32_t i = 0; i < changes; ++i) {
        // 0 inserts, 1 changes N and 2 deletes. An earlier delete in the same operation can empty
        // `live`, and then only an insert is possible.
        const int32_t kind = live.empty() ? 0 : static_cast<int32_t>(random() % 3);
        // Drawn once, outside the loops over the sides, so both get the same value. A delete
        // ignores it.
        const int32_t n = static_cast<int32_t>(random() % 100);
        if (kind == 0) {
          // The cast comes before the subtraction because the generator's type is unsigned: a
          // remainder of 30 gives -70, where unsigned arithmetic would wrap round.
          const double x = static_cast<int32_t>(random() % 200) - 100;
          const double y = static_cast<int32_t>(random() % 100) - 50;
          for (Side& side : sides) side.Insert(nextKey, n, x, y);
          live.push_back(nextKey++);
        } else {
          const size_t at = random() % live.size();
          for (Side& side : sides) side.Change(live[at], n, kind == 2);
          // Erased only after both sides have read live[at]; later changes in this operation can
          // then no longer pick the deleted key.
          if (kind == 2) live.erase(live.begin() + static_cast<ptrdiff_t>(at));
        }
      }
      for (Side& side : sides) ASSERT_EQ(side.edit->StopEditOperation(), S_OK);
    } else {
      // Undo, and now and then redo at once what was undone.
      for (const bool undo : {true, false}) {
        if (!undo && action < 9) break;
        HRESULT answers[2];
        for (int32_t i = 0; i < 2; ++i) {
          answers[i] =
              undo ? sides[i].edit->UndoEditOperation() : sides[i].edit->RedoEditOperation();
        }
        // Only success is compared, not the exact code, so the sides may refuse in different ways
        // when there is nothing to undo.
        ASSERT_EQ(answers[0] == S_OK, answers[1] == S_OK) << "step " << step;
        if (answers[1] == S_OK) ++(undo ? undone : redone);
      }
      // The keys that are there now, which both sides agree on (checked below).
      const Keys keys = sides[1].Select(nullptr);
      // An undo can bring back deleted keys or remove inserted ones, so the list is read anew. It
      // comes out sorted by key, which keeps later picks repeatable.
      live.assign(keys.begin(), keys.end());
    }
    // Select returns keys only, so a changed N shows up only through the filters on N. A row going
    // from 40 to 60 leaves N < 50 but stays within 20 to 70.
    const IQueryFilterPtr filters[] = {
        nullptr, MakeQueryFilter(u"N < 50"), MakeQueryFilter(u"N >= 20 AND N <= 70"),
        MakeSpatialFilter(MakeEnvelope({-50, -25, 30, 40}, MakeSpatialReference(4326)),
                          qeltSpatialRelEnvelopeIntersects),
        MakeSpatialFilter(MakeBox({0, 0, 60, 60}, MakeSpatialReference(4326)),
                          qeltSpatialRelIntersects, u"N > 30")};
    for (const IQueryFilterPtr& filter : filters) {
      ASSERT_EQ(sides[0].Select(filter), sides[1].Select(filter)) << "step " << step;
    }
  }
  for (Side& side : sides) ASSERT_EQ(side.edit->StopEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(sides[0].Select(nullptr), sides[1].Select(nullptr));
  // Two empty sides would also compare equal, so this and the two counts below make sure that the
  // run really exercised rows, undos and redos.
  EXPECT_FALSE(sides[1].Select(nullptr).empty());
  EXPECT_GT(undone, 10);
  EXPECT_GT(redone, 2);
}

TEST_P(SameAsSqliteTest, GiveBackEveryKindOfValue) {
  const char xml[] = "<a>é</a>";
  // Case i is stored in field i + 1, after OBJECTID, and the XML check at the end relies on X
  // being at index 7. Several values show up a loss of precision or range: -32768 is the smallest
  // 16-bit integer, and 9007199254740993 is 2^53 + 1, which a double cannot hold.
  const struct {
    const char16_t* name;
    qeltFieldType type;
    Variant value;
  } cases[] = {
      {u"S", qeltFieldTypeSmallInteger, Variant(int16_t{-32768})},
      {u"I", qeltFieldTypeInteger, Variant(int32_t{-7})},
      {u"F", qeltFieldTypeSingle, Variant(1.25f)},
      {u"D", qeltFieldTypeDouble, Variant(1e-300)},
      {u"T", qeltFieldTypeString, Variant(u"Zoë")},
      {u"W", qeltFieldTypeDate, Variant::Date(45000.5)},
      {u"G", qeltFieldTypeGUID, Variant(u"{12345678-1234-1234-1234-123456789ABC}")},
      {u"X", qeltFieldTypeXML, Variant(u"<a>é</a>")},
      {u"L", qeltFieldTypeBigInteger, Variant(int64_t{9007199254740993})},
      {u"DO", qeltFieldTypeDateOnly, Variant::Date(45000)},
      {u"TO", qeltFieldTypeTimeOnly, Variant::Date(0.75)},
  };
  std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID")};
  for (const auto& field : cases) {
    fields.push_back(MakeField(field.name, field.type, {.length = 50}));
  }
  // Writes one row with all the cases into a new table and returns the values read back. It runs
  // once for each workspace.
  const auto BackFrom = [&](IFeatureWorkspace* workspace) {
    ITablePtr table;
    EXPECT_EQ(workspace->CreateTable(u"Kinds", MakeFields(fields), nullptr, nullptr, u"", &table),
              S_OK);
    // The pointer is tested as well as the parameter, because the SQLite workspace's table comes
    // through here too.
    if (GetParam() && IInMemoryClassImplPtr(table)) {
      EXPECT_EQ(IInMemoryClassImplPtr(table)->put_UseSwapFile(VARIANT_TRUE), S_OK);
    }
    IRowPtr row;
    EXPECT_EQ(table->CreateRow(&row), S_OK);
    for (int32_t i = 0; i < std::ssize(cases); ++i) {
      EXPECT_EQ(row->put_Value(i + 1, cases[i].value), S_OK) << ToUtf8(cases[i].name);
    }
    EXPECT_EQ(row->Store(), S_OK);
    IRowPtr back;
    // The row is fetched again by its object ID, so the values come from the table and not from
    // the object they were just put into.
    EXPECT_EQ(table->GetRow(ValueOf(row, &IRow::get_OID, int64_t{-1}), &back), S_OK);
    std::vector<Variant> values(std::size(cases));
    // If no row came back the loop is skipped, and the untouched Variants are left for the checks
    // below to report.
    for (int32_t i = 0; back && i < std::ssize(cases); ++i) back->get_Value(i + 1, &values[i]);
    return values;
  };

  const TempWorkspace stored;
  const auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  IWorkspaceNamePtr name;
  ASSERT_EQ(factory->Create(u"", u"kinds", nullptr, &name), S_OK);
  IUnknownPtr opened;
  ASSERT_EQ(INamePtr(name)->Open(&opened), S_OK);
  const std::vector<Variant> fromSqlite = BackFrom(stored.Features());
  const std::vector<Variant> fromMemory = BackFrom(IFeatureWorkspacePtr(opened));
  for (int32_t i = 0; i < std::ssize(cases); ++i) {
    // Without this, a value lost on both sides would pass as equal.
    EXPECT_FALSE(fromMemory[i].IsNullOrEmpty()) << ToUtf8(cases[i].name);
    EXPECT_EQ(fromMemory[i], fromSqlite[i]) << ToUtf8(cases[i].name);
  }
  // XML goes in as a string but is read back as bytes, here compared with the text's own bytes.
  // The loop above has already compared the SQLite value with this one.
  const auto xmlBytes = BytesOf(fromMemory[7]);
  EXPECT_EQ(std::string(xmlBytes.begin(), xmlBytes.end()), xml);
}

// Runs each test twice, first without the swap file and then with it.
INSTANTIATE_TEST_SUITE_P(InMemoryAndSwapped, SameAsSqliteTest, testing::Bool());

}  // namespace
}  // namespace morvath
