/*
 * Turns a coded value into its description and finds the domain that applies to a field, by
 * subtype where the class has subtypes. GetDomain does the lookup, GetDomainName and
 * GetDomainDescription build on it, and the description functions all end in DescribeCode.
 * GetDomainDescription also stores the domains it finds in the caller's cache, so further values
 * of the same field need no table opened. S_FALSE means that nothing fits and must be told apart
 * from S_OK, because no result has been written.
 */
#include "morvath/networks/util/domain_descriptions.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The common tail: the name of the first code equal to the value.
HRESULT DescribeCode(IDomain* domain, const Variant& value, BSTR* description) {
  // VT_EMPTY and VT_NULL are the types below VT_I2, so a missing value ends here without a search.
  if (value.vt < VT_I2) return S_FALSE;
  const ICodedValueDomainPtr coded(domain);
  if (!coded) return S_FALSE;
  int32_t count = 0;
  RETURN_IF_FAILED(coded->get_CodeCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    Variant code;
    RETURN_IF_FAILED(coded->get_Value(index, &code));
    // The code is converted to the value's type before the comparison, so a code stored as a
    // 32-bit 5 matches a 16-bit 5. A code that cannot be converted is passed over, not reported as
    // an error.
    if (SUCCEEDED(code.TryChangeType(value.vt)) && code == value)
      return coded->get_Name(index, description);
  }
  return S_FALSE;
}

}  // namespace

HRESULT GetCodedValueDomainDescription(IWorkspace* workspace, TextView domainName, Variant value,
                                       BSTR* description) {
  if (!workspace) return E_INVALIDARG;
  if (!description) return E_POINTER;
  const IWorkspaceDomainsPtr domains(workspace);
  IDomainPtr domain;
  // An unknown domain name is an invalid argument, whereas a domain that exists but has no coded
  // values gives S_FALSE from DescribeCode.
  if (!domains || FAILED(domains->get_DomainByName(domainName, &domain)) || !domain)
    return E_INVALIDARG;
  return DescribeCode(domain, value, description);
}

HRESULT GetCodedValueDomainDescription(IDomain* domain, Variant value, BSTR* description) {
  if (!domain) return E_INVALIDARG;
  if (!description) return E_POINTER;
  return DescribeCode(domain, value, description);
}

HRESULT GetDomain(IWorkspace* workspace, TextView className, int32_t subtypeCode,
                  TextView fieldName, IDomain** domain) {
  if (!workspace) return E_INVALIDARG;
  if (!domain) return E_POINTER;
  *domain = nullptr;
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  ITablePtr table;
  RETURN_IF_FAILED(features->OpenTable(className, &table));

  IDomainPtr found;
  const ISubtypesPtr subtypes(table);
  // With subtypes, the domain depends on the subtype code, and a failed lookup counts as no
  // domain. Without them, the code is ignored and the field's own domain is taken.
  if (FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
    if (FAILED(subtypes->get_Domain(subtypeCode, fieldName, &found))) return S_FALSE;
  } else {
    IFieldsPtr fields;
    RETURN_IF_FAILED(table->get_Fields(&fields));
    int32_t index = -1;
    RETURN_IF_FAILED(fields->FindField(fieldName, &index));
    if (index == -1) return S_FALSE;
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(index, &field));
    found = ObjectOf(field, &IField::get_Domain);
  }
  return found ? Answer(domain, found.Get()) : S_FALSE;
}

HRESULT GetDomainName(IWorkspace* workspace, TextView className, int32_t subtypeCode,
                      TextView fieldName, BSTR* domainName) {
  if (!workspace) return E_INVALIDARG;
  if (!domainName) return E_POINTER;
  IDomainPtr domain;
  const HRESULT result = GetDomain(workspace, className, subtypeCode, fieldName, &domain);
  // S_FALSE has to return here as well, since it leaves `domain` null and the next line
  // dereferences it.
  if (result != S_OK) return result;
  return domain->get_Name(domainName);
}

HRESULT GetDomainDescription(Variant value, IWorkspace* workspace, TextView className,
                             int32_t subtypeCode, TextView fieldName, DomainCache& cache,
                             BSTR* description) {
  if (!workspace) return E_INVALIDARG;
  if (!description) return E_POINTER;
  const String key = GetDomainInfoKey(className, subtypeCode, fieldName);
  IDomainPtr domain;
  if (const auto cached = cache.find(key); cached != cache.end()) {
    // This function stores only domains it has found, so a null entry can come only from
    // elsewhere.
    if (!cached->second) return E_INVALIDARG;
    domain = cached->second;
  } else {
    const HRESULT result = GetDomain(workspace, className, subtypeCode, fieldName, &domain);
    // Neither a failure nor S_FALSE is cached, so a field without a domain is looked up again on
    // each call.
    if (result != S_OK) return result;
    cache.emplace(key, domain);
  }
  return DescribeCode(domain, value, description);
}

String GetDomainInfoKey(TextView className, int32_t subtypeCode, TextView fieldName) {
  // Class "Pipe", subtype 3 and field "Material" give "Pipe3Material". The subtype is part of the
  // key because subtypes of one class can have different domains for the same field.
  return Format(u"%s%d%s", className, subtypeCode, fieldName);
}

}  // namespace morvath::UtilityNetworkUtil
