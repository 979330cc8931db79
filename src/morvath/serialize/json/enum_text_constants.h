/*
 * Holds the wire spellings that enum_text_tables.cpp pairs with numeric enumerator values, so a
 * spelling lives here and its number lives there. The readers there compare a whole incoming text
 * with these constants, ignoring case, while the writers copy a constant into a new BSTR exactly
 * as it is spelled. Changing the letters of a constant therefore changes both what is accepted and
 * what is written wherever its table serves both directions. The arrays are null-terminated
 * char16_t literals, and being inline they have one definition shared by the including sources.
 */
#pragma once

// The texts by which the JSON forms name enumerated values: the geometry types, spatial
// relations, relationship cardinalities and roles, domain policies, rule, error, evaluation and
// differences types and server capabilities. Each constant is named for its text.

namespace morvath {

// The order of the geometry names isn't the order of their values: the tables give point 1,
// polyline 3, polygon 4 and multipoint 2. Never derive a number from a position in this list.
inline constexpr char16_t c_qeltGeometryPoint[] = u"qeltGeometryPoint";
inline constexpr char16_t c_qeltGeometryPolyline[] = u"qeltGeometryPolyline";
inline constexpr char16_t c_qeltGeometryPolygon[] = u"qeltGeometryPolygon";
inline constexpr char16_t c_qeltGeometryMultipoint[] = u"qeltGeometryMultipoint";
// Only the wide geometry table holds this text, with the value 0. ToGeometryType gives the same
// result for a null or empty text, whereas ParseGeometryType answers E_INVALIDARG for it.
inline constexpr char16_t c_qeltGeometryNull[] = u"qeltGeometryNull";
inline constexpr char16_t c_qeltGeometryLine[] = u"qeltGeometryLine";
inline constexpr char16_t c_qeltGeometryCircularArc[] = u"qeltGeometryCircularArc";
inline constexpr char16_t c_qeltGeometryEllipticArc[] = u"qeltGeometryEllipticArc";
inline constexpr char16_t c_qeltGeometryBezier3Curve[] = u"qeltGeometryBezier3Curve";
inline constexpr char16_t c_qeltGeometryPath[] = u"qeltGeometryPath";
inline constexpr char16_t c_qeltGeometryRing[] = u"qeltGeometryRing";
inline constexpr char16_t c_qeltGeometryEnvelope[] = u"qeltGeometryEnvelope";
inline constexpr char16_t c_qeltGeometryAny[] = u"qeltGeometryAny";
inline constexpr char16_t c_qeltGeometryBag[] = u"qeltGeometryBag";
inline constexpr char16_t c_qeltGeometryMultiPatch[] = u"qeltGeometryMultiPatch";
inline constexpr char16_t c_qeltGeometryTriangleStrip[] = u"qeltGeometryTriangleStrip";
inline constexpr char16_t c_qeltGeometryTriangleFan[] = u"qeltGeometryTriangleFan";
inline constexpr char16_t c_qeltGeometryRay[] = u"qeltGeometryRay";
inline constexpr char16_t c_qeltGeometrySphere[] = u"qeltGeometrySphere";
inline constexpr char16_t c_qeltGeometryTriangles[] = u"qeltGeometryTriangles";
// Written for the relation value 0 but refused on reading: ParseSpatialRel turns this text away
// before it searches its table, so it doesn't survive a round trip.
inline constexpr char16_t c_qeltSpatialRelUndefined[] = u"qeltSpatialRelUndefined";
inline constexpr char16_t c_qeltSpatialRelIntersects[] = u"qeltSpatialRelIntersects";
inline constexpr char16_t c_qeltSpatialRelEnvelopeIntersects[] =
    u"qeltSpatialRelEnvelopeIntersects";
inline constexpr char16_t c_qeltSpatialRelIndexIntersects[] = u"qeltSpatialRelIndexIntersects";
inline constexpr char16_t c_qeltSpatialRelTouches[] = u"qeltSpatialRelTouches";
inline constexpr char16_t c_qeltSpatialRelOverlaps[] = u"qeltSpatialRelOverlaps";
inline constexpr char16_t c_qeltSpatialRelCrosses[] = u"qeltSpatialRelCrosses";
inline constexpr char16_t c_qeltSpatialRelWithin[] = u"qeltSpatialRelWithin";
inline constexpr char16_t c_qeltSpatialRelContains[] = u"qeltSpatialRelContains";
inline constexpr char16_t c_qeltSpatialRelRelation[] = u"qeltSpatialRelRelation";
// The cardinalities and the roles below are both numbered from 1 in their tables, so a
// zero-initialised variable matches no entry of either.
inline constexpr char16_t c_qeltRelCardinalityOneToOne[] = u"qeltRelCardinalityOneToOne";
inline constexpr char16_t c_qeltRelCardinalityOneToMany[] = u"qeltRelCardinalityOneToMany";
inline constexpr char16_t c_qeltRelCardinalityManyToMany[] = u"qeltRelCardinalityManyToMany";
inline constexpr char16_t c_qeltRelRoleAny[] = u"qeltRelRoleAny";
inline constexpr char16_t c_qeltRelRoleOrigin[] = u"qeltRelRoleOrigin";
inline constexpr char16_t c_qeltRelRoleDestination[] = u"qeltRelRoleDestination";
// Split and merge policies have separate texts even where they share an idea. The two
// default-value texts both stand for 3, yet "qeltSPTDefaultValue" is unknown to the merge reader
// and "qeltMPTDefaultValue" to the split reader.
inline constexpr char16_t c_qeltSPTGeometryRatio[] = u"qeltSPTGeometryRatio";
inline constexpr char16_t c_qeltSPTDuplicate[] = u"qeltSPTDuplicate";
inline constexpr char16_t c_qeltSPTDefaultValue[] = u"qeltSPTDefaultValue";
inline constexpr char16_t c_qeltMPTSumValues[] = u"qeltMPTSumValues";
inline constexpr char16_t c_qeltMPTAreaWeighted[] = u"qeltMPTAreaWeighted";
inline constexpr char16_t c_qeltMPTDefaultValue[] = u"qeltMPTDefaultValue";
// This text and the next serve two tables. "validationRules" is 0 both as a rule type and as an
// evaluation type, but "topologyRules" is 1 as a rule type and 6 as an evaluation type. A new
// spelling would change both JSON forms at once.
inline constexpr char16_t c_validationRules[] = u"validationRules";
inline constexpr char16_t c_topologyRules[] = u"topologyRules";
// The four validation error types, 0 to 3, use bare words. "line" here is unrelated to
// "qeltGeometryLine", and neither reader accepts the other's text.
inline constexpr char16_t c_object[] = u"object";
inline constexpr char16_t c_point[] = u"point";
inline constexpr char16_t c_line[] = u"line";
inline constexpr char16_t c_polygon[] = u"polygon";
// With the two rule texts above, the names down to "relationshipClasses" make up the seven
// evaluation types, numbered 0 to 6.
inline constexpr char16_t c_contingentAttributeValues[] = u"contingentAttributeValues";
inline constexpr char16_t c_calculationRules[] = u"calculationRules";
inline constexpr char16_t c_domains[] = u"domains";
inline constexpr char16_t c_subtypes[] = u"subtypes";
inline constexpr char16_t c_relationshipClasses[] = u"relationshipClasses";
inline constexpr char16_t c_objectIds[] = u"objectIds";
inline constexpr char16_t c_features[] = u"features";
// From here to "supportsPBFResponse" the constants stand in the same order as the capability
// table, which numbers them 1 to 44. The number comes from the table alone, so moving a line here
// changes nothing.
inline constexpr char16_t c_supportsAggregatedGeometryAsTraceResult[] =
    u"supportsAggregatedGeometryAsTraceResult";
inline constexpr char16_t c_supportsExportSubnetworkAssociations[] =
    u"supportsExportSubnetworkAssociations";
inline constexpr char16_t c_supportsFilterBarriers[] = u"supportsFilterBarriers";
inline constexpr char16_t c_supportsQueryAssociations[] = u"supportsQueryAssociations";
inline constexpr char16_t c_supportsIncludeUpToFirstSpatialContainer[] =
    u"supportsIncludeUpToFirstSpatialContainer";
inline constexpr char16_t c_supportsJunctionEdgeAssociations[] =
    u"supportsJunctionEdgeAssociations";
inline constexpr char16_t c_supportsMidspanAssociations[] = u"supportsMidspanAssociations";
inline constexpr char16_t c_supportsTraverseAssociations[] = u"supportsTraverseAssociations";
inline constexpr char16_t c_supportsTopologyValidation[] = u"supportsTopologyValidation";
inline constexpr char16_t c_supportsTopologyErrorModification[] =
    u"supportsTopologyErrorModification";
inline constexpr char16_t c_supportsConflictDetectionByAttribute[] =
    u"supportsConflictDetectionByAttribute";
inline constexpr char16_t c_supportsPartialPost[] = u"supportsPartialPost";
inline constexpr char16_t c_supportsTraceConfigurations[] = u"supportsTraceConfigurations";
// Several capability texts share a long beginning, such as this one and "supportsValidationTypes".
// They stay distinct because the lookup compares complete texts and not prefixes.
inline constexpr char16_t c_supportsValidationTypeRebuild[] = u"supportsValidationTypeRebuild";
inline constexpr char16_t c_supportsValidationTypeForceRebuild[] =
    u"supportsValidationTypeForceRebuild";
inline constexpr char16_t c_supportsDiagnostics[] = u"supportsDiagnostics";
inline constexpr char16_t c_supportsValidationSets[] = u"supportsValidationSets";
inline constexpr char16_t c_supportsValidationTypes[] = u"supportsValidationTypes";
inline constexpr char16_t c_supportsLocations[] = u"supportsLocations";
inline constexpr char16_t c_supportsAssociations[] = u"supportsAssociations";
inline constexpr char16_t c_supportsOverrides[] = u"supportsOverrides";
inline constexpr char16_t c_supportsTraceValidateLocatability[] =
    u"supportsTraceValidateLocatability";
inline constexpr char16_t c_supportsTraceAllowIndeterminateFlow[] =
    u"supportsTraceAllowIndeterminateFlow";
inline constexpr char16_t c_supportsDisableTopology[] = u"supportsDisableTopology";
inline constexpr char16_t c_supportsEnableTopology[] = u"supportsEnableTopology";
inline constexpr char16_t c_supportsFlowDirections[] = u"supportsFlowDirections";
inline constexpr char16_t c_supportsValidateAsync[] = u"supportsValidateAsync";
inline constexpr char16_t c_supportsTraceConnectivityResults[] =
    u"supportsTraceConnectivityResults";
inline constexpr char16_t c_supportsHistoricalMarkers[] = u"supportsHistoricalMarkers";
inline constexpr char16_t c_supportsDifferencesFromMoment[] = u"supportsDifferencesFromMoment";
inline constexpr char16_t c_supportsDifferencesWithLayers[] = u"supportsDifferencesWithLayers";
inline constexpr char16_t c_supportsAsyncReconcile[] = u"supportsAsyncReconcile";
inline constexpr char16_t c_supportsAsyncPost[] = u"supportsAsyncPost";
inline constexpr char16_t c_supportsAsyncDifferences[] = u"supportsAsyncDifferences";
inline constexpr char16_t c_supportsAsyncExportSubnetwork[] = u"supportsAsyncExportSubnetwork";
inline constexpr char16_t c_supportsAsyncUpdateIsConnected[] = u"supportsAsyncUpdateIsConnected";
inline constexpr char16_t c_supportsAsyncTrace[] = u"supportsAsyncTrace";
inline constexpr char16_t c_supportsAsyncEnableTopology[] = u"supportsAsyncEnableTopology";
inline constexpr char16_t c_supportsAsyncDisableTopology[] = u"supportsAsyncDisableTopology";
inline constexpr char16_t c_supportsExportSubnetworkIncludeDomainDescriptions[] =
    u"supportsExportSubnetworkIncludeDomainDescriptions";
inline constexpr char16_t c_supportsTraceSystemNetworkAttributes[] =
    u"supportsTraceSystemNetworkAttributes";
inline constexpr char16_t c_supportsTraceFeatureElementResults[] =
    u"supportsTraceFeatureElementResults";
inline constexpr char16_t c_supportsTraceAssociationResults[] = u"supportsTraceAssociationResults";
inline constexpr char16_t c_supportsPBFResponse[] = u"supportsPBFResponse";
// For this constant and the next the identifier differs from the text: the JSON value is
// "qeltSearchOrderSpatial", without the "spatialFilter" of the name. Search for the text, not the
// identifier, when tracing a payload.
inline constexpr char16_t c_spatialFilterSearchOrderSpatial[] = u"qeltSearchOrderSpatial";
inline constexpr char16_t c_spatialFilterSearchOrderAttribute[] = u"qeltSearchOrderAttribute";

}  // namespace morvath
