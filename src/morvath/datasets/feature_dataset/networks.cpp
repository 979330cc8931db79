// The geometric networks of a feature dataset, opened on first use.

#include "morvath/model/errors/networks.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
bool FdbDataset::IsMemberDeleted(IUnknown* member) {
  return !member || FlagOf(IDatasetImplPtr(member), &IDatasetImpl::get_IsDeleted);
}

HRESULT FdbDataset::ReadNetworkDefinition(size_t index, IDELogicalNetwork** definition,
                                          VARIANT_BOOL* snapping) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(IWorkspacePtr(identity_.workspace), &search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(members_->networkCatalogIds[index], &item));
  if (!item) return FdaCoreUtil::ChainError(kErrorItemNotFound, INetworkCollection::kId);
  IUnknownPtr read;
  if (FAILED(item->get_Definition(&read)) || !read) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }
  VARIANT_BOOL supported = VARIANT_TRUE;
  if (const IDEVersionSupportPtr versions{read}) {
    RETURN_IF_FAILED(
        versions->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &supported));
  }
  if (!supported) {
    return FdaCoreUtil::ChainError(
        kErrorIncompatibleClientVersion, IWorkspace2::kId,
        Format(u"dataset name: %s",
               KivCoreUtil::GetUnQualifiedNameForServer(members_->networkNames[index])));
  }
  const IDELogicalNetworkPtr network(read);
  if (!network) return E_NOINTERFACE;
  *snapping = ValueOf(IDENetworkSnappingPtr(read), &IDENetworkSnapping::get_Snapping);
  *definition = ComPtr<IDELogicalNetwork>(network).Detach();
  return S_OK;
}

HRESULT FdbDataset::OpenNetwork(size_t index) {
  if (index >= members_->networks.size()) return E_INVALIDARG;
  if (members_->networks[index].object) return S_FALSE;
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = u"Vornast.GeometricNetwork.OpenDataset",
                             .beginLabel = u"BeginOpenDataset",
                             .label = u"EndOpenDataset"},
                            members_->networkNames[index]);
  IGeometricNetworkInitPtr made;
  RETURN_IF_FAILED(CreateObject(kGeometricNetworkClass, &made));

  IDELogicalNetworkPtr definition;
  VARIANT_BOOL snapping = VARIANT_FALSE;
  if (KivCatalogUtil::IsCatalogSchema(IWorkspacePtr(identity_.workspace))) {
    RETURN_IF_FAILED(ReadNetworkDefinition(index, &definition, &snapping));
  }
  if (const HRESULT initialised =
          made->Init(this, members_->networkIds[index], members_->networkCatalogIds[index],
                     members_->networkNames[index], definition, VARIANT_FALSE, {}, 0, snapping);
      FAILED(initialised)) {
    GiveUpMemberObject(made);
    return initialised;
  }
  const IGeometricNetworkPtr network(made);
  if (!network) {
    GiveUpMemberObject(made);
    return E_NOINTERFACE;
  }
  KeepMemberObject(members_->networks[index].object, network);
  return JoinEditSession(network);
}

HRESULT FdbDataset::FindLiveNetwork(int32_t position, size_t* found) const {
  int32_t seen = 0;
  for (size_t index = 0; index < members_->networks.size(); ++index) {
    const IGeometricNetworkPtr& network = members_->networks[index].object;
    if (network && IsMemberDeleted(network)) continue;
    if (seen++ == position) {
      *found = index;
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT FdbDataset::get_GeometricNetworkCount(int32_t* count) {
  if (!count) return E_POINTER;
  int32_t counted = 0;
  size_t index = 0;
  while (FindLiveNetwork(counted, &index) == S_OK) ++counted;
  *count = counted;
  return S_OK;
}

HRESULT FdbDataset::get_GeometricNetwork(int32_t position, IGeometricNetwork** network) {
  RETURN_IF_FAILED(ClearOut(network));
  size_t index = 0;
  if (position < 0 || FindLiveNetwork(position, &index) != S_OK) return E_INVALIDARG;
  RETURN_IF_FAILED(OpenNetwork(index));
  return Answer(network, members_->networks[index].object);
}

HRESULT FdbDataset::get_GeometricNetworkByName(TextView name, IGeometricNetwork** network) {
  RETURN_IF_FAILED(ClearOut(network));
  const IWorkspaceSchemaImplPtr schema(identity_.workspace);
  if (!schema) return E_NOINTERFACE;
  BString qualified;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &qualified));
  for (size_t index = 0; index < members_->networkNames.size(); ++index) {
    if (!EqualsNoCase(members_->networkNames[index], qualified)) continue;
    RETURN_IF_FAILED(OpenNetwork(index));
    const IGeometricNetworkPtr& found = members_->networks[index].object;
    if (!IsMemberDeleted(found)) return Answer(network, found);
  }
  return FdaCoreUtil::ChainError(kErrorGeometricNetworkNotFound, INetworkCollection::kId);
}

HRESULT FdbDataset::get_DensifyTolerance(VARIANT_BOOL loadedOnly, double* tolerance) {
  if (!tolerance) return E_POINTER;
  *tolerance = 0.0;
  if (!loadedOnly) {
    for (size_t index = 0; index < members_->networks.size(); ++index) {
      RETURN_IF_FAILED(OpenNetwork(index));
    }
  }
  for (const MemberNetwork& member : members_->networks) {
    if (IsMemberDeleted(member.object)) continue;
    const IGeometricNetworkImplPtr network(member.object);
    double own = 0;
    if (network && SUCCEEDED(network->get_DensifyTolerance(&own))) {
      *tolerance = std::max(*tolerance, own);
    }
  }
  return S_OK;
}

}  // namespace morvath
