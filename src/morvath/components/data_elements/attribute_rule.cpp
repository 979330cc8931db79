#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/property_set.h"

namespace morvath {
namespace {

struct AttributeRuleState {
  int32_t id = -1;
  String name;
  qeltAttributeRuleType type = qeltARTCalculation;
  int32_t evaluationOrder = 0;
  String fieldName;
  int32_t subtypeCode = -1;
  String description;
  int32_t errorNumber = -1;
  String errorMessage;
  bool userEditable = true;
  bool isEnabled = true;
  bool excludeFromClientEvaluation = false;
  String scriptExpression;
  String scriptExpressionWithIds;
  IPropertySetPtr checkParameters;
  int32_t category = -1;
  int32_t severity = -1;
  String tags;
  bool batch = false;
  qeltVornastVersion requiredVersion = qeltVornastVersion10;
  Variant creationTime;
  bool onInsert = false;
  bool onUpdate = false;
  bool onDelete = false;

  static constexpr auto Members() {
    using S = AttributeRuleState;
    return std::tuple{Member{u"ID", &S::id},
                      Member{u"Name", &S::name},
                      Member{u"Type", &S::type},
                      Member{u"EvaluationOrder", &S::evaluationOrder},
                      Member{u"FieldName", &S::fieldName},
                      Member{u"SubtypeCode", &S::subtypeCode},
                      Member{u"Description", &S::description},
                      Member{u"ErrorNumber", &S::errorNumber},
                      Member{u"ErrorMessage", &S::errorMessage},
                      Member{u"UserEditable", &S::userEditable},
                      Member{u"IsEnabled", &S::isEnabled},
                      Member{u"ExcludeFromClientEvaluation", &S::excludeFromClientEvaluation},
                      Member{u"ScriptExpression", &S::scriptExpression},
                      Member{u"ScriptExpressionWithIds", &S::scriptExpressionWithIds},
                      Member{u"CheckParameters", &S::checkParameters},
                      Member{u"Category", &S::category},
                      Member{u"Severity", &S::severity},
                      Member{u"Tags", &S::tags},
                      Member{u"Batch", &S::batch},
                      Member{u"RequiredVersion", &S::requiredVersion},
                      Member{u"CreationTime", &S::creationTime},
                      Member{u"TriggersOnInsert", &S::onInsert},
                      Member{u"TriggersOnUpdate", &S::onUpdate},
                      Member{u"TriggersOnDelete", &S::onDelete}};
  }
};

class GPAttributeRule final
    : public ValueObject<GPAttributeRule, AttributeRuleState, IGPAttributeRule, IRule> {
 public:
  static constexpr GUID kClassId = kGPAttributeRuleClass;
  static constexpr TextView kTypeName = u"GPAttributeRule";

  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_Type(qeltAttributeRuleType* type) override { return Answer(type, state_.type); }
  HRESULT put_Type(qeltAttributeRuleType type) override { return Keep(state_.type, type); }
  HRESULT get_EvaluationOrder(int32_t* order) override {
    return Answer(order, state_.evaluationOrder);
  }
  HRESULT put_EvaluationOrder(int32_t order) override {
    return Keep(state_.evaluationOrder, order);
  }
  HRESULT get_FieldName(BSTR* name) override { return Answer(name, state_.fieldName); }
  HRESULT put_FieldName(TextView name) override { return Keep(state_.fieldName, name); }
  HRESULT get_SubtypeCode(int32_t* code) override { return Answer(code, state_.subtypeCode); }
  HRESULT put_SubtypeCode(int32_t code) override { return Keep(state_.subtypeCode, code); }
  HRESULT get_Description(BSTR* text) override { return Answer(text, state_.description); }
  HRESULT put_Description(TextView text) override { return Keep(state_.description, text); }
  HRESULT get_ErrorNumber(int32_t* number) override { return Answer(number, state_.errorNumber); }
  HRESULT put_ErrorNumber(int32_t number) override { return Keep(state_.errorNumber, number); }
  HRESULT get_ErrorMessage(BSTR* message) override { return Answer(message, state_.errorMessage); }
  HRESULT put_ErrorMessage(TextView message) override { return Keep(state_.errorMessage, message); }
  HRESULT get_UserEditable(VARIANT_BOOL* editable) override {
    return Answer(editable, state_.userEditable);
  }
  HRESULT put_UserEditable(VARIANT_BOOL editable) override {
    return Keep(state_.userEditable, editable);
  }
  HRESULT get_IsEnabled(VARIANT_BOOL* enabled) override {
    return Answer(enabled, state_.isEnabled);
  }
  HRESULT put_IsEnabled(VARIANT_BOOL enabled) override { return Keep(state_.isEnabled, enabled); }
  HRESULT get_ExcludeFromClientEvaluation(VARIANT_BOOL* exclude) override {
    return Answer(exclude, state_.excludeFromClientEvaluation);
  }
  HRESULT put_ExcludeFromClientEvaluation(VARIANT_BOOL exclude) override {
    return Keep(state_.excludeFromClientEvaluation, exclude);
  }
  HRESULT get_ScriptExpression(BSTR* script) override {
    return Answer(script, state_.scriptExpression);
  }
  HRESULT put_ScriptExpression(TextView script) override {
    return Keep(state_.scriptExpression, script);
  }
  HRESULT get_ScriptExpressionWithIds(BSTR* script) override {
    return Answer(script, state_.scriptExpressionWithIds);
  }
  HRESULT put_ScriptExpressionWithIds(TextView script) override {
    return Keep(state_.scriptExpressionWithIds, script);
  }
  HRESULT get_CheckParameters(IPropertySet** parameters) override {
    return Answer(parameters, state_.checkParameters);
  }
  HRESULT putref_CheckParameters(IPropertySet* parameters) override {
    return Keep(state_.checkParameters, parameters);
  }
  HRESULT get_Category(int32_t* category) override { return Answer(category, state_.category); }
  HRESULT put_Category(int32_t category) override { return Keep(state_.category, category); }
  HRESULT get_Severity(int32_t* severity) override { return Answer(severity, state_.severity); }
  HRESULT put_Severity(int32_t severity) override { return Keep(state_.severity, severity); }
  HRESULT get_Tags(BSTR* tags) override { return Answer(tags, state_.tags); }
  HRESULT put_Tags(TextView tags) override { return Keep(state_.tags, tags); }
  HRESULT get_Batch(VARIANT_BOOL* batch) override { return Answer(batch, state_.batch); }
  HRESULT put_Batch(VARIANT_BOOL batch) override { return Keep(state_.batch, batch); }
  HRESULT get_RequiredVersion(qeltVornastVersion* version) override {
    return Answer(version, state_.requiredVersion);
  }
  HRESULT put_RequiredVersion(qeltVornastVersion version) override {
    return Keep(state_.requiredVersion, version);
  }
  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override { return Keep(state_.creationTime, time); }

  HRESULT get_TriggeringEvent(qeltAttributeRuleTriggeringEvent event,
                              VARIANT_BOOL* triggers) override {
    RETURN_IF_FAILED(ClearOut(triggers));
    const bool* flag = TriggerFlag(event);
    return flag ? Answer(triggers, *flag) : E_INVALIDARG;
  }

  HRESULT put_TriggeringEvent(qeltAttributeRuleTriggeringEvent event,
                              VARIANT_BOOL triggers) override {
    bool* flag = TriggerFlag(event);
    return flag ? Keep(*flag, triggers) : E_INVALIDARG;
  }

  // IRule
  HRESULT get_Type(qeltRuleType* type) override { return Answer(type, qeltRTAttribute); }
  HRESULT get_Helpstring(BSTR* text) override { return get_Description(text); }
  HRESULT put_Helpstring(TextView text) override { return put_Description(text); }

 private:
  bool* TriggerFlag(qeltAttributeRuleTriggeringEvent event) {
    switch (event) {
      case qeltARTEInsert:
        return &state_.onInsert;
      case qeltARTEUpdate:
        return &state_.onUpdate;
      case qeltARTEDelete:
        return &state_.onDelete;
      default:
        return nullptr;
    }
  }
};

const ValueClassRegistration<GPAttributeRule> kRegistered;

}  // namespace
}  // namespace morvath
