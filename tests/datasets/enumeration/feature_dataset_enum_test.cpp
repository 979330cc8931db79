#include "morvath/datasets/enumeration/feature_dataset_enum.h"

#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/core/values/getters.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// The enumerator of a storage module that lists what the workspace's tables hold.
class DatasetList : public FdbFeatureDatasetEnum {
 public:
  explicit DatasetList(IWorkspace* workspace) : FdbFeatureDatasetEnum(workspace, false) {
    EXPECT_OK(GetPrivateNames(workspace));
    EXPECT_OK(AddQELTDatasets());
  }
};

std::vector<String> NamesOf(IEnumDatasetName* names) {
  std::vector<String> found;
  IDatasetNamePtr name;
  while (names->Next(&name) == S_OK) {
    EXPECT_EQ(TextOf(name, &IDatasetName::get_Category), u"Feature Dataset");
    found.push_back(TextOf(name, &IDatasetName::get_Name));
  }
  return found;
}

TEST(FeatureDatasetEnum, ListsTheRegisteredDatasetsAndStartsAgainAfterReset) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  auto empty = MakeObject<DatasetList>(workspace);
  IDatasetNamePtr none;
  EXPECT_EQ(empty->Next(&none), S_FALSE);

  for (const char16_t* name : {u"Water", u"Transport"}) {
    int32_t id = -1;
    ASSERT_OK(KivCoreUtil::WriteFeatureDatasetsRecord(workspace, name, 1, &id));
  }
  auto list = MakeObject<DatasetList>(workspace);
  ASSERT_OK(list->Status());
  const std::vector<String> expected{u"Water", u"Transport"};
  EXPECT_EQ(NamesOf(list), expected);
  EXPECT_OK(list->Reset());
  EXPECT_EQ(NamesOf(list), expected);
}

TEST(FeatureDatasetEnum, NeedsAWorkspace) {
  auto list = MakeObject<FdbFeatureDatasetEnum>(nullptr, false);
  EXPECT_EQ(list->Status(), E_POINTER);
}

}  // namespace
}  // namespace morvath
