/*
 * Tells which networks, parcel datasets and topologies control a class, and which classes a
 * utility network holds. For the first question it gets the class's definition, from the item
 * catalog or from the datasets themselves, and searches its list of controller memberships. The
 * reverse question reads no definitions: it follows relationships from the network's item to its
 * members. Several answers use S_FALSE for a class that is unknown or has no such controller, so
 * callers must tell it from S_OK.
 */
#include "morvath/catalog/items/contents/class_memberships.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/self_describing_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/error_info.h"

namespace morvath::KivCatalogUtil {
namespace {

using FdaCoreUtil::ChainError;

/// The definition of the feature class, or else the table, of that name; S_FALSE for neither.
HRESULT DefinitionFromCatalog(IWorkspace* workspace, TextView className, IUnknown** definition) {
  // A workspace without this interface has no catalog to search. GetCatalog would answer
  // E_INVALIDARG for it, while here it counts as a class that isn't known.
  if (!Supports<IWorkspaceCatalogManagerImpl>(workspace)) return S_FALSE;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));

  ICatalogItemPtr item;
  HRESULT result = search->GetItemByPhysicalName(kFeatureClassItemType, className, &item);
  if (!item) result = search->GetItemByPhysicalName(kTableItemType, className, &item);
  // Neither search gave an item. Not-found, or success without an item, means an unknown class and
  // becomes S_FALSE; another failure of the table search is passed on.
  if (!item) return FAILED(result) && result != kErrorItemNotFound ? result : S_FALSE;
  return ReadDefinition(item, definition);
}

HRESULT DefinitionFromDatasets(IWorkspace* workspace, TextView className, IUnknown** definition) {
  // Feature classes come first, so one of them is preferred to a table of the same name.
  for (const qeltDatasetType type : {qeltDTFeatureClass, qeltDTTable}) {
    IEnumDatasetPtr datasets;
    RETURN_IF_FAILED(workspace->get_Datasets(type, &datasets));
    IDatasetPtr found;
    RETURN_IF_FAILED(ForEach(datasets, [&](IDataset* dataset) {
      if (!EqualsNoCase(NameOf(dataset), className)) return S_OK;
      found = dataset;
      return kStopLoop;
    }));
    if (found) {
      return Answer(definition,
                    ObjectOf(IDatasetImplPtr(found), &IDatasetImpl::get_CatalogDefinition));
    }
  }
  // Unlike DefinitionFromCatalog, this way treats an unknown name as a failure, and ClassInNetwork
  // returns it as such.
  return kErrorDatasetNotFound;
}

/// qeltDTAny for a controller that is no network.
qeltDatasetType NetworkTypeOf(IGPControllerMembership* membership) {
  if (Supports<IGPGeometricNetworkMembership>(membership)) return qeltDTGeometricNetwork;
  if (Supports<IGPUtilityNetworkMembership>(membership)) return qeltDTUtilityNetwork;
  if (Supports<IGPTraceNetworkMembership>(membership)) return qeltDTTraceNetwork;
  if (Supports<IGPNetworkDatasetMembership>(membership)) return qeltDTNetworkDataset;
  // Topologies and parcel datasets are controllers too and stand in the same list; this value
  // makes ClassInNetwork pass over them.
  return qeltDTAny;
}

HRESULT AnswerParcelMembership(IUnknown* definition, IGPParcelDatasetMembership** membership) {
  const auto found = MembershipOf<IGPParcelDatasetMembership>(definition);
  return found ? Answer(membership, found) : S_FALSE;
}

}  // namespace

HRESULT ClassInNetwork(IWorkspace* workspace, TextView className, VARIANT_BOOL* inNetwork,
                       BSTR* networkName, qeltDatasetType* networkType) {
  RETURN_IF_FAILED(ClearOut(inNetwork, networkType));
  *networkType = qeltDTAny;

  IUnknownPtr definition;
  const HRESULT found = Supports<ISelfDescribingWorkspace>(workspace)
                            ? DefinitionFromDatasets(workspace, className, &definition)
                            : DefinitionFromCatalog(workspace, className, &definition);
  // S_FALSE leaves here as well, with the outputs still saying that the class is in no network.
  if (found != S_OK) return found;
  const IDEKivTablePtr table(definition);
  if (!table) return ChainError(kErrorItemDefinitionInvalid, IWorkspace2::kId);
  const IArrayPtr memberships = ObjectOf(table, &IDEKivTable::get_ControllerMemberships);
  if (!memberships) return S_FALSE;

  // The type is written for each membership visited, and a controller that is no network writes
  // qeltDTAny again. With a parcel dataset first and a utility network second, the answer is the
  // utility network, and the loop stops there. A list without a network runs to its end, which
  // leaves the type at qeltDTAny and `inNetwork` false.
  return ForEachElement<IGPControllerMembership>(memberships, [&](IGPControllerMembership* member) {
    *networkType = NetworkTypeOf(member);
    if (*networkType == qeltDTAny) return S_OK;
    *inNetwork = VARIANT_TRUE;
    if (networkName) RETURN_IF_FAILED(member->get_ControllerName(networkName));
    return kStopLoop;
  });
}

HRESULT ClassParcelDatasetMembership(IWorkspace* workspace, TextView className,
                                     IGPParcelDatasetMembership** membership) {
  RETURN_IF_FAILED(ClearOut(membership));
  if (!workspace) return E_INVALIDARG;

  IUnknownPtr definition;
  // RETURN_IF_FAILED lets S_FALSE through, so for an unknown class AnswerParcelMembership gets a
  // null definition.
  RETURN_IF_FAILED(DefinitionFromCatalog(workspace, className, &definition));
  return AnswerParcelMembership(definition, membership);
}

HRESULT ClassParcelDatasetMembership(IClass* openClass, IGPParcelDatasetMembership** membership) {
  RETURN_IF_FAILED(ClearOut(membership));
  if (!openClass) return E_INVALIDARG;
  const IDatasetImplPtr dataset(openClass);
  if (!dataset) return E_UNEXPECTED;

  IDataElementPtr definition;
  // The open class supplies its own definition, so this form needs neither a workspace nor a
  // search by name.
  RETURN_IF_FAILED(dataset->get_CatalogDefinition(&definition));
  if (!definition) return E_UNEXPECTED;
  const IDEKivTablePtr table(definition);
  if (!table) return S_FALSE;
  IArrayPtr memberships;
  // Fetched only to tell a missing list, which is E_UNEXPECTED, from a list without a parcel
  // dataset, which is S_FALSE. AnswerParcelMembership gets the list again from the definition.
  RETURN_IF_FAILED(table->get_ControllerMemberships(&memberships));
  return memberships ? AnswerParcelMembership(definition, membership) : E_UNEXPECTED;
}

HRESULT GetTopologyNameEx(IWorkspace* workspace, TextView featureClassName, BSTR* topologyName) {
  RETURN_IF_FAILED(ClearOut(topologyName));
  IUnknownPtr definition;
  RETURN_IF_FAILED(ReadDefinition(workspace, kFeatureClassItemType, featureClassName, &definition));
  if (const auto membership = MembershipOf<IGPTopologyMembership>(definition)) {
    return membership->get_ControllerName(topologyName);
  }
  // Clears the thread's COM error information, so that what an earlier call left there isn't taken
  // for the cause of this error.
  SetErrorInfo(0, nullptr);
  return ChainError(kErrorItemDefinitionInvalid, IDatasetContainer::kId,
                    KivCoreUtil::GetUnQualifiedNameForServer(featureClassName));
}

HRESULT GetClassNamesInControllerDataset(IWorkspace* workspace, qeltDatasetType type,
                                         TextView networkName, bool tablesOnly,
                                         IStringArray** names) {
  RETURN_IF_FAILED(ClearOut(names));
  if (type != qeltDTUtilityNetwork) return E_INVALIDARG;
  ICatalogQueryPtr query;
  RETURN_IF_FAILED(GetCatalog(workspace, &query));
  GUID network{};
  RETURN_IF_FAILED(
      query->GetItemIDs(kUtilityNetworkItemType, networkName, nullptr, &network, nullptr));

  IStringArrayPtr found;
  RETURN_IF_FAILED(CreateObject(kStringArrayClass, &found));
  // The network is the origin in both relationships, so the items found are its members;
  // `itemType` narrows them to tables or feature classes. A failure to add a name ends the whole
  // call.
  const auto addMembers = [&](const GUID& relationshipType, const GUID& itemType) {
    CatalogItems items;
    RETURN_IF_FAILED(
        query->GetAllRelatedItems(network, qeltWIRROrigin, relationshipType, &itemType, &items));
    for (const ICatalogItemPtr& item : items) RETURN_IF_FAILED(found->Add(NameOf(item)));
    return S_OK;
  };
  RETURN_IF_FAILED(addMembers(kTableInUtilityNetworkRelationship, kTableItemType));
  if (!tablesOnly) {
    RETURN_IF_FAILED(addMembers(kFeatureClassInUtilityNetworkRelationship, kFeatureClassItemType));
  }
  // Handed over only after the queries have succeeded, so a failure leaves `names` null and not
  // partly filled.
  return Answer(names, found);
}

}  // namespace morvath::KivCatalogUtil
