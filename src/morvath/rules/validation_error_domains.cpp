/*
 * Keeps the coded-value domains of the validation error tables and puts them on fields. One
 * constant list ties each domain to its field, codes and default, and everything else looks its
 * field up there. SetupValidationErrorTableFieldDomain serves a field definition that is still
 * being edited, while the Add functions alter a table that exists and the Has functions tell
 * whether that is already done. Both ways of adding go through FindOrMakeDomain, so tables in one
 * workspace share its domains.
 */
#include "morvath/rules/validation_error_domains.h"

#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::AttributeRuleUtil {
namespace {

struct Code {
  int32_t value;
  TextView name;
};

/// One of the domains, the field that carries it and that field's default, when it has one.
struct ErrorDomain {
  TextView name;
  TextView field;
  Message description;
  // The type for a field that is being defined. On an existing table the type of the field found
  // there is used instead.
  qeltFieldType type;
  std::vector<Code> codes;
  // Tells a real default of 0 from none at all, since `defaultValue` is 0 in both cases.
  bool hasDefault = false;
  int32_t defaultValue = 0;
};

// The list is built at the first call and never changes, so pointers into it stay valid. Labels
// may repeat within a domain: category codes 6 to 9 share one, so only the code tells them apart.
const std::vector<ErrorDomain>& ErrorDomains() {
  static const std::vector<ErrorDomain> domains = {
      {c_dnAttributeRuleTypeDomain,
       c_fnValidationErrorsRuleType,
       {3443, u"The attribute rule type that created the error record."},
       qeltFieldTypeSmallInteger,
       {{0, Message{3422, u"Calculation"}},
        {1, Message{3423, u"Constraint"}},
        {2, Message{3424, u"Validation"}}}},
      {c_dnValidationErrorExceptionDomain,
       c_fnValidationErrorsIsException,
       {3444, u"Indicates if the error record has been marked as an exception."},
       qeltFieldTypeSmallInteger,
       {{0, u"False"}, {1, u"True"}}},
      {c_dnValidationErrorStatusDomain,
       c_fnValidationErrorsErrorStatus,
       {3455, u"Indicates error lifecycle status of an error"},
       qeltFieldTypeInteger,
       {{1, Message{3446, u"Reviewed"}},
        {2, Message{3447, u"Resolved"}},
        {3, Message{3448, u"Mark As Exception"}},
        {4, Message{3449, u"Acceptable"}},
        {6, Message{3450, u"Unacceptable"}},
        {9, Message{3451, u"Exception"}}},
       true,
       1},
      {c_dnValidationErrorPhaseDomain,
       c_fnValidationErrorsErrorPhase,
       {3456, u"Indicates error lifecycle phase of an error"},
       qeltFieldTypeInteger,
       {{2, Message{3452, u"Review"}},
        {4, Message{3453, u"Correction"}},
        {6, Message{3454, u"Verification"}}},
       true,
       2},
      {c_dnValidationErrorCategoryDomain,
       c_dnValidationErrorCategory,
       {3606, u"Indicates error category of an error"},
       qeltFieldTypeInteger,
       {{-1, Message{3607, u"Tamzo Rule"}},
        {6, Message{3605, u"Automated Validation"}},
        {7, Message{3605, u"Automated Validation"}},
        {8, Message{3605, u"Automated Validation"}},
        {9, Message{3605, u"Automated Validation"}},
        {11, Message{3604, u"Visual Review"}},
        {12, Message{3604, u"Visual Review"}}},
       true,
       -1},
  };
  return domains;
}

// Null means that the field carries none of these domains. Callers that pass names from outside
// must test for it; the helpers that dereference the result at once rely on getting only field
// names from the list.
const ErrorDomain* DomainForField(TextView fieldName) {
  for (const ErrorDomain& domain : ErrorDomains()) {
    if (CompareNoCase(domain.field, fieldName) == 0) return &domain;
  }
  return nullptr;
}

// A code has to be of the same type as the domain's field. For a small integer field 2 becomes a
// 16-bit value, otherwise it stays 32-bit. The listed codes run from -1 to 12, so the cast loses
// nothing.
Variant CodeValue(qeltFieldType type, int32_t value) {
  return type == qeltFieldTypeSmallInteger ? Variant(static_cast<int16_t>(value)) : Variant(value);
}

/// The workspace's domain of that name, made as the table says when it has none.
HRESULT FindOrMakeDomain(IWorkspaceDomains& domains, const ErrorDomain& wanted, qeltFieldType type,
                         IDomain** domain) {
  RETURN_IF_FAILED(domains.get_DomainByName(wanted.name, domain));
  // A domain already in the workspace is used as it stands, without comparing its codes or type
  // with the list. A failed lookup has returned before this, so null here means that there is no
  // such domain.
  if (*domain) return S_OK;
  const auto made = CreateObject<IDomain>(kCodedValueDomainClass);
  const ICodedValueDomainPtr codes(made);
  if (!made || !codes) return E_OUTOFMEMORY;
  for (const Code& code : wanted.codes) {
    RETURN_IF_FAILED(codes->AddCode(CodeValue(type, code.value), code.name));
  }
  RETURN_IF_FAILED(made->put_Name(wanted.name));
  RETURN_IF_FAILED(made->put_Description(wanted.description));
  RETURN_IF_FAILED(made->put_FieldType(type));
  int32_t id = -1;
  // The domain joins the workspace only once its codes, name, description and type are set, so an
  // earlier failure leaves the workspace unchanged.
  RETURN_IF_FAILED(domains.AddDomain(made, &id));
  return Answer(domain, made);
}

HRESULT OpenTableNamed(IWorkspace* workspace, TextView tableName, ITable** table) {
  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;
  return tables->OpenTable(tableName, table);
}

// True only if, for every field, the workspace has the listed domain and the table's field carries
// a domain. Whatever can't be opened or read counts as not there, so false may also mean a
// failure.
bool HasDomainsOn(IWorkspace* workspace, TextView tableName,
                  std::initializer_list<TextView> fields) {
  const IWorkspaceDomainsPtr domains(workspace);
  if (!domains || tableName.empty()) return false;
  ITablePtr table;
  if (FAILED(OpenTableNamed(workspace, tableName, &table))) return false;
  const IFieldsPtr tableFields = ObjectOf(table, &ITable::get_Fields);
  for (const TextView field : fields) {
    IDomainPtr domain;
    if (FAILED(domains->get_DomainByName(DomainForField(field)->name, &domain)) || !domain) {
      return false;
    }
    if (!ObjectOf(FieldNamed(tableFields, field), &IField::get_Domain)) return false;
  }
  return true;
}

/// Puts the domains of the fields on an existing table, made in the fields' own types.
HRESULT AddDomainsTo(IWorkspace* workspace, TextView tableName,
                     std::initializer_list<TextView> fields) {
  if (!workspace || tableName.empty()) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(OpenTableNamed(workspace, tableName, &table));
  const IWorkspaceDomainsPtr domains(workspace);
  const IClassSchemaEditPtr schema(table);
  if (!domains || !schema) return E_NOINTERFACE;
  const IFieldsPtr tableFields = ObjectOf(table, &ITable::get_Fields);
  // The fields are handled one after another, and the first failure ends the loop with the earlier
  // fields already altered. A later call finds the domains made before and assigns them again.
  for (const TextView fieldName : fields) {
    const ErrorDomain& wanted = *DomainForField(fieldName);
    const IFieldPtr field = FieldNamed(tableFields, fieldName);
    // A domain must match its field's type, so an existing small integer field gets 16-bit codes
    // even where the list says integer. Integer is the fallback when the field isn't found by
    // name.
    const qeltFieldType type = field ? ValueOf(field, &IField::get_Type) : qeltFieldTypeInteger;
    IDomainPtr domain;
    RETURN_IF_FAILED(FindOrMakeDomain(*domains, wanted, type, &domain));
    RETURN_IF_FAILED(schema->AlterDomain(fieldName, domain));
    // Written without asking `hasDefault`, because the fields passed in here all have a default: 1
    // for status, 2 for phase and -1 for category. A field without one would be given 0.
    RETURN_IF_FAILED(schema->AlterDefaultValue(fieldName, Variant(wanted.defaultValue)));
  }
  return S_OK;
}

}  // namespace

// The field must have its name before this call, as the name selects the domain. A field that
// isn't in the list is left untouched with S_OK, so this can be called for every field of a table
// being defined.
HRESULT SetupValidationErrorTableFieldDomain(IFeatureWorkspace* workspace, IFieldEdit* field) {
  if (!workspace || !field) return E_INVALIDARG;
  const ErrorDomain* wanted = DomainForField(NameOf(IFieldPtr(field)));
  if (!wanted) return S_OK;
  const IWorkspaceDomainsPtr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  IDomainPtr domain;
  RETURN_IF_FAILED(FindOrMakeDomain(*domains, *wanted, wanted->type, &domain));
  RETURN_IF_FAILED(field->putref_Domain(domain));
  // Marks the field as one the table must keep, and its domain as one that is not to be replaced.
  RETURN_IF_FAILED(field->put_Required(VARIANT_TRUE));
  RETURN_IF_FAILED(field->put_DomainFixed(VARIANT_TRUE));
  // The rule type and exception fields have no default and end here with S_OK.
  return wanted->hasDefault ? field->put_DefaultValue(Variant(wanted->defaultValue)) : S_OK;
}

// Both fields must have their domains. A table with only one of them gives false, and
// AddErrorStatusPhaseDomains then sets both, including the one that was in place.
bool HasErrorStatusPhaseDomains(IWorkspace* workspace, TextView tableName) {
  return HasDomainsOn(workspace, tableName,
                      {c_fnValidationErrorsErrorStatus, c_fnValidationErrorsErrorPhase});
}

HRESULT AddErrorStatusPhaseDomains(IWorkspace* workspace, TextView tableName) {
  return AddDomainsTo(workspace, tableName,
                      {c_fnValidationErrorsErrorStatus, c_fnValidationErrorsErrorPhase});
}

bool HasCategoryDomain(IWorkspace* workspace, TextView tableName) {
  return HasDomainsOn(workspace, tableName, {c_dnValidationErrorCategory});
}

// Kept apart from status and phase, so a table that already has those two can be given the
// category alone.
HRESULT AddCategoryDomain(IWorkspace* workspace, TextView tableName) {
  return AddDomainsTo(workspace, tableName, {c_dnValidationErrorCategory});
}

}  // namespace morvath::AttributeRuleUtil
