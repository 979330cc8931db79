/*
 * Checks how the topologies and parcel datasets of a sync list are picked out, looked up by name
 * and renamed for the child. The lists come from SyncDatasetList, and EntriesOf flattens a result
 * into tuples for comparison. Success with a result, S_FALSE for nothing to work on or nothing
 * found, and E_INVALIDARG for a null argument are separate outcomes, and the tests also check what
 * several of them leave in the out parameters.
 */
#include "morvath/replication/generation/controller_datasets.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/sync_datasets.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

namespace Sync = KIVSyncReplicationUtil;

using Entry = std::tuple<String, qeltDatasetType, int32_t, String, int32_t>;

// Copies five properties of each entry in list order, so that one comparison also checks the
// order.
std::vector<Entry> EntriesOf(IGPSyncDatasets* list) {
  std::vector<Entry> entries;
  for (int32_t i = 0; i < ValueOf(list, &IGPSyncDatasets::get_Count); ++i) {
    IGPSyncDatasetPtr entry;
    list->get_Element(i, &entry);
    entries.emplace_back(TextOf(entry, &IGPSyncDataset::get_DatasetName),
                         ValueOf(entry, &IGPSyncDataset::get_DatasetType),
                         ValueOf(entry, &IGPSyncDataset::get_LayerID),
                         TextOf(entry, &IGPSyncDataset::get_LayerText),
                         ValueOf(entry, &IGPSyncDataset::get_DatasetID));
  }
  return entries;
}

TEST(ControllerDatasets, PickOutTopologiesAndParcelDatasets) {
  for (const int32_t type : {5, 11, 7, 22, 1})
    EXPECT_FALSE(Sync::ControllerDatasetSupportsSync(qeltDatasetType(type))) << type;
  EXPECT_TRUE(Sync::ControllerDatasetSupportsSync(qeltDTTopology));
  EXPECT_TRUE(Sync::ControllerDatasetSupportsSync(qeltDTParcelDataset));

  IGPSyncDatasetsPtr picked;
  ASSERT_OK(Sync::GetControllerDatasetsForSync(
      SyncDatasetList({{u"Roads", qeltDTFeatureClass, 1, u"Roads"},
                       {u"Topo", qeltDTTopology, 2, u"Topology"},
                       {u"Fabric", qeltDTParcelDataset, 3, u"Parcels"}}),
      &picked));
  // The source list names no dataset IDs, so 101 and 102 are those the helper gave the second and
  // third entries; picking must keep them.
  EXPECT_EQ(EntriesOf(picked),
            (std::vector<Entry>{{u"Topo", qeltDTTopology, 2, u"Topology", 101},
                                {u"Fabric", qeltDTParcelDataset, 3, u"Parcels", 102}}));
  // A list without a match succeeds with an empty result, whereas an empty list gives S_FALSE and
  // no object at all.
  ASSERT_OK(Sync::GetControllerDatasetsForSync(
      SyncDatasetList({{u"Roads", qeltDTFeatureClass, 1, u"Roads"}}), &picked));
  EXPECT_TRUE(EntriesOf(picked).empty());
  EXPECT_EQ(Sync::GetControllerDatasetsForSync(SyncDatasetList({}), &picked), S_FALSE);
  EXPECT_FALSE(picked);
  EXPECT_EQ(Sync::GetControllerDatasetsForSync(nullptr, &picked), E_INVALIDARG);
}

TEST(ControllerDatasets, FindTheFirstEntryOfANameInAnyCaseAndItsType) {
  const IGPSyncDatasetsPtr list = SyncDatasetList({{u"Topo", qeltDTParcelDataset, 1, u"wrong type"},
                                                   {u"Topo", qeltDTTopology, 2, u"first"},
                                                   {u"TOPO", qeltDTTopology, 3, u"second"}});
  int32_t layer = 0;
  BString text;
  ASSERT_OK(Sync::FindControllerSyncDataset(list, u"topo", qeltDTTopology, &layer, text));
  // The first entry has the right name but the wrong type and is skipped; of the two that fit, the
  // earlier one wins.
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(text, u"first");
  EXPECT_EQ(Sync::FindControllerSyncDataset(list, u"Other", qeltDTTopology, &layer, text), S_FALSE);
  // The outputs still held 2 and "first" from the call before, so a miss must reset them.
  EXPECT_EQ(layer, -1);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(Sync::FindControllerSyncDataset(nullptr, u"Topo", qeltDTTopology, &layer, text),
            E_INVALIDARG);
}

TEST(ControllerDatasets, TranslateToTheChildsNamesWithoutIds) {
  TempWorkspace parent(SchemaForm::kCatalog), child(SchemaForm::kCatalog);
  IGPSyncDatasetsPtr translated;
  ASSERT_OK(Sync::TranslateControllerDatasetsToChild(
      SyncDatasetList({{u"main.Topo", qeltDTTopology, 2, u"Topology"},
                       {u"Fabric", qeltDTParcelDataset, 3, u"Parcels"}}),
      parent, child, &translated));
  // The prefix main. is dropped for the child, and -1 takes the place of each ID.
  EXPECT_EQ(EntriesOf(translated),
            (std::vector<Entry>{{u"Topo", qeltDTTopology, 2, u"Topology", -1},
                                {u"Fabric", qeltDTParcelDataset, 3, u"Parcels", -1}}));
  EXPECT_EQ(
      Sync::TranslateControllerDatasetsToChild(SyncDatasetList({}), parent, child, &translated),
      S_FALSE);
  EXPECT_EQ(Sync::TranslateControllerDatasetsToChild(
                SyncDatasetList({{u"Topo", qeltDTTopology, 2, u"Topology"}}), parent, nullptr,
                &translated),
            E_INVALIDARG);
  EXPECT_FALSE(translated);
}

}  // namespace
}  // namespace morvath
