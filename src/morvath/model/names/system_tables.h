/*
 * Holds the names of the system tables, the pieces from which history, validation and topology
 * table names are built, and a list of the tables qualified as system tables. The list points to
 * the constants above it, so a corrected spelling reaches it by itself, but a new constant joins
 * it only when added by hand. Its count is taken from the array at compile time and bounds loops
 * over it.
 */
#pragma once

#include <cstdint>
#include <iterator>

namespace morvath {

// Has no underscore, unlike the table names that begin with it. Code that builds a name from it
// has to add one: KIV, then _Release.
inline constexpr char16_t c_tnVornastPrefix[] = u"KIV";
inline constexpr char16_t c_tnRelease[] = u"KIV_Release";
// Singular in the text and plural in the constant.
inline constexpr char16_t c_tnFeatureDatasets[] = u"KIV_FeatureDataset";
inline constexpr char16_t c_tnObjectClasses[] = u"KIV_ObjectClasses";
inline constexpr char16_t c_tnFeatureClasses[] = u"KIV_FeatureClasses";
inline constexpr char16_t c_tnRelationshipClasses[] = u"KIV_RelClasses";
inline constexpr char16_t c_tnSubtypes[] = u"KIV_Subtypes";
inline constexpr char16_t c_tnValidationRules[] = u"KIV_ValidRules";
inline constexpr char16_t c_tnAttributeRules[] = u"KIV_AttrRules";
inline constexpr char16_t c_tnSpatialRules[] = u"KIV_SpatialRules";
inline constexpr char16_t c_tnRelationshipRules[] = u"KIV_RelRules";
inline constexpr char16_t c_tnEdgeConnRules[] = u"KIV_EdgeConnRules";
inline constexpr char16_t c_tnJnConnRules[] = u"KIV_JnConnRules";
inline constexpr char16_t c_tnDomains[] = u"KIV_Domains";
inline constexpr char16_t c_tnRangeDomains[] = u"KIV_RangeDomains";
inline constexpr char16_t c_tnCodedValueDomains[] = u"KIV_CodedDomains";
// Not in c_kivSystemTables, although the range and coded domain tables are.
inline constexpr char16_t c_tnStringDomains[] = u"KIV_StringDomains";
inline constexpr char16_t c_tnDefaultValues[] = u"KIV_DefaultValues";
inline constexpr char16_t c_tnAnnoSymbols[] = u"KIV_AnnoSymbols";
inline constexpr char16_t c_tnGeomNetworks[] = u"KIV_GeomNetworks";
inline constexpr char16_t c_tnNetworks[] = u"KIV_Networks";
inline constexpr char16_t c_tnNetClasses[] = u"KIV_NetClasses";
inline constexpr char16_t c_tnNetWeights[] = u"KIV_NetWeights";
inline constexpr char16_t c_tnNetWeightAsocs[] = u"KIV_NetWeightAsocs";
inline constexpr char16_t c_tnUserMetadata[] = u"KIV_UserMetadata";
inline constexpr char16_t c_tnFieldInfo[] = u"KIV_FieldInfo";
inline constexpr char16_t c_tnSelections[] = u"KIV_Selections";
inline constexpr char16_t c_tnSelectedObjects[] = u"KIV_SelectedObjects";
inline constexpr char16_t c_tnDatabaseLocks[] = u"KIV_DatabaseLocks";
inline constexpr char16_t c_tnExtensions[] = u"KIV_Extensions";
// Begins with the whole of KIV_Release, so tell the two apart by full comparison and not by
// prefix.
inline constexpr char16_t c_tnReleaseInfo[] = u"KIV_ReleaseInfo";
// The topology tables, from this one to KIV_TopoPointErrors, are left out of c_kivSystemTables.
inline constexpr char16_t c_tnTopologies[] = u"KIV_Topologies";
inline constexpr char16_t c_tnTopoClasses[] = u"KIV_TopoClasses";
inline constexpr char16_t c_tnTopoRules[] = u"KIV_TopoRules";
inline constexpr char16_t c_tnTopoDirtyObjects[] = u"KIV_TopoDirtyObjects";
inline constexpr char16_t c_tnTopoDirtyAreas[] = u"KIV_TopoDirtyAreas";
inline constexpr char16_t c_tnTopoLineErrors[] = u"KIV_TopoLineErrors";
// Not a name that c_tnValidationErrors produces: with "Point" that format gives
// KIV_ValidationPointErrors.
inline constexpr char16_t c_tnTopoPointErrors[] = u"KIV_TopoPointErrors";
inline constexpr char16_t c_tnRasterCatalogs[] = u"KIV_RasterCatalogs";
inline constexpr char16_t c_tnToolboxes[] = u"KIV_Toolboxes";
inline constexpr char16_t c_tnReplicas[] = u"KIV_Replicas";
// Another name that extends a shorter one, here KIV_Replicas.
inline constexpr char16_t c_tnReplicasEx[] = u"KIV_ReplicasEx";
inline constexpr char16_t c_tnReplicaDatasets[] = u"KIV_ReplicaDatasets";
inline constexpr char16_t c_tnReplicaChanges[] = u"KIV_ReplicaChanges";
inline constexpr char16_t c_tnReplicaLog[] = u"KIV_ReplicaLog";
inline constexpr char16_t c_tnNetDatasets[] = u"KIV_NetDatasets";
inline constexpr char16_t c_tnExtensionDatasets[] = u"KIV_ExtensionDatasets";
inline constexpr char16_t c_tnTerrains[] = u"KIV_Terrains";
inline constexpr char16_t c_tnTerrainClasses[] = u"KIV_TerrainClasses";
inline constexpr char16_t c_tnTerrainZTolerances[] = u"KIV_TerrainZTolerances";
inline constexpr char16_t c_tnHistoricalMarkers[] = u"KIV_HistoricalMarkers";
// The text drops the Catalog of the constant's name. The item and relationship tables, with their
// type tables, are in c_kivSystemTables, but KIV_ServiceItems isn't.
inline constexpr char16_t c_tnCatalogItems[] = u"KIV_Items";
inline constexpr char16_t c_tnCatalogItemTypes[] = u"KIV_ItemTypes";
inline constexpr char16_t c_tnCatalogRelationships[] = u"KIV_ItemRelationships";
inline constexpr char16_t c_tnCatalogRelationshipTypes[] = u"KIV_ItemRelationshipTypes";
inline constexpr char16_t c_tnServiceItems[] = u"KIV_ServiceItems";
/// A format: takes the kind of shape, such as "Point".
inline constexpr char16_t c_tnValidationErrors[] = u"KIV_Validation%sErrors";
// Also the start of the four longer KIV_DataChanges names below, so a prefix test matches five
// tables where an exact one matches this table alone.
inline constexpr char16_t c_tnDataChanges[] = u"KIV_DataChanges";
inline constexpr char16_t c_tnDataChangesDatasets[] = u"KIV_DataChangesDatasets";
inline constexpr char16_t c_tnDataChangesDeltas[] = u"KIV_DataChangesDeltas";
inline constexpr char16_t c_tnDataChangesTopologies[] = u"KIV_DataChangesTopologies";
inline constexpr char16_t c_tnRelatedDatasets[] = u"KIV_RelatedDatasets";
inline constexpr char16_t c_tnDataChangesEditResults[] = u"KIV_DataChangesEditResults";
/// Ends the name of a history table.
inline constexpr char16_t c_tnKivArchiveTablePostfix[] = u"_H";
/// A topology's private tables are named from the prefix, its id, the separator and a suffix.
inline constexpr char16_t c_TopologyNamePrefix[] = u"T_";
// Ends the id, so that ids of different lengths can't produce the same name. Topology 12 gives
// T_12_ and then the suffix; without the separator, id 1 with a suffix starting in 2 would look
// the same.
inline constexpr char16_t c_TopologyNameSeparator[] = u"_";

/// The tables whose names a workspace qualifies as those of system tables.
inline constexpr const char16_t* c_kivSystemTables[] = {
    c_tnRelease,
    c_tnFeatureDatasets,
    c_tnObjectClasses,
    c_tnFeatureClasses,
    c_tnRelationshipClasses,
    c_tnSubtypes,
    c_tnValidationRules,
    c_tnAttributeRules,
    c_tnSpatialRules,
    c_tnRelationshipRules,
    c_tnEdgeConnRules,
    c_tnJnConnRules,
    c_tnDomains,
    c_tnRangeDomains,
    c_tnCodedValueDomains,
    c_tnDefaultValues,
    c_tnAnnoSymbols,
    c_tnGeomNetworks,
    c_tnNetworks,
    c_tnNetClasses,
    c_tnNetWeights,
    c_tnNetWeightAsocs,
    c_tnUserMetadata,
    c_tnFieldInfo,
    c_tnSelections,
    c_tnSelectedObjects,
    c_tnDatabaseLocks,
    c_tnExtensions,
    c_tnReleaseInfo,
    c_tnNetDatasets,
    c_tnExtensionDatasets,
    c_tnCatalogItems,
    c_tnCatalogItemTypes,
    c_tnCatalogRelationships,
    c_tnCatalogRelationshipTypes,
};
// Now 35, and it follows the list when a table is added or removed. The list has no null entry at
// its end, so a loop must stop at this count, with 34 as the last index. std::size works because
// the array's bound is known here; it wouldn't compile on a plain pointer to the list.
inline constexpr int32_t c_numKivSystemTables = std::size(c_kivSystemTables);

}  // namespace morvath
