#pragma once

#include <cstdint>

namespace morvath {

/// The kind of the logical network beneath a geometric network. Stored as it is given.
enum qeltNetworkType : int32_t {
  qeltNTUnspecified = 0,
};

/// Whether the junctions of a class may drive the flow in their network.
enum qeltNetworkClassAncillaryRole : int32_t {
  qeltNCARUnknown = -1,  ///< not yet read from the network
  qeltNCARNone = 0,
  qeltNCARSourceSink = 1,
};

/// The kind of a network source, as its data element gives it. Sources of types 1, 7 and 8 carry
/// no asset groups, and the edges of a trace network are a source of type 3.
enum qeltNetworkSourceType : int32_t {
  qeltNSTUnknown = 0,
};

/// How two features of a utility network are associated.
enum qeltUtilityNetworkAssociationType : int32_t {
  qeltUNATJunctionJunctionConnectivity = 1,
  qeltUNATContainment = 2,  ///< from the container to its content
  qeltUNATAttachment = 3,   ///< from the structure to what is attached
  qeltUNATJunctionEdgeFromConnectivity = 4,
  qeltUNATJunctionEdgeMidspanConnectivity = 5,
  qeltUNATJunctionEdgeToConnectivity = 6,
};

/// What a source of a utility network holds. The object kinds are tables.
enum qeltUtilityNetworkFeatureClassUsageType : int32_t {
  qeltUNFCUTUnknown = -1,
  qeltUNFCUTDevice = 0,
  qeltUNFCUTJunction = 1,
  qeltUNFCUTLine = 2,
  qeltUNFCUTAssembly = 3,
  qeltUNFCUTSubnetLine = 4,
  qeltUNFCUTStructureJunction = 5,
  qeltUNFCUTStructureLine = 6,
  qeltUNFCUTStructureBoundary = 7,
  qeltUNFCUTJunctionObject = 8,
  qeltUNFCUTEdgeObject = 9,
  qeltUNFCUTStructureJunctionObject = 10,
  qeltUNFCUTStructureEdgeObject = 11,
};

/// Which sources of a trace network may give its geometry: 0 those without Z values, 2 those with,
/// any other value either.
enum qeltNetworkElevationModel : int32_t {};

}  // namespace morvath
