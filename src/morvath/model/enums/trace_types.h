#pragma once

// The enumerations of traces and their configurations.

#include <cstdint>

namespace morvath {

/// How a trace function combines the values of a network attribute.
enum qeltTraceFunctionType : int32_t {
  qeltTFTAdd = 1,
  qeltTFTSubtract = 2,
  qeltTFTAverage = 3,
  qeltTFTCount = 4,
  qeltTFTMin = 5,
  qeltTFTMax = 6,
};

/// The elements that a barrier or condition applies to.
enum qeltTraversabilityScope : int32_t {
  qeltTSJunctionsAndEdges = 0,
  qeltTSJunctions = 1,
  qeltTSEdges = 2,
};

/// How a trace condition compares a value.
enum qeltTraceOperator : int32_t {
  qeltTOEqual = 1,
  qeltTONotEqual = 2,
  qeltTOGreaterThan = 3,
  qeltTOGreaterThanEqual = 4,
  qeltTOLessThan = 5,
  qeltTOLessThanEqual = 6,
  qeltTOIncludesTheValues = 7,
  qeltTODoesNotIncludeTheValues = 8,
  qeltTOIncludesAny = 9,
  qeltTODoesNotIncludeAny = 10,
};

/// What a trace condition looks at.
enum qeltConditionType : int32_t {
  qeltCTNetworkAttribute = 1,
  qeltCTCategory = 2,
};

/// How a propagator carries a value along a trace.
enum qeltTracePropagatorFunctionType : int32_t {
  qeltTPFTBitwiseAnd = 1,
  qeltTPFTMin = 2,
  qeltTPFTMax = 3,
};

/// The part that a location plays in a trace.
enum qeltTraceLocationType : int32_t {
  qeltTLTStartingPoint = 1,
  qeltTLTBarrier = 2,
  qeltTLTStoppingPoint = 3,
};

/// The kind of a network element.
enum qeltElementType : int32_t {
  qeltETJunction = 1,
  qeltETEdge = 2,
};

/// The direction in which a trace follows the flow.
enum qeltPathDirection : int32_t {
  qeltPDNoDirection = 0,
  qeltPDUpstream = 1,
  qeltPDDownstream = 2,
};

/// How many starting points a trace needs.
enum qeltTraceConfigurationMinimumStartingPoints : int32_t {
  qeltTCMSPNone = 0,
  qeltTCMSPOne = 1,
  qeltTCMSPMany = 2,
};

/// A kind of result that a trace hands back.
enum qeltUtilityNetworkTraceResultType : int32_t {
  qeltUNTRTFeatures = 1,
  qeltUNTRTGeometries = 2,
  qeltUNTRTNetwork = 3,
  qeltUNTRTDiagram = 4,
  qeltUNTRTControllers = 5,
  qeltUNTRTConnectivity = 6,
  qeltUNTRTAssociations = 7,
  qeltUNTRTElements = 8,
  qeltUNTRTAggregatedGeometry = 9,
};

/// The kind of a trace.
enum qeltUtilityNetworkTraceType : int32_t {
  qeltUNTTConnected = 1,
  qeltUNTTSubnetwork = 2,
  qeltUNTTSubnetworkController = 3,
  qeltUNTTUpstream = 4,
  qeltUNTTDownstream = 5,
  qeltUNTTLoops = 6,
  qeltUNTTShortestPath = 7,
  qeltUNTTIsolation = 8,
};

}  // namespace morvath
