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

/// One batch: the rules of one type, run over the rows of the class whose status requires them.
class FdbClass::BatchEvaluation {
 public:
  BatchEvaluation(FdbClass& table, qeltAttributeRuleType type, ITamzoScriptEngine* engine,
                  ResolvedErrors& resolved, StatusUpdates& statusUpdates,
                  std::set<GUID>& visitedRows)
      : table_(table),
        type_(type),
        engine_(engine),
        resolved_(resolved),
        statusUpdates_(statusUpdates),
        visitedRows_(visitedRows) {}

  /// The class's enabled rules of the type, read first when they have not been.
  HRESULT ReadRules(IWorkspace* workspace) {
    AttributeRuleSet& rules = *table_.attributeRules_;
    if (!rules.read)
      RETURN_IF_FAILED(rules.InstantiateAttributeRules(IFeatureWorkspacePtr(workspace)));
    rules_ = rules.OfType(type_, VARIANT_TRUE, false);
    return S_OK;
  }

  /// The errors that the data-quality engine found count for a validation, and their rows keep
  /// the flag that says that they have errors.
  void CountKnownErrors(const KnownErrorCounts& knownErrors) {
    if (type_ != qeltARTValidation) return;
    for (const auto& [globalId, count] : knownErrors) {
      withKnownErrors_.insert(globalId);
      errors_ += count;
    }
  }

  /// The rows to visit: in the extent and the selection, with a status that asks for the type.
  HRESULT OpenRows(IEnvelope* extent, ISelectionSet* selection, ICursor** cursor) {
    IQueryFilterPtr filter;
    RETURN_IF_FAILED(MakeFilter(extent, filter));
    int32_t statusIndex = -1;
    RETURN_IF_FAILED(table_.FindField(c_fnValidationStatus, &statusIndex));
    if (statusIndex < 0) return kErrorFieldNotFound;
    if (type_ != qeltARTValidation && type_ != qeltARTCalculation) return kErrorRuleTypeNotAllowed;
    RETURN_IF_FAILED(filter->put_WhereClause(StatusClause(type_)));
    globalIdIndex_ = table_.fields_->globalId.index;
    if (globalIdIndex_ < 0) return kErrorFieldNotFound;
    return selection ? selection->Search(filter, VARIANT_FALSE, cursor)
                     : table_.Search(filter, VARIANT_FALSE, cursor);
  }

  /// What every row needs: whether a calculation leaves validation to do, and the edit context.
  HRESULT Prepare() {
    if (type_ == qeltARTCalculation) {
      RETURN_IF_FAILED(table_.get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE,
                                                                 &validationRules_));
    }
    return AttributeRuleUtil::GenerateEditContextPropertySet(qeltARTENone, &editContext_);
  }

  /// Runs the rules on the row, marks it as evaluated and stores it.
  HRESULT Evaluate(IRow& row) {
    Variant globalIdValue;
    RETURN_IF_FAILED(row.get_Value(globalIdIndex_, &globalIdValue));
    const String globalIdText = globalIdValue.AsString();
    const GUID globalId = ParseGuidOrNull(globalIdText);
    visitedRows_.insert(globalId);
    const IRowInternalPtr flags(&row);
    VARIANT_BOOL hadErrors = VARIANT_FALSE;
    if (flags) flags->get_HasValidationErrors(&hadErrors);
    int64_t objectId = -1;
    RETURN_IF_FAILED(row.get_OID(&objectId));

    for (const auto& rule : rules_) {
      RETURN_IF_FAILED(RunRule(row, rule, hadErrors, objectId, globalIdText));
    }
    if (flags) RETURN_IF_FAILED(MarkEvaluated(*flags, globalId));
    RETURN_IF_FAILED(table_.SetCachedEditorTrackingValues(&row, VARIANT_FALSE));
    return Store(row, flags);
  }

  int32_t Errors() const { return errors_; }

 private:
  /// A spatial filter on the class's own shape field for an extent that is not empty, else a
  /// plain one.
  HRESULT MakeFilter(IEnvelope* extent, IQueryFilterPtr& filter) {
    ISpatialReferencePtr spatialReference;
    if (table_.identity_.isFeatureClass) {
      RETURN_IF_FAILED(table_.get_SpatialReference(&spatialReference));
    }
    if (!extent || FlagOf(extent, &IEnvelope::get_IsEmpty) || !spatialReference) {
      filter = MakeQueryFilter();
      return filter ? S_OK : E_OUTOFMEMORY;
    }
    IClonePtr copy;
    RETURN_IF_FAILED(IClonePtr(extent)->Clone(&copy));
    const IGeometryPtr area(copy);
    RETURN_IF_FAILED(KivCoreUtil::UpdateSpatialReference(area, spatialReference));
    const ISpatialFilterPtr spatial = MakeSpatialFilter(area);
    if (!spatial) return E_OUTOFMEMORY;
    // The class's own shape field: error tables call theirs "Shape", the classes need not.
    RETURN_IF_FAILED(spatial->put_GeometryField(table_.fields_->shape.name));
    filter = IQueryFilterPtr(spatial);
    return filter ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT RunRule(IRow& row, IGPAttributeRule* rule, VARIANT_BOOL hadErrors, int64_t objectId,
                  const String& globalIdText) {
    if (!FlagOf(rule, &IGPAttributeRule::get_IsEnabled)) return S_OK;
    const int32_t category = ValueOf(rule, &IGPAttributeRule::get_Category, -1);
    if (category == 9 || category == 11 || category == 12) return S_OK;
    RETURN_IF_FAILED(engine_->LoadScript(TextOf(rule, &IGPAttributeRule::get_ScriptExpression)));
    RETURN_IF_FAILED(TamzoKivUtils::BindRow(*engine_, &row, rule, editContext_));
    VARIANT_BOOL hadError = VARIANT_FALSE, skipped = VARIANT_FALSE;
    RETURN_IF_FAILED(table_.EvaluateBatchAttributeRuleByRow(engine_, rule, &row, statusUpdates_,
                                                            resolved_, &hadError, &skipped));
    if (hadError) ++errors_;
    // An error accepted as an exception that the rule raised again does not count, but it has
    // not gone: listing it would delete the reviewer's exception, and the next run would raise
    // the error anew.
    if (hadErrors && (skipped || (!hadError && !table_.validationErrors_->FailedAgainAsException(
                                                   rule, objectId)))) {
      resolved_.emplace_back(ValueOf(rule, &IGPAttributeRule::get_ID, -1), globalIdText);
    }
    return S_OK;
  }

  /// The row's flags: the type of rules has run, and a calculation leaves validation to do.
  HRESULT MarkEvaluated(IRowInternal& flags, const GUID& globalId) {
    if (type_ == qeltARTCalculation) {
      RETURN_IF_FAILED(flags.put_CalculationRequired(VARIANT_FALSE));
      if (validationRules_) RETURN_IF_FAILED(flags.put_ValidationRequired(VARIANT_TRUE));
    } else {
      RETURN_IF_FAILED(flags.put_ValidationRequired(VARIANT_FALSE));
    }
    if (withKnownErrors_.contains(globalId)) {
      RETURN_IF_FAILED(flags.put_HasValidationErrors(VARIANT_TRUE));
    }
    return S_OK;
  }

  /// Stores the row without running its rules again: they have run, and its flags say so. A
  /// failure is logged on the server as well.
  HRESULT Store(IRow& row, IRowInternal* flags) {
    const HRESULT stored = flags ? flags->StoreInternal(VARIANT_TRUE) : row.Store();
    if (FAILED(stored)) {
      const IClassPtr self(table_.AsUnknown());
      String message = AttributeRuleUtil::BuildAttributeRuleExecutionLogMessage(
          nullptr, self, &row, type_, true, KivCoreUtil::kNotTimed);
      if (!message.empty()) {
        KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogError,
                                  u"FdbClass::EvaluateBatchAttributeRulesInClass", message,
                                  static_cast<double>(SteadyMilliseconds()));
      }
    }
    return stored;
  }

  FdbClass& table_;
  const qeltAttributeRuleType type_;
  ITamzoScriptEngine* const engine_;
  ResolvedErrors& resolved_;
  StatusUpdates& statusUpdates_;
  std::set<GUID>& visitedRows_;

  AttributeRuleSet::Rules rules_;
  std::set<GUID> withKnownErrors_;
  int32_t errors_ = 0;
  int32_t globalIdIndex_ = -1;
  VARIANT_BOOL validationRules_ = VARIANT_FALSE;
  IPropertySetPtr editContext_;
};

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

  BatchEvaluation batch(*this, type, engine, resolved, statusUpdates, visitedRows);
  RETURN_IF_FAILED(batch.ReadRules(workspace));
  batch.CountKnownErrors(knownErrors);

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

  ICursorPtr cursor;
  RETURN_IF_FAILED(batch.OpenRows(extent, selection, &cursor));
  RETURN_IF_FAILED(batch.Prepare());
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) { return batch.Evaluate(*row); }));
  return Answer(errorCount, batch.Errors());
}

/// One rule of a batch on one row, in an engine that has the rule's script and the row bound.
class FdbClass::BatchRuleOnRow {
 public:
  BatchRuleOnRow(FdbClass& table, ITamzoScriptEngine& engine, IGPAttributeRule* rule, IRow* row,
                 StatusUpdates& statusUpdates, ResolvedErrors& resolved)
      : table_(table),
        engine_(engine),
        rule_(rule),
        row_(row),
        statusUpdates_(statusUpdates),
        resolved_(resolved),
        type_(ValueOf(rule, &IGPAttributeRule::get_Type)),
        flags_(row) {}

  /// Whether the rule is for a subtype other than the row's.
  HRESULT IsForAnotherSubtype(bool& another) const {
    another = false;
    const int32_t subtypeCode = ValueOf(rule_, &IGPAttributeRule::get_SubtypeCode, -1);
    if (subtypeCode == -1 || !FlagOf(&table_, &FdbClass::get_HasSubtype)) return S_OK;
    const int32_t subtypeIndex = ValueOf(&table_, &FdbClass::get_SubtypeFieldIndex, -1);
    Variant code;
    if (subtypeIndex >= 0) RETURN_IF_FAILED(row_->get_Value(subtypeIndex, &code));
    another = ToInt32(code) != subtypeCode;
    return S_OK;
  }

  /// A row that the rule passes over keeps only those of its errors that still hold.
  HRESULT PassOver() {
    VARIANT_BOOL hadErrors = VARIANT_FALSE;
    if (flags_) flags_->get_HasValidationErrors(&hadErrors);
    return hadErrors ? KeepErrorsThatStillHold({}) : S_OK;
  }

  /// The field that a calculation rule writes; none when the row has no field of its name.
  HRESULT FindCalculatedField() {
    if (type_ != qeltARTCalculation) return S_OK;
    const IFieldsPtr rowFields = ObjectOf(row_, &IRow::get_Fields);
    if (!rowFields ||
        FAILED(
            rowFields->FindField(TextOf(rule_, &IGPAttributeRule::get_FieldName), &fieldIndex_)) ||
        fieldIndex_ < 0) {
      fieldIndex_ = -1;
      return S_OK;
    }
    RETURN_IF_FAILED(rowFields->get_Field(fieldIndex_, &field_));
    fieldType_ = ValueOf(field_, &IField::get_Type);
    return S_OK;
  }

  HRESULT Execute() {
    logging_ = KivCoreUtil::IsDiagnosticLoggingEnabled();
    SetUpConsole(engine_, logging_);
    return engine_.Execute(kRuleExecution, &result_);
  }

  /// A script that failed is an error of the row. `answer` is what the run returns.
  HRESULT RecordFailedRun(VARIANT_BOOL* hadError, HRESULT& answer) {
    RETURN_IF_FAILED(SetHasErrors(VARIANT_TRUE));
    answer = ValidationErrors().CreateOrUpdateValidationErrorFeature(rule_, row_, &engine_, {},
                                                                     hadError);
    return S_OK;
  }

  /// What the script returned: an error of the row, a validation's verdict or a value for the
  /// rule's field. `answer` is what the run returns when this succeeds.
  HRESULT ApplyResult(IWorkspace* workspace, VARIANT_BOOL* hadError, HRESULT& answer) {
    const VARIANT_BOOL excluded =
        ValueOf(rule_, &IGPAttributeRule::get_ExcludeFromClientEvaluation);
    Variant value;
    String scriptError;
    bool assign = false;
    const HRESULT interpreted = AttributeRuleUtil::ProcessReturnValue(
        workspace, row_, &engine_, type_, excluded, fieldType_, fieldIndex_, result_, &value,
        &scriptError, NameOf(rule_), statusUpdates_, &assign, true);
    if (FAILED(interpreted)) {
      RETURN_IF_FAILED(SetHasErrors(VARIANT_TRUE));
      if (logging_) Log();
      answer = ValidationErrors().CreateOrUpdateValidationErrorFeature(rule_, row_, &engine_,
                                                                       scriptError, hadError);
      return S_OK;
    }
    if (type_ == qeltARTValidation) return ApplyVerdict(value, scriptError, hadError);
    RETURN_IF_FAILED(KeepErrorsThatStillHold(scriptError));
    return assign && fieldIndex_ != -1 ? Assign(value) : S_OK;
  }

  /// Writes the run to the debug logs, with its time and its result.
  void Log() const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const auto convert = [&](VARIANT* converted) {
      return AttributeRuleUtil::ProcessPrimitiveValue(&engine_, type_, fieldType_, result_,
                                                      converted);
    };
    const IClassPtr self(table_.AsUnknown());
    const String message = AttributeRuleUtil::BuildAttributeRuleExecutionLogMessage(
        rule_, self, row_, type_, result_, convert, false, seconds);
    if (message.empty()) return;
    EventLog::Write(EventLog::kDebug, message, u"Vornast.AttributeRule", u"EvaluateBatchRule",
                    std::llround(seconds * 1000), true);
    KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug,
                              u"FdbClass::EvaluateBatchAttributeRuleByRow", qeltServerMessageDebug,
                              seconds, message);
  }

  bool Logging() const { return logging_; }

 private:
  ClassValidationErrors& ValidationErrors() const { return *table_.validationErrors_; }

  HRESULT SetHasErrors(VARIANT_BOOL hasErrors) const {
    return flags_ ? flags_->put_HasValidationErrors(hasErrors) : S_OK;
  }

  HRESULT KeepErrorsThatStillHold(TextView scriptError) {
    VARIANT_BOOL stillHas = VARIANT_FALSE;
    RETURN_IF_FAILED(
        ValidationErrors().HasAnyErrors(rule_, row_, scriptError, resolved_, &stillHas));
    return SetHasErrors(stillHas);
  }

  /// A validation that passes keeps the errors that still hold; one that fails makes its error.
  HRESULT ApplyVerdict(const Variant& value, TextView scriptError, VARIANT_BOOL* hadError) {
    if (ToBool(value).value_or(false)) return KeepErrorsThatStillHold(scriptError);
    RETURN_IF_FAILED(ValidationErrors().CreateOrUpdateValidationErrorFeature(rule_, row_, nullptr,
                                                                             {}, hadError));
    return SetHasErrors(*hadError);
  }

  /// Writes the calculated value into the rule's field, which it must fit.
  HRESULT Assign(Variant& value) {
    if (IsDateType(fieldType_) && !value.IsNullOrEmpty() &&
        FAILED(TamzoKivUtils::ConvertDateValueToFieldValue(fieldType_, false, value))) {
      return kErrorRuleResultTypeMismatch;
    }
    const IRowBufferImplPtr writer(row_);
    if (!writer) return E_NOINTERFACE;
    RETURN_IF_FAILED(writer->put_InternalValue(fieldIndex_, value));
    const int32_t length = ValueOf(field_, &IField::get_Length, 0);
    if (fieldType_ == qeltFieldTypeString && length > 0 && value.vt == VT_BSTR &&
        static_cast<int32_t>(TextOf(value).size()) > length) {
      return FdaCoreUtil::ChainError(kErrorFieldValueTooLong, IRowBuffer::kId,
                                     Format(u"Field: %s, Class: %s, Rule: %s", NameOf(field_),
                                            table_.identity_.name, NameOf(rule_)));
    }
    return S_OK;
  }

  FdbClass& table_;
  ITamzoScriptEngine& engine_;
  IGPAttributeRule* const rule_;
  IRow* const row_;
  StatusUpdates& statusUpdates_;
  ResolvedErrors& resolved_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  const qeltAttributeRuleType type_;
  const IRowInternalPtr flags_;

  int32_t fieldIndex_ = -1;
  IFieldPtr field_;
  qeltFieldType fieldType_ = static_cast<qeltFieldType>(-1);
  bool logging_ = false;
  Variant result_;
};

HRESULT FdbClass::EvaluateBatchAttributeRuleByRow(ITamzoScriptEngine* engine,
                                                  IGPAttributeRule* rule, IRow* row,
                                                  StatusUpdates& statusUpdates,
                                                  ResolvedErrors& resolved, VARIANT_BOOL* hadError,
                                                  VARIANT_BOOL* skipped) {
  if (!engine || !rule || !hadError || !skipped) return E_POINTER;
  *hadError = VARIANT_FALSE;
  *skipped = VARIANT_FALSE;
  BatchRuleOnRow run(*this, *engine, rule, row, statusUpdates, resolved);
  bool anotherSubtype = false;
  RETURN_IF_FAILED(run.IsForAnotherSubtype(anotherSubtype));
  if (anotherSubtype) {
    RETURN_IF_FAILED(run.PassOver());
    *skipped = VARIANT_TRUE;
    return S_OK;
  }

  RETURN_IF_FAILED(run.FindCalculatedField());
  const HRESULT executed = run.Execute();
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  HRESULT answer = S_OK;
  RETURN_IF_FAILED(FAILED(executed) ? run.RecordFailedRun(hadError, answer)
                                    : run.ApplyResult(workspace, hadError, answer));
  if (run.Logging()) run.Log();
  return answer;
}

}  // namespace morvath
