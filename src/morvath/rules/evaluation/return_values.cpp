/*
 * Interprets what a rule's script returned and applies it. A plain value is converted to suit the
 * rule and handed back. A dictionary is checked first and then acted on: its "result" may set the
 * row, two keys add to the caller's status updates, and "edit" goes on to ProcessDML. The checks
 * on the outer dictionary's keys come before the first write, so a dictionary they refuse leaves
 * the row as it was; a failure during the writes does not undo the earlier ones.
 */
#include "morvath/rules/evaluation/return_values.h"

#include <cmath>
#include <optional>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/error_texts.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/rules/evaluation/script_dictionaries.h"
#include "morvath/rules/evaluation/script_edits.h"
#include "morvath/rules/scripting/date_values.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr Message kKeywords{1433, u"Keyword(s): "};
constexpr Message kWhenUsingKeywords{1424, u"when using keywords."};
constexpr Message kAttributeNotFound{1431, u"Attribute '%s' is not found on the table '%s'."};
constexpr Message kInvalidGeometry{1432, u"The geometry is invalid."};

constexpr TextView kResult = u"result";
constexpr TextView kCalculationRequired = u"calculationRequired";
constexpr TextView kValidationRequired = u"validationRequired";
constexpr TextView kErrorMessage = u"errorMessage";
constexpr TextView kEdit = u"edit";
constexpr TextView kAttributes = u"attributes";
constexpr TextView kGeometry = u"geometry";

// Returns `code` with a description that can name the keyword or field at fault; refusals that
// need no such detail return the bare code.
HRESULT Refuse(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
}

/// A script's dictionary, whose keys are found without regard to case.
class Dictionary {
 public:
  explicit Dictionary(IPropertySet* set) { ReadAll(set, entries_); }

  // An absent key gives nullopt, so a key that is present with an empty value can still be told
  // apart.
  std::optional<Variant> Find(TextView key) const { return FindKey(entries_, key); }
  const std::vector<NamedValue>& Entries() const { return entries_; }

 private:
  std::vector<NamedValue> entries_;
};

}  // namespace

// Several field types share a target: an object id converts as an integer, a GUID as text. kNone
// makes ProcessPrimitiveValue refuse the value, which is why it lets geometry fields branch off
// before calling this.
TamzoDataType ConvertFieldTypeToTamzoDataType(qeltFieldType fieldType) {
  switch (fieldType) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeOID:
      return TamzoDataType::kInteger;
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      return TamzoDataType::kDouble;
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return TamzoDataType::kText;
    case qeltFieldTypeDate:
      return TamzoDataType::kDate;
    case qeltFieldTypeBigInteger:
      return TamzoDataType::kBigInteger;
    case qeltFieldTypeDateOnly:
      return TamzoDataType::kDateOnly;
    case qeltFieldTypeTimeOnly:
      return TamzoDataType::kTimeOnly;
    case qeltFieldTypeTimestampOffset:
      return TamzoDataType::kTimestampOffset;
    default:
      return TamzoDataType::kNone;
  }
}

// The order is fixed by the calls below, not by the script: `result` and `edit` alone give
// "result, edit", and no flags give an empty text.
String MakeKeywordList(bool result, bool calculationRequired, bool validationRequired, bool edit) {
  String list;
  const auto add = [&](bool set, TextView name) {
    if (!set) return;
    if (!list.empty()) list += u", ";
    list += name;
  };
  add(result, kResult);
  add(calculationRequired, kCalculationRequired);
  add(validationRequired, kValidationRequired);
  add(edit, kEdit);
  return list;
}

// Constraint and validation rules ask the engine for a boolean, calculation rules for the field's
// type, and for other rule types `value` is simply cleared.
HRESULT ProcessPrimitiveValue(ITamzoScriptEngine* engine, qeltAttributeRuleType ruleType,
                              qeltFieldType fieldType, const VARIANT& returned, VARIANT* value) {
  if (!engine || !value) return E_POINTER;
  if (ruleType == qeltARTConstraint || ruleType == qeltARTValidation) {
    Variant converted;
    if (FAILED(engine->ConvertValue(TamzoDataType::kBoolean, returned, fieldType, &converted))) {
      return kErrorRuleResultTypeMismatch;
    }
    return VariantCopy(value, converted);
  }
  if (ruleType != qeltARTCalculation) return VariantClear(value);

  // Infinity and NaN are caught ahead of the geometry branch and the conversion, so they keep a
  // code of their own, which ProcessReturnValue looks for to fetch its text.
  if (returned.vt == VT_R8 && !std::isfinite(returned.dblVal)) return kErrorRuleResultNotFinite;
  // A geometry passes through unconverted, since it has no target type, and the replace step below
  // is skipped for it. EvaluateAttributeCalculationRule checks the shape afterwards.
  if (fieldType == qeltFieldTypeGeometry) return VariantCopy(value, returned);
  Variant converted(returned);
  // Null and empty skip the conversion and keep their difference: null clears the field later,
  // empty leaves it alone. They are accepted even for a field type without a target.
  if (!IsNullOrEmpty(returned)) {
    const TamzoDataType target = ConvertFieldTypeToTamzoDataType(fieldType);
    if (target == TamzoDataType::kNone) return kErrorRuleFieldTypeNotSupported;
    // Clearing keeps the raw value from surviving a conversion that succeeds without writing
    // anything; the null-or-empty test then reports that as a mismatch.
    converted.Clear();
    if (FAILED(engine->ConvertValue(target, returned, fieldType, &converted)) ||
        converted.IsNullOrEmpty()) {
      return kErrorRuleResultTypeMismatch;
    }
  }
  VARIANT_BOOL replace = VARIANT_FALSE;
  RETURN_IF_FAILED(engine->GetReplaceResult(&replace));
  // The engine's replace flag overrides what was converted: an empty value keeps the field
  // unchanged, a null clears it.
  if (replace) {
    VARIANT_BOOL unchanged = VARIANT_FALSE;
    RETURN_IF_FAILED(engine->GetReplaceWithUnchanged(&unchanged));
    converted = unchanged ? Variant() : Variant::Null();
  }
  return VariantCopy(value, converted);
}

// A plain value is interpreted and returned at once. A dictionary passes its checks, then has its
// "result", its status lists and its edits handled in that order. `hasValue` is true for a plain
// return, and for a dictionary only when its "result" is itself a plain value.
HRESULT ProcessReturnValue(IWorkspace* workspace, IRow* row, ITamzoScriptEngine* engine,
                           qeltAttributeRuleType ruleType, VARIANT_BOOL excludedFromClient,
                           qeltFieldType fieldType, int32_t fieldIndex, const VARIANT& returned,
                           VARIANT* value, String* scriptError, TextView ruleName,
                           StatusUpdates& statusUpdates, bool* hasValue, bool applyEdits) {
  if (!workspace || !row || !engine || !value || !hasValue) return E_POINTER;
  *hasValue = true;
  // `value` must come in initialised, because VariantClear releases what it holds.
  RETURN_IF_FAILED(VariantClear(value));

  const auto dictionarySet = ObjectOf<IPropertySet>(returned);
  if (!dictionarySet) {
    // A calculation rule without a field may return a dictionary or an empty value; a bare null or
    // a 5 with index -1 is refused here.
    if (ruleType == qeltARTCalculation && fieldIndex == -1 && returned.vt != VT_EMPTY) {
      return kErrorRuleFieldNotFound;
    }
    const HRESULT converted = ProcessPrimitiveValue(engine, ruleType, fieldType, returned, value);
    if (converted == kErrorRuleResultNotFinite && scriptError) {
      if (const char16_t* text = FindErrorText(converted)) *scriptError = text;
    }
    return converted;
  }

  *hasValue = false;
  const Dictionary dictionary(dictionarySet);
  const auto result = dictionary.Find(kResult);
  const auto calculation = dictionary.Find(kCalculationRequired);
  const auto validation = dictionary.Find(kValidationRequired);
  const auto errorMessage = dictionary.Find(kErrorMessage);
  const auto edit = dictionary.Find(kEdit);
  // These keys must carry something when present. The other two are left out because they are
  // handled below: an empty "result" becomes null, and an empty "errorMessage" fails the test for
  // text.
  for (const auto* present : {&calculation, &validation, &edit}) {
    if (*present && (*present)->IsEmpty()) return kErrorRuleEvaluationFailed;
  }

  const auto keywords = [](TextView list) { return Format(u"%s%s", TextView(kKeywords), list); };
  // An error message must stand alone. With "result" and "edit" beside it, the description reads
  // "Keyword(s): result, edit".
  if (errorMessage && (result || calculation || validation || edit)) {
    return Refuse(kErrorRuleErrorMessageNotAlone,
                  keywords(MakeKeywordList(result.has_value(), calculation.has_value(),
                                           validation.has_value(), edit.has_value())));
  }
  const bool asksForEdits = calculation || validation || edit;
  // This comes before the exclusion test, so a constraint rule that returns "edit" is told the
  // keyword is not allowed, whether or not the rule is excluded from clients.
  if (asksForEdits && ruleType != qeltARTCalculation) {
    return Refuse(kErrorRuleKeywordNotAllowed,
                  keywords(MakeKeywordList(false, calculation.has_value(), validation.has_value(),
                                           edit.has_value())));
  }
  // For "edit" in a rule named R the description is " when using keywords. (rule name: R)
  // (Keyword(s): edit)".
  if (asksForEdits && !excludedFromClient) {
    return Refuse(kErrorRuleMustBeExcludedFromClient,
                  Format(u" %s (rule name: %s) (%s)", TextView(kWhenUsingKeywords), ruleName,
                         keywords(MakeKeywordList(false, calculation.has_value(),
                                                  validation.has_value(), edit.has_value()))));
  }
  // Unknown keys are looked for after the combinations, so a misspelt key beside a forbidden one
  // is not the first to be reported. A dictionary without entries passes and gives S_OK with no
  // value.
  for (const auto& [name, entry] : dictionary.Entries()) {
    const bool known = CompareNoCase(name, kResult) == 0 ||
                       CompareNoCase(name, kCalculationRequired) == 0 ||
                       CompareNoCase(name, kValidationRequired) == 0 ||
                       CompareNoCase(name, kErrorMessage) == 0 || CompareNoCase(name, kEdit) == 0;
    if (!known) return Refuse(kErrorRuleKeywordUnknown, name);
  }
  // No write has happened yet, so a script's refusal leaves the row untouched. The text travels in
  // `scriptError`, and the code tells the caller that the script itself refused.
  if (errorMessage) {
    if (errorMessage->vt != VT_BSTR) return kErrorRuleErrorMessageNotText;
    if (scriptError) *scriptError = String(TextOf(*errorMessage));
    return kErrorRuleReturnedError;
  }

  if (result) {
    *hasValue = true;
    if (!ObjectOf<IPropertySet>(*result)) {
      // An empty "result" becomes null and so clears the field, whereas a bare empty return leaves
      // the field as it is.
      if (result->IsEmpty()) {
        RETURN_IF_FAILED(VariantCopy(value, Variant::Null()));
      } else {
        RETURN_IF_FAILED(ProcessPrimitiveValue(engine, ruleType, fieldType, *result, value));
      }
    } else {
      *hasValue = false;
      const Dictionary inner(ObjectOf<IPropertySet>(*result));
      // A nested dictionary with neither key is passed over without an error, and `value` stays
      // empty.
      if (inner.Find(kAttributes) || inner.Find(kGeometry)) {
        RETURN_IF_FAILED(ProcessResult(workspace, row, *result));
        RETURN_IF_FAILED(VariantCopy(value, returned));
      }
    }
  }
  // Both lists are gathered in `statusUpdates`; the calculation rule's caller applies them once
  // the row has its value.
  if (calculation) {
    RETURN_IF_FAILED(ProcessFeaturesToUpdateValidationStatus(engine, qeltARTCalculation,
                                                             *calculation, statusUpdates));
  }
  if (validation) {
    RETURN_IF_FAILED(ProcessFeaturesToUpdateValidationStatus(engine, qeltARTValidation, *validation,
                                                             statusUpdates));
  }
  // Edits come last, so a failure in the row's own values or in either status list returns before
  // ProcessDML runs.
  if (edit) RETURN_IF_FAILED(ProcessDML(workspace, row, *edit, applyEdits));
  return S_OK;
}

// Sets attributes first and the shape second; when the shape is refused, the attributes already
// written stay in the row.
HRESULT ProcessResult(IWorkspace* workspace, IRow* row, const VARIANT& result) {
  if (!workspace || !row) return E_INVALIDARG;
  const auto set = ObjectOf<IPropertySet>(result);
  if (!set) return kErrorRuleEvaluationFailed;
  const Dictionary dictionary(set);
  const auto attributes = dictionary.Find(kAttributes);
  const auto geometry = dictionary.Find(kGeometry);
  // A message on its own is accepted without touching the row. Beside other keys it is refused, as
  // in "Keyword(s): attributes, geometry".
  if (dictionary.Find(kErrorMessage)) {
    if (!attributes && !geometry) return S_OK;
    // The keys that came with the refusal are named by their own words.
    const TextView list = attributes && geometry ? TextView(u"attributes, geometry")
                          : attributes           ? kAttributes
                                                 : kGeometry;
    return Refuse(kErrorRuleErrorMessageNotAlone, Format(u"%s%s", TextView(kKeywords), list));
  }
  if (attributes) {
    ITablePtr table;
    RETURN_IF_FAILED(row->get_Table(&table));
    // The 1 marks an existing row, so no subtype defaults are laid over the values it holds.
    RETURN_IF_FAILED(ProcessAttributes(1, NameOf(IDatasetPtr(table)), row, *attributes));
  }
  if (geometry) {
    // A row that is not a feature has no shape to set, so "geometry" is refused for it.
    const IFeaturePtr feature(row);
    if (!feature) return E_INVALIDARG;
    RETURN_IF_FAILED(ProcessGeometry(feature, *geometry));
  }
  return S_OK;
}

// Puts the entries into the row without storing it. A new row gets its subtype code, then the
// defaults, then the entries; an existing row goes straight to the entries.
HRESULT ProcessAttributes(int32_t editOperation, TextView tableName, IRow* row,
                          const VARIANT& attributes) {
  if (!row) return E_INVALIDARG;
  const auto set = ObjectOf<IPropertySet>(attributes);
  if (!set) return Refuse(kErrorRuleEvaluationFailed, Format(kGrammarIssue, kAttributes));
  const Dictionary dictionary(set);
  IFieldsPtr fields;
  RETURN_IF_FAILED(row->get_Fields(&fields));

  if (editOperation == 0) {
    ITablePtr table;
    RETURN_IF_FAILED(row->get_Table(&table));
    const ISubtypesPtr subtypes(table);
    if (FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
      const String subtypeField = TextOf(subtypes, &ISubtypes::get_SubtypeFieldName);
      // The code must be in the row before InitDefaultValues, so that the defaults suit the
      // subtype the script chose. The loop below writes it again along with the other entries.
      if (const auto code = dictionary.Find(subtypeField); code && !subtypeField.empty()) {
        int32_t index = -1;
        RETURN_IF_FAILED(fields->FindField(subtypeField, &index));
        RETURN_IF_FAILED(row->put_Value(index, *code));
      }
    }
    const IRowSubtypesPtr rowSubtypes(row);
    if (!rowSubtypes) return E_NOINTERFACE;
    // Defaults go in ahead of the script's entries, so an entry for the same field wins; in the
    // reverse order the defaults could overwrite it.
    RETURN_IF_FAILED(rowSubtypes->InitDefaultValues());
  }

  // Entries are written one at a time, so an unknown name in third place leaves the first two
  // values in the row.
  for (const auto& [name, entry] : dictionary.Entries()) {
    if (name.empty()) return FdaCoreUtil::ChainError(kErrorFieldInvalidName, IAttributeRules::kId);
    int32_t index = -1;
    const HRESULT found = fields->FindField(name, &index);
    // A miss can show as a failure or as a negative index. Both get the same text, but a failure
    // keeps its own code.
    if (FAILED(found) || index < 0) {
      return Refuse(FAILED(found) ? found : kErrorFieldNotFound,
                    Format(kAttributeNotFound, name, tableName));
    }
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(index, &field));
    // An empty entry clears its field. The work is done on a copy because the date conversion
    // below changes the value in place.
    Variant written = entry.IsEmpty() ? Variant::Null() : entry;
    if (const qeltFieldType type = ValueOf(field, &IField::get_Type); IsDateField(type)) {
      if (FAILED(TamzoKivUtils::ConvertDateValueToFieldValue(type, false, written))) {
        return kErrorRuleResultTypeMismatch;
      }
    }
    // The field's name goes with the error, since the code alone does not tell which attribute was
    // rejected.
    if (const HRESULT put = row->put_Value(index, written); FAILED(put)) return Refuse(put, name);
  }
  return S_OK;
}

HRESULT ProcessGeometry(IFeature* feature, const VARIANT& geometry) {
  if (!feature) return E_INVALIDARG;
  const auto shape = ObjectOf<IGeometry>(geometry);
  // There is no step from empty to null here as there is for attributes, so "geometry" cannot be
  // used to clear a shape.
  if (!shape) return Refuse(kErrorRuleEvaluationFailed, kInvalidGeometry);
  return feature->putref_Shape(shape);
}

}  // namespace morvath::AttributeRuleUtil
