#pragma once

#include "morvath/platform/com/guid.h"

// The types of the relationships between catalog items, as stored in KIV_ItemRelationshipTypes:
// one for each value of qeltWorkspaceItemRelationshipType, in the order of the values.

namespace morvath {

inline constexpr GUID kItemInFolderRelationship = "{DC78F1AB-34E4-43AC-BA47-1C4EABD0E7C7}"_guid;
inline constexpr GUID kDatasetInFeatureDatasetRelationship =
    "{A1633A59-46BA-4448-8706-D8ABE2B2B02E}"_guid;
inline constexpr GUID kFeatureClassInTopologyRelationship =
    "{D088B110-190B-4229-BDF7-89FDDD14D1EA}"_guid;
inline constexpr GUID kFeatureClassInGeometricNetworkRelationship =
    "{DC739A70-9B71-41E8-868C-008CF46F16D7}"_guid;
inline constexpr GUID kFeatureClassInNetworkDatasetRelationship =
    "{B32B8563-0B96-4D32-92C4-086423AE9962}"_guid;
inline constexpr GUID kOther5Relationship = "{0D10B3A7-2F64-45E6-B7AC-2FC27BF2133C}"_guid;
inline constexpr GUID kOther6Relationship = "{FC9C49D0-F77D-46B2-A69D-18E013CABFC6}"_guid;
inline constexpr GUID kOther7Relationship = "{5DD0C1AF-CB3D-4FEA-8C51-CB3BA8D77CDB}"_guid;
inline constexpr GUID kDatasetsRelatedThroughRelationship =
    "{725BADAB-3452-491B-A795-55F32D67229C}"_guid;
inline constexpr GUID kOther9Relationship = "{E79B44E3-F833-4B12-90A1-364EC4DDC43E}"_guid;
inline constexpr GUID kDomainInDatasetRelationship = "{17E08ADB-2B31-4DCD-8FDD-DF529E88F843}"_guid;
inline constexpr GUID kReplicaDatasetInReplicaRelationship =
    "{8DB31AF1-DF7C-4632-AA10-3CC44B0C6914}"_guid;
inline constexpr GUID kDatasetInReplicaDatasetRelationship =
    "{D022DE33-45BD-424C-88BF-5B1B6B957BD3}"_guid;
inline constexpr GUID kControllerMember13Relationship =
    "{55D2F4DC-CB17-4E32-A8C7-47591E8C71DE}"_guid;
inline constexpr GUID kFeatureClassInParcelFabricRelationship =
    "{583A5BAA-3551-41AE-8AA8-1185719F3889}"_guid;
inline constexpr GUID kTableInParcelFabricRelationship =
    "{5F9085E0-788F-4354-AE3C-34C83A7EA784}"_guid;
inline constexpr GUID kControllerMember16Relationship =
    "{908A4670-1111-48C6-8269-134FDD3FE617}"_guid;
inline constexpr GUID kSyncDatasetInSyncReplicaRelationship =
    "{CC28387C-441F-4D7C-A802-41A160317FE0}"_guid;
inline constexpr GUID kDatasetInSyncDatasetRelationship =
    "{79CC71C8-B7D9-4141-9014-B6373E236ABB}"_guid;
inline constexpr GUID kFeatureClassInUtilityNetworkRelationship =
    "{95C22AFD-AA36-431D-B195-1779A256C6B2}"_guid;
inline constexpr GUID kTableInUtilityNetworkRelationship =
    "{CCD6E1C9-9238-40D4-843F-C5DAFD3D2BDE}"_guid;
inline constexpr GUID kFeatureClassInParcelDatasetRelationship =
    "{74DAC6C1-A6F2-4603-88A8-D09BCCFDCF21}"_guid;
inline constexpr GUID kTableInParcelDatasetRelationship =
    "{7D2A7A69-ABD8-4AA7-AC08-9E4DDB86289E}"_guid;
inline constexpr GUID kFeatureClassInLocationReferencingRelationship =
    "{20D1F656-14BA-44CB-9A60-58D2D44F7A83}"_guid;
inline constexpr GUID kTableInLocationReferencingRelationship =
    "{6EEDDDCE-64F9-4549-BAAD-F05A36C205ED}"_guid;
inline constexpr GUID kFeatureClassInTraceNetworkRelationship =
    "{94CD4FC6-307E-430B-A883-5FE68CF19AE8}"_guid;
inline constexpr GUID kTableInTraceNetworkRelationship =
    "{FB166A8C-C09C-4121-9FA7-CB73406E2944}"_guid;

}  // namespace morvath
