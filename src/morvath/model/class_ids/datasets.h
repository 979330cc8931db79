/*
 * Lists the class ids used for working with datasets: enumerators over them, subsets, geometric
 * networks and their helpers, and topologies. A dataset can have further ids elsewhere, for its
 * name in names.h and for its data element in data_elements.h, and these are not interchangeable.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kFeatureClassEnumeratorClass = "{ED598B0B-2736-420E-B72F-4328BA7FC06F}"_guid;
inline constexpr GUID kObjectClassEnumeratorClass = "{AB7B61F1-4ABE-464C-BE75-0FCA42C7226B}"_guid;
inline constexpr GUID kCompositeDatasetEnumeratorClass =
    "{2F037FDD-A92B-4B3A-84D0-B7BD6DCCB738}"_guid;
inline constexpr GUID kRelationshipClassSubsetsClass =
    "{7A9E91D6-781A-4B64-B79B-FA34E366F469}"_guid;
// Subsets have one id for each of three kinds: relationship classes above, geometric networks here
// and topologies below.
inline constexpr GUID kGeometricNetworkSubsetsClass = "{E097FE71-1602-489A-99E6-E4B53E520320}"_guid;
inline constexpr GUID kTopologySubsetsClass = "{8FEBFB81-C765-4FE9-8EB6-D0A8398E3793}"_guid;
/// Gathers the catalog items that a dataset holds.
inline constexpr GUID kItemInfoCollectorClass = "{5D98FBF0-5FB0-49C1-BE5B-92F5B2317262}"_guid;
inline constexpr GUID kCompositeSchemaLockEnumeratorClass =
    "{0185C91D-E6B9-4B1F-939B-44E2A4FA2C85}"_guid;
// The network itself. Its name is kGeometricNetworkNameClass and its data element is
// kDEGeometricNetworkClass.
inline constexpr GUID kGeometricNetworkClass = "{E30EADCA-5D47-11D1-AE5F-0000F80372B4}"_guid;
/// The network module's INetworkUtilities.
inline constexpr GUID kNetworkUtilitiesClass = "{26EEAEE1-91F6-4BC2-AD32-8BB2F7C525E0}"_guid;
inline constexpr GUID kNetworkWeightClass = "{3EBBE031-557D-11D1-B254-0000F878229E}"_guid;
inline constexpr GUID kNetworkWorkspaceClass = "{1F07A0B0-2E14-11D1-B24E-0000F878229E}"_guid;
inline constexpr GUID kNetworkDeletionCheckerClass = "{29A8B4EA-15E9-413C-A9C1-4835C511F293}"_guid;
inline constexpr GUID kAssetGroupClass = "{23677019-C78F-458C-8F03-914265E99647}"_guid;
inline constexpr GUID kAssetTypeClass = "{35876376-C452-4C34-838C-DCF14A1E3AEC}"_guid;
/// An association of a utility network as an object to be shown; the network module makes it.
inline constexpr GUID kUtilityNetworkAssociationClass =
    "{8E46B9CC-E36D-4018-B1C3-90215F8415B0}"_guid;
// This is the topology itself; kTopologySubsetsClass above and kTopologyNameClass in names.h are
// different classes.
inline constexpr GUID kTopologyClass = "{AB456700-E5B2-482B-B935-2911BCD94567}"_guid;
inline constexpr GUID kClusterToleranceCalculatorClass =
    "{D35A2F40-2BB4-4785-A05F-22C54FB65129}"_guid;

}  // namespace morvath
