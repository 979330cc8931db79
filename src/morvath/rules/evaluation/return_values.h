#pragma once

// What a rule's script returned: a value for the rule's field, a yes or no, or a dictionary that
// sets the row, names rows whose status must change, asks for other edits or refuses the edit.

#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IFeature;
struct IRow;
struct IWorkspace;

namespace AttributeRuleUtil {

/// The engine's target type for a field type; kNone for a geometry, blob, raster or XML field.
TamzoDataType ConvertFieldTypeToTamzoDataType(qeltFieldType fieldType);

/// The names of the set flags among "result", "calculationRequired", "validationRequired" and
/// "edit", joined by ", ".
String MakeKeywordList(bool result, bool calculationRequired, bool validationRequired, bool edit);

/// Interprets the value that a rule's script returned. `value` is what goes into the rule's field
/// when `hasValue` comes back set; an empty value leaves the field as it is. `scriptError` takes
/// the text of a refusal the script made. `applyEdits` is passed on to ProcessDML.
HRESULT ProcessReturnValue(IWorkspace* workspace, IRow* row, ITamzoScriptEngine* engine,
                           qeltAttributeRuleType ruleType, VARIANT_BOOL excludedFromClient,
                           qeltFieldType fieldType, int32_t fieldIndex, const VARIANT& returned,
                           VARIANT* value, String* scriptError, TextView ruleName,
                           StatusUpdates& statusUpdates, bool* hasValue, bool applyEdits);

/// A plain value: a boolean for constraint and validation rules, the field's type for
/// calculation rules.
HRESULT ProcessPrimitiveValue(ITamzoScriptEngine* engine, qeltAttributeRuleType ruleType,
                              qeltFieldType fieldType, const VARIANT& returned, VARIANT* value);

/// Applies the "attributes" and "geometry" of a "result" dictionary to the row.
HRESULT ProcessResult(IWorkspace* workspace, IRow* row, const VARIANT& result);

/// 0 for a new row, 1 for an existing one; a new row takes its subtype's defaults first.
HRESULT ProcessAttributes(int32_t editOperation, TextView tableName, IRow* row,
                          const VARIANT& attributes);

HRESULT ProcessGeometry(IFeature* feature, const VARIANT& geometry);

}  // namespace AttributeRuleUtil
}  // namespace morvath
