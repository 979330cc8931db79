#pragma once

// The enumerations of the requests that a network service answers: repairs, checks, reconciling
// and association queries.

#include <cstdint>

namespace morvath {

/// What a network repair puts right.
enum qeltNetworkRepairType : int32_t {
  qeltNRTConnectivity = 1,
  qeltNRTPropsTable = 2,
  qeltNRTIndexFragmentation = 3,
};

/// A kind of update of the network index; -1 stands for all of them.
enum qeltIndexUpdateInfo : int32_t {
  qeltIUIAll = -1,
  qeltIUIInitialEnableTopology = 0,
  qeltIUIFullValidateTopology = 2,
  qeltIUIPartialValidateTopology = 4,
  qeltIUIEnableTopology = 6,
  qeltIUIDisableTopology = 8,
  qeltIUIIndexUpdate = 10,
  qeltIUIDefinitionModification = 11,
  qeltIUIUpdateIsConnected = 12,
};

/// What makes two edits of one feature a conflict.
enum qeltConflictDetectionType : int32_t {
  qeltCDTByObject = 0,
  qeltCDTByAttribute = 1,
};

/// Which side a conflict is resolved in favour of.
enum qeltConflictResolutionType : int32_t {
  qeltCRTFavorTargetVersion = 0,
  qeltCRTFavorEditVersion = 1,
};

/// How much of a conflict is reported.
enum qeltConflictReportingType : int32_t {
  qeltCRPTIds = 0,
  qeltCRPTIdsAndConflictAttributes = 1,
  qeltCRPTAllAttributes = 2,
};

/// What a network verification checks.
enum qeltNetworkVerificationType : int32_t {
  qeltNVTConnectivity = 1,
  qeltNVTPropsTable = 2,
  qeltNVTIndexFragmentation = 3,
  qeltNVTDuplicateElements = 4,
  qeltNVTAssociationEndpoints = 5,
  qeltNVTNonLocatable = 6,
};

/// How thoroughly a network topology is validated.
enum qeltNetworkValidationType : int32_t {
  qeltNVLTNormal = 1,
  qeltNVLTRebuild = 2,
  qeltNVLTForceRebuild = 3,
};

/// Which associations a query takes by their dirty mark.
enum qeltAssociationDirtyStatusFilter : int32_t {
  qeltADSFNone = 0,
  qeltADSFDirty = 1,
  qeltADSFNotDirty = 2,
};

/// Which associations a query takes by their error mark.
enum qeltAssociationErrorStatusFilter : int32_t {
  qeltAESFNone = 0,
  qeltAESFInError = 1,
  qeltAESFNotInError = 2,
};

/// The direction in which associations are followed.
enum qeltAssociationTraversalDirection : int32_t {
  qeltATDAscending = 0,
  qeltATDDescending = 1,
};

/// Which associations a traversal follows.
enum qeltAssociationTraversalType : int32_t {
  qeltATTUnspecified = 0,
  qeltATTDirtyAreaExpansion = 1,
  qeltATTFirstContainers = 2,
  qeltATTSpatialParents = 3,
  qeltATTTopContainers = 4,
  qeltATTErrorsNotModified = 5,
  qeltATTModifiedObjects = 6,
};

/// The form of a service response.
enum qeltServiceResponseFormat : int32_t {
  qeltSRFJson = 0,
  qeltSRFPbf = 1,
};

}  // namespace morvath
