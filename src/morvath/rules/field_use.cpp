#include "morvath/rules/field_use.h"

#include "morvath/core/values/for_each.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/schema/rules.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath::AttributeRuleUtil {

HRESULT IsFieldInUse(IWorkspace*, IClass* table, TextView, bool& inUse) {
  inUse = false;
  const IAttributeRulesPtr owner(table);
  IEnumRulePtr rules;
  if (owner) RETURN_IF_FAILED(owner->get_AttributeRulesByEvaluationOrder(&rules));
  return ForEach(rules, [](IRule*) { return NotBuiltYet(u"field references of attribute rules"); });
}

}  // namespace morvath::AttributeRuleUtil
