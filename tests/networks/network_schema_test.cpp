// Deleting and renaming a network of the network module, seen after the workspace is reopened.

#include <gtest/gtest.h>

#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/networks/network_maintenance.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/util/source_id_domain.h"
#include "morvath/platform/framework/text/format.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Builds a catalog workspace with two utility networks, each in a feature dataset of its own, and
// checks what deleting or renaming one of them leaves in storage. A test changes electric_, drops
// that reference, calls Reopen, and then reads back through the feature dataset's extension, the
// catalog, the workspace domains and the SQLite table list. The reopen is what makes the checks
// speak of stored state and not of objects still in memory. A failed ASSERT in SetUp keeps the
// test body from running.
class NetworkSchema : public testing::Test {
 protected:
  void SetUp() override {
    workspace_.CreateTable(u"Devices", {MakeOIDField(u"OBJECTID")}, kObjectClass);
    electric_ = MakeNetwork(u"Electric", u"ElectricNetwork");
    other_ = MakeNetwork(u"Other", u"OtherNetwork");
    // Kept apart from electric_ because the tests set that pointer to null before the reopen,
    // while the names of the network's tables and of its domain still have to be built from this
    // ID.
    id_ = ValueOf(IDatasetImplPtr(electric_), &IDatasetImpl::get_ID, -1);
    ASSERT_EQ(INetworkMaintenancePtr(electric_)->Refresh(), S_OK);
    IDataElementPtr element;
    ASSERT_EQ(IDatasetImplPtr(electric_)->get_CatalogDefinition(&element), S_OK);
    // Done for electric_ alone, so that the rename test has a FeatureSourceID domain to follow
    // from the old name to the new one.
    ASSERT_EQ(UtilityNetworkUtil::UpdateFeatureSourceIDDomain(
                  workspace_, IBaseNetworkPtr(electric_), IDEBaseNetworkPtr(element)),
              S_OK);
  }

  // The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value and
  // so can't stand in a function that returns one. After a failed creation the result is a null
  // pointer.
  IDatasetPtr MakeNetwork(TextView featureDataset, TextView name) {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(featureDataset,
                                                          MakeSpatialReference(4326), &dataset),
              S_OK);
    // Both networks start from the same sample element, so the name has to be put on it before
    // CreateDataset; otherwise the two would share one.
    const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
    IDataElementPtr(element)->put_Name(name);
    IDatasetPtr made;
    EXPECT_EQ(Networks(featureDataset)->CreateDataset(IDEDatasetPtr(element), &made), S_OK);
    return made;
  }

  // Opens the feature dataset anew on each call and keeps nothing, so it can be used on either
  // side of a Reopen.
  IExtensionDatasetContainerPtr Networks(TextView featureDataset) const {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->OpenFeatureDataset(featureDataset, &dataset), S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    return IExtensionDatasetContainerPtr(extension);
  }

  /// The network of the class, as the catalog tells it; empty for none.
  String NetworkOf(TextView className) const {
    VARIANT_BOOL inNetwork = VARIANT_FALSE;
    BString name;
    qeltDatasetType type = qeltDTAny;
    EXPECT_EQ(KivCatalogUtil::ClassInNetwork(workspace_, className, &inNetwork, &name, &type),
              S_OK);
    return inNetwork ? String(name) : String();
  }

  bool HasDomain(TextView name) const {
    // The result of the lookup is dropped on purpose: a domain that isn't found leaves the pointer
    // null, and that is the answer.
    IDomainPtr domain;
    workspace_.As<IWorkspaceDomains>()->get_DomainByName(name, &domain);
    return domain != nullptr;
  }

  /// The tables of the file whose names begin so.
  std::string TablesNamed(const std::string& prefix) const {
    // GLOB takes an underscore literally, while LIKE would let it match any character: LIKE
    // 'UN_5_%' also finds UN_51_x, but GLOB 'UN_5_*' doesn't. The count comes back as text, hence
    // the comparisons with "0".
    return workspace_.PlainSql(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name GLOB '" + prefix + "*'");
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  IDatasetPtr electric_;
  IDatasetPtr other_;
  int32_t id_ = -1;
};

TEST_F(NetworkSchema, DeletesTheNetworkWithItsTablesAndUntiesItsSources) {
  const std::string prefix = "UN_" + std::to_string(id_) + "_";
  // Shows that there is something to lose. Without these two checks the ones after the reopen
  // would also pass for a network that never had tables or sources.
  ASSERT_NE(TablesNamed(prefix), "0");
  ASSERT_EQ(NetworkOf(u"Devices"), u"ElectricNetwork");
  ASSERT_EQ(electric_->Delete(), S_OK);
  // The deleted object can still be asked: it reports itself deleted, and a second Delete answers
  // with an error and not with success.
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(electric_), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(electric_->Delete(), kErrorDatasetNotFound);
  electric_ = nullptr;
  workspace_.Reopen();

  EXPECT_EQ(TablesNamed(prefix), "0");
  IDatasetPtr found;
  EXPECT_EQ(
      Networks(u"Electric")->get_DatasetByName(qeltDTUtilityNetwork, u"ElectricNetwork", &found),
      kErrorDatasetNotFound);
  EXPECT_EQ(NetworkOf(u"Devices"), u"");
  // Rules out one value only. The class may report any other controller type once it is untied,
  // including the fallback qeltDTAny.
  EXPECT_NE(ValueOf(ITableImplPtr(workspace_.OpenTable(u"Devices")),
                    &ITableImpl::get_ControllerDatasetType, qeltDTAny),
            qeltDTUtilityNetwork);
  // The other network keeps what it has.
  const int32_t otherId = ValueOf(IDatasetImplPtr(other_), &IDatasetImpl::get_ID, -1);
  EXPECT_NE(TablesNamed("UN_" + std::to_string(otherId) + "_"), "0");
  EXPECT_EQ(Networks(u"Other")->get_DatasetByName(qeltDTUtilityNetwork, u"OtherNetwork", &found),
            S_OK);
}

TEST_F(NetworkSchema, RenamesTheNetworkInItsItemItsSourcesAndItsDomains) {
  // The refused names come first, so the rename to Grid also shows that a refusal leaves the
  // network able to take a valid name.
  EXPECT_EQ(electric_->Rename(u"OtherNetwork"), kErrorDatasetAlreadyExists);
  EXPECT_EQ(electric_->Rename(u""), E_INVALIDARG);
  ASSERT_EQ(electric_->Rename(u"Grid"), S_OK);
  EXPECT_EQ(NameOf(electric_), u"Grid");
  electric_ = nullptr;
  workspace_.Reopen();

  IDatasetPtr found;
  ASSERT_EQ(Networks(u"Electric")->get_DatasetByName(qeltDTUtilityNetwork, u"Grid", &found), S_OK);
  // A rename keeps the dataset ID, and the names below depend on that.
  EXPECT_EQ(ValueOf(IDatasetImplPtr(found), &IDatasetImpl::get_ID, -1), id_);
  EXPECT_EQ(
      Networks(u"Electric")->get_DatasetByName(qeltDTUtilityNetwork, u"ElectricNetwork", &found),
      kErrorDatasetNotFound);
  EXPECT_EQ(NetworkOf(u"Devices"), u"Grid");
  // The domain's name holds both the network's name and its ID, so only the first part moves: with
  // ID 7, ElectricNetwork_7_FeatureSourceID becomes Grid_7_FeatureSourceID.
  EXPECT_TRUE(HasDomain(Format(u"Grid_%d_FeatureSourceID", id_)));
  EXPECT_FALSE(HasDomain(Format(u"ElectricNetwork_%d_FeatureSourceID", id_)));
  // Table names carry the ID and not the network's name, so the rename has to leave them as they
  // were.
  EXPECT_NE(TablesNamed("UN_" + std::to_string(id_) + "_Associations"), "0");
}

}  // namespace
}  // namespace morvath
