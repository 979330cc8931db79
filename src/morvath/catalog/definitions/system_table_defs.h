#pragma once

#include <cstdint>

#include "morvath/catalog/definitions/table_def.h"

namespace morvath {

inline constexpr int32_t c_numKivSystemTableDefs = 40;

/// Which system tables each release has, for the storage modules that create them. A release older
/// than an entry's first may hold an older form of that table.
extern const TableDefEx c_kivSystemTableDefs[c_numKivSystemTableDefs];

// The older schema form.
extern const TableDef s_tblRelease;
extern const TableDef s_tblFeatureDatasets;
extern const TableDef s_tblObjectClasses;
extern const TableDef s_tblFeatureClasses;
extern const TableDef s_tblFieldInfo;
extern const TableDef s_tblRelationshipClasses;
extern const TableDef s_tblGeomNetworks;
extern const TableDef s_tblNetworks;
extern const TableDef s_tblNetClasses;
extern const TableDef s_tblNetWeights;
extern const TableDef s_tblNetWeightAsocs;
extern const TableDef s_tblValidationRules;
extern const TableDef s_tblAttributeRules;
extern const TableDef s_tblRelationshipRules;
extern const TableDef s_tblEdgeConnRules;
extern const TableDef s_tblJnConnRules;
extern const TableDef s_tblTopologies;
extern const TableDef s_tblTopologyRules;
extern const TableDef s_tblTopologyClasses;
extern const TableDef s_tblDefaultValues;
extern const TableDef s_tblSubtypes;
extern const TableDef s_tblDomains;
extern const TableDef s_tblRangeDomains;
extern const TableDef s_tblCodedValueDomains;
extern const TableDef s_tblUserMetadata;
extern const TableDef s_tblExtensions;
extern const TableDef s_tblAnnoSymbols;
extern const TableDef s_tblReplicas;
extern const TableDef s_tblReplicasEx;
extern const TableDef s_tblReplicaDatasets;
extern const TableDef s_tblToolboxes90;
extern const TableDef s_tblToolboxes;
extern const TableDef s_tblRasterCatalogs;
extern const TableDef s_tblNetDatasets;
extern const TableDef s_tblExtensionDatasets;

// The item catalog.
extern const TableDef s_tblCatalogItems;
extern const TableDef s_tblCatalogItemTypes;
extern const TableDef s_tblCatalogRelationships;
extern const TableDef s_tblCatalogRelationshipTypes;

// In either form. The name of a validation error table is a template for its kind of geometry.
extern const TableDef s_tblReplicaLog;
extern const TableDef s_tblDataVettorValidationErrorTable;
extern const TableDef s_tblValidationErrorTable;
extern const TableDef s_tblTerrainClasses;
extern const TableDef s_tblTerrains;
extern const TableDef s_tblTerrainZTolerances;
extern const TableDef s_tblReleaseInfo;
extern const TableDef s_tblServiceItems;

}  // namespace morvath
