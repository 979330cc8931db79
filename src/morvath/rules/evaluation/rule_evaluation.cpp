/*
 * Runs one calculation or constraint rule on one row and logs its outcome and time. Both entry
 * points skip a row whose subtype rules it out, then share RunAndInterpret, which executes the
 * script and hands the result to ProcessReturnValue. A calculation goes on to write the value into
 * the row and then apply the status updates gathered so far; a constraint only tests the value for
 * true. The engine must already hold the script and its inputs, since neither is set up here.
 */
#include "morvath/rules/evaluation/rule_evaluation.h"

#include <chrono>
#include <cmath>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/evaluation/return_values.h"
#include "morvath/rules/evaluation/rule_log_messages.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/evaluation/script_dictionaries.h"
#include "morvath/rules/scripting/date_values.h"
#include "morvath/rules/scripting/script_engines.h"
#include "morvath/rules/validation_status.h"

namespace morvath::AttributeRuleUtil {
namespace {

/// What `Execute` is asked for when a rule runs.
constexpr int32_t kRuleExecution = 10;

constexpr TextView kLogCategory = u"Vornast.AttributeRule";

/// What the diagnostic log hears of one rule's run, when the log is on.
class RuleLog {
 public:
  // `operation` and `source` are kept as views, so pass text that outlives the log, such as the
  // literals used below.
  RuleLog(TextView operation, TextView source, qeltAttributeRuleType type)
      : operation_(operation), source_(source), type_(type) {}

  bool IsOn() const { return isOn_; }
  // Counts from the log's construction and never resets, so the execution time and the total share
  // one start and both include the setup before the script.
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  void Failed(IGPAttributeRule* rule, IClass* table, IRow* row) const {
    if (!isOn_) return;
    Write(BuildAttributeRuleExecutionLogMessage(rule, table, row, type_, true, -1),
          KivCoreUtil::kNotTimed);
  }

  void Executed(IGPAttributeRule* rule, IClass* table, IRow* row, const VARIANT& result) const {
    if (!isOn_) return;
    // The clock is read once, so the message and the log entry carry the same time.
    const double seconds = Seconds();
    const auto unchanged = [](VARIANT*) { return S_OK; };
    Write(BuildAttributeRuleExecutionLogMessage(rule, table, row, type_, result, unchanged, false,
                                                seconds),
          seconds);
  }

  void Complete(IGPAttributeRule* rule, IClass* table, IRow* row, double executionSeconds) const {
    if (!isOn_) return;
    const double seconds = Seconds();
    Write(BuildAttributeRuleElapsedTimeLogMessage(rule, table, row, seconds, executionSeconds),
          seconds);
  }

 private:
  void Write(const String& message, double seconds) const {
    if (message.empty()) return;
    // The event log takes whole milliseconds, so 0.0126 seconds become 13, and a negative time
    // becomes 0. The server log gets `seconds` unchanged.
    const int64_t milliseconds = seconds < 0 ? 0 : std::llround(seconds * 1000);
    EventLog::Write(EventLog::kDebug, message, kLogCategory, operation_, milliseconds, true);
    KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug, source_, qeltServerMessageDebug,
                              seconds, message);
  }

  TextView operation_;
  TextView source_;
  qeltAttributeRuleType type_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  // Read once for each run, so switching the log on or off midway does not leave half a record.
  bool isOn_ = KivCoreUtil::IsDiagnosticLoggingEnabled();
};

/// Logs the failure, and chains `code` with the description of the rule, the event, the class and
/// the row.
class RuleFailure {
 public:
  // Keeps a reference to the log and plain pointers to the rest without owning them, so it must
  // not outlive the call that made it.
  RuleFailure(const RuleLog& log, IGPAttributeRule* rule, qeltAttributeRuleTriggeringEvent event,
              IClass* table, IRow* row)
      : log_(log), rule_(rule), event_(event), table_(table), row_(row) {}

  // The engine may be null: a violated constraint passes none, because its script ran without
  // failing. Callers return the result directly, which makes this the last step of a failed rule.
  HRESULT operator()(HRESULT code, ITamzoScriptEngine* engine, TextView scriptError = {}) const {
    log_.Failed(rule_, table_, row_);
    return FdaCoreUtil::ChainError(
        code, IAttributeRules::kId,
        BuildErrorMessage(rule_, event_, table_, row_, engine, scriptError, true));
  }

 private:
  const RuleLog& log_;
  IGPAttributeRule* rule_;
  qeltAttributeRuleTriggeringEvent event_;
  IClass* table_;
  IRow* row_;
};

/// The row's subtype code; none when the class has no subtypes or the value is null.
struct SubtypeValue {
  // Kept apart from `value` because a calculation rule treats the two cases differently: a class
  // without subtypes runs the rule, a null code skips it.
  bool classHasSubtypes = false;
  Variant value;
};

SubtypeValue SubtypeOf(IClass* table, IRow* row) {
  SubtypeValue subtype;
  const ISubtypesPtr subtypes(table);
  subtype.classHasSubtypes = FlagOf(subtypes, &ISubtypes::get_HasSubtype);
  if (!subtype.classHasSubtypes) return subtype;
  const int32_t index = ValueOf(subtypes, &ISubtypes::get_SubtypeFieldIndex, -1);
  // A failed read is not reported; `value` then stays empty and counts as no code.
  if (index >= 0) row->get_Value(index, &subtype.value);
  return subtype;
}

/// Lets the engine write to the console only while the diagnostic log is on, as `log` found it.
void SetUpConsole(ITamzoScriptEngine& engine, const RuleLog& log) {
  if (log.IsOn()) {
    engine.SetConsoleCallback(MakeObject<AttributeRuleTamzoConsoleCallback>());
    engine.SetConsoleMode(VARIANT_TRUE);
  } else {
    // The callback is removed as well as the mode, so an engine used again after a logged run does
    // not keep its old console.
    engine.SetConsoleCallback(nullptr);
    engine.SetConsoleMode(VARIANT_FALSE);
  }
}

HRESULT Execute(ITamzoScriptEngine& engine, const RuleLog& log, Variant& result) {
  SetUpConsole(engine, log);
  const HRESULT executed = engine.Execute(kRuleExecution, &result);
  // The recursion code is kept so that its cause stays visible; other failures become one general
  // code, and the engine passed to `fail` is what can supply the detail.
  if (SUCCEEDED(executed)) return S_OK;
  return executed == kErrorRuleRecursionTooDeep ? kErrorRuleRecursionTooDeep
                                                : kErrorRuleEvaluationFailed;
}

/// Whether a value for the shape field is a geometry in the reference of the class. Anything else
/// that is not null, an object that is no geometry as much as a number or a text, is a mismatch of
/// type, which the rule's message describes; the write would refuse it without naming the rule.
HRESULT CheckShapeValue(IClass* table, const VARIANT& value, HRESULT& mismatch) {
  // There are two outcomes: the returned HRESULT is for a check that could not be made, while
  // `mismatch` is the verdict, which the caller passes to `fail` so that the message names the
  // rule.
  mismatch = S_OK;
  if (IsNullOrEmpty(value)) return S_OK;
  const auto clonable = ObjectOf<IClone>(value);
  if (!clonable) {
    mismatch = kErrorRuleResultTypeMismatch;
    return S_OK;
  }
  IClonePtr copy;
  RETURN_IF_FAILED(clonable->Clone(&copy));
  const IGeometryPtr geometry(copy);
  if (!geometry) {
    mismatch = kErrorRuleResultTypeMismatch;
    return S_OK;
  }
  const ISpatialReferencePtr own =
      ObjectOf(IGeoDatasetPtr(table), &IGeoDataset::get_SpatialReference);
  const ISpatialReferencePtr given = ObjectOf(geometry, &IGeometry::get_SpatialReference);
  const ICoordinateSystemComparePtr compare(given);
  VARIANT_BOOL same = VARIANT_FALSE;
  // Only a clear yes passes. A class or a geometry without a reference, or a comparison that
  // fails, counts as a mismatch too.
  if (!own || !compare || FAILED(compare->IsSameCoordinateSystemEx(own, VARIANT_FALSE, &same)) ||
      !same) {
    mismatch = kErrorSpatialReferenceMismatch;
  }
  return S_OK;
}

/// What a rule's script gave, interpreted for the rule's field.
struct Interpreted {
  // Measured from the start of the log to the end of the script, setup included.
  double executionSeconds = 0;
  Variant value;
  String scriptError;
  bool hasValue = false;
};

/// Runs the loaded script and interprets its result; failures come chained.
HRESULT RunAndInterpret(const RuleLog& log, const RuleFailure& fail, IClass* table,
                        IWorkspace* workspace, IRow* row, ITamzoScriptEngine& engine,
                        qeltAttributeRuleType type, IGPAttributeRule* rule, qeltFieldType fieldType,
                        int32_t fieldIndex, StatusUpdates& statusUpdates,
                        Interpreted& interpreted) {
  Variant returned;
  if (const HRESULT executed = Execute(engine, log, returned); FAILED(executed)) {
    return fail(executed, &engine);
  }
  // Taken before the result is logged, so the time spent on building that message is not counted
  // as execution.
  interpreted.executionSeconds = log.Seconds();
  log.Executed(rule, table, row, returned);
  const VARIANT_BOOL excluded = ValueOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation);
  const HRESULT processed = ProcessReturnValue(
      workspace, row, &engine, type, excluded, fieldType, fieldIndex, returned, &interpreted.value,
      &interpreted.scriptError, NameOf(rule), statusUpdates, &interpreted.hasValue, true);
  // `scriptError` brings the script's own refusal, or the text for a number that is not finite,
  // into the chained message.
  return FAILED(processed) ? fail(processed, &engine, interpreted.scriptError) : S_OK;
}

}  // namespace

// The order is subtype test, script, checks, field value, status updates. An error on the way
// returns before the status updates are applied. Errors that concern the rule go through `fail`
// and gain a description; failed calls on the row or workspace are returned as they are.
HRESULT EvaluateAttributeCalculationRule(IClass* table, IGPAttributeRule* rule,
                                         qeltAttributeRuleTriggeringEvent event, IRow* row,
                                         ITamzoScriptEngine* engine, StatusUpdates& statusUpdates) {
  if (!table || !rule || !row || !engine) return E_POINTER;
  const RuleLog log(u"EvaluateCalculationRule",
                    u"AttributeRuleUtil::EvaluateAttributeCalculationRule", qeltARTCalculation);
  const RuleFailure fail(log, rule, event, table, row);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(table)->get_Workspace(&workspace));
  IFieldsPtr fields;
  RETURN_IF_FAILED(row->get_Fields(&fields));
  const String fieldName = TextOf(rule, &IGPAttributeRule::get_FieldName);
  int32_t fieldIndex = -1;
  // A missing field is not an error yet, because a script that returns a dictionary may need none.
  // The index stays -1, and a plain value is refused later.
  if (!fieldName.empty() && FAILED(fields->FindField(fieldName, &fieldIndex))) fieldIndex = -1;
  qeltFieldType fieldType = static_cast<qeltFieldType>(-1);
  if (fieldIndex >= 0) {
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(fieldIndex, &field));
    fieldType = ValueOf(field, &IField::get_Type);
  }

  const int32_t subtypeCode = ValueOf(rule, &IGPAttributeRule::get_SubtypeCode, -1);
  if (subtypeCode != -1) {
    const SubtypeValue subtype = SubtypeOf(table, row);
    // For a rule with code 2, a row with 2 runs it, while a row with 3, or with a null or
    // unreadable code, is passed over with S_OK. A class without subtypes runs the rule whatever
    // its code.
    if (subtype.classHasSubtypes &&
        (subtype.value.IsNullOrEmpty() || ToInt32(subtype.value) != subtypeCode)) {
      return S_OK;
    }
  }

  Interpreted interpreted;
  RETURN_IF_FAILED(RunAndInterpret(log, fail, table, workspace, row, *engine, qeltARTCalculation,
                                   rule, fieldType, fieldIndex, statusUpdates, interpreted));
  Variant& value = interpreted.value;
  const String& scriptError = interpreted.scriptError;
  const bool hasValue = interpreted.hasValue;

  // A "result" dictionary that set the row itself comes back whole, and is no value for a field.
  if (hasValue && fieldType == qeltFieldTypeGeometry) {
    HRESULT mismatch = S_OK;
    RETURN_IF_FAILED(CheckShapeValue(table, value, mismatch));
    if (FAILED(mismatch)) return fail(mismatch, engine, scriptError);
  }
  // Null passes this test and clears the field; an empty value leaves it alone.
  if (hasValue && !value.IsEmpty()) {
    // A "result" of null in a rule without a field gets this far. A "result" of 5 has already
    // failed, as there is no target type to convert it to.
    if (fieldIndex == -1) return fail(kErrorRuleFieldNotFound, engine, scriptError);
    if (IsDateField(fieldType) &&
        FAILED(TamzoKivUtils::ConvertDateValueToFieldValue(fieldType, false, value))) {
      return fail(kErrorRuleResultTypeMismatch, engine, scriptError);
    }
    // The value goes in through put_InternalValue, unlike the put_Value of ProcessAttributes. A
    // row without this interface stops the rule before the statuses are touched.
    const IRowBufferImplPtr writer(row);
    if (!writer) return E_NOINTERFACE;
    RETURN_IF_FAILED(writer->put_InternalValue(fieldIndex, value));
  }
  // Runs even when no value was written, since a script may return nothing but status lists.
  RETURN_IF_FAILED(
      UpdateValidationStatusOfFeatures(workspace, statusUpdates, table, rule, event, row));
  log.Complete(rule, table, row, interpreted.executionSeconds);
  return S_OK;
}

// A constraint has no field, so the type and index are passed as -1, and the interpreted value
// serves only as a yes or no.
HRESULT EvaluateAttributeConstraintRule(IClass* table, IGPAttributeRule* rule,
                                        qeltAttributeRuleTriggeringEvent event, IRow* row,
                                        ITamzoScriptEngine* engine) {
  if (!table || !rule || !row || !engine) return E_POINTER;
  const RuleLog log(u"EvaluateConstraintRule",
                    u"AttributeRuleUtil::EvaluateAttributeConstraintRule", qeltARTConstraint);
  const RuleFailure fail(log, rule, event, table, row);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(table)->get_Workspace(&workspace));

  const int32_t subtypeCode = ValueOf(rule, &IGPAttributeRule::get_SubtypeCode, -1);
  if (subtypeCode != -1) {
    const SubtypeValue subtype = SubtypeOf(table, row);
    // A null, text or unreadable code does not rule the row out here: with rule code 2, a row with
    // 3 is skipped but a row with null still runs the rule, where a calculation would skip both.
    const std::optional<int32_t> code = IsNullOrEmpty(subtype.value) || subtype.value.vt == VT_BSTR
                                            ? std::nullopt
                                            : ToInt32(subtype.value);
    if (subtype.classHasSubtypes && code && *code != subtypeCode) return S_OK;
  }

  Interpreted interpreted;
  // Stays empty, because ProcessReturnValue refuses the status keywords for a constraint rule.
  StatusUpdates unused;
  RETURN_IF_FAILED(RunAndInterpret(log, fail, table, workspace, row, *engine, qeltARTConstraint,
                                   rule, static_cast<qeltFieldType>(-1), -1, unused, interpreted));
  // Whatever does not read as true is a violation, including null and a dictionary that has no
  // "result".
  if (!ToBool(interpreted.value).value_or(false)) return fail(kErrorConstraintViolated, nullptr);
  // Reached only when the constraint holds; a violation has been logged by `fail` instead.
  log.Complete(rule, table, row, interpreted.executionSeconds);
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
