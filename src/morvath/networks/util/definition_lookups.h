#pragma once

// Finding one part of a network's definition by ID, name, usage type or layer ID: network
// attributes and their assignments, terminal configurations and their terminals, domain networks,
// tiers, network sources, asset groups and asset types. Most walk the network's data element and
// hand back the part's interface; a few read the definition that an open network keeps and hand
// back names. Nothing is cached: every call walks anew, and the first match in collection order
// wins.

#include <cstdint>

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IAssetGroup;
struct IAssetType;
struct IBaseNetwork;
struct IDEBaseNetwork;
struct IDETraceNetwork;
struct IDEUtilityNetwork;
struct IDomainNetwork;
struct IFeatureClass;
struct INetworkSource;
struct IStringArray;
struct ITerminalConfiguration;
struct ITier;
struct IUtilityNetworkAssignment;
struct IUtilityNetworkAttribute;
struct IUtilityNetworkCore;
using IStringArrayPtr = ComPtr<IStringArray>;

namespace UtilityNetworkUtil {

// By ID or name; E_INVALIDARG when nothing matches.
HRESULT GetNetworkAttributeFromID(IDEBaseNetwork* network, int32_t id,
                                  IUtilityNetworkAttribute** attribute);
HRESULT GetNetworkAttributeFromString(IDEBaseNetwork* network, TextView name,
                                      IUtilityNetworkAttribute** attribute);
/// The assignment to the source, whose name may be qualified either way.
HRESULT GetNetworkAssignment(IUtilityNetworkAttribute* attribute, TextView sourceName,
                             IUtilityNetworkAssignment** assignment);
HRESULT GetTerminalConfigurationFromID(IDEUtilityNetwork* network, int32_t id,
                                       ITerminalConfiguration** configuration);
HRESULT GetTerminalConfigurationFromString(IDEUtilityNetwork* network, TextView name,
                                           ITerminalConfiguration** configuration);

// kErrorDomainNetworkNotFound, kErrorTierNotFound or kErrorNetworkSourceNotFound when nothing
// matches.
HRESULT GetDomainNetworkFromID(IDEUtilityNetwork* network, int32_t id,
                               IDomainNetwork** domainNetwork);
HRESULT GetDomainNetworkFromString(IDEUtilityNetwork* network, TextView name,
                                   IDomainNetwork** domainNetwork);
HRESULT GetTierFromID(IDomainNetwork* domainNetwork, int32_t id, ITier** tier);
HRESULT GetTierFromString(IDomainNetwork* domainNetwork, TextView name, ITier** tier);
/// Sources are walked domain network by domain network.
HRESULT GetNetworkSourceFromID(IDEUtilityNetwork* network, int32_t id, INetworkSource** source);
HRESULT GetNetworkSourceFromString(IDEUtilityNetwork* network, TextView name,
                                   INetworkSource** source);
HRESULT GetNetworkSourceFromString(IDETraceNetwork* network, TextView name,
                                   INetworkSource** source);
/// Among the sources of the domain networks of that name.
HRESULT GetNetworkSourceFromUsageType(IDEUtilityNetwork* network, TextView domainNetworkName,
                                      qeltUtilityNetworkFeatureClassUsageType usageType,
                                      INetworkSource** source);
HRESULT GetNetworkSourceFromLayerID(IDEUtilityNetwork* network, int32_t layerId,
                                    INetworkSource** source);
/// S_FALSE, with the ID 0, when no tier has the name.
HRESULT GetTierIDFromTierName(IDEUtilityNetwork* network, TextView name, int32_t* id);

// The terminals of one configuration; kErrorTerminalNotFound when none matches, with a null name
// or the ID -1.
HRESULT GetTerminalName(ITerminalConfiguration* configuration, int32_t id, BSTR* name);
HRESULT GetTerminalID(ITerminalConfiguration* configuration, TextView name, int32_t* id);

// The asset groups and types of one source. The interface outs may be null. A source of type 1, 7
// or 8 has no asset groups (kErrorNoAssetGroups).
HRESULT GetAssetGroupFromString(IDEUtilityNetwork* network, int32_t sourceId, TextView groupName,
                                int32_t* groupCode, IAssetGroup** group);
HRESULT GetAssetGroupToString(IDEUtilityNetwork* network, int32_t sourceId, int32_t groupCode,
                              BSTR* groupName, IAssetGroup** group);
/// A type that the group lacks gives kErrorAssetTypeNotFound with the group's outs written.
HRESULT GetAssetGroupAndTypeFromString(IDEUtilityNetwork* network, int32_t sourceId,
                                       TextView groupName, TextView typeName, int32_t* groupCode,
                                       int32_t* typeCode, IAssetGroup** group, IAssetType** type);
HRESULT GetAssetGroupAndTypeToString(IDEUtilityNetwork* network, int32_t sourceId,
                                     int32_t groupCode, int32_t typeCode, BSTR* groupName,
                                     BSTR* typeName, IAssetGroup** group, IAssetType** type);

// From the definition that the open network keeps; S_FALSE, with nothing written, when nothing
// matches.
HRESULT GetTierNameFromTierID(IUtilityNetworkCore* network, int32_t id, BSTR* name);
HRESULT GetTerminalNameFromID(IUtilityNetworkCore* network, int32_t id, BSTR* name);
HRESULT GetAssetGroupAndTypeNameFromID(IUtilityNetworkCore* network, int32_t sourceId,
                                       int32_t groupCode, int32_t typeCode, BSTR* groupName,
                                       BSTR* typeName);
/// For a utility or a trace network; S_OK with nothing written for any other network.
HRESULT GetNetworkSourceNameFromID(IBaseNetwork* network, int32_t sourceId, bool unqualified,
                                   BSTR* name);

/// The fields that the utility network maintains in the class, by the usage word that the class's
/// table name is; empty for a class outside a utility network.
IStringArrayPtr GetUtilityNetworkSystemFieldNames(IFeatureClass* featureClass);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
