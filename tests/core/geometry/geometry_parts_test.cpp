/*
 * Takes geometries apart into plain lists of steps with PartsOf, builds them again with
 * MakeGeometry, and compares the two. Two helpers bring both sides to the same form, a list of
 * vertices for each part, one reading the geometry's part objects and the other the steps. The
 * geometries cover paths, rings with a hole and an island, and shapes of a single part.
 */
#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/geometry/geometry_parts.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/values/clone.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

/// The vertices of each part, as the part objects of the collection give them.
std::vector<Points> PartVertices(IGeometry* geometry) {
  const IGeometryCollectionPtr collection(geometry);
  std::vector<Points> parts;
  for (int32_t i = 0; i < ValueOf(collection, &IGeometryCollection::get_GeometryCount); ++i) {
    IGeometryPtr part;
    EXPECT_OK(collection->get_Geometry(i, &part));
    parts.push_back(VerticesOf(part));
  }
  return parts;
}

std::vector<Points> VerticesOfParts(const std::vector<Part>& parts) {
  std::vector<Points> vertices;
  for (const Part& part : parts) {
    // The entry is added before the steps are read, so a part without steps still takes its place
    // and the indexes stay in line.
    Points& points = vertices.emplace_back();
    // The end points alone give all the vertices, because the first step of a part ends at the
    // part's first vertex.
    for (const PathStep& step : part) points.push_back({step.end.x, step.end.y});
  }
  return vertices;
}

TEST(GeometryParts, TakesApartAndMakesAgainPolylinesAndPolygonsOfManyParts) {
  const Points square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const Points hole{{2, 2}, {4, 2}, {4, 4}, {2, 4}};
  const Points island{{20, 0}, {20, 1}, {21, 1}, {21, 0}};
  const std::vector<IGeometryPtr> geometries{
      MakeLines({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 2}}, {{5, 5}, {6, 6}}}),
      MakePolygonOfRings({square, hole, island}),
      MakePolygonOfRings({square, hole}),
      MakeLine({{0, 0}, {1, 1}, {2, 0}}),
      MakeBox({0, 0, 2, 1}),
  };
  for (size_t i = 0; i < geometries.size(); ++i) {
    IGeometry& geometry = *geometries[i];
    std::vector<Part> parts;
    ASSERT_OK(PartsOf(geometry, false, parts));
    EXPECT_EQ(VerticesOfParts(parts), PartVertices(&geometry)) << i;

    // An empty part makes no part of its own.
    parts.insert(parts.begin() + 1, Part());
    IGeometryPtr made;
    ASSERT_OK(MakeGeometry(ValueOf(&geometry, &IGeometry::get_GeometryType), {}, parts, &made));
    EXPECT_EQ(PartVertices(made), PartVertices(&geometry)) << i;
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_OK(IClonePtr(made)->IsEqual(IClonePtr(&geometry), &equal));
    EXPECT_TRUE(equal) << i;
  }

  // With Z, each part is made as a part object of its own, and keeps its Zs.
  std::vector<Part> parts;
  ASSERT_OK(PartsOf(*geometries[1], false, parts));
  for (Part& part : parts) {
    // Z is set on the steps, not in the geometry, so only MakeGeometry with the z flag can carry
    // it over.
    for (PathStep& step : part) step.end.z = 7;
  }
  IGeometryPtr made;
  ASSERT_OK(MakeGeometry(qeltGeometryPolygon, {.z = true}, parts, &made));
  EXPECT_EQ(PartVertices(made), PartVertices(geometries[1]));
  std::vector<Part> read;
  ASSERT_OK(PartsOf(*made, false, read));
  ASSERT_EQ(read.size(), 3u);
  // Part 2 is the island, so the Z has lasted beyond the first ring.
  EXPECT_EQ(read[2][0].end.z, 7);
}

}  // namespace
}  // namespace morvath
