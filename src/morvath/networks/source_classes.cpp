#include "morvath/networks/source_classes.h"

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/network_domains.h"
#include "morvath/networks/util/network_data_element.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/networks/util/source_renaming.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr TextView kFeatureSourceIdWord = u"FeatureSourceID";

struct NetworkMembership {
  String name;
  GUID itemType{};
};

/// The first membership of a utility or a trace network. Fields of both kinds feed attributes.
NetworkMembership FirstNetworkMembership(IDataElement* table) {
  std::vector<IGPControllerMembershipPtr> memberships;
  ReadAll(ObjectOf(IDEKivTablePtr(table), &IDEKivTable::get_ControllerMemberships).Get(),
          memberships);
  for (const auto& membership : memberships) {
    if (Supports<IGPUtilityNetworkMembership>(membership))
      return {TextOf(membership, &IGPControllerMembership::get_ControllerName),
              kUtilityNetworkItemType};
    if (Supports<IGPTraceNetworkMembership>(membership))
      return {TextOf(membership, &IGPControllerMembership::get_ControllerName),
              kTraceNetworkItemType};
  }
  return {};
}

}  // namespace

HRESULT RenameTable(IWorkspace* workspace, ITable* table, TextView oldName, TextView newName) {
  VARIANT_BOOL inNetwork = VARIANT_FALSE;
  BString network;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(KivCatalogUtil::ClassInNetwork(workspace, newName, &inNetwork, &network, &type));
  if (!inNetwork || (type != qeltDTUtilityNetwork && type != qeltDTTraceNetwork)) return S_OK;

  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  const bool isFeatureClass =
      ValueOf(IDatasetPtr(table), &IDataset::get_Type, qeltDTAny) == qeltDTFeatureClass;
  GUID classId{};
  RETURN_IF_FAILED(IDatasetImplPtr(table)->get_CatalogID(&classId));
  const GUID& relationship = type == qeltDTUtilityNetwork
                                 ? (isFeatureClass ? kFeatureClassInUtilityNetworkRelationship
                                                   : kTableInUtilityNetworkRelationship)
                                 : (isFeatureClass ? kFeatureClassInTraceNetworkRelationship
                                                   : kTableInTraceNetworkRelationship);
  CatalogItems networks;
  RETURN_IF_FAILED(
      catalog->GetRelatedItems(classId, qeltWIRRDestination, relationship, nullptr, &networks));

  for (const ICatalogItemPtr& item : networks) {
    IUnknownPtr definition;
    if (FAILED(item->get_Definition(&definition)) || !definition)
      return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId, nullptr);
    if (type == qeltDTUtilityNetwork) {
      RETURN_IF_FAILED(
          RenameNetworkSourceInUtilityNetwork(IDEUtilityNetworkPtr(definition), oldName, newName));
    } else {
      RETURN_IF_FAILED(
          RenameNetworkSourceInTraceNetwork(IDETraceNetworkPtr(definition), oldName, newName));
    }
    RETURN_IF_FAILED(RenameNetworkSourceInAttributeAssignments(IDENetworkCoreImplPtr(definition),
                                                               oldName, newName));
    RETURN_IF_FAILED(item->putref_Definition(definition));
    RETURN_IF_FAILED(edit->UpdateItem(item));
  }
  return S_OK;
}

HRESULT AdoptTableIntoUtilityNetwork(ITable* table) {
  if (!table || !IsUtilityNetworkObjectSourceTable(table)) return S_OK;
  IUtilityNetworkCorePtr network;
  if (FAILED(KivCoreUtil::GetUtilityNetworkForSource(table, &network)) || !network) {
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  const IUtilityNetworkOwnedTablePtr owned(table);
  IUnknownPtr owner;
  if (!owned || FAILED(owned->get_NetworkOwner(&owner)) || !owner) return S_OK;
  // The answers are not read: the caller keeps the table whatever happens here.
  owned->putref_NetworkOwner(nullptr);
  owned->putref_NetworkOwner(network);
  return S_OK;
}

HRESULT AlterFeatureSourceIDDomain(IWorkspace* workspace, TextView alias, TextView className) {
  if (!workspace) return E_INVALIDARG;
  VARIANT_BOOL inNetwork = VARIANT_FALSE;
  BString networkName;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(
      KivCatalogUtil::ClassInNetwork(workspace, className, &inNetwork, &networkName, &type));
  if (!inNetwork || type != qeltDTUtilityNetwork) return S_OK;
  IBaseNetworkPtr network;
  RETURN_IF_FAILED(GetBaseNetwork(workspace, qeltDTUtilityNetwork, networkName, &network));

  const INetworkTerminalLookupPtr view(network);
  const UtilityNetworkDefinition* definition = nullptr;
  if (!view) return E_NOINTERFACE;
  RETURN_IF_FAILED(view->get_UtilityNetworkDefinition(&definition));
  if (!definition) return E_POINTER;
  const String name(className);
  const auto& source = definition->get_NetworkSource(name.c_str());
  if (source == c_NULL_UTILITY_NETWORK_SOURCE) return S_OK;

  BString domainName;
  RETURN_IF_FAILED(
      CreateNetworkDomainName(IDatasetPtr(network), kFeatureSourceIdWord, &domainName));
  const IWorkspaceDomains2Ptr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  IDomainPtr domain;
  const HRESULT found = domains->get_DomainByName(domainName, &domain);
  RETURN_IF_FAILED(found);
  const ICodedValueDomainPtr codes(domain);
  if (found == S_FALSE || !domain) return kErrorDomainNotFound;
  if (!codes) return E_NOINTERFACE;

  const Variant code(static_cast<int16_t>(source.get_ID()));
  RETURN_IF_FAILED(codes->DeleteCode(code));
  RETURN_IF_FAILED(codes->AddCode(code, alias.empty() ? TextView(source.get_Name()) : alias));
  return domains->AlterDomain(domain);
}

bool IsFieldAssignedToNetworkAttribute(IWorkspace* workspace, IDataElement* table,
                                       TextView fieldName) {
  const NetworkMembership network = FirstNetworkMembership(table);
  if (network.name.empty()) return false;

  ICatalogSearchPtr catalog;
  ICatalogItemPtr item;
  IUnknownPtr definition;
  if (FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog)) ||
      FAILED(catalog->GetItemByName(network.itemType, network.name, &item)) || !item ||
      FAILED(item->get_Definition(&definition)))
    return true;
  if (!definition) {
    FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId, nullptr);
    return true;
  }

  const String tableName = NameOf(IDataElementPtr(table));
  bool assigned = false;
  ForEachElement<IUtilityNetworkAttributeWeights>(
      ObjectOf(IDEBaseNetworkPtr(definition), &IDEBaseNetwork::get_NetworkAttributes).Get(),
      [&](IUtilityNetworkAttributeWeights* attribute) -> HRESULT {
        RETURN_IF_FAILED(ForEachElement<IUtilityNetworkAssignment>(
            ObjectOf(attribute, &IUtilityNetworkAttributeWeights::get_Assignments).Get(),
            [&](IUtilityNetworkAssignment* assignment) {
              const auto evaluator =
                  ObjectOf(assignment, &IUtilityNetworkAssignment::get_FieldEvaluator);
              assigned = EqualsNoCase(
                             TextOf(assignment, &IUtilityNetworkAssignment::get_NetworkSourceName),
                             tableName) &&
                         EqualsNoCase(TextOf(evaluator, &INetworkFieldEvaluator::get_FieldName),
                                      fieldName);
              return assigned ? kStopLoop : S_OK;
            }));
        return assigned ? kStopLoop : S_OK;
      });
  return assigned;
}

}  // namespace morvath::UtilityNetworkUtil
