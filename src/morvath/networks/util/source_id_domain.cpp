/*
 * Has the network utilities object refresh the source ID domain once for each domain network in
 * the open network's definition.
 */
#include "morvath/networks/util/source_id_domain.h"

#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::UtilityNetworkUtil {

HRESULT UpdateFeatureSourceIDDomain(IWorkspace* workspace, IBaseNetwork* network,
                                    IDEBaseNetwork* element) {
  // Both the open network and its data element must be of the utility kind; otherwise there is
  // nothing to refresh, which counts as success.
  if (!IUtilityNetworkCorePtr(network) || !IDEUtilityNetworkPtr(element)) return S_OK;
  const INetworkTerminalLookupPtr view(network);
  const UtilityNetworkDefinition* definition = nullptr;
  if (!view) return E_NOINTERFACE;
  RETURN_IF_FAILED(view->get_UtilityNetworkDefinition(&definition));
  if (!definition) return E_POINTER;
  INetworkUtilitiesPtr utilities;
  RETURN_IF_FAILED(CreateObject(kNetworkUtilitiesClass, &utilities));
  for (const auto& domainNetwork : definition->get_DomainNetworks()) {
    // The first failure ends the loop, and the domain networks before it stay refreshed.
    RETURN_IF_FAILED(utilities->UpdateFeatureSourceIDDomain(domainNetwork.get_Name(), workspace,
                                                            network, element));
  }
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
