/*
 * Exercises the storage of sync replicas in a temporary catalog workspace: registering, writing,
 * updating, reading back and removing a replica with its datasets. The fixture makes two real
 * tables, and NewReplica builds an in-memory replica whose datasets carry the class ids of those
 * tables. Tests then work through the workspace's admin interface, which takes the replica whole,
 * or through the Sync functions, where WriteSyncReplica has to come before WriteSyncDatasets. What
 * was stored is checked twice over, by reading objects back, often after Reopen, and by plain SQL
 * on the item and relationship tables. The fixture's guid_ belongs to the replica built last.
 */
#include "morvath/replication/records/sync_replica_records.h"

#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

namespace Sync = KIVSyncReplicationUtil;

// The dataset id is what ties the dataset to a table: tests pass a class id from ids_, or 9999
// where no table should be found. The layer id is free, so tests use it as the mark that shows
// which definition was stored.
IGPSyncDatasetPtr SyncDataset(TextView name, int32_t datasetId, int32_t layerId) {
  const auto dataset = CreateObject<IGPSyncDataset>(kGPSyncDatasetClass);
  dataset->put_DatasetName(name);
  dataset->put_DatasetType(qeltDTTable);
  dataset->put_DatasetID(datasetId);
  dataset->put_LayerID(layerId);
  return dataset;
}

// Keeps the given order, which matters because LayersOf reads by index and the tests compare whole
// sequences. An empty vector gives an empty list, not a null one.
IGPSyncDatasetsPtr ListOf(const std::vector<IGPSyncDatasetPtr>& datasets) {
  const auto list = CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass);
  for (const IGPSyncDatasetPtr& dataset : datasets) EXPECT_OK(list->Add(dataset));
  return list;
}

/// Each dataset's name and layer, in the order given.
std::vector<std::pair<String, int32_t>> LayersOf(IGPSyncDatasets* list) {
  std::vector<std::pair<String, int32_t>> layers;
  const int32_t count = ValueOf(list, &IGPSyncDatasets::get_Count);
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr dataset;
    EXPECT_OK(list->get_Element(i, &dataset));
    // No test uses -9 as a layer, so a layer that can't be read shows up as a mismatch instead of
    // passing for layer 0.
    layers.emplace_back(TextOf(dataset, &IGPSyncDataset::get_DatasetName),
                        ValueOf(dataset, &IGPSyncDataset::get_LayerID, -9));
  }
  return layers;
}

class SyncReplicaRecords : public testing::Test {
 protected:
  void SetUp() override {
    // The order fixes what the indexes mean: ids_[0] is the class id of Parcels and ids_[1] that
    // of Owners.
    for (const char16_t* name : {u"Parcels", u"Owners"}) {
      const ITablePtr table =
          workspace_.CreateTable(name, {MakeOIDField(u"OBJECTID")}, kObjectClass);
      ids_.push_back(ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID, -1));
    }
  }

  /// A child replica of both tables; a child takes its parent's GUID.
  IGPSyncReplicaPtr NewReplica(TextView name) {
    // Needs ids_ filled, so it can be called only once SetUp has run. Each call replaces guid_.
    const auto replica = CreateObject<IGPSyncReplica>(kGPSyncReplicaClass);
    replica->put_Name(name);
    guid_ = GuidToText(NewGuid());
    // The replica gets its GUID without braces while guid_ keeps them for the UUID column: of the
    // 38 characters, substr(1, 36) drops the first and the last.
    replica->put_ReplicaGuid(guid_.substr(1, guid_.size() - 2));
    replica->put_Role(qeltReplicaRoleChild);
    replica->put_SyncModel(qeltSyncModelPerLayer);
    // These two texts come back as DatasetInfo1 and DatasetInfo2 of the replica's item.
    replica->put_ItemInfo(u"third", u"fourth");
    replica->putref_SyncDatasets(
        ListOf({SyncDataset(u"Parcels", ids_[0], 0), SyncDataset(u"Owners", ids_[1], 1)}));
    return replica;
  }

  // Fetched anew at each call, so a call made after Reopen gets the interface of the reopened
  // workspace.
  IWorkspaceReplicasAdminImplPtr Admin() const {
    return workspace_.As<IWorkspaceReplicasAdminImpl>();
  }

  // Counts the replica's own item and its dataset items together, so "0" means that neither kind
  // is left. The two types are those that the write test finds on these items.
  std::string SyncItems() const {
    return workspace_.PlainSql(
        "SELECT COUNT(*) FROM KIV_Items WHERE Type IN ('{5B966567-FB87-4DDE-938B-B4B37423539D}', "
        "'{D86502F9-9758-45C6-9D23-6DD1A0107B47}')");
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  std::vector<int32_t> ids_;
  String guid_;  ///< in braces
};

TEST_F(SyncReplicaRecords, RegisterAReplicaThatReadsBackWithItsDatasetsAfterReopening) {
  const IGPSyncReplicaPtr replica = NewReplica(u"main.Town_Sync");
  int32_t id = 0;
  ASSERT_OK(Admin()->RegisterSyncReplica(replica, &id));
  EXPECT_GT(id, 0);
  // The owner is split off for Name and Path, while PhysicalName keeps the whole name. The id
  // handed back is the ObjectID of the replica's item.
  EXPECT_EQ(
      workspace_.PlainSql("SELECT Name || ',' || PhysicalName || ',' || Path || ',' || ObjectID "
                          "FROM KIV_Items WHERE UUID = '" +
                          ToUtf8(guid_) + "'"),
      "Town_Sync,main.Town_Sync,Town_Sync," + std::to_string(id));

  // From here on the answers come from what was stored, not from objects that the registration may
  // have left in memory.
  workspace_.Reopen();
  IGPSyncReplicaPtr found;
  ASSERT_EQ(workspace_.As<IWorkspaceReplicasImpl>()->get_SyncReplicaByGuid(guid_, &found), S_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(ValueOf(found, &IGPSyncReplica::get_SyncModel), qeltSyncModelPerLayer);
  const std::vector<std::pair<String, int32_t>> expected = {{u"Parcels", 0}, {u"Owners", 1}};
  for (const String& guid : std::vector<String>{guid_, guid_.substr(1, guid_.size() - 2)}) {
    IGPSyncDatasetsPtr datasets;
    // With -1 as the id, the replica is found by its GUID alone, written with or without braces.
    ASSERT_OK(Sync::GetSyncDatasets(guid, -1, workspace_, &datasets));
    EXPECT_EQ(LayersOf(datasets), expected);
  }

  // The in-memory replica made before Reopen still serves to name the stored one. Removing it has
  // to take the dataset items along.
  ASSERT_OK(Admin()->UnregisterSyncReplica(replica));
  EXPECT_EQ(SyncItems(), "0");
  IGPSyncDatasetsPtr none;
  // A replica that is gone reads as success with an empty list, not as an error.
  ASSERT_OK(Sync::GetSyncDatasets(guid_, -1, workspace_, &none));
  EXPECT_TRUE(LayersOf(none).empty());
}

TEST_F(SyncReplicaRecords, WriteTheItemsAndTieEachDatasetItemToItsReplicaAndItsDataset) {
  const IGPSyncReplicaPtr replica = NewReplica(u"main.Town_Sync");
  int32_t id = 0;
  ASSERT_OK(Sync::WriteSyncReplica(workspace_, replica, &id));
  // The list given here is stored, not the replica's own: only this one says "main.Parcels", and
  // that is the PhysicalName found below. The replica's item must exist by now, because each
  // dataset item is related to it.
  ASSERT_OK(Sync::WriteSyncDatasets(
      workspace_,
      ListOf({SyncDataset(u"main.Parcels", ids_[0], 0), SyncDataset(u"Owners", ids_[1], 1)}),
      replica));
  const std::string guid = ToUtf8(guid_);
  EXPECT_EQ(workspace_.PlainSql("SELECT Type, DatasetSubtype1, DatasetSubtype2, DatasetInfo1, "
                                "DatasetInfo2 FROM KIV_Items WHERE UUID = '" +
                                guid + "'"),
            "{5B966567-FB87-4DDE-938B-B4B37423539D}|0|NULL|third|fourth");
  // The catalog keeps a negative subtype as no value, which its items read as -1.
  ICatalogDatasetPtr catalog;
  ASSERT_OK(workspace_.As<IWorkspaceCatalogManagerImpl>()->get_VornastCatalog(&catalog));
  ICatalogItemPtr item;
  ASSERT_OK(
      ICatalogSearchPtr(catalog)->GetItemByUUID(KIVReplicationUtil::StringToGUID(guid_), &item));
  // The fallback 0 differs from the expected -1, so a failed read can't pass for the right answer.
  EXPECT_EQ(ValueOf(item, &ICatalogItem::get_DatasetSubtype2, 0), -1);
  // Each dataset item lies under the replica's item and points at the item of its dataset.
  EXPECT_EQ(
      workspace_.PlainSql(
          "SELECT member.Name, member.PhysicalName, member.DatasetSubtype1, "
          "member.DatasetSubtype2, dataset.ObjectID, tie.Properties "
          "FROM KIV_Items member "
          "JOIN KIV_ItemRelationships under ON under.DestID = member.UUID "
          "AND under.Type = '{CC28387C-441F-4D7C-A802-41A160317FE0}' AND under.OriginID = '" +
          guid +
          "' JOIN KIV_ItemRelationships tie ON tie.OriginID = member.UUID "
          "AND tie.Type = '{79CC71C8-B7D9-4141-9014-B6373E236ABB}' "
          "JOIN KIV_Items dataset ON dataset.UUID = tie.DestID "
          "WHERE member.Type = '{D86502F9-9758-45C6-9D23-6DD1A0107B47}' ORDER BY member.Name"),
      "Owners|Owners|0|NULL|" + std::to_string(ids_[1]) + "|-1\nParcels|main.Parcels|0|NULL|" +
          std::to_string(ids_[0]) + "|-1");

  // Without its names, only the definition is written again.
  replica->put_Name(u"other.Renamed");
  // Both the name and the model have changed in memory, but the flag false lets only the model
  // reach storage. The same object is written again with true further down, and then the names
  // follow.
  replica->put_SyncModel(qeltSyncModelPerReplica);
  ASSERT_OK(Sync::UpdateSyncReplica(workspace_, replica, false));
  // Looks the item up by its GUID, since the name is the very thing that changes between the two
  // uses.
  const std::string names =
      "SELECT Name || ',' || PhysicalName || ',' || Path FROM KIV_Items WHERE UUID = '" + guid +
      "'";
  EXPECT_EQ(workspace_.PlainSql(names), "Town_Sync,main.Town_Sync,Town_Sync");
  workspace_.Reopen();
  IGPSyncReplicaPtr found;
  ASSERT_EQ(workspace_.As<IWorkspaceReplicasImpl>()->get_SyncReplicaByGuid(guid_, &found), S_OK);
  EXPECT_EQ(ValueOf(found, &IGPSyncReplica::get_SyncModel), qeltSyncModelPerReplica);
  ASSERT_OK(Sync::UpdateSyncReplica(workspace_, replica, true));
  EXPECT_EQ(workspace_.PlainSql(names), "Renamed,other.Renamed,Renamed");
}

TEST_F(SyncReplicaRecords, LeaveNothingBehindWhenADatasetHasNoItem) {
  const IGPSyncReplicaPtr replica = NewReplica(u"Broken");
  // Parcels is a real table and 9999 belongs to none, so a write that stopped halfway would leave
  // items for SyncItems to count.
  replica->putref_SyncDatasets(
      ListOf({SyncDataset(u"Parcels", ids_[0], 0), SyncDataset(u"Gone", 9999, 1)}));
  // Starts at -5, so the 0 expected afterwards can only have been written by the failed call.
  int32_t id = -5;
  EXPECT_TRUE(FAILED(Admin()->RegisterSyncReplica(replica, &id)));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(SyncItems(), "0");
}

// Two stored datasets that differ only in their owner each keep their own definition.
TEST_F(SyncReplicaRecords, UpdateEachStoredDatasetFromTheOneOfItsWholeName) {
  // All four stored datasets start at layer 0; any other layer read back tells which given dataset
  // was applied.
  const IGPSyncReplicaPtr replica = NewReplica(u"Town_Sync");
  const IGPSyncDatasetsPtr stored =
      ListOf({SyncDataset(u"one.Parcels", ids_[0], 0), SyncDataset(u"two.Parcels", ids_[0], 0),
              SyncDataset(u"Owners", ids_[1], 0), SyncDataset(u"Deeds", ids_[1], 0)});
  int32_t id = 0;
  ASSERT_OK(Sync::WriteSyncReplica(workspace_, replica, &id));
  ASSERT_OK(Sync::WriteSyncDatasets(workspace_, stored, replica));

  // "TWO.parcels" finds "two.Parcels" by its whole name, ignoring case. "x.Owners" has no such
  // match and falls back to the table part, which finds "Owners". "Fields" matches nothing and is
  // not added.
  ASSERT_OK(Sync::UpdateSyncDatasets(
      workspace_, guid_,
      ListOf({SyncDataset(u"TWO.parcels", ids_[0], 20), SyncDataset(u"one.Parcels", ids_[0], 10),
              SyncDataset(u"x.Owners", ids_[1], 30), SyncDataset(u"Fields", ids_[1], 40)})));
  IGPSyncDatasetsPtr read;
  ASSERT_OK(Sync::GetSyncDatasets(guid_, id, workspace_, &read));
  // The stored order holds, not the given one: layer 10 was given second and reads first. The
  // name's spelling is replaced along with the layer, and Deeds, which nothing matched, stays at
  // 0.
  EXPECT_EQ(LayersOf(read),
            (std::vector<std::pair<String, int32_t>>{
                {u"one.Parcels", 10}, {u"TWO.parcels", 20}, {u"x.Owners", 30}, {u"Deeds", 0}}));

  // A table part that two given datasets share matches neither.
  ASSERT_OK(Sync::UpdateSyncDatasets(
      workspace_, guid_,
      ListOf({SyncDataset(u"a.Deeds", ids_[1], 50), SyncDataset(u"b.Deeds", ids_[1], 60)})));
  ASSERT_OK(Sync::GetSyncDatasets(guid_, id, workspace_, &read));
  // Index 3 is Deeds, the fourth dataset stored; neither 50 nor 60 may have reached it.
  EXPECT_EQ(LayersOf(read)[3], (std::pair<String, int32_t>{u"Deeds", 0}));
  EXPECT_OK(Sync::UpdateSyncDatasets(workspace_, guid_, ListOf({})));
}

TEST_F(SyncReplicaRecords, HaveNoFormInTheOlderSystemTables) {
  TempWorkspace older(SchemaForm::kPerKind);
  const IGPSyncReplicaPtr replica = NewReplica(u"Town_Sync");
  // An empty list keeps the datasets out of it: ids_ are class ids of the other workspace, and the
  // refusal must come from the schema form.
  replica->putref_SyncDatasets(ListOf({}));
  int32_t id = -1;
  EXPECT_EQ(older.As<IWorkspaceReplicasAdminImpl>()->RegisterSyncReplica(replica, &id),
            kErrorNotSupported);
  EXPECT_EQ(id, 0);
  IGPSyncDatasetsPtr none;
  EXPECT_EQ(Sync::GetSyncDatasets(guid_, 0, older, &none), kErrorNotSupported);
}

TEST_F(SyncReplicaRecords, RefuseMissingArguments) {
  int32_t id = 7;
  // Two codes are kept apart: a null input gives E_INVALIDARG, a null place for the result gives
  // E_POINTER.
  EXPECT_EQ(Sync::WriteSyncReplica(nullptr, NewReplica(u"R"), &id), E_INVALIDARG);
  EXPECT_EQ(Sync::WriteSyncReplica(workspace_, NewReplica(u"R"), nullptr), E_POINTER);
  EXPECT_EQ(Sync::WriteSyncDatasets(workspace_, nullptr, NewReplica(u"R")), E_INVALIDARG);
  EXPECT_EQ(Sync::UpdateSyncDatasets(workspace_, guid_, nullptr), E_INVALIDARG);
  EXPECT_EQ(Sync::GetSyncDatasets(guid_, 0, workspace_, nullptr), E_POINTER);
  EXPECT_EQ(Sync::DeleteSyncReplica(workspace_, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
