/*
 * Runs the checks that compare the features of a primary dataset with those of a reference
 * dataset. Execute walks the rule groups; RunGroup reads a group's reference features once, puts
 * them in a spatial tree and hands tree, lookup map and rule index down through RunDataset to
 * RunRule. RunRule joins the primary features to the tree, narrows the pairs and reports them.
 * Failures travel in two ways: an exception is logged at the nearest guard and costs the rule,
 * dataset or group it guards, while a returned failure HRESULT climbs to Execute and ends the run.
 */
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/checks/relations/feature_on_feature_check.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "morvath/quality/spatial/spatial_tree.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

// One class serves five rule kinds. They part in CreateSpatialJoinConfig, where the rule type sets
// the flags that RunRule later branches on.
const VettorCheckRegistration<VettorFeatureOnFeatureCheck> kRegistered{
    {qeltVettorFeatureOnFeature, qeltVettorSpatialRelation, qeltVettorUnnecessaryPolygonBoundary,
     qeltVettorUnnecessaryNode, qeltVettorIntersectionCount},
    true};

/// Thrown, after its own log line, by a step that abandons what it belongs to; the nearest guard
/// logs its line for an unknown failure.
struct Abandoned {};
/// Thrown to abandon the whole group from inside one of its datasets.
struct GroupAbandoned {};

String Widen(const char* text) { return FromUtf8(text); }

/// The dimension of the shape made for a related pair: 1 points, 2 lines, 4 areas, -1 none.
int32_t ComputedResultDimension(int32_t relation, qeltGeometryType primary,
                                qeltGeometryType secondary) {
  // Tested before the relation, so that an intersects rule with a null type on either side gives
  // -1 and not 1.
  if (primary == qeltGeometryNull || secondary == qeltGeometryNull) return -1;
  // These relations give points whatever the types are: two intersecting polygons yield 1, not 4.
  // Crosses joins them just for equal types, so a polyline crossing a polygon goes on to the
  // switch.
  if (relation == qeltSpatialRelIntersects || relation == qeltSpatialRelTouches ||
      relation == qeltSpatialRelRelation ||
      (relation == qeltSpatialRelCrosses && primary == secondary)) {
    return 1;
  }
  // The smaller enum value decides, which relies on the enum running from points up to polygons: a
  // polyline within a polygon then gives 2, two overlapping polygons give 4.
  switch (std::min(primary, secondary)) {
    case qeltGeometryPoint:
    case qeltGeometryMultipoint:
      return 1;
    case qeltGeometryPolyline:
      return 2;
    case qeltGeometryPolygon:
      return 4;
    default:
      return -1;
  }
}

// A zero also stands for "no tolerance to be had", when the reference lacks the tolerance
// interface or the call fails.
double XYToleranceOf(ISpatialReference* reference) {
  const ISpatialReferenceToleranceInfoPtr tolerance(reference);
  double value = 0;
  if (!tolerance || FAILED(tolerance->get_XYTolerance(&value))) return 0;
  return value;
}

// Null means that the array object could not be created, so callers must test for it; an empty id
// list still gives a real, empty array.
ILongArrayPtr MakeRuleIdArray(const std::vector<int32_t>& ids) {
  auto array = CreateObject<ILongArray>(kLongArrayClass);
  if (!array) return nullptr;
  for (const int32_t id : ids) array->Add(id);
  return array;
}

}  // namespace

// The map borrows its pointers from the collection, which must outlive it. When an object id
// occurs twice, try_emplace keeps the first feature.
VettorFeatureOnFeatureCheck::FeaturesById IndexFeaturesById(VettorFeatureCollection& features) {
  VettorFeatureOnFeatureCheck::FeaturesById byId;
  byId.reserve(features.features.size());
  for (const auto& feature : features.features) byId.try_emplace(feature->objectId, feature.get());
  return byId;
}

// State that one Execute call passes down through its steps. The result pointers are borrowed from
// Execute's parameters, and the start time is taken once so that each log line is given the same
// origin.
struct VettorFeatureOnFeatureCheck::Run {
  int64_t start = 0;
  String prefix;
  VettorErrorResults* errors = nullptr;
  VettorCompositeResults* composites = nullptr;
  VettorPassedResults* passed = nullptr;

  void Log(TextView text) const { VettorUtilities::AddLogMessage(text, start); }
};

// Sets what follows from the rule and the two datasets. The search tolerance is left out, so
// RunRule has to fill it in before the join.
VettorSpatialJoinConfig VettorFeatureOnFeatureCheck::CreateSpatialJoinConfig(
    const VettorFeatureOnFeatureRule& rule, ISpatialReference* primaryReference,
    ISpatialReference* secondaryReference, qeltGeometryType primaryType,
    qeltGeometryType secondaryType, const BString& referenceText,
    const VettorRuleIndex& primaryIndex, const VettorRuleIndex& secondaryIndex) {
  VettorSpatialJoinConfig settings;
  settings.ruleId = rule.ruleId;
  settings.relation = static_cast<qeltSpatialRelEnum>(rule.relation);
  settings.relatePattern = BString(rule.customRelation);
  settings.spatialReferenceText = referenceText;
  settings.unitCode = rule.unitCode;
  settings.duplicateTest = rule.ruleType == qeltVettorFeatureOnFeature;
  settings.countEvaluation = rule.ruleType == qeltVettorIntersectionCount;
  settings.primaryGeometryType = primaryType;
  settings.secondaryGeometryType = secondaryType;
  settings.primarySpatialReference = primaryReference;
  settings.secondarySpatialReference = secondaryReference;
  settings.primaryIndex = primaryIndex;
  settings.secondaryIndex = secondaryIndex;
  // Boundary and node rules look for lines and points whatever the relation says. For two polygons
  // and the touches relation, a boundary rule gets 2 here, while the default branch would give 1.
  switch (rule.ruleType) {
    case qeltVettorUnnecessaryPolygonBoundary:
      settings.resultDimension = 2;
      break;
    case qeltVettorUnnecessaryNode:
      settings.resultDimension = 1;
      break;
    default:
      settings.resultDimension = ComputedResultDimension(rule.relation, primaryType, secondaryType);
  }
  // Node rules cap the count at 2; the other kinds get the largest signed 32-bit value, in
  // practice no cap.
  settings.maxRelatedCount = rule.ruleType == qeltVettorUnnecessaryNode ? 2 : 0x7FFFFFFF;
  settings.sharedBoundaryPass = rule.ruleType == qeltVettorUnnecessaryPolygonBoundary ||
                                rule.ruleType == qeltVettorUnnecessaryNode;
  return settings;
}

HRESULT VettorFeatureOnFeatureCheck::Execute(VettorErrorResults& errors,
                                             VettorCompositeResults& composites,
                                             VettorPassedResults& passed) {
  Run run;
  run.start = SteadyMilliseconds();
  run.prefix =
      Format(u"Error executing one or more of the following checks (%s) for : ", kindsText_);
  run.errors = &errors;
  run.composites = &composites;
  run.passed = &passed;
  for (const VettorFeatureOnFeatureRuleGroup& group : ruleGroups_) {
    // A failure returned here skips the remaining groups and the closing log line. A group whose
    // exception was caught comes back as S_OK, and the loop goes on.
    RETURN_IF_FAILED(RunGroup(run, group));
  }
  run.Log(Format(u"%s Checks Executed.", kindsText_));
  return S_OK;
}

HRESULT VettorFeatureOnFeatureCheck::RunGroup(Run& run,
                                              const VettorFeatureOnFeatureRuleGroup& group) {
  // The tree is built on the storage's address, so the storage is declared first and destroyed
  // after it.
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  if (FAILED(tree.create(32, 0.7))) return E_FAIL;
  // The reference features are read once for the rules of all datasets in the group. Repeats stay
  // in: ids {4, 7} and {7, 9} make a list of four.
  std::vector<int32_t> groupIds;
  for (const auto& [dataset, ids] : group.ruleIdsByDataset) {
    groupIds.insert(groupIds.end(), ids.begin(), ids.end());
  }
  const ILongArrayPtr ruleIds = MakeRuleIdArray(groupIds);
  if (!ruleIds || !dataManager_) return E_FAIL;

  const String& key = group.key;
  try {
    run.Log(u"Reading reference feature data.." + key);
    VettorFeatureCollection secondary;
    VettorRuleIndex secondaryIndex;
    if (FAILED(dataManager_->ReadFeatures(key.c_str(), ruleIds.Get(), secondary, secondaryIndex,
                                          BString(kVettorSecondaryRole)))) {
      run.Log(u"Error Reading reference data.. Skipping.. " + key);
      throw Abandoned{};
    }
    run.Log(u"Constructing Spatial Index..");
    for (const auto& feature : secondary.features) {
      if (FAILED(tree.insertData(feature.get()))) throw Abandoned{};
    }
    // The secondary features serve every dataset and rule of the group as they are: the join
    // reads the tree, and the reports look features up here.
    const FeaturesById secondaryById = IndexFeaturesById(secondary);
    for (const auto& [datasetName, rules] : group.rulesByDataset) {
      // An exception leaves this at S_OK, so the next dataset still runs; a failure that
      // RunDataset returns is passed on below and ends the run.
      HRESULT result = S_OK;
      try {
        result =
            RunDataset(run, group, datasetName, secondary, secondaryById, secondaryIndex, tree);
      } catch (const GroupAbandoned&) {
        // Rethrown so that the catch-all below does not swallow it and go on with the next
        // dataset; the group's own guard takes it.
        throw;
      } catch (...) {
        run.Log(run.prefix + datasetName + u": Unknown Failure");
      }
      RETURN_IF_FAILED(result);
    }
  } catch (const std::runtime_error& error) {
    // Must stand before the handler for std::exception, its base class, which would otherwise
    // catch these too.
    run.Log(run.prefix + key + Widen(error.what()));
  } catch (const std::exception& error) {
    run.Log(run.prefix + key + u" : " + Widen(error.what()));
  } catch (...) {
    run.Log(run.prefix + key + u": Unknown Failure");
  }
  return S_OK;
}

HRESULT VettorFeatureOnFeatureCheck::RunDataset(
    Run& run, const VettorFeatureOnFeatureRuleGroup& group, const String& datasetName,
    VettorFeatureCollection& secondary, const FeaturesById& secondaryById,
    VettorRuleIndex& secondaryIndex, VettorSpatialTree& tree) {
  const std::vector<VettorFeatureOnFeatureRule> rules = group.rulesByDataset.at(datasetName);
  const auto ids = group.ruleIdsByDataset.find(datasetName);
  // A dataset without an entry gets an empty array, so that a null result can mean just one thing,
  // a failed creation.
  const ILongArrayPtr ruleIds =
      MakeRuleIdArray(ids == group.ruleIdsByDataset.end() ? std::vector<int32_t>{} : ids->second);
  if (!ruleIds) throw GroupAbandoned{};

  run.Log(u"Reading primary feature data..");
  VettorFeatureCollection primary;
  VettorRuleIndex primaryIndex;
  if (FAILED(dataManager_->ReadFeatures(datasetName.c_str(), ruleIds.Get(), primary, primaryIndex,
                                        BString(kVettorPrimaryRole)))) {
    run.Log(u"Failed to read features. aborting..");
    throw Abandoned{};
  }
  const FeaturesById primaryById = IndexFeaturesById(primary);
  for (const VettorFeatureOnFeatureRule& rule : rules) {
    RETURN_IF_FAILED(RunRule(run, group, datasetName, rule, primary, primaryById, primaryIndex,
                             secondary, secondaryById, secondaryIndex, tree));
  }
  return S_OK;
}

HRESULT VettorFeatureOnFeatureCheck::RunRule(
    Run& run, const VettorFeatureOnFeatureRuleGroup& group, const String& datasetName,
    const VettorFeatureOnFeatureRule& rule, VettorFeatureCollection& primary,
    const FeaturesById& primaryById, VettorRuleIndex& primaryIndex,
    VettorFeatureCollection& secondary, const FeaturesById& secondaryById,
    VettorRuleIndex& secondaryIndex, VettorSpatialTree& tree) {
  // Both parts are needed: a tolerance of 5 without a unit code leaves the test off, and the
  // search then uses a spatial reference's own XY tolerance.
  const bool toleranceTest = rule.tolerance > 0 && rule.unitCode != 0;
  double tolerance = rule.tolerance;
  // A factor of zero or less counts as absent: 2.5 with a factor of 1000 becomes 2500, with a
  // factor of 0 it stays 2.5.
  if (rule.unitFactor > 0) tolerance *= rule.unitFactor;

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The bounds stay NaN when there is no validation envelope, which keeps an unset extent apart
  // from a real one at the origin.
  VettorEnvelope bounds(kNaN, kNaN, kNaN, kNaN);
  if (IEnvelope* envelope = ValidationEnvelope()) {
    envelope->QueryCoords(&bounds.xmin, &bounds.ymin, &bounds.xmax, &bounds.ymax);
  }
  ISpatialReferencePtr working;
  BString workingText;
  VettorSpatialJoin join;
  join.CreateDefaultProjectedSpatialReference(
      primary.spatialReference.Get(), secondary.spatialReference.Get(), &bounds,
      toleranceTest ? VARIANT_TRUE : VARIANT_FALSE, static_cast<uint32_t>(rule.unitCode), &working,
      &workingText);

  VettorSpatialJoinConfig settings = CreateSpatialJoinConfig(
      rule, primary.spatialReference.Get(), secondary.spatialReference.Get(), primary.geometryType,
      secondary.geometryType, workingText, {}, {});
  // The settings were built with empty indexes; the loan is given the real ones. As a named local
  // it lasts until RunRule returns, and so covers the join and the report.
  const VettorRuleIndexLoan loan(settings, primaryIndex, secondaryIndex);
  if (toleranceTest) {
    settings.toleranceTest = true;
    // The features are compared in their own coordinates, so the tolerance goes into the units
    // of the primary features' reference: degrees for geographic data, not metres.
    const double converted = VettorUtilities::ConvertDistanceToSpatialReferenceUnits(
        tolerance, rule.unitCode, primary.spatialReference.Get());
    // A conversion that gives nothing positive falls back to the unconverted tolerance.
    settings.searchTolerance = converted > 0 ? converted : tolerance;
  } else {
    settings.searchTolerance =
        working ? XYToleranceOf(working.Get()) : XYToleranceOf(primary.spatialReference.Get());
  }

  const String& key = group.key;
  try {
    std::vector<VettorRelatedPair> pairs;
    if (FAILED(join.FindSpatialRelationships(settings, tree, primary, {}, pairs))) {
      run.Log(u"Error finding spatial relationships");
      throw Abandoned{};
    }
    if (FAILED(FilterRelationsByAttributes(datasetName, key, rule.attributeParameter, rule.ruleType,
                                           rule.ruleId, pairs))) {
      // A return and not a throw, so it bypasses the handlers here and in RunGroup and ends the
      // whole run, whereas a failed join costs just this rule.
      return E_FAIL;
    }
    // Runs on the pairs that passed the attribute filter, and before the report, which sees just
    // what is left.
    if (settings.sharedBoundaryPass) pairs = RemoveReversedPairs(pairs);
    std::vector<VettorErrorGeometryResult> countGeometries;
    if (settings.countEvaluation) {
      // Replaces the pairs and fills the count geometries, which stay empty for the other rule
      // kinds.
      pairs = EvaluateIntersectionCounts(pairs, primaryById, secondaryById, rule, settings,
                                         primary.spatialReference.Get(), countGeometries);
    }
    if (FAILED(ReportErrors(datasetName, primary, secondaryById, rule, settings,
                            primary.spatialReference.Get(), pairs, countGeometries, *run.errors,
                            *run.composites, *run.passed))) {
      throw Abandoned{};
    }
  } catch (const std::runtime_error& error) {
    run.Log(run.prefix + key + u":" + datasetName + Widen(error.what()));
  } catch (const std::exception& error) {
    run.Log(run.prefix + key + u" : " + datasetName + u" : " + Widen(error.what()));
  } catch (...) {
    run.Log(run.prefix + key + u" : " + datasetName + u" : " + u": Unknown Failure");
  }
  // Reached after a caught exception too, so RunDataset goes on with the next rule.
  return S_OK;
}

}  // namespace morvath
