// The validation rules of a class, which its validator holds and checks.

#include "morvath/objectclass/rules/validation.h"

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/rules.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

constexpr TextView kNoDomains = u"This type of dataset does not support domains.";

// Wraps one domain and field pair as a rule with subtype code 0. The list grows only after the
// rule is complete, so a failure leaves it as it was.
HRESULT AppendPhantom(TextView domainName, TextView fieldName, std::vector<IRulePtr>& rules) {
  IAttributeRulePtr rule;
  RETURN_IF_FAILED(MakePhantomAttributeRule(domainName, fieldName, 0, &rule));
  rules.emplace_back(rule);
  return S_OK;
}

}  // namespace

// Fills a new object one property at a time. After a failure past the first step *rule still holds
// the unfinished object, so the result must be checked before the rule is used.
HRESULT MakePhantomAttributeRule(TextView domainName, TextView fieldName, int32_t subtype,
                                 IAttributeRule** rule) {
  RETURN_IF_FAILED(CreateObject(kAttributeRuleClass, rule));
  RETURN_IF_FAILED((*rule)->put_ID(-1));
  RETURN_IF_FAILED((*rule)->put_SubtypeCode(subtype));
  // The class-level flag sits on the second rule interface, so the object is asked for it; without
  // that interface the work ends with E_NOINTERFACE.
  const IAttributeRule2Ptr classLevel(*rule);
  RETURN_IF_FAILED(classLevel ? classLevel->put_IsClassLevel(VARIANT_TRUE) : E_NOINTERFACE);
  RETURN_IF_FAILED((*rule)->put_DomainName(domainName));
  return (*rule)->put_FieldName(fieldName);
}

// Leaves an existing validator alone. A validator made here has no rules until its Init runs, and
// Ensure looks only at the pointer, so whoever calls this must call Init next, as FdbClass::Init
// does.
HRESULT ClassValidation::CreateValidator() {
  if (validator) return S_OK;
  return CreateObject(kValidatorClass, &validator);
}

HRESULT ClassValidation::InitValidator() {
  // The old validator goes first: if a later step fails, the class has none and the next Get
  // starts over, instead of working on with outdated rules.
  validator.Reset();
  IValidationPtr created;
  RETURN_IF_FAILED(CreateObject(kValidatorClass, &created));
  const IValidationImplPtr impl(created);
  if (!impl) return E_NOINTERFACE;
  IWorkspacePtr workspace;
  owner_.get_Workspace(&workspace);
  int32_t classId = -1;
  owner_.get_ObjectClassID(&classId);
  // A validator whose rules did not load would pass rows that break them.
  RETURN_IF_FAILED(impl->Init(workspace, &owner_, classId));
  // Published only after Init succeeded, so Ensure cannot take a half-loaded validator for a ready
  // one.
  validator = created;
  return S_OK;
}

// Loading happens once: later calls find the pointer set and return at once, until
// ResetValidationRules or InitValidator clears it.
HRESULT ClassValidation::Ensure() { return validator ? S_OK : InitValidator(); }

// ---- IValidation

HRESULT FdbClass::get_Rules(IEnumRule** rules) {
  // Cleared before the validator is fetched, so a failure to load it leaves the caller with no
  // stale pointer.
  RETURN_IF_FAILED(ClearOut(rules));
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->get_Rules(rules);
}

HRESULT FdbClass::get_RulesByField(TextView fieldName, IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->get_RulesByField(fieldName, rules);
}

HRESULT FdbClass::get_RulesBySubtypeCode(int32_t code, IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->get_RulesBySubtypeCode(code, rules);
}

HRESULT FdbClass::AddRule(IRule* rule) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // The checks come before the rollback step and the validator, so a refused call leaves the rules
  // untouched.
  RETURN_IF_FAILED(CheckNotOffline(*this));
  RETURN_IF_FAILED(CheckUserIsOwner(*this, IValidation::kId));
  // Runs before the validator is fetched and changed, as in DeleteRule and AlterRule, so that the
  // change falls under the rollback handling.
  KeepRulesUntilRollback(*this);
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  RETURN_IF_FAILED(validator->AddRule(rule));
  BroadcastModified();
  return S_OK;
}

HRESULT FdbClass::DeleteRule(IRule* rule) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  KeepRulesUntilRollback(*this);
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  RETURN_IF_FAILED(validator->DeleteRule(rule));
  return BroadcastModified();
}

HRESULT FdbClass::AlterRule(IRule* rule) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  KeepRulesUntilRollback(*this);
  IValidation2Ptr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  RETURN_IF_FAILED(validator->AlterRule(rule));
  return BroadcastModified();
}

HRESULT FdbClass::Validate(IQueryFilter* filter, IWorkspace* errorWorkspace,
                           ISelectionSet** invalid) {
  RETURN_IF_FAILED(ClearOut(invalid));
  // When this test fails, the call succeeds with a null selection set and the validator is not
  // loaded, so a caller must test the pointer as well as the result.
  if (!IsVornAst()) return S_OK;
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->Validate(filter, errorWorkspace, invalid);
}

HRESULT FdbClass::ValidateSelection(ISelectionSet* selection, IWorkspace* errorWorkspace,
                                    ISelectionSet** invalid) {
  RETURN_IF_FAILED(ClearOut(invalid));
  if (!IsVornAst()) return S_OK;
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->ValidateSelection(selection, errorWorkspace, invalid);
}

HRESULT FdbClass::ValidateSet(ISet* rows, ISet** invalid) {
  RETURN_IF_FAILED(ClearOut(invalid));
  if (!rows) return E_INVALIDARG;
  // Sets the enumeration back to its start, so that rows the caller has already stepped through
  // are checked too.
  RETURN_IF_FAILED(rows->Reset());
  if (!IsVornAst()) return S_OK;
  IValidationPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->ValidateSet(rows, invalid);
}

// ---- IValidationImpl

HRESULT FdbClass::Init(IWorkspace* workspace, ITable* table, int32_t classId) {
  // Makes an empty validator where there is none; the Init below then loads it with the caller's
  // workspace, table and id.
  RETURN_IF_FAILED(validation_->CreateValidator());
  const IValidationImplPtr validator(validation_->validator);
  return validator ? validator->Init(workspace, table, classId) : E_NOINTERFACE;
}

HRESULT FdbClass::AddPhantomAttributeRule(IAttributeRule* rule) {
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->AddPhantomAttributeRule(rule);
}

HRESULT FdbClass::DeletePhantomAttributeRule(TextView fieldName) {
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->DeletePhantomAttributeRule(fieldName);
}

// Builds the rules anew on each call from the domains that the fields name, without asking the
// validator. A catalog class is read from its definition, other classes from the field info table.
// Without a workspace, or with a negative class id outside the catalog, the answer is an empty
// enumeration and S_OK.
HRESULT FdbClass::get_PhantomAttributeRules(IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));

  std::vector<IRulePtr> phantoms;
  if (workspace && KivCatalogUtil::IsCatalogSchema(workspace)) {
    const IDEKivTablePtr definition(identity_.catalogDefinition);
    if (!definition)
      return FdaCoreUtil::ChainError(kErrorNotSupported, IWorkspace2::kId, kNoDomains);
    // A field without a domain yields no rule: of three fields where one has a domain, the list
    // gets one entry.
    RETURN_IF_FAILED(ForEachField(ObjectOf(definition, &IDETable::get_Fields),
                                  [&](int32_t, IField* field) -> HRESULT {
                                    const IDomainPtr domain = ObjectOf(field, &IField::get_Domain);
                                    if (!domain) return S_OK;
                                    return AppendPhantom(NameOf(domain), NameOf(field), phantoms);
                                  }));
  } else if (workspace && identity_.objectClassId >= 0) {
    SystemTable records(workspace, c_tnFieldInfo);
    RETURN_IF_FAILED(records.Select(
        {.columns = {c_fnFieldInfoFieldName, c_fnFieldInfoDefaultDomainName},
         .where = SqlEquals(c_fnFieldInfoClassID, identity_.objectClassId)},
        [&](const SystemRow& row) -> HRESULT {
          const TextView domainName = row.Text(c_fnFieldInfoDefaultDomainName);
          // An empty name means that the field has no default domain; passing it on would make a
          // rule that points to no domain.
          if (domainName.empty()) return S_OK;
          return AppendPhantom(domainName, row.Text(c_fnFieldInfoFieldName), phantoms);
        }));
  }
  return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(phantoms)));
}

HRESULT FdbClass::AddRuleToCache(IAttributeRule* rule) {
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->AddRuleToCache(rule);
}

HRESULT FdbClass::DeleteRulesBySubtype(int32_t code) {
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->DeleteRulesBySubtype(code);
}

// Only drops the validator. The next method that goes through Get makes a new one and reads the
// rules again.
HRESULT FdbClass::ResetValidationRules() {
  validation_->validator.Reset();
  return S_OK;
}

HRESULT FdbClass::CanConnect(int32_t subtypeCode, int32_t otherClassId, int32_t otherSubtypeCode,
                             VARIANT_BOOL* canConnect) {
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->CanConnect(subtypeCode, otherClassId, otherSubtypeCode, canConnect);
}

HRESULT FdbClass::GetInvalidRulesForRow(IRow* row, IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->GetInvalidRulesForRow(row, rules);
}

HRESULT FdbClass::GetInvalidRulesForRowByField(IRow* row, TextView fieldName, IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->GetInvalidRulesForRowByField(row, fieldName, rules);
}

HRESULT FdbClass::ValidateRow(IRow* row, BSTR* message, VARIANT_BOOL* valid) {
  if (!valid) return E_POINTER;
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->ValidateRow(row, message, valid);
}

HRESULT FdbClass::ValidateField(IRow* row, TextView fieldName, BSTR* message, VARIANT_BOOL* valid) {
  IValidationImplPtr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  return validator->ValidateField(row, fieldName, message, valid);
}

}  // namespace morvath
