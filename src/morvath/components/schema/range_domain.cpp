#include "morvath/components/schema/domain_base.h"
#include "morvath/model/class_ids/schema.h"

namespace morvath {
namespace {

struct RangeDomainState : DomainState {
  Variant minimum;
  Variant maximum;

  static constexpr auto Members() {
    return std::tuple_cat(DomainState::Members(),
                          std::tuple{Member{u"MinValue", &RangeDomainState::minimum},
                                     Member{u"MaxValue", &RangeDomainState::maximum}});
  }
};

class RangeDomain final : public DomainBase<RangeDomain, RangeDomainState, IRangeDomain> {
 public:
  static constexpr GUID kClassId = kRangeDomainClass;
  static constexpr TextView kTypeName = u"RangeDomain";
  static constexpr qeltDomainType kType = qeltDTRange;

  HRESULT get_MinValue(VARIANT* value) override { return Answer(value, state_.minimum); }
  HRESULT put_MinValue(const VARIANT& value) override { return Keep(state_.minimum, value); }
  HRESULT get_MaxValue(VARIANT* value) override { return Answer(value, state_.maximum); }
  HRESULT put_MaxValue(const VARIANT& value) override { return Keep(state_.maximum, value); }

 private:
  bool Holds(const ValueKey& key) const override {
    const auto minimum = BoundKeyOf(state_.minimum, state_.fieldType);
    const auto maximum = BoundKeyOf(state_.maximum, state_.fieldType);
    return (!minimum || *minimum <= key) && (!maximum || key <= *maximum);
  }
};

const ValueClassRegistration<RangeDomain> kRegistered;

}  // namespace
}  // namespace morvath
