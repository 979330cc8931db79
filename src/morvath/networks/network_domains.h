#pragma once

// The domains that utility networks and trace networks keep for themselves.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IWorkspace;

namespace UtilityNetworkUtil {

// The words that end their names.
inline constexpr const char16_t* kUtilityNetworkDomainWords[] = {
    u"AssociationStatus", u"IsConnected",      u"IsContentVisible",       u"IsDeleted",
    u"IsDirty",           u"FeatureSourceID",  u"IsSubnetworkController", u"TerminalNames",
    u"TierName",          u"TierTopologyType", u"UnknownAssetType"};
inline constexpr const char16_t* kTraceNetworkDomainWords[] = {u"FlowDirection"};

/// "Electric_7_IsDirty" for the network "gis.Electric" with the dataset id 7.
HRESULT CreateNetworkDomainName(IDataset* network, TextView word, BSTR* name);

/// Whether it is the name of such a domain of one of the workspace's networks.
bool IsSystemMaintainedDomain(IWorkspace* workspace, TextView domainName);

}  // namespace UtilityNetworkUtil

namespace KivCoreUtil {

/// Refuses for a domain that a network finds by its name.
HRESULT CanRenameDomain(IWorkspace* workspace, TextView domainName);

}  // namespace KivCoreUtil

}  // namespace morvath
