/*
 * Checks the value types behind the quality features: envelopes, features that hold shape bytes,
 * collections of features and the graph that groups features joined by pairs. SquareShape and
 * Square build small polygons with known bounds, so the expected extents and areas can be worked
 * out by hand. The collection tests follow the extent, class id and byte total through adding,
 * copying, assigning and clearing. The graph tests hand in pairs of pointers to features that the
 * test keeps alive, then compare the groups that come back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/quality/features/feature_graph.h"

namespace morvath {
namespace {

namespace F = Frondel;

// The ring runs clockwise from the lower left corner: up, right, down, then closed. With the
// default size its area comes out as 1, which a test below relies on.
std::unique_ptr<F::Byte_buffer> SquareShape(double x, double y, double size = 1) {
  F::Polygon square;
  square.start_path(x, y);
  square.line_to(x, y + size);
  square.line_to(x + size, y + size);
  square.line_to(x + size, y);
  square.close_all_paths();
  return std::make_unique<F::Byte_buffer>(
      F::Operator_export_to_qelt_shape::local()->execute(square));
}

// Uses the default size of 1, so the envelope passed beside the shape matches it. The GUID is made
// from the object id alone, so two squares with the same id share it whatever their class.
VettorFeature Square(uint64_t objectId, uint64_t classId, double x, double y = 0) {
  return VettorFeature(objectId, classId, GUID{static_cast<uint32_t>(objectId)},
                       qeltGeometryPolygon, SquareShape(x, y), VettorEnvelope(x, y, x + 1, y + 1));
}

TEST(VettorEnvelope, ComparesBoundsAndMeasuresEnlargement) {
  const VettorEnvelope empty;
  // An empty envelope is unequal even to itself, as NaN is, so emptiness has to be asked for with
  // IsEmpty and not by comparing.
  EXPECT_FALSE(empty == empty);
  EXPECT_TRUE(empty != empty);
  VettorEnvelope a(0, 0, 1, 1), b(0, 0, 1, 1);
  b.tolerance = 3;
  EXPECT_EQ(a, b) << "the tolerance plays no part";

  // One close bound is enough: xmin differs by 0.5, within near's tolerance of 1, while ymin is 10
  // away. Asked the other way round, far's tolerance of 0 admits nothing.
  VettorEnvelope near(0, 0, 1, 1), far(0.5, 10, 2, 20);
  near.tolerance = 1;
  far.tolerance = 0;
  EXPECT_TRUE(near.AnyBoundWithinTolerance(far));
  EXPECT_FALSE(far.AnyBoundWithinTolerance(near)) << "the tolerance of the envelope asked";
  VettorEnvelope edge(0, 0, 1, 1);
  edge.tolerance = 0.5;
  EXPECT_TRUE(edge.AnyBoundWithinTolerance(VettorEnvelope(0.5, 9, 9, 9))) << "ends included";

  EXPECT_EQ(a.Enlargement(a), 0);
  // The two unit squares together span 0 to 3 by 0 to 1, an area of 3, which is 2 more than a's
  // own.
  EXPECT_EQ(a.Enlargement(VettorEnvelope(2, 0, 3, 1)), 2);

  VettorEnvelope grown(0, 0, 1, 1);
  grown.ExpandToInclude(empty);
  EXPECT_EQ(grown, VettorEnvelope(0, 0, 1, 1));
  grown.ExpandToInclude(VettorEnvelope(-1, 0.5, 0.5, 4));
  EXPECT_EQ(grown, VettorEnvelope(-1, 0, 1, 4));
  // An empty receiver stays empty, so code that gathers an extent must start from a real envelope
  // and not from a default one.
  VettorEnvelope stays;
  stays.ExpandToInclude(grown);
  EXPECT_TRUE(stays.IsEmpty());
}

TEST(VettorFeature, BuildsItsGeometryOnceAndCopiesOnlyItsBytes) {
  VettorFeature feature = Square(5, 2, 0);
  // The same pointer twice shows that the second call returns the geometry built by the first.
  EXPECT_EQ(feature.GetGeometry(), feature.GetGeometry());
  ASSERT_TRUE(feature.GetGeometry());
  EXPECT_EQ(feature.GetGeometry()->calculate_area_2D(), 1);

  VettorFeature copy(feature);
  ASSERT_TRUE(copy.GetGeometry());
  EXPECT_NE(copy.GetGeometry(), feature.GetGeometry());
  EXPECT_TRUE(copy.GetGeometry()->equals(*feature.GetGeometry()));
  EXPECT_EQ(copy, feature);

  VettorFeature other = Square(5, 2, 10);
  // Builds the geometry at x = 10 before the assignment, so that there is a cached one for the
  // assignment to drop.
  other.GetGeometry();
  other = feature;
  EXPECT_EQ(other.GetGeometry()->get_extent().xmin, 0) << "the new shape, not the cached one";
  // Moving resets the source to id 0, no shape and an empty envelope, and its geometry is then
  // null.
  VettorFeature moved(std::move(other));
  EXPECT_EQ(other.objectId, 0u);
  EXPECT_FALSE(other.shape);
  EXPECT_TRUE(other.envelope.IsEmpty());
  EXPECT_FALSE(other.GetGeometry());
  EXPECT_EQ(moved.GetGeometry()->get_extent().xmin, 0);

  VettorFeature noShape(1, 1, GUID{}, qeltGeometryPolygon, nullptr, VettorEnvelope());
  EXPECT_FALSE(noShape.GetGeometry());
  EXPECT_FALSE(noShape.HasCurves());
  // Three bytes end before the byte that holds the curve bit, so the answer is false. Four is the
  // shortest buffer that reaches index 3.
  noShape.shape = std::make_unique<F::Byte_buffer>(3);
  EXPECT_FALSE(noShape.HasCurves());
  noShape.shape = std::make_unique<F::Byte_buffer>(4);
  noShape.shape->bytes()[3] = 0x20;
  EXPECT_TRUE(noShape.HasCurves());
  EXPECT_NE(Square(5, 2, 0), Square(5, 3, 0)) << "another class is another feature";
}

TEST(VettorFeatureCollection, AddingCopyingAndClearingKeepTheExtent) {
  VettorFeatureCollection source;
  VettorFeature small(1, 7, GUID{}, qeltGeometryPolygon, std::make_unique<F::Byte_buffer>(10),
                      VettorEnvelope(0, 0, 1, 1));
  small.envelope.tolerance = 0.25;
  VettorFeature large(2, 8, GUID{}, qeltGeometryPolygon, std::make_unique<F::Byte_buffer>(20),
                      VettorEnvelope(5, -1, 6, 0));
  source.AddFeature(&small);
  // A null feature is skipped and leaves the extent and class id alone.
  source.AddFeature(nullptr);
  source.AddFeature(&large);
  // The class id comes from the first feature added, 7, and the second one's 8 does not replace
  // it.
  EXPECT_EQ(source.classId, 7u);
  EXPECT_EQ(source.extent, VettorEnvelope(0, -1, 6, 1));
  EXPECT_EQ(source.extent.tolerance, 0.25);

  auto copy = std::make_unique<VettorFeatureCollection>(source);
  // Empties the source, so the checks that follow pass only if the copy owns features of its own.
  source = VettorFeatureCollection();
  ASSERT_EQ(copy->features.size(), 2u);
  EXPECT_EQ(copy->shapeByteTotal, 30);
  EXPECT_EQ(copy->extent, VettorEnvelope(0, -1, 6, 1));
  EXPECT_EQ(copy->features[1]->shape->size(), 20u);

  copy->Clear();
  EXPECT_TRUE(copy->features.empty());
  EXPECT_TRUE(copy->extent.IsEmpty());
  EXPECT_EQ(copy->classId, 7u);
  // The extent after this is that of the large feature alone, and the total is 20 and not 50, so
  // clearing reset both.
  copy->AddFeature(&large);
  EXPECT_EQ(copy->extent, VettorEnvelope(5, -1, 6, 0));
  EXPECT_EQ(copy->shapeByteTotal, 20);
}

TEST(VettorFeatureCollection, AssignmentTakesTheSourcesFiguresAndCopyingRecountsThem) {
  // Filled as the data manager fills it: straight into the vector, with no extent or byte total.
  VettorFeatureCollection read;
  read.features.push_back(std::make_unique<VettorFeature>(1, 7, GUID{}, qeltGeometryPolygon,
                                                          std::make_unique<F::Byte_buffer>(10),
                                                          VettorEnvelope(0, 0, 1, 1)));
  read.classId = 7;
  VettorFeatureCollection assigned;
  VettorFeature old(9, 9, GUID{}, qeltGeometryPoint, std::make_unique<F::Byte_buffer>(4),
                    VettorEnvelope(5, 5, 5, 5));
  // Gives the target a feature, an extent and a total, to show that the assignment replaces them
  // all.
  assigned.AddFeature(&old);
  assigned = read;
  ASSERT_EQ(assigned.features.size(), 1u);
  EXPECT_EQ(assigned.features[0]->objectId, 1u);
  // The feature holds 10 bytes, yet the total is 0: assignment carries over the source's figure
  // without counting.
  EXPECT_EQ(assigned.shapeByteTotal, 0);
  EXPECT_TRUE(assigned.extent.IsEmpty());
  EXPECT_EQ(assigned.classId, 7u);

  const VettorFeatureCollection copied(read);
  EXPECT_EQ(copied.shapeByteTotal, 10);
  EXPECT_EQ(copied.extent, VettorEnvelope(0, 0, 1, 1));
}

// Reduces the result to sets of object ids, so a comparison does not depend on the order of groups
// or features. It also checks that each representative belongs to its own group.
std::set<std::set<uint64_t>> Groups(
    const std::vector<std::pair<VettorFeature, VettorFeatureCollection>>& found) {
  std::set<std::set<uint64_t>> groups;
  for (const auto& [representative, group] : found) {
    std::set<uint64_t> ids;
    for (const auto& feature : group.features) ids.insert(feature->objectId);
    EXPECT_TRUE(ids.count(representative.objectId));
    groups.insert(ids);
  }
  return groups;
}

TEST(VettorFeatureGraph, GroupsConnectedFeatures) {
  VettorFeature a = Square(1, 1, 0), b = Square(2, 1, 1), c = Square(3, 1, 2);
  VettorFeature d = Square(4, 2, 5), e = Square(5, 2, 6);
  // The last three pairs must change nothing: one joins a feature to itself, and two have a null
  // end.
  const std::vector<std::pair<VettorFeature*, VettorFeature*>> pairs{
      {&a, &b}, {&b, &c}, {&d, &e}, {&c, &c}, {&a, nullptr}, {nullptr, &e}};
  VettorFeatureGraph graph(&pairs);
  EXPECT_EQ(Groups(graph.TraverseGraph(-1)), (std::set<std::set<uint64_t>>{{1, 2, 3}, {4, 5}}));
  // With -1 both groups come back, while a class id keeps the group of that class, here features 4
  // and 5.
  const auto ofClass2 = graph.TraverseGraph(2);
  ASSERT_EQ(ofClass2.size(), 1u);
  EXPECT_EQ(ofClass2[0].first.classId, 2u);
  EXPECT_EQ(ofClass2[0].second.features.size(), 2u);
}

// A walk that recursed once per feature could go nearly a hundred thousand calls deep here, so the
// length tests the stack as well as the order.
TEST(VettorFeatureGraph, WalksAChainOfAHundredThousandInPostOrder) {
  constexpr uint64_t kCount = 100000;
  std::vector<VettorFeature> chain;
  for (uint64_t i = 0; i < kCount; ++i) {
    chain.emplace_back(i + 1, 1, GUID{}, qeltGeometryPolygon, nullptr,
                       VettorEnvelope(i, 0, i + 1, 1));
  }
  std::vector<std::pair<VettorFeature*, VettorFeature*>> pairs;
  // The addresses are taken only once the vector is full, because its growth moves the features.
  for (uint64_t i = 0; i + 1 < kCount; ++i) pairs.emplace_back(&chain[i], &chain[i + 1]);
  VettorFeatureGraph graph(&pairs);
  const auto groups = graph.TraverseGraph(-1);
  ASSERT_EQ(groups.size(), 1u);
  const auto& features = groups[0].second.features;
  ASSERT_EQ(features.size(), kCount);
  // In post-order along a path, each feature comes after the ones reached from it, so the start
  // is last and the features on each side of it come in order away from it.
  const uint64_t start = features.back()->objectId;
  std::map<uint64_t, size_t> position;
  for (size_t i = 0; i < features.size(); ++i) position[features[i]->objectId] = i;
  // For a chain of five started at 3, the order 1, 2, 5, 4, 3 fits: positions rise from id 1 up to
  // the start and fall from the id after it to the end.
  for (uint64_t id = 1; id < start; ++id) EXPECT_LT(position[id], position[id + 1]) << id;
  for (uint64_t id = start + 1; id < kCount; ++id) {
    ASSERT_GT(position[id], position[id + 1]) << id;
  }
  EXPECT_EQ(groups[0].second.extent, VettorEnvelope(0, 0, kCount, 1));
}

}  // namespace
}  // namespace morvath
