#pragma once

#include <cstdint>

namespace morvath {

/// The kind of a validation rule.
enum qeltRuleType : int32_t {
  qeltRTAttribute = 1,  ///< ties a field to a domain
  qeltRTEdgeConnectivity = 2,
  qeltRTJunctionConnectivity = 3,
  qeltRTRelationship = 5,
  qeltRTTopology = 6,
};

/// What the script of an attribute rule does.
enum qeltAttributeRuleType : int32_t {
  qeltARTCalculation = 0,
  qeltARTConstraint = 1,
  qeltARTValidation = 2,
};

/// The edit that makes an attribute rule run.
enum qeltAttributeRuleTriggeringEvent : int32_t {
  qeltARTENone = -1,  ///< batch evaluation and script checks
  qeltARTEInsert = 0,
  qeltARTEUpdate = 1,
  qeltARTEDelete = 2,
};

/// The family of rules that a validation error comes from.
enum qeltValidationRuleType : int32_t {
  qeltVRTValidationRules = 0,
  qeltVRTTopologyRules = 1,
};

/// A family of rules that an evaluation may be asked to run.
enum qeltEvaluationType : int32_t {
  qeltEvaluationValidationRules = 0,
  qeltEvaluationContingentAttributeValues = 1,
  qeltEvaluationCalculationRules = 2,
  qeltEvaluationDomains = 3,
  qeltEvaluationSubtypes = 4,
  qeltEvaluationRelationshipClasses = 5,
  qeltEvaluationTopologyRules = 6,
};

/// The shape of a validation error. Each has an error table of its own.
enum qeltValidationErrorType : int32_t {
  qeltVETObject = 0,  ///< no shape
  qeltVETPoint = 1,
  qeltVETLine = 2,
  qeltVETPolygon = 3,
};

/// The category of an attribute rule, and of the error rows that it produces.
enum qeltValidationErrorCategory : int32_t {
  qeltVECTamzoRule = -1,  ///< an ordinary scripted rule
  qeltVECDataQualityCalculation = 6,
  qeltVECDataQualityConstraint = 7,
  qeltVECDataQualityValidation = 8,
  qeltVECDataQualityObjectCheck = 9,       ///< run by the data-quality engine, not as a script
  qeltVECVisualReviewFeature = 11,         ///< entered by hand, on an existing feature
  qeltVECVisualReviewMissingFeature = 12,  ///< entered by hand, where a feature is missing
};

/// What a reviewer found. An error's number is 1000 more than its type.
enum qeltVisualReviewErrorType : int32_t {
  qeltVisualReviewMissingFeature = 0,
  qeltVisualReviewFirstFeatureError =
      1,  ///< the types from here to the last are errors on existing features
  qeltVisualReviewLastFeatureError = 6,
};

/// The check that a data-quality rule makes.
enum qeltVettorRuleType : int32_t {
  qeltVettorCutbacks = 0,
  qeltVettorFeatureOnFeature = 1,
  qeltVettorQueryAttribute = 2,
  qeltVettorSpatialRelation = 3,
  qeltVettorMonotonicity = 5,
  qeltVettorCheckGeometry = 6,
  qeltVettorEventOnEvent = 7,
  qeltVettorDuplicateVertex = 8,
  qeltVettorRegularExpression = 9,
  qeltVettorTableToTable = 10,
  qeltVettorUniqueValue = 11,
  qeltVettorPartCount = 12,
  qeltVettorPolygonPerimeterArea = 13,
  qeltVettorVertexCount = 14,
  qeltVettorPolylineLength = 15,
  qeltVettorPolylineClosesOnSelf = 16,
  qeltVettorNonLinearSegment = 17,
  qeltVettorUnnecessaryPolygonBoundary = 18,
  qeltVettorUnnecessaryNode = 19,
  qeltVettorDomain = 20,
  qeltVettorSubtype = 21,
  qeltVettorZValues = 22,
  qeltVettorUnclosedPolygon = 23,
  qeltVettorPolygonSliver = 24,
  qeltVettorOverlapIsSliver = 25,
  qeltVettorDangles = 26,
  qeltVettorDisjointFeatures = 27,
  qeltVettorIntersectionCount = 28,
  qeltVettorGapIsSliver = 29,
  qeltVettorAdjacentVertexElevationChange = 30,
  qeltVettorRelationship = 31,
  qeltVettorOrphanEvents = 32,
  qeltVettorEventGaps = 33,
  qeltVettorEventOverlaps = 34,
  qeltVettorInvalidEventMeasures = 35,
  qeltVettorDifferentZIntersection = 36,
  qeltVettorPolygonHoleSliver = 37,
  qeltVettorInvalid = 99,
};

}  // namespace morvath
