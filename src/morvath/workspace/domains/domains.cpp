// Adding, deleting, altering and listing domains.

#include <set>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/catalog/per_kind/domains/coded_value_list.h"
#include "morvath/catalog/per_kind/domains/domain_administration.h"
#include "morvath/catalog/per_kind/domains/domain_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/enums/lock_types.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/properties.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/networks/network_domains.h"
#include "morvath/networks/util/asset_type_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/domains/domain_cache.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

using FdaCoreUtil::ChainError;

/// Altering reports some of its refusals as the domain's own.
constexpr const GUID& kAlterDomainErrorSource = IDomain::kId;

// The order of the tests matters: front() may only be read once the text is known to have a
// character. Text that begins with a NUL counts as empty too.
bool IsNullOrEmpty(TextView name) { return name.IsNull() || name.empty() || name.front() == 0; }

/// Not empty, without quotes of either kind, and not only white space.
bool IsValidDomainName(TextView name) {
  if (IsNullOrEmpty(name)) return false;
  // Stays true until a character other than white space turns up, so u" a " is accepted and u"   "
  // is refused. A quote ends the loop at once, wherever it stands.
  bool onlySpace = true;
  for (const char16_t c : name) {
    if (c == u'`' || c == u'\'') return false;
    if (!IsWhiteSpace(c)) onlySpace = false;
  }
  return !onlySpace;
}

/// The codes with which reading a damaged list of codes fails.
bool IsCorruptDomainFailure(HRESULT result) {
  // DeleteDomain tests its failed check with this: these codes lead to DeleteCorruptDomain, other
  // failures go back to the caller.
  return result == kErrorDomainCorrupt || result == kErrorCodedValueListTruncated ||
         result == kErrorCodedValueListInvalidType || result == kErrorCodedValueListInvalidEntry;
}

IWorkspacePtr BoundWorkspaceOf(IDomain* domain) {
  return ObjectOf(IDomainBindingPtr(domain), &IDomainBinding::get_Workspace);
}

void Bind(IDomain* domain, IWorkspace* workspace) {
  if (const IDomainBindingPtr binding{domain}) binding->putref_Workspace(workspace);
}

HRESULT ListOf(std::vector<IDomainPtr> list, IEnumDomain** domains) {
  return Answer(domains, MakeObject<SimpleEnumerator2<IEnumDomain, IDomain>>(std::move(list)));
}

HRESULT NoDatasets(VARIANT_BOOL* someUnlisted, IEnumDatasetName** names) {
  *someUnlisted = VARIANT_FALSE;
  // Callers get an empty enumerator with a success code, so a domain that nothing uses isn't
  // reported as an error.
  return Answer(names, MakeObject<EmptyEnum<IEnumDatasetName, IDatasetName>>());
}

}  // namespace

// ---- Lookups

HRESULT FdbWorkspace::get_DomainByName(TextView name, IDomain** domain) {
  RETURN_IF_FAILED(ClearOut(domain));
  if (IsNullOrEmpty(name)) return E_INVALIDARG;
  if (!domains_->IsLoaded()) RETURN_IF_FAILED(InstantiateDomains());
  IDomain* found = domains_->Find(name);
  // An unknown name is S_FALSE, which RETURN_IF_FAILED lets through. Callers have to test the
  // returned pointer as well, as AlterDomainEx does.
  return found ? Answer(domain, IDomainPtr(found)) : S_FALSE;
}

HRESULT FdbWorkspace::get_Domains(IEnumDomain** domains) {
  RETURN_IF_FAILED(ClearOut(domains));
  if (!domains_->IsLoaded()) RETURN_IF_FAILED(InstantiateDomains());
  // The enumerator gets its own list of references, so domains added or deleted while a caller
  // walks it don't disturb the walk.
  std::vector<IDomainPtr> list;
  for (const auto& [name, domain] : domains_->domains) list.push_back(domain);
  return ListOf(std::move(list), domains);
}

HRESULT FdbWorkspace::get_DomainsByFieldType(qeltFieldType type, IEnumDomain** domains) {
  RETURN_IF_FAILED(ClearOut(domains));
  if (!domains_->IsLoaded()) RETURN_IF_FAILED(InstantiateDomains());
  std::vector<IDomainPtr> list;
  for (const auto& [name, domain] : domains_->domains) {
    if (ValueOf(domain, &IDomain::get_FieldType) == type) list.push_back(domain);
  }
  return ListOf(std::move(list), domains);
}

// ---- Adding

namespace {

/// The connected user, who owns the domains that it adds.
HRESULT ConnectedUserOf(IWorkspace* workspace, String& user) {
  // The connection info is asked first, and the user property of the connection only when the
  // workspace doesn't offer that interface. A property that is missing or isn't a string leaves
  // the user as it came in and still returns S_OK; only failing to get the connection properties
  // is an error.
  if (const IDatabaseConnectionInfoPtr info{workspace}) {
    user = TextOf(info, &IDatabaseConnectionInfo::get_ConnectedUser);
    return S_OK;
  }
  IPropertySetPtr properties;
  RETURN_IF_FAILED(workspace->get_ConnectionProperties(&properties));
  Variant value;
  if (properties && SUCCEEDED(properties->GetProperty(KivCoreUtil::kUserProperty, &value)) &&
      value.vt == VT_BSTR) {
    user = String(TextOf(value));
  }
  return S_OK;
}

// Picks the writer by the domain's type. A type other than range or coded value is refused here,
// before a record is written.
HRESULT WriteDomainRecords(IWorkspace* workspace, IDomain* domain, int32_t* id) {
  switch (ValueOf(domain, &IDomain::get_Type)) {
    case qeltDTRange:
      return KivCoreUtil::WriteRangeDomainRecord(workspace, domain, id);
    case qeltDTCodedValue:
      return KivCoreUtil::WriteCodedValueDomainRecord(workspace, domain, id);
    default:
      return kErrorDomainTypeNotSupported;
  }
}

}  // namespace

// Checks the domain against the table, writes its records, and only then gives it its new id and
// enters it. S_OK means that the addition was committed here; S_FALSE means that it went into a
// transaction of the caller, which can still roll it back.
HRESULT FdbWorkspace::AddDomain(IDomain* domain, int32_t* id) {
  if (!id) return E_POINTER;
  *id = 0;
  if (!domain) return E_INVALIDARG;
  if (!SupportsSQL()) return ChainError(kErrorNotSupported, IWorkspaceDomains::kId);
  // The table has to be read before the search for a duplicate: in an unread table no name is
  // found, and a stored domain of the same name would be missed.
  if (!domains_->IsLoaded()) {
    if (const HRESULT read = InstantiateDomains(); FAILED(read)) {
      return ChainError(read, IWorkspaceDomains::kId);
    }
  }

  const String name = NameOf(domain);
  if (domains_->Find(name)) return ChainError(kErrorDomainAlreadyExists, IWorkspaceDomains::kId);
  if (!IsValidDomainName(name)) return ChainError(kErrorDomainInvalidName, IWorkspaceDomains::kId);

  // A domain that another workspace holds is refused before anything of it changes.
  if (BoundWorkspaceOf(domain)) {
    return ChainError(kErrorDomainOwnedByWorkspace, IWorkspaceDomains::kId);
  }
  auto* workspace = static_cast<IWorkspace*>(this);
  String owner;
  RETURN_IF_FAILED(ConnectedUserOf(workspace, owner));
  // Set ahead of the writing, because the record writers are handed only the workspace and the
  // domain, and no separate owner.
  domain->put_Owner(owner);

  bool started = false;
  // The flag tells whether this call opened the transaction. Only then does it commit below;
  // otherwise the outcome is left to the caller who opened it.
  RETURN_IF_FAILED(KivCoreUtil::StartTransaction(workspace, started));
  int32_t newId = -1;
  // Inside a caller's transaction as well, records that can't all be written are none of them.
  if (const HRESULT written =
          AsOneStep(workspace, [&] { return WriteDomainRecords(workspace, domain, &newId); });
      FAILED(written)) {
    KivCoreUtil::AbortTransaction(workspace, started);
    return written;
  }
  // The table and the domain change only once storage holds it.
  if (started) {
    if (const HRESULT committed = KivCoreUtil::CommitTransaction(workspace, true);
        FAILED(committed)) {
      KivCoreUtil::AbortTransaction(workspace, true);
      return committed;
    }
  }
  // Kept for the put-back, which restores it if the caller's transaction is rolled back; -1 stands
  // in when the domain gives no id.
  const int32_t oldId = ValueOf(domain, &IDomain::get_DomainID, -1);
  domain->put_DomainID(newId);
  domains_->Enter(domain);
  *id = newId;
  // What this call committed itself can no longer be rolled back, so no put-back is needed.
  if (started) return S_OK;
  // The table holds the domain, and so keeps it alive, until the put-back takes it out.
  PutBackDomainsOnRollback([this, added = domain, name, oldId] {
    // The pointer is compared before it is used. If the name now leads to another domain or to
    // none, the one added here may already be released, and nothing is touched.
    if (domains_->Find(name) != added) return;
    // Unbinding and restoring the id come before the erase, since the erase may drop the last
    // reference to the domain.
    DomainCache::Unbind(added);
    added->put_DomainID(oldId);
    domains_->domains.erase(name);
  });
  return S_FALSE;
}

// ---- Deleting

HRESULT FdbWorkspace::get_CanDeleteDomain(TextView name, VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_FALSE;
  const HRESULT result = KivCoreUtil::CanDeleteDomain(static_cast<IWorkspace*>(this),
                                                      KivCoreUtil::kUserProperty, name, can);
  // Only E_FAIL is passed on as an error. After other failures the call succeeds and the answer is
  // in the flag, which was set to false before the check.
  return result == E_FAIL ? result : S_OK;
}

// Checks first, then deletes from storage, and last takes the domain out of the table. A domain
// whose list of codes can't be read fails the check and goes to DeleteCorruptDomain instead,
// without passing through the transaction handling here.
HRESULT FdbWorkspace::DeleteDomain(TextView name) {
  if (!SupportsSQL()) return ChainError(kErrorNotSupported, IWorkspaceDomains::kId);
  if (restrictedDeletion_) {
    return ChainError(kErrorNotAllowedWhileEditing, IFeatureWorkspaceManage::kId);
  }
  auto* workspace = static_cast<IWorkspace*>(this);
  VARIANT_BOOL can = VARIANT_FALSE;
  if (const HRESULT allowed =
          KivCoreUtil::CanDeleteDomain(workspace, KivCoreUtil::kUserProperty, name, &can);
      FAILED(allowed)) {
    if (IsCorruptDomainFailure(allowed)) return DeleteCorruptDomain(name);
    return ChainError(allowed, IWorkspaceDomains::kId, name);
  }
  // Read ahead of the deletion, so that the table still has the domain to unbind and, after a
  // rollback, to put back.
  if (!domains_->IsLoaded()) RETURN_IF_FAILED(InstantiateDomains());

  bool started = false;
  if (const HRESULT start = KivCoreUtil::StartTransaction(workspace, started); FAILED(start)) {
    return ChainError(start, IWorkspaceDomains::kId);
  }
  const HRESULT deleted = AsOneStep(workspace, [&] {
    return KivCoreUtil::DeleteDomain(workspace, KivCoreUtil::kUserProperty, name, true);
  });
  // Success codes other than S_OK also count as not deleted: the transaction is aborted and the
  // code is returned as it is. Only real failures are wrapped with the domain's name.
  if (deleted != S_OK) {
    KivCoreUtil::AbortTransaction(workspace, started);
    return FAILED(deleted) ? ChainError(deleted, IWorkspaceDomains::kId, name) : deleted;
  }
  // The deletion stands whether or not the domain was ever read into the table.
  if (started) {
    if (const HRESULT committed = KivCoreUtil::CommitTransaction(workspace, true);
        FAILED(committed)) {
      KivCoreUtil::AbortTransaction(workspace, true);
      return ChainError(committed, IWorkspaceDomains::kId, name);
    }
  }
  if (const auto found = domains_->domains.find(String(name)); found != domains_->domains.end()) {
    // Takes a reference of its own, because the erase drops the table's and the put-back may need
    // the domain later.
    const IDomainPtr removed = found->second;
    DomainCache::Unbind(removed);
    domains_->domains.erase(found);
    // On a rollback Enter binds the domain again. If another domain has taken the name by then,
    // Enter leaves that one in place and this one stays unbound.
    if (!started) {
      // An unbound domain holds nothing of the workspace, so the put-back may hold it.
      PutBackDomainsOnRollback([this, removed] { domains_->Enter(removed); });
    }
  }
  return S_OK;
}

// Works from the stored rows instead of a domain object, since the object's codes can't be read.
// It makes sure that the domain exists, that the user owns it and that its list really fails to
// decode, then deletes it and clears the references of fields to it.
HRESULT FdbWorkspace::DeleteCorruptDomain(TextView name) {
  auto* workspace = static_cast<IWorkspace*>(this);
  SystemTable domainTable(workspace, c_tnDomains);
  SystemRow stored;
  const HRESULT found = domainTable.SelectFirst(
      {.columns = domainTable.Columns({c_fnDomainsID, c_fnDomainsOwner, c_fnDomainsDomainType}),
       .where = SqlEquals(c_fnDomainsDomainName, name)},
      stored);
  RETURN_IF_FAILED(found);
  // A result that is neither a failure nor S_OK is taken to mean that no row has the name.
  if (found != S_OK) return ChainError(kErrorDomainNotFound, IWorkspaceDomains::kId, name);

  const Variant user = PropertyOf(ObjectOf(workspace, &IWorkspace::get_ConnectionProperties),
                                  KivCoreUtil::kUserProperty);
  const Variant& owner = stored.Value(c_fnDomainsOwner);
  // Owners are compared without regard to case, so "gis" may delete what "GIS" owns. The
  // comparison applies only when both values are text.
  if (user.vt == VT_BSTR && owner.vt == VT_BSTR && !EqualsNoCase(TextOf(user), TextOf(owner))) {
    return kErrorMustBeOwner;
  }
  // A list of codes belongs to coded-value domains only, so a range domain can't be corrupt in
  // this sense.
  if (stored.Int(c_fnDomainsDomainType) != qeltDTCodedValue) return E_FAIL;

  // Only a list that cannot be read makes a domain corrupt.
  SystemTable codedTable(workspace, c_tnCodedValueDomains);
  // One row that decodes is enough to call the domain sound. With no row at all this stays false,
  // and the domain is deleted as corrupt.
  bool decodes = false;
  RETURN_IF_FAILED(codedTable.Select(
      {.columns = codedTable.Columns({c_fnCodedValueDomainsCodedValues}),
       .where = Format(u"%s = %d", codedTable.Column(c_fnCodedValueDomainsDomainID),
                       stored.Int(c_fnDomainsID))},
      [&](const SystemRow& row) {
        // A scratch object that only receives the decoded codes; it is dropped after each row.
        const auto codes = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
        if (!codes) return E_OUTOFMEMORY;
        const HRESULT decoded = KivCoreUtil::DecodeCodedValueDomainInfo(
            row.Value(c_fnCodedValueDomainsCodedValues), codes);
        if (SUCCEEDED(decoded)) decodes = true;
        // A row that fails to decode isn't an error of the search, so the failure isn't passed on
        // here and can't end the method as one.
        return S_OK;
      }));
  if (decodes) return ChainError(kErrorDomainNotCorrupt, IWorkspaceDomains::kId, name);

  RETURN_IF_FAILED(KivCoreUtil::DeleteDomain(workspace, {}, name, false));
  // Fields that named the deleted domain as their default have that name overwritten, so that none
  // refers to a domain that no longer exists.
  SystemTable fieldInfo(workspace, c_tnFieldInfo);
  return fieldInfo.Update(
      {{c_fnFieldInfoDefaultDomainName, Variant(u"")}},
      fieldInfo.EqualsFolded(fieldInfo.Column(c_fnFieldInfoDefaultDomainName), name));
}

// ---- Altering

HRESULT FdbWorkspace::AlterDomain(IDomain* domain) {
  if (!domain) return E_POINTER;
  BString network;
  // The domain's present name is also used to look it up, so this call can't rename. A caller who
  // has already changed the name has to pass the old one to AlterDomainWithName.
  return AlterDomainEx(domain, NameOf(domain), &network);
}

HRESULT FdbWorkspace::AlterDomainWithName(IDomain* domain, TextView name) {
  BString network;
  return AlterDomainEx(domain, name, &network);
}

// The name is the one under which the domain is stored; the domain carries the new definition and
// perhaps a new name. Storage is altered first, then the table's object, then its key if the name
// changed. S_OK means that the caller's domain was bound to this workspace already, S_FALSE that
// this call bound it.
HRESULT FdbWorkspace::AlterDomainEx(IDomain* domain, TextView name, BSTR* utilityNetworkName) {
  if (!domain || IsNullOrEmpty(name)) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(utilityNetworkName));
  if (!SupportsSQL()) return ChainError(kErrorNotSupported, kAlterDomainErrorSource);
  if (KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this))) {
    RETURN_IF_FAILED(UtilityNetworkUtil::AlterAssetTypeDomain(static_cast<IWorkspace*>(this), name,
                                                              domain, utilityNetworkName));
  }

  IDomainPtr current;
  const HRESULT found = get_DomainByName(name, &current);
  if (FAILED(found)) return ChainError(found, IWorkspaceDomains::kId);
  if (!current) return ChainError(kErrorDomainNotFound, IWorkspaceDomains::kId, name);

  auto* workspace = static_cast<IWorkspace*>(this);
  // Read before Bind below changes it, because the return value depends on the earlier state.
  const IWorkspacePtr boundBefore = BoundWorkspaceOf(domain);
  const String newName = NameOf(domain);
  // COM promises a stable pointer only for IUnknown, so two interface pointers are compared
  // through it to tell whether they belong to one object.
  if (boundBefore && IUnknownPtr(boundBefore) != IUnknownPtr(workspace)) {
    return ChainError(kErrorDomainOwnedByWorkspace, IWorkspaceDomains::kId, newName);
  }

  // A change of case alone, such as "Roads" to "ROADS", isn't a rename: it skips the name checks,
  // the choice of a lock and the move to a new key.
  const bool renamed = !EqualsNoCase(name, newName);
  ISchemaLockPtr lock;
  if (renamed) {
    if (!IsValidDomainName(newName)) {
      return ChainError(kErrorDomainInvalidName, kAlterDomainErrorSource, newName);
    }
    if (const HRESULT renamable = KivCoreUtil::CanRenameDomain(workspace, name);
        renamable != S_OK) {
      return renamable;
    }
    IDomainPtr taken;
    RETURN_IF_FAILED(get_DomainByName(newName, &taken));
    if (taken) return ChainError(kErrorDomainAlreadyExists, IWorkspaceDomains3::kId, newName);
    RETURN_IF_FAILED(ChooseDomainLock(current, domain, newName, lock));
  }

  // Inside the caller's transaction the table's domain takes the old definition back with a
  // rollback; a copy of it is kept for that.
  IClonePtr before;
  // A domain that can't be cloned leaves this null, and then no put-back is registered below.
  if (const IClonePtr held{current}) RETURN_IF_FAILED(held->Clone(&before));

  // An empty owner means that the stored one is kept. With "GIS" stored, an empty owner becomes
  // "GIS" and "gis" is no change, while "ADMIN" sets the flag.
  String owner = TextOf(domain, &IDomain::get_Owner);
  bool ownerChanged = false;
  if (owner.empty()) {
    domain->put_Owner(TextOf(current, &IDomain::get_Owner));
  } else {
    ownerChanged = !EqualsNoCase(owner, TextOf(current, &IDomain::get_Owner));
  }
  // Storage comes before the table: if this fails, the method returns with the table's entry
  // neither overwritten nor moved to another key.
  RETURN_IF_FAILED(KivCoreUtil::AlterDomain(workspace, domain, name, lock, ownerChanged));

  Bind(domain, workspace);
  // When the caller passes a separate object, its definition is copied into the one that the table
  // holds. The table keeps its object, and others who hold it see the new definition.
  if (IUnknownPtr(domain) != IUnknownPtr(current.Get())) {
    const IDomainBindingPtr binding(domain);
    if (!binding) return E_NOINTERFACE;
    RETURN_IF_FAILED(binding->CopyTo(current));
    Bind(current, workspace);
  }
  if (renamed) {
    // Has to follow the copy, because ReplaceDomain takes the new key from the name that the
    // object carries by then.
    RETURN_IF_FAILED(ReplaceDomain(name, current));
    ResetValidationRules(static_cast<IDataset*>(this));
  }
  if (before) {
    // With no transaction open any more this keeps nothing: the alteration has been committed.
    PutBackDomainsOnRollback(
        [this, altered = current.Get(), before, oldName = String(name), newName = NameOf(current)] {
          if (domains_->Find(newName) != altered) return;
          IClonePtr(altered)->Assign(before);
          // Assign has brought the old name back, so the entry must return to its old key. After
          // "Roads" became "Streets", the entry is found under "Streets", the object is named
          // "Roads" again, and ReplaceDomain enters it under that name.
          if (!EqualsNoCase(oldName, newName)) {
            ReplaceDomain(newName, altered);
            ResetValidationRules(static_cast<IDataset*>(this));
          }
        });
  }
  return boundBefore ? S_OK : S_FALSE;
}

// On a workspace without the rollback interface the function is dropped unused. A put-back should
// hold no reference to a bound domain, which would in turn hold the workspace; that is why adding
// and altering capture plain pointers and check them against the table first.
void FdbWorkspace::PutBackDomainsOnRollback(std::function<void()> putBack) {
  auto* workspace = static_cast<IWorkspace*>(this);
  if (const ITransactionRollbackImplPtr rollback{workspace}) {
    rollback->PutBackOnRollback(IdentityOf(workspace), std::move(putBack));
  }
}

// Decides through which object a rename takes its lock. The lock stays null, with S_OK, when the
// stored domain gives no lock type or an exclusive one, or when the copy needed can't be made.
HRESULT FdbWorkspace::ChooseDomainLock(IDomain* current, IDomain* domain, TextView newName,
                                       ISchemaLockPtr& lock) {
  const ISchemaLockInfoPtr info(current);
  qeltSchemaLock held = qeltExclusiveSchemaLock;
  if (!info || FAILED(info->get_SchemaLockType(&held)) || held == qeltExclusiveSchemaLock) {
    return S_OK;
  }
  // With two separate objects the stored one can supply the lock itself, and no copy is needed.
  if (IUnknownPtr(domain) != IUnknownPtr(current)) {
    lock = ISchemaLockPtr(current);
    return S_OK;
  }
  // The stored domain is the caller's object itself, which already carries the new name: the lock
  // is taken through a copy of it, so that it is taken under that name.
  const IClonePtr clone(current);
  if (!clone) return S_OK;
  IClonePtr copy;
  RETURN_IF_FAILED(clone->Clone(&copy));
  const IDomainPtr copied(copy);
  if (!copied) return S_OK;
  copied->put_Name(newName);
  Bind(copied, static_cast<IWorkspace*>(this));
  lock = ISchemaLockPtr(copied);
  return S_OK;
}

// Moves a table entry from the given key to the name that the domain carries now. The given name
// is the old key, and S_FALSE means that there was no entry under it.
HRESULT FdbWorkspace::ReplaceDomain(TextView name, IDomain* domain) {
  if (IsNullOrEmpty(name) || !domain) return E_INVALIDARG;
  auto& table = domains_->domains;
  const auto found = table.find(String(name));
  if (found == table.end()) return S_FALSE;

  // The table keeps its one reference on what it holds, and what it holds is bound.
  const IDomainPtr removed = std::move(found->second);
  // The reference moved out above outlives this erase. When the old and the new domain are one
  // object, it keeps that object alive until it is entered again.
  table.erase(found);
  if (IUnknownPtr(removed.Get()) != IUnknownPtr(domain)) DomainCache::Unbind(removed);
  auto [entry, isNew] = table.try_emplace(NameOf(domain), domain);
  // Another domain already sits under the new name. It is unbound while the table still holds it,
  // and then gives up its place.
  if (!isNew && entry->second.Get() != domain) {
    DomainCache::Unbind(entry->second);
    entry->second = IDomainPtr(domain);
  }
  Bind(domain, static_cast<IWorkspace*>(this));
  return S_OK;
}

// A dataset that keeps validation rules resets its own, and its subsets aren't visited. Others,
// such as the workspace passed in after a rename, are walked down recursively. A dataset whose
// subsets can't be listed is passed over silently.
void FdbWorkspace::ResetValidationRules(IDataset* dataset) {
  if (!dataset) return;
  if (const IValidationImplPtr validation{dataset}) {
    validation->ResetValidationRules();
    return;
  }
  IEnumDatasetPtr subsets;
  if (FAILED(dataset->get_Subsets(&subsets)) || !subsets) return;
  IDatasetPtr subset;
  while (subsets->Next(&subset) == S_OK && subset) ResetValidationRules(subset);
}

// ---- Reading again, and usage

HRESULT FdbWorkspace::RefreshDomains() {
  // Domains that callers still hold are unbound by this and don't come back into use by
  // themselves. If the read that follows enters nothing, the table counts as unread and the next
  // lookup tries again.
  domains_->Clear();
  return InstantiateDomains();
}

// Collects the names of the classes that use the domain, from the catalog or from the system
// tables, and then matches them against the database's tables to get dataset names.
HRESULT FdbWorkspace::GetDatasetsUsingDomain(TextView domainName, VARIANT_BOOL* someUnlisted,
                                             IEnumDatasetName** names) {
  if (!someUnlisted || !names) return E_POINTER;
  *someUnlisted = VARIANT_FALSE;
  RETURN_IF_FAILED(ClearOut(names));
  VARIANT_BOOL catalogSchema = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&catalogSchema));

  SortedNameSet users;
  if (catalogSchema) {
    const HRESULT found = CatalogClassesUsingDomain(domainName, users);
    // A domain that the catalog doesn't know is answered as one without users, not as an error.
    if (found == kErrorItemNotFound) return NoDatasets(someUnlisted, names);
    RETURN_IF_FAILED(found);
  } else {
    RETURN_IF_FAILED(TableClassesUsingDomain(domainName, users));
  }
  // Spares the listing of all tables when there is nothing to match.
  if (users.empty()) return NoDatasets(someUnlisted, names);

  IEnumDatasetNamePtr tables;
  RETURN_IF_FAILED(get_DatabaseTableNames(VARIANT_FALSE, &tables));
  std::vector<IDatasetNamePtr> kept;
  IDatasetNamePtr table;
  while (tables) {
    // Emptied before each step, so that the previous table's reference is released and can't be
    // mistaken for a new result.
    RETURN_IF_FAILED(ClearOut(&table));
    const HRESULT next = tables->Next(&table);
    RETURN_IF_FAILED(next);
    if (next != S_OK || !table) break;
    // The erase both tests for a match and strikes the name off. With users A, B and C and tables
    // A, C and D, A and C are kept and B remains, so the flag below becomes true.
    if (users.erase(NameOf(table)) > 0) kept.push_back(table);
  }
  // True when some class that uses the domain has no table among the database's.
  *someUnlisted = users.empty() ? VARIANT_FALSE : VARIANT_TRUE;
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(kept)));
}

HRESULT FdbWorkspace::CatalogClassesUsingDomain(TextView domainName, SortedNameSet& users) {
  auto* workspace = static_cast<IWorkspace*>(this);
  // The catalog keeps a domain as an item of the range or of the coded-value kind.
  GUID domainId{};
  // The failure for an unknown domain has to come back unchanged, since GetDatasetsUsingDomain
  // tests for that code.
  RETURN_IF_FAILED(KivCatalogUtil::GetDomainID(workspace, domainName, &domainId));
  CatalogItems classes;
  RETURN_IF_FAILED(KivCatalogUtil::GetItemsUsingDomain(workspace, domainId, classes));
  for (const ICatalogItemPtr& user : classes) users.insert(NameOf(user));
  return S_OK;
}

// Finds classes in two ways: a field names the domain as its default, or an attribute rule names
// it. In the second case an attribute rule with rule id 7 leads to validation rule 7, and if that
// has class id 12, the name of object class 12 is collected.
HRESULT FdbWorkspace::TableClassesUsingDomain(TextView domainName, SortedNameSet& users) {
  auto* workspace = static_cast<IWorkspace*>(this);
  SystemTable classes(workspace, c_tnObjectClasses);
  SystemTable fieldInfo(workspace, c_tnFieldInfo);
  SystemTable validRules(workspace, c_tnValidationRules);
  SystemTable rules(workspace, c_tnAttributeRules);
  // One literal serves both halves of the condition. UPPER is applied to it and to the column, so
  // the case of the name doesn't matter.
  const String literal = StringLiteral(domainName);
  // A subtype's domain is an attribute rule, whose class is that of its validation rule: the
  // rule's Subtype column holds a subtype code, which says nothing of the class by itself.
  const String where = Format(
      u"%s IN (SELECT %s FROM %s WHERE UPPER(%s) = UPPER(%s)) OR %s IN (SELECT %s FROM %s WHERE "
      u"%s IN (SELECT %s FROM %s WHERE UPPER(%s) = UPPER(%s)))",
      c_fnObjectClassesID, c_fnFieldInfoClassID, fieldInfo.Name(), c_fnFieldInfoDefaultDomainName,
      literal, c_fnObjectClassesID, c_fnValidationRulesClassID, validRules.Name(),
      c_fnValidationRulesID, c_fnAttributeRulesRuleID, rules.Name(), c_fnAttributeRulesDomainName,
      literal);
  // These three tables appear only by name inside the condition, so their state is checked here
  // before the query on the classes runs.
  for (const SystemTable* table : {&fieldInfo, &validRules, &rules}) {
    RETURN_IF_FAILED(table->Status());
  }
  return classes.Select(
      {.columns = {String(c_fnObjectClassesName)}, .where = where},
      [&](const SystemRow& row) { users.insert(String(row.Text(c_fnObjectClassesName))); });
}

}  // namespace morvath
