#pragma once

// The field "VALIDATIONSTATUS" of a class with batch rules, and its codes: 4 calculation required,
// 2 validation required, 1 has errors.

#include <cstdint>
#include <span>

#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IGPAttributeRule;
struct IRow;
struct ITable;
struct IWorkspace;
struct IWorkspaceDomains;

namespace AttributeRuleUtil {

/// The code of a new row: calculation and validation required.
inline constexpr int16_t kNewRowStatus = 6;

/// Marks an edited row as needing its batch calculation and its validation, as far as its class
/// has such rules. A row of a class without attribute rules is left alone.
HRESULT UpdateValidationStatusOfRow(IRow* row);

/// Adds the coded-value domain of the eight codes, unless the workspace has it.
HRESULT AddValidationStatusDomain(IWorkspaceDomains* domains);

/// Gives the class the field, indexed, or makes an existing one read-only while batch rules need
/// it. The rows a class has already are marked for validation (a validation rule) or calculation.
HRESULT AddValidationStatusField(IClass* table, qeltAttributeRuleType ruleType);

/// Every row whose code is `fromStatus` gets `toStatus`; a negative `fromStatus` stands for any.
HRESULT SetValidationStatusOfClass(IClass* table, int32_t fromStatus, int32_t toStatus);

/// Marks every row of the class for the rule: validation for a validation rule, calculation and
/// validation for a batch calculation rule. The error bit is kept.
HRESULT UpdateValidationStatusOfClassInService(IClass* table, qeltAttributeRuleType ruleType,
                                               int16_t isBatch);

/// Of the rows `objectIds`, those whose code is `fromStatus` get `toStatus`.
HRESULT UpdateValidationStatusOfRowsInPlace(ITable* table, std::span<const int64_t> objectIds,
                                            int32_t fromStatus, int16_t toStatus);
/// The marks of the rule type, for the rows `objectIds`.
HRESULT InPlaceUpdateValidationStatus(qeltAttributeRuleType ruleType, ITable* table,
                                      std::span<const int64_t> objectIds);

/// Marks the rows that scripts named for calculation or validation; rows marked already stay as
/// they are. The rule, the class and the row only describe a failure.
HRESULT UpdateValidationStatusOfFeatures(IWorkspace* workspace, const StatusUpdates& requests,
                                         IClass* table, IGPAttributeRule* rule,
                                         qeltAttributeRuleTriggeringEvent event, IRow* row);

}  // namespace AttributeRuleUtil
}  // namespace morvath
