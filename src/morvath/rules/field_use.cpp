#include "morvath/rules/field_use.h"

#include "morvath/core/scripts/field_references.h"
#include "morvath/core/values/for_each.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr TextView kValidationStatusField = u"VALIDATIONSTATUS";

/// The column part of a field reference; the reference itself where the workspace can't split it.
String ColumnOf(ISQLSyntax* syntax, const String& reference) {
  BString database;
  BString owner;
  BString table;
  BString column;
  if (!syntax || FAILED(syntax->ParseColumnName(reference, &database, &owner, &table, &column))) {
    return reference;
  }
  return String(column.View());
}

}  // namespace

bool IsFieldInUseInExpression(IWorkspace* workspace, TextView fieldName, TextView script) {
  const ISQLSyntaxPtr syntax(workspace);
  const TamzoKivUtils::TamzoFieldParser parser(script);
  for (const auto& [reference, name] : parser.GetFieldNames()) {
    if (CompareNoCase(ColumnOf(syntax, name), fieldName) == 0) return true;
  }
  return false;
}

HRESULT IsFieldInUse(IWorkspace* workspace, IClass* table, TextView fieldName, bool& inUse) {
  inUse = false;
  const IAttributeRulesPtr owner(table);
  if (!owner) return S_OK;
  IEnumRulePtr rules;
  RETURN_IF_FAILED(owner->get_AttributeRulesByEvaluationOrder(&rules));

  bool anyBatch = false;
  RETURN_IF_FAILED(ForEach(rules, [&](IRule* rule) {
    const IGPAttributeRulePtr attributeRule(rule);
    if (!attributeRule) return S_OK;
    VARIANT_BOOL batch = VARIANT_FALSE;
    attributeRule->get_Batch(&batch);
    anyBatch = anyBatch || batch != VARIANT_FALSE;

    qeltAttributeRuleType type{};
    attributeRule->get_Type(&type);
    BString field;
    if (type == qeltARTCalculation) attributeRule->get_FieldName(&field);
    BString script;
    attributeRule->get_ScriptExpression(&script);
    inUse = (!field.empty() && CompareNoCase(field, fieldName) == 0) ||
            IsFieldInUseInExpression(workspace, fieldName, script);
    return inUse ? kStopLoop : S_OK;
  }));
  if (!inUse) inUse = anyBatch && CompareNoCase(fieldName, kValidationStatusField) == 0;
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
