#pragma once

// Thin topologies and geometric networks, derived from the library's base of network-like
// datasets. They stand in for the modules that implement them: each keeps what it was initialised
// with, makes one private table when it is new, and drops its record and table when deleted.

#include <string>
#include <tuple>
#include <vector>
#include "morvath/datasets/graph/graph.h"
#include "morvath/model/class_ids/datasets.h"

#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/topology/topology.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

/// What every double answers alike: the pure operations of the base.
template <class... Interfaces>
class GraphDouble : public Implements<Graph, Interfaces...> {
 public:
  using Implements<Graph, Interfaces...>::Implements;
  /// The interface that tells the kind of graph, the first listed.
  using Face = std::tuple_element_t<0, std::tuple<Interfaces...>>;

  /// Answers no `Face` while `faceless` is set, as a broken module might.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (faceless && iid == Face::kId) return ClearOut(object), E_NOINTERFACE;
    return Implements<Graph, Interfaces...>::InternalQueryInterface(iid, object);
  }
  static inline bool faceless = false;
  /// The objects of this kind that exist now.
  static inline int alive = 0;

  HRESULT CanDelete(VARIANT_BOOL* can) override { return this->CanDeleteCore(can); }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }
  HRESULT GetClassAt(int32_t position, IFeatureClass** featureClass) override {
    return this->get_Class(position, featureClass);
  }
  HRESULT GetClassById(int32_t classId, IFeatureClass** featureClass, int32_t) override {
    return this->get_ClassByID(classId, featureClass);
  }
  HRESULT DatabaseStateChanged() override { return S_OK; }
  /// Retires the object: the graph has moved, and is opened anew where it is now.
  HRESULT DeleteInMemoryInstance() override {
    this->deleted_ = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Synchronize(qeltMetadataSyncAction, int32_t) override { return E_NOTIMPL; }
  HRESULT get_IsArchiving(VARIANT_BOOL* value) override { return Answer(value, false); }
  HRESULT EnableArchiving(const VARIANT&, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT DisableArchiving(VARIANT_BOOL, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT MigrateGeometryStorage(TextView keyword) override {
    return this->MigrateGeometryStorageOfFeatureClasses(keyword);
  }
  HRESULT MigrateAttributeStorage(TextView keyword) override {
    return this->MigrateAttributeStorageOfFeatureClasses(keyword);
  }
  HRESULT MigrateRasterStorage(TextView keyword) override {
    return this->MigrateRasterStorageOfFeatureClasses(keyword);
  }
  HRESULT MigrateObjectID() override { return this->MigrateObjectIDOfFeatureClasses(); }
  HRESULT StartVersioning(VARIANT_BOOL) override {
    registered = true;
    return S_OK;
  }
  HRESULT StopVersioning(VARIANT_BOOL) override {
    registered = false;
    return S_OK;
  }
  HRESULT GetRegistrationInfo(VARIANT_BOOL* value, VARIANT_BOOL* movesEditsToBase) override {
    if (movesEditsToBase) *movesEditsToBase = VARIANT_FALSE;
    return Answer(value, registered);
  }

  /// Removes the row of the older tables, or the catalog item.
  HRESULT DeleteMetadata() override;
  /// Drops the private table.
  HRESULT DeleteSelf() override;

  void AddMember(int32_t classId) { this->memberClasses_.push_back({.classId = classId}); }
  IUnknown* FeatureDataset() const { return this->featureDataset_; }
  IUnknown* Owner() const { return this->ownerUnknown_; }
  const String& Name() const { return this->name_; }
  /// The table that the graph makes when it is new.
  String PrivateTable() const;

  bool registered = false;

 protected:
  /// Counts the object among those alive from its making to its end.
  struct LiveCount {
    LiveCount() { ++alive; }
    ~LiveCount() { --alive; }
    LiveCount(const LiveCount&) = delete;
    LiveCount& operator=(const LiveCount&) = delete;
  } liveCount_;

  /// Keeps the identity that the feature dataset gives, and attaches to it.
  HRESULT Attach(IFeatureDataset* dataset, int32_t id, const GUID& catalogId, TextView name,
                 bool isNew);
  virtual TextView SystemTable() const = 0;
  virtual TextView IdColumn() const = 0;
  virtual TextView PrivatePrefix() const = 0;
};

/// Writes down what its feature dataset asks of its edit session.
class TopologyDouble final : public GraphDouble<ITopology, ITopologyImpl, IDatasetEditImpl> {
 public:
  TopologyDouble() : GraphDouble(qeltDTTopology, nullptr) {}

  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTTopology); }
  HRESULT get_TopologyID(int32_t* id) override { return Answer(id, secondId_); }
  HRESULT get_ClusterTolerance(double* tolerance) override {
    return Answer(tolerance, clusterTolerance);
  }
  HRESULT get_ZClusterTolerance(double* tolerance) override {
    return Answer(tolerance, zClusterTolerance);
  }
  HRESULT get_MaximumGeneratedErrorCount(int32_t* count) override {
    return Answer(count, maximumGeneratedErrorCount);
  }
  HRESULT Init(IFeatureDataset* dataset, int32_t datasetId, const GUID& catalogId,
               int32_t topologyId, TextView name, double clusterTolerance, double zClusterTolerance,
               int32_t maximumGeneratedErrorCount, IPolygon* trustedArea,
               VARIANT_BOOL nothingTrusted, VARIANT_BOOL isNew, TextView configKeyword,
               VARIANT_BOOL managesDirtyAreas) override;
  HRESULT ConnectClass(IFeatureClass* featureClass) override;
  HRESULT get_NothingTrusted(VARIANT_BOOL* value) override { return Answer(value, false); }
  HRESULT get_TrustedArea(IPolygon** area) override { return ClearOut(area); }
  HRESULT get_ConfigurationKeyword(BSTR* keyword) override { return Answer(keyword, String()); }

  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override { return Answer(editing, beingEdited); }
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override {
    beingEdited = true;
    return Note("StartEditing(" + std::to_string(withUndoRedo) + ")");
  }
  HRESULT StopEditing(VARIANT_BOOL save) override {
    beingEdited = false;
    return Note("StopEditing(" + std::to_string(save) + ")");
  }
  HRESULT FlushEdits() override { return Note("FlushEdits"); }
  HRESULT StartEditOperation() override { return Note("StartEditOperation"); }
  HRESULT StopEditOperation_FlushChanges() override { return Note("StopEditOperation"); }
  HRESULT StopEditOperation() override { return Note("StopEditOperation"); }
  HRESULT AbortEditOperation() override { return Note("AbortEditOperation"); }
  HRESULT HasUndos(VARIANT_BOOL* value) override { return Answer(value, false); }
  HRESULT UndoEditOperation() override { return Note("UndoEditOperation"); }
  HRESULT HasRedos(VARIANT_BOOL* value) override { return Answer(value, false); }
  HRESULT RedoEditOperation() override { return Note("RedoEditOperation"); }
  HRESULT DisableUndoRedo() override { return Note("DisableUndoRedo"); }
  HRESULT EnableUndoRedo() override { return Note("EnableUndoRedo"); }

  double clusterTolerance = 0;
  double zClusterTolerance = -1;
  int32_t maximumGeneratedErrorCount = -1;
  bool managesDirtyAreas = false;
  bool beingEdited = false;
  std::vector<std::string> editLog;
  /// Set to make the next initialisation fail.
  static inline HRESULT failNextInit = S_OK;

 protected:
  TextView SystemTable() const override;
  TextView IdColumn() const override;
  TextView PrivatePrefix() const override { return u"T"; }

 private:
  HRESULT Note(std::string call) {
    editLog.push_back(std::move(call));
    return S_OK;
  }
};

class GeometricNetworkDouble final
    : public GraphDouble<IGeometricNetwork, IGeometricNetworkInit, IGeometricNetworkImpl> {
 public:
  GeometricNetworkDouble() : GraphDouble(qeltDTGeometricNetwork, nullptr) {}

  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTGeometricNetwork); }
  HRESULT get_Network(INetwork**) override { return E_NOTIMPL; }
  HRESULT Init(IFeatureDataset* dataset, int32_t id, const GUID& catalogId, TextView name,
               IDELogicalNetwork* definition, VARIANT_BOOL isNew, TextView configKeyword,
               int32_t options, VARIANT_BOOL snapping) override;
  HRESULT get_DensifyTolerance(double* tolerance) override { return Answer(tolerance, 0.0); }
  HRESULT ConnectClass(IFeatureClass* featureClass) override;
  HRESULT SpatialReferenceChanged(ISpatialReference*) override { return S_OK; }

  int32_t options = 0;
  VARIANT_BOOL snapping = VARIANT_FALSE;
  /// A failure that the next initialisation reports, with the description "cannot build".
  static inline HRESULT failNextInit = S_OK;

 protected:
  TextView SystemTable() const override;
  TextView IdColumn() const override;
  TextView PrivatePrefix() const override { return u"N"; }
};

/// Registers both doubles under the class ids of the real objects for as long as it lives.
struct GraphDoubles {
  ClassRegistration topologies = RegisterClass<TopologyDouble>(kTopologyClass);
  ClassRegistration networks = RegisterClass<GeometricNetworkDouble>(kGeometricNetworkClass);
};

}  // namespace morvath
