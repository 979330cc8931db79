#pragma once

// The rules whose kind keeps its details in a table of its own, as the rules of domains and of
// relationships do. Each is a row of KIV_ValidRules, which names its class and its kind, and a row
// of details, which names the rule by its id.
//
//     RulesWithDetails rules(workspace, c_tnAttributeRules, c_fnAttributeRulesRuleID);
//     return rules.Select(qeltRTAttribute, classId,
//                         rules.Details().Columns({c_fnAttributeRulesDomainName}), visit);

#include <cstdint>
#include <initializer_list>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/model/enums/rule_types.h"

namespace morvath {

/// KIV_ValidRules and one table of details, for the length of a call.
class RulesWithDetails {
 public:
  /// `detailsName` is one of the `c_tn` constants, and `ruleIdColumn` its column of rule ids.
  RulesWithDetails(IWorkspace* workspace, TextView detailsName, TextView ruleIdColumn);

  /// To qualify the columns of a query and to word its further terms.
  SystemTable& Rules() { return rules_; }
  SystemTable& Details() { return details_; }
  /// The qualified columns of the details that are named, and then the rule's RuleType,
  /// RuleCategory and HelpString.
  ColumnList DetailsThenRule(std::initializer_list<TextView> detailColumns);

  /// Calls `visit(const SystemRow&)` for each rule of the class of that kind that has details,
  /// under the rules of for_each.h, with the qualified `columns` of either table. `alsoWhere`, when
  /// it is not empty, is a further term.
  template <class Visit>
  HRESULT Select(qeltRuleType type, int32_t classId, ColumnList columns, Visit visit,
                 TextView alsoWhere = {}) {
    RETURN_IF_FAILED(details_.Status());
    return rules_.Select(QueryOf(type, classId, std::move(columns), alsoWhere), visit);
  }

  /// Adds a rule of the class: its row of KIV_ValidRules, which takes `helpText` unless it is
  /// empty, and then its details, which take the new rule's id as well. `ruleId`, unless it is
  /// null, receives that id once the rule's row is written.
  HRESULT Insert(qeltRuleType type, int32_t classId, int32_t category, TextView helpText,
                 ColumnValues details, int32_t* ruleId = nullptr);

 private:
  SystemQuery QueryOf(qeltRuleType type, int32_t classId, ColumnList columns, TextView alsoWhere);

  SystemTable rules_;
  SystemTable details_;
  TextView ruleIdColumn_;
};

}  // namespace morvath
