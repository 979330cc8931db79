#pragma once

#include <cstdint>

namespace morvath {

/// The kind of a geometry, or of the shapes of a feature class.
enum qeltGeometryType : int32_t {
  qeltGeometryNull = 0,
  qeltGeometryPoint = 1,
  qeltGeometryMultipoint = 2,
  qeltGeometryPolyline = 3,
  qeltGeometryPolygon = 4,
  qeltGeometryEnvelope = 5,
  qeltGeometryPath = 6,
  qeltGeometryAny = 7,
  qeltGeometryMultiPatch = 9,
  qeltGeometryRing = 11,
  qeltGeometryLine = 13,
  qeltGeometryCircularArc = 14,
  qeltGeometryBezier3Curve = 15,
  qeltGeometryEllipticArc = 16,
  qeltGeometryBag = 17,
  qeltGeometryTriangleStrip = 18,
  qeltGeometryTriangleFan = 19,
  qeltGeometryRay = 20,
  qeltGeometrySphere = 21,
  qeltGeometryTriangles = 22,
};

/// The relation that a spatial filter's geometry must have to a feature's shape.
enum qeltSpatialRelEnum : int32_t {
  qeltSpatialRelUndefined = 0,
  qeltSpatialRelIntersects = 1,
  qeltSpatialRelEnvelopeIntersects = 2,
  qeltSpatialRelIndexIntersects = 3,
  qeltSpatialRelTouches = 4,
  qeltSpatialRelOverlaps = 5,
  qeltSpatialRelCrosses = 6,
  qeltSpatialRelWithin = 7,
  qeltSpatialRelContains = 8,
  qeltSpatialRelRelation = 9,  ///< given by the filter's relation description
};

/// The direction in which a geographic transformation is applied.
enum qeltTransformDirection : int32_t {
  qeltTransformForward = 0,
  qeltTransformReverse = 1,
};

/// A unit of distance.
enum qeltUnits : int32_t {
  qeltUnknownUnits = 0,
  qeltInches = 1,
  qeltPoints = 2,
  qeltFeet = 3,
  qeltYards = 4,
  qeltMiles = 5,
  qeltNauticalMiles = 6,
  qeltMillimeters = 7,
  qeltCentimeters = 8,
  qeltMeters = 9,
  qeltKilometers = 10,
  qeltDecimalDegrees = 11,
  qeltDecimeters = 12,
};

/// How a table stores its shapes. Each storage module numbers its own forms.
enum qeltGeometryStorage : int32_t {
  qeltGeometryStorageUnknown = 0,
};

}  // namespace morvath
