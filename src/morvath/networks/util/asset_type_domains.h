#pragma once

// The asset types of an asset group are the coded values of the domain of the group's "ASSETTYPE"
// field. When such a domain is assigned or altered, the network's data element follows: each code
// becomes an asset type, existing asset types keep their settings, and none may disappear. Only
// workspaces that keep their schema in the item catalog, and only coded-value domains, take part.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IBaseNetwork;
struct ICodedValueDomain;
struct IDEUtilityNetwork;
struct IDomain;
struct ITable;
struct IUtilityNetworkCore;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// Makes the domain the source of the asset types of the table's subtype.
HRESULT AssignAssetTypeDomain(IWorkspace* workspace, IDomain* domain, ITable* table,
                              int32_t subtypeCode);
/// `networkName` is that of the network whose asset types follow the domain, or null.
HRESULT AlterAssetTypeDomain(IWorkspace* workspace, TextView domainName, IDomain* domain,
                             BSTR* networkName);
/// False (0) when the domain gives a network its asset types.
HRESULT CanDeleteDomainCode(IWorkspace* workspace, TextView domainName, VARIANT_BOOL* can);

/// S_FALSE when no utility-network source takes its asset types from the domain.
HRESULT FindAssetTypeDomainUse(IWorkspace* workspace, TextView domainName, BSTR* networkName,
                               BSTR* tableName, int32_t* subtypeCode, BSTR* subtypeName);
HRESULT ApplyAssetTypeDomain(IWorkspace* workspace, IBaseNetwork* network, TextView tableName,
                             ICodedValueDomain* domain, int32_t subtypeCode, TextView subtypeName);
/// Whether the domain already gives the asset types of another asset group of the network.
bool GetAssetTypeSubtypeDomains(IUtilityNetworkCore* network, IDomain* domain, TextView tableName,
                                int32_t subtypeCode);
/// Whether an asset type's name is none of the domain's code names.
bool IsAssetTypeMissingFromDomain(IArray* assetTypes, ICodedValueDomain* domain);
/// Appends an asset type for each code: the group's own of that name, or a new one.
HRESULT BuildAssetTypesFromDomain(IArray* list, ICodedValueDomain* domain,
                                  IDEUtilityNetwork* network, int32_t sourceId, int32_t sourceType,
                                  TextView assetGroupName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
