/*
 * Takes a reviewer's findings from raw parameters to rows of the validation error tables.
 * InsertVisualReviewErrors picks the parser and the insert function by category, and the rest
 * serves the insert step: finding the rule to file under, opening the table with its column
 * positions, copying the rule's values and filling a row buffer. ReviewErrorTable::Open and
 * ReviewRule::Read have to succeed before WriteNewReviewError, which relies on the indexes and
 * values they fill in. Setting a shape and storing the buffer are left to the caller.
 */
#include "morvath/rules/visual_review/visual_review.h"

#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/visual_review/feature_errors.h"
#include "morvath/rules/visual_review/missing_feature_errors.h"
#include "morvath/rules/visual_review/review_parameters.h"

namespace morvath::AttributeRuleUtil::VisualReview {

HRESULT InsertVisualReviewErrors(IWorkspace* workspace, qeltValidationErrorCategory category,
                                 IArray* parameters) {
  switch (category) {
    case qeltVECVisualReviewFeature: {
      FeatureErrors errors;
      // The whole array is parsed into a local map before the insert function runs, so one
      // malformed element means that nothing is inserted.
      RETURN_IF_FAILED(ParseFeatureErrorParameters(parameters, errors));
      return InsertFeatureErrors(workspace, errors);
    }
    case qeltVECVisualReviewMissingFeature: {
      MissingFeatureErrors errors;
      RETURN_IF_FAILED(ParseMissingFeatureErrorParameters(parameters, errors));
      return InsertMissingFeatureErrors(workspace, errors);
    }
    default:
      return E_INVALIDARG;
  }
}

HRESULT FindVisualReviewRule(ITable* table, qeltValidationErrorCategory category,
                             IGPAttributeRule** rule) {
  // Cleared first, so that the failures below leave the caller with null.
  RETURN_IF_FAILED(ClearOut(rule));
  if (!table) return E_INVALIDARG;
  const IAttributeRulesPtr rules(table);
  // Gives the same answer as a table without a matching rule, so InsertMissingFeatureErrors skips
  // both kinds of class.
  if (!rules) return kErrorAttributeRuleNotFound;
  IEnumRulePtr validation;
  // Only enabled validation rules are asked for, so a disabled review rule counts as not found.
  RETURN_IF_FAILED(
      rules->get_EnabledAttributeRulesByType(qeltARTValidation, VARIANT_FALSE, &validation));
  IGPAttributeRulePtr found;
  RETURN_IF_FAILED(ForEach(validation, [&](IRule* each) {
    const IGPAttributeRulePtr candidate(each);
    // The fallback of -1 matches neither review category, so a rule whose category cannot be read
    // is passed over.
    if (!candidate || ValueOf(candidate, &IGPAttributeRule::get_Category, -1) != category) {
      return S_OK;
    }
    found = candidate;
    // The first match ends the search: if two enabled rules share the category, the one enumerated
    // first is used.
    return kStopLoop;
  }));
  return found ? Answer(rule, found) : kErrorAttributeRuleNotFound;
}

HRESULT ErrorTableFieldIndexes::LookUp(ITable& errorTable) {
  // In the order in which they are looked up: the first missing one is the one reported.
  const std::pair<const char16_t*, int32_t*> required[] = {
      {c_fnValidationErrorsErrorNumber, &errorNumber},
      {c_fnValidationErrorsErrorMessage, &errorMessage},
      {c_fnValidationErrorsFeatureClassID, &featureClassId},
      {c_fnValidationErrorsFeatureObjectID, &featureObjectId},
      {c_fnValidationErrorsFeatureGlobalID, &featureGlobalId},
      {c_fnValidationErrorsRuleID, &ruleId},
      {c_fnValidationErrorsRuleType, &ruleType},
      {c_fnValidationErrorsRuleName, &ruleName},
      {c_fnValidationErrorsRuleDescription, &ruleDescription},
      {c_fnValidationErrorsSeverity, &severity},
      {c_fnValidationErrorsErrorStatus, &errorStatus},
      {c_fnValidationErrorsErrorPhase, &errorPhase},
      {c_fnValidationErrorsIsException, &isException},
  };
  for (const auto& [name, index] : required) {
    // The lookup can succeed and still give a negative index for an absent column, so both are
    // tested. The name is passed on to show which column is missing.
    RETURN_IF_FAILED(errorTable.FindField(name, index));
    if (*index < 0) return FdaCoreUtil::ChainError(kErrorFieldNotFound, IAttributeRules::kId, name);
  }
  const std::pair<const char16_t*, int32_t*> optional[] = {
      {c_dnValidationErrorCategory, &category},
      {c_dnValidationErrorCorrectionDate, &correctionDate},
      {c_dnValidationErrorVerificationDate, &verificationDate},
  };
  for (const auto& [name, index] : optional) {
    // A failed lookup counts as an absent column, not as an error; the -1 makes
    // WriteNewReviewError skip the category.
    if (FAILED(errorTable.FindField(name, index))) *index = -1;
  }
  return S_OK;
}

HRESULT ReviewErrorTable::Open(IWorkspace& workspace, qeltValidationErrorType type) {
  RETURN_IF_FAILED(OpenValidationErrorTable(&workspace, type, &table));
  // LookUp needs a real table, so a success that brings none is turned into a failure here.
  if (!table) return E_FAIL;
  isFeatureClass = Supports<IFeatureClass>(table);
  return fields.LookUp(*table);
}

HRESULT ReviewRule::Read(IGPAttributeRule& rule) {
  RETURN_IF_FAILED(rule.get_ID(&id));
  BString text;
  RETURN_IF_FAILED(rule.get_Name(&text));
  name = text;
  RETURN_IF_FAILED(rule.get_ErrorMessage(&text));
  errorMessage = text;
  int32_t ruleCategory = -1;
  RETURN_IF_FAILED(rule.get_Category(&ruleCategory));
  category = static_cast<qeltValidationErrorCategory>(ruleCategory);
  return S_OK;
}

// An object id of 2147483647 passes, while 2147483648 returns kErrorObjectIdOverflow before a
// column is written. A put_Value that fails leaves the buffer partly filled, so the caller must
// not store it.
HRESULT WriteNewReviewError(IRowBuffer& buffer, const ErrorTableFieldIndexes& fields,
                            const ReviewRule& rule, const NewReviewError& error) {
  // The error table keeps the feature's id in 32 bits: a larger one would name another row.
  if (!std::in_range<int32_t>(error.objectId)) return kErrorObjectIdOverflow;
  // The rule's message goes to the error message column and the reviewer's text to the rule
  // description column. ReadExistingMissingFeatureErrors reads the text back from there to find
  // duplicates, so swapping the two would break that comparison.
  const std::pair<int32_t, Variant> values[] = {
      {fields.featureClassId, Variant(error.classId)},
      {fields.featureObjectId, Variant(static_cast<int32_t>(error.objectId))},
      {fields.featureGlobalId, error.globalId ? Variant(GuidToText(*error.globalId)) : Variant()},
      {fields.errorNumber, Variant(error.errorNumber)},
      {fields.ruleId, Variant(rule.id)},
      {fields.ruleType, Variant(static_cast<int32_t>(qeltARTValidation))},
      {fields.ruleName, Variant(rule.name)},
      {fields.errorMessage, Variant(rule.errorMessage)},
      {fields.ruleDescription, Variant(error.errorText)},
      {fields.severity, Variant(error.severity)},
      {fields.errorStatus, Variant(kErrorStatusReviewed)},
      {fields.errorPhase, Variant(kErrorPhaseReview)},
      {fields.isException, Variant(int32_t{0})},
      {fields.category, Variant(static_cast<int32_t>(rule.category))},
  };
  for (const auto& [index, value] : values) {
    // A missing feature has no global id, and a table without categories takes none.
    if (index < 0 || (index == fields.featureGlobalId && !error.globalId)) continue;
    RETURN_IF_FAILED(buffer.put_Value(index, value));
  }
  if (fields.HasDates()) {
    // Null is written explicitly, which clears a date that default values may have put into the
    // buffer.
    RETURN_IF_FAILED(buffer.put_Value(fields.correctionDate, Variant::Null()));
    RETURN_IF_FAILED(buffer.put_Value(fields.verificationDate, Variant::Null()));
  }
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil::VisualReview
