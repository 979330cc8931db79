/*
 * Gives the write-back steps one shared way to choose an error table, build the search clause for
 * a batch of features, and read stored values. The readers separate three cases that callers treat
 * differently: a field the table lacks, a null value, and a value of the wrong type.
 */
#include "morvath/quality/engine/error_rows.h"

#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath::VettorErrorRows {

qeltValidationErrorType ErrorTableKindOf(IGeometry* geometry) {
  if (!geometry) return qeltVETObject;
  const auto kind = AttributeRuleUtil::ValidationErrorTypeOfShape(
      ValueOf(geometry, &IGeometry::get_GeometryType, qeltGeometryNull));
  return kind.value_or(qeltVETObject);
}

// The object table kind also stands for "no shape that can be stored", so this test and the choice
// of table can't disagree.
bool IsUsableGeometry(IGeometry* geometry) { return ErrorTableKindOf(geometry) != qeltVETObject; }

int32_t CategoryOfErrorNumber(int32_t errorNumber) {
  if (errorNumber == 1000) return 12;
  // Category 11 is the visual review category that the search for stored errors later looks for,
  // so 1003, for example, can keep a feature under review.
  if (errorNumber >= 1001 && errorNumber <= 1006) return 11;
  return 9;
}

HRESULT GlobalIdClause(std::span<const GUID> globalIds, String& clause) {
  BString text;
  RETURN_IF_FAILED(
      KivCoreUtil::GetInClauseWithGlobalIDs(c_fnValidationErrorsFeatureGlobalID, globalIds, &text));
  clause = String(text.View());
  return S_OK;
}

HRESULT ReadText(IRow* row, int32_t index, String& text) {
  text.clear();
  // Unlike `ReadInteger`, a field that the table lacks is a failure here, so the text fields read
  // this way are required ones.
  if (index < 0) return E_FAIL;
  Variant value;
  RETURN_IF_FAILED(row->get_Value(index, &value));
  if (IsNullOrEmpty(value)) return S_OK;
  const auto converted = ToText(value);
  if (!converted) return DISP_E_TYPEMISMATCH;
  text = *converted;
  return S_OK;
}

HRESULT ReadInteger(IRow* row, int32_t index, int32_t missing, int32_t& value) {
  value = missing;
  if (index < 0) return S_OK;
  Variant stored;
  RETURN_IF_FAILED(row->get_Value(index, &stored));
  if (IsNullOrEmpty(stored)) return S_OK;
  const auto converted = ToInt32(stored);
  if (!converted) return DISP_E_TYPEMISMATCH;
  value = *converted;
  return S_OK;
}

HRESULT ReadGlobalId(IRow* row, int32_t index, String& text, std::optional<GUID>& globalId) {
  RETURN_IF_FAILED(ReadText(row, index, text));
  // Text that is no GUID still gives S_OK with an empty `globalId`, so callers can skip that one
  // row instead of ending the step.
  globalId = ParseGuid(text);
  return S_OK;
}

}  // namespace morvath::VettorErrorRows
