/*
 * Fixes the numbers of log entry codes, message severities, result transports and service
 * capabilities as unscoped enumerations over int32_t, so a value converts to an integer by itself
 * while an integer needs a cast to come back.
 */
#pragma once

#include <cstdint>

namespace morvath {

/// The code of an entry in the hosting server's log.
enum qeltVornAstServerMessageCode : int32_t {
  qeltServerMessageError = 102000,
  qeltServerMessageWarning = 102001,
  qeltServerMessageInfo = 102002,
  qeltServerMessageDebug = 102003,
  // The numbers 102004 and 102005 have no name here, so subtracting 102000 does not give a dense
  // index: this code lands on 6, not 4.
  qeltServerMessageSchemaLockFailed = 102006,
  qeltServerMessageSchemaCaching = 102007,
  qeltServerMessageSchemaCachesActivated = 102008,
  qeltServerMessageSchemaCachesDeactivated = 102009,
};

/// The severity of a logged message.
enum qeltJobMessageType : int32_t {
  qeltJobMessageInformative = 0,
  qeltJobMessageWarning = 1,
  qeltJobMessageError = 2,
  // Numeric order is not strictly order of severity: a test for values from qeltJobMessageError
  // upwards also takes in this one.
  qeltJobMessageEmpty = 3,
  qeltJobMessageAbort = 4,
};

/// Whether a result travels in the response or is fetched from a URL.
enum qeltTransportType : int32_t {
  // Numbering starts at 1, so a zero-initialised variable matches neither transport.
  qeltTransportTypeEmbedded = 1,
  qeltTransportTypeUrl = 2,
};

/// Something that a service says it supports.
enum qeltServerCapability : int32_t {
  // These are ordinals, not bits. Joining 1 and 2 with a bitwise or gives 3, which is
  // qeltServerSupportsFilterBarriers, not both capabilities.
  qeltServerSupportsAggregatedGeometryAsTraceResult = 1,
  qeltServerSupportsExportSubnetworkAssociations = 2,
  qeltServerSupportsFilterBarriers = 3,
  qeltServerSupportsQueryAssociations = 4,
  qeltServerSupportsIncludeUpToFirstSpatialContainer = 5,
  qeltServerSupportsJunctionEdgeAssociations = 6,
  qeltServerSupportsMidspanAssociations = 7,
  qeltServerSupportsTraverseAssociations = 8,
  qeltServerSupportsTopologyValidation = 9,
  qeltServerSupportsTopologyErrorModification = 10,
  qeltServerSupportsConflictDetectionByAttribute = 11,
  qeltServerSupportsPartialPost = 12,
  qeltServerSupportsTraceConfigurations = 13,
  qeltServerSupportsValidationTypeRebuild = 14,
  qeltServerSupportsValidationTypeForceRebuild = 15,
  qeltServerSupportsDiagnostics = 16,
  qeltServerSupportsValidationSets = 17,
  qeltServerSupportsValidationTypes = 18,
  qeltServerSupportsLocations = 19,
  qeltServerSupportsAssociations = 20,
  qeltServerSupportsOverrides = 21,
  qeltServerSupportsTraceValidateLocatability = 22,
  qeltServerSupportsTraceAllowIndeterminateFlow = 23,
  qeltServerSupportsDisableTopology = 24,
  qeltServerSupportsEnableTopology = 25,
  qeltServerSupportsFlowDirections = 26,
  qeltServerSupportsValidateAsync = 27,
  qeltServerSupportsTraceConnectivityResults = 28,
  qeltServerSupportsHistoricalMarkers = 29,
  qeltServerSupportsDifferencesFromMoment = 30,
  qeltServerSupportsDifferencesWithLayers = 31,
  // Asynchronous forms have numbers of their own: enabling a topology is 25, doing so
  // asynchronously 38.
  qeltServerSupportsAsyncReconcile = 32,
  qeltServerSupportsAsyncPost = 33,
  qeltServerSupportsAsyncDifferences = 34,
  qeltServerSupportsAsyncExportSubnetwork = 35,
  qeltServerSupportsAsyncUpdateIsConnected = 36,
  qeltServerSupportsAsyncTrace = 37,
  qeltServerSupportsAsyncEnableTopology = 38,
  qeltServerSupportsAsyncDisableTopology = 39,
  qeltServerSupportsExportSubnetworkIncludeDomainDescriptions = 40,
  qeltServerSupportsTraceSystemNetworkAttributes = 41,
  qeltServerSupportsTraceFeatureElementResults = 42,
  qeltServerSupportsTraceAssociationResults = 43,
  // A mask with one bit per capability needs 64 bits, since 44 exceeds the width of int32_t.
  qeltServerSupportsPBFResponse = 44,
};

}  // namespace morvath
