/*
 * Checks that the feature dataset enumerator lists the registered datasets in order, as names or
 * as opened datasets, in a per-kind workspace and in a catalog one. DatasetList fills itself while
 * it is constructed, so a test looks at filled before it reads. NamesOf runs the list to its end,
 * and a second reading needs Reset first.
 */
#include "morvath/datasets/enumeration/feature_dataset_enum.h"

#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// The enumerator of a storage module that lists what the workspace's tables hold.
class DatasetList : public FdbFeatureDatasetEnum {
 public:
  explicit DatasetList(IWorkspace* workspace) : FdbFeatureDatasetEnum(workspace, false) {
    // A constructor can't return a result, so the first failure is kept in filled. The datasets
    // are added only if the private names could be read.
    filled = GetPrivateNames(workspace);
    if (SUCCEEDED(filled)) filled = AddQELTDatasets();
  }
  HRESULT filled = E_UNEXPECTED;
};

std::vector<String> NamesOf(IEnumDatasetName* names) {
  std::vector<String> found;
  IDatasetNamePtr name;
  // Stops at the first result that is not S_OK, so a failure ends the list just as S_FALSE does.
  while (names->Next(&name) == S_OK) {
    EXPECT_EQ(TextOf(name, &IDatasetName::get_Category), u"Feature Dataset");
    found.push_back(TextOf(name, &IDatasetName::get_Name));
  }
  return found;
}

TEST(FeatureDatasetEnum, ListsTheRegisteredDatasetsAndStartsAgainAfterReset) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  auto empty = MakeObject<DatasetList>(workspace);
  ASSERT_OK(empty->filled);
  IDatasetNamePtr none;
  EXPECT_EQ(empty->Next(&none), S_FALSE);

  for (const char16_t* name : {u"Water", u"Transport"}) {
    int32_t id = -1;
    ASSERT_OK(KivCoreUtil::WriteFeatureDatasetsRecord(workspace, name, 1, &id));
  }
  auto list = MakeObject<DatasetList>(workspace);
  ASSERT_OK(list->Status());
  ASSERT_OK(list->filled);
  const std::vector<String> expected{u"Water", u"Transport"};
  EXPECT_EQ(NamesOf(list), expected);
  EXPECT_OK(list->Reset());
  EXPECT_EQ(NamesOf(list), expected);
}

TEST(FeatureDatasetEnum, ReturnsATableThatCannotBeReadAndTakesAMissingOneForNone) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  int32_t id = -1;
  ASSERT_OK(KivCoreUtil::WriteFeatureDatasetsRecord(workspace, u"Water", 1, &id));
  // The table is still there but its name column is not, so filling must fail. Dropping the table
  // further down counts as having no datasets and succeeds.
  workspace.PlainSql("ALTER TABLE KIV_FeatureDataset RENAME COLUMN Name TO Title");
  EXPECT_FALSE(Succeeded(MakeObject<DatasetList>(workspace)->filled))
      << "a short list is no answer";

  workspace.PlainSql("DROP TABLE KIV_FeatureDataset");
  auto none = MakeObject<DatasetList>(workspace);
  EXPECT_OK(none->filled);
  EXPECT_EQ(NamesOf(none), std::vector<String>{});
}

TEST(FeatureDatasetEnum, OpensTheDatasetsOfTheCatalogPassingOverThoseThatDoNotOpen) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  IFeatureDatasetPtr made;
  for (const char16_t* name : {u"Water", u"Transport"}) {
    ASSERT_OK(workspace.Features()->CreateFeatureDataset(name, MakeSpatialReference(3857), &made));
  }
  made = nullptr;
  // Without its definition Water can still be listed by name but no longer opened. Next for
  // datasets therefore gives Transport first and then S_FALSE.
  workspace.PlainSql("UPDATE KIV_Items SET Definition = NULL WHERE Name = 'Water'");
  auto list = MakeObject<DatasetList>(workspace);
  ASSERT_OK(list->filled);
  EXPECT_EQ(NamesOf(list), (std::vector<String>{u"Water", u"Transport"}));
  ASSERT_OK(list->Reset());
  IDatasetPtr opened;
  ASSERT_OK(list->Next(&opened));
  EXPECT_EQ(TextOf(opened, &IDataset::get_Name), u"Transport");
  EXPECT_EQ(list->Next(&opened), S_FALSE);
}

TEST(FeatureDatasetEnum, NeedsAWorkspace) {
  auto list = MakeObject<FdbFeatureDatasetEnum>(nullptr, false);
  // The constructor reports the missing workspace through Status.
  EXPECT_EQ(list->Status(), E_POINTER);
}

}  // namespace
}  // namespace morvath
