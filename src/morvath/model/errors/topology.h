#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// A topology of that name already exists.
inline constexpr HRESULT kErrorTopologyAlreadyExists = AsResult(0x80041952);
/// The topology was not found.
inline constexpr HRESULT kErrorTopologyNotFound = AsResult(0x80041953);
/// The workspace has no topology extension.
inline constexpr HRESULT kErrorTopologyExtensionUnavailable = AsResult(0x80041958);
/// The release of the workspace does not support topologies.
inline constexpr HRESULT kErrorTopologyNotSupportedInRelease = AsResult(0x8004195A);
/// The weight must lie between 1 and 10.
inline constexpr HRESULT kErrorInvalidTopologyWeight = AsResult(0x8004195B);
/// The feature dataset does not hold the topology.
inline constexpr HRESULT kErrorTopologyNotInDataset = AsResult(0x80041965);
/// The rank must lie between 1 and 63.
inline constexpr HRESULT kErrorInvalidTopologyRank = AsResult(0x80041974);
/// The class does not belong to a topology.
inline constexpr HRESULT kErrorClassNotInTopology = AsResult(0x80041977);
/// The name of the topology is not valid.
inline constexpr HRESULT kErrorTopologyInvalidName = AsResult(0x8004197E);
/// The release of the workspace does not support a Z cluster tolerance.
inline constexpr HRESULT kErrorZClusterToleranceNotSupported = AsResult(0x80041986);

}  // namespace morvath
