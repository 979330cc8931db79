#pragma once

// The texts with which attribute-rule evaluation reports what it did to the event log and the
// server log: a prefix and a compact JSON object. A text builder answers the empty text when any
// step fails; its caller then writes nothing.

#include <functional>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IClass;
struct IGPAttributeRule;
struct IJSONObject;
struct IPropertySet;
struct IRow;

namespace AttributeRuleUtil {

/// The text of a value for people to read: a date in the user's locale, with its time unless that
/// is midnight; "<?>" for a date outside the years 100 to 9999.
HRESULT VariantToDisplayText(VARIANT* text, const VARIANT& value);

/// A script's dictionary as a JSON object: nested dictionaries become objects, geometries their
/// JSON form and arrays arrays. Nesting deeper than a script can sensibly return fails.
HRESULT ConvertDictionaryToJSON(IPropertySet* dictionary, IJSONObject** json);

/// Negative times are left out.
HRESULT FormatAttributeRulesLogMessage(TextView className, TextView globalId, TextView ruleName,
                                       TextView ruleType, TextView expressionResult, double elapsed,
                                       double evaluationTime, IJSONObject** json);
HRESULT FormatAttributeRulesErrorLogMessage(TextView className, TextView globalId,
                                            TextView ruleName, TextView ruleType,
                                            int32_t errorNumber, TextView errorMessage,
                                            IJSONObject** json);

HRESULT BuildAttributeRuleLogMessageBase(IGPAttributeRule* rule, IClass* table, IRow* row,
                                         qeltAttributeRuleType type, TextView expressionResult,
                                         double elapsed, double evaluationTime, IJSONObject** json);
HRESULT BuildAttributeRuleErrorLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                          qeltAttributeRuleType type, IJSONObject** json);

/// Shapes a copy of a rule's result before it is written as text.
using ResultFormatter = std::function<HRESULT(VARIANT* value)>;

String BuildAttributeRuleExecutionLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                             qeltAttributeRuleType type, bool failed,
                                             double elapsed);
String BuildAttributeRuleExecutionLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                             qeltAttributeRuleType type, const VARIANT& result,
                                             const ResultFormatter& formatter, bool failed,
                                             double elapsed);
String BuildAttributeRuleElapsedTimeLogMessage(IGPAttributeRule* rule, IClass* table, IRow* row,
                                               double elapsed, double evaluationTime);
/// `row` is null for a delete.
String BuildAttributeRuleDMLActionLogMessage(TextView className, IRow* row, TextView action,
                                             IPropertySet* entry);
String BuildAttributeRuleDMLActionValidationCalculationFlagLogMessage(TextView className,
                                                                      const VARIANT& id,
                                                                      bool isObjectId,
                                                                      qeltAttributeRuleType type);

}  // namespace AttributeRuleUtil
}  // namespace morvath
