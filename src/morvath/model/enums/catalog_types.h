#pragma once

#include <cstdint>

namespace morvath {

/// A system table whose rows a workspace can cache.
enum qeltVornastSystemTable : int32_t {
  qeltSystemTableFeatureDataset = 0,
  qeltSystemTableObjectClasses = 1,
  qeltSystemTableFeatureClasses = 2,
  qeltSystemTableFieldInfo = 3,
  qeltSystemTableRelClasses = 4,
  qeltSystemTableValidRules = 5,
  qeltSystemTableRelRules = 6,
  qeltSystemTableTopologies = 7,
  qeltSystemTableTopoClasses = 8,
  qeltSystemTableTopoRules = 9,
  qeltSystemTableDefaultValues = 10,
  qeltSystemTableGeomNetworks = 11,
  qeltSystemTable12 = 12,  ///< cached for storage modules, never read here
  qeltSystemTableRasterCatalogs = 13,
  qeltSystemTableAttrRules = 14,
  qeltSystemTableEdgeConnRules = 15,
  qeltSystemTableJnConnRules = 16,
  qeltSystemTableSubtypes = 17,
  qeltSystemTableDomains = 18,
  qeltSystemTableRangeDomains = 19,
  qeltSystemTableCodedDomains = 20,
  qeltSystemTable21 = 21,  ///< never cached
  qeltSystemTableReplicas = 22,
  qeltSystemTableReplicaDatasets = 23,
  qeltSystemTableReplicasEx = 24,
  qeltSystemTable25 = 25,  ///< cached for storage modules, never read here
  qeltSystemTableNetworks = 26,
  qeltSystemTableExtensionDatasets = 27,
};

/// The kind of an item of a workspace. Up to 25 the numbers are those of qeltDatasetType.
enum qeltWorkspaceItemType : int32_t {
  qeltWITUnknown = -1,
  qeltWITFolder = 0,
  qeltWITWorkspace = 2,
  qeltWITFeatureDataset = 4,
  qeltWITFeatureClass = 5,
  qeltWITGeometricNetwork = 7,
  qeltWITTopology = 8,
  qeltWITTable = 10,
  qeltWITRelationshipClass = 11,
  qeltWITRasterDataset = 12,
  qeltWITRasterCatalog = 16,
  qeltWITToolbox = 17,
  qeltWITNetworkDataset = 19,
  qeltWITExtension20 = 20,
  qeltWITExtension21 = 21,
  qeltWITCadastralFabric = 22,
  qeltWITExtension25 = 25,
  qeltWITRangeDomain = 26,
  qeltWITCodedValueDomain = 27,
  qeltWITReplica = 28,
  qeltWITReplicaDataset = 29,
  qeltWITOther30 = 30,  ///< not a dataset, and made only by other modules
  qeltWITMosaicDataset = 31,
  qeltWITSyncReplica = 32,
  qeltWITSyncReplicaDataset = 33,
  qeltWITUtilityNetwork = 35,
  qeltWITParcelDataset = 36,
  qeltWITLocationReferencing = 37,
  qeltWITTraceNetwork = 38,
};

/// How two items of a workspace are related. The container is the origin.
enum qeltWorkspaceItemRelationshipType : int32_t {
  qeltWIRTUnknown = -1,
  qeltWIRTItemInFolder = 0,
  qeltWIRTDatasetInFeatureDataset = 1,
  qeltWIRTFeatureClassInTopology = 2,
  qeltWIRTFeatureClassInGeometricNetwork = 3,
  qeltWIRTFeatureClassInNetworkDataset = 4,
  qeltWIRTDatasetsRelatedThrough =
      8,                         ///< from a class to a relationship class that it takes part in
  qeltWIRTDomainInDataset = 10,  ///< from a class to a domain that it uses
  qeltWIRTReplicaDatasetInReplica = 11,
  qeltWIRTDatasetInReplicaDataset = 12,
  qeltWIRTSyncDatasetInSyncReplica = 17,
  qeltWIRTDatasetInSyncDataset = 18,
  qeltWIRTFeatureClassInUtilityNetwork = 19,
  qeltWIRTTableInUtilityNetwork = 20,
  qeltWIRTFeatureClassInParcelFabric = 14,
  qeltWIRTTableInParcelFabric = 15,
  qeltWIRTFeatureClassInParcelDataset = 21,
  qeltWIRTTableInParcelDataset = 22,
  qeltWIRTFeatureClassInLocationReferencing = 23,
  qeltWIRTTableInLocationReferencing = 24,
  qeltWIRTFeatureClassInTraceNetwork = 25,
  qeltWIRTTableInTraceNetwork = 26,

  // Memberships of a class in the controller dataset of some dataset extension.
  qeltWIRTControllerMember13 = 13,
  qeltWIRTControllerMember16 = 16,

  // Relationships that only other modules make.
  qeltWIRTOther5 = 5,
  qeltWIRTOther6 = 6,
  qeltWIRTOther7 = 7,
  qeltWIRTOther9 = 9,
};

/// The end of its relationships at which an item stands.
enum qeltWorkspaceItemRelationshipRole : int32_t {
  qeltWIRROrigin = 0,
  qeltWIRRDestination = 1,
  qeltWIRRAny = 2,
};

/// One of the tables of a link chart.
enum qeltLinkChartTable : int32_t {
  qeltLinkChartNodes = 0,
  qeltLinkChartLinks = 1,
  qeltLinkChartAggregatedNodes = 2,
  qeltLinkChartAggregatedLinks = 3,
};

}  // namespace morvath
