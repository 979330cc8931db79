#include "morvath/catalog/per_kind/domains/domain_administration.h"

#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/domains/domain_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace_domains.h"

namespace morvath::KivCoreUtil {
namespace {

struct StoredDomain {
  TextView name;
  bool inCatalog = false;
  int32_t id = -1;
  BString owner = {};
  qeltDomainType type = {};
  qeltFieldType fieldType = {};
};

HRESULT Refuse(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IDomain::kId, description);
}

bool IsAdministrator(IWorkspace* workspace) {
  return FlagOf(IEnterpriseWorkspaceImplPtr(workspace),
                &IEnterpriseWorkspaceImpl::get_IsAdministrator);
}

HRESULT Read(IWorkspace* workspace, StoredDomain& stored) {
  qeltMergePolicyType mergePolicy{};
  qeltSplitPolicyType splitPolicy{};
  if (stored.inCatalog) {
    return KivCatalogUtil::ReadDomainsRecord(workspace, stored.name, &stored.id, &stored.owner,
                                             &stored.type, &stored.fieldType, &mergePolicy,
                                             &splitPolicy);
  }
  return ReadDomainsRecord(workspace, stored.name, &stored.id, &stored.owner, &stored.type,
                           &stored.fieldType, &mergePolicy, &splitPolicy);
}

/// Gives the fields and the subtypes that use the domain its new name.
HRESULT RenameUses(IWorkspace* workspace, TextView oldName, TextView newName) {
  if (newName == oldName) return S_OK;
  const std::pair<TextView, TextView> uses[] = {{c_tnFieldInfo, c_fnFieldInfoDefaultDomainName},
                                                {c_tnAttributeRules, c_fnAttributeRulesDomainName}};
  for (const auto& [table, column] : uses) {
    SystemTable users(workspace, table);
    RETURN_IF_FAILED(
        users.Update({{column, Variant(newName)}}, users.EqualsFolded(column, oldName)));
  }
  return S_OK;
}

HRESULT Rewrite(IWorkspace* workspace, IDomain* domain, const StoredDomain& stored) {
  if (stored.inCatalog) {
    return KivCatalogUtil::AlterDomainRecord(workspace, domain, stored.name);
  }
  if (stored.type == qeltDTRange) {
    RETURN_IF_FAILED(Alter9XRangeDomainRecord(workspace, domain, stored.id));
  } else if (stored.type == qeltDTCodedValue) {
    RETURN_IF_FAILED(Alter9XCodedValueDomainRecord(workspace, domain, stored.id));
  } else {
    return kErrorDomainTypeNotSupported;
  }
  return RenameUses(workspace, stored.name, NameOf(domain));
}

HRESULT RewriteInTransaction(IWorkspace* workspace, IDomain* domain, const StoredDomain& stored) {
  AutoTransaction transaction{ITransactionsPtr(workspace)};
  RETURN_IF_FAILED(transaction.Start());
  HRESULT result = Rewrite(workspace, domain, stored);
  if (SUCCEEDED(result)) result = transaction.Commit();
  if (FAILED(result) && transaction.Abort() == S_OK && !stored.inCatalog) {
    // The caches followed each write, and those are undone now.
    for (const TextView table : {c_tnDomains, c_tnRangeDomains, c_tnCodedValueDomains,
                                 c_tnFieldInfo, c_tnAttributeRules}) {
      SystemTable(workspace, table).RefreshCache();
    }
  }
  return result;
}

/// `inUse` when some row of the table names the domain in `column`.
HRESULT CheckUnused(IWorkspace* workspace, TextView table, TextView column, TextView name,
                    HRESULT inUse) {
  const HRESULT found = SystemTable(workspace, table).HasRow({{column}, SqlEquals(column, name)});
  return found == S_OK ? inUse : found;
}

}  // namespace

HRESULT AlterDomain(IWorkspace* workspace, IDomain* domain, TextView storedName, ISchemaLock* lock,
                    bool restoreOwner) {
  if (!workspace || !domain || storedName.IsNull()) return E_POINTER;
  StoredDomain stored{storedName, KivCatalogUtil::IsCatalogSchema(workspace)};
  if (FAILED(Read(workspace, stored))) return Refuse(kErrorDomainNotFound, storedName);

  VARIANT_BOOL isOwner = VARIANT_FALSE;
  RETURN_IF_FAILED(IsConnectedUserOwner(workspace, stored.owner, &isOwner));
  if (restoreOwner && !isOwner && !IsAdministrator(workspace)) domain->put_Owner(stored.owner);
  if (ValueOf(domain, &IDomain::get_FieldType) != stored.fieldType) {
    return Refuse(kErrorDomainFieldTypeChanged);
  }
  if (ValueOf(domain, &IDomain::get_Type) != stored.type) return Refuse(kErrorDomainTypeChanged);
  if (!Supports<ITransactions>(workspace)) return E_NOINTERFACE;

  const auto changeLock = [&](qeltSchemaLock kind) {
    return lock ? lock->ChangeSchemaLock(kind) : S_OK;
  };
  if (const HRESULT locked = changeLock(qeltExclusiveSchemaLock); FAILED(locked)) {
    return Refuse(locked);
  }
  const HRESULT rewritten = RewriteInTransaction(workspace, domain, stored);
  const HRESULT released = changeLock(qeltSharedSchemaLock);
  if (FAILED(rewritten)) return Refuse(rewritten);
  return FAILED(released) ? Refuse(released) : S_OK;
}

HRESULT DeleteDomain(IWorkspace* workspace, TextView unused, TextView name, bool check) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::DeleteDomain(workspace, name, check);
  }
  if (check) {
    VARIANT_BOOL can = VARIANT_FALSE;
    const HRESULT result = CanDeleteDomain(workspace, unused, name, &can);
    if (FAILED(result)) return FdaCoreUtil::ChainError(result, IWorkspaceDomains::kId);
  }
  int32_t id = -1;
  int32_t type = -1;
  RETURN_IF_FAILED(GetDomainType(workspace, name, &type));
  RETURN_IF_FAILED(DeleteDomainsRecord(workspace, name, &id));
  if (id < 1 || type < 1) return E_UNEXPECTED;
  RETURN_IF_FAILED(DeleteDomainValues(workspace, static_cast<qeltDomainType>(type), id));
  return S_OK;
}

HRESULT CanDeleteDomain(IWorkspace* workspace, TextView, TextView name, VARIANT_BOOL* can) {
  RETURN_IF_FAILED(ClearOut(can));
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::CanDeleteDomain(workspace, name, can, nullptr);
  }
  const IWorkspaceDomainsPtr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  IDomainPtr domain;
  RETURN_IF_FAILED(domains->get_DomainByName(name, &domain));
  if (!domain) return kErrorDomainNotFound;

  VARIANT_BOOL isOwner = VARIANT_FALSE;
  RETURN_IF_FAILED(IsConnectedUserDomainOwner(workspace, domain, &isOwner));
  if (!isOwner && !IsAdministrator(workspace)) return kErrorMustBeOwner;
  RETURN_IF_FAILED(CheckUnused(workspace, c_tnAttributeRules, c_fnAttributeRulesDomainName, name,
                               kErrorDomainUsedByRule));
  RETURN_IF_FAILED(CheckUnused(workspace, c_tnFieldInfo, c_fnFieldInfoDefaultDomainName, name,
                               kErrorDomainUsedByField));
  return Answer(can, true);
}

HRESULT IsConnectedUserOwner(IWorkspace* workspace, TextView owner, VARIANT_BOOL* isOwner) {
  RETURN_IF_FAILED(ClearOut(isOwner));
  if (!workspace) return E_POINTER;
  if (!Supports<IEnterpriseWorkspaceImpl>(workspace)) {
    IPropertySetPtr connection;
    if (FAILED(workspace->get_ConnectionProperties(&connection))) return kErrorPropertyNotFound;
    if (PropertyOf(connection, u"USER").vt != VT_BSTR) return Answer(isOwner, owner.empty());
  }
  const IWorkspaceSchemaImplPtr schema(workspace);
  return schema ? schema->IsConnectedUser(owner, isOwner) : E_NOINTERFACE;
}

HRESULT IsConnectedUserDomainOwner(IWorkspace* workspace, IDomain* domain, VARIANT_BOOL* isOwner) {
  RETURN_IF_FAILED(ClearOut(isOwner));
  if (!domain) return E_POINTER;
  BString owner;
  RETURN_IF_FAILED(domain->get_Owner(&owner));
  return IsConnectedUserOwner(workspace, owner, isOwner);
}

}  // namespace morvath::KivCoreUtil
