/*
 * Keeps two records of which classes are a network's sources: a membership inside each class's
 * definition, and a relationship in the catalog from the network's item to the class's. Both entry
 * points get the catalog from the workspace, ask it for its editing interface, and walk the
 * sources of the network element, looking each up by name and skipping those without an item.
 * TieSources writes both records and can be repeated, since it looks for each record before adding
 * it. RenameSourceMemberships touches the memberships alone.
 */
#include "morvath/storage/network/source_ties.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::network {
namespace {

// The ids that differ between the two kinds of network. The members are references, so a Tie may
// only be built from GUIDs that outlive it, not from temporaries.
struct Tie {
  const GUID& membershipClass;
  const GUID& featureClassRelationship;
  const GUID& tableRelationship;
};

// Every type other than qeltDTUtilityNetwork gets the trace network's ids, so a further kind would
// need a branch of its own here and in IsOfKind.
Tie TieOf(const NetworkKind& kind) {
  if (kind.type == qeltDTUtilityNetwork) {
    return {kGPUtilityNetworkMembershipClass, kFeatureClassInUtilityNetworkRelationship,
            kTableInUtilityNetworkRelationship};
  }
  return {kGPTraceNetworkMembershipClass, kFeatureClassInTraceNetworkRelationship,
          kTableInTraceNetworkRelationship};
}

/// The catalog item of the class of that name, as a feature class or else as a table; null when
/// the catalog has neither.
HRESULT FindClassItem(ICatalogSearch* catalog, TextView name, ICatalogItemPtr& item,
                      bool& isFeatureClass) {
  // Feature classes are tried first, so a name held under both types resolves to the feature
  // class. When neither type matches, isFeatureClass keeps the value that the caller gave it.
  for (const GUID* type : {&kFeatureClassItemType, &kTableItemType}) {
    const HRESULT found = catalog->GetItemByName(*type, name, &item);
    // Not being found under one type just leads on to the next. Any other failure ends the search,
    // so that a broken lookup isn't mistaken for an absent class.
    if (found == kErrorItemNotFound) continue;
    RETURN_IF_FAILED(found);
    if (!item) continue;
    // The list holds the addresses of the constants themselves, so comparing pointers tells which
    // type matched.
    isFeatureClass = type == &kFeatureClassItemType;
    return S_OK;
  }
  // Absence is reported as success, so callers must test item before they use it.
  item = nullptr;
  return S_OK;
}

/// Adds a membership of the network's kind and name to the class's definition, unless it has one.
HRESULT AddMembership(ICatalogEdit& edit, ICatalogItem& item, const Tie& tie,
                      TextView networkName) {
  IUnknownPtr definition;
  RETURN_IF_FAILED(item.get_Definition(&definition));
  // This is another interface of the definition object, so what is put through it below is part of
  // the definition that goes back to the item.
  const IDEKivTablePtr table(definition);
  if (!table) return S_OK;  // no class definition to list it in
  std::vector<IUnknownPtr> memberships;
  bool listed = false;
  RETURN_IF_FAILED(ForEachElement<IGPControllerMembership>(
      ObjectOf(table, &IDEKivTable::get_ControllerMemberships).Get(),
      [&](IGPControllerMembership* membership) {
        // Case is ignored: a class that lists "Water" isn't given "WATER" as well.
        listed |= EqualsNoCase(TextOf(membership, &IGPControllerMembership::get_ControllerName),
                               networkName);
        memberships.emplace_back(membership);
        return S_OK;
      }));
  if (listed) return S_OK;
  IGPControllerMembershipPtr membership;
  RETURN_IF_FAILED(CreateObject(tie.membershipClass, &membership));
  RETURN_IF_FAILED(membership->put_ControllerName(networkName));
  memberships.emplace_back(membership);
  // The list is replaced as a whole, which is why the existing memberships were gathered first:
  // two of them and the new one make an array of three. Putting the new one alone would drop the
  // others.
  RETURN_IF_FAILED(table->putref_ControllerMemberships(MakeArray(memberships)));
  RETURN_IF_FAILED(item.putref_Definition(definition));
  return edit.UpdateItem(&item);
}

// Links the network as origin to the class as destination, unless that link exists. The check
// follows the same direction: asked with the class as destination, the catalog yields the origins.
// A class may be a source of several networks, so finding some related network isn't enough, and
// the UUID is compared.
HRESULT AddRelationship(ICatalogSearch& catalog, ICatalogEdit& edit, const GUID& type,
                        const GUID& networkId, const GUID& classId) {
  CatalogItems networks;
  RETURN_IF_FAILED(catalog.GetRelatedItems(classId, qeltWIRRDestination, type, nullptr, &networks));
  if (std::ranges::any_of(networks, [&](const ICatalogItemPtr& network) {
        return ValueOf(network, &ICatalogItem::get_UUID) == networkId;
      })) {
    return S_OK;
  }
  ICatalogItemRelationshipPtr link;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &link));
  RETURN_IF_FAILED(link->put_Type(type));
  RETURN_IF_FAILED(link->put_OriginID(networkId));
  RETURN_IF_FAILED(link->put_DestinationID(classId));
  ICatalogItemRelationshipPtr stored;
  return edit.AddRelationship(link, &stored);
}

/// Calls `visit(item, isFeatureClass)` for the catalog item of each source that the workspace
/// holds.
template <class Visit>
HRESULT ForEachSourceItem(ICatalogSearch* catalog, IDataElement* element, Visit visit) {
  return ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(element), &IDEBaseNetwork::get_Sources).Get(),
      [&](INetworkSource* source) {
        ICatalogItemPtr item;
        bool isFeatureClass = false;
        RETURN_IF_FAILED(FindClassItem(catalog, NameOf(source), item, isFeatureClass));
        return item ? visit(*item, isFeatureClass) : S_OK;
      });
}

// The kind is told by the interface that the membership supports, since a name alone could belong
// to a network of the other kind.
bool IsOfKind(IGPControllerMembership* membership, const NetworkKind& kind) {
  return kind.type == qeltDTUtilityNetwork ? Supports<IGPUtilityNetworkMembership>(membership)
                                           : Supports<IGPTraceNetworkMembership>(membership);
}

}  // namespace

// Sorts each source's memberships into a new list. With A and B of the right kind and networkName
// "a", a newName of "C" gives C and B, and an empty one gives B alone.
HRESULT RenameSourceMemberships(IWorkspace* workspace, const NetworkKind& kind,
                                IDataElement* element, TextView networkName, TextView newName) {
  if (!workspace || !IDEBaseNetworkPtr(element)) return E_INVALIDARG;
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  // A catalog that can't be edited is refused here, before any definition is touched.
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  return ForEachSourceItem(catalog, element, [&](ICatalogItem& item, bool) -> HRESULT {
    IUnknownPtr definition;
    RETURN_IF_FAILED(item.get_Definition(&definition));
    const IDEKivTablePtr table(definition);
    if (!table) return S_OK;
    std::vector<IUnknownPtr> kept;
    bool changed = false;
    RETURN_IF_FAILED(ForEachElement<IGPControllerMembership>(
        ObjectOf(table, &IDEKivTable::get_ControllerMemberships).Get(),
        [&](IGPControllerMembership* membership) -> HRESULT {
          const bool ours =
              IsOfKind(membership, kind) &&
              EqualsNoCase(TextOf(membership, &IGPControllerMembership::get_ControllerName),
                           networkName);
          changed |= ours;
          if (ours && newName.empty()) return S_OK;
          if (ours) RETURN_IF_FAILED(membership->put_ControllerName(newName));
          kept.emplace_back(membership);
          return S_OK;
        }));
    // Without a match the definition is as it was, and the item needs no update.
    if (!changed) return S_OK;
    RETURN_IF_FAILED(table->putref_ControllerMemberships(MakeArray(kept)));
    RETURN_IF_FAILED(item.putref_Definition(definition));
    return edit->UpdateItem(&item);
  });
}

HRESULT TieSources(IWorkspace* workspace, const NetworkKind& kind, IDataElement* element,
                   const GUID& networkId) {
  const IDEBaseNetworkPtr network(element);
  if (!workspace || !network) return E_INVALIDARG;
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  const Tie tie = TieOf(kind);
  const String networkName = NameOf(element);
  return ForEachElement<INetworkSource>(
      ObjectOf(network, &IDEBaseNetwork::get_Sources).Get(), [&](INetworkSource* source) {
        ICatalogItemPtr item;
        bool isFeatureClass = false;
        RETURN_IF_FAILED(FindClassItem(catalog, NameOf(source), item, isFeatureClass));
        if (!item) return S_OK;
        // Each step checks for its own record. If the second one fails, a later call finds the
        // membership listed and adds only the relationship.
        RETURN_IF_FAILED(AddMembership(*edit, *item, tie, networkName));
        return AddRelationship(
            *catalog, *edit, isFeatureClass ? tie.featureClassRelationship : tie.tableRelationship,
            networkId, ValueOf(item, &ICatalogItem::get_UUID));
      });
}

}  // namespace morvath::network
