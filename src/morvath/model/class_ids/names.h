/*
 * Lists the class ids of name objects, which stand for datasets and other items of a workspace,
 * together with the enumerator and mappings that work on names. A name has a different id from the
 * thing it names: a topology is kTopologyClass in datasets.h, while its name is kTopologyNameClass
 * here. Choosing the wrong one still compiles, because both are plain GUID constants.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kWorkspaceNameClass = "{5A350011-E371-11D1-AA82-00C04FA33A15}"_guid;
// This id and the next are consecutive: the first group ends in CF here and in D0 for a feature
// class name, one higher in hexadecimal. The other groups are the same.
inline constexpr GUID kFeatureDatasetNameClass = "{198846CF-CA42-11D1-AA7C-00C04FA33A15}"_guid;
inline constexpr GUID kFeatureClassNameClass = "{198846D0-CA42-11D1-AA7C-00C04FA33A15}"_guid;
inline constexpr GUID kTableNameClass = "{06783DB1-E5EE-11D1-B0A2-0000F8780820}"_guid;
// Here "Class" occurs twice because the thing named is itself a relationship class. The class
// without "Name" in the middle is a different object.
inline constexpr GUID kRelationshipClassNameClass = "{311C2EE1-DA65-11D2-8A54-000000000000}"_guid;
inline constexpr GUID kGeometricNetworkNameClass = "{F452B4D2-9A95-11D2-AACF-00C04FA37B82}"_guid;
inline constexpr GUID kTopologyNameClass = "{9FCA50EC-C413-440C-B453-49A591440096}"_guid;
inline constexpr GUID kRasterDatasetNameClass = "{75BCE6E2-8AF5-478E-8892-FA45CA50AF4D}"_guid;
inline constexpr GUID kRasterBandNameClass = "{BC25E113-168B-11D2-8D25-0000F8780535}"_guid;
inline constexpr GUID kRasterCatalogNameClass = "{33FF62FC-D7D6-48E8-82D9-77C0AADBF5D1}"_guid;
inline constexpr GUID kMosaicDatasetNameClass = "{5CD5BB6D-6549-429E-80F4-0DD4731198D1}"_guid;
inline constexpr GUID kTinNameClass = "{5F13F416-42BC-11D2-A569-0000F8774F0F}"_guid;
inline constexpr GUID kCadDrawingNameClass = "{D4224309-A5CB-11D2-9B10-00C04FA33299}"_guid;
inline constexpr GUID kToolboxNameClass = "{FDF8DEB2-EB91-479D-A410-854BA8EF6349}"_guid;
inline constexpr GUID kToolNameClass = "{17E32382-8D63-4438-BBAF-D3C3A66918B0}"_guid;
// Several names from here on belong to dataset types whose extension ids are in extensions.h. For
// this one the extension is kNetworkDatasetExtensionClass.
inline constexpr GUID kNetworkDatasetNameClass = "{8167FE6A-E992-4ECB-B6AE-E5DFE4655247}"_guid;
inline constexpr GUID kCadastralFabricNameClass = "{5C947220-FFB5-4E71-A059-AF201AE081A6}"_guid;
inline constexpr GUID kUtilityNetworkNameClass = "{CD83A27B-6B4E-4304-AFAA-0059C4BB4B4E}"_guid;
inline constexpr GUID kParcelDatasetNameClass = "{80A8C846-B5B6-4473-967D-234ABA5F833C}"_guid;
inline constexpr GUID kLocationReferencingNameClass = "{C52C4000-5009-4303-9286-3899C484305F}"_guid;
inline constexpr GUID kTraceNetworkNameClass = "{E5ADB492-4157-4573-8D48-0A235C23A9BD}"_guid;
inline constexpr GUID kNamesEnumeratorClass = "{27301BE1-6800-11D4-8155-00C04F686238}"_guid;
// One letter separates this constant from kNameMappingsClass, which has a different id.
inline constexpr GUID kNameMappingClass = "{4E047BF3-9B42-4009-8983-DDE44BBEDC24}"_guid;
inline constexpr GUID kNameMappingsClass = "{99343347-83C5-45E2-80FC-6F5514E90C74}"_guid;
/// The object model's generator of the name mappings of a cadastral fabric's parts.
inline constexpr GUID kFabricNameMappingGeneratorClass =
    "{2F7A5138-5BA8-474F-95CF-3666D573F67A}"_guid;
/// Strips the database and owner from a name inside a server.
inline constexpr GUID kServerNameParserClass = "{14D31324-EF5A-49CD-BB18-8F679E4829B1}"_guid;

// The names of the dataset types that are known only by their number.
inline constexpr GUID kExtension20NameClass = "{4CED9311-6566-44F6-B135-657D6F48143E}"_guid;
// The number ties a name id to its extension id: this one goes with kExtension21Class in
// extensions.h, as 20 goes with kExtension20Class.
inline constexpr GUID kExtension21NameClass = "{4E74AA22-A1B6-47D4-9914-20F8C6C2B699}"_guid;
inline constexpr GUID kExtension24NameClass = "{C24FFE64-88BE-11D3-9F66-00C04F6BDF06}"_guid;
inline constexpr GUID kExtension30NameClass = "{2029A994-9BC0-4094-A1C7-E5381869E4E3}"_guid;
inline constexpr GUID kExtension35NameClass = "{2D17C9EF-4818-4E0A-9B90-208582E2A5EC}"_guid;

}  // namespace morvath
