#include "morvath/catalog/per_kind/rules_with_details.h"

#include <utility>

#include "morvath/platform/framework/text/format.h"

namespace morvath {

RulesWithDetails::RulesWithDetails(IWorkspace* workspace, TextView detailsName,
                                   TextView ruleIdColumn)
    : rules_(workspace, c_tnValidationRules),
      details_(workspace, detailsName),
      ruleIdColumn_(ruleIdColumn) {}

ColumnList RulesWithDetails::DetailsThenRule(std::initializer_list<TextView> detailColumns) {
  ColumnList columns = details_.Columns(detailColumns);
  for (const TextView column : {c_fnValidationRulesRuleType, c_fnValidationRulesRuleCategory,
                                c_fnValidationRulesHelpString}) {
    columns.push_back(rules_.Column(column));
  }
  return columns;
}

SystemQuery RulesWithDetails::QueryOf(qeltRuleType type, int32_t classId, ColumnList columns,
                                      TextView alsoWhere) {
  String where = SqlAnd(
      {SqlEquals(rules_.Column(c_fnValidationRulesRuleType), type),
       SqlEquals(rules_.Column(c_fnValidationRulesClassID), classId),
       Format(u"%s = %s", rules_.Column(c_fnValidationRulesID), details_.Column(ruleIdColumn_)),
       alsoWhere});
  return {.columns = std::move(columns),
          .where = std::move(where),
          .from = Format(u"%s, %s", details_.Name(), rules_.Name())};
}

HRESULT RulesWithDetails::Insert(qeltRuleType type, int32_t classId, int32_t category,
                                 TextView helpText, ColumnValues details, int32_t* ruleId) {
  int32_t id = -1;
  RETURN_IF_FAILED(rules_.Insert({{c_fnValidationRulesClassID, Variant(classId)},
                                  {c_fnValidationRulesRuleType, Variant(int32_t{type})},
                                  {c_fnValidationRulesRuleCategory, Variant(category)},
                                  {c_fnValidationRulesHelpString, TextIfAny(helpText)}},
                                 &id));
  if (ruleId) *ruleId = id;
  details.insert(details.begin(), {ruleIdColumn_, Variant(id)});
  return details_.Insert(details);
}

}  // namespace morvath
