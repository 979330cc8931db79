#pragma once

// The datasets of a replica, in the two forms: the replica dataset that a workspace hands out, and
// the definition that a replica description and a catalog item keep.

#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/values/id_sets.h"

namespace morvath {

struct GPReplicaDatasetState {
  String name;
  qeltDatasetType type = qeltDTAny;
  int32_t datasetId = -1;
  String parentOwner;
  String parentDatabase;
  String targetName;
  int32_t layerId = -1;
  bool useGeometry = false;
  bool isPrivate = false;
  // What a replica description keeps of the dataset.
  String table;
  bool useSelection = false;
  bool useDefinitionQuery = false;
  String definitionQuery;
  qeltRowsType rowsType = qeltRowsTypeAll;
  IFIDSetPtr selection;
  bool excluded = false;
  // What a sync replica made from the description takes of the dataset.
  String layerText;
  int16_t layerFlag = 0;
  int32_t layerValue = 0;
  int16_t syncFlag = 0;
  String syncText;
  int32_t setting = 0;
  // The name object a description was given for the dataset, held so that the dataset can be
  // opened through it; it is not stored, and a description read back makes names of its own.
  IDatasetNamePtr sourceName;

  static constexpr auto Members() {
    using S = GPReplicaDatasetState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"DatasetType", &S::type},
                      Member{u"DatasetID", &S::datasetId},
                      Member{u"ParentOwner", &S::parentOwner},
                      Member{u"ParentDatabase", &S::parentDatabase},
                      Member{u"TargetName", &S::targetName},
                      Member{u"LayerID", &S::layerId},
                      Member{u"UseGeometry", &S::useGeometry},
                      Member{u"IsPrivate", &S::isPrivate},
                      Member{u"TableName", &S::table},
                      Member{u"UseSelection", &S::useSelection},
                      Member{u"UseDefinitionQuery", &S::useDefinitionQuery},
                      Member{u"DefinitionQuery", &S::definitionQuery},
                      Member{u"RowsType", &S::rowsType},
                      Member{u"Selection", &S::selection},
                      Member{u"IsExcluded", &S::excluded},
                      Member{u"LayerText", &S::layerText},
                      Member{u"LayerFlag", &S::layerFlag},
                      Member{u"LayerValue", &S::layerValue},
                      Member{u"SyncFlag", &S::syncFlag},
                      Member{u"SyncText", &S::syncText},
                      Member{u"Setting", &S::setting}};
  }
};

/// A dataset as the definition of a replica keeps it.
class GPReplicaDataset final : public ValueObject<GPReplicaDataset, GPReplicaDatasetState,
                                                  IGPReplicaDataset, IGPReplicaDatasetTarget> {
 public:
  static constexpr GUID kClassId = kGPReplicaDatasetClass;
  static constexpr TextView kTypeName = u"GPReplicaDataset";

  HRESULT get_DatasetName(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_DatasetName(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_DatasetType(qeltDatasetType* type) override { return Answer(type, state_.type); }
  HRESULT put_DatasetType(qeltDatasetType type) override { return Keep(state_.type, type); }
  HRESULT get_DatasetID(int32_t* id) override { return Answer(id, state_.datasetId); }
  HRESULT put_DatasetID(int32_t id) override { return Keep(state_.datasetId, id); }
  HRESULT get_ParentOwner(BSTR* owner) override { return Answer(owner, state_.parentOwner); }
  HRESULT put_ParentOwner(TextView owner) override { return Keep(state_.parentOwner, owner); }
  HRESULT get_ParentDatabase(BSTR* database) override {
    return Answer(database, state_.parentDatabase);
  }
  HRESULT put_ParentDatabase(TextView database) override {
    return Keep(state_.parentDatabase, database);
  }
  HRESULT get_LayerID(int32_t* id) override { return Answer(id, state_.layerId); }
  HRESULT put_LayerID(int32_t id) override { return Keep(state_.layerId, id); }
  HRESULT get_UseGeometry(VARIANT_BOOL* value) override {
    return Answer(value, state_.useGeometry);
  }
  HRESULT put_UseGeometry(VARIANT_BOOL value) override { return Keep(state_.useGeometry, !!value); }
  HRESULT get_IsPrivate(VARIANT_BOOL* value) override { return Answer(value, state_.isPrivate); }
  HRESULT put_IsPrivate(VARIANT_BOOL value) override { return Keep(state_.isPrivate, !!value); }
  HRESULT get_RowsType(qeltRowsType* type) override { return Answer(type, state_.rowsType); }
  HRESULT put_RowsType(qeltRowsType type) override { return Keep(state_.rowsType, type); }
  HRESULT get_TargetName(BSTR* name) override { return Answer(name, state_.targetName); }
  HRESULT put_TargetName(TextView name) override { return Keep(state_.targetName, name); }

  /// For the description, which keeps its per-dataset values here.
  GPReplicaDatasetState& State() { return state_; }
};

}  // namespace morvath
