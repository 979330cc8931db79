// The batch calculation rules and the validation rules of a class, run over the rows whose status
// says that they need them.

#include <chrono>
#include <cmath>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/geometry/shape_updates.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/evaluation/edit_context.h"
#include "morvath/rules/evaluation/return_values.h"
#include "morvath/rules/evaluation/rule_log_messages.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/scripting/date_values.h"
#include "morvath/rules/scripting/engine_pool.h"
#include "morvath/rules/scripting/row_binding.h"
#include "morvath/rules/scripting/script_engines.h"

namespace morvath {
namespace {

/// What `Execute` is asked for when a rule runs.
constexpr int32_t kRuleExecution = 10;

/// The status codes that require validation, and calculation.
constexpr int32_t kValidationRequired[] = {2, 3, 6, 7};
constexpr int32_t kCalculationRequired[] = {4, 5, 6, 7};

/// The rows that a batch of each type visits: those whose status requires it.
String StatusClause(qeltAttributeRuleType type) {
  const int32_t(&codes)[4] = type == qeltARTValidation ? kValidationRequired : kCalculationRequired;
  return Format(u"(%s = %d) OR (%s = %d) OR (%s = %d) OR (%s = %d)", c_fnValidationStatus, codes[0],
                c_fnValidationStatus, codes[1], c_fnValidationStatus, codes[2],
                c_fnValidationStatus, codes[3]);
}

bool IsDateType(qeltFieldType type) {
  return type == qeltFieldTypeDate || type == qeltFieldTypeDateOnly ||
         type == qeltFieldTypeTimeOnly || type == qeltFieldTypeTimestampOffset;
}

/// Lets the engine write to the console only while the diagnostic log is on.
void SetUpConsole(ITamzoScriptEngine& engine, bool logging) {
  engine.SetConsoleCallback(
      logging ? MakeObject<AttributeRuleUtil::AttributeRuleTamzoConsoleCallback>() : nullptr);
  engine.SetConsoleMode(logging ? VARIANT_TRUE : VARIANT_FALSE);
}

}  // namespace

HRESULT FdbClass::EvaluateBatchAttributeRulesInClass(
    qeltAttributeRuleType type, IEnvelope* extent, ISelectionSet* selection,
    VARIANT_BOOL /*changesOnly*/, const KnownErrorCounts& knownErrors, ResolvedErrors& resolved,
    StatusUpdates& statusUpdates, std::set<GUID>& visitedRows, int32_t* errorCount) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  std::shared_ptr<TamzoKivUtils::TamzoEnginePool> pool;
  RETURN_IF_FAILED(attributeRules_->EnginePool(pool));
  const auto engine = pool->GetEngine();
  if (!engine) return kErrorRuleRecursionTooDeep;

  if (!attributeRules_->read) {
    RETURN_IF_FAILED(attributeRules_->InstantiateAttributeRules(IFeatureWorkspacePtr(workspace)));
  }
  const AttributeRuleSet::Rules rules = attributeRules_->OfType(type, VARIANT_TRUE, false);

  std::set<GUID> withKnownErrors;
  int32_t errors = 0;
  if (type == qeltARTValidation) {
    for (const auto& [globalId, count] : knownErrors) {
      withKnownErrors.insert(globalId);
      errors += count;
    }
  }

  RETURN_IF_FAILED(validationErrors_->CacheValidationErrors(extent, selection));
  // The cache and the engine's hold on the rows last as long as the batch.
  struct Cleanup {
    ClassValidationErrors& errors;
    ITamzoScriptEngine* engine;
    ~Cleanup() {
      errors.ClearCache();
      if (engine) TamzoKivUtils::UnbindRow(*engine);
    }
  } cleanup{*validationErrors_, engine};

  IQueryFilterPtr filter;
  ISpatialReferencePtr spatialReference;
  if (identity_.isFeatureClass) RETURN_IF_FAILED(get_SpatialReference(&spatialReference));
  if (extent && !FlagOf(extent, &IEnvelope::get_IsEmpty) && spatialReference) {
    IClonePtr copy;
    RETURN_IF_FAILED(IClonePtr(extent)->Clone(&copy));
    const IGeometryPtr area(copy);
    RETURN_IF_FAILED(KivCoreUtil::UpdateSpatialReference(area, spatialReference));
    const ISpatialFilterPtr spatial = MakeSpatialFilter(area);
    if (!spatial) return E_OUTOFMEMORY;
    // The class's own shape field: error tables call theirs "Shape", the classes need not.
    RETURN_IF_FAILED(spatial->put_GeometryField(fields_->shape.name));
    filter = IQueryFilterPtr(spatial);
  } else {
    filter = MakeQueryFilter();
  }
  if (!filter) return E_OUTOFMEMORY;

  int32_t statusIndex = -1;
  RETURN_IF_FAILED(FindField(c_fnValidationStatus, &statusIndex));
  if (statusIndex < 0) return kErrorFieldNotFound;
  if (type != qeltARTValidation && type != qeltARTCalculation) return kErrorRuleTypeNotAllowed;
  RETURN_IF_FAILED(filter->put_WhereClause(StatusClause(type)));
  const int32_t globalIdIndex = fields_->globalId.index;
  if (globalIdIndex < 0) return kErrorFieldNotFound;

  ICursorPtr cursor;
  RETURN_IF_FAILED(selection ? selection->Search(filter, VARIANT_FALSE, &cursor)
                             : Search(filter, VARIANT_FALSE, &cursor));
  const IClassPtr self(AsUnknown());
  VARIANT_BOOL validationRules = VARIANT_FALSE;
  if (type == qeltARTCalculation) {
    RETURN_IF_FAILED(
        get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validationRules));
  }

  IPropertySetPtr editContext;
  RETURN_IF_FAILED(AttributeRuleUtil::GenerateEditContextPropertySet(qeltARTENone, &editContext));

  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant globalIdValue;
    RETURN_IF_FAILED(row->get_Value(globalIdIndex, &globalIdValue));
    const String globalIdText = globalIdValue.AsString();
    const GUID globalId = ParseGuidOrNull(globalIdText);
    visitedRows.insert(globalId);
    const IRowInternalPtr flags(row);
    VARIANT_BOOL hadErrors = VARIANT_FALSE;
    if (flags) flags->get_HasValidationErrors(&hadErrors);
    int64_t objectId = -1;
    RETURN_IF_FAILED(row->get_OID(&objectId));

    for (const auto& rule : rules) {
      if (!FlagOf(rule, &IGPAttributeRule::get_IsEnabled)) continue;
      const int32_t category = ValueOf(rule, &IGPAttributeRule::get_Category, -1);
      if (category == 9 || category == 11 || category == 12) continue;
      RETURN_IF_FAILED(engine->LoadScript(TextOf(rule, &IGPAttributeRule::get_ScriptExpression)));
      RETURN_IF_FAILED(TamzoKivUtils::BindRow(*engine, row, rule, editContext));
      VARIANT_BOOL hadError = VARIANT_FALSE, skipped = VARIANT_FALSE;
      RETURN_IF_FAILED(EvaluateBatchAttributeRuleByRow(engine, rule, row, statusUpdates, resolved,
                                                       &hadError, &skipped));
      if (hadError) ++errors;
      // An error accepted as an exception that the rule raised again does not count, but it has
      // not gone: listing it would delete the reviewer's exception, and the next run would raise
      // the error anew.
      if (hadErrors &&
          (skipped || (!hadError && !validationErrors_->FailedAgainAsException(rule, objectId)))) {
        resolved.emplace_back(ValueOf(rule, &IGPAttributeRule::get_ID, -1), globalIdText);
      }
    }

    if (flags) {
      if (type == qeltARTCalculation) {
        RETURN_IF_FAILED(flags->put_CalculationRequired(VARIANT_FALSE));
        if (validationRules) RETURN_IF_FAILED(flags->put_ValidationRequired(VARIANT_TRUE));
      } else {
        RETURN_IF_FAILED(flags->put_ValidationRequired(VARIANT_FALSE));
      }
      if (withKnownErrors.contains(globalId)) {
        RETURN_IF_FAILED(flags->put_HasValidationErrors(VARIANT_TRUE));
      }
    }
    RETURN_IF_FAILED(SetCachedEditorTrackingValues(row, VARIANT_FALSE));
    // Without rules: they have run, and the row's flags say so.
    const HRESULT stored = flags ? flags->StoreInternal(VARIANT_TRUE) : row->Store();
    if (FAILED(stored)) {
      String message = AttributeRuleUtil::BuildAttributeRuleExecutionLogMessage(
          nullptr, self, row, type, true, KivCoreUtil::kNotTimed);
      if (!message.empty()) {
        KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogError,
                                  u"FdbClass::EvaluateBatchAttributeRulesInClass", message,
                                  static_cast<double>(SteadyMilliseconds()));
      }
    }
    return stored;
  }));
  return Answer(errorCount, errors);
}

HRESULT FdbClass::EvaluateBatchAttributeRuleByRow(ITamzoScriptEngine* engine,
                                                  IGPAttributeRule* rule, IRow* row,
                                                  StatusUpdates& statusUpdates,
                                                  ResolvedErrors& resolved, VARIANT_BOOL* hadError,
                                                  VARIANT_BOOL* skipped) {
  if (!engine || !rule || !hadError || !skipped) return E_POINTER;
  *hadError = VARIANT_FALSE;
  *skipped = VARIANT_FALSE;
  const auto start = std::chrono::steady_clock::now();
  const auto type = ValueOf(rule, &IGPAttributeRule::get_Type);
  const VARIANT_BOOL excluded = ValueOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation);
  const int32_t subtypeCode = ValueOf(rule, &IGPAttributeRule::get_SubtypeCode, -1);
  const IRowInternalPtr flags(row);
  const auto setHasErrors = [&](VARIANT_BOOL hasErrors) {
    return flags ? flags->put_HasValidationErrors(hasErrors) : S_OK;
  };

  if (subtypeCode != -1 && FlagOf(this, &FdbClass::get_HasSubtype)) {
    const int32_t subtypeIndex = ValueOf(this, &FdbClass::get_SubtypeFieldIndex, -1);
    Variant code;
    if (subtypeIndex >= 0) RETURN_IF_FAILED(row->get_Value(subtypeIndex, &code));
    if (ToInt32(code) != subtypeCode) {
      VARIANT_BOOL hadErrors = VARIANT_FALSE;
      if (flags) flags->get_HasValidationErrors(&hadErrors);
      if (hadErrors) {
        VARIANT_BOOL stillHas = VARIANT_FALSE;
        RETURN_IF_FAILED(validationErrors_->HasAnyErrors(rule, row, {}, resolved, &stillHas));
        RETURN_IF_FAILED(setHasErrors(stillHas));
      }
      *skipped = VARIANT_TRUE;
      return S_OK;
    }
  }

  int32_t fieldIndex = -1;
  IFieldPtr field;
  qeltFieldType fieldType = static_cast<qeltFieldType>(-1);
  if (type == qeltARTCalculation) {
    const IFieldsPtr rowFields = ObjectOf(row, &IRow::get_Fields);
    if (rowFields &&
        SUCCEEDED(
            rowFields->FindField(TextOf(rule, &IGPAttributeRule::get_FieldName), &fieldIndex)) &&
        fieldIndex >= 0) {
      RETURN_IF_FAILED(rowFields->get_Field(fieldIndex, &field));
      fieldType = ValueOf(field, &IField::get_Type);
    } else {
      fieldIndex = -1;
    }
  }

  const bool logging = KivCoreUtil::IsDiagnosticLoggingEnabled();
  SetUpConsole(*engine, logging);
  Variant result;
  const HRESULT executed = engine->Execute(kRuleExecution, &result);
  const IClassPtr self(AsUnknown());
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));

  const auto logRun = [&] {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto convert = [&](VARIANT* converted) {
      return AttributeRuleUtil::ProcessPrimitiveValue(engine, type, fieldType, result, converted);
    };
    const String message = AttributeRuleUtil::BuildAttributeRuleExecutionLogMessage(
        rule, self, row, type, result, convert, false, seconds);
    if (message.empty()) return;
    EventLog::Write(EventLog::kDebug, message, u"Vornast.AttributeRule", u"EvaluateBatchRule",
                    std::llround(seconds * 1000), true);
    KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug,
                              u"FdbClass::EvaluateBatchAttributeRuleByRow", qeltServerMessageDebug,
                              seconds, message);
  };

  HRESULT answer = S_OK;
  if (FAILED(executed)) {
    RETURN_IF_FAILED(setHasErrors(VARIANT_TRUE));
    answer =
        validationErrors_->CreateOrUpdateValidationErrorFeature(rule, row, engine, {}, hadError);
  } else {
    Variant value;
    String scriptError;
    bool assign = false;
    const HRESULT interpreted = AttributeRuleUtil::ProcessReturnValue(
        workspace, row, engine, type, excluded, fieldType, fieldIndex, result, &value, &scriptError,
        NameOf(rule), statusUpdates, &assign, true);
    if (FAILED(interpreted)) {
      RETURN_IF_FAILED(setHasErrors(VARIANT_TRUE));
      if (logging) logRun();
      answer = validationErrors_->CreateOrUpdateValidationErrorFeature(rule, row, engine,
                                                                       scriptError, hadError);
    } else if (type == qeltARTValidation) {
      if (ToBool(value).value_or(false)) {
        VARIANT_BOOL stillHas = VARIANT_FALSE;
        RETURN_IF_FAILED(
            validationErrors_->HasAnyErrors(rule, row, scriptError, resolved, &stillHas));
        RETURN_IF_FAILED(setHasErrors(stillHas));
      } else {
        RETURN_IF_FAILED(validationErrors_->CreateOrUpdateValidationErrorFeature(rule, row, nullptr,
                                                                                 {}, hadError));
        RETURN_IF_FAILED(setHasErrors(*hadError));
      }
    } else {
      VARIANT_BOOL stillHas = VARIANT_FALSE;
      RETURN_IF_FAILED(
          validationErrors_->HasAnyErrors(rule, row, scriptError, resolved, &stillHas));
      RETURN_IF_FAILED(setHasErrors(stillHas));
      if (assign && fieldIndex != -1) {
        if (IsDateType(fieldType) && !value.IsNullOrEmpty() &&
            FAILED(TamzoKivUtils::ConvertDateValueToFieldValue(fieldType, false, value))) {
          return kErrorRuleResultTypeMismatch;
        }
        const IRowBufferImplPtr writer(row);
        if (!writer) return E_NOINTERFACE;
        RETURN_IF_FAILED(writer->put_InternalValue(fieldIndex, value));
        const int32_t length = ValueOf(field, &IField::get_Length, 0);
        if (fieldType == qeltFieldTypeString && length > 0 && value.vt == VT_BSTR &&
            static_cast<int32_t>(TextOf(value).size()) > length) {
          return FdaCoreUtil::ChainError(kErrorFieldValueTooLong, IRowBuffer::kId,
                                         Format(u"Field: %s, Class: %s, Rule: %s", NameOf(field),
                                                identity_.name, NameOf(rule)));
        }
      }
    }
  }

  if (logging) logRun();
  return answer;
}

}  // namespace morvath
