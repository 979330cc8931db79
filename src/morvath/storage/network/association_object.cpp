// An association of a utility network as an object to be shown, which the library makes by class
// id for the associations of the features in an extent.

#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"

namespace morvath::network {
namespace {

// A plain holder of values: the setters accept whatever they are given, without checks or links
// between the properties, and the getters hand it back. A new object therefore answers with the
// defaults below until its maker has filled it in.
class AssociationObject final : public Implements<IUtilityNetworkAssociation> {
 public:
  HRESULT get_Geometry(IGeometry** geometry) override { return Answer(geometry, geometry_); }
  // Keeps a reference to the caller's geometry, not a copy, so later changes to that geometry show
  // here too. Null removes the geometry.
  HRESULT putref_Geometry(IGeometry* geometry) override {
    geometry_ = geometry;
    return S_OK;
  }
  HRESULT get_GlobalID(GUID* id) override { return Answer(id, globalId_); }
  HRESULT put_GlobalID(const GUID& id) override { return Keep(globalId_, id); }
  HRESULT get_AssociationType(qeltUtilityNetworkAssociationType* type) override {
    return Answer(type, type_);
  }
  HRESULT put_AssociationType(qeltUtilityNetworkAssociationType type) override {
    return Keep(type_, type);
  }
  HRESULT get_FromGlobalID(GUID* id) override { return Answer(id, fromId_); }
  HRESULT put_FromGlobalID(const GUID& id) override { return Keep(fromId_, id); }
  HRESULT get_FromNetworkSourceID(int32_t* id) override { return Answer(id, fromSource_); }
  HRESULT put_FromNetworkSourceID(int32_t id) override { return Keep(fromSource_, id); }
  HRESULT get_FromTerminalID(int32_t* id) override { return Answer(id, fromTerminal_); }
  HRESULT put_FromTerminalID(int32_t id) override { return Keep(fromTerminal_, id); }
  HRESULT get_ToGlobalID(GUID* id) override { return Answer(id, toId_); }
  HRESULT put_ToGlobalID(const GUID& id) override { return Keep(toId_, id); }
  HRESULT get_ToNetworkSourceID(int32_t* id) override { return Answer(id, toSource_); }
  HRESULT put_ToNetworkSourceID(int32_t id) override { return Keep(toSource_, id); }
  HRESULT get_ToTerminalID(int32_t* id) override { return Answer(id, toTerminal_); }
  HRESULT put_ToTerminalID(int32_t id) override { return Keep(toTerminal_, id); }
  HRESULT get_ObjectID(int64_t* id) override { return Answer(id, objectId_); }
  HRESULT put_ObjectID(int64_t id) override { return Keep(objectId_, id); }

 private:
  // Shared body of the value setters; it can't fail.
  template <class T>
  static HRESULT Keep(T& member, const T& value) {
    member = value;
    return S_OK;
  }

  IGeometryPtr geometry_;
  GUID globalId_{};
  // An object whose type was never put reports junction-junction connectivity, which can't be told
  // from the same type put on purpose.
  qeltUtilityNetworkAssociationType type_ = qeltUNATJunctionJunctionConnectivity;
  GUID fromId_{};
  // In the source, terminal and object IDs, -1 marks a value that has not been put.
  int32_t fromSource_ = -1;
  int32_t fromTerminal_ = -1;
  GUID toId_{};
  int32_t toSource_ = -1;
  int32_t toTerminal_ = -1;
  int64_t objectId_ = -1;
};

// The constant exists for the side effect of its initializer, which registers the class under its
// class ID during static initialization, before anything asks for it by that ID.
const ClassRegistration kAssociationObjectRegistered =
    RegisterClass<AssociationObject>(kUtilityNetworkAssociationClass);

}  // namespace
}  // namespace morvath::network
