/*
 * Keeps and queries the catalog links that run from a class's item to the items of the domains it
 * uses. The links give a quick list of candidate classes, while the class definition decides
 * whether a domain is really in use; DomainUses gathers the names from a definition for that.
 * Linking, the removal of unused links and the check before a deletion all compare these two
 * sources. Names are turned into item ids by GetDomainID, and the links themselves hold only ids.
 */
#include "morvath/catalog/items/contents/domain_usage.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/catalog/per_kind/domains/domain_administration.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath::KivCatalogUtil {
namespace {

/// The names of the domains that a class definition uses, in its order and with repeats.
struct DomainUses {
  // Handles both forms of a definition. For an info record `fields` stays null and the names come
  // from the field infos of the class and its subtypes; for a full element each subtype is asked
  // about every field by name.
  explicit DomainUses(IDETable* definition) {
    const IDETableInfoPtr record(definition);
    const bool isRecord = FlagOf(record, &IDETableInfo::get_SupportsTableInfo);
    const IFieldsPtr fields = isRecord ? nullptr : ObjectOf(definition, &IDETable::get_Fields);
    ForEachFieldDomain(definition,
                       [&](TextView, TextView domainName) { byFields.emplace_back(domainName); });

    const IArrayPtr subtypes = ObjectOf(IDEKivTablePtr(definition), &IDEKivTable::get_Subtypes);
    ForEachElement<IGPSubtype>(subtypes, [&](IGPSubtype* subtype) {
      // A record doesn't list its plain fields, to which a subtype may give a domain all the same.
      if (isRecord) {
        AddFrom<IGPSubtypeFieldInfo>(ObjectOf(subtype, &IGPSubtype::get_FieldInfos), bySubtypes);
      }
      ForEachField(fields, [&](int32_t, IField* field) {
        BString name;
        // A field for which the subtype can't give a domain name is passed over and doesn't fail
        // the whole collection.
        if (SUCCEEDED(subtype->get_DomainName(NameOf(field), &name))) Add(name, bySubtypes);
      });
    });
  }

  // Empty names are dropped here, so that AssociateObjectClassWithDomains never looks up a domain
  // without a name, which would end its work with an error.
  static void Add(TextView name, std::vector<String>& names) {
    if (!name.empty()) names.emplace_back(name);
  }

  template <class FieldInfo>
  static void AddFrom(IArray* infos, std::vector<String>& names) {
    ForEachElement<FieldInfo>(
        infos, [&](FieldInfo* info) { Add(TextOf(info, &FieldInfo::get_DomainName), names); });
  }

  std::vector<String> byFields;
  std::vector<String> bySubtypes;
};

// An unknown domain is an error, kErrorItemNotFound, and not an empty list. An empty list means
// that the domain exists and no class is linked to it.
HRESULT GetItemsUsingDomainNamed(IWorkspace* workspace, TextView domainName, CatalogItems& items) {
  GUID id{};
  RETURN_IF_FAILED(GetDomainID(workspace, domainName, &id));
  return GetItemsUsingDomain(workspace, id, items);
}

// The class is the origin and the domain the destination. The lookups here and in
// GetItemsUsingDomain rely on that direction; with the ends swapped they would not find the link.
// Whether the two are linked already is for the caller to check.
HRESULT Link(ICatalogEdit& edit, const GUID& classItemId, const GUID& domainId) {
  ICatalogItemRelationshipPtr link, stored;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &link));
  RETURN_IF_FAILED(link->put_Type(kDomainInDatasetRelationship));
  RETURN_IF_FAILED(link->put_OriginID(classItemId));
  RETURN_IF_FAILED(link->put_DestinationID(domainId));
  return edit.AddRelationship(link, &stored);
}

/// A link that stays behind does no harm, so a failure here is nobody's concern.
void Unlink(IWorkspace* workspace, const GUID& classItemId, const GUID& domainId) {
  ICatalogSearchPtr search;
  if (FAILED(GetCatalog(workspace, &search))) return;
  ICatalogItemRelationshipPtr link;
  // The result isn't looked at, because `link` stays null when nothing is found and the test below
  // then skips the deletion.
  search->GetRelationship(kDomainInDatasetRelationship, classItemId, domainId, &link);
  const ICatalogEditPtr edit(search);
  if (link && edit) edit->DeleteRelationship(ValueOf(link, &ICatalogItemRelationship::get_UUID));
}

// Passes the domain's owner, and failing that an administrator of the workspace; the administrator
// flag is read only when the user isn't the owner. This check changes nothing in the catalog.
HRESULT CheckUserMayDelete(IWorkspace* workspace, TextView domainName) {
  const IWorkspaceDomainsPtr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  IDomainPtr domain;
  RETURN_IF_FAILED(domains->get_DomainByName(domainName, &domain));
  if (!domain) return kErrorDomainNotFound;

  BString owner;
  RETURN_IF_FAILED(domain->get_Owner(&owner));
  VARIANT_BOOL isOwner = VARIANT_FALSE;
  RETURN_IF_FAILED(KivCoreUtil::IsConnectedUserOwner(workspace, owner, &isOwner));
  const bool allowed = isOwner || FlagOf(IEnterpriseWorkspaceImplPtr(workspace),
                                         &IEnterpriseWorkspaceImpl::get_IsAdministrator);
  return allowed ? S_OK : kErrorMustBeOwner;
}

}  // namespace

HRESULT GetObjectClassesUsingDomain(IWorkspace* workspace, TextView domainName, ISet** classes) {
  RETURN_IF_FAILED(ClearOut(classes));
  CatalogItems items;
  RETURN_IF_FAILED(GetItemsUsingDomainNamed(workspace, domainName, items));

  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;
  ISetPtr opened;
  RETURN_IF_FAILED(CreateObject(kSetClass, &opened));
  for (const ICatalogItemPtr& item : items) {
    ITablePtr table;
    // One class that can't be opened fails the whole call. The caller then gets no set at all, not
    // a partial one.
    RETURN_IF_FAILED(tables->OpenTable(TextOf(item, &ICatalogItem::get_PhysicalName), &table));
    RETURN_IF_FAILED(opened->Add(table));
  }
  return Answer(classes, opened);
}

HRESULT GetCountOfObjectClassesUsingDomain(IWorkspace* workspace, TextView domainName,
                                           const StringHash<bool>* knownNames,
                                           VARIANT_BOOL* someUnknown, int32_t* count) {
  RETURN_IF_FAILED(ClearOut(someUnknown, count));
  if (!workspace || domainName.IsNull()) return E_POINTER;
  if (!Supports<IWorkspaceCatalogManagerImpl>(workspace)) return E_INVALIDARG;

  CatalogItems items;
  RETURN_IF_FAILED(GetItemsUsingDomainNamed(workspace, domainName, items));
  *count = static_cast<int32_t>(items.size());
  // The table's keys are lower-cased, so an item named "Main.Roads" is looked up as "main.roads".
  // The lambda uses `knownNames` without a test of its own; the condition in the return below
  // keeps it from running when the table is null.
  const auto isUnknown = [&](const ICatalogItemPtr& item) {
    return !knownNames->contains(ToLower(TextOf(item, &ICatalogItem::get_PhysicalName)));
  };
  return Answer(someUnknown, knownNames && std::ranges::any_of(items, isUnknown));
}

HRESULT AssociateObjectClassWithDomains(IWorkspace* workspace, IDETable* definition,
                                        const GUID& classItemId) {
  if (!definition) return E_POINTER;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));

  const DomainUses uses(definition);
  NameSet linked;
  for (const std::vector<String>* names : {&uses.byFields, &uses.bySubtypes}) {
    for (const String& name : *names) {
      // A domain used by several fields, or by a field and a subtype, is linked once. With A, B, A
      // from the fields and B from a subtype, two links are made. A name that the catalog doesn't
      // know ends the call, and the links made before it are not taken back here.
      if (!linked.insert(name).second) continue;
      GUID domainId{};
      RETURN_IF_FAILED(GetDomainID(workspace, name, &domainId));
      RETURN_IF_FAILED(Link(*edit, classItemId, domainId));
    }
  }
  return S_OK;
}

// Adds the link without looking for an existing one; LinkClassToDomainOnce is the variant that
// looks first.
HRESULT LinkClassToDomain(IWorkspace* workspace, const GUID& classItemId, TextView domainName) {
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));
  GUID domainId{};
  RETURN_IF_FAILED(GetDomainID(workspace, domainName, &domainId));
  return Link(*edit, classItemId, domainId);
}

HRESULT LinkClassToDomainOnce(IWorkspace* workspace, const GUID& classItemId,
                              const GUID& domainId) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  ICatalogItemRelationshipPtr link;
  const HRESULT found =
      search->GetRelationship(kDomainInDatasetRelationship, classItemId, domainId, &link);
  // Three outcomes: an existing link ends in S_FALSE, a missing one, reported by the error code or
  // by a null link, goes on to Link, and any other failure is returned.
  if (SUCCEEDED(found) && link) return S_FALSE;
  if (found != kErrorItemNotFound) RETURN_IF_FAILED(found);
  const ICatalogEditPtr edit(search);
  if (!edit) return E_NOINTERFACE;
  return Link(*edit, classItemId, domainId);
}

HRESULT UnlinkClassFromDomain(IWorkspace* workspace, const GUID& classItemId, TextView domainName) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  GUID domainId{};
  RETURN_IF_FAILED(GetDomainID(workspace, domainName, &domainId));
  ICatalogItemRelationshipPtr link;
  const HRESULT found =
      search->GetRelationship(kDomainInDatasetRelationship, classItemId, domainId, &link);
  // Only a missing link is S_FALSE. An unknown domain name has already failed in GetDomainID
  // above.
  if (found == kErrorItemNotFound || (SUCCEEDED(found) && !link)) return S_FALSE;
  RETURN_IF_FAILED(found);
  const ICatalogEditPtr edit(search);
  if (!edit) return E_NOINTERFACE;
  return edit->DeleteRelationship(ValueOf(link, &ICatalogItemRelationship::get_UUID));
}

HRESULT UnlinkUnusedDomains(IWorkspace* workspace, const GUID& classItemId, IDETable* definition) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_NOINTERFACE;
  CatalogItems domains;
  RETURN_IF_FAILED(search->GetRelatedItems(classItemId, qeltWIRROrigin,
                                           kDomainInDatasetRelationship, nullptr, &domains));
  for (const ICatalogItemPtr& domain : domains) {
    // Names are compared ignoring case. If the class is linked to A and B and the definition uses
    // only "b", the link to A goes. A null definition uses nothing, so every link would go.
    if (DataElementUsesDomain(definition, NameOf(domain), nullptr, nullptr)) continue;
    ICatalogItemRelationshipPtr link;
    RETURN_IF_FAILED(search->GetRelationship(kDomainInDatasetRelationship, classItemId,
                                             ValueOf(domain, &ICatalogItem::get_UUID), &link));
    if (link)
      RETURN_IF_FAILED(
          edit->DeleteRelationship(ValueOf(link, &ICatalogItemRelationship::get_UUID)));
  }
  return S_OK;
}

HRESULT ForEachFieldDomain(IDETable* definition, const VisitFieldDomain& visit) {
  // Fields without a domain yield an empty name in both branches, and this filter is what keeps
  // them from the visitor.
  const auto visitIfAny = [&](TextView fieldName, TextView domainName) {
    if (!domainName.empty()) visit(fieldName, domainName);
  };
  const IDETableInfoPtr record(definition);
  if (FlagOf(record, &IDETableInfo::get_SupportsTableInfo)) {
    return ForEachElement<IGPFieldInfoEx>(
        ObjectOf(record, &IDETableInfo::get_FieldInfos), [&](IGPFieldInfoEx* info) {
          visitIfAny(NameOf(info), TextOf(info, &IGPFieldInfoEx::get_DomainName));
        });
  }
  return ForEachField(ObjectOf(definition, &IDETable::get_Fields), [&](int32_t, IField* field) {
    visitIfAny(NameOf(field), NameOf(ObjectOf(field, &IField::get_Domain)));
  });
}

// With A, B, A from the fields and B, C from the subtypes the result is A, B, C.
std::set<String> CollectUsedDomainNames(IDETable* definition) {
  const DomainUses uses(definition);
  std::set<String> names(uses.byFields.begin(), uses.byFields.end());
  names.insert(uses.bySubtypes.begin(), uses.bySubtypes.end());
  return names;
}

bool DataElementUsesDomain(IDETable* definition, TextView domainName, bool* byField,
                           bool* bySubtype) {
  const DomainUses uses(definition);
  // The index is negative when the name is absent, so 0 is a hit. Both searches run even if the
  // first succeeds, because each answer may be asked for separately.
  const bool fieldUses = IndexOfNoCase(uses.byFields, domainName) >= 0;
  const bool subtypeUses = IndexOfNoCase(uses.bySubtypes, domainName) >= 0;
  if (byField) *byField = fieldUses;
  if (bySubtype) *bySubtype = subtypeUses;
  return fieldUses || subtypeUses;
}

// The user's right is checked first, so a refused user causes no link to be removed. `domainId` is
// filled before the classes are examined and is therefore set even when the domain turns out to be
// in use.
HRESULT CanDeleteDomain(IWorkspace* workspace, TextView domainName, VARIANT_BOOL* can,
                        GUID* domainId) {
  RETURN_IF_FAILED(ClearOut(can));
  RETURN_IF_FAILED(CheckUserMayDelete(workspace, domainName));
  GUID id{};
  RETURN_IF_FAILED(GetDomainID(workspace, domainName, &id));
  if (domainId) *domainId = id;

  CatalogItems items;
  RETURN_IF_FAILED(GetItemsUsingDomain(workspace, id, items));
  for (const ICatalogItemPtr& item : items) {
    IUnknownPtr definition;
    RETURN_IF_FAILED(ReadDefinition(item, &definition));
    bool byField = false;
    // A link alone doesn't prove use, so the definition is asked. One that is no IDETable converts
    // to null and counts as using nothing. When a field and a subtype both use the domain, the
    // field's error is reported.
    if (DataElementUsesDomain(IDETablePtr(definition), domainName, &byField, nullptr)) {
      return byField ? kErrorDomainUsedByField : kErrorDomainUsedBySubtype;
    }
    // Removed at once, so this link is gone even if a later class turns out to use the domain.
    Unlink(workspace, ValueOf(item, &ICatalogItem::get_UUID), id);
  }
  return Answer(can, true);
}

HRESULT DeleteDomain(IWorkspace* workspace, TextView domainName, bool check) {
  GUID id{};
  VARIANT_BOOL can = VARIANT_FALSE;
  // Either branch fills `id`. `can` needs no reading, since CanDeleteDomain returns a failure for
  // each refusal. Without `check` the ownership test is skipped along with the search for users.
  const HRESULT found = check ? CanDeleteDomain(workspace, domainName, &can, &id)
                              : GetDomainID(workspace, domainName, &id);
  if (FAILED(found)) return FdaCoreUtil::ChainError(found, IWorkspaceDomains::kId);

  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));
  return edit->DeleteItem(id);
}

}  // namespace morvath::KivCatalogUtil
