#include "morvath/catalog/per_kind/domains/domain_records.h"

#include <vector>

#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/catalog/per_kind/domains/coded_value_list.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/schema/domain.h"

namespace morvath::KivCoreUtil {
namespace {

/// What differs between the two kinds of domain.
struct DomainKind {
  qeltDomainType type;
  bool (*isOfKind)(IDomain* const& domain);
  HRESULT (*writeValues)(IWorkspace* workspace, IDomain* domain, int32_t id);
};

constexpr DomainKind kRange{qeltDTRange, Supports<IRangeDomain>, WriteRangeDomainValues};
constexpr DomainKind kCoded{qeltDTCodedValue, Supports<ICodedValueDomain>,
                            WriteCodedValueDomainValues};

HRESULT WriteDomain(IWorkspace* workspace, const DomainKind& kind, IDomain* domain, int32_t* id) {
  if (!id) return E_POINTER;
  if (!kind.isOfKind(domain)) return E_INVALIDARG;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::WriteDomainRecord(workspace, domain, id);
  }
  RETURN_IF_FAILED(WriteDomainsRecord(workspace, domain, id));
  return kind.writeValues(workspace, domain, *id);
}

HRESULT RewriteDomain(IWorkspace* workspace, const DomainKind& kind, IDomain* domain, int32_t id) {
  if (!workspace || !domain) return E_POINTER;
  if (!kind.isOfKind(domain)) return E_NOINTERFACE;
  RETURN_IF_FAILED(Alter9XDomainsRecord(workspace, domain, id));
  RETURN_IF_FAILED(DeleteDomainValues(workspace, kind.type, id));
  return kind.writeValues(workspace, domain, id);
}

/// The values that may change once a domain is stored, but for its name.
ColumnValues ChangeableValuesOf(IDomain* domain) {
  return {{c_fnDomainsDescription, TextOf(domain, &IDomain::get_Description)},
          {c_fnDomainsMergePolicy, int32_t{ValueOf(domain, &IDomain::get_MergePolicy)}},
          {c_fnDomainsSplitPolicy, int32_t{ValueOf(domain, &IDomain::get_SplitPolicy)}}};
}

String HasName(SystemTable& domains, TextView name) {
  return SqlEquals(domains.Column(c_fnDomainsDomainName), name);
}

HRESULT ReadNumber(IWorkspace* workspace, TextView name, TextView column, int32_t* number) {
  if (!number) return E_POINTER;
  if (const HRESULT result = CheckHasSystemTables(workspace); result != S_OK) return result;
  SystemTable domains(workspace, c_tnDomains);
  bool found = false;
  const HRESULT result = domains.Select(
      {.columns = domains.Columns({column}), .where = HasName(domains, name), .ifRefused = S_FALSE},
      [&](const SystemRow& row) {
        *number = row.Int(column);
        found = true;
        return kStopLoop;
      });
  return result == S_OK && !found ? E_FAIL : result;
}

}  // namespace

HRESULT WriteRangeDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t* id) {
  return WriteDomain(workspace, kRange, domain, id);
}

HRESULT WriteCodedValueDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t* id) {
  return WriteDomain(workspace, kCoded, domain, id);
}

HRESULT WriteDomainsRecord(IWorkspace* workspace, IDomain* domain, int32_t* id) {
  if (!domain) return E_INVALIDARG;
  ColumnValues values = ChangeableValuesOf(domain);
  values.insert(values.end(),
                {{c_fnDomainsDomainName, NameOf(domain)},
                 {c_fnDomainsOwner, TextOf(domain, &IDomain::get_Owner)},
                 {c_fnDomainsDomainType, int32_t{ValueOf(domain, &IDomain::get_Type)}},
                 {c_fnDomainsFieldType, int32_t{ValueOf(domain, &IDomain::get_FieldType)}}});
  for (ColumnValue& value : values) value.ifRefused = E_FAIL;
  return SystemTable(workspace, c_tnDomains).Insert(values, id);
}

HRESULT WriteRangeDomainValues(IWorkspace* workspace, IDomain* domain, int32_t id) {
  const IRangeDomainPtr range(domain);
  if (!range) return E_INVALIDARG;
  Variant minimum, maximum;
  RETURN_IF_FAILED(range->get_MinValue(&minimum));
  RETURN_IF_FAILED(range->get_MaxValue(&maximum));
  return SystemTable(workspace, c_tnRangeDomains)
      .Insert({{c_fnRangeDomainsDomainID, id},
               {c_fnRangeDomainsMinValue, minimum},
               {c_fnRangeDomainsMaxValue, maximum}});
}

HRESULT WriteCodedValueDomainValues(IWorkspace* workspace, IDomain* domain, int32_t id) {
  std::vector<uint8_t> bytes;
  const HRESULT encoded = EncodeCodedValueDomainInfo(ICodedValueDomainPtr(domain), bytes);
  if (encoded != S_OK) return FAILED(encoded) ? encoded : DISP_E_TYPEMISMATCH;
  const IMemoryBlobStreamPtr blob = NewBlob(bytes);
  if (!blob) return E_FAIL;
  return SystemTable(workspace, c_tnCodedValueDomains)
      .Insert({{c_fnCodedValueDomainsDomainID, id}, {c_fnCodedValueDomainsCodedValues, blob}});
}

HRESULT Alter9XDomainsRecord(IWorkspace* workspace, IDomain* domain, int32_t id) {
  if (!domain) return E_POINTER;
  ColumnValues values = ChangeableValuesOf(domain);
  values.push_back({c_fnDomainsDomainName, TextIfAny(NameOf(domain))});
  return SystemTable(workspace, c_tnDomains).Update(values, SqlEquals(c_fnDomainsID, id));
}

HRESULT Alter9XRangeDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t id) {
  return RewriteDomain(workspace, kRange, domain, id);
}

HRESULT Alter9XCodedValueDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t id) {
  return RewriteDomain(workspace, kCoded, domain, id);
}

HRESULT ReadDomainsRecord(IWorkspace* workspace, TextView name, int32_t* id, BSTR* owner,
                          qeltDomainType* type, qeltFieldType* fieldType,
                          qeltMergePolicyType* mergePolicy, qeltSplitPolicyType* splitPolicy) {
  SystemTable domains(workspace, c_tnDomains);
  SystemRow row;
  const HRESULT found = domains.SelectFirst(
      {.columns =
           domains.Columns({c_fnDomainsID, c_fnDomainsOwner, c_fnDomainsDomainType,
                            c_fnDomainsFieldType, c_fnDomainsMergePolicy, c_fnDomainsSplitPolicy}),
       .where = HasName(domains, name),
       .ifRefused = E_FAIL},
      row);
  RETURN_IF_FAILED(found);
  if (found == S_FALSE) return FdaCoreUtil::ChainError(kErrorDomainValuesNotFound, IDomain::kId);
  Answer(id, row.Int(c_fnDomainsID));
  Answer(owner, row.Text(c_fnDomainsOwner));
  Answer(type, row.As<qeltDomainType>(c_fnDomainsDomainType));
  Answer(fieldType, row.As<qeltFieldType>(c_fnDomainsFieldType));
  Answer(mergePolicy, row.As<qeltMergePolicyType>(c_fnDomainsMergePolicy));
  Answer(splitPolicy, row.As<qeltSplitPolicyType>(c_fnDomainsSplitPolicy));
  return S_OK;
}

HRESULT GetDomainID(IWorkspace* workspace, TextView name, int32_t* id) {
  return ReadNumber(workspace, name, c_fnDomainsID, id);
}

HRESULT GetDomainType(IWorkspace* workspace, TextView name, int32_t* type) {
  return ReadNumber(workspace, name, c_fnDomainsDomainType, type);
}

HRESULT DeleteDomainsRecord(IWorkspace* workspace, TextView name, int32_t* id) {
  if (const HRESULT found = GetDomainID(workspace, name, id); found != S_OK) return found;
  return SystemTable(workspace, c_tnDomains).DeleteByID(c_fnDomainsID, *id);
}

HRESULT DeleteDomainValues(IWorkspace* workspace, qeltDomainType type, int32_t id) {
  if (type == qeltDTRange) {
    return SystemTable(workspace, c_tnRangeDomains).DeleteByID(c_fnRangeDomainsDomainID, id);
  }
  if (type != qeltDTCodedValue) return S_FALSE;
  return SystemTable(workspace, c_tnCodedValueDomains)
      .DeleteByID(c_fnCodedValueDomainsDomainID, id);
}

}  // namespace morvath::KivCoreUtil
