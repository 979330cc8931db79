#pragma once

// The edits of other rows that a calculation rule's script asks for under "edit", and the rows
// that it names under "calculationRequired" and "validationRequired".

#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;
struct IWorkspace;

namespace AttributeRuleUtil {

/// Applies the class blocks of "edit" in their order: in each the adds, then the updates, then the
/// deletes. `row` is the row whose rule asked. Without `apply` rows are made and set, but nothing
/// is stored, deleted or associated. The first failure ends the edits; those made are not undone
/// here.
HRESULT ProcessDML(IWorkspace* workspace, IRow* row, const VARIANT& edits, bool apply);

/// Adds the rows that the requests name to `statusUpdates`, under `ruleType` and their class.
HRESULT ProcessFeaturesToUpdateValidationStatus(ITamzoScriptEngine* engine,
                                                qeltAttributeRuleType ruleType,
                                                const VARIANT& requests,
                                                StatusUpdates& statusUpdates);

/// Fails with 0x80043736, described by what was expected and the kind of value found.
HRESULT GenerateUnexpectedFormatHR(TextView expected, const VARIANT& found);

}  // namespace AttributeRuleUtil
}  // namespace morvath
