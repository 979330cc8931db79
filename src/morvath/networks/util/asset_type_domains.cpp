/*
 * Rewrites the asset types of one asset group from the codes of a coded-value domain. Assigning
 * starts from a table and altering starts from a catalog search by domain name; both end in
 * ApplyAssetTypeDomain. That function finds the source and its group in the network's data
 * element, builds a new list, puts it in place and hands the element back to the network. The
 * checks that can refuse the domain all come before the group is changed. The same catalog search
 * also decides whether codes of a domain may be deleted.
 */
#include "morvath/networks/util/asset_type_domains.h"
#include "morvath/networks/util/unqualified_name.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr TextView kAssetTypeField = u"ASSETTYPE";
// The bound itself is allowed: a code of 1023 passes, while 1024 makes the rebuild end with
// kErrorAssetTypeCodeTooLarge.
constexpr int32_t kHighestAssetTypeCode = 1023;

// Sends a broken network rule through the error chain under the IBaseNetwork ID. Bad arguments and
// missing interfaces are returned as plain codes instead.
HRESULT Refuse(HRESULT code) { return FdaCoreUtil::ChainError(code, IBaseNetwork::kId, nullptr); }

/// A user who does not own the network may not change it; outside enterprise workspaces anyone may.
HRESULT OwnsNetwork(IWorkspace* workspace, IBaseNetwork* network, bool& owns) {
  owns = true;
  if (!KivCoreUtil::IsEnterpriseWorkspace(workspace)) return S_OK;
  const IConnectedUserInfoPtr user(workspace);
  if (!user) return E_NOINTERFACE;
  BString userName;
  RETURN_IF_FAILED(user->get_ConnectedUser(&userName));
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table;
  // The owner comes from the network's qualified name. For db.gis.Net the owner part is gis, which
  // a connected user GIS matches because case is ignored.
  RETURN_IF_FAILED(syntax->ParseTableName(NameOf(IDatasetPtr(network)), &database, &owner, &table));
  owns = EqualsNoCase(owner, userName);
  return S_OK;
}

/// The code's name and its value as a 16-bit integer.
HRESULT CodeAt(ICodedValueDomain& domain, int32_t index, String& name, int32_t& value) {
  BString text;
  RETURN_IF_FAILED(domain.get_Name(index, &text));
  Variant code;
  RETURN_IF_FAILED(domain.get_Value(index, &code));
  // The domain may store its codes as another variant type, so the value is converted in place. A
  // value such as 70000 does not fit 16 bits, so the conversion fails and ends the rebuild before
  // the upper bound is even tested.
  RETURN_IF_FAILED(code.TryChangeType(VT_I2));
  // Both outputs are set only after the reads and the conversion have succeeded.
  name = text;
  value = code.iVal;
  return S_OK;
}

/// The network's own list holds every source again, and the network's definition reads its
/// sources from there; a stored network keeps the two lists apart. The asset group of that code in
/// the source of that ID takes the rebuilt asset types too, unless it is the group just changed.
HRESULT MirrorInOwnList(IDEUtilityNetwork* network, int32_t sourceId, int32_t groupCode,
                        IAssetGroup* changed, IArray* assetTypes) {
  INetworkSourcePtr source;
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_Sources).Get(),
      [&](INetworkSource* candidate) {
        // An ID that cannot be read becomes -1 and so matches no real source ID.
        if (ValueOf(candidate, &INetworkSource::get_ID, -1) != sourceId) return S_OK;
        source = candidate;
        return kStopLoop;
      }));
  IAssetGroupPtr group;
  RETURN_IF_FAILED(ForEachElement<IAssetGroup>(
      ObjectOf(IUtilityNetworkSourcePtr(source), &IUtilityNetworkSource::get_AssetGroups).Get(),
      [&](IAssetGroup* candidate) {
        if (ValueOf(candidate, &IAssetGroup::get_Code, -1) != groupCode) return S_OK;
        group = candidate;
        return kStopLoop;
      }));
  // COM guarantees one IUnknown pointer per object, while other interface pointers to it may
  // differ, so identity is compared through IUnknown. If both lists share the group, it already
  // has the new asset types; if the group is absent here, there is nothing to bring in line.
  if (!group || IUnknownPtr(group).Get() == IUnknownPtr(changed).Get()) return S_OK;
  return group->putref_AssetTypes(assetTypes);
}

}  // namespace

// Resolves the table and subtype code to the names that ApplyAssetTypeDomain works with. Domains
// without coded values, workspaces without a catalog schema and tables outside a utility network
// return S_OK with nothing done, so a caller need not sort them out first.
HRESULT AssignAssetTypeDomain(IWorkspace* workspace, IDomain* domain, ITable* table,
                              int32_t subtypeCode) {
  if (!workspace || !domain || !table) return E_INVALIDARG;
  const ICodedValueDomainPtr coded(domain);
  if (!coded || !KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;
  const IUtilityNetworkCorePtr network = GetUtilityNetworkForClass(table);
  if (!network) return S_OK;

  const String tableName = NameOf(IDatasetPtr(table));
  BString subtypeName;
  // The name later identifies the asset group when its existing asset types are looked up. It
  // stays empty for a table without subtypes.
  if (const ISubtypesPtr subtypes{table}) subtypes->get_SubtypeName(subtypeCode, &subtypeName);
  // One domain may serve only one asset group of the network, because AlterAssetTypeDomain updates
  // just the first use it finds. The table and subtype being assigned do not count as a conflict,
  // so assigning the same domain to them again is accepted.
  if (GetAssetTypeSubtypeDomains(network, domain, tableName, subtypeCode))
    return Refuse(kErrorAssetTypeDomainAlreadySet);
  return ApplyAssetTypeDomain(workspace, IBaseNetworkPtr(network), tableName, coded, subtypeCode,
                              subtypeName);
}

// Only the domain's name is known here, so the catalog search supplies the network, table and
// subtype, and the network is then opened by name. The network name is written after
// ApplyAssetTypeDomain has succeeded; it stays null when no use of the domain is found.
HRESULT AlterAssetTypeDomain(IWorkspace* workspace, TextView domainName, IDomain* domain,
                             BSTR* networkName) {
  if (!workspace || !domain) return E_INVALIDARG;
  if (!networkName) return E_POINTER;
  *networkName = nullptr;
  const ICodedValueDomainPtr coded(domain);
  if (!coded || !KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;

  BString network, table, subtypeName;
  int32_t subtypeCode = 0;
  const HRESULT found =
      FindAssetTypeDomainUse(workspace, domainName, &network, &table, &subtypeCode, &subtypeName);
  RETURN_IF_FAILED(found);
  // S_FALSE is a success code and gets past the failure check above, so the case of an unused
  // domain needs its own test.
  if (found == S_FALSE) return S_OK;
  IBaseNetworkPtr open;
  RETURN_IF_FAILED(GetBaseNetwork(workspace, qeltDTUtilityNetwork, network, &open));
  RETURN_IF_FAILED(ApplyAssetTypeDomain(workspace, open, table, coded, subtypeCode, subtypeName));
  return Answer(networkName, network.View());
}

// The answer depends on whether the domain is in use, not on which code is to go. A removed code
// could leave an asset type whose name the domain no longer has, which ApplyAssetTypeDomain
// refuses.
HRESULT CanDeleteDomainCode(IWorkspace* workspace, TextView domainName, VARIANT_BOOL* can) {
  if (!workspace) return E_INVALIDARG;
  if (!can) return E_POINTER;
  *can = VARIANT_TRUE;
  // This test has to come before the search, which returns kErrorNotSupported for such a
  // workspace; here the answer is simply that deletion is allowed.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;
  BString network, table, subtypeName;
  int32_t subtypeCode = 0;
  const HRESULT found =
      FindAssetTypeDomainUse(workspace, domainName, &network, &table, &subtypeCode, &subtypeName);
  RETURN_IF_FAILED(found);
  if (found == S_OK) *can = VARIANT_FALSE;
  return S_OK;
}

// Goes from the domain's ID to the related catalog items, and from each table definition to its
// network memberships and subtypes. It reads stored definitions and opens no table. The first
// match ends the search, and the outputs are not touched before one is found.
HRESULT FindAssetTypeDomainUse(IWorkspace* workspace, TextView domainName, BSTR* networkName,
                               BSTR* tableName, int32_t* subtypeCode, BSTR* subtypeName) {
  if (!workspace) return E_INVALIDARG;
  if (!networkName || !tableName || !subtypeCode || !subtypeName) return E_POINTER;
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return kErrorNotSupported;
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  GUID domainId{};
  // A name for which no domain ID can be had counts as unused, not as an error.
  if (FAILED(KivCatalogUtil::GetDomainID(workspace, domainName, &domainId))) return S_FALSE;
  CatalogItems users;
  // The relationship only narrows the catalog to items that use the domain somewhere. Whether the
  // asset type field is the one using it is settled in the loop below.
  RETURN_IF_FAILED(catalog->GetRelatedItems(domainId, qeltWIRRDestination,
                                            kDomainInDatasetRelationship, nullptr, &users));

  for (const ICatalogItemPtr& item : users) {
    IUnknownPtr definition;
    if (FAILED(item->get_Definition(&definition))) continue;
    const IDEKivTablePtr table(definition);
    if (!table) continue;
    std::vector<IGPUtilityNetworkMembershipPtr> memberships;
    ReadAll(ObjectOf(table, &IDEKivTable::get_ControllerMemberships).Get(), memberships);
    // A table that belongs to no utility network has no memberships here, so its subtypes are not
    // examined even if they use the domain.
    for (const auto& membership : memberships) {
      std::vector<IGPSubtypePtr> subtypes;
      ReadAll(ObjectOf(table, &IDEKivTable::get_Subtypes).Get(), subtypes);
      for (const auto& subtype : subtypes) {
        BString used;
        // A subtype without a domain on this field can give an empty name, which must not count as
        // a match.
        if (FAILED(subtype->get_DomainName(kAssetTypeField, &used)) || used.View().empty() ||
            !EqualsNoCase(used, domainName))
          continue;
        RETURN_IF_FAILED(membership->get_ControllerName(networkName));
        RETURN_IF_FAILED(Answer(tableName, NameOf(IDataElementPtr(table))));
        RETURN_IF_FAILED(subtype->get_SubtypeCode(subtypeCode));
        // The result of this last read becomes the result of the search, so S_OK tells callers
        // that a use was found and all four outputs are filled.
        return subtype->get_SubtypeName(subtypeName);
      }
    }
  }
  return S_FALSE;
}

// The checks run from the cheapest context to the details: ownership, topology state, source, then
// the asset types themselves. The changes are made on the data element, and UpdateDataElement at
// the end passes them to the network.
HRESULT ApplyAssetTypeDomain(IWorkspace* workspace, IBaseNetwork* network, TextView tableName,
                             ICodedValueDomain* domain, int32_t subtypeCode, TextView subtypeName) {
  if (!workspace || !network || !domain) return E_INVALIDARG;
  bool owns = true;
  RETURN_IF_FAILED(OwnsNetwork(workspace, network, owns));
  // Not being the owner is no error: the caller gets S_OK and the network stays as it is.
  if (!owns) return S_OK;

  const INetworkTopologyStatePtr state(network);
  if (!state) return E_NOINTERFACE;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  RETURN_IF_FAILED(state->get_IsTopologyEnabled(&enabled));
  // Asset types are not rebuilt while the topology is enabled; it has to be disabled before the
  // domain is assigned or altered.
  if (enabled) return Refuse(kErrorNetworkTopologyEnabled);

  const IDatasetDefinitionElementPtr definition(network);
  if (!definition) return E_NOINTERFACE;
  IDataElementPtr element;
  RETURN_IF_FAILED(definition->get_DataElement(&element));
  // Both pointers refer to the same object, so what is changed through this interface is what
  // UpdateDataElement later receives through the other one.
  const IDEUtilityNetworkPtr utility(element);
  if (!utility) return E_INVALIDARG;

  // The table name and the source name may be qualified differently, so only their last parts are
  // compared: gis.Device and Device denote the same source.
  const String table = UnqualifiedName(tableName);
  INetworkSourcePtr source;
  // The search covers the sources inside the domain networks. A table found in none of them ends
  // in kErrorNetworkSourceNotFound, and MirrorInOwnList takes care of the network's other list
  // afterwards.
  ForEachElement<IDomainNetwork>(
      ObjectOf(utility, &IDEUtilityNetwork::get_DomainNetworks).Get(), [&](IDomainNetwork* dn) {
        return ForEachElement<INetworkSource>(
            ObjectOf(dn, &IDomainNetwork::get_Sources).Get(), [&](INetworkSource* candidate) {
              if (!EqualsNoCase(UnqualifiedName(NameOf(candidate)), table)) return S_OK;
              source = candidate;
              return kStopLoop;
            });
      });
  if (!source) return kErrorNetworkSourceNotFound;

  int32_t sourceId = -1, sourceType = -1;
  RETURN_IF_FAILED(source->get_ID(&sourceId));
  RETURN_IF_FAILED(source->get_SourceType(&sourceType));
  IAssetGroupPtr group;
  BString groupName;
  // The subtype code serves as the asset group's code, so it leads directly to the group.
  RETURN_IF_FAILED(GetAssetGroupToString(utility, sourceId, subtypeCode, &groupName, &group));
  IArrayPtr assetTypes;
  RETURN_IF_FAILED(group->get_AssetTypes(&assetTypes));
  // A domain may add names but not drop one that the group has. With the types Pipe and Valve, a
  // domain of Pipe, Valve and Meter passes, while one with Pipe alone is refused.
  if (IsAssetTypeMissingFromDomain(assetTypes, domain))
    return Refuse(kErrorAssetTypeMissingFromDomain);

  const IArrayPtr rebuilt = MakeArray();
  if (!rebuilt) return E_OUTOFMEMORY;
  // Filling a separate array keeps the group's current types in place, both for the lookups made
  // during the build and in case a code is rejected halfway.
  RETURN_IF_FAILED(
      BuildAssetTypesFromDomain(rebuilt, domain, utility, sourceId, sourceType, subtypeName));
  RETURN_IF_FAILED(group->putref_AssetTypes(rebuilt));
  RETURN_IF_FAILED(MirrorInOwnList(utility, sourceId, subtypeCode, group, rebuilt));
  const INetworkSourceLookupPtr sources(network);
  if (!sources) return E_NOINTERFACE;
  return sources->UpdateDataElement(element);
}

// Looks for a second use of the domain by comparing domain IDs on the open source tables, whereas
// FindAssetTypeDomainUse compares names in stored definitions. Sources whose table, field or
// subtypes cannot be read are passed over, and a missing interface or definition gives false.
bool GetAssetTypeSubtypeDomains(IUtilityNetworkCore* network, IDomain* domain, TextView tableName,
                                int32_t subtypeCode) {
  const INetworkTerminalLookupPtr view(network);
  const INetworkSourceLookupPtr sources(network);
  const UtilityNetworkDefinition* definition = nullptr;
  if (!domain || !view || !sources || FAILED(view->get_UtilityNetworkDefinition(&definition)) ||
      !definition)
    return false;
  const int32_t domainId = ValueOf(domain, &IDomain::get_DomainID, -1);

  for (const auto& source : definition->get_NetworkSources()) {
    const auto type = static_cast<int32_t>(source.get_Type());
    // HasAssetGroups in categories.cpp excludes the same three source types as having no asset
    // groups, so the two lists must stay in step.
    if (type == 1 || type == 7 || type == 8) continue;
    ITablePtr table;
    if (FAILED(sources->GetSourceTable(source.get_ID(), &table)) || !table) continue;
    int32_t assetType = -1;
    IFieldsPtr fields;
    // An absent field can show as index -1 without a failure code, so both are tested.
    if (FAILED(table->get_Fields(&fields)) ||
        FAILED(fields->FindField(kAssetTypeField, &assetType)) || assetType == -1)
      continue;
    const ISubtypesPtr subtypes(table);
    IEnumSubtypePtr list;
    if (!subtypes || FAILED(subtypes->get_Subtypes(&list)) || !list) continue;
    const bool isAssignedSource = EqualsNoCase(source.get_Name(), tableName);
    int32_t code = 0;
    BString name;
    list->Reset();
    while (list->Next(&code, &name) == S_OK) {
      // Only the exact pair of table and code is exempt. If subtype 2 of the table already has the
      // domain, assigning it to subtype 3 of that table still returns true.
      if (isAssignedSource && code == subtypeCode) continue;
      IDomainPtr used;
      if (SUCCEEDED(subtypes->get_Domain(code, kAssetTypeField, &used)) && used &&
          ValueOf(used, &IDomain::get_DomainID, -1) == domainId)
        return true;
    }
  }
  return false;
}

// Matches by name, ignoring case, and does not look at code values. A null domain gives false, as
// does an empty list of asset types; a domain without codes makes the first asset type count as
// missing.
bool IsAssetTypeMissingFromDomain(IArray* assetTypes, ICodedValueDomain* domain) {
  if (!domain) return false;
  const int32_t count = ValueOf(domain, &ICodedValueDomain::get_CodeCount);
  bool missing = false;
  ForEachElement<IAssetType>(assetTypes, [&](IAssetType* type) {
    const String name = NameOf(type);
    bool found = false;
    for (int32_t index = 0; index < count && !found; ++index) {
      BString code;
      found = SUCCEEDED(domain->get_Name(index, &code)) && EqualsNoCase(code, name);
    }
    missing = !found;
    // Stopping at the first missing type also keeps the result, which a later type with a matching
    // code would otherwise reset to false.
    return missing ? kStopLoop : S_OK;
  });
  return missing;
}

// Follows the order of the domain's codes. The list must not be the array the group holds at that
// moment, because existing types are looked up in the network while the list grows. On failure the
// list may be partly filled and is not to be used.
HRESULT BuildAssetTypesFromDomain(IArray* list, ICodedValueDomain* domain,
                                  IDEUtilityNetwork* network, int32_t sourceId, int32_t sourceType,
                                  TextView assetGroupName) {
  if (!list || !domain) return E_INVALIDARG;
  int32_t count = 0;
  RETURN_IF_FAILED(domain->get_CodeCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    String name;
    int32_t value = 0;
    RETURN_IF_FAILED(CodeAt(*domain, index, name, value));
    if (value > kHighestAssetTypeCode) return Refuse(kErrorAssetTypeCodeTooLarge);

    int32_t groupCode = 0, typeCode = 0;
    IAssetTypePtr existing;
    // A failed lookup is not passed on: it is how a name that the group does not have yet shows
    // itself, and a new asset type is then made for it.
    if (SUCCEEDED(GetAssetGroupAndTypeFromString(network, sourceId, assetGroupName, name,
                                                 &groupCode, &typeCode, nullptr, &existing)) &&
        existing) {
      RETURN_IF_FAILED(list->Add(existing));
      continue;
    }
    const auto made = CreateObject<IAssetType>(kAssetTypeClass);
    if (!made) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(made->put_Code(value));
    RETURN_IF_FAILED(made->put_Name(name));
    // For a new asset type, the source type alone decides what it supports: 5 allows terminal
    // configurations, 6 allows a linear connectivity policy, and other types allow neither.
    RETURN_IF_FAILED(made->put_IsTerminalConfigurationSupported(ToVariantBool(sourceType == 5)));
    RETURN_IF_FAILED(made->put_IsLinearConnectivityPolicySupported(ToVariantBool(sourceType == 6)));
    RETURN_IF_FAILED(list->Add(made));
  }
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
