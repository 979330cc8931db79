#include "morvath/components/values/value_object.h"
#include "morvath/datasets/rules/rule.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/json/json_object.h"

namespace morvath {
namespace {

/// A rule whose own properties are a `State` of texts, numbers and flags with a table of members.
/// They follow those of the base in every stored form.
template <class Class, class State, class Interface>
class RuleWith : public Rule<Interface> {
  using Base = Rule<Interface>;

 public:
  RuleWith() : Base(Class::kType) {}

  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, Class::kClassId); }
  HRESULT GetClassID(GUID* classId) override { return GetCLSID(classId); }

  HRESULT Clone(IClone** clone) override {
    RETURN_IF_FAILED(ClearOut(clone));
    const auto copy = MakeObject<Class>();
    RETURN_IF_FAILED(copy->Assign(this));
    return Answer(clone, copy);
  }

  HRESULT Assign(IClone* source) override {
    const RuleWith* other = ImplementationOf<Class>(source);
    if (!other) return source ? E_INVALIDARG : E_POINTER;
    state_ = other->state_;
    return Base::Assign(source);
  }

  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    RETURN_IF_FAILED(Base::IsEqual(other, equal));
    const RuleWith* same = ImplementationOf<Class>(other);
    return Answer(equal, *equal && same && SameMembers(state_, same->state_));
  }

  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override {
    RETURN_IF_FAILED(ClearOut(identical));
    return other ? Answer(identical, IsSameObject(this, other)) : E_POINTER;
  }

  HRESULT Save(IStream* stream, bool clearDirty) override {
    RETURN_IF_FAILED(Base::Save(stream, clearDirty));
    return SaveMembers(state_, stream);
  }

  HRESULT Load(IStream* stream) override {
    RETURN_IF_FAILED(Base::Load(stream));
    return LoadMembers(state_, stream);
  }

  HRESULT Serialize(IXMLSerializeData* data) override {
    RETURN_IF_FAILED(Base::Serialize(data));
    return SerializeMembers(state_, data, Class::kTypeName);
  }

  HRESULT Deserialize(IXMLSerializeData* data) override {
    RETURN_IF_FAILED(Base::Deserialize(data));
    return DeserializeMembers(state_, data);
  }

  HRESULT SerializeJSONObject(IPropertySet* options, IJSONObjectEx* target) override {
    HRESULT result = Base::SerializeJSONObject(options, target);
    ForEachMemberOf<State>([&](const auto& member) {
      if (SUCCEEDED(result)) result = target->Add(JsonKey(member), Variant(state_.*member.field));
    });
    return result;
  }

  HRESULT DeserializeJSONObject(IPropertySet* options, IJSONObjectEx* source) override {
    RETURN_IF_FAILED(Base::DeserializeJSONObject(options, source));
    ForEachMemberOf<State>([&](const auto& member) {
      Variant value;
      if (source->TryGetValue(JsonKey(member), &value) == S_OK) Take(state_.*member.field, value);
    });
    return S_OK;
  }

 protected:
  template <class T, class Value>
  HRESULT Change(T& member, const Value& value) {
    this->MarkDirty();
    return Keep(member, value);
  }

  State state_;

 private:
  static String JsonKey(const auto& member) {
    String key = member.name;
    key.front() = AsciiLower(key.front());
    return key;
  }

  static void Take(String& member, const Variant& value) { member = value.AsString(member); }
  static void Take(int32_t& member, const Variant& value) { member = value.AsInt32(member); }
  static void Take(bool& member, const Variant& value) { member = value.AsBool(member); }
};

struct AttributeRuleState {
  String domainName;
  String fieldName;
  int32_t subtype = 0;
  bool classLevel = false;

  static constexpr auto Members() {
    using S = AttributeRuleState;
    return std::tuple{Member{u"DomainName", &S::domainName, kCaseless},
                      Member{u"FieldName", &S::fieldName, kCaseless},
                      Member{u"SubtypeCode", &S::subtype}, Member{u"IsClassLevel", &S::classLevel}};
  }
};

class AttributeRule final : public RuleWith<AttributeRule, AttributeRuleState, IAttributeRule2> {
 public:
  static constexpr GUID kClassId = kAttributeRuleClass;
  static constexpr TextView kTypeName = u"DomainRule";
  static constexpr qeltRuleType kType = qeltRTAttribute;

  HRESULT get_DomainName(BSTR* name) override { return Answer(name, state_.domainName); }
  HRESULT put_DomainName(TextView name) override { return Change(state_.domainName, name); }
  HRESULT get_FieldName(BSTR* name) override { return Answer(name, state_.fieldName); }
  HRESULT put_FieldName(TextView name) override { return Change(state_.fieldName, name); }
  HRESULT get_SubtypeCode(int32_t* code) override { return Answer(code, state_.subtype); }
  HRESULT put_SubtypeCode(int32_t code) override { return Change(state_.subtype, code); }
  HRESULT get_IsClassLevel(VARIANT_BOOL* flag) override { return Answer(flag, state_.classLevel); }
  HRESULT put_IsClassLevel(VARIANT_BOOL flag) override { return Change(state_.classLevel, flag); }
};

struct RelationshipRuleState {
  int32_t originClass = -1;
  int32_t originSubtype = 0;
  int32_t originMinimum = -1;
  int32_t originMaximum = -1;
  int32_t destinationClass = -1;
  int32_t destinationSubtype = 0;
  int32_t destinationMinimum = -1;
  int32_t destinationMaximum = -1;

  static constexpr auto Members() {
    using S = RelationshipRuleState;
    return std::tuple{Member{u"OriginClassID", &S::originClass},
                      Member{u"OriginSubtypeCode", &S::originSubtype},
                      Member{u"OriginMinimumCardinality", &S::originMinimum},
                      Member{u"OriginMaximumCardinality", &S::originMaximum},
                      Member{u"DestinationClassID", &S::destinationClass},
                      Member{u"DestinationSubtypeCode", &S::destinationSubtype},
                      Member{u"DestinationMinimumCardinality", &S::destinationMinimum},
                      Member{u"DestinationMaximumCardinality", &S::destinationMaximum}};
  }
};

class RelationshipRule final
    : public RuleWith<RelationshipRule, RelationshipRuleState, IRelationshipRule> {
 public:
  static constexpr GUID kClassId = kRelationshipRuleClass;
  static constexpr TextView kTypeName = u"RelationshipRule";
  static constexpr qeltRuleType kType = qeltRTRelationship;

  HRESULT get_OriginClassID(int32_t* id) override { return Answer(id, state_.originClass); }
  HRESULT put_OriginClassID(int32_t id) override { return Change(state_.originClass, id); }
  HRESULT get_OriginSubtypeCode(int32_t* code) override {
    return Answer(code, state_.originSubtype);
  }
  HRESULT put_OriginSubtypeCode(int32_t code) override {
    return Change(state_.originSubtype, code);
  }
  HRESULT get_OriginMinimumCardinality(int32_t* count) override {
    return Answer(count, state_.originMinimum);
  }
  HRESULT put_OriginMinimumCardinality(int32_t count) override {
    return Change(state_.originMinimum, count);
  }
  HRESULT get_OriginMaximumCardinality(int32_t* count) override {
    return Answer(count, state_.originMaximum);
  }
  HRESULT put_OriginMaximumCardinality(int32_t count) override {
    return Change(state_.originMaximum, count);
  }

  HRESULT get_DestinationClassID(int32_t* id) override {
    return Answer(id, state_.destinationClass);
  }
  HRESULT put_DestinationClassID(int32_t id) override {
    return Change(state_.destinationClass, id);
  }
  HRESULT get_DestinationSubtypeCode(int32_t* code) override {
    return Answer(code, state_.destinationSubtype);
  }
  HRESULT put_DestinationSubtypeCode(int32_t code) override {
    return Change(state_.destinationSubtype, code);
  }
  HRESULT get_DestinationMinimumCardinality(int32_t* count) override {
    return Answer(count, state_.destinationMinimum);
  }
  HRESULT put_DestinationMinimumCardinality(int32_t count) override {
    return Change(state_.destinationMinimum, count);
  }
  HRESULT get_DestinationMaximumCardinality(int32_t* count) override {
    return Answer(count, state_.destinationMaximum);
  }
  HRESULT put_DestinationMaximumCardinality(int32_t count) override {
    return Change(state_.destinationMaximum, count);
  }
};

const ValueClassRegistration<AttributeRule> kAttributeRule;
const ValueClassRegistration<RelationshipRule> kRelationshipRule;

}  // namespace
}  // namespace morvath
