/*
 * Decides whether an attribute rule's definition fits a class, and answers related questions:
 * whether a script loads and runs, which fields a class's rules need and which release a rule
 * requires. ValidateAttributeRuleDefinition runs the checks that the three rule types share, takes
 * a RuleDefinition snapshot on the way, and hands it to the check for the rule's own type. The
 * first check that fails ends the run, so their order settles which error a caller sees.
 * Validation can rewrite the rule's script; two further functions also change the rule they are
 * given, one raising its required release and the other repairing settings that validation would
 * refuse. Apart from a constant table of releases, nothing is kept between calls.
 */
#include "morvath/rules/definition_checks.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/scripts/object_names.h"
#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/schema_predicates.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/util/source_fields.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/rules/evaluation/edit_context.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/scripting/data_store.h"
#include "morvath/rules/scripting/placeholder_rows.h"
#include "morvath/rules/scripting/script_engines.h"
#include "morvath/rules/scripting/script_fields.h"

namespace morvath::AttributeRuleUtil {
namespace {

constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxDescriptionLength = 256;
constexpr size_t kMaxScriptLength = 500'000;
constexpr Message kWhileUsingSequences{1423, u"while using sequences."};
constexpr qeltVornastVersion kNewFieldTypesRelease = static_cast<qeltVornastVersion>(14);
constexpr qeltDatasetType kUtilityNetworkType = static_cast<qeltDatasetType>(33);

// Searches the plain text without regard to case and does not parse the script, so a word inside a
// script comment, a string or a longer identifier counts as well.
bool ScriptHas(TextView script, TextView word) {
  return TamzoKivUtils::FindNoCase(script, word, 0) >= 0;
}

bool UsesStatusKeywords(TextView script) {
  return ScriptHas(script, u"calculationRequired") || ScriptHas(script, u"validationRequired");
}

/// The properties that the checks read, read once.
struct RuleDefinition {
  // The defaults of -1 below stand for "not set" in the error number, the severity and the subtype
  // code; the checks compare against -1 to tell whether a rule gives them at all.
  qeltAttributeRuleType type{};
  bool batch = false;
  bool editable = false;
  // True if at least one of insert, update and delete triggers the rule. The checks ask whether
  // there is a trigger, not which one.
  bool anyTrigger = false;
  bool excluded = false;
  int32_t errorNumber = -1;
  String errorMessage;
  int32_t severity = -1;
  // A working copy: ValidateAttributeRuleDefinition may rewrite it with qualified class names, and
  // the checks by rule type then read the rewritten text.
  String script;
  bool enabled = false;
  String name;
  String description;
  String fieldName;
  int32_t subtypeCode = -1;

  explicit RuleDefinition(IGPAttributeRule* rule)
      : type(ValueOf(rule, &IGPAttributeRule::get_Type)),
        batch(FlagOf(rule, &IGPAttributeRule::get_Batch)),
        editable(FlagOf(rule, &IGPAttributeRule::get_UserEditable)),
        excluded(FlagOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation)),
        errorNumber(ValueOf(rule, &IGPAttributeRule::get_ErrorNumber, -1)),
        errorMessage(TextOf(rule, &IGPAttributeRule::get_ErrorMessage)),
        severity(ValueOf(rule, &IGPAttributeRule::get_Severity, -1)),
        script(TextOf(rule, &IGPAttributeRule::get_ScriptExpression)),
        enabled(FlagOf(rule, &IGPAttributeRule::get_IsEnabled)),
        name(NameOf(rule)),
        description(TextOf(rule, &IGPAttributeRule::get_Description)),
        fieldName(TextOf(rule, &IGPAttributeRule::get_FieldName)),
        subtypeCode(ValueOf(rule, &IGPAttributeRule::get_SubtypeCode, -1)) {
    for (const auto event : {qeltARTEInsert, qeltARTEUpdate, qeltARTEDelete}) {
      // Reset for each event, so a call that fails without writing its answer counts as "does not
      // trigger" and does not repeat the previous event's answer.
      VARIANT_BOOL triggers = VARIANT_FALSE;
      rule->get_TriggeringEvent(event, &triggers);
      anyTrigger |= triggers != VARIANT_FALSE;
    }
  }
};

/// The names of `NextSequenceValue("name"` in the script, in their order. A name whose quote is
/// never closed ends the scan and names nothing.
std::vector<String> SequenceNamesOf(TextView script) {
  // The opening quote is part of the search text, so a call whose argument is a variable or an
  // expression gives no name here.
  constexpr TextView kCall = u"NextSequenceValue(\"";
  std::vector<String> names;
  size_t from = 0;
  while (true) {
    const size_t call = script.find(kCall, from);
    if (call == TextView::npos) break;
    const size_t start = call + kCall.size();
    const size_t end = script.find(u'"', start);
    if (end == TextView::npos) break;
    names.emplace_back(script.substr(start, end - start));
    // Goes on from the closing quote, past the name just read. From `NextSequenceValue("a") +
    // NextSequenceValue("b")` the first round takes "a", the second "b", and the third finds no
    // call and ends the loop. A sequence drawn from twice is listed twice.
    from = end;
  }
  return names;
}

// Looks up each sequence that the script names in the class's own workspace. A workspace that does
// not offer IDatabaseSequences passes unchecked.
HRESULT CheckSequencesExist(IClass& table, const RuleDefinition& rule) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(&table)->get_Workspace(&workspace));
  const IDatabaseSequencesPtr sequences(workspace);
  if (!sequences) return S_OK;
  // Collects all the missing names before failing, so that one error lists them together. Each
  // piece starts with a space, which gives `Rule Name: "r", Sequence Name: "a" Sequence Name: "b"`
  // for a rule "r" that lacks two sequences.
  String missing;
  for (const String& name : SequenceNamesOf(rule.script)) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    RETURN_IF_FAILED(sequences->SequenceExists(name, &exists));
    if (!exists) missing += Format(u" Sequence Name: \"%s\"", name);
  }
  if (missing.empty()) return S_OK;
  return FdaCoreUtil::ChainError(kErrorSequenceNotFound, IAttributeRules::kId,
                                 Format(u"Rule Name: \"%s\",%s", rule.name, missing));
}

qeltGeometryType ShapeTypeOf(IClass& table) {
  return ValueOf(IFeatureClassPtr(&table), &IFeatureClass::get_ShapeType, qeltGeometryNull);
}

/// Multipoint and multipatch classes take no batch rules.
HRESULT CheckShapeTakesBatchRules(IClass& table) {
  // A plain table has no shape that could rule batch evaluation out.
  if (!IFeatureClassPtr(&table)) return S_OK;
  switch (ShapeTypeOf(table)) {
    case qeltGeometryMultipoint:
      return kErrorRuleMultipointNotSupported;
    case qeltGeometryMultiPatch:
      return kErrorRuleMultipatchNotSupported;
    default:
      return S_OK;
  }
}

// Batch and triggers exclude each other here: a batch rule must have no trigger, and any other
// calculation rule needs at least one. An empty field name is accepted and skips the field checks.
// The shape errors come back as bare codes, while those from `refuse` carry the rule's
// description.
HRESULT CheckCalculationRule(IClass& table, const RuleDefinition& rule, TextView description) {
  const auto refuse = [&](HRESULT code) {
    return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
  };
  if (rule.severity != -1) return refuse(kErrorRuleSeverityNotAllowed);
  if (rule.batch) {
    RETURN_IF_FAILED(CheckShapeTakesBatchRules(table));
    if (rule.anyTrigger) return refuse(kErrorRuleTriggerNotAllowed);
  } else if (!rule.anyTrigger) {
    return refuse(kErrorRuleTriggerRequired);
  }
  if (!rule.fieldName.empty()) {
    const IDETablePtr element(
        ObjectOf(IDatasetImplPtr(&table), &IDatasetImpl::get_CatalogDefinition));
    if (element && KivCoreUtil::IsSystemMaintainedField(element, rule.fieldName)) {
      const String shape =
          TextOf(IDEFeatureClassPtr(element), &IDEFeatureClass::get_ShapeFieldName);
      // The shape field is the exception among the system-maintained fields: a calculation rule
      // may write it. Names are compared without regard to case.
      if (CompareNoCase(shape, rule.fieldName) != 0) return refuse(kErrorRuleFieldSystemMaintained);
    }
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(IDatasetPtr(&table)->get_Workspace(&workspace));
    VARIANT_BOOL inNetwork = VARIANT_FALSE;
    // Starts as a type that does not match the comparison below, so a class for which no network
    // type is reported skips the network's field check.
    qeltDatasetType networkType = qeltDTAny;
    RETURN_IF_FAILED(KivCatalogUtil::ClassInNetwork(workspace, NameOf(IDatasetPtr(&table)),
                                                    &inNetwork, nullptr, &networkType));
    if (networkType == kUtilityNetworkType &&
        UtilityNetworkUtil::IsSystemMaintainedUNField(ITablePtr(&table), rule.fieldName))
      return refuse(kErrorRuleFieldSystemMaintained);
  }
  // A calculation rule may mention the status keywords if it is a batch rule or is excluded from
  // client evaluation; constraint and validation rules may not mention them at all.
  if (!rule.excluded && !rule.batch && UsesStatusKeywords(rule.script)) {
    return refuse(kErrorRuleKeywordNeedsExclusion);
  }
  return S_OK;
}

// A constraint rule needs a trigger, an error number with a message, and the editable flag. It
// must have no field, no severity and no batch flag. It needs no class, since nothing here depends
// on the table.
HRESULT CheckConstraintRule(const RuleDefinition& rule, TextView description) {
  const auto refuse = [&](HRESULT code) {
    return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
  };
  if (!rule.fieldName.empty()) return refuse(kErrorRuleFieldNotAllowed);
  if (rule.errorNumber == -1 || rule.errorMessage.empty())
    return refuse(kErrorRuleErrorInfoRequired);
  if (!rule.anyTrigger) return refuse(kErrorRuleTriggerRequired);
  if (rule.severity != -1) return refuse(kErrorRuleSeverityNotAllowed);
  if (!rule.editable) return refuse(kErrorRuleMustBeEditable);
  if (rule.batch) return refuse(kErrorRuleBatchFlagInvalid);
  if (UsesStatusKeywords(rule.script)) return refuse(kErrorRuleKeywordNotAllowed);
  return S_OK;
}

// The counterpart of CheckConstraintRule for rules that run in batches: it demands the batch flag
// and a severity from 1 to 5, and refuses triggers. An unset severity of -1 falls outside that
// range and is refused with it. Field, error information, editable flag and keywords are treated
// as for constraints.
HRESULT CheckValidationRule(IClass& table, const RuleDefinition& rule, TextView description) {
  const auto refuse = [&](HRESULT code) {
    return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
  };
  RETURN_IF_FAILED(CheckShapeTakesBatchRules(table));
  if (!rule.fieldName.empty()) return refuse(kErrorRuleFieldNotAllowed);
  if (rule.anyTrigger) return refuse(kErrorRuleTriggerNotAllowed);
  if (rule.errorNumber == -1 || rule.errorMessage.empty())
    return refuse(kErrorRuleErrorInfoRequired);
  if (rule.severity < 1 || rule.severity > 5) return refuse(kErrorRuleSeverityOutOfRange);
  if (!rule.editable) return refuse(kErrorRuleMustBeEditable);
  if (!rule.batch) return refuse(kErrorRuleBatchFlagInvalid);
  if (UsesStatusKeywords(rule.script)) return refuse(kErrorRuleKeywordNotAllowed);
  return S_OK;
}

// Compares the name with those of the rules that the class holds, without regard to case. A rule
// that the class already holds would collide with itself, so for such a rule the caller has to
// turn this check off through `checkName`. A class whose rules cannot be listed counts as having
// no name taken.
HRESULT CheckNameIsNew(IClass& table, IGPAttributeRule& rule) {
  const String name = NameOf(&rule);
  // Trims a copy just to detect a blank name; the comparison below uses the name as given, with
  // any spaces around it.
  if (String(name).Trim().empty()) return kErrorInvalidName;
  IEnumRulePtr rules;
  const IAttributeRulesPtr held(&table);
  if (!held || FAILED(held->get_AttributeRulesByEvaluationOrder(&rules)) || !rules) return S_OK;
  bool taken = false;
  RETURN_IF_FAILED(ForEach(rules, [&](IRule* other) {
    if (CompareNoCase(NameOf(IGPAttributeRulePtr(other)), name) != 0) return S_OK;
    // The callback's return value steers the loop, so the finding itself leaves through `taken`.
    taken = true;
    return kStopLoop;
  }));
  return taken ? kErrorAttributeRuleAlreadyExists : S_OK;
}

/// A release in which a data-quality rule of some type takes so many parameters in a category.
struct QualityRelease {
  // An entry applies when both the parameter count and the category match exactly; a count between
  // two entries matches neither.
  int32_t release;
  int32_t parameterCount;
  int32_t category;
};

/// By data-quality rule type; type 4 has none.
const std::map<int32_t, std::vector<QualityRelease>>& QualityReleases() {
  // Built on the first call and shared afterwards. Within one type, no pair of parameter count and
  // category occurs twice, so the order of the entries does not affect the result. A new entry has
  // to keep that, because the lookup takes the first match.
  static const std::map<int32_t, std::vector<QualityRelease>> releases = {
      {0, {{7, 3, 9}, {11, 6, 9}, {5, 3, 6}}},
      {1, {{9, 5, 9}, {11, 8, 9}}},
      {2, {{7, 3, 9}, {11, 6, 9}}},
      {3, {{7, 8, 9}, {8, 10, 9}, {9, 11, 9}, {11, 14, 9}, {5, 11, 6}}},
      {5, {{7, 6, 9}, {11, 9, 9}, {14, 10, 9}, {5, 10, 6}}},
      {6, {{12, 2, 9}, {12, 5, 9}}},
      {7, {{8, 9, 9}, {11, 12, 9}}},
      {8, {{7, 4, 9}, {11, 7, 9}, {5, 4, 6}}},
      {9, {{11, 3, 9}, {11, 6, 9}}},
      {10, {{9, 5, 9}, {11, 8, 9}}},
      {11, {{11, 3, 9}, {11, 6, 9}}},
      {12, {{7, 6, 9}, {11, 9, 9}, {5, 6, 6}}},
      {13, {{7, 10, 9}, {11, 13, 9}, {5, 10, 6}}},
      {14, {{7, 6, 9}, {11, 9, 9}, {5, 6, 6}}},
      {15, {{7, 8, 9}, {11, 11, 9}, {5, 8, 6}}},
      {16, {{7, 3, 9}, {11, 6, 9}, {5, 3, 6}}},
      {17, {{8, 2, 9}, {11, 5, 9}}},
      {18, {{9, 3, 9}, {11, 6, 9}, {14, 4, 6}}},
      {19, {{9, 3, 9}, {11, 6, 9}, {14, 4, 6}}},
      {20, {{9, 4, 9}, {11, 7, 9}}},
      {21, {{9, 3, 9}, {11, 6, 9}}},
      {22, {{11, 7, 9}, {11, 10, 9}}},
      {23, {{11, 2, 9}, {11, 5, 9}}},
      {24, {{11, 5, 9}, {11, 8, 9}}},
      {25, {{11, 7, 9}, {11, 10, 9}}},
      {26, {{11, 5, 9}, {11, 8, 9}}},
      {27, {{11, 3, 9}, {11, 6, 9}}},
      {28, {{11, 8, 9}, {11, 11, 9}}},
      {29, {{11, 7, 9}, {11, 10, 9}}},
      {30, {{11, 4, 9}, {11, 7, 9}}},
      {31, {{11, 8, 9}, {11, 11, 9}}},
      {32, {{11, 13, 9}, {11, 16, 9}}},
      {33, {{11, 13, 9}, {11, 16, 9}, {14, 14, 9}}},
      {34, {{11, 13, 9}, {11, 16, 9}}},
      {35, {{11, 13, 9}, {11, 16, 9}}},
      {36, {{11, 8, 9}, {11, 11, 9}}},
      {37, {{14, 2, 9}, {14, 5, 9}}},
      {38, {{14, 1, 11}}},
      {39, {{14, 1, 12}}},
  };
  return releases;
}

}  // namespace

// Finds the release from the rule's type, category and number of parameters. S_FALSE means that
// the question does not apply, because the type is not stored as text or the category is not one
// of the four looked up. E_FAIL means that it applies but the table has no match. `release` is
// written only on S_OK.
HRESULT GetRequiredKivVersionForDataVettorRule(IGPAttributeRule* rule,
                                               qeltVornastVersion* release) {
  if (!rule || !release) return E_POINTER;
  IPropertySetPtr parameters;
  RETURN_IF_FAILED(rule->get_CheckParameters(&parameters));
  if (!parameters) return E_INVALIDARG;

  // The keys of a composite rule count as parameters only when the rule is composite.
  int32_t compositeKeys = 0;
  if (!VettorUtilities::IsCompositeRule(parameters)) {
    for (const TextView key :
         {TextView(VettorUtilities::kIsCompositeRule), TextView(VettorUtilities::kCompositeRuleId),
          TextView(VettorUtilities::kCompositeRuleName)}) {
      // The comparison adds 1 for each key that is present. With type 0, category 9 and six
      // properties, three of them these keys, a rule that is not composite counts 3 parameters and
      // gets release 7; a composite one counts all 6 and gets release 11.
      compositeKeys += PropertyOf(parameters, key).vt != VT_EMPTY;
    }
  }
  const Variant ruleType = PropertyOf(parameters, u"VettorRuleType");
  if (ruleType.vt != VT_BSTR) return S_FALSE;
  const int32_t type = String(TextOf(ruleType)).AsLong();
  const int32_t parameterCount = ValueOf(parameters, &IPropertySet::get_Count) - compositeKeys;

  int32_t category = -1;
  RETURN_IF_FAILED(rule->get_Category(&category));
  if (category != 6 && category != 9 && category != 11 && category != 12) return S_FALSE;
  const auto found = QualityReleases().find(type);
  if (found == QualityReleases().end()) return E_FAIL;
  for (const QualityRelease& entry : found->second) {
    // The category matters as much as the count: for type 3, 11 parameters give release 9 in
    // category 9 but release 5 in category 6.
    if (entry.category != category || entry.parameterCount != parameterCount) continue;
    *release = static_cast<qeltVornastVersion>(entry.release);
    return S_OK;
  }
  return E_FAIL;
}

// Unites the fields that the enabled rules are assigned to with those that their scripts read
// through `$feature`. Disabled rules add nothing.
HRESULT GetRequiredFieldsForAttributeRules(ITable* table, IStringArray** fields) {
  if (!table || !fields) return E_POINTER;
  *fields = nullptr;
  const IAttributeRulesPtr rules(table);
  if (!rules) return E_FAIL;
  ITamzoScriptEnginePtr engine;
  RETURN_IF_FAILED(TamzoKivUtils::CreateTamzoScriptEngine(&engine));

  // Ignores case, so a field that rules spell in different ways is returned once, in the spelling
  // that was inserted first.
  std::set<String, NoCaseLess> names;
  const std::pair<qeltAttributeRuleType, VARIANT_BOOL> groups[] = {
      {qeltARTCalculation, VARIANT_TRUE},
      {qeltARTCalculation, VARIANT_FALSE},
      {qeltARTConstraint, VARIANT_FALSE},
      {qeltARTValidation, VARIANT_FALSE}};
  // Rules are fetched by type and batch flag together, so calculation rules take two passes.
  for (const auto& [type, batch] : groups) {
    IEnumRulePtr enabled;
    RETURN_IF_FAILED(rules->get_EnabledAttributeRulesByType(type, batch, &enabled));
    RETURN_IF_FAILED(ForEach(enabled, [&](IRule* each) {
      const IGPAttributeRulePtr rule(each);
      if (const String field = TextOf(rule, &IGPAttributeRule::get_FieldName); !field.empty()) {
        names.insert(field);
      }
      // A script that does not load is skipped and does not fail the whole query. The rule's own
      // field was added before this point and stays in the result.
      if (FAILED(engine->LoadScript(TextOf(rule, &IGPAttributeRule::get_ScriptExpression)))) {
        return S_OK;
      }
      IStringArrayPtr read;
      if (SUCCEEDED(engine->GetFieldsReadByVariable(table, u"$feature", &read)) && read) {
        std::vector<String> fieldsRead;
        ReadAll(read, fieldsRead);
        names.insert(fieldsRead.begin(), fieldsRead.end());
      }
      return S_OK;
    }));
  }
  const IStringArrayPtr made = MakeStringArray(std::vector<String>(names.begin(), names.end()));
  if (!made) return E_OUTOFMEMORY;
  return Answer(fields, made);
}

// Goes beyond syntax: it loads the script and then runs it once against a placeholder row, so
// errors that show up during execution are found too. `errorMessage` and `errorLine` may be null
// and are filled when loading or execution fails, not when the setup between them does.
HRESULT CheckScriptExpressionSyntax(ITable* table, TextView ruleType, int16_t refuseOriginal,
                                    int16_t /*unusedFlag*/, TextView /*unusedText*/,
                                    TextView script, IPropertySet* ruleParameters,
                                    BSTR* errorMessage, int32_t* errorLine) {
  if (!table) return E_INVALIDARG;
  // The lowercase copy serves this search alone; the engine gets the script as written. Validation
  // rules may not use the original feature, whatever `refuseOriginal` says.
  String lower(script);
  lower.MakeLower();
  if (lower.Find(u"$originalfeature") >= 0 &&
      (refuseOriginal || CompareNoCase(ruleType, u"VALIDATION") == 0)) {
    return kErrorRuleOriginalFeatureNotAllowed;
  }
  ITamzoScriptEnginePtr engine;
  if (FAILED(CreateTamzoScriptEngine(kSyntaxCheckEngineKind, &engine)) || !engine) {
    return E_UNEXPECTED;
  }
  engine->SetCreationOption(1);
  const auto reportEngineError = [&] {
    if (errorMessage) engine->GetLastErrorMessage(errorMessage);
    if (errorLine) engine->GetLastErrorLine(errorLine);
  };
  if (const HRESULT loaded = engine->LoadScript(script); FAILED(loaded)) {
    reportEngineError();
    return loaded;
  }

  // Must follow LoadScript, because the fields are worked out through the engine, which is passed
  // here without the script text. The row is then built for those fields.
  TamzoKivUtils::FieldNames needed;
  GetFieldsFromAttributeRule(engine, table, needed);
  IRowPtr row;
  RETURN_IF_FAILED(TamzoKivUtils::CreatePlaceHolderRow(table, needed, &row));
  IUnknownPtr value;
  RETURN_IF_FAILED(engine->CreateValue(row, &value));
  RETURN_IF_FAILED(engine->SetVariable(u"$feature", value));
  if (FAILED(engine->CreateValue(table, &value)) ||
      FAILED(engine->SetVariable(u"$featureSet", value))) {
    return E_FAIL;
  }
  // The same placeholder row stands for the feature before and after the edit.
  RETURN_IF_FAILED(engine->CreateOriginalFeature(kOriginalFeatureKind, row, &value));
  RETURN_IF_FAILED(engine->SetVariable(u"$originalFeature", value));
  ITamzoDataStorePtr store;
  RETURN_IF_FAILED(TamzoKivUtils::CreateTamzoDataStoreFromRow(row, engine, &store));
  RETURN_IF_FAILED(engine->SetVariable(u"$datastore", ITamzoVariableValuePtr(store)));
  IPropertySetPtr context;
  RETURN_IF_FAILED(GenerateEditContextPropertySet(kNoTriggeringEvent, &context));
  RETURN_IF_FAILED(engine->CreateValue(context, &value));
  RETURN_IF_FAILED(engine->SetVariable(u"$editContext", value));
  // Set only when there are parameters, so without them the script runs with no `$ruleparameters`
  // from here.
  if (ValueOf(ruleParameters, &IPropertySet::get_Count) > 0) {
    RETURN_IF_FAILED(engine->CreateValue(ruleParameters, &value));
    RETURN_IF_FAILED(engine->SetVariable(u"$ruleparameters", value));
  }

  Variant result;
  if (FAILED(engine->Execute(10, &result))) {
    reportEngineError();
    return kErrorRuleEvaluationFailed;
  }
  return S_OK;
}

// Returns S_OK if the class can take the rule. With `checkName` false, the name is neither tested
// for being blank nor compared with others, though its length is still checked.
HRESULT ValidateAttributeRuleDefinition(IClass* table, IGPAttributeRule* rule, bool checkName) {
  if (!table || !rule) return E_FAIL;
  const String description =
      BuildErrorMessage(rule, kNoTriggeringEvent, table, nullptr, nullptr, {}, false);
  const auto refuse = [&](HRESULT code) {
    return FdaCoreUtil::ChainError(code, IAttributeRules::kId, description);
  };
  if (checkName) {
    const HRESULT named = CheckNameIsNew(*table, *rule);
    if (named == kErrorInvalidName) return named;
    if (FAILED(named)) return refuse(named);
  }

  const String fieldName = TextOf(rule, &IGPAttributeRule::get_FieldName);
  int32_t fieldIndex = -1;
  if (!fieldName.empty() && (FAILED(table->FindField(fieldName, &fieldIndex)) || fieldIndex < 0)) {
    return refuse(kErrorRuleReferenceNotFound);
  }
  const int32_t subtypeCode = ValueOf(rule, &IGPAttributeRule::get_SubtypeCode, -1);
  const ISubtypesPtr subtypes(table);
  // The code is looked up only when the class has subtypes; -1 means that the rule names no
  // subtype.
  if (subtypeCode != -1 && FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
    BString subtypeName;
    if (FAILED(subtypes->get_SubtypeName(subtypeCode, &subtypeName))) {
      return refuse(kErrorRuleSubtypeNotFound);
    }
  }
  if (!FlagOf(IClassExPtr(table), &IClassEx::get_HasGlobalID))
    return refuse(kErrorRuleNeedsGlobalIds);

  RuleDefinition definition(rule);
  if (definition.script.empty()) return refuse(kErrorRuleScriptEmpty);
  if (definition.script.size() > kMaxScriptLength) return refuse(kErrorRuleScriptTooLong);
  // Sequence values may not be drawn on a client, so an enabled rule that uses them must be
  // excluded from client evaluation. FixInvalidAttributeRuleDefinition sets that flag under the
  // same conditions.
  if (definition.enabled && !definition.excluded &&
      ScriptHas(definition.script, TamzoKivUtils::kNextSequenceValue)) {
    return FdaCoreUtil::ChainError(
        kErrorRuleMustBeExcludedFromClient, IAttributeRules::kId,
        Format(u" %s (RuleName: %s)", TextView(kWhileUsingSequences), definition.name));
  }
  RETURN_IF_FAILED(CheckSequencesExist(*table, definition));
  if (definition.name.size() > kMaxNameLength) {
    return FdaCoreUtil::ChainError(kErrorRuleNameTooLong, IAttributeRules::kId,
                                   Format(u" (RuleName: %s)", definition.name));
  }
  if (definition.description.size() > kMaxDescriptionLength) {
    return FdaCoreUtil::ChainError(kErrorRuleDescriptionTooLong, IAttributeRules::kId,
                                   Format(u" (RuleName: %s)", definition.name));
  }

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(table)->get_Workspace(&workspace));
  bool changed = false;
  RETURN_IF_FAILED(
      TamzoKivUtils::ReplaceClassNameAsQualified(workspace, definition.script, changed));
  // Writes the qualified names back into the caller's rule. This happens before the checks by
  // type, so the script stays rewritten even if one of them refuses the rule.
  if (changed) RETURN_IF_FAILED(rule->put_ScriptExpression(definition.script));

  switch (definition.type) {
    case qeltARTCalculation:
      return CheckCalculationRule(*table, definition, description);
    case qeltARTConstraint:
      return CheckConstraintRule(definition, description);
    case qeltARTValidation:
      return CheckValidationRule(*table, definition, description);
    default:
      return refuse(kErrorRuleTypeUnknown);
  }
}

// Raises the required release to 14 when the rule's field has one of the newer types, and does not
// lower it. A rule without a field, or one that already requires 14 or later, returns before the
// fields are read.
HRESULT UpgradeRequiredKivVersionForFieldTypes(IGPAttributeRule* rule, IDataElement* definition) {
  if (!rule || !definition) return E_INVALIDARG;
  const String fieldName = TextOf(rule, &IGPAttributeRule::get_FieldName);
  qeltVornastVersion release = qeltVornastVersionNone;
  RETURN_IF_FAILED(rule->get_RequiredVersion(&release));
  if (fieldName.empty() || release >= kNewFieldTypesRelease) return S_OK;

  const IFieldsPtr fields = ObjectOf(IDETablePtr(definition), &IDETable::get_Fields);
  if (!fields) return kErrorFieldsUnavailable;
  int32_t index = -1;
  IFieldPtr field;
  if (FAILED(fields->FindField(fieldName, &index)) || index < 0 ||
      FAILED(fields->get_Field(index, &field)) || !field) {
    return kErrorFieldNotFound;
  }
  const qeltFieldType type = ValueOf(field, &IField::get_Type);
  // The range test relies on the enumeration keeping the newer types next to each other, from big
  // integer to timestamp with offset. A date field counts as new only with a precision of 1.
  const bool isNewType =
      (type == qeltFieldTypeDate && ValueOf(field, &IField::get_Precision) == 1) ||
      (type >= qeltFieldTypeBigInteger && type <= qeltFieldTypeTimestampOffset);
  return rule->put_RequiredVersion(isNewType ? kNewFieldTypesRelease : release);
}

// Changes the rule in place, so a caller that must keep the original passes a clone, as
// CopyAttributeRules does. It has to run after the script is final, since the second repair
// depends on the script's text.
HRESULT FixInvalidAttributeRuleDefinition(IGPAttributeRule* rule) {
  if (!rule) return S_OK;
  // Calculation and constraint checks refuse any severity other than -1, so a leftover value is
  // cleared.
  if (ValueOf(rule, &IGPAttributeRule::get_Type) != qeltARTValidation &&
      ValueOf(rule, &IGPAttributeRule::get_Severity, -1) != -1) {
    rule->put_Severity(-1);
  }
  // Disabled rules are left as they are, because validation demands the exclusion of enabled ones
  // only.
  if (ScriptHas(TextOf(rule, &IGPAttributeRule::get_ScriptExpression),
                TamzoKivUtils::kNextSequenceValue) &&
      !FlagOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation) &&
      FlagOf(rule, &IGPAttributeRule::get_IsEnabled)) {
    rule->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
  }
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
