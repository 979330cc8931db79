/*
 * Finds and deletes the attribute rules of a class, whose records are split between the validation
 * rules table and the attribute rules table under one shared id. Reading goes through ForEachRule,
 * which uses the schema caches when it can and queries the tables otherwise. Deleting first
 * gathers the ids as a comma-separated list and then removes them from both tables.
 */
#include "morvath/catalog/per_kind/classes/attribute_rule_records.h"

#include <functional>

#include "morvath/catalog/per_kind/rules_with_details.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/validation_rule_ids.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath::KivCoreUtil {
namespace {

using VisitRule = std::function<void(int32_t id, TextView domainName)>;

HRESULT ForEachCachedRule(IValidationRulesSchemaCacheImpl& rules,
                          IAttributeRulesSchemaCacheImpl& details, int32_t classId,
                          TextView onlyField, const VisitRule& visit) {
  ICursorPtr rows;
  RETURN_IF_FAILED(rules.GetRowsOfClass(classId, &rows));
  return ForEachSystemRow(rows, {c_fnValidationRulesRuleType, c_fnValidationRulesID},
                          [&](const SystemRow& row) {
                            // The cache returns the class's validation rules of every type, so the
                            // others are dropped here; the query in ForEachRule does the same
                            // through qeltRTAttribute.
                            if (row.Int(c_fnValidationRulesRuleType) != qeltRTAttribute) return;
                            const int32_t id = row.Int(c_fnValidationRulesID);
                            BString field;
                            BString domain;
                            // Anything but S_OK, S_FALSE included, skips this rule and lets the
                            // walk go on.
                            if (details.FindRule(id, nullptr, &field, &domain) != S_OK) return;
                            if (onlyField.IsNull() || EqualsNoCase(field, onlyField))
                              visit(id, domain);
                          });
}

/// A null `onlyField` stands for every field.
HRESULT ForEachRule(IWorkspace* workspace, int32_t classId, TextView onlyField,
                    const VisitRule& visit) {
  const auto cachedRules =
      SchemaCacheOf<IValidationRulesSchemaCacheImpl>(workspace, qeltSystemTableValidRules);
  const auto cachedDetails =
      SchemaCacheOf<IAttributeRulesSchemaCacheImpl>(workspace, qeltSystemTableAttrRules);
  // Both caches are needed, as one has the class and rule type and the other the field and domain.
  // With only one of them the tables are queried instead.
  if (cachedRules && cachedDetails) {
    return ForEachCachedRule(*cachedRules, *cachedDetails, classId, onlyField, visit);
  }

  RulesWithDetails rules(workspace, c_tnAttributeRules, c_fnAttributeRulesRuleID);
  SystemTable& details = rules.Details();
  // An empty condition selects every field. Otherwise the match ignores case, in keeping with
  // EqualsNoCase on the cached path.
  const String isOfField = onlyField.IsNull()
                               ? String()
                               : details.Equals(details.Column(c_fnAttributeRulesFieldName),
                                                onlyField, details.CaselessMatch());
  return rules.Select(
      qeltRTAttribute, classId,
      details.Columns({c_fnAttributeRulesRuleID, c_fnAttributeRulesDomainName}),
      [&](const SystemRow& row) {
        visit(row.Int(c_fnAttributeRulesRuleID), row.Text(c_fnAttributeRulesDomainName));
      },
      isOfField);
}

HRESULT GetAttributeRuleIdsForField(IWorkspace* workspace, int32_t classId, TextView fieldName,
                                    String& ids) {
  return ForEachRule(workspace, classId, fieldName, [&](int32_t id, TextView) {
    // The comma goes before every id but the first, so ids 4 and 9 give "4,9", ready for SqlIn.
    if (!ids.empty()) ids += u',';
    AppendNumber(ids, id);
  });
}

HRESULT DeleteRules(IWorkspace* workspace, TextView ids) {
  // No ids means nothing to delete, and it avoids an IN condition with an empty list.
  if (ids.empty()) return S_OK;
  SystemTable details(workspace, c_tnAttributeRules);
  // Details go first: if this fails, the validation rules are untouched and their ids can still be
  // gathered for another try.
  RETURN_IF_FAILED(details.Delete(SqlIn(c_fnAttributeRulesRuleID, ids)));
  return SystemTable(workspace, c_tnValidationRules).Delete(SqlIn(c_fnValidationRulesID, ids));
}

}  // namespace

HRESULT DeleteAttributeRules(IWorkspace* workspace, int32_t classId) {
  String ids;
  RETURN_IF_FAILED(GetValidationRulesIdList(workspace, qeltRTAttribute, classId, ids));
  return DeleteRules(workspace, ids);
}

HRESULT DeleteAttributeRulesForField(IWorkspace* workspace, int32_t classId, TextView fieldName) {
  // More than a shortcut: a null name means every field to ForEachRule, so without this test it
  // would delete all attribute rules of the class.
  if (fieldName.empty()) return S_OK;
  String ids;
  RETURN_IF_FAILED(GetAttributeRuleIdsForField(workspace, classId, fieldName, ids));
  return DeleteRules(workspace, ids);
}

HRESULT GetDomainNamesFromAttributeRules(IWorkspace* workspace, int32_t classId,
                                         std::vector<String>& names) {
  return ForEachRule(workspace, classId, {}, [&](int32_t, TextView domainName) {
    // Names already in the caller's list count too, and the first spelling stays: after "Zone",
    // "ZONE" isn't added.
    if (IndexOfNoCase(names, domainName) < 0) names.emplace_back(domainName);
  });
}

}  // namespace morvath::KivCoreUtil
