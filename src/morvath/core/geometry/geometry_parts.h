#pragma once

#include <optional>
#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/wks.h"

// Geometries as plain lists of vertices, which the JSON and GeoJSON forms are written from and read
// into. The expression engine's geometry values take their vertices from here too.

namespace morvath {

struct Vertex {
  double x = kEmptyCoordinate;
  double y = kEmptyCoordinate;
  double z = kEmptyCoordinate;
  double m = kEmptyCoordinate;
};

/// One step along a part: to `end`, straight, or along the circular arc through `through`. The
/// first step of a part is its start.
struct PathStep {
  Vertex end;
  std::optional<Vertex> through;
};

using Part = std::vector<PathStep>;

struct Awareness {
  bool z = false;
  bool m = false;
};

Awareness AwarenessOf(IGeometry& geometry);

/// A point at `vertex`, in `reference` (which may be null), with Z and M as `awareness` says.
IPointPtr PointOf(const Vertex& vertex, Awareness awareness,
                  ISpatialReference* reference = nullptr);

/// The parts of a point (one part of one step), a multipoint (one part), a polyline or a polygon.
/// Curves other than circular arcs, and circular arcs too unless `keepArcs`, become steps along
/// them.
HRESULT PartsOf(IGeometry& geometry, bool keepArcs, std::vector<Part>& parts);

/// The geometry of a point, a multipoint, a polyline or a polygon with these parts. A point takes
/// the first step of the first part, and is empty without one.
HRESULT MakeGeometry(qeltGeometryType type, Awareness awareness, const std::vector<Part>& parts,
                     IGeometry** geometry);

/// Twice the area that a ring encloses: positive when it runs clockwise.
double ClockwiseArea(const Part& ring);

}  // namespace morvath
