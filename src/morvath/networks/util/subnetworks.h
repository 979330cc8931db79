#pragma once

// What callers use while they create, name, query and keep up the subnetworks of a utility
// network: the field that holds a feature's subnetwork name, the stored subnetworks' names and
// status, which assets may control a subnetwork of a tier, and whether the network tracks dirty
// subnetworks. Nothing is kept between calls.

#include <cstdint>
#include <vector>

#include "morvath/model/enums/utility_network_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDataElement;
struct IDEUtilityNetwork;
struct ITable;
struct ITier;
struct IUtilityNetworkCore;
struct IUtilityNetworkCoreImpl;

namespace UtilityNetworkUtil {

/// The field of the tier that holds the subnetwork names of the source's features: the tier's own
/// field in a hierarchical domain network, "SUBNETWORKNAME" in a partitioned one. S_OK with
/// nothing written when no domain network of the source has such a tier.
HRESULT GetSubnetworkFieldNameByNetworkSourceID(IDataElement* network, int32_t networkSourceId,
                                                TextView tierName, BSTR* fieldName);

/// Appends the names of the tier's stored subnetworks that meet both conditions, in the table's
/// order, or all of `names` sorted by code unit when `sort` is set; `distinct` asks the table for
/// each name once. The names are compared as the caller gives them. After a failure the names
/// appended so far stay.
HRESULT GetSubnetworkNames(IUtilityNetworkCoreImpl* network, const String& domainNetworkName,
                           const String& tierName, qeltSubnetworkStatusCondition status,
                           qeltIsDeletedCondition deleted, int16_t sort, int16_t distinct,
                           std::vector<String>* names);

/// The stored status of the subnetwork, of its last row; kErrorSubnetworkNotFound, with the status
/// qeltUNSSNotFound, when there is none.
HRESULT GetSubnetworkStatus(IUtilityNetworkCoreImpl* network, const String& domainNetworkName,
                            const String& tierName, const String& subnetworkName,
                            qeltUtilityNetworkSubnetworkStatus* status);

/// Whether a device or junction object of that asset group and type may control the tier's
/// subnetworks. False whenever something can't be read.
bool IsValidSubnetworkController(IDEUtilityNetwork* network, ITier* tier, int32_t networkSourceId,
                                 int32_t assetGroupCode, int32_t assetTypeCode);

/// The national-string prefix of the table's database.
String GetNationalStringPrefix(ITable* table);

/// Whether building the tier's subnetworks marks them dirty in the version being edited. True
/// whenever something can't be read.
bool IsSubnetworkStateManagementEnabled(IUtilityNetworkCore* network,
                                        const String& domainNetworkName, const String& tierName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
