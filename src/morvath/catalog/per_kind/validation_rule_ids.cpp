#include "morvath/catalog/per_kind/validation_rule_ids.h"

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {

HRESULT GetValidationRulesIdList(IWorkspace* workspace, qeltRuleType type, int32_t classId,
                                 String& ids) {
  const size_t start = ids.size();
  const auto append = [&](const SystemRow& row) {
    if (ids.size() > start) ids += u',';
    AppendNumber(ids, row.Int(c_fnValidationRulesID));
  };

  if (const auto cache =
          SchemaCacheOf<IValidationRulesSchemaCacheImpl>(workspace, qeltSystemTableValidRules)) {
    ICursorPtr rows;
    RETURN_IF_FAILED(cache->GetRowsOfClass(classId, &rows));
    return ForEachSystemRow(rows, {c_fnValidationRulesRuleType, c_fnValidationRulesID},
                            [&](const SystemRow& row) {
                              if (row.Int(c_fnValidationRulesRuleType) == type) append(row);
                            });
  }
  SystemTable rules(workspace, c_tnValidationRules);
  const String where = SqlAnd({SqlEquals(rules.Column(c_fnValidationRulesRuleType), type),
                               SqlEquals(rules.Column(c_fnValidationRulesClassID), classId)});
  return rules.Select({rules.Columns({c_fnValidationRulesID}), where}, append);
}

}  // namespace morvath::KivCoreUtil
