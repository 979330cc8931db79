/*
 * Keeps descriptions of attribute domains as value objects: a range with two limits, and a list of
 * codes with their names. One shared layer serves the properties that both kinds have, and each
 * final class adds its own values and a constant for its domain type. Calls pass between the
 * caller and a state struct through Answer and Keep. The coded kind also holds two parallel lists
 * in step, both when a code is added and when a whole state is taken over.
 */
#include <utility>
#include <vector>

#include "morvath/components/data_elements/element_bases.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/domain_descriptions.h"

namespace morvath {
namespace {

struct DomainState : DefinitionState {
  String name;
  int32_t domainId = -1;
  String description;
  String owner;
  qeltFieldType fieldType = qeltFieldTypeString;
  qeltMergePolicyType mergePolicy = qeltMPTDefaultValue;
  qeltSplitPolicyType splitPolicy = qeltSPTDefaultValue;

  // The base table comes first and the fields of this struct follow. A field that is declared
  // above but left out here still compiles, yet cloning, equality and the stored forms work from
  // this table and would pass it over.
  static constexpr auto Members() {
    using S = DomainState;
    return std::tuple_cat(
        DefinitionState::Members(),
        std::tuple{Member{u"Name", &S::name}, Member{u"DomainID", &S::domainId},
                   Member{u"Description", &S::description}, Member{u"Owner", &S::owner},
                   Member{u"FieldType", &S::fieldType}, Member{u"MergePolicy", &S::mergePolicy},
                   Member{u"SplitPolicy", &S::splitPolicy}});
  }
};

/// `Class` gives `kDomainType`.
template <class Class, class State, class Interface>
class DomainDescription : public Definition<Class, State, IGPDomain2, Interface> {
 public:
  // There is no setter, because the final class fixes the type and the state does not hold it.
  // `Class` is still incomplete when this base is instantiated, so its constants can be read in
  // method bodies only.
  HRESULT get_Type(qeltDomainType* type) override { return Answer(type, Class::kDomainType); }

  // IGPDomain
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }

  // IGPDomain2
  HRESULT get_DomainID(int32_t* id) override { return Answer(id, state_.domainId); }
  HRESULT put_DomainID(int32_t id) override { return Keep(state_.domainId, id); }
  HRESULT get_Description(BSTR* text) override { return Answer(text, state_.description); }
  HRESULT put_Description(TextView text) override { return Keep(state_.description, text); }
  HRESULT get_Owner(BSTR* owner) override { return Answer(owner, state_.owner); }
  HRESULT put_Owner(TextView owner) override { return Keep(state_.owner, owner); }
  HRESULT get_FieldType(qeltFieldType* type) override { return Answer(type, state_.fieldType); }
  HRESULT put_FieldType(qeltFieldType type) override { return Keep(state_.fieldType, type); }
  HRESULT get_MergePolicy(qeltMergePolicyType* policy) override {
    return Answer(policy, state_.mergePolicy);
  }
  HRESULT put_MergePolicy(qeltMergePolicyType policy) override {
    return Keep(state_.mergePolicy, policy);
  }
  HRESULT get_SplitPolicy(qeltSplitPolicyType* policy) override {
    return Answer(policy, state_.splitPolicy);
  }
  HRESULT put_SplitPolicy(qeltSplitPolicyType policy) override {
    return Keep(state_.splitPolicy, policy);
  }

 protected:
  using DomainDescription::Definition::state_;
};

struct RangeState : DomainState {
  Variant minValue;
  Variant maxValue;

  static constexpr auto Members() {
    using S = RangeState;
    return std::tuple_cat(DomainState::Members(), std::tuple{Member{u"MinValue", &S::minValue},
                                                             Member{u"MaxValue", &S::maxValue}});
  }
};

class GPRangeDomain final : public DomainDescription<GPRangeDomain, RangeState, IGPRangeDomain> {
 public:
  static constexpr GUID kClassId = kGPRangeDomainClass;
  static constexpr TextView kTypeName = u"GPRangeDomain";
  static constexpr qeltDomainType kDomainType = qeltDTRange;

  HRESULT get_MinValue(VARIANT* value) override { return Answer(value, state_.minValue); }
  // Neither limit is compared here with the other or with the field type, so the two setters can
  // be called in either order.
  HRESULT put_MinValue(const VARIANT& value) override { return Keep(state_.minValue, value); }
  HRESULT get_MaxValue(VARIANT* value) override { return Answer(value, state_.maxValue); }
  HRESULT put_MaxValue(const VARIANT& value) override { return Keep(state_.maxValue, value); }
};

// Entry i is `codes[i]` together with `codeNames[i]`, so both vectors must have the same length.
struct CodedValueState : DomainState {
  std::vector<Variant> codes;
  std::vector<String> codeNames;

  static constexpr auto Members() {
    using S = CodedValueState;
    return std::tuple_cat(DomainState::Members(), std::tuple{Member{u"Code", &S::codes},
                                                             Member{u"CodeName", &S::codeNames}});
  }
};

class GPCodedValueDomain final
    : public DomainDescription<GPCodedValueDomain, CodedValueState, IGPCodedValueDomain> {
 public:
  static constexpr GUID kClassId = kGPCodedValueDomainClass;
  static constexpr TextView kTypeName = u"GPCodedValueDomain";
  static constexpr qeltDomainType kDomainType = qeltDTCodedValue;

  HRESULT get_CodeCount(int32_t* count) override { return AnswerCount(count, state_.codes); }
  HRESULT get_Value(int32_t index, VARIANT* value) override {
    return AnswerAt(value, state_.codes, index);
  }
  HRESULT get_CodeName(int32_t index, BSTR* name) override {
    return AnswerAt(name, state_.codeNames, index);
  }

  // Appending to both lists gives the code and its name the same index. No equal code is looked
  // for, so adding one code twice makes two entries.
  HRESULT AddCode(const VARIANT& value, TextView name) override {
    state_.codes.emplace_back(value);
    state_.codeNames.emplace_back(name);
    return S_OK;
  }

 private:
  // A state can arrive whole instead of through AddCode, so the lengths are compared first. Three
  // codes with two names give E_INVALIDARG, and the object keeps what it held.
  HRESULT TakeState(CodedValueState state) override {
    if (state.codes.size() != state.codeNames.size()) return E_INVALIDARG;
    // The qualified name reaches the base version; an unqualified call would enter this override
    // again.
    return ValueObject::TakeState(std::move(state));
  }
};

const ValueClassRegistration<GPRangeDomain> kRangeDomainRegistered;
const ValueClassRegistration<GPCodedValueDomain> kCodedValueDomainRegistered;

}  // namespace
}  // namespace morvath
