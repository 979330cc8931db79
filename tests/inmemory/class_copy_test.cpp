/*
 * Copies a feature class and a table out of an in-memory workspace, once into another in-memory
 * workspace and once into a stored one, and compares the rows that arrive. The fixture deletes row
 * 2 of both sources, and this gap in the ids is what tells the two targets apart. A copy in memory
 * keeps ids 1 and 3, while a stored copy numbers its rows 1 and 2. `IdsAndNames` reduces a table
 * to id and name pairs, so sources with different field layouts can be checked against one list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "support/geometries.h"
#include "support/in_memory_workspaces.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// NAME is looked up because its place differs: index 2 in Parcels, after the shape, and 1 in
// Owners. Pairs come in the order the cursor gives them, and the comparisons rely on that order.
std::vector<std::pair<int64_t, String>> IdsAndNames(ITable* table) {
  std::vector<std::pair<int64_t, String>> read;
  int32_t name = -1;
  EXPECT_EQ(table->FindField(u"NAME", &name), S_OK);
  ICursorPtr cursor;
  EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
  EXPECT_EQ(ForEachRow(cursor,
                       [&](IRow* row) {
                         Variant value;
                         row->get_Value(name, &value);
                         read.emplace_back(ValueOf(row, &IRow::get_OID), TextOf(value));
                       }),
            S_OK);
  return read;
}

/// Rows 1 to 3 named a, b and c, of which row 2 is gone.
class InMemoryCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    // Workspace and source classes are rebuilt for each test, so the ids below start from 1 again.
    source = IFeatureWorkspacePtr(MakeInMemoryWorkspace(factory, u"source"));
    ASSERT_EQ(
        source->CreateFeatureClass(
            u"Parcels",
            MakeFields({MakeOIDField(u"OBJECTID"),
                        MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                        MakeField(u"NAME", qeltFieldTypeString, {.length = 10})}),
            nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &parcels),
        S_OK);
    ASSERT_EQ(
        source->CreateTable(u"Owners",
                            MakeFields({MakeOIDField(u"OBJECTID"),
                                        MakeField(u"NAME", qeltFieldTypeString, {.length = 10})}),
                            nullptr, nullptr, u"", &owners),
        S_OK);
    // Storing in this order gives a, b and c the ids 1, 2 and 3 in both classes. The put indexes
    // differ by one because Owners has no shape field.
    for (const char16_t* name : {u"a", u"b", u"c"}) {
      IFeaturePtr feature;
      ASSERT_EQ(parcels->CreateFeature(&feature), S_OK);
      ASSERT_EQ(feature->putref_Shape(MakePoint(1, 2)), S_OK);
      ASSERT_EQ(feature->put_Value(2, Variant(name)), S_OK);
      ASSERT_EQ(feature->Store(), S_OK);
      IRowPtr owner;
      ASSERT_EQ(owners->CreateRow(&owner), S_OK);
      ASSERT_EQ(owner->put_Value(1, Variant(name)), S_OK);
      ASSERT_EQ(owner->Store(), S_OK);
    }
    // Both sources get the same gap, so `kKept` describes either of them.
    for (ITable* table : {ITablePtr(parcels).Get(), owners.Get()}) {
      IRowPtr gone;
      ASSERT_EQ(table->GetRow(2, &gone), S_OK);
      ASSERT_EQ(gone->Delete(), S_OK);
    }
  }

  // What is left once row 2 is deleted. The remaining rows keep their ids and don't close up.
  const std::vector<std::pair<int64_t, String>> kKept = {{1, u"a"}, {3, u"c"}};
  IWorkspaceFactoryPtr factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  IFeatureWorkspacePtr source;
  IFeatureClassPtr parcels;
  ITablePtr owners;
};

TEST_F(InMemoryCopyTest, CopiesIntoMemoryUnderANameNotYetUsed) {
  const IFeatureWorkspacePtr target =
      IFeatureWorkspacePtr(MakeInMemoryWorkspace(factory, u"target"));
  // Occupies the source's own name and the first numbered one, so the copy has to go on to the
  // next number.
  for (const char16_t* taken : {u"Parcels", u"Parcels_1"}) {
    ITablePtr table;
    ASSERT_EQ(target->CreateTable(taken, MakeFields({MakeOIDField(u"OBJECTID")}), nullptr, nullptr,
                                  u"", &table),
              S_OK);
  }
  const IDatasetPtr dataset(parcels);
  EXPECT_TRUE(FlagOf(dataset, &IDataset::CanCopy));
  IDatasetPtr copy;
  // The copy is named after its source: "Parcels" and "Parcels_1" are taken, so it becomes
  // "Parcels_2".
  ASSERT_EQ(dataset->Copy(u"", IWorkspacePtr(target), &copy), S_OK);
  EXPECT_EQ(NameOf(copy), String(u"Parcels_2"));
  const IFeatureClassPtr copied(copy);
  // The copy of a feature class must itself answer as a feature class. The checks that follow need
  // the pointer, hence the assertion.
  ASSERT_TRUE(copied);
  EXPECT_EQ(TextOf(copied, &IFeatureClass::get_ShapeFieldName), String(u"SHAPE"));
  EXPECT_EQ(IdsAndNames(ITablePtr(copy)), kKept);

  // A name that is given and still free is used as it stands.
  ASSERT_EQ(IDatasetPtr(owners)->Copy(u"Holders", IWorkspacePtr(target), &copy), S_OK);
  EXPECT_EQ(NameOf(copy), String(u"Holders"));
  EXPECT_FALSE(IFeatureClassPtr(copy)) << "a table stays a table";
  EXPECT_EQ(IdsAndNames(ITablePtr(copy)), kKept);

  // A missing target workspace is refused.
  EXPECT_EQ(dataset->Copy(u"", nullptr, &copy), E_POINTER);
}

TEST_F(InMemoryCopyTest, CopiesIntoStorage) {
  // Its insert cursors give each row an id of their own.
  const TempWorkspace stored;
  // The ids of the stored copies: "a" stays 1, but "c", which was 3, becomes 2.
  const std::vector<std::pair<int64_t, String>> renumbered = {{1, u"a"}, {2, u"c"}};
  IDatasetPtr copy;
  ASSERT_EQ(IDatasetPtr(owners)->Copy(u"Owners", stored, &copy), S_OK);
  EXPECT_EQ(IdsAndNames(ITablePtr(copy)), renumbered);
  ASSERT_EQ(IDatasetPtr(parcels)->Copy(u"Parcels", stored, &copy), S_OK);
  EXPECT_EQ(IdsAndNames(ITablePtr(copy)), renumbered);
  // Counts the rows with SQL on the stored table, so this check doesn't depend on the cursors used
  // by `IdsAndNames`.
  EXPECT_EQ(stored.PlainSql("SELECT count(*) FROM Parcels"), "2");

  // A class whose object id is not its first field is copied whole.
  ITablePtr later;
  // NAME is at 0, OBJECTID at 1 and N at 2. A copy that took the first field for the object id
  // would lose NAME.
  ASSERT_EQ(source->CreateTable(
                u"Later",
                MakeFields({MakeField(u"NAME", qeltFieldTypeString, {.length = 10}),
                            MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger)}),
                nullptr, nullptr, u"", &later),
            S_OK);
  IRowPtr row;
  ASSERT_EQ(later->CreateRow(&row), S_OK);
  ASSERT_EQ(row->put_Value(0, Variant(u"x")), S_OK);
  ASSERT_EQ(row->put_Value(2, Variant(7)), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  ASSERT_EQ(IDatasetPtr(later)->Copy(u"Later", stored, &copy), S_OK);
  // The result puts a bar between columns. Both values around the object id have arrived under
  // their own names.
  EXPECT_EQ(stored.PlainSql("SELECT NAME, N FROM Later"), "x|7");
}

}  // namespace
}  // namespace morvath
