#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

/// The component category whose classes every workspace loads as extensions.
inline constexpr GUID kWorkspaceExtensionCategory = "{DA10C1C7-09A3-11D4-9FAA-00C04F6BDF0C}"_guid;
inline constexpr GUID kWorkspaceExtensionSiteClass = "{DA10C1C6-09A3-11D4-9FAA-00C04F6BDF0C}"_guid;
inline constexpr GUID kTopologyWorkspaceExtensionClass =
    "{8C690139-67BE-4B5F-86D7-B73474DB26D0}"_guid;
inline constexpr GUID kCatalogDatasetWorkspaceExtensionClass =
    "{28B74EF5-F737-4E4B-9BDE-105E8D274A13}"_guid;
inline constexpr GUID kToolboxWorkspaceExtensionClass =
    "{4F3ACFF5-E59F-404E-99DB-5DB5D24115F4}"_guid;
/// Supplies further dataset names at the top level of a workspace.
inline constexpr GUID kTopLevelNamesWorkspaceExtensionClass =
    "{413C86B6-1326-42AC-B6AB-9B31A8C2DA18}"_guid;

// The dataset extensions, one for each type of dataset that they serve.
inline constexpr GUID kNetworkDatasetExtensionClass = "{4C1B151C-48C3-46C5-AB57-E6B941A1D00A}"_guid;
inline constexpr GUID kCadastralFabricExtensionClass =
    "{BE58E469-F14D-49C6-8080-0B027271EF91}"_guid;
inline constexpr GUID kMosaicDatasetExtensionClass = "{4FC3B53D-CA2C-47FB-BEB0-B3EBCD3D68F5}"_guid;
inline constexpr GUID kParcelDatasetExtensionClass = "{F112B66B-E5C1-4CC7-AE2F-42E84C8D458B}"_guid;
inline constexpr GUID kUtilityNetworkExtensionClass = "{A8644C48-EC8A-4A66-81A7-ADF0061F0978}"_guid;
inline constexpr GUID kTraceNetworkExtensionClass = "{E03F9CD9-9C01-4FE1-8224-F53D4E65DAB8}"_guid;
inline constexpr GUID kExtension20Class = "{D472BD51-30DC-4E57-A5F6-469E92D934B3}"_guid;
inline constexpr GUID kExtension21Class = "{FD05270A-8E0B-4823-9DEE-F149347C32B6}"_guid;
inline constexpr GUID kLocationReferencingClass = "{B4411997-5AD2-4435-8F46-5A38D2C39B1A}"_guid;

/// The network extension's object that answers INetworkSideClassTest.
inline constexpr GUID kNetworkSideClassTestClass = "{2A256369-A2B7-48A3-AAFE-EFDAE2B0036F}"_guid;

}  // namespace morvath
