#pragma once

#include <cstdint>

namespace morvath {

/// The kind of a dataset.
enum qeltDatasetType : int32_t {
  qeltDTNone = -1,  ///< no dataset kind, or not known
  qeltDTAny = 1,
  qeltDTContainer = 2,  ///< the workspace itself
  qeltDTGeo = 3,
  qeltDTFeatureDataset = 4,
  qeltDTFeatureClass = 5,
  qeltDTPlanarGraph = 6,
  qeltDTGeometricNetwork = 7,
  qeltDTTopology = 8,
  qeltDTText = 9,
  qeltDTTable = 10,
  qeltDTRelationshipClass = 11,
  qeltDTRasterDataset = 12,
  qeltDTRasterBand = 13,
  qeltDTTin = 14,
  qeltDTCadDrawing = 15,
  qeltDTRasterCatalog = 16,
  qeltDTToolbox = 17,
  qeltDTTool = 18,
  qeltDTNetworkDataset = 19,
  qeltDTCadastralFabric = 22,
  qeltDTMosaicDataset = 29,
  qeltDTUtilityNetwork = 33,
  qeltDTParcelDataset = 38,
  qeltDTBIMFile = 41,
  qeltDTLocationReferencing = 42,
  qeltDTTraceNetwork = 43,

  // Kinds that dataset extensions serve, and that this library knows only by their number.
  qeltDTExtension20 = 20,
  qeltDTExtension21 = 21,
  qeltDTExtension24 = 24,
  qeltDTExtension25 = 25,
  qeltDTExtension30 = 30,
  qeltDTExtension35 = 35,
  qeltDTExtension36 = 36,
  qeltDTExtension37 = 37,
};

/// What the features of a feature class are, beyond a shape with attributes.
enum qeltFeatureType : int32_t {
  qeltFTNone = 0,  ///< not a feature class
  qeltFTSimple = 1,
  qeltFTSimpleJunction = 7,
  qeltFTSimpleEdge = 8,
  qeltFTComplexJunction = 9,
  qeltFTComplexEdge = 10,
  qeltFTAnnotation = 11,
  qeltFTRasterCatalogItem = 14,
};

/// Where a workspace keeps its data.
enum qeltWorkspaceType : int32_t {
  qeltFileSystemWorkspace = 0,
  qeltLocalDatabaseWorkspace = 1,
  qeltRemoteDatabaseWorkspace = 2,
};

/// The group within which a workspace property is numbered.
enum qeltWorkspacePropertyGroupType : int32_t {
  qeltWorkspacePropertyGroup = 1,
};

/// How the file behind a dataset may be accessed.
enum qeltDatasetFileStatAccessMode : int32_t {
  qeltDatasetFileStatAccessDefault = 0,
};

/// When a dataset's metadata is brought up to date. Passed through to the workspace.
enum qeltMetadataSyncAction : int32_t {
  qeltMSADefault = 0,
};

/// What becomes of a line or polygon feature that is split.
enum qeltSplitModel : int32_t {
  qeltSMUpdateInsert = 1,  ///< the feature keeps one piece, and the others are inserted
  qeltSMDeleteInsert = 2,  ///< the feature is deleted, and every piece is inserted
};

}  // namespace morvath
