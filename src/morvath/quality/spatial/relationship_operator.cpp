/*
 * Tests one feature against candidate features for a spatial relation and reports the matches as
 * id pairs or as copied feature pairs. Initialize has to run first, because it stores the settings
 * and builds the two spatial references that the tests read. The list calls pass through
 * ForRelation, which picks a test from the settings, while the single-pair calls name their test
 * and go straight to Run. Run sends shapes with curves to the object model and the others to the
 * geometry kernel. One Subject lives for the length of a call, so the kernel prepares the
 * validated geometry at most once.
 */
#include "morvath/quality/spatial/relationship_operator.h"

#include <cmath>
#include <exception>
#include <limits>

#include "morvath/model/errors/general.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"

namespace morvath {
namespace {

constexpr TextView kExecuteSource = u"VettorRelationshipOperator::Execute";

using Test = VettorRelationshipOperator::Test;

// Maps only the tests that the kernel answers with one named relation. Run deals with intersects
// and relation before it calls this, so the default branch isn't reached for them; a new Test
// value without a case here would silently be tested as disjoint.
constexpr Frondel::Relation KernelRelation(Test test) {
  switch (test) {
    case Test::equals:
      return Frondel::Relation::equals;
    case Test::touches:
      return Frondel::Relation::touches;
    case Test::contains:
      return Frondel::Relation::contains;
    case Test::within:
      return Frondel::Relation::within;
    case Test::crosses:
      return Frondel::Relation::crosses;
    case Test::overlaps:
      return Frondel::Relation::overlaps;
    default:
      return Frondel::Relation::disjoint;
  }
}

}  // namespace

/// The validated feature, with its geometry made ready once for all its candidates.
class VettorRelationshipOperator::Subject {
 public:
  Subject(VettorFeature& feature, double tolerance) : feature(feature), tolerance_(tolerance) {}

  // Builds the prepared geometry on the first call and returns the same object afterwards. Tests
  // that go to the object model never pay for it. It throws when the feature has no geometry, so
  // call it inside a try block that turns the exception into an HRESULT, as Run and ForRelation
  // do.
  Frondel::Prepared_geometry& Prepared() {
    if (!prepared_) {
      geometry_ = feature.GetGeometry();
      if (!geometry_)
        throw Frondel::Geometry_exception(Frondel::Failure::corrupt_shape, "no shape");
      prepared_ = std::make_unique<Frondel::Prepared_geometry>(*geometry_, tolerance_);
    }
    return *prepared_;
  }

  // Held by reference, so the feature must outlive the Subject.
  VettorFeature& feature;

 private:
  double tolerance_;
  // Declared before prepared_ so that it is destroyed after it; the prepared geometry is built on
  // this object.
  Frondel::Smart_ptr<Frondel::Geometry> geometry_;
  std::unique_ptr<Frondel::Prepared_geometry> prepared_;
};

// Read from the kernel reference that Initialize made, and used for prepared tests. Distance
// searches take settings_.searchTolerance instead.
double VettorRelationshipOperator::Tolerance() const {
  return Frondel::xy_tolerance_of(kernelReference_.get());
}

// The order matters: the kernel reference is derived from reference_, which comes from the text in
// the settings. The new settings are stored before anything can fail, so after a failure the
// operator holds them without a matching kernel reference and needs another successful call before
// use.
HRESULT VettorRelationshipOperator::Initialize(const VettorSpatialJoinConfig& settings) {
  settings_ = settings;
  reference_ = nullptr;
  if (FAILED(VettorUtilities::CreateSpatialReferenceFromWKT(settings_.spatialReferenceText.View(),
                                                            &reference_))) {
    return E_FAIL;
  }
  // A creation call that succeeds but yields no reference gets its own error code, apart from the
  // general E_FAIL.
  if (!reference_) return kErrorNoSpatialReference;
  kernelReference_.reset();
  if (FAILED(VettorUtilities::MakeKernelSpatialReference(reference_, settings_.searchTolerance,
                                                         kernelReference_))) {
    return E_FAIL;
  }
  return S_OK;
}

namespace {

/// One test of two geometries of the object model, for shapes with curves.
HRESULT ObjectModelTest(Test test, IGeometry* a, IGeometry* b,
                        const VettorSpatialJoinConfig& settings, VARIANT_BOOL* answer) {
  // Constructing the smart pointer from another interface queries for the relational operator; it
  // stays null if the geometry doesn't offer one.
  const IRelationalOperatorPtr relations(a);
  if (!relations) return E_FAIL;
  HRESULT result = S_OK;
  switch (test) {
    case Test::equals:
      result = relations->Equals(b, answer);
      break;
    case Test::touches:
      result = relations->Touches(b, answer);
      break;
    case Test::contains:
      result = relations->Contains(b, answer);
      break;
    case Test::within:
      result = relations->Within(b, answer);
      break;
    case Test::crosses:
      result = relations->Crosses(b, answer);
      break;
    case Test::overlaps:
      result = relations->Overlaps(b, answer);
      break;
    case Test::relation:
      result = relations->Relation(b, Format(u"RELATE(G1,G2,'%s')", settings.relatePattern.View()),
                                   answer);
      break;
    // Intersects is answered as the opposite of Disjoint, with a distance check as a second
    // chance. When the shapes are disjoint and no tolerance applies, the answer isn't written, so
    // the caller must have set it to false beforehand, as Run does.
    case Test::intersects: {
      VARIANT_BOOL disjoint = VARIANT_FALSE;
      if (FAILED(relations->Disjoint(b, &disjoint))) return E_FAIL;
      if (!disjoint) {
        *answer = VARIANT_TRUE;
        return S_OK;
      }
      if (!(settings.searchTolerance > 0) || !settings.toleranceTest) return S_OK;
      const IProximityOperatorPtr proximity(a);
      double distance = std::numeric_limits<double>::max();
      // The comparison below is strict: with a tolerance of 5, a distance of 4.9 matches and a
      // distance of 5 doesn't.
      if (!proximity || FAILED(proximity->ReturnDistance(b, &distance))) return E_FAIL;
      *answer = settings.searchTolerance > distance ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  return FAILED(result) ? E_FAIL : S_OK;
}

}  // namespace

// The validated feature is always the first operand, which matters for contains and within:
// contains asks whether the feature contains the candidate. Only the dangle test ever sets stop,
// so the caller must start it as false.
HRESULT VettorRelationshipOperator::ForRelation(Subject& subject, VettorFeature* candidate,
                                                VARIANT_BOOL* answer, bool* stop) {
  VettorFeature& a = subject.feature;
  *answer = VARIANT_FALSE;
  switch (settings_.relation) {
    // Without a named relation the flags choose the test, and the first one set wins, in the order
    // duplicate, dangle, disjoint. With none set the result is E_FAIL.
    case qeltSpatialRelUndefined:
      if (settings_.duplicateTest) return Run(Test::equals, subject, candidate, answer);
      if (settings_.dangleTest) {
        VARIANT_BOOL connected = VARIANT_FALSE;
        // The near result goes straight into answer, so a near candidate counts as a match, while
        // a connected one ends the whole search through stop.
        RETURN_IF_FAILED(ConnectedOrNear(&a, candidate, &connected, answer));
        if (connected) *stop = true;
        return S_OK;
      }
      if (settings_.disjointTest) {
        // The kernel decides, whatever the curves.
        if (!a.shape || !candidate->shape) return kErrorInvalidGeometry;
        try {
          const auto other = candidate->GetGeometry();
          if (!other) return kErrorInvalidGeometry;
          *answer = subject.Prepared().test(Frondel::Relation::disjoint, *other) ? VARIANT_TRUE
                                                                                 : VARIANT_FALSE;
          return S_OK;
        } catch (const std::exception&) {
          return E_FAIL;
        }
      }
      return E_FAIL;
    case qeltSpatialRelIntersects:
      return Run(Test::intersects, subject, candidate, answer);
    case qeltSpatialRelTouches:
      return Run(Test::touches, subject, candidate, answer);
    case qeltSpatialRelOverlaps:
      return Run(Test::overlaps, subject, candidate, answer);
    case qeltSpatialRelCrosses:
      return Run(Test::crosses, subject, candidate, answer);
    case qeltSpatialRelWithin:
      return Run(Test::within, subject, candidate, answer);
    case qeltSpatialRelContains:
      return Run(Test::contains, subject, candidate, answer);
    case qeltSpatialRelRelation:
      return Run(Test::relation, subject, candidate, answer);
    default:
      return kErrorNotSupported;
  }
}

// Answers one test for one candidate. The answer is set to false before any check, so it is
// defined even when an error is returned.
HRESULT VettorRelationshipOperator::Run(Test test, Subject& subject, VettorFeature* candidate,
                                        VARIANT_BOOL* answer) {
  VettorFeature& a = subject.feature;
  *answer = VARIANT_FALSE;
  if (!a.shape || !candidate->shape) return kErrorInvalidGeometry;
  // One curved shape is enough to move both to the object model, since the two operands of a test
  // must be of the same kind.
  if (a.HasCurves() || candidate->HasCurves()) {
    IGeometryPtr first, second;
    if (FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(a.shape.get(), a.geometryType,
                                                              reference_, &first)) ||
        FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(
            candidate->shape.get(), candidate->geometryType, reference_, &second))) {
      return E_FAIL;
    }
    return ObjectModelTest(test, first, second, settings_, answer);
  }
  try {
    const auto other = candidate->GetGeometry();
    if (!other) return kErrorInvalidGeometry;
    bool holds = false;
    if (test == Test::relation) {
      holds = subject.Prepared().relate(*other, ToUtf8(settings_.relatePattern.View()));
    } else if (test == Test::intersects) {
      // Tests for disjoint and negates it, as the object model path does. The distance search runs
      // only if the shapes are apart, the tolerance is above zero and the tolerance test is on.
      holds = !subject.Prepared().test(Frondel::Relation::disjoint, *other);
      if (!holds && settings_.searchTolerance > 0 && settings_.toleranceTest) {
        const auto geometry = a.GetGeometry();
        // A NaN distance is read as nothing found within the tolerance.
        holds = !std::isnan(Frondel::Operator_distance::local()->execute(
            *geometry, *other, settings_.searchTolerance));
      }
    } else {
      holds = subject.Prepared().test(KernelRelation(test), *other);
    }
    *answer = holds ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Sets at most one of the two flags, and only ever to true, so the caller must clear both first.
// Success with neither set means the pair is unrelated for the dangle test.
HRESULT VettorRelationshipOperator::ConnectedOrNear(VettorFeature* a, VettorFeature* b,
                                                    VARIANT_BOOL* connected, VARIANT_BOOL* near) {
  if (!a || !b) return E_INVALIDARG;
  if (!connected || !near) return E_POINTER;
  if (!a->shape || !b->shape) return kErrorInvalidGeometry;
  try {
    const auto first = a->GetGeometry();
    const auto second = b->GetGeometry();
    if (!first || !second) return kErrorInvalidGeometry;
    const double limit = settings_.searchTolerance;
    const auto within = [&] {
      return !std::isnan(Frondel::Operator_distance::local()->execute(*first, *second, limit));
    };
    // A point as the second shape counts as neither connected nor near, whatever its distance.
    if (second->get_geometry_type() == Frondel::Geometry_type::point) return S_OK;
    const auto* polygon = dynamic_cast<const Frondel::Polygon*>(second.get());
    const auto* point = dynamic_cast<const Frondel::Point*>(first.get());
    if (polygon && point) {
      using Place = Frondel::Polygon_utils::Point_in_polygon;
      const Place place =
          Frondel::Polygon_utils::is_point_in_polygon_2D(*polygon, point->get_xy(), limit);
      // A first shape that is a point inside the polygon is left unrelated; without this exit the
      // disjoint test below would report it as connected.
      if (place == Place::inside) return S_OK;
      if (place == Place::boundary) {
        (within() ? *near : *connected) = VARIANT_TRUE;
        return S_OK;
      }
    }
    if (!Frondel::Operator_disjoint::local()->execute(*first, *second, kernelReference_.get())) {
      *connected = VARIANT_TRUE;
    } else if (limit > 0 && settings_.toleranceTest && within()) {
      *near = VARIANT_TRUE;
    }
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Collects matches in a local list and appends to results only at the end, so a failure on a later
// candidate leaves the caller's list as it was.
HRESULT VettorRelationshipOperator::EvaluateCandidates(
    VettorFeature* feature, const std::vector<VettorFeature*>& candidates,
    std::vector<VettorRelatedPair>& results, int32_t maxMatches) {
  if (!feature) return E_INVALIDARG;
  Subject subject(*feature, Tolerance());
  std::vector<VettorRelatedPair> found;
  int32_t matches = 0;
  for (VettorFeature* candidate : candidates) {
    // A missing candidate fails its test, as any other test that can't be run.
    if (!candidate) return E_FAIL;
    // Both ids must agree for the candidate to be the feature itself; the same object id in
    // another class is still tested.
    if (candidate->objectId == feature->objectId && candidate->classId == feature->classId)
      continue;
    VARIANT_BOOL answer = VARIANT_FALSE;
    bool stop = false;
    const HRESULT tested = ForRelation(subject, candidate, &answer, &stop);
    // This code is passed on unchanged so the caller can tell an unsupported relation from a
    // failed test.
    if (tested == kErrorNotSupported) return kErrorNotSupported;
    if (FAILED(tested)) return E_FAIL;
    // One connected candidate discards the near ones found so far, and nothing is reported for
    // this feature.
    if (stop) {
      found.clear();
      break;
    }
    if (answer) {
      if (settings_.disjointTest) continue;
      // Reaching the limit drops all matches instead of capping them. With maxMatches at 3, two
      // matches are both reported, but a third clears the list and ends the loop.
      if (++matches >= maxMatches) {
        found.clear();
        break;
      }
      found.push_back({feature->objectId, feature->globalId, candidate->objectId});
    } else if (settings_.disjointTest) {
      // A single candidate that isn't disjoint settles the matter, so the feature isn't reported.
      return S_OK;
    }
  }
  if (settings_.reportDangles && found.size() > 1) found.resize(1);
  // Getting here in a disjoint test means that no candidate touched the feature's geometry, which
  // also holds for an empty candidate list. The feature is then reported once, alone.
  if (settings_.disjointTest) {
    results.push_back({feature->objectId, feature->globalId, 0});
  } else {
    results.insert(results.end(), found.begin(), found.end());
  }
  return S_OK;
}

// Accepts only intersects, touches and crosses. The undefined relation is refused, so the
// duplicate, dangle and disjoint flags play no part and stop stays false. Pairs are appended as
// they are found, so those added before a failing candidate remain in results.
HRESULT VettorRelationshipOperator::Execute(VettorFeature* feature,
                                            const std::vector<VettorFeature*>* candidates,
                                            std::vector<VettorMatchPair>* results) {
  if (!feature || !candidates || !results) return E_INVALIDARG;
  const int64_t start = SteadyMilliseconds();
  VettorUtilities::AddLogMessageWithSource(
      u"Started evaluating candidates for spatial relationship.", kExecuteSource, start);
  const qeltSpatialRelEnum relation = settings_.relation;
  if (relation != qeltSpatialRelIntersects && relation != qeltSpatialRelTouches &&
      relation != qeltSpatialRelCrosses) {
    return kErrorNotSupported;
  }
  Subject subject(*feature, Tolerance());
  for (VettorFeature* candidate : *candidates) {
    if (!candidate) return E_FAIL;
    if (candidate->objectId == feature->objectId && candidate->classId == feature->classId)
      continue;
    VARIANT_BOOL answer = VARIANT_FALSE;
    bool stop = false;
    if (FAILED(ForRelation(subject, candidate, &answer, &stop))) return E_FAIL;
    if (answer) {
      // Each pair owns its own copies of both features, so the validated feature is copied again
      // for every match.
      results->emplace_back(std::make_unique<VettorFeature>(*feature),
                            std::make_unique<VettorFeature>(*candidate));
    }
  }
  VettorUtilities::AddLogMessageWithSource(
      u"Completed RelationshipOperator::Execute Method successfully.", kExecuteSource, start);
  return S_OK;
}

// Shared by the single-pair calls below. It bypasses ForRelation, so settings_.relation has no
// effect, and its Subject lasts for one test; for many candidates EvaluateCandidates reuses the
// prepared geometry.
HRESULT VettorRelationshipOperator::Pair(Test test, VettorFeature* a, VettorFeature* b,
                                         VARIANT_BOOL* answer) {
  if (!a || !b) return E_INVALIDARG;
  if (!answer) return E_POINTER;
  Subject subject(*a, Tolerance());
  return Run(test, subject, b, answer);
}

HRESULT VettorRelationshipOperator::Equals(VettorFeature* a, VettorFeature* b,
                                           VARIANT_BOOL* answer) {
  return Pair(Test::equals, a, b, answer);
}
HRESULT VettorRelationshipOperator::Touches(VettorFeature* a, VettorFeature* b,
                                            VARIANT_BOOL* answer) {
  return Pair(Test::touches, a, b, answer);
}
// Directional: asks whether a contains b. Swapping the arguments gives the question that Within
// answers.
HRESULT VettorRelationshipOperator::Contains(VettorFeature* a, VettorFeature* b,
                                             VARIANT_BOOL* answer) {
  return Pair(Test::contains, a, b, answer);
}
HRESULT VettorRelationshipOperator::Within(VettorFeature* a, VettorFeature* b,
                                           VARIANT_BOOL* answer) {
  return Pair(Test::within, a, b, answer);
}
HRESULT VettorRelationshipOperator::Crosses(VettorFeature* a, VettorFeature* b,
                                            VARIANT_BOOL* answer) {
  return Pair(Test::crosses, a, b, answer);
}
HRESULT VettorRelationshipOperator::Overlaps(VettorFeature* a, VettorFeature* b,
                                             VARIANT_BOOL* answer) {
  return Pair(Test::overlaps, a, b, answer);
}
// Can also hold for shapes that are apart, if the settings turn on the tolerance test and give a
// search tolerance above zero.
HRESULT VettorRelationshipOperator::Intersects(VettorFeature* a, VettorFeature* b,
                                               VARIANT_BOOL* answer) {
  return Pair(Test::intersects, a, b, answer);
}
// The pattern comes from settings_.relatePattern, so it is fixed by Initialize and not by the
// call.
HRESULT VettorRelationshipOperator::Relation(VettorFeature* a, VettorFeature* b,
                                             VARIANT_BOOL* answer) {
  return Pair(Test::relation, a, b, answer);
}

}  // namespace morvath
