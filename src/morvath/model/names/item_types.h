#pragma once

#include "morvath/platform/com/guid.h"

// The types of the items of the catalog, as stored in KIV_ItemTypes.

namespace morvath {

inline constexpr GUID kFolderItemType = "{F3783E6F-65CA-4514-8315-CE3985DAD3B1}"_guid;
inline constexpr GUID kWorkspaceItemType = "{C673FE0F-7280-404F-8532-20755DD8FC06}"_guid;
inline constexpr GUID kFeatureDatasetItemType = "{74737149-DCB5-4257-8904-B9724E32A530}"_guid;
inline constexpr GUID kFeatureClassItemType = "{70737809-852C-4A03-9E22-2CECEA5B9BFA}"_guid;
inline constexpr GUID kGeometricNetworkItemType = "{73718A66-AFB9-4B88-A551-CFFA0AE12620}"_guid;
inline constexpr GUID kTopologyItemType = "{767152D3-ED66-4325-8774-420D46674E07}"_guid;
inline constexpr GUID kTableItemType = "{CD06BC3B-789D-4C51-AAFA-A467912B8965}"_guid;
inline constexpr GUID kRelationshipClassItemType = "{B606A7E1-FA5B-439C-849C-6E9C2481537B}"_guid;
inline constexpr GUID kRasterDatasetItemType = "{5ED667A3-9CA9-44A2-8029-D95BF23704B9}"_guid;
inline constexpr GUID kRasterCatalogItemType = "{35B601F7-45CE-4AFF-ADB7-7702D3839B12}"_guid;
inline constexpr GUID kToolboxItemType = "{DB1B697A-3BB6-426A-98A2-6EE7A4C6AED3}"_guid;
inline constexpr GUID kNetworkDatasetItemType = "{7771FC7D-A38B-4FD3-8225-639D17E9A131}"_guid;
inline constexpr GUID kCadastralFabricItemType = "{A3803369-5FC2-4963-BAE0-13EFFC09DD73}"_guid;
inline constexpr GUID kMosaicDatasetItemType = "{F8413DCB-2248-4935-BFE9-315F397E5110}"_guid;
inline constexpr GUID kUtilityNetworkItemType = "{37672BD2-B9F3-48C1-89B5-8C43BBBB6D57}"_guid;
inline constexpr GUID kParcelDatasetItemType = "{EBEEE2C9-FA73-4BED-AC7D-AEE7D68AFC80}"_guid;
inline constexpr GUID kLocationReferencingItemType = "{CC53CC54-4CCA-43B7-9A9B-64DC59C999BD}"_guid;
inline constexpr GUID kTraceNetworkItemType = "{60EA40CF-2667-45E2-BDFF-7F6892538FE8}"_guid;
inline constexpr GUID kRangeDomainItemType = "{C29DA988-8C3E-45F7-8B5C-18E51EE7BEB4}"_guid;
inline constexpr GUID kCodedValueDomainItemType = "{8C368B12-A12E-4C7E-9638-C9C64E69E98F}"_guid;
inline constexpr GUID kReplicaItemType = "{4ED4A58E-621F-4043-95ED-850FBA45FCBC}"_guid;
inline constexpr GUID kReplicaDatasetItemType = "{D98421EB-D582-4713-9484-43304D0810F6}"_guid;
inline constexpr GUID kSyncReplicaItemType = "{5B966567-FB87-4DDE-938B-B4B37423539D}"_guid;
inline constexpr GUID kSyncReplicaDatasetItemType = "{D86502F9-9758-45C6-9D23-6DD1A0107B47}"_guid;
inline constexpr GUID kWorkspaceExtensionItemType = "{DC9EF677-1AA3-45A7-8ACD-303A5202D0DC}"_guid;
/// The item type of qeltWITOther30.
inline constexpr GUID kOther30ItemType = "{DC64B6E4-DC0F-43BD-B4F5-F22385DCF055}"_guid;
/// Items of this type are not shown as workspace items.
inline constexpr GUID kInternalItemType = "{8FFAB18E-7B0B-4E16-9637-CFD9D2FB625C}"_guid;

// The item types of the dataset types that are known only by their number.
inline constexpr GUID kExtension20ItemType = "{76357537-3364-48AF-A4BE-783C7C28B5CB}"_guid;
inline constexpr GUID kExtension21ItemType = "{A300008D-0CEA-4F6A-9DFA-46AF829A3DF2}"_guid;
inline constexpr GUID kExtension25ItemType = "{787BEA35-4A86-494F-BB48-500B96145B58}"_guid;
inline constexpr GUID kExtension35ItemType = "{2D0BFE5D-66C0-4536-8534-B9C50771AAE4}"_guid;
inline constexpr GUID kExtension37ItemType = "{4945A015-D612-448D-AE82-24CEB89508AE}"_guid;

// Parent types. No item is of one of them, and a search for one finds the items of its children.
inline constexpr GUID kDatasetItemType = "{28DA9E89-FF80-4D6D-8926-4EE2B161677D}"_guid;
/// Any table or feature class.
inline constexpr GUID kAbstractTableItemType = "{D4912162-3413-476E-9DA4-2AEFBBC16939}"_guid;
inline constexpr GUID kMosaicParentItemType = "{77292603-930F-475D-AE4F-B8970F42F394}"_guid;
inline constexpr GUID kDomainItemType = "{8637F1ED-8C04-4866-A44A-1CB8288B3C63}"_guid;

// Not a type: the container to which items that have no place in the folders are added.
inline constexpr GUID kPathlessContainerId = "{FB457B95-ECDD-42C4-8553-92DE2A5253DB}"_guid;

}  // namespace morvath
