// What a feature dataset knows of itself and its members, so that it can be opened again without
// reading the system tables.

#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

// One interface fills the record and the other answers from it, with no access to a database. The
// three lists only grow, and an entry's index is its place in the order of adding, counted from 0.
class FeatureDatasetRecord final
    : public Implements<IFeatureDatasetRecord, IFeatureDatasetRecordEdit> {
 public:
  HRESULT get_ID(int32_t* id) override { return Answer(id, id_); }
  HRESULT get_SRID(int32_t* srid) override { return Answer(srid, srid_); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_CatalogID(GUID* id) override { return Answer(id, catalogId_); }
  HRESULT get_CatalogDefinition(IDataElement** definition) override {
    return Answer(definition, definition_);
  }

  HRESULT get_ClassCount(int32_t* count) override { return AnswerCount(count, classes_); }
  HRESULT GetClass(int32_t index, int32_t* id, BSTR* name) override {
    if (!HasIndex(classes_, index)) return E_INVALIDARG;
    // A failure after the id has been written leaves it written, so the outputs count only when
    // the whole call succeeds.
    RETURN_IF_FAILED(Answer(id, classes_[index].id));
    return Answer(name, classes_[index].name);
  }

  HRESULT get_GeometricNetworkCount(int32_t* count) override {
    return AnswerCount(count, networks_);
  }
  HRESULT GetGeometricNetwork(int32_t index, int32_t* id, BSTR* name, GUID* catalogId) override {
    if (!HasIndex(networks_, index)) return E_INVALIDARG;
    RETURN_IF_FAILED(Answer(id, networks_[index].id));
    // The catalog id is answered ahead of the name, against the order of the parameters. The name
    // is a string that the caller must free, and coming last, it can't be followed by a failure.
    RETURN_IF_FAILED(Answer(catalogId, networks_[index].catalogId));
    return Answer(name, networks_[index].name);
  }

  HRESULT get_TopologyCount(int32_t* count) override { return AnswerCount(count, topologies_); }
  HRESULT GetTopology(int32_t index, BSTR* name, TopologyProperties* properties) override {
    if (!HasIndex(topologies_, index)) return E_INVALIDARG;
    // Tested here because the structure is assigned directly and not through Answer.
    if (!properties) return E_POINTER;
    *properties = topologies_[index].properties;
    return Answer(name, topologies_[index].name);
  }

  HRESULT put_ID(int32_t id) override { return Keep(id_, id); }
  HRESULT put_Name(TextView name) override { return Keep(name_, name); }
  // The only way to set either value, so the number and the object change together. No check is
  // made that they belong together.
  HRESULT SetSpatialReference(int32_t srid, ISpatialReference* spatialReference) override {
    srid_ = srid;
    spatialReference_ = spatialReference;
    return S_OK;
  }
  HRESULT put_CatalogID(const GUID& id) override { return Keep(catalogId_, id); }
  // Keeps a reference to the caller's object, which get_CatalogDefinition hands out again, so
  // later changes to that object show through the record.
  HRESULT putref_CatalogDefinition(IDataElement* definition) override {
    return Keep(definition_, definition);
  }
  // Nothing looks for duplicates: adding the same id twice gives two entries and a count of 2.
  HRESULT AddClass(int32_t id, TextView name) override {
    classes_.push_back({id, String(name)});
    return S_OK;
  }
  HRESULT AddGeometricNetwork(int32_t id, TextView name, const GUID& catalogId) override {
    networks_.push_back({id, String(name), catalogId});
    return S_OK;
  }
  // Takes no id, unlike the other two; a reader tells topologies apart by name or properties.
  HRESULT AddTopology(TextView name, const TopologyProperties& properties) override {
    topologies_.push_back({String(name), properties});
    return S_OK;
  }

 private:
  // The Add methods fill this structure and the two below by position, so reordering the fields
  // means changing those calls too.
  struct Class {
    int32_t id;
    String name;
  };
  struct Network {
    int32_t id;
    String name;
    GUID catalogId;
  };
  struct Topology {
    String name;
    TopologyProperties properties;
  };

  // Stays -1 until set, which keeps an unset id apart from an id of 0. The same holds for the
  // spatial reference number below.
  int32_t id_ = -1;
  int32_t srid_ = -1;
  String name_;
  // All zeros until put_CatalogID is called.
  GUID catalogId_ = {};
  IDataElementPtr definition_;
  ISpatialReferencePtr spatialReference_;
  std::vector<Class> classes_;
  std::vector<Network> networks_;
  std::vector<Topology> topologies_;
};

const auto kRegistered = RegisterClass<FeatureDatasetRecord>(kFeatureDatasetRecordClass);

}  // namespace
}  // namespace morvath
