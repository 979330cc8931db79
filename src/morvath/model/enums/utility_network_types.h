#pragma once

// The enumerations that describe a utility network and its rules.

#include <cstdint>

namespace morvath {

/// How a trace may pass along the network.
enum qeltUtilityNetworkTraversabilityModel : int32_t {
  qeltUNTMDirectional = 1,
  qeltUNTMBidirectional = 2,
};

/// What a rule of a utility network allows between two kinds of feature.
enum qeltUtilityNetworkRuleType : int32_t {
  qeltUNRTJunctionJunctionConnectivity = 1,
  qeltUNRTContainment = 2,
  qeltUNRTAttachment = 3,
  qeltUNRTJunctionEdgeConnectivity = 4,
  qeltUNRTEdgeJunctionEdgeConnectivity = 5,
};

/// What a network source supports. Flags: a source may combine them.
enum qeltNetworkSourceSupportedProperty : int32_t {
  qeltNSSPSupportsNone = 0,
  qeltNSSPSupportsContainment = 1,
  qeltNSSPSupportsStructuralAttachments = 2,
  qeltNSSPSupportsCategories = 4,
  qeltNSSPSupportsTerminals = 8,
  qeltNSSPSupportsNetworkAttributes = 16,
};

/// What deleting a container or structure does to what is associated with it.
enum qeltAssociationDeleteType : int32_t {
  qeltADTCascade = 0,
  qeltADTSetToNone = 1,
  qeltADTRestricted = 2,
};

/// The part that features of an asset type may play in associations.
enum qeltAssociationRoleType : int32_t {
  qeltARTNone = 0,
  qeltARTContainer = 1,
  qeltARTStructure = 2,
};

/// What happened to a network feature whose dirty area is written: 0 to 2 as the network module
/// numbers them.
enum qeltDirtyObjectUpdateType : int32_t {};

/// How the tiers of a domain network are organised.
enum qeltTierDefinition : int32_t {
  qeltTDNone = 0,
  qeltTDHierarchical = 1,
  qeltTDPartitioned = 2,
};

/// Which stored subnetworks a query takes by their status (their ISDIRTY).
enum qeltSubnetworkStatusCondition : int32_t {
  qeltSSCStatus0 = 0,  ///< the status equals the value
  qeltSSCStatus1 = 1,
  qeltSSCStatus2 = 2,
  qeltSSCNotStatus0 = 3,
  qeltSSCAny = 4,
};

/// Which stored subnetworks a query takes by their ISDELETED.
enum qeltIsDeletedCondition : int32_t {
  qeltIDCNotDeleted = 0,
  qeltIDCDeleted = 1,
  qeltIDCAny = 2,
};

/// The status that a subnetwork's ISDIRTY holds.
enum qeltUtilityNetworkSubnetworkStatus : int32_t {
  qeltUNSSNotFound = -1,  ///< no such subnetwork is stored
};

/// The shape of the subnetworks of a tier.
enum qeltTierTopologyType : int32_t {
  qeltTTTRadial = 1,
  qeltTTTMesh = 2,
};

/// Whether updating a subnetwork raises the usual edit events.
enum qeltUpdateSubnetworkEditMode : int32_t {
  qeltUSEMWithoutEventing = 1,
  qeltUSEMWithEventing = 2,
};

/// The values of a network attribute.
enum qeltNetworkAttributeDataType : int32_t {
  qeltNADTInteger = 0,
  qeltNADTFloat = 1,
  qeltNADTDouble = 2,
  qeltNADTBoolean = 3,
};

/// The purpose of a network attribute that the network itself keeps.
enum qeltUtilityNetworkAttributeUsageType : int32_t {
  qeltUNAUTUnknown = 0,
  qeltUNAUTSourceID = 1,
  qeltUNAUTTerminalID = 2,
  qeltUNAUTAssetGroup = 3,
  qeltUNAUTAssetType = 4,
  qeltUNAUTIsSubnetworkController = 5,
  qeltUNAUTTierRank = 6,
  qeltUNAUTTierName = 7,
  qeltUNAUTShapeLength = 8,
  qeltUNAUTPositionFrom = 9,
  qeltUNAUTPositionTo = 10,
  qeltUNAUTFlowDirection = 11,
};

/// Where an edge may connect: at any vertex or only at its ends.
enum qeltNetworkEdgeConnectivityPolicy : int32_t {
  qeltNECPAnyVertex = 0,
  qeltNECPEndVertex = 1,
};

/// The direction of flow along an edge.
enum qeltFlowDirection : int32_t {
  qeltFDUninitialized = 0,
  qeltFDWithFlow = 1,
  qeltFDAgainstFlow = 2,
  qeltFDIndeterminate = 3,
  qeltFDBidirectionalFlow = 4,
};

}  // namespace morvath
