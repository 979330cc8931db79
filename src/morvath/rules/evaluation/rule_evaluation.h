#pragma once

// Running one calculation or constraint rule on a row that is being written, in an engine that
// has the rule's script loaded and the row bound.

#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IGPAttributeRule;
struct IRow;

namespace AttributeRuleUtil {

/// Writes the script's value into the rule's field, and applies the edits that it asks for. Rows
/// whose status the script says must change are added to `statusUpdates`.
HRESULT EvaluateAttributeCalculationRule(IClass* table, IGPAttributeRule* rule,
                                         qeltAttributeRuleTriggeringEvent event, IRow* row,
                                         ITamzoScriptEngine* engine, StatusUpdates& statusUpdates);

/// Refuses the edit, with the rule's error number and message, when the script answers false.
HRESULT EvaluateAttributeConstraintRule(IClass* table, IGPAttributeRule* rule,
                                        qeltAttributeRuleTriggeringEvent event, IRow* row,
                                        ITamzoScriptEngine* engine);

}  // namespace AttributeRuleUtil
}  // namespace morvath
