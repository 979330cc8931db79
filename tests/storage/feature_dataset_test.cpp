#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class FeatureDataset : public testing::TestWithParam<SchemaForm> {
 protected:
  TempWorkspace workspace_{GetParam()};
};

TEST_P(FeatureDataset, IsCreatedOnceAndOpensAgainFromItsRecord) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &water));
  EXPECT_EQ(TextOf(water, &IDataset::get_Name), u"Water");
  EXPECT_EQ(ValueOf(water, &IDataset::get_Type), qeltDTFeatureDataset);
  IFeatureDatasetPtr again;
  EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &again),
            kErrorDatasetAlreadyExists);
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &again));
  EXPECT_EQ(again, water) << "an open dataset is handed out again";

  water = nullptr;
  again = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_TRUE(HaveSameCoordinateSystem(
      ObjectOf(IGeoDatasetPtr(water), &IGeoDataset::get_SpatialReference), reference));
  int32_t count = -1;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassCount(&count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(IWorkspacePtr(ObjectOf(water, &IDataset::get_Workspace)),
            IWorkspacePtr(workspace_.Get()));
  const IFeatureDatasetExtensionContainerPtr extensions(water);
  ASSERT_OK(extensions->get_ExtensionCount(&count));
  EXPECT_EQ(count, 0) << "no extension of the workspace supplies one";
  IFeatureDatasetExtensionPtr extension;
  EXPECT_EQ(extensions->FindExtension(qeltDTNetworkDataset, &extension),
            kErrorDatasetExtensionNotFound);

  IFeatureDatasetPtr missing;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Roads", &missing)));
  EXPECT_FALSE(missing);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FeatureDataset, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
