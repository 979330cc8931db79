/*
 * Implements the dataset record that a workspace lists for a replica and the list object that
 * carries dataset definitions, and registers both together with the definition class from the
 * header. Each object keeps its values in a plain state struct, and its getters and setters work
 * directly on that struct. The struct's Members table pairs each field with the name it is stored
 * under. A field left out of the table is not stored, so a new field needs an entry there as well
 * as its accessors. The list shares the definitions it is given and does not copy them.
 */
#include "morvath/components/replicas/replica_datasets.h"

#include "morvath/model/replicas/replica_dataset.h"

namespace morvath {
namespace {

// Unlike the definition's state in the header, this one knows the replica it belongs to by id, and
// it has none of the fields for row selection, queries or synchronization.
struct ReplicaDatasetState {
  String name;
  qeltDatasetType type = qeltDTAny;
  // The ids start at -1, so a record that has not been filled does not read as id 0.
  int32_t datasetId = -1;
  int32_t replicaId = -1;
  String parentOwner;
  String parentDatabase;
  String targetName;
  int32_t layerId = -1;
  bool useGeometry = false;
  bool isPrivate = false;

  // The texts are the stored names and need not match the field names: the field type is stored as
  // DatasetType. Changing a text changes the stored form.
  static constexpr auto Members() {
    using S = ReplicaDatasetState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"DatasetType", &S::type},
                      Member{u"DatasetID", &S::datasetId},
                      Member{u"ReplicaID", &S::replicaId},
                      Member{u"ParentOwner", &S::parentOwner},
                      Member{u"ParentDatabase", &S::parentDatabase},
                      Member{u"TargetName", &S::targetName},
                      Member{u"LayerID", &S::layerId},
                      Member{u"UseGeometry", &S::useGeometry},
                      Member{u"IsPrivate", &S::isPrivate}};
  }
};

/// A dataset of a replica as a workspace lists it.
class ReplicaDataset final
    : public ValueObject<ReplicaDataset, ReplicaDatasetState, IReplicaDataset, IReplicaDatasetEdit,
                         IReplicaDatasetTarget, IReplicaDatasetLayer> {
 public:
  static constexpr GUID kClassId = kReplicaDatasetClass;
  static constexpr TextView kTypeName = u"ReplicaDataset";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, state_.type); }
  HRESULT put_Type(qeltDatasetType type) override { return Keep(state_.type, type); }
  HRESULT get_DatasetID(int32_t* id) override { return Answer(id, state_.datasetId); }
  HRESULT put_DatasetID(int32_t id) override { return Keep(state_.datasetId, id); }
  HRESULT get_ReplicaID(int32_t* id) override { return Answer(id, state_.replicaId); }
  HRESULT put_ReplicaID(int32_t id) override { return Keep(state_.replicaId, id); }
  HRESULT get_ParentOwner(BSTR* owner) override { return Answer(owner, state_.parentOwner); }
  HRESULT put_ParentOwner(TextView owner) override { return Keep(state_.parentOwner, owner); }
  HRESULT get_ParentDatabase(BSTR* database) override {
    return Answer(database, state_.parentDatabase);
  }
  HRESULT put_ParentDatabase(TextView database) override {
    return Keep(state_.parentDatabase, database);
  }
  HRESULT get_TargetName(BSTR* name) override { return Answer(name, state_.targetName); }
  HRESULT put_TargetName(TextView name) override { return Keep(state_.targetName, name); }
  HRESULT get_LayerID(int32_t* id) override { return Answer(id, state_.layerId); }
  HRESULT put_LayerID(int32_t id) override { return Keep(state_.layerId, id); }
  HRESULT get_UseGeometry(VARIANT_BOOL* value) override {
    return Answer(value, state_.useGeometry);
  }
  HRESULT put_UseGeometry(VARIANT_BOOL value) override { return Keep(state_.useGeometry, !!value); }
  HRESULT get_IsPrivate(VARIANT_BOOL* value) override { return Answer(value, state_.isPrivate); }
  HRESULT put_IsPrivate(VARIANT_BOOL value) override { return Keep(state_.isPrivate, !!value); }
};

// One member stands for the whole vector, under the name of a single element.
struct GPReplicaDatasetsState {
  std::vector<IGPReplicaDatasetPtr> elements;

  static constexpr auto Members() {
    return std::tuple{Member{u"GPReplicaDataset", &GPReplicaDatasetsState::elements}};
  }
};

class GPReplicaDatasets final
    : public ValueObject<GPReplicaDatasets, GPReplicaDatasetsState, IGPReplicaDatasets> {
 public:
  static constexpr GUID kClassId = kGPReplicaDatasetsClass;
  static constexpr TextView kTypeName = u"ArrayOfGPReplicaDataset";

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, state_.elements); }
  // Positions count from zero, in the order in which the datasets were added.
  HRESULT get_Element(int32_t index, IGPReplicaDataset** dataset) override {
    return AnswerAt(dataset, state_.elements, index);
  }
  // Holds the caller's object itself, so a later change to the dataset shows in the list too. Null
  // is refused, while a dataset that is already in the list is added again.
  HRESULT Add(IGPReplicaDataset* dataset) override {
    if (!dataset) return E_POINTER;
    state_.elements.emplace_back(dataset);
    return S_OK;
  }
};

const ValueClassRegistration<ReplicaDataset> kReplicaDatasetRegistered;
// The class is defined in the header, but registered here, so that a source that includes the
// header does not register it once more.
const ValueClassRegistration<GPReplicaDataset> kGPReplicaDatasetRegistered;
const ValueClassRegistration<GPReplicaDatasets> kGPReplicaDatasetsRegistered;

}  // namespace
}  // namespace morvath
