/*
 * Finds polygon overlaps or gaps that are small or thin enough to count as slivers and records
 * them as errors. AddRule sorts the rules by reference dataset and then by primary dataset, so
 * that RunEntry reads each entry's reference features once and each primary dataset once for its
 * rules. RunRule joins the two sets, clusters the related features in a graph, overlays each
 * cluster and tests the pieces. An overlap is charged to the cluster's start feature, a gap to the
 * primary features touching it; evaluated features left without a failure are recorded as passed.
 * A failure HRESULT ends the run, while an exception ends just the current entry.
 */
#include "morvath/quality/checks/relations/sliver_check.h"

#include <exception>
#include <stdexcept>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/topology/overlay.h"
#include "morvath/platform/frondel/topology/relations.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/features/feature_graph.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "morvath/quality/spatial/spatial_tree.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/feature_sets.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

namespace F = Frondel;

const VettorCheckRegistration<VettorGapOrOverlapIsSliverCheck> kRegistered{
    {qeltVettorOverlapIsSliver, qeltVettorGapIsSliver}};

constexpr TextView kSource = u"VettorGapOrOverlapIsSliverCheck::Execute";

ILongArrayPtr MakeRuleIdArray(const std::vector<int32_t>& ids) {
  auto array = CreateObject<ILongArray>(kLongArrayClass);
  if (!array) return nullptr;
  for (const int32_t id : ids) array->Add(id);
  return array;
}

String ParameterText(IGPAttributeRule* rule, TextView name) {
  return String(TextOf(VettorUtilities::GetRuleParameter(rule, name)));
}

/// The slivers as the parts of one polygon of the object model, in the reference.
HRESULT JoinSlivers(const std::vector<F::Smart_ptr<F::Geometry>>& slivers,
                    ISpatialReference* reference, IGeometryPtr& polygon) {
  auto joined = std::make_shared<F::Polygon>();
  for (const auto& sliver : slivers) {
    // Anything that is not a multi-path is passed over, so a list without one gives a polygon with
    // no parts.
    if (const auto* parts = dynamic_cast<const F::Multi_path*>(sliver.get())) {
      joined->add(*parts, false);
    }
  }
  const auto shape = VettorUtilities::GetByteDataFromGeometry(joined);
  if (!shape) return E_FAIL;
  polygon = nullptr;
  return VettorUtilities::CreateGeometryFromShapeBuffer(shape.get(), qeltGeometryPolygon, reference,
                                                        &polygon);
}

/// Whether the feature and the sliver have no point in common: through the object model when
/// either has curves, else in the kernel.
HRESULT IsDisjoint(VettorFeature& feature, const F::Smart_ptr<F::Geometry>& sliver,
                   ISpatialReference* reference, const F::Smart_ptr<F::Spatial_reference>& kernel,
                   bool& disjoint) {
  const auto sliverShape = VettorUtilities::GetByteDataFromGeometry(sliver);
  const auto curved = [](const F::Byte_buffer* shape) {
    // The size test keeps a missing buffer, or one under four bytes, from being read. Bit 29 of
    // the leading integer marks curves: 0x20000005 counts as curved, 5 does not.
    return shape && shape->size() >= 4 && (shape->read_int32(0) & (1 << 29)) != 0;
  };
  if (feature.HasCurves() || curved(sliverShape.get())) {
    IGeometryPtr own, gap;
    RETURN_IF_FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(
        feature.shape.get(), qeltGeometryPolygon, reference, &own));
    RETURN_IF_FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(
        sliverShape.get(), qeltGeometryPolygon, reference, &gap));
    const IRelationalOperatorPtr relations(own);
    VARIANT_BOOL answer = VARIANT_FALSE;
    if (!relations) return E_FAIL;
    RETURN_IF_FAILED(relations->Disjoint(gap.Get(), &answer));
    // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
    disjoint = answer != VARIANT_FALSE;
    return S_OK;
  }
  const auto geometry = feature.GetGeometry();
  // A feature without geometry counts as disjoint, so no gap is charged to it; the short circuit
  // also keeps the null from being dereferenced.
  disjoint = !geometry || F::Operator_disjoint::local()->execute(*geometry, *sliver, kernel.get());
  return S_OK;
}

}  // namespace

// State shared by the steps of one Execute call. The storage is declared before the tree, which is
// built on its address and so has to be destroyed first.
struct VettorGapOrOverlapIsSliverCheck::Run {
  int64_t start = 0;
  VettorRuleIndex primaryIndex;
  VettorRuleIndex referenceIndex;
  VettorCheckRecorder* recorder = nullptr;
  VettorStorage storage;
  std::unique_ptr<VettorSpatialTree> tree;
  /// The reference features, in the one-element list that the join takes, so that no rule copies
  /// them.
  std::vector<VettorFeatureCollection> references;

  void Log(TextView text) const { VettorUtilities::AddLogMessageWithSource(text, kSource, start); }
};

// What the rules of one primary dataset share, so that features, kernel reference and tolerance
// are prepared once and not per rule. The map points into the collection beside it and is valid
// just as long.
struct VettorGapOrOverlapIsSliverCheck::DatasetState {
  VettorFeatureCollection primary;
  std::unordered_map<uint64_t, VettorFeature*> primaryById;
  F::Smart_ptr<F::Spatial_reference> kernel;
  double tolerance = 0;
};

// Turns the rule's text parameters into typed settings. It throws std::invalid_argument when the
// ratio or the area does not parse, which AddRule turns into a rejected rule.
VettorGapOrOverlapIsSliverCheck::RuleSettings VettorGapOrOverlapIsSliverCheck::ReadRuleSettings(
    IGPAttributeRule* rule) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  RuleSettings settings;
  settings.compositeRuleId = info.compositeRuleId;
  settings.isComposite = info.isComposite;
  // A missing or non-numeric type becomes 99. RunRule compares the type with the gap type alone,
  // so any other value is run as an overlap rule.
  settings.ruleType =
      ToInt32(VettorUtilities::GetRuleParameter(rule, u"VettorRuleType")).value_or(99);
  const auto ratio = VettorUtilities::StringToDouble(ParameterText(rule, u"thinnessratio"));
  const auto area = VettorUtilities::StringToDouble(ParameterText(rule, u"maxpolygonarea"));
  if (!ratio || !area) throw std::invalid_argument("the thinness ratio or area is no number");
  settings.thinnessRatio = *ratio;
  settings.maximumPolygonArea = *area;
  settings.areaUnit = VettorUtilities::GetAreaUnit(ParameterText(rule, u"areaunit"));
  settings.featuresToCompare = ParameterText(rule, u"featurestocompare");
  settings.errorMessage = info.errorMessage;
  settings.errorNumber = info.errorNumber;
  settings.ruleId = info.ruleId;
  return settings;
}

// Builds the comma-separated list of check names for the log lines. Each rule type is handled
// once, so three overlap rules and a gap rule give two names; a type that is neither adds nothing.
void VettorGapOrOverlapIsSliverCheck::AddCheckName(int32_t ruleType) {
  if (!namedRuleTypes_.insert(ruleType).second) return;
  const TextView name = ruleType == qeltVettorOverlapIsSliver ? u"Polygon Overlap Is Sliver"
                        : ruleType == qeltVettorGapIsSliver   ? u"Polygon Gap Is Sliver"
                                                              : TextView();
  if (name.empty()) return;
  if (!checkNames_.empty()) checkNames_ += u",";
  checkNames_ += name;
}

// Files the rule under its reference dataset, then under its primary dataset. False means that the
// rule was null or its numbers did not parse, and that nothing was stored.
bool VettorGapOrOverlapIsSliverCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule) return false;
  RuleSettings settings;
  try {
    settings = ReadRuleSettings(rule);
  } catch (const std::invalid_argument&) {
    // Stays -1 in the log line if the id cannot be read.
    int32_t ruleId = -1;
    rule->get_ID(&ruleId);
    VettorUtilities::AddLogMessage(
        Format(u"The thinness ratio or the maximum area of rule %d is no number; the rule is not "
               u"run",
               ruleId),
        SteadyMilliseconds());
    return false;
  }
  AddCheckName(settings.ruleType);
  for (ReferenceEntry& entry : referenceEntries_) {
    // Names that differ just in case share an entry: rules against "Parcels" and "PARCELS" lead to
    // one read and one tree. The entry keeps the spelling that came first.
    if (EqualsNoCase(entry.referenceDatasetName, settings.featuresToCompare)) {
      entry.rulesByDataset[datasetName].push_back(std::move(settings));
      return true;
    }
  }
  ReferenceEntry entry;
  // Has to be copied before the settings are moved from in the next statement.
  entry.referenceDatasetName = settings.featuresToCompare;
  entry.rulesByDataset[datasetName].push_back(std::move(settings));
  referenceEntries_.push_back(std::move(entry));
  return true;
}

// The join is fixed to intersecting polygons with an area result and, in practice, no cap on
// related features. The rule contributes just its id, since its area and thinness limits are
// applied later to the overlay pieces. RunRule adds the search tolerance.
VettorSpatialJoinConfig VettorGapOrOverlapIsSliverCheck::BuildSpatialJoinConfig(
    const RuleSettings& settings, ISpatialReference* primaryReference,
    ISpatialReference* referenceReference, const VettorRuleIndex& primaryIndex,
    const VettorRuleIndex& referenceIndex) {
  VettorSpatialJoinConfig join;
  join.ruleId = settings.ruleId;
  join.relation = qeltSpatialRelIntersects;
  join.unitCode = 0;
  join.primaryGeometryType = qeltGeometryPolygon;
  join.secondaryGeometryType = qeltGeometryPolygon;
  join.primarySpatialReference = primaryReference;
  join.secondarySpatialReference = referenceReference;
  join.primaryIndex = primaryIndex;
  join.secondaryIndex = referenceIndex;
  join.resultDimension = 4;
  join.maxRelatedCount = 0x7FFFFFFF;
  return join;
}

HRESULT VettorGapOrOverlapIsSliverCheck::AddFeatureError(
    const String& datasetName, const RuleSettings& settings, const IGeometryPtr& errorGeometry,
    VettorFeature& feature, ISpatialReference* reference, VettorCheckRecorder& recorder) {
  // Filled by position, so the order here has to follow the members of VettorCheckRuleInfo.
  const VettorCheckRuleInfo info{settings.compositeRuleId, settings.isComposite,
                                 settings.errorMessage, settings.errorNumber, settings.ruleId};
  IGeometryPtr geometry = errorGeometry;
  // A composite failure keeps the feature's whole shape, not the slivers.
  if (settings.isComposite) {
    geometry = nullptr;
    // The shape is built just for a feature that has no composite node yet; for later failures of
    // the same feature the geometry stays null, which saves building it again.
    if (!recorder.HasCompositeNode(datasetName, feature.globalId)) {
      RETURN_IF_FAILED(MakeFeatureErrorGeometry(feature, reference, geometry));
    }
  }
  recorder.RecordFailure(datasetName, feature.globalId, static_cast<int64_t>(feature.objectId),
                         info, geometry.Get());
  return S_OK;
}

HRESULT VettorGapOrOverlapIsSliverCheck::AddValidatedFeature(const String& datasetName,
                                                             const RuleSettings& settings,
                                                             const VettorFeature& feature,
                                                             VettorCheckRecorder& recorder) {
  recorder.RecordPassed(datasetName, feature.globalId, static_cast<int64_t>(feature.objectId),
                        settings.ruleId);
  return S_OK;
}

// Runs the entries one after the other. The rules must have been added by AddRule before, as an
// empty list logs the start and finish lines and does nothing else.
HRESULT VettorGapOrOverlapIsSliverCheck::Execute(VettorErrorResults& errors,
                                                 VettorCompositeResults& composites,
                                                 VettorPassedResults& passed) {
  Run run;
  run.start = SteadyMilliseconds();
  run.Log(Format(u"Started executing %s Checks", checkNames_));
  // The array is created just to see that the class is available. S_FALSE is a success code, so a
  // caller that tests with FAILED does not see this as an error.
  if (!CreateObject<ILongArray>(kLongArrayClass) || !dataManager_) return S_FALSE;
  VettorCheckRecorder recorder(errors, composites, passed);
  run.recorder = &recorder;
  for (const ReferenceEntry& entry : referenceEntries_) {
    try {
      // A returned failure leaves Execute at once, without the remaining entries or the finish
      // line. An exception is logged below, and the next entry runs.
      RETURN_IF_FAILED(RunEntry(run, entry));
    } catch (const std::exception& error) {
      run.Log(Format(u"error executing %s checks for : %s", checkNames_, FromUtf8(error.what())));
    }
  }
  run.Log(Format(u"Finished executing %s Checks", checkNames_));
  return S_OK;
}

// Prepares the reference side once, then reads each primary dataset and runs its rules against the
// same tree.
HRESULT VettorGapOrOverlapIsSliverCheck::RunEntry(Run& run, const ReferenceEntry& entry) {
  run.tree = std::make_unique<VettorSpatialTree>(&run.storage);
  if (FAILED(run.tree->create(32, 0.7))) return E_FAIL;
  // The reference read has to cover the rules of all primary datasets in the entry, whereas each
  // primary read further down gets the ids of its own dataset alone.
  std::vector<int32_t> entryIds;
  for (const auto& [dataset, rules] : entry.rulesByDataset) {
    for (const RuleSettings& settings : rules) entryIds.push_back(settings.ruleId);
  }
  const ILongArrayPtr ruleIds = MakeRuleIdArray(entryIds);
  if (!ruleIds) return E_FAIL;

  const String& reference = entry.referenceDatasetName;
  run.Log(u"Reading reference feature class.." + reference);
  // Replaces the previous entry's features with one empty collection, so that index 0 exists for
  // the read.
  run.references.assign(1, VettorFeatureCollection());
  if (FAILED(dataManager_->ReadFeatures(reference.c_str(), ruleIds.Get(), run.references[0],
                                        run.referenceIndex, BString(kVettorSecondaryRole)))) {
    run.Log(u"Failed to read feature class.." + reference);
    return E_FAIL;
  }
  for (const auto& feature : run.references[0].features) {
    // The tree is handed raw pointers, while the features remain owned by the reference
    // collection, which stays in place until the next entry.
    RETURN_IF_FAILED(run.tree->insertData(feature.get()));
  }

  for (const auto& [datasetName, rules] : entry.rulesByDataset) {
    std::vector<int32_t> datasetIds;
    for (const RuleSettings& settings : rules) datasetIds.push_back(settings.ruleId);
    const ILongArrayPtr primaryIds = MakeRuleIdArray(datasetIds);
    if (!primaryIds) return E_FAIL;
    run.Log(u"Reading primary feature data..");
    DatasetState dataset;
    if (FAILED(dataManager_->ReadFeatures(datasetName.c_str(), primaryIds.Get(), dataset.primary,
                                          run.primaryIndex, BString(kVettorPrimaryRole)))) {
      run.Log(u"Failed to read features. aborting..");
      return E_FAIL;
    }
    for (const auto& feature : dataset.primary.features) {
      dataset.primaryById.try_emplace(feature->objectId, feature.get());
    }
    VettorUtilities::ConvertSpatialReference(0, dataset.primary.spatialReference.Get(),
                                             dataset.kernel);
    // Taken from the primary dataset's reference; RunRule uses it as the search tolerance of each
    // rule.
    dataset.tolerance = F::xy_tolerance_of(dataset.kernel.get());
    for (const RuleSettings& settings : rules) {
      RETURN_IF_FAILED(RunRule(run, datasetName, settings, dataset));
    }
  }
  // Drops the tree before the next entry replaces the reference features it was filled with.
  run.tree.reset();
  return S_OK;
}

// Evaluates one rule on one dataset in three steps: join, overlay of each cluster, and a last pass
// for the features that stayed without a failure.
HRESULT VettorGapOrOverlapIsSliverCheck::RunRule(Run& run, const String& datasetName,
                                                 const RuleSettings& settings,
                                                 DatasetState& dataset) {
  VettorFeatureCollection& primary = dataset.primary;
  ISpatialReference* reference = primary.spatialReference.Get();
  VettorSpatialJoinConfig join =
      BuildSpatialJoinConfig(settings, reference, run.references[0].spatialReference.Get(),
                             run.primaryIndex, run.referenceIndex);
  join.searchTolerance = dataset.tolerance;

  std::vector<VettorMatchPair> pairs;
  if (FAILED(VettorSpatialJoin().FindSpatialRelationships(join, *run.tree, primary, run.references,
                                                          pairs, true))) {
    run.Log(u"Error finding spatial relationships");
    return E_FAIL;
  }
  // The graph takes plain pointers, so the pairs are unwrapped first.
  std::vector<std::pair<VettorFeature*, VettorFeature*>> links;
  links.reserve(pairs.size());
  for (const auto& [first, second] : pairs) links.emplace_back(first.get(), second.get());
  VettorFeatureGraph graph(&links);
  links.clear();
  pairs.clear();
  // Each group is a start feature with the cluster of features related to it; the primary class id
  // tells the traversal which class is the primary one.
  auto groups = graph.TraverseGraph(static_cast<int64_t>(primary.classId));

  const auto mode = settings.ruleType == qeltVettorGapIsSliver
                        ? F::Operator_polygon_overlay::gaps
                        : F::Operator_polygon_overlay::overlaps;
  // Object ids that a sliver was charged to, collected over all clusters, so that a feature
  // failing in one cluster is not recorded as passed because of another.
  std::unordered_set<uint64_t> failed;
  for (auto& [startFeature, cluster] : groups) {
    // The overlay takes its reference from the cluster, so the cluster is put on the primary one,
    // in which the error polygons are created.
    if (primary.spatialReference && cluster.spatialReference != primary.spatialReference) {
      cluster.spatialReference = primary.spatialReference;
    }
    std::vector<F::Smart_ptr<F::Geometry>> slivers;
    for (const auto& piece : VettorUtilities::GetGapsOrOverlaps(cluster, mode)) {
      // Pieces over the rule's limits are real gaps or overlaps and not slivers, so they are
      // dropped here.
      if (VettorUtilities::PolygonIsSliver(dataset.kernel, settings.areaUnit,
                                           settings.maximumPolygonArea, settings.thinnessRatio,
                                           piece)) {
        slivers.push_back(piece);
      }
    }
    if (slivers.empty()) continue;

    if (mode == F::Operator_polygon_overlay::overlaps) {
      IGeometryPtr polygon;
      RETURN_IF_FAILED(JoinSlivers(slivers, reference, polygon));
      // One error per cluster, with all its slivers as parts of a single polygon; the other
      // members are not marked as failed by it.
      failed.insert(startFeature.objectId);
      RETURN_IF_FAILED(
          AddFeatureError(datasetName, settings, polygon, startFeature, reference, *run.recorder));
      continue;
    }
    // Each gap is charged to every feature of the dataset that touches it.
    std::vector<uint64_t> order;
    // Collects the slivers per feature, so that each feature gets one error per cluster. If
    // feature 7 touches slivers A and B and feature 9 touches B, the lists are 7: A, B and 9: B,
    // which makes two errors.
    std::unordered_map<uint64_t, std::vector<F::Smart_ptr<F::Geometry>>> gaps;
    for (const auto& sliver : slivers) {
      for (const auto& member : cluster.features) {
        // Members of another class come from the reference dataset and are not charged.
        if (member->classId != primary.classId) continue;
        bool disjoint = true;
        RETURN_IF_FAILED(IsDisjoint(*member, sliver, reference, dataset.kernel, disjoint));
        if (disjoint) continue;
        failed.insert(member->objectId);
        auto& touched = gaps[member->objectId];
        // An empty list means the feature's first sliver, so its id enters the order once. The
        // order vector is needed because an unordered map would report in no fixed sequence.
        if (touched.empty()) order.push_back(member->objectId);
        touched.push_back(sliver);
      }
    }
    for (const uint64_t objectId : order) {
      const auto feature = dataset.primaryById.find(objectId);
      // A feature of the dataset's class that only the reference read returned has no primary
      // feature to be charged.
      if (feature == dataset.primaryById.end()) continue;
      IGeometryPtr polygon;
      // The polygon joins just the slivers that this feature touches, not all those of the
      // cluster.
      RETURN_IF_FAILED(JoinSlivers(gaps.at(objectId), reference, polygon));
      RETURN_IF_FAILED(AddFeatureError(datasetName, settings, polygon, *feature->second, reference,
                                       *run.recorder));
    }
  }
  // The features that the rule evaluated and found no sliver at.
  for (const auto& feature : primary.features) {
    if (failed.contains(feature->objectId)) continue;
    const auto* rules = RuleIdsOfFeature(run.primaryIndex, *feature);
    // The dataset was read for all its rules together, so a feature may be there for another rule.
    // With rules 11 and 12, a feature listed for 11 alone is not recorded as passing 12.
    if (!rules || !rules->contains(settings.ruleId)) continue;
    AddValidatedFeature(datasetName, settings, *feature, *run.recorder);
  }
  return S_OK;
}

}  // namespace morvath
