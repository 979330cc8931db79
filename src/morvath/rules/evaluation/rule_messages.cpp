/*
 * Builds the one-string description of a failed rule by appending labelled parts, and answers two
 * small questions beside it: what an event is called and whether a workspace takes attribute
 * rules. BuildErrorMessage leaves out a part whose source is missing or empty, so callers pass
 * null for what they don't have. Nothing is kept between calls, but the engine must still hold its
 * last error when it is passed in.
 */
#include "morvath/rules/evaluation/rule_messages.h"

#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::AttributeRuleUtil {
namespace {

// The event's value is the index, so the order here must follow the enum.
constexpr Message kEventNames[] = {{3425, u"Insert"}, {3426, u"Update"}, {3427, u"Delete"}};
constexpr Message kEventLabel{3429, u"Triggering event: "};
constexpr Message kErrorNumberLabel{3431, u"Error number: "};
constexpr Message kErrorMessageLabel{3432, u"Error message: "};
constexpr Message kEngineErrorLabel{3433, u"Tamzo error: "};
constexpr Message kScriptLineLabel{3434, u"Script line: "};
constexpr Message kGlobalIdLabel{3435, u"GlobalID: "};
constexpr Message kScriptErrorLabel{3442, u"Script error: "};

/// The row's global id as text; empty when its class has none.
String GlobalIdOf(IClass* table, IRow* row) {
  // `row` must not be null; BuildErrorMessage tests it before calling. A missing field and a
  // failed read both give the empty text, which leaves the label out.
  const IClassExPtr globalIds(table);
  if (!FlagOf(globalIds, &IClassEx::get_HasGlobalID)) return {};
  int32_t index = -1;
  table->FindField(TextOf(globalIds, &IClassEx::get_GlobalIDFieldName), &index);
  Variant value;
  if (index < 0 || FAILED(row->get_Value(index, &value))) return {};
  return String(TextOf(value));
}

}  // namespace

// Answers S_OK in every case, so a caller can detect an unknown event only by a name that hasn't
// changed.
HRESULT get_TriggeringEventName(qeltAttributeRuleTriggeringEvent event, String* name) {
  if (name && event >= qeltARTEInsert && event <= qeltARTEDelete) *name = kEventNames[event].text;
  return S_OK;
}

String BuildErrorMessage(IGPAttributeRule* rule, qeltAttributeRuleTriggeringEvent event,
                         IClass* table, IRow* row, ITamzoScriptEngine* engine, TextView scriptError,
                         bool multiLine) {
  if (!rule) return {};
  String text = multiLine ? u"\n" : u"";
  // A flag is needed because a multi-line text already holds a line break before its first part,
  // so testing for an empty text wouldn't do.
  bool first = true;
  // Puts the separator before each part but the first, so none trails at the end. Two parts give
  // "Rule name: A, Triggering event: Update" on one line.
  const auto add = [&](TextView label, TextView value) {
    if (!first) text += multiLine ? u",\n" : u", ";
    first = false;
    text += label;
    text += value;
  };
  add(kRuleNameLabel, NameOf(rule));
  if (event != kNoTriggeringEvent) {
    String eventName;
    get_TriggeringEventName(event, &eventName);
    add(kEventLabel, eventName);
  }
  if (table) {
    add(kClassNameLabel, KivCoreUtil::GetUnQualifiedNameForServer(NameOf(IDatasetPtr(table))));
    if (row) {
      if (const String globalId = GlobalIdOf(table, row); !globalId.empty()) {
        add(kGlobalIdLabel, globalId);
      }
    }
  }
  // -1 stands for no number, both as the fallback and as a value that the rule itself returns.
  if (const int32_t number = ValueOf(rule, &IGPAttributeRule::get_ErrorNumber, -1); number != -1) {
    add(kErrorNumberLabel, Format(u"%d", number));
  }
  if (const String message = TextOf(rule, &IGPAttributeRule::get_ErrorMessage); !message.empty()) {
    add(kErrorMessageLabel, message);
  }
  if (engine) {
    // The line number is added only together with an engine message, as it means nothing without
    // one.
    if (const String engineError = TextOf(engine, &ITamzoScriptEngine::GetLastErrorMessage);
        !engineError.empty()) {
      add(kEngineErrorLabel, engineError);
      add(kScriptLineLabel, Format(u"%d", ValueOf(engine, &ITamzoScriptEngine::GetLastErrorLine)));
    }
  }
  if (!scriptError.empty()) add(kScriptErrorLabel, scriptError);
  return text;
}

// Both answers must be yes: the property has to be supported and its value has to be a true
// VT_BOOL. A failure on the way counts as no.
bool SupportAttributeRule(IWorkspace* workspace) {
  const IWorkspacePropertiesPtr properties(workspace);
  IWorkspacePropertyPtr property;
  if (!properties ||
      FAILED(properties->get_Property(kWorkspaceTablePropertyGroup, kTablePropertyAttributeRules,
                                      &property)) ||
      !FlagOf(property, &IWorkspaceProperty::get_IsSupported)) {
    return false;
  }
  Variant value;
  return SUCCEEDED(property->get_PropertyValue(&value)) && value.vt == VT_BOOL &&
         value.boolVal != VARIANT_FALSE;
}

}  // namespace morvath::AttributeRuleUtil

namespace morvath {

GUID ParseGuidOrNull(TextView text) {
  // A null result may also come from the text of the null GUID itself, so it doesn't prove that
  // the text was malformed.
  GUID guid{};
  QELT_CLSIDFromString(text, &guid);  // leaves the null GUID for a text that is none
  return guid;
}

}  // namespace morvath
