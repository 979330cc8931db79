/*
 * Adjusts the check parameters of a data-quality rule before it is stored, with one path for a new
 * rule and one for a changed rule. Both mark whether a spatial relation compares the class with
 * itself, update the decimal parameters and put the parameters back into the rule. Only adding
 * assigns composite ids, and only altering reports the release that a compiled check needs.
 */
#include "morvath/objectclass/rules/quality_rule_edits.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/values/property_set.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/rules/definition_checks.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/rules/quality/rule_parameters.h"

namespace morvath {
namespace {

constexpr TextView kFeaturesToCompare = u"featurestocompare";
constexpr TextView kPrimaryIsSecondary = u"primaryissecondary";

HRESULT ParametersOf(IGPAttributeRule& rule, IPropertySetPtr& parameters) {
  RETURN_IF_FAILED(rule.get_CheckParameters(&parameters));
  // A data-quality rule checks nothing without them.
  return parameters ? S_OK : E_INVALIDARG;
}

/// "featurestocompare" of a spatial relation; nothing when it holds no text.
std::optional<String> ComparedClassOf(IPropertySet* parameters) {
  const Variant compared = PropertyOf(parameters, kFeaturesToCompare);
  // An empty text still counts as a text, so it gives an empty name and not nothing.
  if (compared.vt != VT_BSTR) return std::nullopt;
  return String(TextOf(compared));
}

/// A spatial relation that compares the class with itself leaves each feature out of the features
/// it is compared with.
HRESULT MarkComparedWithItself(IPropertySet& parameters, TextView comparedClass,
                               TextView className) {
  // Case is ignored: "roads" compared with the class "Roads" gives true. The property is written
  // for a false result as well, which replaces an earlier mark.
  return parameters.SetProperty(kPrimaryIsSecondary,
                                Variant(CompareNoCase(comparedClass, className) == 0));
}

bool IsSpatialRelation(IPropertySet* parameters) {
  return AttributeRuleUtil::VettorRuleTypeOf(parameters) == qeltVettorSpatialRelation;
}

}  // namespace

HRESULT PrepareQualityRuleToAdd(IGPAttributeRule& rule, TextView className,
                                const AttributeRuleSet& rules, int32_t& lastId) {
  IPropertySetPtr parameters;
  RETURN_IF_FAILED(ParametersOf(rule, parameters));
  if (IsSpatialRelation(parameters)) {
    // Without a compared class, the mark stays as the caller set it.
    if (const auto compared = ComparedClassOf(parameters)) {
      RETURN_IF_FAILED(MarkComparedWithItself(*parameters, *compared, className));
    }
  }
  if (VettorUtilities::IsCompositeRule(parameters)) {
    // The rules of one composite share its id; the first of them takes a new one.
    const auto known =
        rules.compositeRuleIds.find(VettorUtilities::GetCompositeRuleName(parameters));
    // With lastId at 7, an unknown composite, or one known with -1, takes 8 and leaves lastId at
    // 8; one known with 5 keeps 5. The rule set is not changed here, so the caller has to record
    // the 8 before adding the composite's next rule, or that rule would take 9.
    const int32_t compositeId =
        known == rules.compositeRuleIds.end() || known->second == -1 ? ++lastId : known->second;
    RETURN_IF_FAILED(parameters->SetProperty(VettorUtilities::kCompositeRuleId,
                                             Variant(Format(u"%d", compositeId))));
  }
  VettorUtilities::UpdateDoubleCheckParameters(parameters);
  // The parameters go back into the rule before the script is resolved, since that step is given
  // only the rule.
  RETURN_IF_FAILED(rule.putref_CheckParameters(parameters));
  return AttributeRuleUtil::ReplaceMonikerRuleParametersInScript(&rule);
}

HRESULT PrepareQualityRuleToAlter(IGPAttributeRule& held, IGPAttributeRule& changed,
                                  TextView className,
                                  std::optional<qeltVornastVersion>& compiledRelease) {
  // Cleared first, so that an early return or an unknown release leaves no value from an earlier
  // call.
  compiledRelease.reset();
  IPropertySetPtr heldParameters, parameters;
  RETURN_IF_FAILED(held.get_CheckParameters(&heldParameters));
  RETURN_IF_FAILED(ParametersOf(changed, parameters));
  const bool compiled =
      AttributeRuleUtil::IsDataVettorAOBasedRule(ValueOf(&held, &IGPAttributeRule::get_Category));
  if (IsSpatialRelation(heldParameters)) {
    const String heldCompared = ComparedClassOf(heldParameters).value_or(String());
    // A missing class counts as an empty name here. Going from "Roads" to none is thus a change,
    // and for a class with a name it sets the mark to false.
    const String compared = ComparedClassOf(parameters).value_or(String());
    // When the names differ only in case, the mark and the script stay as the caller gave them.
    if (CompareNoCase(heldCompared, compared) != 0) {
      RETURN_IF_FAILED(MarkComparedWithItself(*parameters, compared, className));
      // The script is resolved only for rules that don't run as a compiled check; the category of
      // the held rule decides this.
      if (!compiled) {
        RETURN_IF_FAILED(AttributeRuleUtil::ReplaceMonikerRuleParametersInScript(&changed));
      }
    }
  }
  VettorUtilities::UpdateDoubleCheckParameters(parameters);
  RETURN_IF_FAILED(changed.putref_CheckParameters(parameters));
  if (!compiled) return S_OK;
  qeltVornastVersion release = qeltVornastVersionNone;
  // Failing to find a release is no error: the result stays empty and the change goes on.
  if (AttributeRuleUtil::GetRequiredKivVersionForDataVettorRule(&changed, &release) == S_OK) {
    compiledRelease = release;
  }
  return S_OK;
}

}  // namespace morvath
