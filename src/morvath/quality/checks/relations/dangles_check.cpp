/*
 * Looks for dangling line ends and for disjoint features by joining a dataset's features with a
 * spatial tree. `AddRule` groups the rules by dataset and books their ids in `pendingRules` under
 * the datasets and roles they will read. For each group `Execute` fills one tree with the primary
 * features and those of the compared datasets, then joins rule by rule, and `ReportErrors` turns
 * the pairs found into failures and the remaining features into passes. Collections are held
 * between groups until no booked rule needs them. A failed read, join or report ends the whole
 * run, leaving the results recorded so far.
 */
#include "morvath/quality/checks/relations/dangles_check.h"

#include <exception>
#include <limits>
#include <set>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "morvath/quality/spatial/spatial_tree.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/feature_sets.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorFindDanglesAndDisjointedFeaturesChecks> kRegistered{
    {qeltVettorDangles, qeltVettorDisjointFeatures}, true};

// Null when the array can't be made, which the callers test; no ids give an empty array.
ILongArrayPtr MakeRuleIdArray(const std::vector<int32_t>& ids) {
  auto array = CreateObject<ILongArray>(kLongArrayClass);
  if (!array) return nullptr;
  for (const int32_t id : ids) array->Add(id);
  return array;
}

/// The tolerance of a dangle rule in the units of the features' reference; as it stands when the
/// rule names no known unit or the reference can't take it.
double ToleranceInReferenceUnits(const VettorFindDanglesAndDisjointedFeaturesRule& rule,
                                 ISpatialReference* reference) {
  if (!rule.unit) return rule.tolerance;
  Frondel::Smart_ptr<Frondel::Spatial_reference> kernel;
  if (FAILED(VettorUtilities::ConvertSpatialReference(0, reference, kernel)) || !kernel) {
    return rule.tolerance;
  }
  try {
    return VettorUtilities::ConvertToSpatialReferenceUnits(kernel, rule.unit, rule.tolerance,
                                                           false);
  } catch (const std::exception&) {
    // `Execute` calls this outside its own try block, so an exception let through here would leave
    // the whole check.
    return rule.tolerance;
  }
}

}  // namespace

VettorFindDanglesAndDisjointedFeaturesRule
VettorFindDanglesAndDisjointedFeaturesChecks::ReadRuleParameters(IGPAttributeRule* rule) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  VettorFindDanglesAndDisjointedFeaturesRule record;
  const Variant compared = VettorUtilities::GetRuleParameter(rule, u"featurestocompare");
  if (compared.vt == VT_BSTR && !TextOf(compared).empty()) {
    record.featuresToCompare = String(TextOf(compared));
  }
  // A tolerance that is missing or no number becomes 0.
  record.tolerance = ToDouble(VettorUtilities::GetRuleParameter(rule, u"tolerance")).value_or(0.0);
  const Variant unit = VettorUtilities::GetRuleParameter(rule, u"unit");
  if (unit.vt == VT_BSTR && !TextOf(unit).empty()) {
    // Left unset for a missing or empty name, in which case the tolerance is used without
    // conversion.
    record.unit = VettorUtilities::GetLinearUnit(TextOf(unit));
  }
  const Variant ruleType = VettorUtilities::GetRuleParameter(rule, u"VettorRuleType");
  // 99 stands in for a type that is missing or can't be read as a number.
  record.ruleType = ruleType.IsEmpty() ? 99 : ToInt32(ruleType).value_or(99);
  record.compositeRuleId = info.compositeRuleId;
  record.isComposite = info.isComposite;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  return record;
}

void VettorFindDanglesAndDisjointedFeaturesChecks::AddCheckKindName(int32_t ruleType) {
  // Names a type once, however many rules have it: a dangle rule, a disjoint rule and another
  // dangle rule give "Find Dangles,Find Disjointed Features". The text is used in the log messages
  // of `Execute`.
  if (!ruleTypesSeen.insert(ruleType).second) return;
  const TextView name = ruleType == qeltVettorDangles            ? u"Find Dangles"
                        : ruleType == qeltVettorDisjointFeatures ? u"Find Disjointed Features"
                                                                 : TextView();
  // A type other than the two adds neither a name nor a comma.
  if (name.empty()) return;
  if (!kindsText.empty()) kindsText += u",";
  kindsText += name;
}

void VettorFindDanglesAndDisjointedFeaturesChecks::AddRuleToGroup(
    VettorFindDanglesAndDisjointedFeaturesRuleGroup& group, const String& datasetName,
    const VettorFindDanglesAndDisjointedFeaturesRule& rule, bool isDisjoint) {
  std::vector<String> compared = VettorUtilities::SplitNameList(rule.featuresToCompare);
  // A disjoint rule compares its dataset with itself too, so the dataset's own name is added
  // unless the list has it in any case: for "Pipes", a list that already holds "PIPES" stays as it
  // is.
  if (isDisjoint && std::ranges::none_of(compared, [&](const String& name) {
        return EqualsNoCase(name, datasetName);
      })) {
    compared.push_back(datasetName);
  }
  // Filed by rule id, so a rule added again under the same id replaces the earlier one.
  group.rules[rule.ruleId] = {rule, std::move(compared)};
}

bool VettorFindDanglesAndDisjointedFeaturesChecks::AddRule(const String& datasetName,
                                                           IGPAttributeRule* rule) {
  const VettorFindDanglesAndDisjointedFeaturesRule record = ReadRuleParameters(rule);
  AddCheckKindName(record.ruleType);
  const bool isDisjoint = record.ruleType == qeltVettorDisjointFeatures;
  // Names that differ only in case share a group, which keeps the spelling it was first given.
  auto group = std::ranges::find_if(
      ruleGroups, [&](const auto& held) { return EqualsNoCase(held.datasetName, datasetName); });
  if (group == ruleGroups.end()) {
    ruleGroups.push_back({datasetName, {}});
    // Taken afresh because `push_back` can invalidate the iterators obtained before it.
    group = ruleGroups.end() - 1;
  }
  AddRuleToGroup(*group, datasetName, record, isDisjoint);
  // The bookings tell `Execute` which rules still need a collection. Dangle rule 5 on "Pipes" that
  // compares "Valves" books 5 as primary under "Pipes" and as secondary under "Valves".
  pendingRules[datasetName][kPrimary].insert(record.ruleId);
  for (const String& name : VettorUtilities::SplitNameList(record.featuresToCompare)) {
    pendingRules[name][kSecondary].insert(record.ruleId);
  }
  // Matches the own name that `AddRuleToGroup` adds for a disjoint rule; without this booking the
  // rule's id would be absent when the dataset is read in the secondary role.
  if (isDisjoint) pendingRules[datasetName][kSecondary].insert(record.ruleId);
  return true;
}

VettorSpatialJoinConfig VettorFindDanglesAndDisjointedFeaturesChecks::CreateSpatialJoinConfig(
    const VettorFindDanglesAndDisjointedFeaturesRule& rule, ISpatialReference* reference,
    const VettorRuleIndex& primaryIndex, const VettorRuleIndex& secondaryIndex) {
  const bool dangles = rule.ruleType == qeltVettorDangles;
  const bool disjoint = rule.ruleType == qeltVettorDisjointFeatures;
  VettorSpatialJoinConfig settings;
  settings.ruleId = rule.ruleId;
  settings.relation = qeltSpatialRelUndefined;
  // Still in the rule's own unit; `Execute` puts the converted value in its place for dangle
  // rules.
  settings.searchTolerance = dangles ? rule.tolerance : 0;
  // The three switches go together for a dangle rule, as the next two do for a disjoint one. A
  // rule of another type has all five off.
  settings.toleranceTest = settings.dangleTest = settings.reportDangles = dangles;
  settings.disjointTest = settings.reportDisjoint = disjoint;
  settings.primaryGeometryType = qeltGeometryLine;
  settings.secondaryGeometryType = qeltGeometryAny;
  settings.primarySpatialReference = reference;
  settings.secondarySpatialReference = reference;
  settings.primaryIndex = primaryIndex;
  settings.secondaryIndex = secondaryIndex;
  settings.resultDimension = 1;
  // The largest signed 32-bit value, so that the number of related features sets no practical
  // limit.
  settings.maxRelatedCount = 0x7FFFFFFF;
  return settings;
}

bool VettorFindDanglesAndDisjointedFeaturesChecks::HoldsCollection(const String& dataset,
                                                                   Role role) const {
  return role == kPrimary ? primaryCollections.contains(dataset)
                          : secondaryCollections.contains(dataset);
}

// Drops the collections whose booked rules are all done. A role that was not booked has no entry,
// which differs from an empty one, and is left alone. The emptied entries themselves stay in
// `pendingRules`.
void VettorFindDanglesAndDisjointedFeaturesChecks::ReleaseUnneededCollections() {
  for (const auto& [dataset, byRole] : pendingRules) {
    const auto primary = byRole.find(kPrimary);
    if (primary != byRole.end() && primary->second.empty()) primaryCollections.erase(dataset);
    const auto secondary = byRole.find(kSecondary);
    if (secondary != byRole.end() && secondary->second.empty()) {
      secondaryCollections.erase(dataset);
    }
  }
}

HRESULT VettorFindDanglesAndDisjointedFeaturesChecks::ReportErrors(
    const String& datasetName, VettorFeatureCollection& primary,
    const VettorFindDanglesAndDisjointedFeaturesRule& rule,
    const std::vector<VettorRelatedPair>& pairs, const VettorRuleIndex& primaryIndex,
    VettorErrorResults& errors, VettorCompositeResults& composites, VettorPassedResults& passed) {
  std::vector<VettorUtilities::VettorFeatureKey> keys;
  keys.reserve(pairs.size());
  for (const VettorRelatedPair& pair : pairs) {
    // The key pairs the primary feature's ids with the secondary object id.
    keys.emplace_back(pair.primaryObjectId, pair.primaryGlobalId, pair.secondaryObjectId);
  }
  // A pair stands for a feature at fault, not for a relation that satisfies the rule: the primary
  // features among the keys become failures, the others passes.
  auto [reported, others] = VettorUtilities::set_intersection_with_hash_table(primary, keys, false);
  // The primary features were read for all the rules of the group at once. A feature read for rule
  // 5 alone must neither pass nor fail rule 6, so both loops ask the index first.
  const auto applies = [&](const VettorFeature& feature) {
    const auto* rules = RuleIdsOfFeature(primaryIndex, feature);
    return rules && rules->contains(rule.ruleId);
  };
  VettorCheckRecorder recorder(errors, composites, passed);
  for (const auto& feature : others.features) {
    if (!applies(*feature)) continue;
    recorder.RecordPassed(datasetName, feature->globalId, static_cast<int64_t>(feature->objectId),
                          rule.ruleId);
  }
  const VettorCheckRuleInfo info{rule.compositeRuleId, rule.isComposite, rule.errorMessage,
                                 rule.errorNumber, rule.ruleId};
  for (const auto& feature : reported.features) {
    if (!applies(*feature)) continue;
    IGeometryPtr geometry;
    // The passes are recorded by now, so a shape that can't be converted leaves them in place
    // along with the failures before it.
    RETURN_IF_FAILED(MakeFeatureErrorGeometry(*feature, primary.spatialReference.Get(), geometry));
    recorder.RecordFailure(datasetName, feature->globalId, static_cast<int64_t>(feature->objectId),
                           info, geometry.Get());
  }
  return S_OK;
}

HRESULT VettorFindDanglesAndDisjointedFeaturesChecks::Execute(VettorErrorResults& errors,
                                                              VettorCompositeResults& composites,
                                                              VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  const auto log = [&](TextView text) { VettorUtilities::AddLogMessage(text, start); };
  log(Format(u"Started executing %s Checks", kindsText));
  // S_FALSE is a success code: a caller that tests with FAILED doesn't notice that nothing was
  // checked.
  if (!CreateObject<ILongArray>(kLongArrayClass) || !dataManager_) return S_FALSE;

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Without a validation envelope the bounds stay NaN and are handed on like that.
  VettorEnvelope bounds(kNaN, kNaN, kNaN, kNaN);
  if (IEnvelope* envelope = ValidationEnvelope()) {
    envelope->QueryCoords(&bounds.xmin, &bounds.ymin, &bounds.xmax, &bounds.ymax);
  }
  // Declared outside the loop because a secondary collection held from an earlier group isn't read
  // again; the rules of its features must still be found in the index of that read.
  VettorRuleIndex primaryIndex, secondaryIndex;
  const VettorSpatialJoin join;

  for (const VettorFindDanglesAndDisjointedFeaturesRuleGroup& group : ruleGroups) {
    const String& dataset = group.datasetName;
    VettorStorage storage;
    VettorSpatialTree tree(&storage);
    if (FAILED(tree.create(32, 0.7))) return E_FAIL;
    std::vector<int32_t> groupIds;
    bool danglesGroup = false;
    for (const auto& [ruleId, entry] : group.rules) {
      groupIds.push_back(ruleId);
      // One dangle rule is enough to have end points made for the group.
      danglesGroup = danglesGroup || entry.first.ruleType == qeltVettorDangles;
    }
    const ILongArrayPtr ruleIds = MakeRuleIdArray(groupIds);
    if (!ruleIds) return E_FAIL;

    log(u"Reading primary feature class.." + dataset);
    // This pointer keeps the primary features alive to the end of the round, even when the release
    // after the group's last rule drops them from `primaryCollections`.
    const auto read = std::make_shared<VettorFeatureCollection>();
    if (FAILED(dataManager_->ReadFeatures(dataset.c_str(), ruleIds.Get(), *read, primaryIndex,
                                          BString(kVettorPrimaryRole)))) {
      log(u"Failed to read feature class.." + dataset);
      return E_FAIL;
    }
    for (const auto& feature : read->features) RETURN_IF_FAILED(tree.insertData(feature.get()));
    primaryCollections[dataset] = read;
    VettorFeatureCollection& primary = *read;

    // The compared datasets already in this group's tree. If rules 5 and 6 both compare "Valves",
    // its features go in for 5 and are skipped for 6.
    std::set<String> inTree;
    for (const auto& [ruleId, entry] : group.rules) {
      for (const String& name : entry.second) {
        if (inTree.contains(name)) continue;
        log(u"Reading secondary feature class.." + name);
        auto held = secondaryCollections.find(name);
        // A collection read for an earlier group and not released yet is used again.
        if (held == secondaryCollections.end()) {
          std::vector<int32_t> secondaryIds;
          // Gathers the ids of all rules still booked for this dataset, those of later groups
          // included, so that one read can serve them too. Rules already done have been taken out.
          for (const auto& [pendingName, byRole] : pendingRules) {
            if (!EqualsNoCase(pendingName, name)) continue;
            const auto ids = byRole.find(kSecondary);
            if (ids != byRole.end())
              secondaryIds.insert(secondaryIds.end(), ids->second.begin(), ids->second.end());
          }
          const ILongArrayPtr secondaryArray = MakeRuleIdArray(secondaryIds);
          const auto features = std::make_shared<VettorFeatureCollection>();
          if (!secondaryArray ||
              FAILED(dataManager_->ReadFeatures(name.c_str(), secondaryArray.Get(), *features,
                                                secondaryIndex, BString(kVettorSecondaryRole)))) {
            log(u"Failed to read feature class.." + name);
            return E_FAIL;
          }
          // `held` was the end iterator; it now points to the new entry, which the insertion below
          // reads.
          held = secondaryCollections.insert_or_assign(name, features).first;
        }
        log(u"Adding features to spatial tree.." + name);
        for (const auto& feature : held->second->features) {
          RETURN_IF_FAILED(tree.insertData(feature.get()));
        }
        inTree.insert(name);
      }
    }

    VettorFeatureCollection endPoints;
    for (const auto& [ruleId, entry] : group.rules) {
      const VettorFindDanglesAndDisjointedFeaturesRule& rule = entry.first;
      const bool dangles = rule.ruleType == qeltVettorDangles;
      ISpatialReferencePtr working;
      BString text;
      join.CreateDefaultProjectedSpatialReference(
          primary.spatialReference.Get(), primary.spatialReference.Get(), &bounds,
          dangles ? VARIANT_TRUE : VARIANT_FALSE, 0, &working, &text);
      VettorSpatialJoinConfig settings = CreateSpatialJoinConfig(
          rule, primary.spatialReference.Get(), primaryIndex, secondaryIndex);
      settings.spatialReferenceText = text;
      if (dangles) {
        // The tree holds coordinates in the features' units, so the search distance has to be in
        // them as well.
        settings.searchTolerance = ToleranceInReferenceUnits(rule, primary.spatialReference.Get());
      }
      // Made once and shared by the dangle rules of the group, as they depend on the primary
      // features and not on the rule.
      if (danglesGroup && endPoints.features.empty()) {
        VettorUtilities::GenerateEndPointVettorFeatures(primary, endPoints);
      }
      std::vector<VettorRelatedPair> pairs;
      HRESULT found = E_FAIL;
      try {
        // A dangle rule searches from the end points of the lines, a disjoint rule from the
        // features themselves.
        found =
            join.FindSpatialRelationships(settings, tree, dangles ? endPoints : primary, {}, pairs);
      } catch (const std::exception&) {
        // An exception is treated like a returned failure, so both are logged and end the run in
        // the same way.
        found = E_FAIL;
      }
      if (FAILED(found)) {
        log(u"Error finding spatial relationships");
        return E_FAIL;
      }
      if (FAILED(ReportErrors(dataset, primary, rule, pairs, primaryIndex, errors, composites,
                              passed))) {
        log(u"Error creating results");
        return E_FAIL;
      }
      // The rule is taken out only after its results are recorded, and before the release, which
      // goes by what is left. With rules 5 and 6 on "Pipes", {6} remains after the first and the
      // collection is kept; after the second the set is empty and it is dropped.
      pendingRules[dataset][kPrimary].erase(rule.ruleId);
      // Goes through the same list that `AddRuleToGroup` built, so a disjoint rule's booking under
      // its own dataset is removed too.
      for (const String& name : entry.second) pendingRules[name][kSecondary].erase(rule.ruleId);
      ReleaseUnneededCollections();
    }
  }
  log(Format(u"Finished executing %s Checks", kindsText));
  return S_OK;
}

}  // namespace morvath
