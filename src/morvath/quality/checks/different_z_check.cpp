/*
 * Reports line features whose height differs from that of a related reference line, where the two
 * meet, by an amount within a rule's bounds. AddRule parses each rule and files it under its
 * reference dataset and then its primary dataset, so that Execute can read every reference dataset
 * once for all rules that use it. CheckGroup indexes those reference features in a spatial tree,
 * joins each primary dataset to them rule by rule, and passes the related geometries to
 * ValidateIntersectionZ. That function cuts both sides into straight pieces and compares Z at each
 * meeting place. Errors are logged and contained at two levels, the single rule and the whole
 * reference group, so that the rest of the run goes on.
 */
#include "morvath/quality/checks/different_z_check.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorDifferentZIntersectionCheck> kRegistration{
    {qeltVettorDifferentZIntersection}, /*takesValidationEnvelope=*/true};

constexpr char16_t kFailurePrefix[] = u"Error executing Different Z Intersection check for : ";

std::optional<String> TextParameter(IGPAttributeRule* rule, TextView name) {
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  // SysStringLen gives 0 for a null BSTR as well, so null, empty and non-text values all count as
  // missing.
  if (value.vt != VT_BSTR || SysStringLen(value.bstrVal) == 0) return std::nullopt;
  return String(BstrView(value.bstrVal));
}

double Bound(IGPAttributeRule* rule, TextView name) {
  const auto text = TextParameter(rule, name);
  // A missing bound counts as 0, while one that is present but unreadable rejects the rule. With
  // both bounds missing, only differences within the Z tolerance of 0 are reported.
  if (!text) return 0;
  const auto value = VettorUtilities::StringToDouble(*text);
  if (!value) throw std::invalid_argument(ToUtf8(String(name)) + " is no number");
  return *value;
}

/// One straight piece of a line, with its bounds.
struct Piece {
  Frondel::Point_3D start, end;
  double xmin, xmax, ymin, ymax;
};

std::vector<Piece> StraightPiecesOf(const Frondel::Multi_path& paths) {
  std::vector<Piece> pieces;
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    // The path end is exclusive, so a path with a single vertex gives no piece.
    for (int32_t i = paths.get_path_start(path); i + 1 < paths.get_path_end(path); ++i) {
      const Frondel::Point_3D a = paths.get_xyz(i), b = paths.get_xyz(i + 1);
      pieces.push_back(
          {a, b, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
    }
  }
  return pieces;
}

/// The straight pieces of a line; a curve is cut into chords that stray from it by at most the
/// deviation, along which Z changes as it does along the curve.
std::vector<Piece> PiecesOf(const Frondel::Geometry& geometry, double deviation) {
  const auto* paths = dynamic_cast<const Frondel::Multi_path*>(&geometry);
  // With no pieces nothing can meet, so a geometry without paths never causes a failure.
  if (!paths) return {};
  if (!paths->has_non_linear_segments()) return StraightPiecesOf(*paths);
  // Densifying changes its argument, so it works on a copy and leaves the feature's own geometry
  // as it was.
  Frondel::Polyline chords;
  chords.add(*paths);
  Frondel::densify(chords, 0, deviation);
  return StraightPiecesOf(chords);
}

double ZAt(const Piece& piece, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Z runs linearly along the piece: from 10 to 20, t = 0.25 gives 12.5.
  return piece.start.z + t * (piece.end.z - piece.start.z);
}

/// The parameter along the piece of the point nearest to (x, y), and the distance to it.
std::pair<double, double> Project(const Piece& piece, double x, double y) {
  const double dx = piece.end.x - piece.start.x, dy = piece.end.y - piece.start.y;
  const double length2 = dx * dx + dy * dy;
  // A piece of zero length in the plane has no direction; t = 0 then measures from its start and
  // avoids a division by zero. For the piece (0,0) to (10,0) and the point (4,3), t is 40 / 100 =
  // 0.4 and the distance is 3.
  double t = length2 > 0 ? ((x - piece.start.x) * dx + (y - piece.start.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double px = piece.start.x + t * dx - x, py = piece.start.y + t * dy - y;
  return {t, std::hypot(px, py)};
}

/// The parameters along p and along r of the places where the two meet within the tolerance: the
/// crossing of their lines when it lies on both, and each end of one that lies within the
/// tolerance of the other.
void Intersections(const Piece& p, const Piece& r, double tolerance,
                   std::vector<std::pair<double, double>>& found) {
  // The caller reuses one vector for all pairs, so places from the previous pair have to go first.
  found.clear();
  const double ax = p.end.x - p.start.x, ay = p.end.y - p.start.y;
  const double bx = r.end.x - r.start.x, by = r.end.y - r.start.y;
  const double cx = r.start.x - p.start.x, cy = r.start.y - p.start.y;
  // Solves p.start + t * a = r.start + u * b with cross products. For p from (0,0) to (10,0) and r
  // from (4,-2) to (4,6) the denominator is 80, t is 32 / 80 = 0.4 and u is 20 / 80 = 0.25, which
  // is the point (4,0) on both.
  const double denominator = ax * by - ay * bx;
  // Zero means parallel pieces or one without length in the plane; those can meet only through the
  // end tests below, which also catch overlaps along the same line.
  if (denominator != 0) {
    const double t = (cx * by - cy * bx) / denominator;
    const double u = (cx * ay - cy * ax) / denominator;
    // Turns the tolerance from a distance into a share of the piece's length: 0.001 on a piece of
    // length 10 allows t to overshoot by 0.0001.
    const double pSlack = tolerance / std::max(std::hypot(ax, ay), 1e-300);
    const double rSlack = tolerance / std::max(std::hypot(bx, by), 1e-300);
    if (t >= -pSlack && t <= 1 + pSlack && u >= -rSlack && u <= 1 + rSlack) {
      found.emplace_back(std::clamp(t, 0.0, 1.0), std::clamp(u, 0.0, 1.0));
    }
  }
  // A crossing at an end may be found here a second time. That does no harm, as the caller asks
  // only whether some place has a forbidden difference.
  for (const double t : {0.0, 1.0}) {
    const Frondel::Point_3D& end = t == 0 ? p.start : p.end;
    const auto [u, distance] = Project(r, end.x, end.y);
    if (distance <= tolerance) found.emplace_back(t, u);
  }
  for (const double u : {0.0, 1.0}) {
    const Frondel::Point_3D& end = u == 0 ? r.start : r.end;
    const auto [t, distance] = Project(p, end.x, end.y);
    if (distance <= tolerance) found.emplace_back(t, u);
  }
}

double ToleranceOf(ISpatialReference* reference, bool z) {
  // The constructor asks the reference for the tolerance interface. A null result or a failed call
  // gives 0, which makes the later comparisons exact.
  const ISpatialReferenceToleranceInfoPtr tolerances(reference);
  double value = 0;
  if (!tolerances ||
      FAILED(z ? tolerances->get_ZTolerance(&value) : tolerances->get_XYTolerance(&value))) {
    return 0;
  }
  return value;
}

}  // namespace

VettorDifferentZRule VettorDifferentZIntersectionCheck::ReadRuleParameters(IGPAttributeRule* rule) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  VettorDifferentZRule settings;
  settings.ruleId = info.ruleId;
  settings.errorNumber = info.errorNumber;
  settings.errorMessage = info.errorMessage;
  settings.isComposite = info.isComposite;
  settings.compositeRuleId = info.compositeRuleId;
  const auto reference = TextParameter(rule, u"featurestocompare");
  // AddRule catches this exception type to skip a rule it can't read, so new parse errors here
  // should use it too.
  if (!reference) throw std::invalid_argument("featurestocompare is missing");
  settings.referenceName = *reference;
  const auto relation = TextParameter(rule, u"spatialrelation");
  // The comparison is case-sensitive, and a missing or different text leaves the default relation
  // of VettorDifferentZRule in place.
  if (relation == u"crosses") settings.relation = qeltSpatialRelCrosses;
  if (relation == u"touches") settings.relation = qeltSpatialRelTouches;
  settings.lowerBound = Bound(rule, u"lowertolerancebounds");
  settings.upperBound = Bound(rule, u"uppertolerancebounds");
  const auto unit = TextParameter(rule, u"unit");
  if (!unit) throw std::invalid_argument("unit is missing");
  settings.unit = *unit;
  return settings;
}

// Finds or creates the reference group, then the primary dataset within it, keeping both in order
// of arrival. Reference names match without regard to case, so rules for "Roads" and "ROADS" share
// one group under the spelling that came first; primary dataset names must match exactly.
void VettorDifferentZIntersectionCheck::GroupRule(Grouping& grouping, const String& datasetName,
                                                  const VettorDifferentZRule& settings) {
  auto group = std::ranges::find_if(grouping, [&](const auto& entry) {
    return EqualsNoCase(entry.first, settings.referenceName);
  });
  if (group == grouping.end()) {
    grouping.push_back({settings.referenceName, {{datasetName, {settings}}}});
    return;
  }
  auto primary = std::ranges::find_if(
      group->second, [&](const auto& entry) { return entry.first == datasetName; });
  if (primary == group->second.end()) {
    group->second.push_back({datasetName, {settings}});
  } else {
    primary->second.push_back(settings);
  }
}

bool VettorDifferentZIntersectionCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  // A null rule or an empty name is refused without a log line, unlike a rule that can't be read.
  if (!rule || datasetName.empty()) return false;
  try {
    GroupRule(grouping_, datasetName, ReadRuleParameters(rule));
    return true;
  } catch (const std::invalid_argument& error) {
    int32_t ruleId = -1;
    rule->get_ID(&ruleId);
    VettorUtilities::AddLogMessage(
        Format(u"The Different Z Intersection rule %d can't be read: %s. Rule will be skipped",
               ruleId, error.what()),
        SteadyMilliseconds());
    return false;
  }
}

// True means that no meeting place has a Z difference within the bounds, which includes the case
// where the lines do not meet at all. The bounds are widened by the Z tolerance on both sides:
// with 0 to 5 and a tolerance of 0.1, a difference of 5.05 fails the feature and 5.2 does not.
bool VettorDifferentZIntersectionCheck::ValidateIntersectionZ(
    const Frondel::Geometry& primary, const std::vector<const Frondel::Geometry*>& references,
    double lower, double upper, double xyTolerance, double zTolerance) {
  const std::vector<Piece> own = PiecesOf(primary, xyTolerance);
  std::vector<std::pair<double, double>> found;
  for (const Frondel::Geometry* reference : references) {
    // The caller may pass null for a reference feature without geometry.
    if (!reference) continue;
    // The reference's pieces by their left edge, so that each piece of the line meets only those
    // whose bounds reach it.
    std::vector<Piece> other = PiecesOf(*reference, xyTolerance);
    std::ranges::sort(other, {}, &Piece::xmin);
    // The pieces are sorted by left edge only, so the search has to start early enough for the
    // widest of them. With p starting at 100, a widest piece of 30 and no tolerance, it starts at
    // 70; a piece that begins at 65 ends at 95 at the latest and can't reach p.
    double widest = 0;
    for (const Piece& piece : other) widest = std::max(widest, piece.xmax - piece.xmin);
    for (const Piece& p : own) {
      const auto first =
          std::ranges::lower_bound(other, p.xmin - xyTolerance - widest, {}, &Piece::xmin);
      // The sort order lets the loop stop at the first piece that begins to the right of p.
      for (auto r = first; r != other.end() && r->xmin <= p.xmax + xyTolerance; ++r) {
        // The window is sized for the widest piece, so narrower ones that end before p are still
        // in it, and Y has not been looked at yet.
        if (r->xmax < p.xmin - xyTolerance || r->ymin > p.ymax + xyTolerance ||
            r->ymax < p.ymin - xyTolerance) {
          continue;
        }
        Intersections(p, *r, xyTolerance, found);
        for (const auto& [t, u] : found) {
          // The absolute value makes it irrelevant which of the two lines is higher.
          const double difference = std::abs(ZAt(p, t) - ZAt(*r, u));
          if (difference >= lower - zTolerance && difference <= upper + zTolerance) return false;
        }
      }
    }
  }
  return true;
}

HRESULT VettorDifferentZIntersectionCheck::Execute(VettorErrorResults& errors,
                                                   VettorCompositeResults& composites,
                                                   VettorPassedResults& passed) {
  // Set before anything is logged, because every message of the run, including those of
  // CheckGroup, is given this start time.
  startMilliseconds_ = SteadyMilliseconds();
  VettorUtilities::AddLogMessage(u"Started executing Different Z Intersection Checks",
                                 startMilliseconds_);
  // The created array is dropped at once; only whether it can be created matters here.
  if (!CreateObject<ILongArray>(kLongArrayClass) || !dataManager_) return E_FAIL;
  VettorCheckRecorder recorder(errors, composites, passed);
  for (const auto& [referenceName, primaries] : grouping_) {
    // A reference dataset that fails is logged and the next group still runs, so S_OK below does
    // not mean that every group was checked.
    try {
      CheckGroup(referenceName, primaries, recorder);
    } catch (const std::exception& error) {
      VettorUtilities::AddLogMessage(
          kFailurePrefix + referenceName + u" : " + FromUtf8(error.what()), startMilliseconds_);
    } catch (...) {
      VettorUtilities::AddLogMessage(kFailurePrefix + referenceName + u" : Unknown Failure",
                                     startMilliseconds_);
    }
  }
  VettorUtilities::AddLogMessage(u"Different Z Intersection Checks Executed.", startMilliseconds_);
  return S_OK;
}

void VettorDifferentZIntersectionCheck::CheckGroup(const String& referenceName,
                                                   const PrimaryRules& primaries,
                                                   VettorCheckRecorder& recorder) {
  // Declared before the tree, which holds its address, so that it is destroyed after the tree.
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  if (FAILED(tree.create(32, 0.7))) throw std::runtime_error("Error reading reference data.");
  std::vector<int32_t> referenceRuleIds;
  for (const auto& [name, rules] : primaries) {
    for (const VettorDifferentZRule& rule : rules) referenceRuleIds.push_back(rule.ruleId);
  }
  VettorUtilities::AddLogMessage(u"Reading reference feature class.." + referenceName,
                                 startMilliseconds_);
  // One collection of the reference features for every rule of the group, not a copy for each.
  std::vector<VettorFeatureCollection> references(1);
  VettorFeatureCollection& reference = references.front();
  VettorRuleIndex referenceIndex;
  if (FAILED(ReadRuleFeatures(dataManager_, referenceName, referenceRuleIds, reference,
                              referenceIndex, kVettorSecondaryRole))) {
    throw std::runtime_error("Error reading reference data.");
  }
  std::unordered_map<uint64_t, VettorFeature*> referenceById;
  for (const auto& feature : reference.features) {
    if (FAILED(tree.insertData(feature.get())))
      throw std::runtime_error("Error reading reference data.");
    // If an object ID occurs twice, the first feature keeps the entry.
    referenceById.try_emplace(feature->objectId, feature.get());
  }

  for (const auto& [primaryName, rules] : primaries) {
    std::vector<int32_t> ruleIds;
    for (const VettorDifferentZRule& rule : rules) ruleIds.push_back(rule.ruleId);
    VettorUtilities::AddLogMessage(u"Reading primary feature class.." + primaryName,
                                   startMilliseconds_);
    VettorFeatureCollection primary;
    VettorRuleIndex primaryIndex;
    if (FAILED(ReadRuleFeatures(dataManager_, primaryName, ruleIds, primary, primaryIndex,
                                kVettorPrimaryRole))) {
      throw std::runtime_error("Error reading primary data.");
    }
    Frondel::Smart_ptr<Frondel::Spatial_reference> kernelReference;
    // The result is kept and examined inside the loop, so that a failed conversion is logged for
    // each rule and does not end the group.
    const HRESULT converted = VettorUtilities::ConvertSpatialReference(
        1, primary.spatialReference.Get(), kernelReference);
    for (const VettorDifferentZRule& rule : rules) {
      try {
        if (FAILED(converted))
          throw std::runtime_error("the primary features have no spatial reference");
        const auto unit = VettorUtilities::GetLinearUnit(rule.unit);
        // ValidateIntersectionZ compares the bounds directly with Z differences, so they are first
        // converted from the rule's unit to that of the primary reference.
        const double lower = VettorUtilities::ConvertToSpatialReferenceUnits(kernelReference, unit,
                                                                             rule.lowerBound, true);
        const double upper = VettorUtilities::ConvertToSpatialReferenceUnits(kernelReference, unit,
                                                                             rule.upperBound, true);
        // The relations are computed in the primary features' reference, when both sides have
        // one of a kind that can be told.
        ISpatialReference* chosen = primary.spatialReference.Get();
        if (!chosen || !reference.spatialReference ||
            VettorUtilities::GetCoordinateSystemKind(chosen) == 0 ||
            VettorUtilities::GetCoordinateSystemKind(reference.spatialReference.Get()) == 0) {
          throw std::runtime_error("no spatial reference in which to relate the features");
        }
        VettorSpatialJoinConfig settings;
        settings.ruleId = rule.ruleId;
        settings.relation = rule.relation;
        settings.primarySpatialReference = primary.spatialReference;
        settings.secondarySpatialReference = reference.spatialReference;
        VettorUtilities::GetWKTFromSpatialReference(chosen, &settings.spatialReferenceText);
        settings.primaryGeometryType = qeltGeometryPolyline;
        settings.secondaryGeometryType = qeltGeometryPolyline;
        settings.resultDimension = 1;
        // The same tolerance serves the join and later ValidateIntersectionZ, so both use one
        // measure of when lines meet.
        settings.searchTolerance = ToleranceOf(chosen, false);
        const double zTolerance = ToleranceOf(chosen, true);

        std::vector<VettorRelatedPair> pairs;
        {
          // Every rule of the group joins with the indexes of the group's reads, not a copy.
          const VettorRuleIndexLoan loan(settings, primaryIndex, referenceIndex);
          if (FAILED(VettorSpatialJoin().FindSpatialRelationships(settings, tree, primary,
                                                                  references, pairs))) {
            throw std::runtime_error("Error finding spatial relationships.");
          }
        }
        // The sets drop repeated pairs, so each related reference feature is compared once per
        // primary feature.
        std::unordered_map<uint64_t, std::unordered_set<uint64_t>> related;
        for (const VettorRelatedPair& pair : pairs) {
          related[pair.primaryObjectId].insert(pair.secondaryObjectId);
        }
        // Going through the features, not the map, keeps the results in the order in which the
        // features were read.
        for (const auto& feature : primary.features) {
          const auto found = related.find(feature->objectId);
          // A feature without a related reference gets no result for this rule, not even a pass.
          if (found == related.end()) continue;
          std::vector<const Frondel::Geometry*> others;
          // Shares ownership of the geometries whose raw pointers are in others, so that they stay
          // valid through the call below.
          std::vector<Frondel::Smart_ptr<Frondel::Geometry>> held;
          for (const uint64_t id : found->second) {
            const auto other = referenceById.find(id);
            if (other == referenceById.end()) continue;
            held.push_back(other->second->GetGeometry());
            others.push_back(held.back().get());
          }
          const auto own = feature->GetGeometry();
          const auto objectId = static_cast<int64_t>(feature->objectId);
          // The null test comes first because the call dereferences own; a feature without
          // geometry is recorded as passed.
          if (!own || ValidateIntersectionZ(*own, others, lower, upper, settings.searchTolerance,
                                            zTolerance)) {
            recorder.RecordPassed(primaryName, feature->globalId, objectId, rule.ruleId);
            continue;
          }
          // The failure carries the feature's whole shape, rebuilt from its stored buffer, and not
          // the places where the lines meet.
          IGeometryPtr geometry;
          const HRESULT made = VettorUtilities::CreateGeometryFromShapeBuffer(
              feature->shape.get(), feature->geometryType, primary.spatialReference.Get(),
              &geometry);
          // An HRESULT is no std::exception, so this lands in the catch-all below and is logged as
          // an unknown failure. The rule's remaining features are skipped, but results already
          // recorded stay.
          if (FAILED(made)) throw made;
          recorder.RecordFailure(primaryName, feature->globalId, objectId,
                                 {rule.compositeRuleId, rule.isComposite, rule.errorMessage,
                                  rule.errorNumber, rule.ruleId},
                                 geometry.Get());
        }
      } catch (const std::exception& error) {
        VettorUtilities::AddLogMessage(
            kFailurePrefix + referenceName + u" : " + primaryName + u" : " + FromUtf8(error.what()),
            startMilliseconds_);
      } catch (...) {
        VettorUtilities::AddLogMessage(
            kFailurePrefix + referenceName + u" : " + primaryName + u" : Unknown Failure",
            startMilliseconds_);
      }
    }
  }
}

}  // namespace morvath
