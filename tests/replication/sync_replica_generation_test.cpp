/*
 * Tests building sync replicas from a description and a list of name mappings, by three routes:
 * from a replica description, over existing data, and from a geoprocessing description whose
 * entries carry the layers. A fixture makes three tables and keeps their ids, and a helper
 * flattens the resulting datasets into views that are compared as whole lists. Small fakes of
 * flagged tables, topologies and parcel datasets come in through names that open them. Model, role
 * and target type decide where generations go, and two tests also register the replica and read it
 * back after reopening the workspace.
 */
#include "morvath/replication/generation/sync_replica_generation.h"

#include <optional>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/replicas/gp_replica_description.h"
#include "morvath/model/replicas/sync_data_options.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/replication/records/sync_replica_records.h"
#include "support/errors.h"
#include "support/stub_dataset.h"
#include "support/sync_datasets.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

namespace Sync = KIVSyncReplicationUtil;

// The two differ, so that a test sees which one reached a field: the first shows up as a server
// generation, the second as a local one.
constexpr int64_t kFirstGen = 1767000000000;
constexpr int64_t kSecondGen = 1767000000500;

/// One dataset of a generated replica, as a test compares it.
struct DatasetView {
  String name;
  int32_t id;
  int32_t layer;
  String layerText;
  int64_t layerServerGen, layerSiblingGen, localGen;
  int16_t flags[4];
  qeltRowsType rows;
  // The flags are an array, which == would compare by address, hence std::equal over all four. A
  // field added to the struct must be added here and to the printing below, or a difference in it
  // goes unseen.
  bool operator==(const DatasetView& other) const {
    return name == other.name && id == other.id && layer == other.layer &&
           layerText == other.layerText && layerServerGen == other.layerServerGen &&
           layerSiblingGen == other.layerSiblingGen && localGen == other.localGen &&
           std::equal(flags, flags + 4, other.flags) && rows == other.rows;
  }
};

// GoogleTest uses this to print a view when a comparison fails; without it the message would show
// raw bytes. Names are UTF-16 and are turned into UTF-8 for the stream.
std::ostream& operator<<(std::ostream& out, const DatasetView& view) {
  return out << ToUtf8(view.name) << " id " << view.id << " layer " << view.layer << " "
             << ToUtf8(view.layerText) << " gens " << view.layerServerGen << "/"
             << view.layerSiblingGen << "/" << view.localGen << " flags " << view.flags[0]
             << view.flags[1] << view.flags[2] << view.flags[3] << " rows " << view.rows;
}

// Reads the list by index, asking the count anew on each turn, and flattens each dataset into a
// view. The fallbacks are -9 and not -1, because -1 is itself an expected value in these tests and
// could hide a getter that gave nothing.
std::vector<DatasetView> ViewsOf(IGPSyncDatasets* datasets) {
  std::vector<DatasetView> views;
  for (int32_t i = 0; i < ValueOf(datasets, &IGPSyncDatasets::get_Count); ++i) {
    IGPSyncDatasetPtr dataset;
    datasets->get_Element(i, &dataset);
    const IGPSyncDatasetSettingsPtr settings(dataset);
    DatasetView view{TextOf(dataset, &IGPSyncDataset::get_DatasetName),
                     ValueOf(dataset, &IGPSyncDataset::get_DatasetID, -9),
                     ValueOf(dataset, &IGPSyncDataset::get_LayerID, -9),
                     TextOf(dataset, &IGPSyncDataset::get_LayerText),
                     ValueOf(dataset, &IGPSyncDataset::get_LayerServerGen, int64_t{-9}),
                     ValueOf(dataset, &IGPSyncDataset::get_LayerServerSiblingGen, int64_t{-9}),
                     -9,
                     {},
                     ValueOf(settings, &IGPSyncDatasetSettings::get_RowsType)};
    settings->get_LocalGen(3, &view.localGen);
    // The getter numbers the flags from 1, the array from 0: flag 4 lands at index 3.
    for (int32_t which = 1; which <= 4; ++which) settings->get_Flag(which, &view.flags[which - 1]);
    views.push_back(view);
  }
  return views;
}

// Lets ViewsOf, which takes a list, show a single dataset.
IGPSyncDatasetsPtr ListOfOne(IGPSyncDataset* dataset) {
  const auto list = CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass);
  list->Add(dataset);
  return list;
}

/// A stored table that also carries the sync flags of the object model.
class FlaggedTable final : public Implements<IDataset, IDatasetSyncFlags> {
 public:
  // Keeps a reference to the real table, to which the reading methods are passed on, so that the
  // flagged one has the same name, type and workspace.
  FlaggedTable(IDataset* table, int16_t flag) : table_(table), flag_(flag) {}

  // The one answer that is not the table's own: in the marker test a value of 0 makes the dataset
  // count as unflagged, and 1 does not.
  HRESULT get_FirstFlag(int16_t* flag) override { return Answer(flag, flag_); }
  HRESULT get_Name(BSTR* name) override { return table_->get_Name(name); }
  HRESULT get_FullName(IName** name) override { return table_->get_FullName(name); }
  HRESULT get_BrowseName(BSTR* name) override { return table_->get_BrowseName(name); }
  HRESULT put_BrowseName(TextView name) override { return table_->put_BrowseName(name); }
  HRESULT get_Type(qeltDatasetType* type) override { return table_->get_Type(type); }
  HRESULT get_Category(BSTR* category) override { return table_->get_Category(category); }
  HRESULT get_Subsets(IEnumDataset** subsets) override { return table_->get_Subsets(subsets); }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return table_->get_Workspace(workspace);
  }
  HRESULT get_PropertySet(IPropertySet** set) override { return table_->get_PropertySet(set); }
  HRESULT CanCopy(VARIANT_BOOL* can) override { return table_->CanCopy(can); }
  // Copying, deleting and renaming are refused here, while the questions whether they can be done
  // still get the table's answer.
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL* can) override { return table_->CanDelete(can); }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL* can) override { return table_->CanRename(can); }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }

 private:
  IDatasetPtr table_;
  int16_t flag_;
};

/// A name that opens such a table.
class FlaggedName final : public Implements<IName> {
 public:
  // Takes other datasets as well: the topology and parcel tests use it too. It does not offer
  // IDatasetName, so the name and type of the dataset have to be learned by opening it.
  explicit FlaggedName(IDataset* table) : table_(table) {}
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  // Hands out the same object at each call, so whoever opens the name sees one dataset.
  HRESULT Open(IUnknown** object) override { return Answer(object, table_); }

 private:
  IDatasetPtr table_;
};

/// A topology of a storage module that has them, known by its name and id alone.
class Topology final : public RefusesDataset<Implements<IDataset, ITopology>> {
 public:
  Topology(TextView name, int32_t id) : name_(name), id_(id) {}
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTTopology); }
  HRESULT get_TopologyID(int32_t* id) override { return Answer(id, id_); }
  HRESULT get_ClusterTolerance(double*) override { return E_NOTIMPL; }
  HRESULT get_ZClusterTolerance(double*) override { return E_NOTIMPL; }
  HRESULT get_MaximumGeneratedErrorCount(int32_t*) override { return E_NOTIMPL; }

 private:
  String name_;
  int32_t id_;
};

/// The name of such a topology, which opens it.
class TopologyName final : public Implements<IName, IDatasetName> {
 public:
  // The topology is made at once with the same name and id. Unlike FlaggedName this one offers
  // IDatasetName, so name and type can be had without opening it.
  TopologyName(TextView name, int32_t id)
      : name_(name), topology_(MakeObject<Topology>(name, id)) {}
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTTopology); }
  HRESULT Open(IUnknown** object) override { return Answer(object, topology_); }

  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Category(TextView) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceName(IWorkspaceName**) override { return E_NOTIMPL; }
  HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
  HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }

 private:
  String name_;
  IDatasetPtr topology_;
};

class SyncReplicaGeneration : public testing::Test {
 protected:
  // tables_ and ids_ are filled side by side, so index 0 is Parcels, 1 Owners and 2 Deeds in both.
  // Other methods count on this order: the description takes the first two and the flag goes to
  // the third. An id of -1 would mean that the table gave none.
  void SetUp() override {
    for (const char16_t* name : {u"Parcels", u"Owners", u"Deeds"}) {
      const ITablePtr table = workspace_.CreateTable(
          name, {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
          kObjectClass);
      tables_.push_back(table);
      ids_.push_back(ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID, -1));
    }
  }

  /// Parcels and Owners, each with its layer and values; Deeds is mapped but not described.
  IReplicaDescriptionPtr Description(qeltReplicaTargetType target) const {
    const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
    // Layer ids are 10 for Parcels and 11 for Owners; the tests over existing data pick
    // generations by these numbers.
    for (int32_t i = 0; i < 2; ++i) {
      const auto name = CreateObject<IDatasetName>(kTableNameClass);
      name->put_Name(NameOf(IDatasetPtr(tables_[i])));
      int32_t index = -1;
      // AddDataset hands back the index under which the dataset was put, and the setters below
      // need it, so this must come first.
      EXPECT_OK(description->AddDataset(name, workspace_.As<ISQLSyntax>(), &index));
      // Four settings end up as the flags 1 to 4 of the sync dataset: the last argument here is
      // flag 1, the 4 before it flag 4, and the 2 and 3 set below are flags 2 and 3. Each value
      // equals its flag's number, so a swapped pair shows in the comparison.
      IReplicaDescriptionLayersPtr(description)
          ->SetDatasetLayer(index, 10 + i, i == 0 ? u"Parcel layer" : u"Owner layer", int16_t(4),
                            1);
      description->put_DatasetSetting(index, 2);
      IReplicaDescriptionSyncValuesPtr(description)
          ->SetDatasetSyncValues(index, int16_t(3), u"per dataset", qeltRowsTypeFilter);
    }
    description->put_TargetType(target);
    ISyncDataOptionsImplPtr(description)->put_SyncDataOptions(0x3);
    return IReplicaDescriptionPtr(description);
  }

  /// Every table; Deeds, when a flag is given, as a dataset with that first sync flag.
  IEnumNameMappingPtr Mappings(std::optional<int16_t> deedsFlag = std::nullopt) const {
    const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
    for (const ITablePtr& table : tables_) {
      const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
      // The table at index 2 is Deeds. Its mapping then leads through a FlaggedName to the
      // wrapper, so the generator sees the flag; the others, and Deeds without a flag, map from
      // the tables' own names.
      if (deedsFlag && table == tables_[2]) {
        const IDatasetPtr flagged = MakeObject<FlaggedTable>(IDatasetPtr(table), *deedsFlag);
        mapping->putref_SourceObject(INamePtr(MakeObject<FlaggedName>(flagged)));
      } else {
        mapping->putref_SourceObject(ObjectOf(IDatasetPtr(table), &IDataset::get_FullName));
      }
      // Source and target names are equal, which fits a workspace that serves as both sides.
      mapping->put_TargetName(NameOf(IDatasetPtr(table)));
      EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
    }
    return list;
  }

  // The same workspace is passed for both sides, so the tables are found whichever side the role
  // makes the generator read. No list of controllers is given, and the dates, the generations and
  // the 7 are fixed here for the tests to find again.
  HRESULT Generate(qeltReplicaRole role, qeltSyncModel model, qeltReplicaTargetType target,
                   TextView name, IGPSyncReplica** replica) const {
    return Sync::GenerateSyncReplica(name, workspace_, workspace_, Description(target), Mappings(),
                                     nullptr, 45000.25, 45001.5, kFirstGen, kSecondGen, 7, model,
                                     role, u"second", u"third", u"fourth", qeltSyncDirectionUpload,
                                     replica);
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  std::vector<ITablePtr> tables_;
  std::vector<int32_t> ids_;
};

// First checks the replica itself, then its datasets, then that the datasets come back the same
// after being registered and read from the reopened workspace.
TEST_F(SyncReplicaGeneration, GivesAChildPerLayerItsDatasetsGenerationsAndRegistersIt) {
  IGPSyncReplicaPtr replica;
  ASSERT_OK(Generate(qeltReplicaRoleChild, qeltSyncModelPerLayer, qeltReplicaTargetTypeServer,
                     u"main.Town", &replica));
  EXPECT_EQ(NameOf(replica), u"Town");  // a child's owner is its connected user's
  // In the per-layer model the generation belongs to the datasets, so the replica's own stays at
  // -1.
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), -1);
  const IGPSyncReplicaSettingsPtr settings(replica);
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_NoUnflaggedDatasets), -1);
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_ShortValue), 7);
  EXPECT_EQ(TextOf(settings, &IGPSyncReplicaSettings::get_SecondText), u"second");
  EXPECT_EQ(ValueOf(ISyncDataOptionsImplPtr(replica), &ISyncDataOptionsImpl::get_SyncDataOptions),
            0x3);
  // Pairs each date getter with the value Generate passed, so that one loop checks both. The
  // fractions matter as well: .25 and .5 of a day are 06:00 and 12:00, and a date cut to whole
  // days would fail.
  for (const auto& [read, date] : {std::pair{&IGPSyncReplicaSettings::get_FirstDate, 45000.25},
                                   std::pair{&IGPSyncReplicaSettings::get_SecondDate, 45001.5}}) {
    Variant value;
    ASSERT_OK((settings->*read)(&value));
    EXPECT_EQ(value.vt, VT_DATE);
    EXPECT_EQ(value.date, date);
  }
  BString third, fourth;
  ASSERT_OK(replica->get_ItemInfo(&third, &fourth));
  EXPECT_EQ(String(third), u"third");
  EXPECT_EQ(String(fourth), u"fourth");
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_SyncDirection), qeltSyncDirectionUpload);
  // Deeds is missing, because the mappings hold it but the description does not. Both datasets
  // take kFirstGen as server generation, 0 as sibling generation and kSecondGen as local one.
  const std::vector<DatasetView> expected = {
      {u"Parcels",
       ids_[0],
       10,
       u"Parcel layer",
       kFirstGen,
       0,
       kSecondGen,
       {1, 2, 3, 4},
       qeltRowsTypeFilter},
      {u"Owners",
       ids_[1],
       11,
       u"Owner layer",
       kFirstGen,
       0,
       kSecondGen,
       {1, 2, 3, 4},
       qeltRowsTypeFilter},
  };
  EXPECT_EQ(ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)), expected);

  replica->put_ReplicaGuid(GuidToText(NewGuid()));  // a child takes its parent's
  int32_t id = 0;
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->RegisterSyncReplica(replica, &id));
  const String guid = TextOf(replica, &IGPSyncReplica::get_ReplicaGuid);
  // From here the comparison is with the stored form: the reopened workspace has to build these
  // datasets from its records.
  workspace_.Reopen();
  IGPSyncDatasetsPtr stored;
  ASSERT_OK(Sync::GetSyncDatasets(guid, id, workspace_, &stored));
  EXPECT_EQ(ViewsOf(stored), expected);
}

// The reverse of the test above: the generation goes to the replica and the layers keep -1.
TEST_F(SyncReplicaGeneration, GivesAParentPerReplicaItsServerGeneration) {
  IGPSyncReplicaPtr replica;
  ASSERT_OK(Generate(qeltReplicaRoleParent, qeltSyncModelPerReplica, qeltReplicaTargetTypeClient,
                     u"main.Town", &replica));
  EXPECT_EQ(NameOf(replica), u"main.Town");  // a parent's owner stays
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), kFirstGen);
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerSiblingGen), -1);
  const IGPSyncReplicaSettingsPtr settings(replica);
  int64_t local = 0;
  settings->get_LocalGen(1, &local);
  EXPECT_EQ(local, -1);
  // The tables here are plain ones without a flag of 0, so none counts as unflagged and the parent
  // gets the marker.
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_NoUnflaggedDatasets), -1);
  for (const DatasetView& view : ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)))
    EXPECT_EQ(view.layerServerGen, -1) << view;

  // A child whose other side is a client gets no marker; a model without generations none.
  ASSERT_OK(Generate(qeltReplicaRoleChild, qeltSyncModelNone, qeltReplicaTargetTypeClient, u"Town",
                     &replica));
  EXPECT_EQ(
      ValueOf(IGPSyncReplicaSettingsPtr(replica), &IGPSyncReplicaSettings::get_NoUnflaggedDatasets),
      0);
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), -1);
  for (const DatasetView& view : ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)))
    EXPECT_EQ(view.localGen, -1) << view;
}

TEST_F(SyncReplicaGeneration, HandsNothingOutOnFailure) {
  // Stays empty through the whole test, as no call here is meant to succeed; a half-made replica
  // handed out by a failing call would be seen by the checks on it.
  IGPSyncReplicaPtr replica;
  EXPECT_EQ(Generate(qeltReplicaRoleChild, qeltSyncModelPerLayer, qeltReplicaTargetTypeServer,
                     u"Town", nullptr),
            E_POINTER);
  EXPECT_EQ(Sync::GenerateSyncReplica(u"Town", workspace_, workspace_, nullptr, Mappings(), nullptr,
                                      0, 0, 0, 0, 0, qeltSyncModelPerLayer, qeltReplicaRoleChild,
                                      u"", u"", u"", qeltSyncDirectionUpload, &replica),
            E_INVALIDARG);
  // A child's dataset that the child workspace lacks.
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  mapping->putref_SourceObject(ObjectOf(IDatasetPtr(tables_[0]), &IDataset::get_FullName));
  // The child side looks datasets up by target name, and no table is called Elsewhere. Which error
  // comes out is left open; the test asks just for a failure and an empty replica.
  mapping->put_TargetName(u"Elsewhere");
  IEnumNameEditPtr(mappings)->Add(mapping);
  EXPECT_TRUE(FAILED(Sync::GenerateSyncReplica(
      u"Town", workspace_, workspace_, Description(qeltReplicaTargetTypeServer), mappings, nullptr,
      0, 0, 0, 0, 0, qeltSyncModelPerLayer, qeltReplicaRoleChild, u"", u"", u"",
      qeltSyncDirectionUpload, &replica)));
  EXPECT_FALSE(replica);

  // Over existing data: no out pointer, no description, no workspace to name the replica in.
  const auto overExistingData = [&](IWorkspace* workspace, IReplicaDescription* description,
                                    IGPSyncReplica** out) {
    // The workspace, the description and the out pointer vary; everything else stays the same, so
    // a failure comes from the one argument left out.
    return Sync::GenerateSyncReplicaForExistingData(
        u"Town", workspace, description, Mappings(), nullptr, 1, 2, 3, 4, nullptr, nullptr, nullptr,
        0, qeltSyncModelPerReplica, qeltReplicaRoleParent, u"", u"", u"", qeltSyncDirectionUpload,
        out);
  };
  const IReplicaDescriptionPtr description = Description(qeltReplicaTargetTypeServer);
  EXPECT_EQ(overExistingData(workspace_, description, nullptr), E_POINTER);
  EXPECT_EQ(overExistingData(workspace_, nullptr, &replica), E_INVALIDARG);
  EXPECT_TRUE(FAILED(overExistingData(nullptr, description, &replica)));
  EXPECT_FALSE(replica);
}

// A topology comes in only with a usable entry of the list of controllers, and then with its
// identity and its layer alone.
TEST_F(SyncReplicaGeneration, TakesATopologyOnlyWithAUsableEntryOfTheControllers) {
  const auto controllers = CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass);
  // One usable entry and two spoilt ones: NoLayer has layer -1 and NoText an empty layer text.
  // TOPO is written in capitals while the mapped topology is Topo, so the match must ignore case.
  for (const auto& [name, layer, text] :
       {std::tuple{u"TOPO", 5, u"Topology layer"}, std::tuple{u"NoLayer", -1, u"layer"},
        std::tuple{u"NoText", 6, u""}}) {
    const auto entry = CreateObject<IGPSyncDataset>(kGPSyncDatasetClass);
    entry->put_DatasetName(name);
    entry->put_DatasetType(qeltDTTopology);
    entry->put_LayerID(layer);
    entry->put_LayerText(text);
    ASSERT_OK(controllers->Add(entry));
  }
  const IEnumNameMappingPtr mappings = Mappings();
  int32_t id = 40;
  // Ids run from 40 in this order, which makes Topo 40. Unlisted is mapped but has no entry in the
  // list.
  for (const char16_t* name : {u"Topo", u"NoLayer", u"NoText", u"Unlisted"}) {
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(
        INamePtr(MakeObject<FlaggedName>(IDatasetPtr(MakeObject<Topology>(name, id++)))));
    mapping->put_TargetName(name);
    ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
  }
  IGPSyncReplicaPtr replica;
  ASSERT_OK(Sync::GenerateSyncReplica(
      u"Town", workspace_, workspace_, Description(qeltReplicaTargetTypeServer), mappings,
      controllers, 45000.25, 45001.5, kFirstGen, kSecondGen, 7, qeltSyncModelPerLayer,
      qeltReplicaRoleParent, u"", u"", u"", qeltSyncDirectionUpload, &replica));

  // Everything else stays as a new sync dataset has it.
  DatasetView topology = ViewsOf(ListOfOne(CreateObject<IGPSyncDataset>(kGPSyncDatasetClass)))[0];
  // From here the four fields that the topology does take are put over the blank view: name and id
  // from the topology itself, hence Topo and not TOPO, layer and text from the list.
  topology.name = u"Topo";
  topology.id = 40;
  topology.layer = 5;
  topology.layerText = u"Topology layer";
  const std::vector<DatasetView> views =
      ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets));
  // Parcels, Owners and Topo; the two spoilt entries and the unlisted topology bring nothing in,
  // and they don't make the call fail.
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].name, u"Parcels");
  EXPECT_EQ(views[1].name, u"Owners");
  EXPECT_EQ(views[2], topology);
  IGPSyncDatasetPtr added;
  ASSERT_OK(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)->get_Element(2, &added));
  // The type and the direction are not part of the view. The direction is compared with that of a
  // new dataset and not with the upload direction passed above, since a topology from the list
  // doesn't receive it.
  EXPECT_EQ(ValueOf(added, &IGPSyncDataset::get_DatasetType), qeltDTTopology);
  EXPECT_EQ(ValueOf(IGPSyncDatasetSettingsPtr(added), &IGPSyncDatasetSettings::get_SyncDirection),
            ValueOf(IGPSyncDatasetSettingsPtr(CreateObject<IGPSyncDataset>(kGPSyncDatasetClass)),
                    &IGPSyncDatasetSettings::get_SyncDirection));

  // Without a list of controllers no topology comes in.
  ASSERT_OK(Sync::GenerateSyncReplica(
      u"Town", workspace_, workspace_, Description(qeltReplicaTargetTypeServer), mappings, nullptr,
      45000.25, 45001.5, kFirstGen, kSecondGen, 7, qeltSyncModelPerLayer, qeltReplicaRoleParent,
      u"", u"", u"", qeltSyncDirectionUpload, &replica));
  // The four topologies are still mapped, so this shows that it is the list that lets one in.
  EXPECT_EQ(ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)).size(), 2u);
}

ILongArrayPtr Longs(std::initializer_list<int32_t> values) {
  const auto array = CreateObject<ILongArray>(kLongArrayClass);
  for (const int32_t value : values) array->Add(value);
  return array;
}

// LongLongs({}) gives an array of length 0, which is not the same as the nullptr passed for
// missing layers.
ILongLongArrayPtr LongLongs(std::initializer_list<int64_t> values) {
  const auto array = CreateObject<ILongLongArray>(kLongLongArrayClass);
  for (const int64_t value : values) array->Add(value);
  return array;
}

TEST_F(SyncReplicaGeneration, StartsOverExistingDataFromTheGenerationsGivenForEachLayer) {
  // The arrays are parallel. First case: Parcels is on layer 10, found at index 0 and again at
  // index 2, and the earlier one counts, giving 100 and 50 rather than 300 and 70. Owners on layer
  // 11 ends with -1 and 60, so an unset server generation does not hold back the sibling. Second
  // case: the arrays have 3, 3 and 2 entries and nothing is taken from them. Third case: there are
  // no layers at all.
  const struct {
    ILongArrayPtr layers;
    ILongLongArrayPtr serverGens, siblingGens;
    std::pair<int64_t, int64_t> parcels, owners;  // server and sibling generation of each
  } cases[] = {
      {Longs({10, 11, 10}),
       LongLongs({100, -1, 300}),
       LongLongs({50, 60, 70}),
       {100, 50},
       {-1, 60}},
      {Longs({10, 11, 12}), LongLongs({100, 200, 300}), LongLongs({50, 60}), {-1, -1}, {-1, -1}},
      {nullptr, LongLongs({}), LongLongs({}), {-1, -1}, {-1, -1}},
  };
  for (const auto& [layers, serverGens, siblingGens, parcels, owners] : cases) {
    IGPSyncReplicaPtr replica;
    ASSERT_OK(Sync::GenerateSyncReplicaForExistingData(
        u"Town", workspace_, Description(qeltReplicaTargetTypeClient), Mappings(), nullptr, 1, 2,
        kFirstGen, 5, layers, serverGens, siblingGens, 7, qeltSyncModelPerLayer,
        qeltReplicaRoleChild, u"", u"third", u"fourth", qeltSyncDirectionUpload, &replica));
    const std::vector<DatasetView> views =
        ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(std::pair(views[0].layerServerGen, views[0].layerSiblingGen), parcels);
    EXPECT_EQ(std::pair(views[1].layerServerGen, views[1].layerSiblingGen), owners);
    EXPECT_EQ(views[0].localGen, -1);
    // The kFirstGen passed for the whole replica is not used in the per-layer model, not even when
    // the arrays bring no generations.
    EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), -1);
    EXPECT_EQ(ValueOf(IGPSyncReplicaSettingsPtr(replica),
                      &IGPSyncReplicaSettings::get_NoUnflaggedDatasets),
              -1);
  }
}

TEST_F(SyncReplicaGeneration, SetsAGivenServerGenerationOverExistingDataOnlyAboveZero) {
  // A server generation of 0 leaves the replica at -1, while 9 is set. The sibling generation 3 is
  // taken with a server on the other side but not with a client, and -2 is not taken even with a
  // server. The first case also shows that the sibling does not depend on the server generation.
  const struct {
    int64_t serverGen, siblingGen;
    qeltReplicaTargetType target;
    int64_t expectedServer, expectedSibling;
  } cases[] = {
      {0, 3, qeltReplicaTargetTypeServer, -1, 3},
      {9, 3, qeltReplicaTargetTypeClient, 9, -1},
      {9, -2, qeltReplicaTargetTypeServer, 9, -1},
  };
  for (const auto& [serverGen, siblingGen, target, expectedServer, expectedSibling] : cases) {
    IGPSyncReplicaPtr replica;
    ASSERT_OK(Sync::GenerateSyncReplicaForExistingData(
        u"main.Town", workspace_, Description(target), Mappings(), nullptr, 1, 2, serverGen,
        siblingGen, nullptr, nullptr, nullptr, 7, qeltSyncModelPerReplica, qeltReplicaRoleChild,
        u"", u"", u"", qeltSyncDirectionUpload, &replica));
    EXPECT_EQ(NameOf(replica), u"main.Town");  // named as a parent's, whatever the role
    EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerGen), expectedServer);
    EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_ServerSiblingGen), expectedSibling);
    int64_t local = 0;
    IGPSyncReplicaSettingsPtr(replica)->get_LocalGen(1, &local);
    EXPECT_EQ(local, -1);
  }
}

TEST_F(SyncReplicaGeneration, MarksAReplicaOnlyWhenNoDatasetOfTheParentSideIsUnflagged) {
  // Reads as -1 when the marker is set and 0 when it is not.
  const auto markerOf = [](IGPSyncReplica* replica) {
    return ValueOf(IGPSyncReplicaSettingsPtr(replica),
                   &IGPSyncReplicaSettings::get_NoUnflaggedDatasets);
  };
  // The given flag goes to Deeds alone; Parcels and Owners stay plain tables. That leaves Deeds as
  // the dataset that decides the marker.
  const auto generate = [&](qeltReplicaRole role, qeltReplicaTargetType target, int16_t flag) {
    IGPSyncReplicaPtr replica;
    EXPECT_OK(Sync::GenerateSyncReplica(u"Town", workspace_, workspace_, Description(target),
                                        Mappings(flag), nullptr, 45000.25, 45001.5, kFirstGen,
                                        kSecondGen, 7, qeltSyncModelPerReplica, role, u"", u"", u"",
                                        qeltSyncDirectionUpload, &replica));
    return markerOf(replica);
  };
  // Deeds is not described, so it is left out of the replica, but it is counted all the same.
  EXPECT_EQ(generate(qeltReplicaRoleParent, qeltReplicaTargetTypeClient, 0), 0);
  // The same call with the flag at 1: now no dataset is unflagged, and the marker goes from 0 to
  // -1.
  EXPECT_EQ(generate(qeltReplicaRoleParent, qeltReplicaTargetTypeClient, 1), -1);
  // A child reads its datasets on the other side, where no flag is counted.
  EXPECT_EQ(generate(qeltReplicaRoleChild, qeltReplicaTargetTypeServer, 0), -1);

  // Over existing data the datasets are read as the parent's, whatever the role.
  for (const auto& [flag, marker] : {std::pair<int16_t, int32_t>{0, 0}, {1, -1}}) {
    IGPSyncReplicaPtr replica;
    // A child again, but here its flag counts: 0 leaves the marker unset, whereas the child
    // generated above got -1 with the same flag.
    ASSERT_OK(Sync::GenerateSyncReplicaForExistingData(
        u"Town", workspace_, Description(qeltReplicaTargetTypeClient), Mappings(flag), nullptr, 1,
        2, kFirstGen, 5, nullptr, LongLongs({}), LongLongs({}), 7, qeltSyncModelPerReplica,
        qeltReplicaRoleChild, u"", u"", u"", qeltSyncDirectionUpload, &replica));
    EXPECT_EQ(markerOf(replica), marker) << flag;
  }
}

/// A parcel dataset, which only a list of controller datasets brings into a sync replica.
class ParcelDataset final : public RefusesDataset<Implements<IDataset>> {
 public:
  // Gives a name and a type but no id, which is why its sync dataset is expected to have the id
  // -1.
  HRESULT get_Name(BSTR* name) override { return Answer(name, u"Fabric"); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTParcelDataset); }
};

TEST_F(SyncReplicaGeneration, TakesAControllerDatasetOnlyWithAUsableEntryOfTheList) {
  // An entry must fit the dataset's name, whatever the case, and its type. In the second case the
  // topology entry has the name but not the type, FABRIC on layer 8 fits, and the later Fabric on
  // 9 is passed over for it. The next three lists fail on an empty text, a layer of -1 and another
  // name. With no fitting entry, or no list, the controller stays out and the call still succeeds.
  const struct {
    IGPSyncDatasetsPtr list;
    std::optional<std::pair<int32_t, String>> layer;  // the controller's, when it comes in
  } cases[] = {
      {SyncDatasetList({{u"Fabric", qeltDTParcelDataset, 7, u"Parcel fabric"}}),
       std::pair{7, String(u"Parcel fabric")}},
      {SyncDatasetList({{u"Fabric", qeltDTTopology, 5, u"wrong type"},
                        {u"FABRIC", qeltDTParcelDataset, 8, u"first"},
                        {u"Fabric", qeltDTParcelDataset, 9, u"second"}}),
       std::pair{8, String(u"first")}},
      {SyncDatasetList({{u"Fabric", qeltDTParcelDataset, 7, u""}}), std::nullopt},
      {SyncDatasetList({{u"Fabric", qeltDTParcelDataset, -1, u"Parcel fabric"}}), std::nullopt},
      {SyncDatasetList({{u"Other", qeltDTParcelDataset, 7, u"Parcel fabric"}}), std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& [list, layer] : cases) {
    // Made anew for each case, since the Fabric mappings added below would otherwise pile up.
    const IEnumNameMappingPtr mappings = Mappings();
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(
        INamePtr(MakeObject<FlaggedName>(IDatasetPtr(MakeObject<ParcelDataset>()))));
    mapping->put_TargetName(u"Fabric");
    ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));

    // Over existing data a child takes the list as it is given, and its layers have generations
    // of their own, which a controller does not take.
    IGPSyncReplicaPtr replica;
    ASSERT_OK(Sync::GenerateSyncReplicaForExistingData(
        u"Town", workspace_, Description(qeltReplicaTargetTypeServer), mappings, list, 1, 2,
        kFirstGen, 5, Longs({7, 8, 10}), LongLongs({100, 200, 300}), LongLongs({50, 60, 70}), 7,
        qeltSyncModelPerLayer, qeltReplicaRoleChild, u"", u"", u"", qeltSyncDirectionUpload,
        &replica));
    const IGPSyncDatasetsPtr datasets = ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets);
    const std::vector<DatasetView> views = ViewsOf(datasets);
    ASSERT_EQ(views.size(), layer ? 3u : 2u);
    // Parcels is on layer 10, the third in the array, so it takes the third generation. This shows
    // that the arrays were in use.
    EXPECT_EQ(views[0].layerServerGen, 300);
    if (!layer) continue;
    // Layers 7 and 8, those of the two controllers that come in, stand in the arrays with
    // generations 100 and 200, yet the view must show -1 for both server and sibling generation.
    EXPECT_EQ(views[2], (DatasetView{u"Fabric",
                                     -1,
                                     layer->first,
                                     layer->second,
                                     -1,
                                     -1,
                                     -1,
                                     {0, 0, 0, 0},
                                     qeltRowsTypeAll}));
    IGPSyncDatasetPtr fabric;
    ASSERT_OK(datasets->get_Element(2, &fabric));
    EXPECT_EQ(ValueOf(fabric, &IGPSyncDataset::get_DatasetType), qeltDTParcelDataset);
    EXPECT_EQ(
        ValueOf(IGPSyncDatasetSettingsPtr(fabric), &IGPSyncDatasetSettings::get_SyncDirection),
        qeltSyncDirectionBidirectional);  // as made: none is given to a controller
  }
}

/// A dataset entry of a geoprocessing description, with what a sync dataset takes from it.
class DescribedEntry final
    : public Implements<IGPReplicaDataset, IGPReplicaDatasetLayer, IGPReplicaDatasetFlags,
                        IGPReplicaDatasetSyncValues> {
 public:
  DescribedEntry(TextView name, int32_t layer, qeltDatasetType type = qeltDTTable)
      : name_(name), layer_(layer), type_(type) {}

  HRESULT get_DatasetName(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_DatasetType(qeltDatasetType* type) override { return Answer(type, type_); }
  HRESULT get_RowsType(qeltRowsType* type) override { return Answer(type, qeltRowsTypeNone); }
  HRESULT get_LayerID(int32_t* id) override { return Answer(id, layer_); }
  // The 5 and 6 here and the 7 below become flags 1 to 3 of the sync dataset. Nothing here
  // supplies a fourth, which the tests expect as -1.
  HRESULT GetFlags(int16_t* first, int16_t* second) override {
    *first = 5;
    *second = 6;
    return S_OK;
  }
  // Built from the name as the description writes it, so a test can tell it from the table's own
  // spelling.
  HRESULT get_Text(BSTR* text) override { return Answer(text, u"from " + name_); }
  HRESULT get_Flag(int16_t* flag) override { return Answer(flag, int16_t(7)); }
  HRESULT get_RelationshipCode(int32_t* code) override { return Answer(code, 8); }

  HRESULT put_DatasetName(TextView) override { return E_NOTIMPL; }
  HRESULT put_DatasetType(qeltDatasetType) override { return E_NOTIMPL; }
  HRESULT get_DatasetID(int32_t*) override { return E_NOTIMPL; }
  HRESULT put_DatasetID(int32_t) override { return E_NOTIMPL; }
  HRESULT get_ParentOwner(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ParentOwner(TextView) override { return E_NOTIMPL; }
  HRESULT get_ParentDatabase(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ParentDatabase(TextView) override { return E_NOTIMPL; }
  HRESULT put_LayerID(int32_t) override { return E_NOTIMPL; }
  HRESULT get_UseGeometry(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_UseGeometry(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_IsPrivate(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsPrivate(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_RowsType(qeltRowsType) override { return E_NOTIMPL; }

 private:
  String name_;
  int32_t layer_;
  qeltDatasetType type_;
};

/// A description of the geoprocessing tools, with its datasets as definitions or as sync
/// datasets, or with neither.
class LayerDescription final
    : public Implements<IGPReplicaDescription, IGPReplicaDescriptionSettings,
                        IGPReplicaDescriptionSyncDatasets, ISyncDataOptionsImpl> {
 public:
  HRESULT get_ReplicaObject(IUnknown** object) override { return Answer(object, replicaObject); }
  HRESULT get_ReplicaCode(int32_t* code) override { return Answer(code, 31); }
  // Answers null until a test fills in definitions; on null the generator is expected to turn to
  // get_SyncDatasets.
  HRESULT get_ReplicaDatasets(IGPReplicaDatasets** datasets) override {
    return Answer(datasets, definitions);
  }
  HRESULT get_FirstDescriptionObject(IUnknown** object) override {
    return Answer(object, replicaObject);
  }
  HRESULT get_TargetType(qeltReplicaTargetType* type) override {
    return Answer(type, qeltReplicaTargetTypeServer);
  }
  HRESULT get_SyncDatasets(IGPSyncDatasets** datasets) override {
    return Answer(datasets, syncDatasets);
  }
  HRESULT get_SyncDataOptions(int64_t* options) override { return Answer(options, int64_t{0x5}); }
  HRESULT put_SyncDataOptions(int64_t) override { return E_NOTIMPL; }

  // Its kind does not matter: the test checks that an object arrives, not which.
  IUnknownPtr replicaObject = CreateObject<IUnknown>(kGPSyncDatasetsClass);
  IGPReplicaDatasetsPtr definitions;
  IGPSyncDatasetsPtr syncDatasets;
};

class LayerCentricGeneration : public SyncReplicaGeneration {
 protected:
  // Hides the Generate of the base fixture. When no mappings are given, the temporary list from
  // Mappings() lives until the end of the full expression, so its raw pointer stays good for the
  // whole call; storing that pointer in a local first would leave it dangling.
  HRESULT Generate(IGPReplicaDescription* description, IGPSyncReplica** replica,
                   IEnumNameMapping* mappings = nullptr) const {
    return Sync::GenerateLayerCentricSyncReplica(
        u"main.Town", workspace_, workspace_, description, mappings ? mappings : Mappings().Get(),
        45000.25, 45001.5, kFirstGen, kSecondGen, 7, qeltSyncModelPerLayer, qeltReplicaRoleParent,
        u"second", u"third", u"fourth", qeltSyncDirectionBidirectional,
        qeltAttachmentsSyncDirectionUpload, replica);
  }
};

TEST_F(LayerCentricGeneration, FollowsTheDescriptionsDefinitionsThatAreMapped) {
  const auto description = MakeObject<LayerDescription>();
  description->definitions = CreateObject<IGPReplicaDatasets>(kGPReplicaDatasetsClass);
  // In the description's order, not the mappings'; one that is not mapped is left out.
  for (const auto& [name, layer] :
       {std::pair{u"OWNERS", 21}, std::pair{u"Nowhere", 22}, std::pair{u"Parcels", 20}}) {
    ASSERT_OK(description->definitions->Add(
        IGPReplicaDatasetPtr(MakeObject<DescribedEntry>(name, layer))));
  }
  IGPSyncReplicaPtr replica;
  ASSERT_OK(Generate(IGPReplicaDescriptionPtr(description), &replica));

  const IGPSyncReplicaSettingsPtr settings(replica);
  EXPECT_EQ(NameOf(replica), u"main.Town");
  EXPECT_EQ(ValueOf(replica, &IGPSyncReplica::get_TargetType), qeltReplicaTargetTypeServer);
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_AttachmentsSyncDirection),
            qeltAttachmentsSyncDirectionUpload);
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_ReplicaCode), 31);
  // Not set on this route, although the same tables give a parent the marker in
  // GenerateSyncReplica.
  EXPECT_EQ(ValueOf(settings, &IGPSyncReplicaSettings::get_NoUnflaggedDatasets), 0);
  EXPECT_TRUE(ObjectOf(settings, &IGPSyncReplicaSettings::get_FirstDescriptionObject));
  // LayerDescription answers for the first object alone, and the second stays empty.
  EXPECT_FALSE(ObjectOf(settings, &IGPSyncReplicaSettings::get_SecondDescriptionObject));
  EXPECT_EQ(ValueOf(ISyncDataOptionsImplPtr(replica), &ISyncDataOptionsImpl::get_SyncDataOptions),
            0x5);
  const IGPSyncDatasetsPtr datasets = ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets);
  // Names come in the tables' spelling, Owners and not OWNERS, while the layers come from the
  // entries. The layer text is empty, since a definition offers none, and kSecondGen does not
  // arrive: the local generation stays at -1.
  const std::vector<DatasetView> expected = {
      {u"Owners", ids_[1], 21, u"", kFirstGen, 0, -1, {5, 6, 7, -1}, qeltRowsTypeNone},
      {u"Parcels", ids_[0], 20, u"", kFirstGen, 0, -1, {5, 6, 7, -1}, qeltRowsTypeNone},
  };
  EXPECT_EQ(ViewsOf(datasets), expected);
  IGPSyncDatasetPtr first;
  ASSERT_OK(datasets->get_Element(0, &first));
  // The text does keep the description's spelling, which shows it was taken from the entry.
  EXPECT_EQ(TextOf(IGPSyncDatasetSettingsPtr(first), &IGPSyncDatasetSettings::get_Text),
            u"from OWNERS");
  EXPECT_EQ(ValueOf(IGPSyncDatasetSettingsPtr(first), &IGPSyncDatasetSettings::get_SyncDirection),
            qeltSyncDirectionBidirectional);
}

TEST_F(LayerCentricGeneration, TakesSyncDatasetsWhenTheDescriptionHasNoDefinitions) {
  const auto description = MakeObject<LayerDescription>();
  // definitions is left null here; that is what makes the generator look at the sync datasets.
  description->syncDatasets = CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass);
  const auto entry = CreateObject<IGPSyncDataset>(kGPSyncDatasetClass);
  entry->put_DatasetName(u"Deeds");
  entry->put_DatasetType(qeltDTTable);
  entry->put_LayerID(4);
  entry->put_LayerText(u"Deed layer");
  const IGPSyncDatasetSettingsPtr values(entry);
  // Gives the flags 10, 20, 30 and 40. A sync dataset carries all four over, whereas a definition
  // supplies three.
  for (int32_t which = 1; which <= 4; ++which) values->put_Flag(which, int16_t(which * 10));
  values->put_RowsType(qeltRowsTypeFilter);
  ASSERT_OK(description->syncDatasets->Add(entry));

  IGPSyncReplicaPtr replica;
  ASSERT_OK(Generate(IGPReplicaDescriptionPtr(description), &replica));
  // The layer text is kept on this route, and the id is that of the Deeds table, as the entry was
  // given none.
  const std::vector<DatasetView> expected = {
      {u"Deeds", ids_[2], 4, u"Deed layer", kFirstGen, 0, -1, {10, 20, 30, 40}, qeltRowsTypeFilter},
  };
  EXPECT_EQ(ViewsOf(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)), expected);

  // Without either list nothing is made.
  description->syncDatasets = nullptr;
  // Both lists are null now. The variable came into this call from a successful one, so the check
  // that follows also shows that a failure leaves no replica in it.
  EXPECT_EQ(Generate(IGPReplicaDescriptionPtr(description), &replica), E_FAIL);
  EXPECT_FALSE(replica);
  EXPECT_EQ(Generate(nullptr, &replica), E_INVALIDARG);
  EXPECT_EQ(Generate(IGPReplicaDescriptionPtr(description), nullptr), E_POINTER);
}

// Without a list of controllers, a topology that the description and the mappings both hold is
// taken like any other dataset.
TEST_F(LayerCentricGeneration, TakesADescribedTopologyLikeAnyOtherDataset) {
  const auto description = MakeObject<LayerDescription>();
  description->definitions = CreateObject<IGPReplicaDatasets>(kGPReplicaDatasetsClass);
  ASSERT_OK(description->definitions->Add(
      IGPReplicaDatasetPtr(MakeObject<DescribedEntry>(u"topo", 23, qeltDTTopology))));
  // Of two mapped topologies whose names differ only in case, the later is taken.
  const IEnumNameMappingPtr mappings = Mappings();
  // Ids 40 and 41 tell the two apart. The rule is the reverse of the one for the controllers'
  // list, where the first entry that fits is taken.
  for (const auto& [name, id] : {std::pair{u"Topo", 40}, std::pair{u"TOPO", 41}}) {
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(INamePtr(MakeObject<TopologyName>(name, id)));
    mapping->put_TargetName(name);
    ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
  }

  IGPSyncReplicaPtr replica;
  ASSERT_OK(Generate(IGPReplicaDescriptionPtr(description), &replica, mappings));
  const IGPSyncDatasetsPtr datasets = ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets);
  // The three tables are mapped but not described, so they are left out and the list has one
  // entry. Unlike a topology from the controllers' list it gets the generation, the flags and,
  // checked below, the direction.
  EXPECT_EQ(ViewsOf(datasets),
            (std::vector<DatasetView>{
                {u"TOPO", 41, 23, u"", kFirstGen, 0, -1, {5, 6, 7, -1}, qeltRowsTypeNone}}));
  IGPSyncDatasetPtr topology;
  ASSERT_OK(datasets->get_Element(0, &topology));
  EXPECT_EQ(ValueOf(topology, &IGPSyncDataset::get_DatasetType), qeltDTTopology);
  EXPECT_EQ(
      ValueOf(IGPSyncDatasetSettingsPtr(topology), &IGPSyncDatasetSettings::get_SyncDirection),
      qeltSyncDirectionBidirectional);
}

TEST_F(LayerCentricGeneration, TakesOnlyRelationshipClassesThatKeepATable) {
  const auto keyed = [&](TextView name) {
    return workspace_.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"KEY", qeltFieldTypeInteger)}, kObjectClass);
  };
  const ITablePtr lands = keyed(u"Lands");
  const ITablePtr marks = keyed(u"Marks");
  IRelationshipClassPtr plain, bound;
  // One-to-many: the KEY columns of the two tables hold the link, so no table of its own is
  // needed.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Plain", IObjectClassPtr(lands), IObjectClassPtr(marks), u"to", u"from",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"KEY", {}, u"KEY", {}, &plain));
  // Many-to-many: the pairs are kept in a table of their own, with LAND_KEY and MARK_ID as its key
  // columns.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Bound", IObjectClassPtr(lands), IObjectClassPtr(marks), u"to", u"from",
      qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, nullptr,
      u"KEY", u"OBJECTID", u"LAND_KEY", u"MARK_ID", &bound));
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto description = MakeObject<LayerDescription>();
  description->definitions = CreateObject<IGPReplicaDatasets>(kGPReplicaDatasetsClass);
  // Both are mapped and described alike, so their kind alone can decide which comes in.
  for (const IRelationshipClassPtr& relationship : {plain, bound}) {
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(ObjectOf(IDatasetPtr(relationship), &IDataset::get_FullName));
    mapping->put_TargetName(NameOf(IDatasetPtr(relationship)));
    ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
    ASSERT_OK(description->definitions->Add(IGPReplicaDatasetPtr(MakeObject<DescribedEntry>(
        NameOf(IDatasetPtr(relationship)), 1, qeltDTRelationshipClass))));
  }
  IGPSyncReplicaPtr replica;
  ASSERT_OK(Generate(IGPReplicaDescriptionPtr(description), &replica, mappings));
  const IGPSyncDatasetsPtr datasets = ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets);
  ASSERT_EQ(ValueOf(datasets, &IGPSyncDatasets::get_Count), 1);
  IGPSyncDatasetPtr kept;
  ASSERT_OK(datasets->get_Element(0, &kept));
  EXPECT_EQ(TextOf(kept, &IGPSyncDataset::get_DatasetName), u"Bound");
  EXPECT_EQ(ValueOf(IGPSyncDatasetSettingsPtr(kept), &IGPSyncDatasetSettings::get_RelationshipCode),
            8);
}

TEST(SyncReplicaOverAFeatureDataset, KeepsItsClassesAndRelatedTableThroughReopening) {
  TempWorkspace workspace{SchemaForm::kCatalog};
  IFeatureDatasetPtr town;
  ASSERT_OK(workspace.Features()->CreateFeatureDataset(u"Town", MakeSpatialReference(4326), &town));
  std::vector<IDatasetPtr> members;
  // members keeps this order: index 0 is Parcels, which the relationship class and the layers
  // below count on.
  for (const auto& [name, shape] :
       {std::pair{u"Parcels", qeltGeometryPolygon}, std::pair{u"Roads", qeltGeometryPolyline}}) {
    IFeatureClassPtr made;
    ASSERT_OK(town->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger),
                    MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeGeometryField(u"SHAPE", shape, MakeSpatialReference(4326))}),
        nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &made));
    members.emplace_back(made);
  }
  const ITablePtr owners =
      workspace.CreateTable(u"Owners",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger),
                             MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
                            kObjectClass);
  IRelationshipClassPtr holdings;
  // One-to-many from Owners to Parcels over OKEY. It keeps no table, and this route takes it in
  // all the same, unlike the layer-centric one.
  ASSERT_OK(workspace.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(members[0]), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"OKEY", {}, &holdings));

  // The description names the classes, the table and the relationship class, each on a layer. The
  // replica is a child's: a parent's needs tables whose changes are tracked, which SQLite doesn't.
  const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
  // The position becomes the layer id: Parcels 0, Roads 1, Owners 2, Holdings 3.
  const std::vector<IDatasetPtr> described = {members[0], members[1], IDatasetPtr(owners),
                                              IDatasetPtr(holdings)};
  for (size_t i = 0; i < described.size(); ++i) {
    int32_t index = -1;
    ASSERT_OK(
        description->AddDataset(IDatasetNamePtr(ObjectOf(described[i], &IDataset::get_FullName)),
                                workspace.As<ISQLSyntax>(), &index));
    IReplicaDescriptionLayersPtr(description)
        ->SetDatasetLayer(index, int32_t(i), NameOf(described[i]) + u" layer", int16_t(0), 0);
  }
  // Holdings was added as a dataset above and is added as a relationship class here; the 77 comes
  // back as its relationship code.
  ASSERT_OK(description->AddRelationshipClass(
      IRelationshipClassNamePtr(ObjectOf(IDatasetPtr(holdings), &IDataset::get_FullName)),
      qeltRelExtractDirectionForward, 77));
  ASSERT_OK(description->SetRelationshipInfoByName(u"Holdings", u"Holdings", u"", u""));
  ISyncDataOptionsImplPtr(description)->put_SyncDataOptions(0x21);
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  // Holds the mappings of the classes inside Town; they hang below Town's mapping and are not in
  // the top list.
  const auto children = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  // Maps a dataset to its own name and returns the mapping, so that the call for Town can hang the
  // children on it.
  const auto map = [](IEnumNameMapping* list, IUnknown* dataset) {
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(ObjectOf(IDatasetPtr(dataset), &IDataset::get_FullName));
    mapping->put_TargetName(NameOf(IDatasetPtr(dataset)));
    EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
    return mapping;
  };
  // The list is still empty when it is attached and gets its two classes afterwards, so the
  // mapping has to refer to the list itself and not to a copy.
  map(mappings, town)->putref_Children(children);
  map(children, members[0]);
  map(children, members[1]);
  map(mappings, owners);
  map(mappings, holdings);

  IGPSyncReplicaPtr replica;
  ASSERT_OK(Sync::GenerateSyncReplica(
      u"Town_Sync", workspace, workspace, IReplicaDescriptionPtr(description), mappings, nullptr,
      45000.25, 45001.5, kFirstGen, kSecondGen, 0, qeltSyncModelPerLayer, qeltReplicaRoleChild, u"",
      u"", u"", qeltSyncDirectionBidirectional, &replica));
  // A child is given its GUID from outside, so the test sets one before it registers the replica.
  replica->put_ReplicaGuid(GuidToText(NewGuid()));
  using Entry = std::tuple<String, qeltDatasetType, int32_t, String, int32_t, int64_t, int64_t>;
  // Used on three lists: the one just generated, the one read by GUID and id after reopening, and
  // the one of the replica found by name. Comparing all three with the same expected list shows
  // that nothing is lost on either way back.
  const auto entries = [](IGPSyncDatasets* datasets) {
    std::vector<Entry> found;
    for (int32_t i = 0; i < ValueOf(datasets, &IGPSyncDatasets::get_Count); ++i) {
      IGPSyncDatasetPtr dataset;
      EXPECT_OK(datasets->get_Element(i, &dataset));
      const IGPSyncDatasetSettingsPtr settings(dataset);
      int64_t local = -9;
      settings->get_LocalGen(2, &local);
      found.emplace_back(TextOf(dataset, &IGPSyncDataset::get_DatasetName),
                         ValueOf(dataset, &IGPSyncDataset::get_DatasetType, qeltDTAny),
                         ValueOf(dataset, &IGPSyncDataset::get_LayerID, -9),
                         TextOf(dataset, &IGPSyncDataset::get_LayerText),
                         ValueOf(settings, &IGPSyncDatasetSettings::get_RelationshipCode, -9),
                         ValueOf(dataset, &IGPSyncDataset::get_LayerServerGen, int64_t{-9}), local);
    }
    return found;
  };
  // Children come before the feature dataset, which the description does not hold. Only the
  // relationship class has a relationship code.
  const std::vector<Entry> expected = {
      {u"Parcels", qeltDTFeatureClass, 0, u"Parcels layer", -1, kFirstGen, kSecondGen},
      {u"Roads", qeltDTFeatureClass, 1, u"Roads layer", -1, kFirstGen, kSecondGen},
      {u"Owners", qeltDTTable, 2, u"Owners layer", -1, kFirstGen, kSecondGen},
      {u"Holdings", qeltDTRelationshipClass, 3, u"Holdings layer", 77, kFirstGen, kSecondGen},
  };
  EXPECT_EQ(entries(ObjectOf(replica, &IGPSyncReplica::get_SyncDatasets)), expected);

  int32_t id = 0;
  ASSERT_OK(workspace.As<IWorkspaceReplicasAdminImpl>()->RegisterSyncReplica(replica, &id));
  const String guid = TextOf(replica, &IGPSyncReplica::get_ReplicaGuid);
  // After this, both lookups below must build their answers from the stored records.
  workspace.Reopen();
  IGPSyncDatasetsPtr stored;
  ASSERT_OK(Sync::GetSyncDatasets(guid, id, workspace, &stored));
  EXPECT_EQ(entries(stored), expected);
  IGPSyncReplicaPtr found;
  ASSERT_EQ(workspace.As<IWorkspaceReplicasImpl>()->get_SyncReplicaByName(u"Town_Sync", &found),
            S_OK);
  EXPECT_EQ(ValueOf(found, &IGPSyncReplica::get_SyncModel), qeltSyncModelPerLayer);
  EXPECT_EQ(ValueOf(ISyncDataOptionsImplPtr(found), &ISyncDataOptionsImpl::get_SyncDataOptions),
            0x21);
  EXPECT_EQ(entries(ObjectOf(found, &IGPSyncReplica::get_SyncDatasets)), expected);
}

}  // namespace
}  // namespace morvath
