/*
 * Holds the spatial join and its tree against answers worked out in a slower, independent way.
 * Random shapes are built twice, as features for the join and as text for GEOS, and the join's
 * pairs must equal those that a double loop over the shapes gives. The fixture fills the tree, the
 * rule indexes and the settings anew for each test, which then changes the settings before it
 * joins. The tree tests need no join: they insert boxes, walk the pages to check fill, levels and
 * bounds, and compare searches with a linear scan.
 */
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/topology/relations.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "support/errors.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

namespace F = Frondel;

// Class ids, which are also the outer keys of the rule indexes in the settings. Polygons form the
// primary side of the join, lines the secondary one.
constexpr uint64_t kPolygons = 1, kLines = 2;
constexpr int32_t kRule = 7;

// One geometry in two forms that must stay equal: the feature goes to the join, the text to GEOS.
// A vertex changed in one alone would make the two sides disagree without any fault in the join.
struct Shape {
  std::unique_ptr<VettorFeature> feature;
  std::string wkt;
};

/// A polygon or a line on whole metres, so that many of them touch exactly.
Shape MakeShape(uint64_t classId, uint64_t objectId, std::mt19937& random) {
  // Up to 2100 shapes of at most 12 units on a field of 400 by 400 lie close enough to meet often,
  // and whole coordinates make shared edges and corners likely, which the touching relation needs.
  std::uniform_int_distribution<int> place(0, 400), size(1, 12);
  const double x = place(random), y = place(random);
  std::unique_ptr<F::Multi_path> paths;
  std::string wkt;
  if (classId == kPolygons) {
    const double w = size(random), h = size(random);
    auto polygon = std::make_unique<F::Polygon>();
    // Clockwise, with a notch in some of them so that not all are boxes.
    polygon->start_path(x, y);
    polygon->line_to(x, y + h);
    polygon->line_to(x + w, y + h);
    // The extra vertex cuts a triangle out of the right side: with x = y = 0, w = 4 and h = 2 it
    // is (2, 1), between (4, 2) and (4, 0). All four corners remain, so the envelope is that of
    // the plain box.
    if (objectId % 3 == 0) polygon->line_to(x + w / 2, y + h / 2);
    polygon->line_to(x + w, y);
    polygon->close_all_paths();
    wkt = "POLYGON((";
    // The text is taken from the finished polygon rather than from x, y, w and h, so the notch
    // gets into it as well. The six decimals of to_string lose nothing, as the coordinates are
    // multiples of a half.
    for (int32_t i = 0; i < polygon->get_point_count(); ++i) {
      const F::Point_2D p = polygon->get_xy(i);
      wkt += (i ? "," : "") + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    wkt += "))";
    paths = std::move(polygon);
  } else {
    auto line = std::make_unique<F::Polyline>();
    // Both offsets run from -5 to 6. If both are 0 the first segment has no length, and the level
    // run of 3 units after it still gives the line an extent.
    const double dx = size(random) - 6, dy = size(random) - 6;
    line->start_path(x, y);
    line->line_to(x + dx, y + dy);
    line->line_to(x + dx + 3, y + dy);
    wkt = "LINESTRING(" + std::to_string(x) + " " + std::to_string(y) + "," +
          std::to_string(x + dx) + " " + std::to_string(y + dy) + "," + std::to_string(x + dx + 3) +
          " " + std::to_string(y + dy) + ")";
    paths = std::move(line);
  }
  // The tree and the brute force both go by this envelope, so it is queried from the same paths
  // that are exported below.
  F::Envelope bounds;
  paths->query_envelope(bounds);
  auto shape =
      std::make_unique<F::Byte_buffer>(F::Operator_export_to_qelt_shape::local()->execute(*paths));
  return {std::make_unique<VettorFeature>(
              objectId, classId, GUID{static_cast<uint32_t>(objectId)},
              classId == kPolygons ? qeltGeometryPolygon : qeltGeometryPolyline, std::move(shape),
              VettorEnvelope(bounds)),
          wkt};
}

using Pairs = std::set<std::pair<uint64_t, uint64_t>>;

// Shared data for the join tests. GoogleTest builds a new fixture for each test, so a setting
// changed in one test doesn't reach the next.
class SpatialJoin : public testing::Test {
 protected:
  SpatialJoin() {
    // A fixed seed gives the same shapes for every test of the fixture, so a failing pair can be
    // found again.
    std::mt19937 random(45);
    for (uint64_t id = 1; id <= 1500; ++id) shapes_.push_back(MakeShape(kPolygons, id, random));
    for (uint64_t id = 1; id <= 600; ++id) shapes_.push_back(MakeShape(kLines, id, random));
    // The tree has to be created before the first insertion, since that gives it the root to
    // insert into.
    EXPECT_OK(tree_.create(32, 0.7));
    for (auto& shape : shapes_) {
      EXPECT_OK(tree_.insertData(shape.feature.get()));
      auto& index =
          shape.feature->classId == kPolygons ? settings_.primaryIndex : settings_.secondaryIndex;
      // Every third line belongs to another rule, so that the rule filter has work to do.
      const bool ours = shape.feature->classId == kPolygons || shape.feature->objectId % 3 != 0;
      index[static_cast<int32_t>(shape.feature->classId)][shape.feature->objectId] = {
          ours ? kRule : kRule + 1};
      // Lines are left out of the primary collection, but they are in the tree, so the join can
      // meet them as candidates.
      if (shape.feature->classId == kPolygons) primary_.AddFeature(shape.feature.get());
    }
    // The join gets its spatial reference as text. It is 32633, the same that the tolerance test
    // gives to the kernel operator.
    BString text;
    EXPECT_OK(VettorUtilities::GetWKTFromSpatialReference(MakeSpatialReference(32633), &text));
    settings_.spatialReferenceText = text;
    settings_.ruleId = kRule;
    context_ = GEOS_init_r();
    reader_ = GEOSWKTReader_create_r(context_);
    // Read in the order of shapes_, so that one position names the same shape in both vectors. The
    // predicates passed to BruteForce rely on this.
    for (const auto& shape : shapes_) {
      geos_.push_back(GEOSWKTReader_read_r(context_, reader_, shape.wkt.c_str()));
    }
  }
  ~SpatialJoin() override {
    // Geometries and reader go before the context, because their destroy calls still need it.
    for (GEOSGeometry* geometry : geos_) GEOSGeom_destroy_r(context_, geometry);
    GEOSWKTReader_destroy_r(context_, reader_);
    GEOS_finish_r(context_);
  }

  // Runs the join with the current settings and without secondary collections. The set would
  // swallow a pair found twice, so its size is compared with that of the raw result.
  Pairs Joined() {
    std::vector<VettorRelatedPair> found;
    EXPECT_OK(VettorSpatialJoin().FindSpatialRelationships(settings_, tree_, primary_, {}, found));
    Pairs pairs;
    for (const auto& pair : found) pairs.emplace(pair.primaryObjectId, pair.secondaryObjectId);
    EXPECT_EQ(pairs.size(), found.size()) << "each pair once";
    return pairs;
  }

  /// Every pair of a polygon and another feature of the rule whose envelopes lie within the
  /// tolerance, tested one by one. Object ids of both classes overlap, so a line is told by an id
  /// above a million.
  template <class Holds>
  Pairs BruteForce(double tolerance, Holds holds) const {
    // Roughly three million combinations are visited, so the cheap envelope test comes before the
    // costly predicate.
    Pairs pairs;
    for (size_t i = 0; i < shapes_.size(); ++i) {
      const VettorFeature& a = *shapes_[i].feature;
      if (a.classId != kPolygons) continue;
      for (size_t j = 0; j < shapes_.size(); ++j) {
        const VettorFeature& b = *shapes_[j].feature;
        // Leaves out the feature itself and the lines of the other rule. The test for a multiple
        // of 3 has to match the one in the constructor, or the expected pairs would be those of
        // another rule.
        if (i == j || (b.classId == kLines && b.objectId % 3 == 0)) continue;
        const VettorEnvelope& p = a.envelope;
        const VettorEnvelope& q = b.envelope;
        // The comparisons are strict, so touching envelopes go on to the predicate. With p.xmax =
        // 10 and a tolerance of 0.75, q.xmin = 10.75 is kept and 10.8 is skipped. Near a corner
        // the boxes may pass while the shapes are farther apart, which the predicate then decides.
        if (q.xmin > p.xmax + tolerance || q.xmax < p.xmin - tolerance ||
            q.ymin > p.ymax + tolerance || q.ymax < p.ymin - tolerance) {
          continue;
        }
        // The polygon is always the first operand. Swapping i and j would turn within into
        // contains.
        if (holds(i, j)) pairs.emplace(a.objectId, b.objectId);
      }
    }
    return pairs;
  }

  std::vector<Shape> shapes_;
  VettorStorage storage_;
  // Declared after storage_, whose address it takes, so the storage is built before the tree and
  // destroyed after it.
  VettorSpatialTree tree_{&storage_};
  VettorFeatureCollection primary_;
  VettorSpatialJoinConfig settings_;
  GEOSContextHandle_t context_;
  GEOSWKTReader* reader_;
  // Raw pointers owned by the fixture, which its destructor releases.
  std::vector<GEOSGeometry*> geos_;
};

TEST_F(SpatialJoin, FindsExactlyThePairsThatEachPairTestedAloneGives) {
  using Predicate = char (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
  const struct {
    qeltSpatialRelEnum relation;
    Predicate predicate;
  } cases[] = {
      {qeltSpatialRelIntersects, GEOSIntersects_r}, {qeltSpatialRelTouches, GEOSTouches_r},
      {qeltSpatialRelCrosses, GEOSCrosses_r},       {qeltSpatialRelWithin, GEOSWithin_r},
      {qeltSpatialRelOverlaps, GEOSOverlaps_r},     {qeltSpatialRelContains, GEOSContains_r},
  };
  for (const auto& [relation, predicate] : cases) {
    settings_.relation = relation;
    // The GEOS predicates return 1 for true, 0 for false and 2 for an error, so the comparison
    // with 1 keeps a failed test from counting as a match.
    const Pairs expected = BruteForce(
        0, [&](size_t i, size_t j) { return predicate(context_, geos_[i], geos_[j]) == 1; });
    // Without a least number of pairs, two empty sets would agree and the relation would go
    // untested.
    EXPECT_GT(expected.size(), 10u) << relation;
    EXPECT_EQ(Joined(), expected) << relation;
  }
  settings_.relation = qeltSpatialRelRelation;
  // The pattern asks that the interiors meet and that each interior also reaches outside the other
  // shape. A line that leaves a polygon fits it too, whereas GEOSOverlaps wants two shapes of the
  // same dimension.
  settings_.relatePattern = BString(u"T*T***T**");
  const Pairs related = BruteForce(0, [&](size_t i, size_t j) {
    return GEOSRelatePattern_r(context_, geos_[i], geos_[j], "T*T***T**") == 1;
  });
  EXPECT_GT(related.size(), 10u);
  EXPECT_EQ(Joined(), related);
}

TEST_F(SpatialJoin, WidensTheSearchAndTheTestByTheTolerance) {
  settings_.relation = qeltSpatialRelIntersects;
  settings_.searchTolerance = 0.75;
  settings_.toleranceTest = true;
  // GEOSDistance_r returns 1 on success and puts the distance in its last argument, so both are
  // checked. Shapes that meet have distance 0 and belong to the expected pairs as well.
  const Pairs expected = BruteForce(0.75, [&](size_t i, size_t j) {
    double distance = 0;
    return GEOSDistance_r(context_, geos_[i], geos_[j], &distance) == 1 && distance <= 0.75;
  });
  const Pairs touching = BruteForce(
      0, [&](size_t i, size_t j) { return GEOSIntersects_r(context_, geos_[i], geos_[j]) == 1; });
  // Guards the test itself: if no pair lay in the gap between 0 and 0.75, a join that ignored the
  // tolerance would pass too.
  EXPECT_GT(expected.size(), touching.size()) << "the tolerance finds more";
  EXPECT_EQ(Joined(), expected);

  // The other relations then hold as the kernel decides them within that tolerance.
  settings_.relation = qeltSpatialRelTouches;
  F::Spatial_reference_precision_descriptor precision;
  auto reference = F::Spatial_reference::create(32633);
  // The descriptor is filled from the plain reference first, so that the position tolerance is the
  // one value that differs in the new reference.
  reference->query_precision_descriptor(precision);
  precision.set_tolerance(F::Semantics::position, 0.75);
  reference = F::Spatial_reference::create_with_new_precision(*reference, precision);
  // The envelopes are widened here too, as shapes that touch within the tolerance can have
  // envelopes that don't meet. The join still runs with the search tolerance and the tolerance
  // test set above.
  const Pairs touches = BruteForce(0.75, [&](size_t i, size_t j) {
    return F::Operator_touches::local()->execute(
        *shapes_[i].feature->GetGeometry(), *shapes_[j].feature->GetGeometry(), reference.get());
  });
  EXPECT_EQ(Joined(), touches);
}

TEST_F(SpatialJoin, LimitsDisjointAndLoneFeatures) {
  VettorFeature& lonely = *primary_.features.front();
  settings_.relation = qeltSpatialRelIntersects;
  // A feature that reaches the limit is dropped whole, not cut down to it: with a limit of 2, one
  // match is kept and two matches leave nothing.
  settings_.maxRelatedCount = 2;
  const Pairs limited = Joined();
  std::map<uint64_t, int> counts;
  const Pairs all = BruteForce(
      0, [&](size_t i, size_t j) { return GEOSIntersects_r(context_, geos_[i], geos_[j]) == 1; });
  // Afterwards counts has a key for exactly those polygons that meet something. The lookup in the
  // next loop adds none, since it asks for keys of the same pairs, and the disjoint check below
  // depends on that.
  for (const auto& [a, b] : all) ++counts[a];
  Pairs single;
  for (const auto& [a, b] : all) {
    if (counts[a] == 1) single.emplace(a, b);
  }
  EXPECT_EQ(limited, single) << "only a feature with fewer matches than the limit keeps them";

  // Lifts the limit again, so that the disjoint run isn't affected by the number of matches.
  settings_.maxRelatedCount = 0x7FFFFFFF;
  settings_.relation = qeltSpatialRelUndefined;
  settings_.disjointTest = true;
  settings_.reportDisjoint = true;
  const Pairs disjoint = Joined();
  for (const auto& [a, b] : disjoint) {
    // A feature without a partner is reported with 0 in place of the second id; the object ids of
    // the fixture start at 1.
    EXPECT_EQ(b, 0u);
    EXPECT_FALSE(counts.contains(a)) << a << " meets another";
  }
  EXPECT_GT(disjoint.size(), 0u);
  // The first primary feature has to be on one side or the other: it meets something or it is
  // reported as disjoint.
  EXPECT_TRUE(counts.contains(lonely.objectId) || disjoint.contains({lonely.objectId, 0}));
}

/// A staged line of the class between two points.
std::unique_ptr<VettorFeature> StagedLine(uint64_t classId, uint64_t objectId, F::Point_2D from,
                                          F::Point_2D to) {
  F::Polyline line;
  line.start_path(from.x, from.y);
  line.line_to(to.x, to.y);
  F::Envelope bounds;
  // A level line has an envelope without height: from (0, 0) to (10, 0) both ymin and ymax are 0.
  // The join has to find such flat boxes as well.
  line.query_envelope(bounds);
  return std::make_unique<VettorFeature>(
      objectId, classId, GUID{static_cast<uint32_t>(objectId)}, qeltGeometryPolyline,
      std::make_unique<F::Byte_buffer>(F::Operator_export_to_qelt_shape::local()->execute(line)),
      VettorEnvelope(bounds));
}

TEST(SpatialJoinPairs, ValidateThePrimaryAndThenTheSecondaryFeaturesOfTheRule) {
  // A line crossed by two secondary lines, one of another rule, and a line far from all.
  constexpr uint64_t kValidated = 1, kCompared = 2;
  // The second collection stays empty and serves for the run without primary features.
  VettorFeatureCollection primary, lone;
  std::vector<VettorFeatureCollection> secondaries(1);
  primary.AddFeature(StagedLine(kValidated, 1, {0, 0}, {10, 0}).get());
  primary.AddFeature(StagedLine(kValidated, 2, {100, 100}, {101, 100}).get());
  secondaries[0].AddFeature(StagedLine(kCompared, 11, {5, -1}, {5, 1}).get());
  secondaries[0].AddFeature(StagedLine(kCompared, 12, {6, -1}, {6, 1}).get());
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  ASSERT_OK(tree.create(32, 0.7));
  // Both sides go into one tree, because the second pass looks from the secondary features back to
  // the primary ones.
  for (const auto* collection : {&primary, &secondaries[0]}) {
    for (const auto& feature : collection->features) ASSERT_OK(tree.insertData(feature.get()));
  }
  VettorSpatialJoinConfig settings;
  settings.ruleId = kRule;
  settings.relation = qeltSpatialRelIntersects;
  settings.reportDisjoint = true;
  settings.primaryIndex[kValidated] = {{1, {kRule}}, {2, {kRule}}};
  settings.secondaryIndex[kCompared] = {{11, {kRule}}, {12, {kRule + 1}}};

  // The last argument is true here, whereas the fixture leaves it at its default. The result holds
  // pairs of features instead of ids, and the pairs of both passes land in the same vector.
  const auto join = [&](VettorFeatureCollection& validated) {
    std::vector<VettorMatchPair> found;
    EXPECT_OK(VettorSpatialJoin().FindSpatialRelationships(settings, tree, validated, secondaries,
                                                           found, true));
    Pairs pairs;
    for (const auto& [first, second] : found) pairs.emplace(first->objectId, second->objectId);
    EXPECT_EQ(pairs.size(), found.size());
    return pairs;
  };
  LoggedMessages log;
  EXPECT_EQ(join(primary), (Pairs{{1, 11}, {2, 2}, {11, 1}}))
      << "the lone line is paired with itself, and the crossing pair is found from both sides";
  for (const char16_t* message :
       {u"Validate feature against candidates.",
        u"Finished validating features against candidates.",
        u"Started evaluating candidates for spatial relationship.",
        u"Completed RelationshipOperator::Execute Method successfully."}) {
    EXPECT_TRUE(log.Has(message)) << ToUtf8(message);
  }
  EXPECT_EQ(join(lone), (Pairs{{11, 1}})) << "no primary feature, and still the secondary pass";

  settings.relation = qeltSpatialRelContains;
  // The messages of the runs above have to go first, or the finished message would still be there
  // and the check for its absence would fail.
  log.messages.clear();
  std::vector<VettorMatchPair> found;
  EXPECT_EQ(VettorSpatialJoin().FindSpatialRelationships(settings, tree, primary, secondaries,
                                                         found, true),
            E_FAIL);
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(log.Has(u"Started evaluating candidates for spatial relationship."));
  EXPECT_FALSE(log.Has(u"Finished validating features against candidates."));

  // A feature that the index in which it is looked up lacks is the caller's fault.
  settings.relation = qeltSpatialRelIntersects;
  settings.secondaryIndex[kCompared].erase(12);
  EXPECT_THROW(VettorSpatialJoin().FindSpatialRelationships(settings, tree, primary, secondaries,
                                                            found, true),
               std::out_of_range);
}

TEST(VettorSpatialTree, SplitsTheRootAtTheThirtySecondEntry) {
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  ASSERT_OK(tree.create(32, 0.7));
  VettorFeatureCollection found;
  const VettorEnvelope everything(-1e9, -1e9, 1e9, 1e9);
  // Searching a tree without entries succeeds and adds nothing, which also leaves the collection
  // empty for its second use below.
  ASSERT_OK(tree.searchNode(&found, &everything, tree.root()));
  EXPECT_TRUE(found.features.empty());

  std::vector<VettorFeature> features;
  for (uint64_t i = 0; i < 32; ++i) {
    features.emplace_back(i + 1, 1, GUID{}, qeltGeometryPoint, nullptr,
                          VettorEnvelope(i * 10.0, 0, i * 10.0 + 1, 1));
  }
  // The addresses are taken after the vector is complete; taken while it still grew, they would
  // dangle as soon as it moved its elements.
  for (uint64_t i = 0; i < 31; ++i) ASSERT_OK(tree.insertData(&features[i]));
  EXPECT_EQ(tree.root()->level, 0u);
  EXPECT_EQ(tree.pageCount(), 1u);
  // A page holds at most one entry less than the maximum. The first 31 fit into the root leaf; the
  // next one splits it into two leaves under a new root, which makes three pages.
  ASSERT_OK(tree.insertData(&features[31]));
  ASSERT_EQ(tree.root()->level, 1u);
  ASSERT_EQ(tree.root()->count, 2u);
  EXPECT_EQ(tree.pageCount(), 3u);

  ASSERT_OK(tree.searchNode(&found, &everything, tree.root()));
  EXPECT_EQ(found.features.size(), 32u);
}

TEST(VettorSpatialTree, FindsWhatLiesWithinTwiceAnEntrysTolerance) {
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  ASSERT_OK(tree.create(32, 0.7));
  VettorFeature near(99, 1, GUID{}, qeltGeometryPoint, nullptr, VettorEnvelope(5000, 0, 5001, 1));
  // The box ends at x = 5001. A query that starts at 5001.5 leaves a gap of 0.5, twice this
  // tolerance, and still finds it; one that starts at 5001.6 doesn't.
  near.envelope.tolerance = 0.25;
  VettorFeature empty(100, 1, GUID{}, qeltGeometryPoint, nullptr, VettorEnvelope());
  ASSERT_OK(tree.insertData(&near));
  ASSERT_OK(tree.insertData(&near));
  ASSERT_OK(tree.insertData(&empty));
  const struct {
    VettorEnvelope query;
    size_t found;
  } cases[] = {
      {VettorEnvelope(5001, 0, 5002, 1), 2},  // touching; inserted twice, found twice
      {VettorEnvelope(5001.5, 0, 5002, 1), 2},
      {VettorEnvelope(5001.6, 0, 5002, 1), 0},
      {VettorEnvelope(-1e9, -1e9, 1e9, 1e9), 2},  // an empty envelope is never found
  };
  for (const auto& [query, count] : cases) {
    VettorFeatureCollection found;
    ASSERT_OK(tree.searchNode(&found, &query, tree.root()));
    EXPECT_EQ(found.features.size(), count) << query.xmin;
  }
}

/// Walks the tree below a node: every leaf at level 0, every node but the root between the least
/// fill that a split leaves and one less than the maximum, every branch entry bounding what lies
/// below it. Counts the pages and the features found.
void CheckNode(const VettorSpatialTree& tree, const VettorTreePage& node, uint32_t maxEntries,
               bool isRoot, size_t& pages, size_t& features) {
  ++pages;
  // The product is cut to a whole number: 32 entries give 12, 8 give 3 and 4 give 1.
  const uint32_t least = static_cast<uint32_t>(0.4 * maxEntries);
  EXPECT_LT(node.count, maxEntries);
  if (!isRoot) {
    EXPECT_GE(node.count, least) << "level " << node.level;
  } else if (node.level > 0) {
    // The root may hold less than the least fill, but as a branch it needs two children, since a
    // single child could be the root itself.
    EXPECT_GE(node.count, 2u);
  }
  for (uint32_t i = 0; i < node.count; ++i) {
    const VettorFeature& entry = *node.entries[i];
    const VettorTreePage::Bounds& cached = node.bounds[i];
    // The page keeps a copy of the bounds beside its entries, and a copy that lagged behind the
    // envelope would lead a search past matching entries.
    EXPECT_EQ(cached.xmin, entry.envelope.xmin);
    EXPECT_EQ(cached.ymax, entry.envelope.ymax);
    if (node.level == 0) {
      ++features;
      continue;
    }
    const VettorTreePage& below = *tree.child(entry);
    // A step of exactly one level from parent to child, down to 0, puts all leaves at the same
    // depth.
    EXPECT_EQ(below.level, node.level - 1);
    for (uint32_t k = 0; k < below.count; ++k) {
      const VettorEnvelope& inner = below.entries[k]->envelope;
      // A search skips a branch whose box it misses, so an entry that stuck out of its parent's
      // box could get lost.
      EXPECT_TRUE(entry.envelope.xmin <= inner.xmin && inner.xmax <= entry.envelope.xmax &&
                  entry.envelope.ymin <= inner.ymin && inner.ymax <= entry.envelope.ymax);
    }
    CheckNode(tree, below, maxEntries, false, pages, features);
  }
}

TEST(VettorSpatialTree, StaysBalancedWithEachNodeFilledWithinItsLimits) {
  for (const uint32_t maxEntries : {32u, 8u, 4u}) {
    VettorStorage storage;
    VettorSpatialTree tree(&storage);
    ASSERT_OK(tree.create(maxEntries, 0.7));
    std::mt19937 random(maxEntries);
    std::uniform_real_distribution<double> place(0, 1000), size(0, 30);
    std::vector<VettorFeature> features;
    for (uint64_t i = 0; i < 5000; ++i) {
      // Clusters, repeats and long thin shapes as well as scattered ones.
      const double x = i % 7 == 0 ? 500 + (i % 5) : place(random);
      // Entry 77 falls under both rules and lies at (502, 250). Every seventh entry shares five x
      // values and every eleventh one y value, which makes it hard for a split to find a clear
      // cut.
      const double y = i % 11 == 0 ? 250.0 : place(random);
      features.emplace_back(i, 1, GUID{}, qeltGeometryPoint, nullptr,
                            VettorEnvelope(x, y, x + size(random), y + (i % 13 ? 1 : 300)));
    }
    for (const auto& feature : features) ASSERT_OK(tree.insertData(&feature));
    size_t pages = 0, found = 0;
    CheckNode(tree, *tree.root(), maxEntries, true, pages, found);
    EXPECT_EQ(found, features.size()) << maxEntries;
    // The walk counts the pages it can reach from the root, so a page cut off by a split or left
    // behind would show as a difference.
    EXPECT_EQ(pages, tree.pageCount()) << "no page is lost";
  }
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  // The loop above has shown that 4 and 32 are accepted, so 3 and 33 are the first values beyond
  // either end. A refused call leaves the tree without a root.
  EXPECT_EQ(tree.create(3, 0.7), E_INVALIDARG) << "a reinsertion would take nothing out";
  EXPECT_EQ(tree.create(33, 0.7), E_INVALIDARG) << "more than a page holds";
  EXPECT_EQ(tree.root(), nullptr);
}

TEST(VettorSpatialTree, KeepsEveryFeatureOfManyFindable) {
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  ASSERT_OK(tree.create(32, 0.7));
  std::mt19937 random(3);
  std::uniform_real_distribution<double> place(0, 1000);
  std::vector<VettorFeature> features;
  for (uint64_t i = 0; i < 20000; ++i) {
    const double x = place(random), y = place(random);
    features.emplace_back(i, 1, GUID{}, qeltGeometryPoint, nullptr,
                          VettorEnvelope(x, y, x + 2, y + 2));
  }
  for (const auto& feature : features) ASSERT_OK(tree.insertData(&feature));
  for (size_t q = 0; q < 200; ++q) {
    // A query box meets about ten of the 20000 features on average, so both missing and surplus
    // results would show.
    const double x = place(random), y = place(random);
    const VettorEnvelope query(x, y, x + 20, y + 20);
    std::vector<VettorFeature*> found;
    tree.FindEntries(query, found);
    std::set<uint64_t> ids, expected;
    for (const VettorFeature* feature : found) ids.insert(feature->objectId);
    for (const auto& feature : features) {
      const VettorEnvelope& e = feature.envelope;
      // The bounds count as part of the box, so a feature that just touches the query is expected
      // too.
      if (e.xmin <= query.xmax && query.xmin <= e.xmax && e.ymin <= query.ymax &&
          query.ymin <= e.ymax) {
        expected.insert(feature.objectId);
      }
    }
    ASSERT_EQ(ids, expected);
    // The set hides repeats, so the sizes are compared to show that no feature is returned twice.
    ASSERT_EQ(found.size(), ids.size());
  }
}

}  // namespace
}  // namespace morvath
