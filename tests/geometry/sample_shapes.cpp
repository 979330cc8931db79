/*
 * Builds kernel shapes for tests. Small builders make vertices, rings, curves and patches,
 * SampleShapes clones each of their results once for every description it may have, and ObjectFor
 * wraps a kernel shape in a geometry object. The order of vertices in TwoRings fixes which
 * segments WithCurves bends: the left, top and right sides of the first ring.
 */
#include "geometry/sample_shapes.h"

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/frondel/multi_patch.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/errors.h"

namespace morvath {
namespace {

using namespace Frondel;

// Thirds and sevenths keep the coordinates off decimal grid lines, so that rounding shows. Ids
// take both signs: At(10, 10) has -200, At(30, 10) has 800.
Vertex At(double x, double y) {
  return {{x + 1.0 / 3, y + 1.0 / 7}, x * y / 9, x + y / 11, static_cast<int32_t>(x * 50 - y * 70)};
}

template <class Paths>
Paths TwoRings() {
  Paths paths;
  paths.start_path(At(10, 10));
  for (const Vertex& vertex : {At(10, 30), At(30, 30), At(30, 10), At(10, 10)}) {
    paths.line_to(vertex);
  }
  // The triangle runs against the first ring, as a hole in a polygon does. Both paths end on their
  // first vertex, which makes 5 + 4 vertices.
  paths.start_path(At(15, 15));
  for (const Vertex& vertex : {At(20, 15), At(15, 20), At(15, 15)}) paths.line_to(vertex);
  return paths;
}

template <class Paths>
Paths WithCurves() {
  auto paths = TwoRings<Paths>();
  paths.set_curve(0, Curve::circular_arc({5, 20}));
  paths.set_curve(1, Curve::bezier({15, 40}, {25, 35}));
  paths.set_curve(2, Curve::elliptic_arc(At(30, 20).xy, 0, 10, 1, false));
  return paths;
}

Multi_patch Patches(bool withAppearance) {
  Multi_point corners;
  for (const Vertex& vertex : {At(1, 1), At(1, 5), At(5, 1)}) corners.add_vertex(vertex);
  Multi_patch patches;
  patches.add_patch(Patch_type::triangle_fan, corners);
  // The ring needs its first corner again, so the patches have 3 + 4 = 7 vertices, one for each of
  // the 7 normals below.
  corners.add_vertex(At(1, 1));
  patches.add_patch(Patch_type::outer_ring, corners);
  if (withAppearance) {
    patches.edit_appearance() = {std::vector<Multi_patch::Normal>(7, {0.5f, -0.25f, 0.75f}),
                                 Multi_patch::Textures{2, 2, {0, 1}, {0.1f, 0.2f, 0.3f, 0.4f}},
                                 Multi_patch::Materials{7, {0, 2, 5}, {1, 2, 3, 4, 5}}};
  }
  return patches;
}

}  // namespace

std::vector<Smart_ptr<Geometry>> SampleShapes() {
  Multi_point points;
  for (const Vertex& vertex : {At(3, 4), Vertex{At(9, 2).xy}, At(1, 8)}) points.add_vertex(vertex);
  Polyline bare;
  bare.add_segment({{At(1, 2).xy}, {At(4, 3).xy}}, true);

  std::vector<Smart_ptr<Geometry>> samples;
  const auto add = [&](const Geometry& shape) {
    for (int bits = 0; bits < 8; ++bits) {
      const Vertex_description has{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
      // Patches take part with Z only, which is 4 of the 8 choices. The list comes to 11 * 8 + 2 *
      // 4 + 1 = 97 shapes.
      if (!has.has_z && shape.get_geometry_type() == Geometry_type::multi_patch) continue;
      samples.emplace_back(shape.clone())->set_description(has);
    }
  };
  add(Point());
  add(Point(At(3, 4), {}));
  add(Multi_point());
  add(points);
  add(Polyline());
  add(bare);
  add(TwoRings<Polyline>());
  add(WithCurves<Polyline>());
  add(Polygon());
  add(TwoRings<Polygon>());
  add(WithCurves<Polygon>());
  add(Patches(false));
  add(Patches(true));
  samples.push_back(std::make_shared<Multi_patch>());
  return samples;
}

IGeometryPtr ObjectFor(const Geometry& kernel, ISpatialReference* reference) {
  IGeometryPtr object;
  EXPECT_OK(WrapKernel(FrondelConverter::ConvertGeometryType(kernel.get_geometry_type()), kernel,
                       reference, &object));
  return object;
}

}  // namespace morvath
