#include "morvath/model/data_elements/memberships.h"
#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/data_elements.h"

namespace morvath {
namespace {

struct MembershipState {
  String controllerName;

  static constexpr auto Members() {
    using S = MembershipState;
    return std::tuple{Member{u"ControllerName", &S::controllerName}};
  }
};

template <class Class, class Interface, class State = MembershipState>
class Membership : public ValueObject<Class, State, Interface> {
 public:
  HRESULT get_ControllerName(BSTR* name) override {
    return Answer(name, this->state_.controllerName);
  }
  HRESULT put_ControllerName(TextView name) override {
    return Keep(this->state_.controllerName, name);
  }
};

class TopologyMembership final : public Membership<TopologyMembership, IGPTopologyMembership> {
 public:
  static constexpr GUID kClassId = kGPTopologyMembershipClass;
  static constexpr TextView kTypeName = u"TopologyMembership";
};

class NetworkDatasetMembership final
    : public Membership<NetworkDatasetMembership, IGPNetworkDatasetMembership> {
 public:
  static constexpr GUID kClassId = kGPNetworkDatasetMembershipClass;
  static constexpr TextView kTypeName = u"NetworkDatasetMembership";
};

class UtilityNetworkMembership final
    : public Membership<UtilityNetworkMembership, IGPUtilityNetworkMembership> {
 public:
  static constexpr GUID kClassId = kGPUtilityNetworkMembershipClass;
  static constexpr TextView kTypeName = u"UtilityNetworkMembership";
};

class TraceNetworkMembership final
    : public Membership<TraceNetworkMembership, IGPTraceNetworkMembership> {
 public:
  static constexpr GUID kClassId = kGPTraceNetworkMembershipClass;
  static constexpr TextView kTypeName = u"TraceNetworkMembership";
};

class ParcelDatasetMembership final
    : public Membership<ParcelDatasetMembership, IGPParcelDatasetMembership> {
 public:
  static constexpr GUID kClassId = kGPParcelDatasetMembershipClass;
  static constexpr TextView kTypeName = u"ParcelDatasetMembership";
};

struct NetworkRolesState : MembershipState {
  String enabledFieldName;
  String ancillaryRoleFieldName;

  static constexpr auto Members() {
    using S = NetworkRolesState;
    return std::tuple_cat(
        MembershipState::Members(),
        std::tuple{Member{u"EnabledFieldName", &S::enabledFieldName},
                   Member{u"AncillaryRoleFieldName", &S::ancillaryRoleFieldName}});
  }
};

class GeometricNetworkMembership final
    : public Membership<GeometricNetworkMembership, IGPGeometricNetworkMembership,
                        NetworkRolesState> {
 public:
  static constexpr GUID kClassId = kGPGeometricNetworkMembershipClass;
  static constexpr TextView kTypeName = u"GeometricNetworkMembership";

  HRESULT get_EnabledFieldName(BSTR* name) override {
    return Answer(name, state_.enabledFieldName);
  }
  HRESULT put_EnabledFieldName(TextView name) override {
    return Keep(state_.enabledFieldName, name);
  }
  HRESULT get_AncillaryRoleFieldName(BSTR* name) override {
    return Answer(name, state_.ancillaryRoleFieldName);
  }
  HRESULT put_AncillaryRoleFieldName(TextView name) override {
    return Keep(state_.ancillaryRoleFieldName, name);
  }
};

const ValueClassRegistration<TopologyMembership> kTopologyMembershipRegistered;
const ValueClassRegistration<NetworkDatasetMembership> kNetworkDatasetMembershipRegistered;
const ValueClassRegistration<UtilityNetworkMembership> kUtilityNetworkMembershipRegistered;
const ValueClassRegistration<TraceNetworkMembership> kTraceNetworkMembershipRegistered;
const ValueClassRegistration<ParcelDatasetMembership> kParcelDatasetMembershipRegistered;
const ValueClassRegistration<GeometricNetworkMembership> kGeometricNetworkMembershipRegistered;

}  // namespace
}  // namespace morvath
