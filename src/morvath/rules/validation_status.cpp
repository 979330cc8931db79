/*
 * Keeps the validation status of rows: a code from 0 to 7 that tells whether calculation or
 * validation is due and whether the row has errors. It creates the domain and the field for the
 * code, then changes codes by two routes. Whole classes and lists of object ids are changed by SQL
 * UPDATE statements, one for each pair of old and new code; rows that scripts request are opened
 * and stored one by one, with editor tracking. The domain has to exist before
 * AddValidationStatusField runs, and the field before any code is changed.
 */
#include "morvath/rules/validation_status.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/rules/evaluation/rule_messages.h"

namespace morvath::AttributeRuleUtil {
namespace {

// The position is the code, and the code is a sum: 1 for errors, 2 for validation required, 4 for
// calculation required. Code 5 is 4 + 1, calculation required with errors.
// AddValidationStatusDomain uses the index as the code, so the order must not change.
constexpr Message kStatusNames[] = {
    {3414, u"No calculation required, no validation required, no error"},
    {3415, u"No calculation required, no validation required, has error(s)"},
    {3416, u"No calculation required, validation required, no error"},
    {3417, u"No calculation required, validation required, has error(s)"},
    {3418, u"Calculation required, no validation required, no error"},
    {3419, u"Calculation required, no validation required, has error(s)"},
    {3420, u"Calculation required, validation required, no error"},
    {3421, u"Calculation required, validation required, has error(s)"},
};
constexpr Message kStatusDomainDescription{3445, u"The current record's validation status."};

using Transition = std::pair<int32_t, int32_t>;
/// Sets the validation-required bit and keeps the others.
constexpr Transition kValidationTransitions[] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
/// Sets both required bits and keeps the error bit.
constexpr Transition kCalculationTransitions[] = {{0, 6}, {1, 7}, {2, 6}, {3, 7}, {4, 6}, {5, 7}};

/// The transitions of a rule type; none for a constraint rule or an immediate calculation rule.
std::span<const Transition> TransitionsOf(qeltAttributeRuleType type, bool isBatch) {
  // The pairs of a list are run one after another, which works because no new code is also an old
  // code in the same list. With a batch calculation rule a row at 1 becomes 7 in the second step,
  // and no later pair looks for 7.
  if (type == qeltARTValidation) return kValidationTransitions;
  if (type == qeltARTCalculation && isBatch) return kCalculationTransitions;
  return {};
}

// False for a null class too, so callers can leave out their own null test. A lookup that succeeds
// with a negative index also counts as not found.
bool HasStatusField(IClass* table) {
  int32_t index = -1;
  return table && SUCCEEDED(table->FindField(c_fnValidationStatus, &index)) && index >= 0;
}

// Changes rows in the database without opening them as row objects. Unlike MarkRows, it therefore
// sets no editor-tracking values.
HRESULT ExecuteOnWorkspaceOf(IClass* table, TextView statement) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(table)->get_Workspace(&workspace));
  return workspace->ExecuteSQL(statement);
}

// The answer and the error travel apart: `result` holds a failed question while the return value
// is then based on what was learned before it. The caller must look at both. A class without the
// rules interface leaves `result` as it was.
bool HasBatchRules(IClass* table, HRESULT& result) {
  const IAttributeRulesPtr rules(table);
  VARIANT_BOOL calculation = VARIANT_FALSE;
  VARIANT_BOOL validation = VARIANT_FALSE;
  if (!rules) return false;
  result = rules->get_HasAttributeRulesByType(qeltARTCalculation, VARIANT_TRUE, &calculation);
  if (SUCCEEDED(result)) {
    result = rules->get_HasAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validation);
  }
  return calculation || validation;
}

// Fetches a single row and does not count, which stays cheap on a large class.
HRESULT ClassHasRows(IClass* table, bool& hasRows) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(ITablePtr(table)->Search(nullptr, VARIANT_TRUE, &cursor));
  IRowPtr row;
  const HRESULT next = cursor->NextRow(&row);
  // The end of the rows is a success code other than S_OK, so an empty class passes this line and
  // gets false below.
  RETURN_IF_FAILED(next);
  hasRows = next == S_OK && row;
  return S_OK;
}

/// The codes that lack the mark of each type that scripts may ask for.
struct RequestedMark {
  qeltAttributeRuleType type;
  // Calculation is 4, so 0 to 3 lack it; validation is 2, so 0, 1, 4 and 5 lack it.
  int32_t lacking[4];
};
constexpr RequestedMark kRequestedMarks[] = {
    {qeltARTCalculation, {0, 1, 2, 3}},
    {qeltARTValidation, {0, 1, 4, 5}},
};

// Finds a class by a name that may be unqualified. Where the workspace can't qualify names, the
// name is used as it was given.
HRESULT OpenNamedClass(IWorkspace* workspace, TextView name, IClass** table) {
  BString qualified;
  const IWorkspaceSchemaImplPtr naming(workspace);
  if (naming) RETURN_IF_FAILED(naming->GetFullyQualifiedName(name, &qualified));
  const TextView opened = naming ? qualified.View() : name;
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  IFeatureClassPtr featureClass;
  // A failure here only means that the name is not a feature class; it is then tried as a plain
  // table, and the error of that second attempt is the one returned.
  if (SUCCEEDED(features->OpenFeatureClass(opened, &featureClass)) && featureClass) {
    return Answer(table, IClassPtr(featureClass));
  }
  ITablePtr plain;
  RETURN_IF_FAILED(features->OpenTable(opened, &plain));
  return Answer(table, IClassPtr(plain));
}

/// Gives the mark to those of the rows that lack it, with the class's editor-tracking values, and
/// writes each without running its rules again.
HRESULT MarkRows(IClass* table, const RequestedMark& mark, TextView idField,
                 const StatusUpdateRows& rows, bool byGlobalId) {
  BString ids;
  if (byGlobalId) {
    const std::vector<String> globalIds(rows.globalIds.begin(), rows.globalIds.end());
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(idField, globalIds, &ids));
  } else {
    const std::vector<int64_t> objectIds(rows.objectIds.begin(), rows.objectIds.end());
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(idField, objectIds, &ids));
  }
  // Rows that already have the mark are filtered out, so they are not stored again and their
  // editor-tracking values don't change. A null status matches no code in the list.
  const String lacking = Format(u"%s IN (%d, %d, %d, %d)", c_fnValidationStatus, mark.lacking[0],
                                mark.lacking[1], mark.lacking[2], mark.lacking[3]);
  ICursorPtr cursor;
  // The parentheses keep the status test in force for the whole id clause, even if that clause has
  // parts joined by OR.
  RETURN_IF_FAILED(ITablePtr(table)->Search(
      MakeQueryFilter(Format(u"%s AND (%s)", lacking, ids.View())), VARIANT_FALSE, &cursor));
  const IEditorTrackingImplPtr tracking(table);
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const IRowInternalPtr status(row);
    if (!status) return E_NOINTERFACE;
    // Only the flag of the requested type is set through the row; the other flag is not touched
    // here.
    RETURN_IF_FAILED(mark.type == qeltARTCalculation
                         ? status->put_CalculationRequired(VARIANT_TRUE)
                         : status->put_ValidationRequired(VARIANT_TRUE));
    // The tracking values have to be on the row before it is stored, or they would not be written
    // with it.
    if (tracking) RETURN_IF_FAILED(tracking->SetCachedEditorTrackingValues(row, VARIANT_FALSE));
    return status->StoreInternal(VARIANT_TRUE);
  });
}

}  // namespace

// Sets both flags on the row to what its class has rules for, clearing as well as setting: with
// validation rules alone, calculation becomes not required. There is no store call here.
HRESULT UpdateValidationStatusOfRow(IRow* row) {
  if (!row) return E_INVALIDARG;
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
  // A class without such rules has no use for the flags, so the row is left alone and the call
  // still succeeds.
  if (!calculation && !validation) return S_OK;
  const IRowInternalPtr status(row);
  if (!status) return S_OK;
  RETURN_IF_FAILED(status->put_CalculationRequired(calculation));
  return status->put_ValidationRequired(validation);
}

// Can be called again without harm, since an existing domain of that name is kept as it is and its
// codes are not compared.
HRESULT AddValidationStatusDomain(IWorkspaceDomains* domains) {
  if (!domains) return E_POINTER;
  IDomainPtr existing;
  RETURN_IF_FAILED(domains->get_DomainByName(c_dnValidationStatusDomain, &existing));
  if (existing) return S_OK;

  const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
  const ICodedValueDomainPtr codes(domain);
  if (!domain || !codes) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(domain->put_Name(c_dnValidationStatusDomain));
  RETURN_IF_FAILED(domain->put_Description(kStatusDomainDescription));
  RETURN_IF_FAILED(domain->put_FieldType(qeltFieldTypeSmallInteger));
  RETURN_IF_FAILED(domain->put_SplitPolicy(qeltSPTDefaultValue));
  // Adds the codes 0 to 7 with the texts of kStatusNames; the loop follows the length of the
  // array.
  for (int32_t code = 0; code < static_cast<int32_t>(std::size(kStatusNames)); ++code) {
    RETURN_IF_FAILED(codes->AddCode(Variant(code), kStatusNames[code]));
  }
  // AddDomain needs somewhere to put the new id, but nothing here uses it.
  int32_t id = -1;
  return domains->AddDomain(domain, &id);
}

// Adds the field once and brings existing rows to a starting code. When the field is already
// there, only its editable flag and its index are seen to, and the codes in the rows are not
// changed.
HRESULT AddValidationStatusField(IClass* table, qeltAttributeRuleType ruleType) {
  if (!table) return E_POINTER;
  const IClassSchemaEditImplPtr schema(table);
  if (!schema) return E_NOINTERFACE;
  if (HasStatusField(table)) {
    HRESULT asked = S_OK;
    if (HasBatchRules(table, asked)) {
      RETURN_IF_FAILED(schema->AlterFieldEditable(c_fnValidationStatus, VARIANT_FALSE));
    }
    // Checked after the branch because HasBatchRules can answer true and still report that one of
    // its questions failed.
    RETURN_IF_FAILED(asked);
    return KivCoreUtil::CreateIndex(table, c_fnValidationStatus, VARIANT_FALSE);
  }

  bool hasRows = false;
  RETURN_IF_FAILED(ClassHasRows(table, hasRows));
  // In an empty class the field gets its final state at once: required and not editable. With rows
  // present it starts editable and not required, and is locked at the end, after the rows have
  // their codes.
  const IFieldEditPtr field =
      MakeField(c_fnValidationStatus, qeltFieldTypeSmallInteger,
                {.nullable = true, .editable = hasRows, .required = !hasRows});
  if (!field) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(field->put_AliasName(c_fnValidationStatusAlias));
  // Applies to rows made later; the rows that already exist are given a code further down.
  RETURN_IF_FAILED(field->put_DefaultValue(Variant(kNewRowStatus)));

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(IDatasetPtr(table)->get_Workspace(&workspace));
  const IWorkspaceDomainsPtr domains(workspace);
  IDomainPtr domain;
  if (domains) RETURN_IF_FAILED(domains->get_DomainByName(c_dnValidationStatusDomain, &domain));
  // The domain is not made here. AddValidationStatusDomain has to run first, or the call ends with
  // this error before the class is changed.
  if (!domain) return kErrorDomainNotFound;
  RETURN_IF_FAILED(field->putref_Domain(domain));
  RETURN_IF_FAILED(field->put_DomainFixed(VARIANT_FALSE));
  RETURN_IF_FAILED(table->AddField(field));

  const ISubtypesPtr subtypes(table);
  // Subtypes hold their own domain and default for each field, so both are repeated for every
  // subtype code; setting them on the field alone would not reach these.
  if (FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
    IEnumSubtypePtr each;
    RETURN_IF_FAILED(subtypes->get_Subtypes(&each));
    int32_t code = 0;
    BString name;
    while (each && each->Next(&code, &name) == S_OK) {
      RETURN_IF_FAILED(subtypes->putref_Domain(code, c_fnValidationStatus, domain));
      RETURN_IF_FAILED(
          subtypes->put_DefaultValue(code, c_fnValidationStatus, Variant(kNewRowStatus)));
    }
  }
  RETURN_IF_FAILED(KivCoreUtil::CreateIndex(table, c_fnValidationStatus, VARIANT_FALSE));
  // Without rows there is nothing to give a code to, and the field was made locked from the start.
  if (!hasRows) return S_OK;
  // The -1 reaches every row, those with a null status included. A validation rule starts them at
  // 2, validation required; any other type starts them at 4, calculation required.
  RETURN_IF_FAILED(SetValidationStatusOfClass(table, -1, ruleType == qeltARTValidation ? 2 : 4));
  RETURN_IF_FAILED(schema->AlterFieldEditable(c_fnValidationStatus, VARIANT_FALSE));
  return schema->AlterFieldRequired(c_fnValidationStatus, VARIANT_TRUE);
}

// A negative `fromStatus` stands for all rows. With a code from 0 up only rows with exactly that
// code change, and a row whose status is null is never among them.
HRESULT SetValidationStatusOfClass(IClass* table, int32_t fromStatus, int32_t toStatus) {
  if (!table) return E_INVALIDARG;
  const String name = NameOf(IDatasetPtr(table));
  const String statement =
      fromStatus < 0 ? Format(u"UPDATE %s SET %s = %d", name, c_fnValidationStatus, toStatus)
                     : Format(u"UPDATE %s SET %s = %d WHERE %s = %d", name, c_fnValidationStatus,
                              toStatus, c_fnValidationStatus, fromStatus);
  return ExecuteOnWorkspaceOf(table, statement);
}

// Applies the transitions to the whole class, one statement for each pair: four for a validation
// rule and six for a batch calculation rule. A failure stops the loop, and this function doesn't
// undo the statements already run.
HRESULT UpdateValidationStatusOfClassInService(IClass* table, qeltAttributeRuleType ruleType,
                                               int16_t isBatch) {
  if (!HasStatusField(table)) return kErrorFieldNotFound;
  const auto transitions = TransitionsOf(ruleType, isBatch != 0);
  // A constraint rule or an immediate calculation rule has no transitions, and is refused before
  // any statement runs.
  if (transitions.empty()) return kErrorRuleTypeNotAllowed;
  for (const auto& [from, to] : transitions) {
    RETURN_IF_FAILED(SetValidationStatusOfClass(table, from, to));
  }
  return S_OK;
}

// Moves the listed rows from one code to another. A negative `fromStatus` has no special meaning
// here, unlike in SetValidationStatusOfClass.
HRESULT UpdateValidationStatusOfRowsInPlace(ITable* table, std::span<const int64_t> objectIds,
                                            int32_t fromStatus, int16_t toStatus) {
  if (!table) return E_INVALIDARG;
  const IClassPtr objects(table);
  if (!HasStatusField(objects)) return kErrorFieldNotFound;
  // An empty list would give no usable id clause. It is tested after the field, so a class without
  // the status field is reported even when no ids are given.
  if (objectIds.empty()) return S_OK;
  BString ids;
  RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(TextOf(objects, &IClass::get_OIDFieldName),
                                                         objectIds, &ids));
  return ExecuteOnWorkspaceOf(
      objects, Format(u"UPDATE %s SET %s = %d WHERE %s = %d AND %s", NameOf(IDatasetPtr(table)),
                      c_fnValidationStatus, static_cast<int32_t>(toStatus), c_fnValidationStatus,
                      fromStatus, ids.View()));
}

// Takes no batch flag and treats a calculation rule as one that runs in batch, so only types such
// as constraint rules are refused.
HRESULT InPlaceUpdateValidationStatus(qeltAttributeRuleType ruleType, ITable* table,
                                      std::span<const int64_t> objectIds) {
  if (!table) return E_INVALIDARG;
  const auto transitions = TransitionsOf(ruleType, true);
  if (transitions.empty()) return kErrorRuleTypeNotAllowed;
  for (const auto& [from, to] : transitions) {
    RETURN_IF_FAILED(
        UpdateValidationStatusOfRowsInPlace(table, objectIds, from, static_cast<int16_t>(to)));
  }
  return S_OK;
}

// Carries out the marks that scripts requested, sorted by rule type and then by class name.
// `table`, `rule`, `event` and `row` describe the rule that asked and serve only the error
// message; the classes to mark come from `requests`.
HRESULT UpdateValidationStatusOfFeatures(IWorkspace* workspace, const StatusUpdates& requests,
                                         IClass* table, IGPAttributeRule* rule,
                                         qeltAttributeRuleTriggeringEvent event, IRow* row) {
  if (!workspace) return E_INVALIDARG;
  // Most runs request nothing, and telling the kind of workspace costs more than the rest.
  if (requests.empty() || KivCoreUtil::IsFeatureServiceWorkspace(workspace)) return S_OK;
  // A row requested for both types is found twice: at 0 it lacks calculation, and once it stands
  // at 4 it still lacks validation, so it ends at 6.
  for (const RequestedMark& mark : kRequestedMarks) {
    const auto requested = requests.find(mark.type);
    if (requested == requests.end()) continue;
    for (const auto& [className, rows] : requested->second) {
      IClassPtr named;
      RETURN_IF_FAILED(OpenNamedClass(workspace, className, &named));
      if (!HasStatusField(named)) {
        // The detailed message needs the rule, its class and the row. If one of them is absent,
        // the bare error code is returned.
        if (!rule || !table || !row) return kErrorFieldNotFound;
        return FdaCoreUtil::ChainError(
            kErrorFieldNotFound, IAttributeRules::kId,
            BuildErrorMessage(rule, event, table, row, nullptr, {}, true));
      }
      if (!rows.objectIds.empty()) {
        RETURN_IF_FAILED(
            MarkRows(named, mark, TextOf(named, &IClass::get_OIDFieldName), rows, false));
      }
      // A row listed by object id as well as global id is not stored twice, because after the
      // first pass its code no longer lacks the mark.
      if (!rows.globalIds.empty()) {
        RETURN_IF_FAILED(MarkRows(
            named, mark, TextOf(IClassExPtr(named), &IClassEx::get_GlobalIDFieldName), rows, true));
      }
    }
  }
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
