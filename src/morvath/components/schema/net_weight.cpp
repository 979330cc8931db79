#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/networks/logical_network.h"

namespace morvath {
namespace {

struct NetWeightState {
  int32_t id = -1;
  String name;
  int32_t type = 0;
  int32_t elementTypes = 0;
  int32_t bitGateSize = 0;

  static constexpr auto Members() {
    using S = NetWeightState;
    return std::tuple{Member{u"WeightID", &S::id}, Member{u"WeightName", &S::name},
                      Member{u"WeightType", &S::type}, Member{u"ElementTypes", &S::elementTypes},
                      Member{u"BitGateSize", &S::bitGateSize}};
  }
};

class NetWeight final : public ValueObject<NetWeight, NetWeightState, INetWeightEdit> {
 public:
  static constexpr GUID kClassId = kNetworkWeightClass;
  static constexpr TextView kTypeName = u"NetWeight";

  HRESULT get_WeightID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_WeightID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_WeightName(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_WeightName(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_WeightType(int32_t* type) override { return Answer(type, state_.type); }
  HRESULT put_WeightType(int32_t type) override { return Keep(state_.type, type); }
  HRESULT get_ElementTypes(int32_t* types) override { return Answer(types, state_.elementTypes); }
  HRESULT put_ElementTypes(int32_t types) override { return Keep(state_.elementTypes, types); }
  HRESULT get_BitGateSize(int32_t* size) override { return Answer(size, state_.bitGateSize); }
  HRESULT put_BitGateSize(int32_t size) override { return Keep(state_.bitGateSize, size); }
};

const ValueClassRegistration<NetWeight> kRegistered;

}  // namespace
}  // namespace morvath
