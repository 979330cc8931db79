/*
 * Lists the class ids of shapes, of the segments and parts they are built from, and of the
 * coordinate systems, transformations and unit converters used with them. The constants are
 * inline, so the many source files that include the header share one definition of each.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

// Point, multipoint and polygon differ in a single digit: the first group ends in 41 for a point,
// 40 for a multipoint and 42 for a polygon. Compare whole GUIDs, because the remaining groups are
// identical.
inline constexpr GUID kPointClass = "{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr GUID kMultipointClass = "{00A5CB40-52DA-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr GUID kPolylineClass = "{30707210-52D5-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr GUID kPolygonClass = "{00A5CB42-52DA-11D0-A8F2-00608C85EDE5}"_guid;
// Differs from kPolylineClass only in the last digit of the first group, 2 here and 0 there.
inline constexpr GUID kEnvelopeClass = "{30707212-52D5-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr GUID kMultiPatchClass = "{F3C041C6-AE4D-11D2-9C93-00C04FB17838}"_guid;
inline constexpr GUID kTriangleStripClass = "{8B55549A-1D26-11D4-9F5C-00C04F6BDF0D}"_guid;
inline constexpr GUID kTriangleFanClass = "{27749291-2A12-4FC6-93BC-A64246BE81B8}"_guid;
inline constexpr GUID kTrianglesClass = "{D30F3D55-3526-495C-B9DD-0338E7498D6F}"_guid;
inline constexpr GUID kPathClass = "{79CC3502-64EC-477B-8377-2B8E9BE3034B}"_guid;
inline constexpr GUID kRingClass = "{A7D73298-B49F-42A5-B1D9-799C097352F7}"_guid;
inline constexpr GUID kBezierCurveClass = "{76DB8909-E108-4B46-ACC2-9384796FFA72}"_guid;
inline constexpr GUID kEllipticArcClass = "{4E2519B2-1C2C-4E10-9996-D5CB02D85090}"_guid;
inline constexpr GUID kAffineTransformation2DClass = "{C26BAEF4-67FC-4180-8046-4F07B3879E46}"_guid;
// A line is a separate class from a polyline, kPolylineClass, and from a path, kPathClass.
inline constexpr GUID kLineClass = "{6F4E63E0-5AB4-11D0-A8F6-00608C85EDE5}"_guid;
inline constexpr GUID kCircularArcClass = "{CD3A614E-BC4B-11D0-8303-0000F8034032}"_guid;
inline constexpr GUID kGeometryBagClass = "{10B5F5C0-3781-11D2-BCC5-0000F875BCCE}"_guid;
inline constexpr GUID kVector3DClass = "{B3FA5973-ADA3-11D2-9FAE-00C04F8ECE3D}"_guid;
inline constexpr GUID kGeometryEnvironmentClass = "{11735DAE-816C-11D0-82F5-0000F8034032}"_guid;
inline constexpr GUID kSpatialReferenceEnvironmentClass =
    "{7B5B7020-C4F6-11D1-BC92-0000F875BCCE}"_guid;
inline constexpr GUID kUnknownCoordinateSystemClass = "{B286C06B-0879-11D2-AACA-00C04FA33C20}"_guid;
// Shares its last two groups with kProjectedCoordinateSystemClass; the first two groups tell them
// apart.
inline constexpr GUID kGeographicCoordinateSystemClass =
    "{A6A87A80-1DD1-11B2-BF51-08002022F573}"_guid;
inline constexpr GUID kProjectedCoordinateSystemClass =
    "{2A626700-1DD2-11B2-BF51-08002022F573}"_guid;
inline constexpr GUID kGeoTransformationArrayClass = "{9B9369BB-E1C6-4127-8C54-4927FE653FCE}"_guid;
inline constexpr GUID kAngularConverterClass = "{4D380153-9B16-41AC-8F9F-A23D9C2DDFE4}"_guid;
inline constexpr GUID kUnitConverterClass = "{2F65C2F2-701B-4E11-9157-FC4A3D0B6069}"_guid;

}  // namespace morvath
