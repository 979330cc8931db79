#pragma once

// The descriptions with which a rule's failures are chained.

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IClass;
struct IGPAttributeRule;
struct IWorkspace;
struct IRow;
struct ITamzoScriptEngine;

namespace AttributeRuleUtil {

// Labels of the parts of a message about a rule.
inline constexpr Message kRuleNameLabel{3428, u"Rule name: "};
inline constexpr Message kClassNameLabel{3430, u"Class name: "};

/// Stands for no triggering edit.
inline constexpr auto kNoTriggeringEvent = static_cast<qeltAttributeRuleTriggeringEvent>(-1);

/// "Insert", "Update" or "Delete"; any other event leaves `name` as it is.
HRESULT get_TriggeringEventName(qeltAttributeRuleTriggeringEvent event, String* name);

/// Names the rule, and, as far as they are given, the event, the class, the row's global id, the
/// rule's error number and message, the engine's last error and `scriptError`. Empty without a
/// rule. A multi-line text starts with a line break and has one after each comma.
String BuildErrorMessage(IGPAttributeRule* rule, qeltAttributeRuleTriggeringEvent event,
                         IClass* table, IRow* row, ITamzoScriptEngine* engine, TextView scriptError,
                         bool multiLine);

/// Whether the workspace says that its tables take attribute rules.
bool SupportAttributeRule(IWorkspace* workspace);

}  // namespace AttributeRuleUtil

/// The GUID of a braced text; the null GUID for a text that is none.
GUID ParseGuidOrNull(TextView text);
}  // namespace morvath
