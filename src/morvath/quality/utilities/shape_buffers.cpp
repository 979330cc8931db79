/*
 * Converts between geometries and shape buffers, and holds small geometric tests for the quality
 * checks. The functions keep no shared state. GenerateEndPointVettorFeatures builds on
 * GetByteDataFromGeometry to store the ends of lines as point features; the others can be called
 * in any order.
 */
#include "morvath/quality/utilities/shape_buffers.h"

#include <numbers>

#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/utilities/units.h"

namespace morvath::VettorUtilities {
namespace {

// With this factor, area * 4π / length² is 1 for a circle and falls towards 0 as a shape gets
// thinner.
constexpr double kFourPi = 4 * std::numbers::pi;

}  // namespace

bool DistanceWithinTolerance(const Frondel::Point_2D& a, const Frondel::Point_2D& b,
                             double tolerance) {
  // Comparing squares saves the root, and the limit itself counts as within: (0,0) and (3,4) with
  // tolerance 5 give 25 >= 25, which is true.
  return tolerance * tolerance >= Frondel::Point_2D::sqr_distance(a, b);
}

bool Points3DCoordinatesWithinTolerance(const Frondel::Point_3D& a, const Frondel::Point_3D& b,
                                        double xyTolerance, double zTolerance) {
  return Frondel::Point_3D::is_equal(a, b, xyTolerance, zTolerance);
}

std::unique_ptr<Frondel::Byte_buffer> GetByteDataFromGeometry(
    const Frondel::Smart_ptr<Frondel::Geometry>& geometry) {
  if (!geometry || geometry->is_empty()) return nullptr;
  return std::make_unique<Frondel::Byte_buffer>(
      Frondel::Operator_export_to_qelt_shape::local()->execute(*geometry));
}

qeltGeometryType GetGeometryTypeFromGeometryBuffer(const Frondel::Byte_buffer* shape) {
  // The type is in the first four bytes, so a shorter buffer cannot tell it.
  if (!shape || shape->size() < 4) return qeltGeometryNull;
  // Only the low byte decides and the higher bits are ignored: 0x80000032 leaves 0x32, which is
  // 50, a polyline.
  switch (shape->read_int32(0) & 0xFF) {
    case 1:
    case 9:
    case 11:
    case 21:
    case 52:
      return qeltGeometryPoint;
    case 8:
    case 18:
    case 20:
    case 28:
    case 53:
      return qeltGeometryMultipoint;
    case 3:
    case 10:
    case 13:
    case 23:
    case 50:
      return qeltGeometryPolyline;
    case 5:
    case 15:
    case 19:
    case 25:
    case 51:
      return qeltGeometryPolygon;
    default:
      return qeltGeometryNull;
  }
}

HRESULT CreateGeometryFromShapeBuffer(const Frondel::Byte_buffer* shape, qeltGeometryType type,
                                      ISpatialReference* reference, IGeometry** geometry) {
  if (!shape || type == qeltGeometryNull) return E_INVALIDARG;
  if (!geometry) return E_POINTER;
  *geometry = nullptr;
  // The class to create follows from the type the caller passes, which is not compared with the
  // type in the buffer. Any type outside these four ends in E_NOINTERFACE.
  const GUID* kind = type == qeltGeometryPoint        ? &kPointClass
                     : type == qeltGeometryMultipoint ? &kMultipointClass
                     : type == qeltGeometryPolyline   ? &kPolylineClass
                     : type == qeltGeometryPolygon    ? &kPolygonClass
                                                      : nullptr;
  if (!kind) return E_NOINTERFACE;
  IGeometryPtr made;
  if (FAILED(CreateObject(*kind, &made)) || !made) return E_FAIL;
  const IShapeBufferPtr buffer(made);
  // Serves twice: its value goes in as the buffer's length, and its address receives the count
  // that the import reports.
  int32_t read = static_cast<int32_t>(shape->size());
  if (!buffer ||
      FAILED(buffer->ImportFromShape(kShapeImportDefault, read, shape->bytes().data(), &read))) {
    return E_FAIL;
  }
  if (FAILED(made->putref_SpatialReference(reference))) return E_FAIL;
  *geometry = made.Detach();
  return S_OK;
}

HRESULT GetGeometryEnvelope(IGeometry* geometry, VettorEnvelope& envelope) {
  if (!geometry) {
    // No geometry gives NaN bounds, for which every ordered comparison is false. S_FALSE passes
    // SUCCEEDED, so a caller that needs real bounds has to compare with S_OK.
    envelope.xmin = envelope.ymin = envelope.xmax = envelope.ymax =
        std::numeric_limits<double>::quiet_NaN();
    return S_FALSE;
  }
  IEnvelopePtr bounds;
  RETURN_IF_FAILED(geometry->get_Envelope(&bounds));
  if (!bounds) return E_FAIL;
  bounds->get_XMin(&envelope.xmin);
  bounds->get_YMin(&envelope.ymin);
  bounds->get_XMax(&envelope.xmax);
  bounds->get_YMax(&envelope.ymax);
  return S_OK;
}

bool PolygonIsSliver(const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
                     const Frondel::Smart_ptr<const Frondel::Unit>& areaUnit, double maximumArea,
                     double thinnessRatio, const Frondel::Smart_ptr<Frondel::Geometry>& polygon) {
  if (!polygon) return false;
  if (thinnessRatio < 0 || thinnessRatio > 1.0) return false;
  const double area = polygon->calculate_area_2D();
  const double length = polygon->calculate_length_2D();
  // A 10 by 10 square gives 1256.6 / 1600, about 0.79; a strip of 100 by 1 gives 1256.6 / 40804,
  // about 0.03, and is a sliver for a ratio of 0.1. If area and length are both 0 the result is
  // NaN, and the polygon is no sliver.
  const double thinness = area * kFourPi / (length * length);
  // A maximum of 0 or less switches the area test off, leaving thinness alone to decide. Otherwise
  // the maximum is first converted to the units of the spatial reference, in which the area was
  // calculated, and both tests must hold.
  if (maximumArea > 0) {
    const double maximum = ConvertToSpatialReferenceAreaUnits(reference, areaUnit, maximumArea);
    return thinnessRatio > thinness && maximum > area;
  }
  return thinnessRatio > thinness;
}

HRESULT GenerateEndPointVettorFeatures(const VettorFeatureCollection& source,
                                       VettorFeatureCollection& target) {
  // A source without a spatial reference leaves the one that the target already has. Features are
  // likewise appended to those in the target.
  if (source.spatialReference) target.spatialReference = source.spatialReference;
  for (const auto& line : source.features) {
    const auto geometry = line->GetGeometry();
    const auto* paths = dynamic_cast<const Frondel::Multi_path*>(geometry.get());
    // Features without a geometry, or with one that has no paths, add no points.
    if (!paths) continue;
    // Each point carries the ids of its line, so several features of the target share an object
    // id: a line of three paths, each with segments, gives six.
    const auto add = [&](const Frondel::Vertex& end) {
      const auto point =
          std::make_shared<Frondel::Point>(Frondel::Point(end.xy.x, end.xy.y, end.z));
      Frondel::Envelope bounds;
      point->query_envelope(bounds);
      target.features.push_back(std::make_unique<VettorFeature>(
          line->objectId, line->classId, line->globalId, qeltGeometryPoint,
          GetByteDataFromGeometry(point), VettorEnvelope(bounds)));
    };
    auto segments = paths->query_segment_iterator();
    while (segments.next_path()) {
      while (segments.has_next_segment()) {
        const Frondel::Segment segment = segments.next_segment();
        // Both tests run for every segment, since in a path of one segment it is the first and the
        // last at once and has to give both ends. A closed path gives two points at the same
        // place.
        if (segments.is_first_segment_in_path()) add(segment.get_start());
        if (segments.is_last_segment_in_path()) add(segment.get_end());
      }
    }
  }
  return S_OK;
}

}  // namespace morvath::VettorUtilities
