#include "morvath/rules/attribute_rule_copy.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "morvath/catalog/items/item_lookups.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/definition_checks.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath::KivCopyUtil {
namespace {

constexpr Message kSequenceNameLabel{1610, u"Sequence name: "};

/// The last of the names that CreateTargetSequence tries is the sequence's own with this count.
constexpr int32_t kMaxSequenceNameCount = 99998;

// Rule categories: these mark data-quality rules, and the last two of them the rules that record
// errors that people found by looking.
constexpr int32_t kQualityCategories[] = {6, 7, 8, 9, 11, 12};
constexpr int32_t kReviewCategories[] = {11, 12};

// Validation statuses that the target's rows receive.
constexpr int32_t kValidationRequired = 2;
constexpr int32_t kCalculationRequired = 4;

// Parameters of data-quality rules that name tables, and the rule types whose names they are.
constexpr char16_t kRuleTypeKey[] = u"VettorRuleType";
constexpr char16_t kFeaturesToCompareKey[] = u"featurestocompare";
constexpr char16_t kOverlayEventsKey[] = u"SelectedOverlayEventNames";
constexpr char16_t kQualifiedFieldsKey[] = u"QueryFullyQualifiedFields";
constexpr char16_t kRelationshipClassKey[] = u"relationshipclass";
constexpr int32_t kFeatureComparingTypes[] = {1, 3, 10, 25, 26, 27, 28, 29, 36};
constexpr int32_t kEventOverlayType = 7;
constexpr int32_t kRelationshipType = 31;

bool IsIn(int32_t value, std::span<const int32_t> values) {
  return std::ranges::find(values, value) != values.end();
}

int32_t CategoryOf(IGPAttributeRule* rule) {
  return ValueOf(rule, &IGPAttributeRule::get_Category);
}

bool RecordsReviews(IGPAttributeRule* rule) { return IsIn(CategoryOf(rule), kReviewCategories); }

/// What the names in the parameters of a data-quality rule become in the copy: the target's names
/// of the classes that the copy renames and, for validation rules, names that live beside the
/// target class.
struct Requalifier {
  ISQLSyntax* sourceSyntax;  ///< May be null.
  ISQLSyntax* targetSyntax;  ///< May be null.
  BString database;
  BString owner;
  const TamzoKivUtils::NameMap* classNames = nullptr;  ///< From the source's names to the target's.
  bool requalify = false;

  /// The target's name of a source table, or empty if the copy keeps its name.
  HRESULT Renamed(TextView name, const BString& table, String& renamed) const {
    renamed = classNames ? TamzoKivUtils::FindClassName(*classNames, name, table) : String();
    return S_OK;
  }

  HRESULT Table(TextView name, String& requalified) const {
    BString database, owner, table(name);
    if (sourceSyntax)
      RETURN_IF_FAILED(sourceSyntax->ParseTableName(name, &database, &owner, &table));
    String renamed;
    RETURN_IF_FAILED(Renamed(name, table, renamed));
    if (!requalify) {
      requalified = renamed.empty() ? String(name) : renamed;
      return S_OK;
    }
    if (!renamed.empty()) {
      table = BString(renamed);
      if (targetSyntax)
        RETURN_IF_FAILED(targetSyntax->ParseTableName(renamed, &database, &owner, &table));
    }
    if (!targetSyntax) {
      requalified = String(table);
      return S_OK;
    }
    BString qualified;
    RETURN_IF_FAILED(
        targetSyntax->QualifyTableName(this->database, this->owner, table, &qualified));
    requalified = String(qualified);
    return S_OK;
  }

  HRESULT Column(TextView name, String& requalified) const {
    BString database, owner, table, column(name);
    if (sourceSyntax) {
      RETURN_IF_FAILED(sourceSyntax->ParseColumnName(name, &database, &owner, &table, &column));
    }
    String renamed;
    if (!table.IsEmpty()) {
      BString sourceTable(table);
      if (sourceSyntax)
        RETURN_IF_FAILED(sourceSyntax->QualifyTableName(database, owner, table, &sourceTable));
      RETURN_IF_FAILED(Renamed(sourceTable, table, renamed));
    }
    if (!requalify && renamed.empty()) {
      requalified = String(name);
      return S_OK;
    }
    if (!targetSyntax) {
      requalified = renamed.empty() ? String(name) : Format(u"%s.%s", renamed, column);
      return S_OK;
    }
    BString qualifiedTable;
    if (!requalify) {
      qualifiedTable = BString(renamed);
    } else {
      if (!renamed.empty())
        RETURN_IF_FAILED(targetSyntax->ParseTableName(renamed, &database, &owner, &table));
      RETURN_IF_FAILED(
          targetSyntax->QualifyTableName(this->database, this->owner, table, &qualifiedTable));
    }
    BString qualified;
    RETURN_IF_FAILED(targetSyntax->QualifyColumnName(qualifiedTable, column, &qualified));
    requalified = String(qualified);
    return S_OK;
  }
};

/// Rewrites the names that one parameter holds, with commas between them. A missing parameter is
/// left alone.
template <class Rewrite>
HRESULT RewriteList(IPropertySet& parameters, TextView key, Rewrite rewrite) {
  Variant value;
  if (FAILED(parameters.GetProperty(key, &value)) || value.IsNullOrEmpty()) return S_OK;
  RETURN_IF_FAILED(value.ChangeType(VT_BSTR));
  std::vector<String> names;
  for (const String& item : Split(TextOf(value), u',')) {
    String requalified;
    RETURN_IF_FAILED(rewrite(item, requalified));
    names.push_back(std::move(requalified));
  }
  return parameters.SetProperty(key, Variant(Join(names, u",")));
}

HRESULT RequalifyParameters(IGPAttributeRule& rule, const Requalifier& requalifier) {
  IPropertySetPtr parameters;
  RETURN_IF_FAILED(rule.get_CheckParameters(&parameters));
  // Renaming alone asks nothing of a rule without a check.
  if (!parameters) return requalifier.requalify ? E_FAIL : S_OK;
  Variant ruleType;
  if (const HRESULT found = parameters->GetProperty(kRuleTypeKey, &ruleType); FAILED(found)) {
    return requalifier.requalify ? found : S_OK;
  }
  const int32_t type = ruleType.AsInt32(-1);

  const auto table = [&](TextView name, String& requalified) {
    return requalifier.Table(name, requalified);
  };
  const auto column = [&](TextView name, String& requalified) {
    return requalifier.Column(name, requalified);
  };
  if (IsIn(type, kFeatureComparingTypes)) {
    RETURN_IF_FAILED(RewriteList(*parameters, kFeaturesToCompareKey, table));
  } else if (type == kEventOverlayType) {
    RETURN_IF_FAILED(RewriteList(*parameters, kOverlayEventsKey, table));
    RETURN_IF_FAILED(RewriteList(*parameters, kQualifiedFieldsKey, column));
  } else if (type == kRelationshipType) {
    // One name, which has no commas to split it at.
    Variant value;
    if (SUCCEEDED(parameters->GetProperty(kRelationshipClassKey, &value)) &&
        !value.IsNullOrEmpty()) {
      RETURN_IF_FAILED(value.ChangeType(VT_BSTR));
      String requalified;
      RETURN_IF_FAILED(requalifier.Table(TextOf(value), requalified));
      RETURN_IF_FAILED(parameters->SetProperty(kRelationshipClassKey, Variant(requalified)));
    }
  } else {
    return S_OK;
  }
  return rule.putref_CheckParameters(parameters);
}

HRESULT OpenNamedTable(IWorkspace* workspace, int32_t classId, BString& name, ITable** table) {
  RETURN_IF_FAILED(KivCatalogUtil::GetDatasetNameFromID(workspace, classId, &name));
  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;
  return tables->OpenTable(name, table);
}

HRESULT GatherRules(IAttributeRules& rules, std::vector<IGPAttributeRulePtr>& gathered) {
  IEnumRulePtr ordered;
  RETURN_IF_FAILED(rules.get_AttributeRulesByEvaluationOrder(&ordered));
  return ForEach(ordered, [&](IRule* rule) {
    if (const IGPAttributeRulePtr attributeRule(rule); attributeRule) {
      gathered.push_back(attributeRule);
    }
  });
}

/// Whether rules may go from the one class's workspace to the other's at all.
bool CanCopyBetween(IWorkspace* source, IWorkspace* target) {
  GUID sourceFactory{}, targetFactory{};
  KivCoreUtil::GetWorkspaceFactoryCLSID(source, &sourceFactory);
  KivCoreUtil::GetWorkspaceFactoryCLSID(target, &targetFactory);
  const bool sourceHasRules =
      KivCatalogUtil::IsCatalogSchema(source) || KivCoreUtil::IsFeatureServiceWorkspace(source);
  return sourceHasRules && KivCatalogUtil::IsCatalogSchema(target) &&
         sourceFactory != kJetWorkspaceFactoryClass && targetFactory != kJetWorkspaceFactoryClass;
}

HRESULT BaseSequenceName(IWorkspace* source, TextView name, String& base) {
  base = String(name);
  if (KivCoreUtil::IsFileKIVWorkspace(source)) return S_OK;
  const ISQLSyntaxPtr syntax(source);
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  if (!owner.IsEmpty()) base = String(table);
  return S_OK;
}

/// One past the last value that the source drew, and the source's increment. A sequence that has
/// drawn nothing counts as having drawn the value just below its start, so its copy starts where it
/// does.
HRESULT StartOfCopy(ISequence& source, int32_t& start, int32_t& increment) {
  int32_t next = 0, first = 0;
  RETURN_IF_FAILED(source.get_CurrentValue(&next));
  RETURN_IF_FAILED(source.get_StartValue(&first));
  RETURN_IF_FAILED(source.get_IncrementValue(&increment));
  if (next == first) {
    start = first;
    return S_OK;
  }
  const int64_t last = int64_t{next} - increment;
  // Counting down by one, a copy that started above the last value would hand that value out again
  // as its second; it goes on below the last instead.
  const int64_t copyStart = increment == -1 ? last - 1 : last + 1;
  if (copyStart < INT32_MIN || copyStart > INT32_MAX) return E_FAIL;
  start = static_cast<int32_t>(copyStart);
  return S_OK;
}

HRESULT FreeSequenceName(IDatabaseSequences& target, const String& base, String& free) {
  for (int32_t count = 0; count <= kMaxSequenceNameCount; ++count) {
    free = count == 0 ? Format(u"%s", base) : Format(u"%s_%ld", base, count);
    VARIANT_BOOL exists = VARIANT_TRUE;
    RETURN_IF_FAILED(target.SequenceExists(free, &exists));
    if (!exists) return S_OK;
  }
  return E_FAIL;
}

/// The copy's own parts: the rule's script with the target's names in it, its repaired definition
/// and the names in its parameters.
HRESULT PrepareCopy(IGPAttributeRule& rule, IWorkspace* source, IWorkspace* target,
                    const TamzoKivUtils::NameMap& classNames, TamzoKivUtils::NameMap& sequences,
                    const Requalifier& requalifier, TextView targetTable) {
  BString script;
  RETURN_IF_FAILED(rule.get_ScriptExpression(&script));
  TamzoKivUtils::NameSet usedClasses, usedSequences;
  RETURN_IF_FAILED(
      TamzoKivUtils::GetObjectInfoFromExpression(source, script, usedClasses, usedSequences));
  // The map serves the whole copy, so that rules drawing from one sequence go on drawing from one
  // copy of it: a sequence that an earlier rule had copied is not made again.
  TamzoKivUtils::NameSet unmapped;
  for (const String& name : usedSequences) {
    if (!sequences.contains(name)) unmapped.insert(name);
  }
  if (!unmapped.empty()) {
    const String firstSequence = *usedSequences.begin();
    if (const HRESULT made = CreateTargetSequence(source, target, std::move(unmapped), sequences);
        FAILED(made)) {
      return FdaCoreUtil::ChainError(made, IEnumNameMapping::kId,
                                     Format(u"%s%s, %s%s, %s%s", kSequenceNameLabel, firstSequence,
                                            AttributeRuleUtil::kRuleNameLabel, NameOf(&rule),
                                            AttributeRuleUtil::kClassNameLabel, targetTable));
    }
  }
  String rewritten(script);
  RETURN_IF_FAILED(
      TamzoKivUtils::ReplaceFeatureSetSequenceTableNames(source, rewritten, classNames, sequences));
  RETURN_IF_FAILED(rule.put_ScriptExpression(rewritten));
  RETURN_IF_FAILED(AttributeRuleUtil::FixInvalidAttributeRuleDefinition(&rule));
  if (!IsIn(CategoryOf(&rule), kQualityCategories)) return S_OK;
  // The target rebuilds a data-quality rule's script from its parameters, so they must name the
  // target's classes too.
  Requalifier names = requalifier;
  names.classNames = &classNames;
  names.requalify = ValueOf(&rule, &IGPAttributeRule::get_Type) == qeltARTValidation;
  if (!names.requalify && classNames.empty()) return S_OK;
  return RequalifyParameters(rule, names);
}

}  // namespace

HRESULT CreateTargetSequence(IWorkspace* source, IWorkspace* target, TamzoKivUtils::NameSet names,
                             TamzoKivUtils::NameMap& made) {
  const IDatabaseSequencesPtr from(source), to(target);
  if (!from || !to) return E_INVALIDARG;
  for (const String& name : names) {
    String base;
    RETURN_IF_FAILED(BaseSequenceName(source, name, base));
    ISequencePtr sequence;
    RETURN_IF_FAILED(from->GetSequence(base, &sequence));
    if (!sequence) return E_UNEXPECTED;
    int32_t start = 0, increment = 0;
    RETURN_IF_FAILED(StartOfCopy(*sequence, start, increment));
    String free;
    RETURN_IF_FAILED(FreeSequenceName(*to, base, free));
    RETURN_IF_FAILED(to->CreateSequence(free, start, increment));
    made.emplace(name, free);  // an entry that is there already stays
  }
  return S_OK;
}

HRESULT CopyAttributeRules(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                           int32_t targetClassId, const TamzoKivUtils::NameMap& classNames) {
  if (!KivCatalogUtil::IsCatalogSchema(source) || !KivCatalogUtil::IsCatalogSchema(target)) {
    return S_OK;
  }
  const ISQLSyntaxPtr sourceSyntax(source), targetSyntax(target);
  BString sourceName;
  ITablePtr sourceTable;
  RETURN_IF_FAILED(OpenNamedTable(source, sourceClassId, sourceName, &sourceTable));
  const IAttributeRulesPtr sourceRules(sourceTable);
  if (!sourceRules || ValueOf(sourceRules, &IAttributeRules::get_AttributeRuleCount) == 0) {
    return S_OK;
  }
  std::vector<IGPAttributeRulePtr> rules;
  RETURN_IF_FAILED(GatherRules(*sourceRules, rules));
  if (std::ranges::all_of(rules,
                          [](const IGPAttributeRulePtr& rule) { return RecordsReviews(rule); })) {
    return S_OK;
  }

  BString targetName;
  ITablePtr targetTable;
  RETURN_IF_FAILED(OpenNamedTable(target, targetClassId, targetName, &targetTable));
  Requalifier requalifier{sourceSyntax, targetSyntax};
  BString targetTablePart;
  if (targetSyntax) {
    RETURN_IF_FAILED(targetSyntax->ParseTableName(targetName, &requalifier.database,
                                                  &requalifier.owner, &targetTablePart));
  }
  const IAttributeRulesImplPtr targetRules(targetTable);
  if (!targetRules) return S_OK;
  const IWorkspacePtr sourceHome = ObjectOf(IDatasetPtr(sourceTable), &IDataset::get_Workspace);
  const IWorkspacePtr targetHome = ObjectOf(IDatasetPtr(targetTable), &IDataset::get_Workspace);
  if (!CanCopyBetween(sourceHome, targetHome)) return S_OK;

  // One map for the whole copy, so that rules drawing from one sequence go on drawing from one.
  TamzoKivUtils::NameMap sequences;
  bool validationCopied = false, batchCalculationCopied = false;
  for (const IGPAttributeRulePtr& rule : rules) {
    if (RecordsReviews(rule)) continue;
    IGPAttributeRulePtr copy;
    RETURN_IF_FAILED(CloneObject(rule, &copy));
    if (!copy) return E_FAIL;
    RETURN_IF_FAILED(
        PrepareCopy(*copy, source, target, classNames, sequences, requalifier, targetTablePart));
    const qeltAttributeRuleType type = ValueOf(copy, &IGPAttributeRule::get_Type);
    const bool batchCalculation =
        type == qeltARTCalculation && FlagOf(copy, &IGPAttributeRule::get_Batch);
    // Adding under the class's own lock leaves the error tables to the caller, and the target's
    // batch rules record their errors there.
    if ((type == qeltARTValidation || batchCalculation) && !validationCopied &&
        !batchCalculationCopied) {
      RETURN_IF_FAILED(
          AttributeRuleUtil::CreateValidationErrorTables(IFeatureWorkspacePtr(targetHome), false));
    }
    int32_t id = -1;
    RETURN_IF_FAILED(targetRules->AddAttributeRuleEx(copy, VARIANT_TRUE, &id));
    validationCopied |= type == qeltARTValidation;
    batchCalculationCopied |= batchCalculation;
  }
  if (!validationCopied && !batchCalculationCopied) return S_OK;
  const int32_t status = (validationCopied ? kValidationRequired : 0) |
                         (batchCalculationCopied ? kCalculationRequired : 0);
  return targetHome->ExecuteSQL(
      Format(u"update %s set %s = %d", targetName, c_fnValidationStatus, status));
}

}  // namespace morvath::KivCopyUtil
