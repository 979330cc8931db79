#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kFileKIVWorkspaceFactoryClass = "{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"_guid;
inline constexpr GUID kEnterpriseWorkspaceFactoryClass =
    "{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}"_guid;
inline constexpr GUID kSqliteWorkspaceFactoryClass = "{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}"_guid;
/// Its workspaces take their path from the property DB_CONNECTION_PROPERTIES.
inline constexpr GUID kConnectionFileWorkspaceFactoryClass =
    "{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"_guid;
inline constexpr GUID kJetWorkspaceFactoryClass = "{DD48C96A-D92A-11D1-AA81-00C04FA33A15}"_guid;
inline constexpr GUID kShapefileWorkspaceFactoryClass =
    "{A06ADB96-D95C-11D1-AA81-00C04FA33A15}"_guid;
inline constexpr GUID kTextFileWorkspaceFactoryClass =
    "{72CE59EC-0BE8-11D4-AE03-00C04FA33A15}"_guid;
inline constexpr GUID kExcelWorkspaceFactoryClass = "{30F6F271-852B-4EE8-BD2D-099F51D6B238}"_guid;
inline constexpr GUID kSDCWorkspaceFactoryClass = "{34DAE34F-DBE2-409C-8F85-DDBB46138011}"_guid;
inline constexpr GUID kFeatureServiceWorkspaceFactoryClass =
    "{2057FE25-E199-4F2A-934F-063DAE799BDB}"_guid;
/// Its workspaces make the name objects of their datasets themselves.
inline constexpr GUID kSelfNamingWorkspaceFactoryClass =
    "{4C91D963-3390-11D2-8D25-0000F8780535}"_guid;
inline constexpr GUID kInMemoryWorkspaceFactoryClass =
    "{7F2BC55C-B902-43D0-A566-AA47EA9FDA2C}"_guid;
/// The workspace that the in-memory factory makes, as its stream names it.
inline constexpr GUID kInMemoryWorkspaceClass = "{083BD0CD-1A6E-4ED7-9195-9184A138CA24}"_guid;
inline constexpr GUID kWorkspacePropertyClass = "{2A07E8D8-309F-47F1-B9AE-C546ADD83A83}"_guid;
inline constexpr GUID kSchemaCacheManagerClass = "{2E145637-CE28-4BC1-820D-F0A8B58125D4}"_guid;
inline constexpr GUID kExtensionDatasetRecordClass = "{242926B4-52E2-4B6C-8AAE-4D2D74C79AAC}"_guid;
inline constexpr GUID kFeatureDatasetRecordClass = "{FD67871A-5709-4809-BD01-8C5709FA7BEF}"_guid;
inline constexpr GUID kObjectClassRecordClass = "{BBFE67AE-F023-4B9E-9E4A-BF54B38904C6}"_guid;
inline constexpr GUID kFeatureClassRecordClass = "{2167A6AC-E8A2-46FC-B5C2-B3E86E25ACD8}"_guid;
inline constexpr GUID kCatalogClass = "{282A0468-C7CC-40D3-B70F-8F661F90E525}"_guid;
inline constexpr GUID kCatalogItemClass = "{6DDFD531-95A5-44A8-B008-2B54C56F841D}"_guid;
inline constexpr GUID kCatalogItemRelationshipClass = "{0CD52E2D-CE53-4CD4-95D3-90072365721F}"_guid;
inline constexpr GUID kCatalogUpgraderClass = "{BA342DBB-D938-41CE-BA2D-8BDCED6CBDD0}"_guid;
inline constexpr GUID kWorkspaceItemClass = "{CEA60EFA-0644-4426-953F-4A10E91E1545}"_guid;
/// An empty list of workspace items, filled through IWorkspaceItemsEdit.
inline constexpr GUID kWorkspaceItemCollectionClass = "{326D5601-1FC6-4793-BE88-FD4D7CD3A5DC}"_guid;
inline constexpr GUID kWorkspaceItemRelationshipClass =
    "{9D0EF01F-5C90-4A4C-9279-5085D1BBF4A3}"_guid;
/// Compares a required version with that of this client.
inline constexpr GUID kClientVersionClass = "{48F71B4D-72CE-42AA-A45C-5C180F6E78E8}"_guid;

}  // namespace morvath
