/*
 * Lists the class ids of data elements, of the records that go with them, and of the parts that
 * make up a utility or trace network. The ids are compile-time constants, so they can be compared
 * or passed on without any set-up at run time. Several things described here also have an id in
 * another header of this directory, such as a domain or a field group. The two ids differ, and the
 * one chosen decides which class is meant.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kDEWorkspaceClass = "{2127AF36-CAE1-427E-B1A8-BF0F1AD19F6E}"_guid;
inline constexpr GUID kDETableClass = "{9C8405DB-BB87-4BD6-932D-7FFB35B04BA0}"_guid;
// The first "Class" belongs to the feature class being described and the last is the suffix that
// these constants share. The same doubling appears in kDERelationshipClassClass, while
// kDETableClass needs it only once. Dropping one "Class" gives a name close to kFeatureClass in
// rows.h, which is the id of a row.
inline constexpr GUID kDEFeatureClassClass = "{00BB7F40-3E51-4864-A66C-7F0C8EE9A842}"_guid;
inline constexpr GUID kDERelationshipClassClass = "{D41F5487-6B16-42FD-AB61-63A55B519B71}"_guid;
inline constexpr GUID kDERasterCatalogClass = "{80207192-7CE8-4D06-9542-763E78518FFB}"_guid;
inline constexpr GUID kDEGeometricNetworkClass = "{FE68BA8C-935D-4F6F-80D5-7957F8DBEFDF}"_guid;
inline constexpr GUID kDETopologyClass = "{ACC4637D-D5E0-47D5-ABCD-9F25AB326E6F}"_guid;
inline constexpr GUID kDEToolboxClass = "{8CD1029A-0B56-436B-B4A6-8F9360CD63D9}"_guid;
/// The data element of the datasets of kTopLevelNamesWorkspaceExtensionClass.
inline constexpr GUID kDETopLevelDatasetClass = "{69175164-88EB-446D-8291-AAF0ACA3E9D8}"_guid;
inline constexpr GUID kDEBrowseOptionsClass = "{0592F426-4F2C-4016-ADC7-0A84ED2E1BC0}"_guid;
inline constexpr GUID kDataElementMapperClass = "{33A0A35C-4DDA-431B-878A-21761C3A353D}"_guid;
// Not the same id as kRangeDomainClass in schema.h. The coded value domain is doubled in the same
// way, so a comparison against one header's ids does not match an object that reports the other's.
inline constexpr GUID kGPRangeDomainClass = "{2BFAEDBF-D251-452F-B39D-5C7A9D318478}"_guid;
inline constexpr GUID kGPCodedValueDomainClass = "{83B0AAE8-01AC-4C74-949C-DCB8C2BBD629}"_guid;
inline constexpr GUID kGPSubtypeClass = "{741B5302-2917-4AAB-952A-DF5F0E019EB6}"_guid;
/// What a subtype says of one field.
inline constexpr GUID kGPSubtypeFieldInfoClass = "{F5351B60-2A69-4789-B36C-672FF6297718}"_guid;
inline constexpr GUID kGPFieldInfoExClass = "{4BC6F3FB-4666-425D-BBB5-F09BE77A4E5E}"_guid;
// Scripted rules use this id. The rule that ties a field to a domain is kAttributeRuleClass in
// schema.h, despite the similar name.
inline constexpr GUID kGPAttributeRuleClass = "{58C03C3B-853D-454F-8EE3-ADED64752CF5}"_guid;
inline constexpr GUID kGPTopologyMembershipClass = "{5DA78FF6-546B-4AF0-84B8-50B68484D9D5}"_guid;
/// The definition of a registered workspace extension.
inline constexpr GUID kGPWorkspaceExtensionClass = "{8B233DBE-0591-459B-BFD1-468D2DB5267D}"_guid;
inline constexpr GUID kDEFolderClass = "{36008B82-6C8F-446B-BEA9-7A9A435ED24C}"_guid;
// A feature dataset and a feature class have separate data element ids, so code that handles both
// has to test for both.
inline constexpr GUID kDEFeatureDatasetClass = "{89493EAD-8BBB-45D2-ADD3-AD514F66B627}"_guid;
inline constexpr GUID kDERasterDatasetClass = "{0C59BAAE-288E-45B0-9695-68D99111A739}"_guid;
inline constexpr GUID kRelationshipClassKeyClass = "{4DE172C1-FDE5-4CA7-9AE5-572D645BCF07}"_guid;
// Differs from kFieldGroupClass in schema.h, as the domain ids above differ from theirs.
inline constexpr GUID kGPFieldGroupClass = "{D17D07A0-CB1B-4DD0-AAD1-AEEABA58B325}"_guid;
// Membership has no id common to its kinds. Topology has kGPTopologyMembershipClass above, and
// geometric networks, network datasets, utility networks, trace networks and parcel datasets have
// their own ids here, so code that branches on the kind needs six cases.
inline constexpr GUID kGPGeometricNetworkMembershipClass =
    "{C2AEE887-702F-495E-B04A-4FFA08C007EC}"_guid;
inline constexpr GUID kGPNetworkDatasetMembershipClass =
    "{0F508ABC-DA5F-42DB-A640-01EA8E7E0985}"_guid;
inline constexpr GUID kGPUtilityNetworkMembershipClass =
    "{1BB53EA8-69AC-4119-8BAC-12E9F8C1D986}"_guid;
inline constexpr GUID kGPTraceNetworkMembershipClass =
    "{1A3491B4-C5B6-4C41-BA85-0E9ED967960C}"_guid;
inline constexpr GUID kGPParcelDatasetMembershipClass =
    "{C7701634-4A5C-4DF0-B1F3-76C68EBE8165}"_guid;

// The info records that go with the data elements of each kind.
inline constexpr GUID kTableInfoClass = "{3D44C434-B67C-4FD0-A7C9-A20685AB6795}"_guid;
// The four info ids match four data elements above: table, feature class, relationship class and
// raster catalog. Keep the pairs together when choosing an id, since nothing in the type GUID
// stops one kind being passed for another.
inline constexpr GUID kFeatureClassInfoClass = "{A735FC17-D50D-4D63-AA98-45E7C598CEC3}"_guid;
inline constexpr GUID kRelationshipClassInfoClass = "{3128F0B6-517E-4AA3-A222-20441F2CB302}"_guid;
inline constexpr GUID kRasterCatalogInfoClass = "{6B445CE3-EB63-4296-9A11-E6E1D1C05200}"_guid;

// The data element of a utility or trace network and its parts.
inline constexpr GUID kDEUtilityNetworkClass = "{C917F5FC-2CB7-464C-95FA-C171EE5D6F51}"_guid;
// Trace networks have their own top-level id, but the parts that follow are listed once for both
// kinds of network.
inline constexpr GUID kDETraceNetworkClass = "{FB50AC44-8628-41B2-B9D1-4A966BAAE224}"_guid;
inline constexpr GUID kNetworkSourceElementClass = "{69E4A0A4-E144-466E-9493-846A88FA0325}"_guid;
inline constexpr GUID kDomainNetworkClass = "{E8C462A3-689B-41C2-89F4-24A2A44C193C}"_guid;
inline constexpr GUID kTierGroupClass = "{459188FE-A4B5-415B-A452-766EE5E3531F}"_guid;
inline constexpr GUID kNetworkCategoryClass = "{6D06520C-0A18-43DB-8FB7-B9CC97B005DD}"_guid;
// kTierClass, kTierGroupClass and kTierAssetGroupClass are three different ids with similar names.
// All have the type GUID, so the compiler accepts any of them in place of another.
inline constexpr GUID kTierClass = "{6BBC91D0-A9AF-477A-96CA-70500B5DF288}"_guid;
inline constexpr GUID kTierAssetGroupClass = "{13EED76D-DA65-485B-99E8-593882EE5ACE}"_guid;
inline constexpr GUID kTraceConfigurationClass = "{A3E1EA1E-CF85-4A63-B525-3DE64A4CBD6D}"_guid;
inline constexpr GUID kNetworkAttributeConditionClass =
    "{2DFCA4D4-53AF-4DD0-A3DE-1F96A71094D4}"_guid;
inline constexpr GUID kFunctionBarrierClass = "{F667EA67-4484-4398-ADE3-C54ABD2A6354}"_guid;
inline constexpr GUID kTraceFunctionClass = "{07C79070-3209-42A8-971C-7F14F734C2FF}"_guid;
inline constexpr GUID kTraceOutputFilterClass = "{B207A195-B70D-424C-B941-A35BB5DB6158}"_guid;
inline constexpr GUID kTracePropagatorClass = "{EA2ADEF6-CBDB-46DB-AE4E-D00B00CF5308}"_guid;
// The configuration and the terminal itself, kTerminalClass, are separate classes.
inline constexpr GUID kTerminalConfigurationClass = "{148DFFA6-348A-42F3-8EDA-FD8054AC00FC}"_guid;
inline constexpr GUID kTerminalClass = "{CFAA900D-7893-475E-BAFA-252C4F3458CC}"_guid;
inline constexpr GUID kValidConfigurationPathClass = "{0D12B0D3-1266-466D-9F58-6DCF35915235}"_guid;
inline constexpr GUID kUtilityNetworkAttributeClass = "{2E1F4D61-B3EC-4302-AA3B-38E5CBEE2A7A}"_guid;
inline constexpr GUID kUtilityNetworkAssignmentClass =
    "{BB1EC43D-C288-4BBE-B34E-8D8A8E3CF095}"_guid;
inline constexpr GUID kNetworkFieldEvaluatorClass = "{0080EBB1-4D74-44DD-B1A5-7B549BE62B3A}"_guid;

}  // namespace morvath
