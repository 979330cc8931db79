// One rule of each check that walks the vertices of a line, run over the staged features, against
// a hand-written loop that reads the same staged shapes once, decodes each and does the same
// tests.

#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/quality/checks/count_checks.h"
#include "morvath/quality/checks/cutbacks_check.h"
#include "morvath/quality/checks/duplicate_vertex_check.h"
#include "morvath/quality/checks/elevation_change_check.h"
#include "morvath/quality/checks/monotonicity_check.h"
#include "morvath/quality/checks/z_values_check.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/quality_rules.h"
#include "support/quality_staging.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

namespace F = Frondel;

constexpr int kRuns = 3;
constexpr int32_t kLines = 100'000;

// The rules' settings, which the yardstick's tests use as they stand: the class is in metres.
constexpr double kMinimumAngle = 10;
constexpr double kDuplicateWithin = 0.01;
constexpr double kLargestStep = 5;
// More than this is an error, so the usual ten vertices pass and the lines of twelve fail.
constexpr int32_t kMostVertices = 10;
constexpr double kLowestZ = 0;
/// The z tolerance of the class's spatial reference.
constexpr double kZTolerance = 0.001;

/// A line of ten vertices, or twelve for one in 23, climbing gently, with a defect of its own in
/// some: a cutback, a repeated vertex, a jump in z, a vertex below zero, a line that descends.
F::Polyline RoadOf(int32_t id) {
  // The defects depend on the id alone, so the data is the same in each run, and they can meet in
  // one line: id 221 is 13 * 17 and gets both the step back and the repeated vertex.
  F::Polyline line;
  line.set_description({.has_z = true});
  const int32_t count = id % 23 == 0 ? 12 : 10;
  const double x0 = (id % 1000) * 50.0, y0 = (id / 1000) * 50.0;
  for (int32_t i = 0; i < count; ++i) {
    double x = x0 + 4.0 * i, y = y0 + std::sin(i + id) * 1.5, z = 100 + 0.5 * i;
    // Vertex 5 moves from x0 + 20 to x0 + 12.5, behind vertex 4 at x0 + 16, and vertex 6 goes on
    // at x0 + 24. The wave in y still affects how sharp the turn is.
    if (id % 13 == 0 && i == 5) x -= 7.5;                                       // doubles back
    // Only x and y repeat; z stays 101.5 against 101 at vertex 2. The sine must take the same
    // argument as at i == 2 for the two points to match.
    if (id % 17 == 0 && i == 3) x = x0 + 8.0, y = y0 + std::sin(2 + id) * 1.5;  // vertex 2 again
    // z goes 102.5, 123, 103.5, so both the rise and the fall exceed the largest step, and the
    // climb is broken too.
    if (id % 19 == 0 && i == 6) z += 20;
    if (id % 29 == 0 && i == 0) z = -1;
    // This comes last and overwrites z, so a line that is also a multiple of 19 or 29, such as 589
    // = 19 * 31, loses its jump or its negative z. Ten vertices descend from 100 to 95.5.
    if (id % 31 == 0) z = 100 - 0.5 * i;
    const F::Vertex vertex{{x, y}, z};
    if (i == 0) {
      line.start_path(vertex);
    } else {
      line.line_to(vertex);
    }
  }
  return line;
}

/// A class of lines with Z, one rule of each vertex check on it, staged by a data manager.
struct Roads {
  Roads() {
    roads = CreateTrackedClass(
        workspace, u"Roads",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 40}),
         MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857), true)});
    // The order matters: CheckByUs gives the rule at each index to the check at the same index.
    // The limits are text here and numbers in the constants above, and a change to one needs the
    // same change to the other, or the two sides test different things.
    rules = {
        MakeQualityRule(u"Cutbacks", {{u"VettorRuleType", Variant(u"0")},
                                      {u"minimumangle", Variant(u"10")},
                                      {u"unused", Variant(u"x")}}),
        MakeQualityRule(u"Duplicates", {{u"VettorRuleType", Variant(u"8")},
                                        {u"tolerance", Variant(u"0.01")},
                                        {u"unit", Variant(u"meter")},
                                        {u"unused", Variant(u"x")}}),
        MakeQualityRule(u"Steps", {{u"VettorRuleType", Variant(u"30")},
                                   {u"tolerance", Variant(u"5")},
                                   {u"unit", Variant(u"meter")},
                                   {u"unused", Variant(u"x")}}),
        MakeQualityRule(u"Vertices", {{u"VettorRuleType", Variant(u"14")},
                                      {u"evaluationgoal", Variant(u"is greater than")},
                                      {u"vertexcountvaluelimit", Variant(u"10")},
                                      {u"vertexcountlowerlimit", Variant(u"0")},
                                      {u"vertexcountupperlimit", Variant(u"0")},
                                      {u"unused", Variant(u"x")}}),
        MakeQualityRule(u"Depth", {{u"VettorRuleType", Variant(u"22")},
                                   {u"evaluationgoal", Variant(u"is less than")},
                                   {u"elevationvaluelimit", Variant(u"0")},
                                   {u"elevationlowerlimit", Variant(u"")},
                                   {u"elevationupperlimit", Variant(u"")},
                                   {u"unit", Variant(u"meter")},
                                   {u"unused", Variant(u"x")}}),
        MakeQualityRule(u"Climb", {{u"VettorRuleType", Variant(u"5")},
                                   {u"monotonicityevaluationtype", Variant(u"evaluatez")},
                                   {u"monotonicitydirection", Variant(u"decreasingvalueaserror")},
                                   {u"levelvaluesaserror", Variant(u"false")},
                                   {u"nonmonotonicaserror", Variant(u"true")},
                                   {u"ignoreduplicatemeasure", Variant(u"false")}}),
    };
    // The id that comes back isn't kept; the ids for staging are taken from GetRuleInfo below.
    for (const auto& rule : rules) {
      int32_t id = -1;
      RequireOk(IAttributeRulesPtr(roads)->AddAttributeRule(rule, &id));
    }

    // One buffer serves all the inserts, with a new shape put into it for each line.
    IFeatureBufferPtr buffer;
    IFeatureCursorPtr cursor;
    RequireOk(roads->CreateFeatureBuffer(&buffer));
    RequireOk(roads->Insert(VARIANT_TRUE, &cursor));
    const auto reference = MakeSpatialReference(3857);
    for (int32_t id = 1; id <= kLines; ++id) {
      IGeometryPtr shape;
      RequireOk(WrapKernel(qeltGeometryPolyline, RoadOf(id), reference, &shape));
      RequireOk(buffer->putref_Shape(shape));
      Variant oid;
      RequireOk(cursor->InsertFeature(buffer, &oid));
    }
    // The inserts must be written out before the class is staged, so that staging finds all the
    // lines.
    RequireOk(cursor->Flush());

    // The envelope takes in every line: they stay below 50,000 in x and near 5,000 at most in y.
    StageClasses(manager, {roads}, MakeEnvelope({-1e7, -1e7, 1e7, 1e7}, reference));
    // The first read stages the class; the checks read what is staged.
    std::vector<int32_t> ids;
    for (const auto& rule : rules) ids.push_back(VettorBaseCheck::GetRuleInfo(rule.Get()).ruleId);
    ReadStaged(manager, u"Roads", ids);
    // CheckByHand selects from this table by name, so it reads the rows that were staged for the
    // checks.
    table = ToUtf8(manager.FindDataManagerRecord(BString(u"Roads"))->m_SQLiteTableName);
  }

  // Members are destroyed in reverse order, so the manager and the class are let go before the
  // workspace they work on.
  TempWorkspace workspace;
  IFeatureClassPtr roads;
  std::vector<IGPAttributeRulePtr> rules;
  VettorDataManager manager;
  std::string table;
};

/// The number of errors that the six checks record.
uint64_t CheckByUs(Roads& roads) {
  // The checks and the result lists are new on each call, so that no run counts the errors of an
  // earlier one.
  std::vector<std::unique_ptr<VettorBaseCheck>> checks;
  checks.push_back(std::make_unique<VettorCutbacksCheck>());
  checks.push_back(std::make_unique<VettorDuplicateVertexCheck>());
  checks.push_back(std::make_unique<VettorAdjacentVertexElevationChangeCheck>());
  checks.push_back(std::make_unique<VettorEvaluateVertexCountCheck>());
  checks.push_back(std::make_unique<VettorEvaluateZValuesCheck>());
  checks.push_back(std::make_unique<VettorMonotonicityCheck>());
  VettorErrorResults errors;
  VettorCompositeResults composites;
  VettorPassedResults passed;
  for (size_t i = 0; i < checks.size(); ++i) {
    checks[i]->SetDataManager(&roads.manager);
    // A check that refuses its rule would leave less work to time, so this stops the run instead.
    Require(checks[i]->AddRule(u"Roads", roads.rules[i].Get()), "a rule of the check's type");
    RequireOk(checks[i]->Execute(errors, composites, passed));
  }
  return CountErrors(errors);
}

// The angle between the two segments that meet at the middle point, from 0 to 180 degrees: (0,0),
// (4,0), (1,0) doubles back and gives 0, while (0,0), (4,0), (8,0) goes straight on and gives 180.
// Taking atan2 of cross and dot product needs no division by lengths. If two neighbouring points
// coincide, both products are zero and the result is no real angle.
double TurnAt(const F::Point_2D& before, const F::Point_2D& at, const F::Point_2D& after) {
  const double ux = before.x - at.x, uy = before.y - at.y;
  const double wx = after.x - at.x, wy = after.y - at.y;
  return 180 / std::numbers::pi * std::abs(std::atan2(ux * wy - wx * uy, wx * ux + uy * wy));
}

/// The same six tests in one loop over the staged shapes, each decoded once.
uint64_t CheckByHand(const Roads& roads) {
  BareSqlite store(ToUtf8(roads.manager.DatabasePath()));
  const auto select = store.Prepare("SELECT geometry FROM \"" + roads.table + "\"");
  uint64_t found = 0;
  // SQLite's pointer to the blob holds only until the next step, so each shape is decoded within
  // its own turn of the loop.
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select.get(), 0));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(select.get(), 0));
    const auto geometry = F::Operator_import_from_qelt_shape::local()->execute(
        F::Geometry_type::polyline, std::span(bytes, size));
    // The cast relies on the import above having asked for a polyline.
    const auto& line = static_cast<const F::Polyline&>(*geometry);
    const int32_t n = line.get_point_count();
    bool cutback = false, duplicate = false, step = false, below = false;
    for (int32_t path = 0; path < line.get_path_count(); ++path) {
      const int32_t start = line.get_path_start(path), end = line.get_path_end(path);
      // Going path by path keeps the end of one path from being joined to the start of the next.
      // The end index is exclusive, and the turn is tested only where a next vertex exists.
      for (int32_t i = start + 1; i < end; ++i) {
        const F::Point_2D a = line.get_xy(i - 1), b = line.get_xy(i);
        // Squared distances are compared, which spares a square root; z plays no part.
        duplicate |= F::Point_2D::sqr_distance(a, b) <= kDuplicateWithin * kDuplicateWithin;
        if (i + 1 < end) cutback |= TurnAt(a, b, line.get_xy(i + 1)) <= kMinimumAngle;
      }
    }
    // Z must not fall from end to end, nor turn or stand still on the way (within a millimetre).
    const auto trend = [](double d, bool strict) {
      // Takes the earlier z minus the later: 0 is level, 1 rising, 2 falling, and 3 is left for
      // NaN, which fails every comparison. A difference of exactly the tolerance is level only
      // when not strict.
      if (strict ? std::abs(d) < kZTolerance : std::abs(d) <= kZTolerance) return 0;
      return d < 0 ? 1 : d > 0 ? 2 : 3;
    };
    // Reads the first and last vertex, so the line must not be empty.
    const int fromTo = trend(line.get_z(0) - line.get_z(n - 1), false);
    bool monotonicity = fromTo == 2;
    for (int32_t i = 0; i < n; ++i) {
      const double z = line.get_z(i);
      // The tolerance widens the test: a z of 0.0005 counts as below zero.
      below |= z < kLowestZ + kZTolerance;
      if (i > 0) {
        const double d = line.get_z(i - 1) - z;
        step |= std::abs(d) > kLargestStep;
        const int each = trend(d, true);
        // Each segment must go the way the whole line goes. With the jump of 20, d is -20.5 and
        // then 19.5, so the second segment falls in a rising line and marks it.
        monotonicity |= each != fromTo || each == 0;
      }
    }
    found += cutback + duplicate + step + (n > kMostVertices) + below + monotonicity;
  }
  return found;
}

// The class is built and staged once, outside the timed parts, and all runs share it.
const bool kGeometryChecks = RegisterComparison("geometry-checks", 2.0, [](Comparison& run) {
  Roads roads;
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return CheckByUs(roads); });
    run.Yardstick([&] { return CheckByHand(roads); });
  }
});

}  // namespace
}  // namespace morvath
