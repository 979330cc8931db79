#include "morvath/rules/validation_status.h"

#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"

namespace morvath::AttributeRuleUtil {

HRESULT UpdateValidationStatusOfRow(IRow* row) {
  if (!row) return E_POINTER;
  ITablePtr table;
  RETURN_IF_FAILED(row->get_Table(&table));
  const IAttributeRulesPtr rules(table);
  if (!rules) return S_OK;

  VARIANT_BOOL calculation = VARIANT_FALSE;
  VARIANT_BOOL validation = VARIANT_FALSE;
  RETURN_IF_FAILED(
      rules->get_HasAttributeRulesByType(qeltARTCalculation, VARIANT_TRUE, &calculation));
  RETURN_IF_FAILED(
      rules->get_HasAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validation));
  if (!calculation && !validation) return S_OK;
  const IRowInternalPtr status(row);
  if (!status) return S_OK;
  RETURN_IF_FAILED(status->put_CalculationRequired(calculation));
  return status->put_ValidationRequired(validation);
}

}  // namespace morvath::AttributeRuleUtil
