#include "morvath/components/json/geojson_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/components/json/geometry_json.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/geometry_parts.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/frondel/algorithms/box_index.h"
#include "morvath/platform/frondel/multi_path.h"

namespace morvath {
namespace {

constexpr int32_t kGeographicCode = 4326;

struct GeoJsonType {
  std::u16string_view name;
  qeltGeometryType type;
  int32_t dimension;
  int nesting;  ///< arrays around a vertex in "coordinates"; `kPathOrPaths`: as they show
};

/// The nesting of a "Polyline": one path as a "LineString" holds it, or a list of paths as a
/// "MultiLineString" does, whichever its coordinates are.
constexpr int kPathOrPaths = -1;

constexpr GeoJsonType kTypes[] = {
    {u"Point", qeltGeometryPoint, kGeoJsonPoints, 0},
    {u"MultiPoint", qeltGeometryMultipoint, kGeoJsonPoints, 1},
    {u"LineString", qeltGeometryPolyline, kGeoJsonLines, 1},
    {u"MultiLineString", qeltGeometryPolyline, kGeoJsonLines, 2},
    {u"Polyline", qeltGeometryPolyline, kGeoJsonLines, kPathOrPaths},
    {u"Polygon", qeltGeometryPolygon, kGeoJsonAreas, 2},
    {u"MultiPolygon", qeltGeometryPolygon, kGeoJsonAreas, 3},
};

// Writing.

/// A run of plain vertices: a path of a shape without curves, Z and M, as the shape holds it.
using PlainRun = std::span<const QELT::Frondel::Point_2D>;

// A part is read the same way whether it is a list of steps or a plain run.
Vertex VertexAt(const Part& part, size_t i) { return part[i].end; }
Vertex VertexAt(PlainRun run, size_t i) { return {.x = run[i].x, .y = run[i].y}; }

/// Twice the area that a ring encloses: positive when it runs clockwise.
template <class Ring>
double TwiceArea(const Ring& ring) {
  double area = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const Vertex a = VertexAt(ring, i);
    const Vertex b = VertexAt(ring, i + 1);
    area += (b.x - a.x) * (b.y + a.y);
  }
  return area;
}

/// Writes positions straight into a JSON writer, each as the array of its numbers.
class CoordinateWriter {
 public:
  CoordinateWriter(IJSONWriter& writer, bool withZ, int32_t decimals)
      : writer_(writer), withZ_(withZ), decimals_(decimals) {}

  HRESULT Add(const Vertex& vertex) const {
    RETURN_IF_FAILED(writer_.StartArray({}));
    RETURN_IF_FAILED(AddNumbers(vertex));
    return writer_.EndArray();
  }

  /// The numbers of a position, into the array that is open. A vertex without a Z value has a
  /// position of two numbers: a position holds numbers only, and null is none.
  HRESULT AddNumbers(const Vertex& vertex) const {
    RETURN_IF_FAILED(writer_.WriteDouble({}, RoundedTo(vertex.x, decimals_)));
    RETURN_IF_FAILED(writer_.WriteDouble({}, RoundedTo(vertex.y, decimals_)));
    if (!withZ_ || std::isnan(vertex.z)) return S_OK;
    return writer_.WriteDouble({}, RoundedTo(vertex.z, decimals_));
  }

  /// The positions of the part, one after the other, into the array that is open.
  template <class Run>
  HRESULT AddPositions(const Run& part, bool reversed) const {
    for (size_t i = 0; i < part.size(); ++i) {
      RETURN_IF_FAILED(Add(VertexAt(part, reversed ? part.size() - 1 - i : i)));
    }
    return S_OK;
  }

  template <class Run>
  HRESULT AddPart(const Run& part, bool reversed) const {
    RETURN_IF_FAILED(writer_.StartArray({}));
    RETURN_IF_FAILED(AddPositions(part, reversed));
    return writer_.EndArray();
  }

  HRESULT Start(const char16_t* type) const {
    RETURN_IF_FAILED(writer_.WriteString(u"type", type));
    return writer_.StartArray(u"coordinates");
  }

  IJSONWriter& Writer() const { return writer_; }

 private:
  IJSONWriter& writer_;
  bool withZ_;
  int32_t decimals_;
};

/// Whether the point lies inside the ring (even-odd rule over the ring's vertices).
template <class Ring>
bool Encloses(const Ring& ring, const Vertex& point) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Vertex a = VertexAt(ring, i);
    const Vertex b = VertexAt(ring, j);
    if ((a.y > point.y) != (b.y > point.y) &&
        point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

/// The extent of a ring's vertices; empty for a ring without one that is there.
template <class Ring>
QELT::Frondel::Envelope_2D ExtentOf(const Ring& ring) {
  QELT::Frondel::Envelope_2D extent;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Vertex vertex = VertexAt(ring, i);
    extent.merge(QELT::Frondel::Point_2D{vertex.x, vertex.y});
  }
  return extent;
}

/// Each exterior ring with its interior rings. An interior ring goes with the smallest exterior
/// ring that holds it, wherever it stands among the rings; one that no exterior ring holds stays
/// with the exterior ring before it. Only exterior rings whose extent holds the interior ring's
/// first vertex are tried.
template <class Ring>
std::vector<std::vector<const Ring*>> PolygonsOf(const std::vector<Ring>& rings) {
  std::vector<std::vector<const Ring*>> polygons;
  std::vector<double> areas;
  std::vector<QELT::Frondel::Envelope_2D> extents;
  std::vector<std::pair<const Ring*, size_t>> holes;
  for (const Ring& ring : rings) {
    const double area = TwiceArea(ring);
    if (polygons.empty() || area > 0) {
      polygons.push_back({&ring});
      areas.push_back(std::abs(area));
      extents.push_back(ExtentOf(ring));
    } else {
      holes.emplace_back(&ring, polygons.size() - 1);
    }
  }
  const QELT::Frondel::Box_index index(std::move(extents));
  std::vector<size_t> around;
  for (auto& [hole, owner] : holes) {
    if (hole->empty()) continue;
    const Vertex start = VertexAt(*hole, 0);
    around.clear();
    index.each_containing({start.x, start.y, start.x, start.y},
                          [&](size_t found) { around.push_back(found); });
    // Smallest first, and of equal ones the first.
    std::ranges::sort(around, {}, [&](size_t i) { return std::pair(areas[i], i); });
    const auto smallest =
        std::ranges::find_if(around, [&](size_t i) { return Encloses(*polygons[i][0], start); });
    if (smallest != around.end()) owner = *smallest;
  }
  for (const auto& [hole, owner] : holes) polygons[owner].push_back(hole);
  return polygons;
}

// Each writes "type" and "coordinates" into the object that is open.

template <class Ring>
HRESULT WriteRings(const std::vector<Ring>& rings, const CoordinateWriter& writer) {
  const auto polygons = PolygonsOf(rings);
  const bool isMulti = polygons.size() != 1;
  RETURN_IF_FAILED(writer.Start(isMulti ? u"MultiPolygon" : u"Polygon"));
  for (const auto& polygon : polygons) {
    if (isMulti) RETURN_IF_FAILED(writer.Writer().StartArray({}));
    // GeoJSON runs exterior rings the other way round.
    for (const Ring* ring : polygon) RETURN_IF_FAILED(writer.AddPart(*ring, true));
    if (isMulti) RETURN_IF_FAILED(writer.Writer().EndArray());
  }
  return writer.Writer().EndArray();
}

template <class Run>
HRESULT WritePaths(const std::vector<Run>& paths, const CoordinateWriter& writer) {
  const bool isMulti = paths.size() != 1;
  RETURN_IF_FAILED(writer.Start(isMulti ? u"MultiLineString" : u"LineString"));
  if (!isMulti) {
    RETURN_IF_FAILED(writer.AddPositions(paths[0], false));
  } else {
    for (const Run& path : paths) RETURN_IF_FAILED(writer.AddPart(path, false));
  }
  return writer.Writer().EndArray();
}

/// The paths of a polyline or polygon of straight lines without Z and M, as it holds them; false
/// for any other geometry.
bool ReadPlainRuns(IGeometry& geometry, std::vector<PlainRun>& runs) {
  const auto* paths = dynamic_cast<const QELT::Frondel::Multi_path*>(KernelOf(&geometry));
  if (!paths || paths->has_non_linear_segments()) return false;
  const QELT::Frondel::Vertex_description description = paths->get_description();
  if (description.has_z || description.has_m) return false;
  runs.clear();
  for (int32_t i = 0; i < paths->get_path_count(); ++i) runs.push_back(paths->path_xy(i));
  return true;
}

/// Writes "type" and "coordinates" of a polyline or polygon with these parts.
template <class Run>
HRESULT WritePathsOrRings(qeltGeometryType type, std::vector<Run>& parts,
                          const CoordinateWriter& writer) {
  if (type == qeltGeometryPolyline) return WritePaths(parts, writer);
  // A ring of fewer than four positions encloses nothing, and has no GeoJSON form.
  std::erase_if(parts, [](const Run& ring) { return ring.size() < 4; });
  return WriteRings(parts, writer);
}

HRESULT WritePoints(qeltGeometryType type, const std::vector<Part>& parts,
                    const CoordinateWriter& writer) {
  RETURN_IF_FAILED(writer.Start(type == qeltGeometryPoint ? u"Point" : u"MultiPoint"));
  if (!parts.empty() && type == qeltGeometryMultipoint) {
    for (const PathStep& step : parts[0]) RETURN_IF_FAILED(writer.Add(step.end));
  } else if (!parts.empty()) {
    RETURN_IF_FAILED(writer.AddNumbers(parts[0][0].end));
  }
  return writer.Writer().EndArray();
}

/// An envelope is written as the polygon that it bounds.
HRESULT PartsOfEnvelope(IGeometry& geometry, std::vector<Part>& parts) {
  WKSEnvelope bounds;
  RETURN_IF_FAILED(geometry.QueryWKSEnvelope(&bounds));
  parts.clear();
  if (bounds.IsEmpty()) return S_OK;
  const auto corner = [](double x, double y) { return PathStep{.end = {.x = x, .y = y}}; };
  parts.push_back({corner(bounds.XMin, bounds.YMin), corner(bounds.XMin, bounds.YMax),
                   corner(bounds.XMax, bounds.YMax), corner(bounds.XMax, bounds.YMin),
                   corner(bounds.XMin, bounds.YMin)});
  return S_OK;
}

// Reading.

const GeoJsonType* TypeNamed(TextView name) {
  // A name spelt as the type's own is found without folding case; no two types differ in case
  // alone, so the type found first either way is the same.
  const auto* found = std::ranges::find(kTypes, name, &GeoJsonType::name);
  if (found == std::end(kTypes)) {
    found = std::ranges::find_if(
        kTypes, [&](const GeoJsonType& type) { return EqualsNoCase(name, type.name); });
  }
  return found == std::end(kTypes) ? nullptr : found;
}

HRESULT ReadCoordinate(IJSONArray& numbers, bool readZ, Vertex& vertex, bool& hasZ) {
  int32_t count = 0;
  RETURN_IF_FAILED(numbers.get_Count(&count));
  if (count < 2) return RefuseJson(u"A GeoJSON position has fewer than two numbers.");
  double read[3] = {kEmptyCoordinate, kEmptyCoordinate, kEmptyCoordinate};
  for (int32_t i = 0; i < std::min(count, 3); ++i) {
    Variant value;
    RETURN_IF_FAILED(numbers.get_Value(i, &value));
    // A null height, which positions written before without a Z value may hold, is none.
    if (i == 2 && value.vt == VT_NULL) {
      count = 2;
      break;
    }
    if (!value.IsNumeric()) return RefuseJson(u"A GeoJSON position holds something but numbers.");
    read[i] = value.AsDouble();
  }
  vertex = {.x = read[0], .y = read[1]};
  if (readZ && count > 2) {
    vertex.z = read[2];
    hasZ = true;
  }
  return S_OK;
}

/// Collects the positions below `nesting` levels of arrays; a level of 1 makes one part each.
class PositionReader {
 public:
  explicit PositionReader(bool readZ) : readZ_(readZ) {}

  HRESULT Read(IJSONArray& array, int nesting) {
    if (nesting == 0) {
      Vertex vertex;
      RETURN_IF_FAILED(ReadCoordinate(array, readZ_, vertex, hasZ_));
      if (parts_.empty()) parts_.emplace_back();
      parts_.back().push_back({.end = vertex});
      return S_OK;
    }
    if (nesting == 1 && ReadPositions(array)) return S_OK;
    if (nesting == 1) parts_.emplace_back();
    if (nesting == 2) polygonStarts_.push_back(parts_.size());
    int32_t count = 0;
    RETURN_IF_FAILED(array.get_Count(&count));
    for (int32_t i = 0; i < count; ++i) {
      IJSONArrayPtr inner;
      if (array.TryGetArray(i, &inner) != S_OK) {
        return RefuseJson(u"GeoJSON coordinates are not nested as the type says.");
      }
      RETURN_IF_FAILED(Read(*inner, nesting - 1));
    }
    return S_OK;
  }

  /// The first ring of each polygon runs clockwise here, the others the other way.
  void OrientRings() {
    // The starts were noted in the order of the parts.
    auto nextStart = polygonStarts_.begin();
    for (size_t i = 0; i < parts_.size(); ++i) {
      while (nextStart != polygonStarts_.end() && *nextStart < i) ++nextStart;
      const bool isExterior = nextStart != polygonStarts_.end() && *nextStart == i;
      if ((ClockwiseArea(parts_[i]) > 0) != isExterior) std::ranges::reverse(parts_[i]);
    }
  }

  std::vector<Part>& Parts() { return parts_; }
  bool HasZ() const { return hasZ_; }

 private:
  /// Reads an array of positions in one piece, as one part. False, with nothing read, when a
  /// position needs a closer look: it is short, holds something but numbers, or has a null.
  bool ReadPositions(IJSONArray& array) {
    const int32_t width = readZ_ ? 3 : 2;
    int32_t widest = 0;
    if (array.TryGetVertices(width, &numbers_, &widest) != S_OK) return false;
    const bool withZ = readZ_ && widest > 2;
    for (size_t i = 0; i < numbers_.size(); i += width) {
      const bool missing = std::isnan(numbers_[i]) || std::isnan(numbers_[i + 1]) ||
                           (withZ && std::isnan(numbers_[i + 2]));
      if (missing) return false;
    }
    Part& part = parts_.emplace_back();
    part.reserve(numbers_.size() / width);
    for (size_t i = 0; i < numbers_.size(); i += width) {
      Vertex vertex{.x = numbers_[i], .y = numbers_[i + 1]};
      if (withZ) vertex.z = numbers_[i + 2];
      part.push_back({.end = vertex});
    }
    hasZ_ = hasZ_ || withZ;
    return true;
  }

  std::vector<double> numbers_;
  bool readZ_;
  bool hasZ_ = false;
  std::vector<Part> parts_;
  std::vector<size_t> polygonStarts_;
};

std::optional<int32_t> CodeInName(TextView name) {
  if (EqualsNoCase(name.substr(name.size() - std::min<size_t>(name.size(), 5)), u"CRS84")) {
    return kGeographicCode;
  }
  const size_t colon = name.rfind(u':');
  const std::string digits = ToUtf8(name.substr(colon == name.npos ? 0 : colon + 1));
  int32_t code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (error != std::errc() || end != digits.data() + digits.size() || code <= 0) return {};
  return code;
}

/// How many arrays stand around a vertex in the coordinates of a geometry of the type. A first
/// element that is an empty array is an empty path, as no position is empty.
int NestingOf(const GeoJsonType& type, IJSONArray& coordinates) {
  if (type.nesting != kPathOrPaths) return type.nesting;
  IJSONArrayPtr first;
  if (coordinates.TryGetArray(0, &first) != S_OK) return 1;
  IJSONArrayPtr firstOfFirst;
  const bool isListOfPaths =
      ValueOf(first, &IJSONArray::get_Count) == 0 || first->TryGetArray(0, &firstOfFirst) == S_OK;
  return isListOfPaths ? 2 : 1;
}

}  // namespace

HRESULT WriteGeoJson(IGeometry& geometry, int32_t options, int32_t decimals, TextView name,
                     IJSONWriter& target) {
  const qeltGeometryType type = ValueOf(&geometry, &IGeometry::get_GeometryType);
  switch (type) {
    case qeltGeometryPoint:
    case qeltGeometryMultipoint:
    case qeltGeometryPolyline:
    case qeltGeometryPolygon:
    case qeltGeometryEnvelope:
      break;
    default:
      return RefuseJson(u"Geometries of this kind have no GeoJSON form.");
  }
  const bool withZ = AwarenessOf(geometry).z && !(options & kGeoJsonWithoutZ);
  const CoordinateWriter writer(target, withZ && type != qeltGeometryEnvelope, decimals);
  // The paths of a plain shape are written as it holds them, with no list of steps made first.
  std::vector<PlainRun> runs;
  if ((type == qeltGeometryPolyline || type == qeltGeometryPolygon) &&
      !FlagOf(&geometry, &IGeometry::get_IsEmpty) && ReadPlainRuns(geometry, runs)) {
    RETURN_IF_FAILED(target.StartObject(name));
    RETURN_IF_FAILED(WritePathsOrRings(type, runs, writer));
    return target.EndObject();
  }
  std::vector<Part> parts;
  if (type == qeltGeometryEnvelope) {
    RETURN_IF_FAILED(PartsOfEnvelope(geometry, parts));
  } else {
    RETURN_IF_FAILED(PartsOf(geometry, false, parts));
  }

  RETURN_IF_FAILED(target.StartObject(name));
  if (type == qeltGeometryPoint || type == qeltGeometryMultipoint) {
    RETURN_IF_FAILED(WritePoints(type, parts, writer));
  } else {
    RETURN_IF_FAILED(WritePathsOrRings(type == qeltGeometryEnvelope ? qeltGeometryPolygon : type,
                                       parts, writer));
  }
  return target.EndObject();
}

HRESULT GeometryOfGeoJson(IJSONObject& source, int32_t options, int32_t dimensions,
                          IGeometry** geometry) {
  RETURN_IF_FAILED(ClearOut(geometry));
  BString name;
  source.TryGetString(u"type", &name);
  const GeoJsonType* type = TypeNamed(name);
  if (!type) return RefuseJson(u"The GeoJSON geometry is of no known type.");
  if (!(dimensions & type->dimension)) {
    return RefuseJson(u"The GeoJSON geometry is not of the kind asked for.");
  }
  IJSONArrayPtr coordinates;
  if (source.TryGetArray(u"coordinates", &coordinates) != S_OK) {
    return RefuseJson(u"The GeoJSON geometry has no coordinates.");
  }
  PositionReader positions(options & kGeoJsonReadZ);
  const bool isEmptyPoint = type->nesting == 0 && ValueOf(coordinates, &IJSONArray::get_Count) == 0;
  if (!isEmptyPoint) RETURN_IF_FAILED(positions.Read(*coordinates, NestingOf(*type, *coordinates)));
  if (type->type == qeltGeometryPolygon) positions.OrientRings();
  return MakeGeometry(type->type, {.z = positions.HasZ()}, positions.Parts(), geometry);
}

HRESULT GeoJsonOfReference(ISpatialReference& reference, IJSONObject& target) {
  const int32_t code = ValueOf(&reference, &ISpatialReferenceInfo::get_FactoryCode);
  IJSONObjectPtr properties;
  if (code > 0) {
    RETURN_IF_FAILED(target.AddString(u"type", u"name"));
    RETURN_IF_FAILED(target.CreateMemberObject(u"properties", &properties));
    return properties->AddString(u"name", u"EPSG:" + NumberToText(code));
  }
  const IWellKnownTextPtr text(&reference);
  if (!text) return E_NOINTERFACE;
  BString wkt;
  RETURN_IF_FAILED(text->ExportToText(&wkt, nullptr));
  RETURN_IF_FAILED(target.AddString(u"type", u"wkt"));
  RETURN_IF_FAILED(target.CreateMemberObject(u"properties", &properties));
  return properties->AddString(u"wkt", wkt);
}

HRESULT ReferenceOfGeoJson(IJSONObject& source, ISpatialReference** reference) {
  RETURN_IF_FAILED(ClearOut(reference));
  IJSONObjectPtr properties;
  if (source.TryGetObject(u"properties", &properties) != S_OK) return S_FALSE;
  const auto factory = CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass);
  if (!factory) return E_FAIL;
  BString text;
  if (properties->TryGetString(u"name", &text) == S_OK) {
    const std::optional<int32_t> code = CodeInName(text);
    if (!code) return RefuseJson(u"The GeoJSON \"crs\" names no known reference.");
    return factory->CreateSpatialReference(*code, reference);
  }
  if (properties->TryGetString(u"wkt", &text) == S_OK) {
    return factory->CreateSpatialReferenceFromText(text, reference);
  }
  return S_FALSE;
}

}  // namespace morvath
