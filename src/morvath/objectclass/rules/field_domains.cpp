// The domains of a class's fields: the field's own, for the whole class, and one per subtype.

#include "morvath/objectclass/rules/field_domains.h"

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/classes/field_info_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/util/asset_type_domains.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/rules/subtypes.h"
#include "morvath/objectclass/rules/validation.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// Whether a field of `fieldType` may take a class-level domain of `domainType`: a text field
/// takes no domain of numbers or dates, and no other field a domain of texts. Other types stay
/// free, as a subtype's do not: an older error table's 16-bit status field takes the 32-bit domain
/// that the newer tables made.
bool TakesDomainOfType(qeltFieldType fieldType, qeltFieldType domainType) {
  // The two sides are equal when both types are text or neither is. A text domain on an integer
  // field compares true with false and is refused; a 32-bit domain on a 16-bit field compares
  // false with false and passes.
  return (domainType == qeltFieldTypeString) == (fieldType == qeltFieldTypeString);
}

// The field whose domain supplies a utility network's asset types. putref_Domain2 compares it
// whatever its case.
constexpr TextView kAssetTypeField = u"ASSETTYPE";

/// Whether the field's own check and the domain both take the value.
HRESULT Admits(IDomain& domain, IField& field, const VARIANT& value, bool& admitted) {
  // Both questions are asked even when the first answer is no, so an error from CheckValue is
  // returned and not hidden behind a refusal. `admitted` is written only when both calls succeed.
  VARIANT_BOOL member = VARIANT_FALSE, valid = VARIANT_FALSE;
  RETURN_IF_FAILED(domain.MemberOf(value, &member));
  RETURN_IF_FAILED(field.CheckValue(value, &valid));
  admitted = member && valid;
  return S_OK;
}

// The comparison is exact: names that differ only in case count as two domains, and SetDomain2
// then replaces the rule.
bool SameDomainName(TextView a, TextView b) { return a == b; }

/// The rule of the subtype for the field that the validator holds; null when there is none.
HRESULT FindSubtypeRule(FdbClass& table, int32_t code, TextView fieldName, bool ofDomain,
                        TextView domainName, IAttributeRule** rule) {
  IEnumRulePtr rules;
  RETURN_IF_FAILED(table.get_RulesByField(fieldName, &rules));
  // Nothing is written to *rule when no rule matches, so callers pass an empty pointer and test it
  // afterwards.
  return ForEach(rules, [&](IRule* each) -> HRESULT {
    IAttributeRulePtr attribute(each);
    if (!attribute) return S_OK;
    int32_t subtype = 0;
    RETURN_IF_FAILED(attribute->get_SubtypeCode(&subtype));
    if (subtype != code) return S_OK;
    // The two modes differ here. A search for any domain passes over class-level rules, because
    // SetDomain2 deletes what it finds and must not take a rule that holds for the whole class. A
    // search by domain name accepts them.
    if (!ofDomain && FlagOf(IAttributeRule2Ptr(attribute), &IAttributeRule2::get_IsClassLevel)) {
      return S_OK;
    }
    if (ofDomain) {
      BString name;
      RETURN_IF_FAILED(attribute->get_DomainName(&name));
      if (!SameDomainName(name, domainName)) return S_OK;
    }
    *rule = attribute.Detach();
    return kStopLoop;
  });
}

}  // namespace

// Measures each coded value against the length of a text field and stops at the first that is too
// long: with length 4, \"OPEN\" passes and \"CLOSED\" is refused. Fields of other types pass at
// once.
HRESULT VerifyCodedValueDomainFitsStringField(FdbClass& table, ICodedValueDomain& domain,
                                              IField& field) {
  if (TypeOf(&field) != qeltFieldTypeString) return S_OK;
  const int32_t length = ValueOf(&field, &IField::get_Length);
  int32_t count = 0;
  RETURN_IF_FAILED(domain.get_CodeCount(&count));
  return ForEachIndex(count, [&](int32_t index) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(domain.get_Value(index, &value));
    // A value that is not text has no length to measure, so for a text field it fails the check.
    if (value.vt != VT_BSTR) return E_FAIL;
    if (std::ssize(TextOf(value)) > length) {
      return table.Refuse(kErrorDomainValueTooLong, ISubtypes::kId);
    }
    return S_OK;
  });
}

// Replaces the field in the definition and keeps the catalog's links from the class to its domains
// in step. There is one link per domain, however many fields use it. If A and B both use Colour
// and A moves to Size, the link to Colour stays because of B, and Size is linked unless some field
// used it already.
HRESULT AlterDomainEx(FdbClass& table, IWorkspace* workspace, TextView fieldName,
                      IField* newField) {
  RETURN_IF_FAILED(CheckNotOffline(table));
  const IDETablePtr definition(table.Identity().catalogDefinition);
  if (!definition) {
    return FdaCoreUtil::ChainError(kErrorClassHasNoDefinition, IClass::kId, table.Identity().name);
  }
  const String newDomain = NameOf(ObjectOf(newField, &IField::get_Domain));
  // Has to be asked before the update. Afterwards the changed field itself uses the new domain, so
  // the answer would be yes each time and the link would not be made.
  const bool newUsedBefore = !newDomain.empty() && KivCatalogUtil::DataElementUsesDomain(
                                                       definition, newDomain, nullptr, nullptr);

  SchemaEdit edit(table);
  IFieldPtr replaced;
  RETURN_IF_FAILED(
      KivCatalogUtil::UpdateFieldInDefinition(definition, newField, fieldName, &replaced));
  RETURN_IF_FAILED(table.UpdatePersistedCatalogItem());

  const GUID& classItem = table.Identity().catalogId;
  const String oldDomain = NameOf(ObjectOf(replaced, &IField::get_Domain));
  // Asked after the update, when the changed field no longer counts as a user of the old domain.
  // If the old and new domains are the same, it is still in use here and was in use before, so the
  // link is left alone.
  if (!oldDomain.empty() &&
      !KivCatalogUtil::DataElementUsesDomain(definition, oldDomain, nullptr, nullptr)) {
    RETURN_IF_FAILED(KivCatalogUtil::UnlinkClassFromDomain(workspace, classItem, oldDomain));
  }
  if (!newDomain.empty() && !newUsedBefore) {
    RETURN_IF_FAILED(KivCatalogUtil::LinkClassToDomain(workspace, classItem, newDomain));
  }
  return edit.Commit();
}

/// Changes the domain of the class's field in storage, then in the live field.
HRESULT StoreFieldDomain(FdbClass& table, IField* field, IDomain* domain, bool onlyIfNecessary) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  // Storage gets a changed clone, and the live field takes the domain only after the write, so a
  // failure leaves the live field as it was.
  IFieldPtr copy;
  RETURN_IF_FAILED(CloneObject(field, &copy));
  RETURN_IF_FAILED(IFieldEditPtr(copy)->putref_Domain(domain));
  // `onlyIfNecessary` matters only to the field-information record; the catalog path does not use
  // it.
  if (table.UsesItemCatalog()) {
    RETURN_IF_FAILED(AlterDomainEx(table, workspace, NameOf(field), copy));
  } else {
    RETURN_IF_FAILED(KivCoreUtil::WriteFieldInfoRecord(
        workspace, &table, table.Identity().objectClassId, field, copy, onlyIfNecessary));
  }
  return IFieldEditPtr(field)->putref_Domain(domain);
}

// Clears the domain that get_Domain finds. Without subtypes that means the field's own domain and
// its phantom rule; with subtypes it means deleting the subtype's rule for that domain through the
// validator.
HRESULT SetDomainNull(FdbClass& table, int32_t code, TextView fieldName) {
  IDomainPtr domain;
  RETURN_IF_FAILED(table.get_Domain(code, fieldName, &domain));
  // get_Domain reports a missing domain with S_FALSE, which RETURN_IF_FAILED lets through, so the
  // pointer has to be tested as well.
  if (!domain) return E_FAIL;
  const String domainName = NameOf(domain);

  if (!table.Fields().subtype.Exists()) {
    int32_t index = -1;
    RETURN_IF_FAILED(table.FindField(fieldName, &index));
    if (index < 0) return table.Refuse(kErrorFieldNotFound, ISubtypes::kId);
    RETURN_IF_FAILED(StoreFieldDomain(table, FieldAt(table.Fields().all, index), nullptr, false));
    return table.DeletePhantomAttributeRule(fieldName);
  }
  IAttributeRulePtr rule;
  RETURN_IF_FAILED(FindSubtypeRule(table, code, fieldName, true, domainName, &rule));
  if (!rule) return S_OK;
  IValidation2Ptr validator;
  RETURN_IF_FAILED(table.Validation().Get(validator));
  return validator->DeleteRule(rule);
}

HRESULT DeleteAssociatedDomain(FdbClass& table, TextView fieldName) {
  IEnumRulePtr rules;
  RETURN_IF_FAILED(table.get_RulesByField(fieldName, &rules));
  // The rules are gathered first and deleted afterwards, so that the enumeration is not changed
  // while it is being walked.
  std::vector<IRulePtr> doomed;
  RETURN_IF_FAILED(ForEach(rules, [&](IRule* rule) { doomed.emplace_back(rule); }));
  IValidation2Ptr validator;
  RETURN_IF_FAILED(table.Validation().Get(validator));
  for (const IRulePtr& rule : doomed) RETURN_IF_FAILED(validator->DeleteRule(rule));
  return S_OK;
}

// ---- The interfaces

HRESULT FdbClass::AlterDomain(TextView fieldName, IDomain* domain) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  int32_t index = -1;
  RETURN_IF_FAILED(FindFieldEx(fieldName, &index));
  if (index < 0) return Refuse(kErrorFieldNotFound, IClassSchemaEdit::kId);
  const IFieldPtr field = FieldAt(fields_->all, index);
  VARIANT_BOOL fixed = VARIANT_FALSE;
  RETURN_IF_FAILED(field->get_DomainFixed(&fixed));
  if (fixed) return E_FAIL;
  KeepRulesUntilRollback(*this);

  if (domain) {
    if (!TakesDomainOfType(TypeOf(field), ValueOf(domain, &IDomain::get_FieldType))) {
      return Refuse(kErrorDomainFieldTypeMismatch, IClassSchemaEdit::kId);
    }
    if (const ICodedValueDomainPtr coded{domain}) {
      RETURN_IF_FAILED(VerifyCodedValueDomainFitsStringField(*this, *coded, *field));
    }
    Variant value;
    RETURN_IF_FAILED(field->get_DefaultValue(&value));
    // A default that the new domain does not take is cleared and does not block the change: a
    // domain of 1 to 10 on a field whose default is 12 leaves the field without a default. A null
    // default needs no check.
    if (value.vt != VT_NULL) {
      bool admitted = false;
      RETURN_IF_FAILED(Admits(*domain, *field, value, admitted));
      if (!admitted) RETURN_IF_FAILED(AlterDefaultValue(fieldName, Variant::Null()));
    }
  }
  RETURN_IF_FAILED(StoreFieldDomain(*this, field, domain, true));

  // The field's own domain holds for each subtype that has none of its own, so a validator that a
  // class with subtypes already holds learns of it too, as one loaded afresh would.
  if (!fields_->subtype.Exists() || validation_->validator) {
    // The rule is made, or deleted, under the field's own name and not the caller's spelling of
    // it, and it carries code 0 for the class as a whole.
    if (domain) {
      IAttributeRulePtr rule;
      RETURN_IF_FAILED(MakePhantomAttributeRule(NameOf(domain), NameOf(field), 0, &rule));
      RETURN_IF_FAILED(AddPhantomAttributeRule(rule));
    } else {
      RETURN_IF_FAILED(DeletePhantomAttributeRule(NameOf(field)));
    }
  }
  BroadcastModified();
  return S_OK;
}

// Goes from rule to name to domain: the validation part finds the rule for the subtype and field,
// the rule gives only a name, and the workspace turns that into the domain. Without a rule the
// result is S_FALSE and a null pointer.
HRESULT FdbClass::get_Domain(int32_t code, TextView fieldName, IDomain** domain) {
  RETURN_IF_FAILED(ClearOut(domain));
  IDomainRuleLookupPtr lookup;
  RETURN_IF_FAILED(validation_->Get(lookup));
  IAttributeRulePtr rule;
  RETURN_IF_FAILED(lookup->FindDomainRule(code, fieldName, &rule));
  if (!rule) return S_FALSE;
  BString name;
  RETURN_IF_FAILED(rule->get_DomainName(&name));
  IWorkspaceDomainsPtr domains;
  RETURN_IF_FAILED(GetWorkspaceAs(&domains));
  if (!domains) return E_NOINTERFACE;
  return domains->get_DomainByName(name, domain);
}

namespace {

/// The utility network whose source the class is takes the domain's codes as the asset types of the
/// subtype; a domain may serve one asset group only.
HRESULT FollowAssetTypeDomain(FdbClass& table, IWorkspace* workspace, int32_t code,
                              ICodedValueDomain* domain) {
  const ITablePtr self(static_cast<ITable*>(&table));
  const IUtilityNetworkCorePtr network = UtilityNetworkUtil::GetUtilityNetworkForClass(self);
  // A class that is no source of a utility network has nothing to follow, and the domain is set as
  // for any other class.
  if (!network) return S_OK;
  const String name = NameOf(IDatasetPtr(self));
  BString subtypeName;
  table.get_SubtypeName(code, &subtypeName);
  // The test comes before ApplyAssetTypeDomain, so a domain that is already taken is refused
  // before the network is changed.
  if (UtilityNetworkUtil::GetAssetTypeSubtypeDomains(network, IDomainPtr(domain), name, code))
    return FdaCoreUtil::ChainError(kErrorAssetTypeDomainAlreadySet, IBaseNetwork::kId, nullptr);
  return UtilityNetworkUtil::ApplyAssetTypeDomain(workspace, IBaseNetworkPtr(network), name, domain,
                                                  code, subtypeName);
}

}  // namespace

// The two short forms ask for the length check of coded values; the longer ones leave that to the
// caller.
HRESULT FdbClass::putref_Domain(int32_t code, TextView fieldName, IDomain* domain) {
  return putref_Domain2(code, fieldName, domain, VARIANT_TRUE);
}

HRESULT FdbClass::SetDomain(int32_t code, TextView fieldName, IDomain* domain) {
  return SetDomain2(code, fieldName, domain, VARIANT_TRUE);
}

// Does the checks that SetDomain2 leaves out: the subtype code, the fixed flag and the domain's
// type. It also broadcasts the change, which a direct call of SetDomain2 does not do.
HRESULT FdbClass::putref_Domain2(int32_t code, TextView fieldName, IDomain* domain,
                                 VARIANT_BOOL checkCodes) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(subtypes_->CheckCode(code));
  int32_t index = -1;
  RETURN_IF_FAILED(FindFieldEx(fieldName, &index));
  if (index < 0) return Refuse(kErrorFieldNotFound, ISubtypes::kId);
  const IFieldPtr field = FieldAt(fields_->all, index);
  VARIANT_BOOL fixed = VARIANT_FALSE;
  RETURN_IF_FAILED(field->get_DomainFixed(&fixed));
  if (fixed) return E_FAIL;
  // Stricter than AlterDomain, which only keeps text apart from the rest: here a 32-bit domain on
  // a 16-bit field is refused.
  if (domain && ValueOf(domain, &IDomain::get_FieldType) != TypeOf(field)) {
    return Refuse(kErrorDomainFieldTypeMismatch, ISubtypes::kId);
  }

  qeltDatasetType controller = qeltDTAny;
  get_ControllerDatasetType(&controller);
  // The network goes first, so a domain that it refuses is not stored with the class.
  if (controller == qeltDTUtilityNetwork && domain && EqualsNoCase(fieldName, kAssetTypeField)) {
    if (!workspace) return E_INVALIDARG;
    const ICodedValueDomainPtr coded(domain);
    if (coded && UsesItemCatalog())
      RETURN_IF_FAILED(FollowAssetTypeDomain(*this, workspace, code, coded));
  }

  const ISubtypesImplPtr self(this);
  RETURN_IF_FAILED(self->SetDomain2(code, fieldName, domain, checkCodes));
  BroadcastModified();
  return S_OK;
}

HRESULT FdbClass::SetDomain2(int32_t code, TextView fieldName, IDomain* domain,
                             VARIANT_BOOL checkCodes) {
  KeepRulesUntilRollback(*this);
  // Clearing takes its own path, since without a domain there are no codes or defaults to check.
  if (!domain) return SetDomainNull(*this, code, fieldName);
  int32_t index = -1;
  RETURN_IF_FAILED(FindField(fieldName, &index));
  if (index < 0) return Refuse(kErrorFieldNotFound, ISubtypes::kId);
  const IFieldPtr field = FieldAt(fields_->all, index);
  if (const ICodedValueDomainPtr coded{domain}; coded && checkCodes) {
    RETURN_IF_FAILED(VerifyCodedValueDomainFitsStringField(*this, *coded, *field));
  }
  Variant value;
  RETURN_IF_FAILED(get_DefaultValue(code, fieldName, &value));
  bool admitted = false;
  RETURN_IF_FAILED(Admits(*domain, *field, value, admitted));
  // Unlike AlterDomain, this does not clear a default that does not fit. With a default of 12, a
  // domain of 1 to 10 is refused until the default has been changed.
  if (!admitted) {
    return FdaCoreUtil::ChainError(kErrorValueNotInDomain, ISubtypes::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(fieldName));
  }
  const String domainName = NameOf(domain);

  if (!fields_->subtype.Exists()) {
    RETURN_IF_FAILED(StoreFieldDomain(*this, field, domain, false));
    // get_Domain looks only at rules, so a domain stored with the field alone would not be found
    // through it; the phantom rule makes it visible.
    IAttributeRulePtr rule;
    RETURN_IF_FAILED(MakePhantomAttributeRule(domainName, fieldName, code, &rule));
    return AddPhantomAttributeRule(rule);
  }

  IValidation2Ptr validator;
  RETURN_IF_FAILED(validation_->Get(validator));
  IAttributeRulePtr rule;
  RETURN_IF_FAILED(FindSubtypeRule(*this, code, fieldName, false, {}, &rule));
  // The same domain again changes nothing. For another one the old rule goes before the new one is
  // added, so that the subtype does not end up with two domains for the field.
  if (rule) {
    BString present;
    RETURN_IF_FAILED(rule->get_DomainName(&present));
    if (SameDomainName(present, domainName)) return S_OK;
    RETURN_IF_FAILED(validator->DeleteRule(rule));
  }
  IAttributeRulePtr added;
  RETURN_IF_FAILED(CreateObject(kAttributeRuleClass, &added));
  RETURN_IF_FAILED(added->put_DomainName(domainName));
  RETURN_IF_FAILED(added->put_FieldName(fieldName));
  RETURN_IF_FAILED(added->put_SubtypeCode(code));
  return validator->AddRule(added);
}

}  // namespace morvath
