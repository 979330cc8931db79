// A replica kept for synchronisation through a service, and its datasets, as the item catalog
// keeps them.

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/replicas/replica_definitions.h"

namespace morvath {
namespace {

struct SyncDatasetState {
  String name;
  qeltDatasetType type = qeltDTAny;
  int32_t layerId = -1;
  int32_t datasetId = -1;
  int64_t layerServerGen = -1;
  int64_t layerServerSiblingGen = -1;
  String layerText;

  static constexpr auto Members() {
    using S = SyncDatasetState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"DatasetType", &S::type},
                      Member{u"LayerID", &S::layerId},
                      Member{u"DatasetID", &S::datasetId},
                      Member{u"LayerServerGen", &S::layerServerGen},
                      Member{u"LayerServerSibGen", &S::layerServerSiblingGen},
                      Member{u"LayerText", &S::layerText}};
  }
};

class GPSyncDataset final : public ValueObject<GPSyncDataset, SyncDatasetState, IGPSyncDataset> {
 public:
  static constexpr GUID kClassId = kGPSyncDatasetClass;
  static constexpr TextView kTypeName = u"GPSyncDataset";

  HRESULT get_DatasetName(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_DatasetName(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_DatasetType(qeltDatasetType* type) override { return Answer(type, state_.type); }
  HRESULT put_DatasetType(qeltDatasetType type) override { return Keep(state_.type, type); }
  HRESULT get_LayerID(int32_t* id) override { return Answer(id, state_.layerId); }
  HRESULT put_LayerID(int32_t id) override { return Keep(state_.layerId, id); }
  HRESULT get_DatasetID(int32_t* id) override { return Answer(id, state_.datasetId); }
  HRESULT put_DatasetID(int32_t id) override { return Keep(state_.datasetId, id); }
  HRESULT get_LayerText(BSTR* text) override { return Answer(text, state_.layerText); }
  HRESULT put_LayerText(TextView text) override { return Keep(state_.layerText, text); }
  HRESULT get_LayerServerGen(int64_t* gen) override { return Answer(gen, state_.layerServerGen); }
  HRESULT put_LayerServerGen(int64_t gen) override { return Keep(state_.layerServerGen, gen); }
  HRESULT get_LayerServerSiblingGen(int64_t* gen) override {
    return Answer(gen, state_.layerServerSiblingGen);
  }
  HRESULT put_LayerServerSiblingGen(int64_t gen) override {
    return Keep(state_.layerServerSiblingGen, gen);
  }
};

struct SyncDatasetsState {
  std::vector<IGPSyncDatasetPtr> elements;

  static constexpr auto Members() {
    return std::tuple{Member{u"GPSyncDataset", &SyncDatasetsState::elements}};
  }
};

class GPSyncDatasets final
    : public ValueObject<GPSyncDatasets, SyncDatasetsState, IGPSyncDatasets> {
 public:
  static constexpr GUID kClassId = kGPSyncDatasetsClass;
  static constexpr TextView kTypeName = u"ArrayOfGPSyncDataset";

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, state_.elements); }
  HRESULT get_Element(int32_t index, IGPSyncDataset** dataset) override {
    return AnswerAt(dataset, state_.elements, index);
  }
  HRESULT Add(IGPSyncDataset* dataset) override {
    if (!dataset) return E_POINTER;
    state_.elements.emplace_back(dataset);
    return S_OK;
  }
};

struct SyncReplicaState {
  String name;
  int32_t id = -1;
  String guid;
  qeltReplicaRole role = qeltReplicaRoleChild;
  qeltSyncModel syncModel = qeltSyncModelPerReplica;
  bool tracksChanges = false;
  IGPSyncDatasetsPtr datasets;
  String itemInfo1;
  String itemInfo2;
  qeltReplicaTargetType targetType = qeltReplicaTargetTypeUndefined;
  int64_t serverGen = -1;
  int64_t serverSiblingGen = -1;

  static constexpr auto Members() {
    using S = SyncReplicaState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"ID", &S::id},
                      Member{u"ReplicaID", &S::guid},
                      Member{u"Role", &S::role},
                      Member{u"SyncModel", &S::syncModel},
                      Member{u"TracksChanges", &S::tracksChanges},
                      Member{u"SyncDatasets", &S::datasets},
                      Member{u"ItemInfo1", &S::itemInfo1},
                      Member{u"ItemInfo2", &S::itemInfo2},
                      Member{u"TargetType", &S::targetType},
                      Member{u"ServerGen", &S::serverGen},
                      Member{u"ServerSibGen", &S::serverSiblingGen}};
  }
};

class GPSyncReplica final : public ValueObject<GPSyncReplica, SyncReplicaState, IGPSyncReplica> {
 public:
  static constexpr GUID kClassId = kGPSyncReplicaClass;
  static constexpr TextView kTypeName = u"GPSyncReplica";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_ReplicaGuid(BSTR* guid) override { return Answer(guid, state_.guid); }
  HRESULT put_ReplicaGuid(TextView guid) override { return Keep(state_.guid, guid); }
  HRESULT get_Role(qeltReplicaRole* role) override { return Answer(role, state_.role); }
  HRESULT put_Role(qeltReplicaRole role) override { return Keep(state_.role, role); }
  HRESULT get_SyncModel(qeltSyncModel* model) override { return Answer(model, state_.syncModel); }
  HRESULT put_SyncModel(qeltSyncModel model) override { return Keep(state_.syncModel, model); }
  HRESULT get_TracksChanges(VARIANT_BOOL* tracks) override {
    return Answer(tracks, state_.tracksChanges);
  }
  HRESULT put_TracksChanges(VARIANT_BOOL tracks) override {
    return Keep(state_.tracksChanges, !!tracks);
  }
  HRESULT get_SyncDatasets(IGPSyncDatasets** datasets) override {
    return Answer(datasets, state_.datasets);
  }
  HRESULT putref_SyncDatasets(IGPSyncDatasets* datasets) override {
    return Keep(state_.datasets, datasets);
  }
  HRESULT get_ItemInfo(BSTR* first, BSTR* second) override {
    RETURN_IF_FAILED(ClearOut(first, second));
    RETURN_IF_FAILED(Answer(first, state_.itemInfo1));
    return Answer(second, state_.itemInfo2);
  }
  HRESULT put_ItemInfo(TextView first, TextView second) override {
    state_.itemInfo1 = first;
    state_.itemInfo2 = second;
    return S_OK;
  }
  HRESULT get_TargetType(qeltReplicaTargetType* type) override {
    return Answer(type, state_.targetType);
  }
  HRESULT put_TargetType(qeltReplicaTargetType type) override {
    return Keep(state_.targetType, type);
  }
  HRESULT get_ServerGen(int64_t* gen) override { return Answer(gen, state_.serverGen); }
  HRESULT put_ServerGen(int64_t gen) override { return Keep(state_.serverGen, gen); }
  HRESULT get_ServerSiblingGen(int64_t* gen) override {
    return Answer(gen, state_.serverSiblingGen);
  }
  HRESULT put_ServerSiblingGen(int64_t gen) override { return Keep(state_.serverSiblingGen, gen); }
};

const ValueClassRegistration<GPSyncDataset> kSyncDatasetRegistered;
const ValueClassRegistration<GPSyncDatasets> kSyncDatasetsRegistered;
const ValueClassRegistration<GPSyncReplica> kSyncReplicaRegistered;

}  // namespace
}  // namespace morvath
