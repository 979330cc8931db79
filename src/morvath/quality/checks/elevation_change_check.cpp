/*
 * Finds features whose z jumps by more than a tolerance between neighbouring vertices. `AddRule`
 * does the reading and unit conversion up front and files each usable rule by class id, while
 * datasets whose tolerances can't be converted go to `abandoned_`. `Execute` then reads the
 * features of one class at a time, tests each under the rules that the index assigns to it, and
 * hands the outcomes to `RecordResults`, which sorts them into passes, plain errors and composite
 * failures. The data manager must stay set through both phases.
 */
#include "morvath/quality/checks/elevation_change_check.h"

#include <cmath>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/frondel/multi_vertex.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorAdjacentVertexElevationChangeCheck> kRegistration{
    {qeltVettorAdjacentVertexElevationChange}};

constexpr char16_t kFailureText[] = u"Failed executing Adjacent Vertex Elevation Change Rule";

// Only A to Z change; other characters pass through as they are. It lets the unit name of a rule
// be written in any ASCII case before the lookup.
String LowerAscii(String text) {
  for (char16_t& unit : text) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return text;
}

/// Records one feature's outcome under each applicable rule, the error shape shared by all.
void RecordResults(const VettorFeature& feature, const String& datasetName,
                   const std::vector<std::pair<const VettorElevationChangeRule*, bool>>& results,
                   const IGeometryPtr& geometry, VettorErrorResults& errors,
                   VettorCompositeResults& composites, VettorPassedResults& passed) {
  const auto objectId = static_cast<int64_t>(feature.objectId);
  for (const auto& [rule, pass] : results) {
    const VettorCheckRuleInfo& info = rule->info;
    if (pass) {
      VettorPassedEntry& entry = passed[datasetName][feature.globalId];
      entry.objectId = objectId;
      entry.ruleIds.insert(info.ruleId);
    } else if (!info.isComposite) {
      // Indexing creates the entry at the feature's first failure; later failing rules append to
      // the same entry, so one feature can carry several errors.
      VettorErrorEntry& entry = errors[datasetName][feature.globalId];
      entry.objectId = objectId;
      AppendCheckError(entry.errors, info.ruleId, info.errorNumber, info.errorMessage,
                       geometry.Get());
    } else {
      VettorCompositeEntry& entry = composites[datasetName][feature.globalId];
      // An empty failure list marks the feature's first composite failure, the one time that the
      // id and the shape need to be stored.
      if (entry.failures.empty()) {
        entry.objectId = objectId;
        entry.geometry = geometry;
      }
      // Failures are merged by composite rule. If rules 4 and 5 of composite 9 both fail, the
      // entry holds one failure with the ids {4, 5}, and with the message and number of rule 4,
      // which came first.
      bool filed = false;
      for (VettorCompositeFailure& failure : entry.failures) {
        if (failure.compositeRuleId == info.compositeRuleId) {
          failure.failedRuleIds.push_back(info.ruleId);
          filed = true;
          break;
        }
      }
      if (!filed) {
        entry.failures.push_back(
            {{info.ruleId}, info.errorMessage, info.errorNumber, info.compositeRuleId});
      }
    }
  }
}

}  // namespace

bool VettorAdjacentVertexElevationChangeCheck::AddRule(const String& datasetName,
                                                       IGPAttributeRule* rule) {
  if (!rule || !dataManager_ || !VettorUtilities::GetRuleParameters(rule)) return false;
  const auto tolerance = ToDouble(VettorUtilities::GetRuleParameter(rule, u"tolerance"));
  if (!tolerance) return false;
  const auto unit =
      VettorUtilities::GetLinearUnit(LowerAscii(VettorEvaluation::ParameterText(rule, u"unit")));
  if (!unit) return false;
  const BString name(datasetName);
  const auto record = dataManager_->FindDataManagerRecord(name);
  if (!record) return false;
  const auto reference =
      FrondelConverter::SpatialReferenceToSpatialReferenceX(record->m_SpatialReference.Get());
  const int32_t classId = dataManager_->GetDatasetClassId(name);
  // Refusing here keeps an abandoned dataset out for good: a later rule with a convertible
  // tolerance can't bring it back.
  if (abandoned_.contains(classId)) return false;
  VettorElevationChangeRule filed;
  try {
    // The final `true` selects the vertical unit, because the tolerance is compared with
    // differences of z.
    filed.tolerance =
        VettorUtilities::ConvertToSpatialReferenceUnits(reference, unit, *tolerance, true);
  } catch (const std::exception&) {
    // No reference, or a unit that is not one of length: what the dataset's rules find can't be
    // trusted, so none of them is run.
    abandoned_.insert(classId);
    // Rules of this dataset that were filed earlier are dropped too, so the outcome does not
    // depend on the order in which they were added.
    rulesByClassId_.erase(classId);
    return false;
  }
  filed.info = GetRuleInfo(rule);
  rulesByClassId_[classId][filed.info.ruleId] = filed;
  return true;
}

bool VettorAdjacentVertexElevationChangeCheck::HasElevationJump(const Frondel::Geometry& geometry,
                                                                double tolerance) {
  const auto* vertices = dynamic_cast<const Frondel::Multi_vertex_geometry*>(&geometry);
  if (!vertices) return false;
  // Starting at 1 gives each vertex a predecessor and skips geometries with fewer than two. For z
  // values 10, 12, 15 and a tolerance of 2, the first step of 2 is not more than the tolerance,
  // but the next step of 3 is, so the answer is true.
  for (int32_t i = 1; i < vertices->get_point_count(); ++i) {
    if (std::abs(vertices->get_xyz(i).z - vertices->get_xyz(i - 1).z) > tolerance) return true;
  }
  return false;
}

HRESULT VettorAdjacentVertexElevationChangeCheck::Execute(VettorErrorResults& errors,
                                                          VettorCompositeResults& composites,
                                                          VettorPassedResults& passed) {
  const int64_t start = SteadyMilliseconds();
  // The array made here is discarded; it only proves that id lists can be created before anything
  // is logged or read.
  if (!CreateObject<ILongArray>(kLongArrayClass) || !dataManager_) return E_FAIL;
  // The text names no dataset: each abandoned one is logged once.
  for ([[maybe_unused]] const int32_t classId : abandoned_) {
    VettorUtilities::AddLogMessage(kFailureText, start);
  }
  for (const auto& [classId, rules] : rulesByClassId_) {
    const auto ruleIds = CreateObject<ILongArray>(kLongArrayClass);
    if (!ruleIds) return E_FAIL;
    for (const auto& [ruleId, rule] : rules) ruleIds->Add(ruleId);
    const auto record = dataManager_->FindDataManagerRecordByDataSetId(classId);
    if (!record) return E_FAIL;
    const String datasetName(record->m_DatasetName);
    VettorFeatureCollection features;
    VettorRuleIndex index;
    RETURN_IF_FAILED(dataManager_->ReadFeatures(datasetName.c_str(), ruleIds.Get(), features, index,
                                                BString(u"primary")));
    const ISpatialReferencePtr reference = features.spatialReference;
    const auto byClass = index.find(classId);
    for (const auto& feature : features.features) {
      // Two lookups, by class and then by object, give the ids of the rules that apply to this
      // feature; a miss in either gives null.
      const auto byObject = byClass == index.end() ? nullptr : [&] {
        const auto found = byClass->second.find(feature->objectId);
        return found == byClass->second.end() ? nullptr : &found->second;
      }();
      // The break leaves only the loop over this class's features. Results recorded so far stay,
      // and the next class is still run.
      if (!byObject) {
        VettorUtilities::AddLogMessage(kFailureText, start);
        break;
      }
      const auto geometry = feature->GetGeometry();
      // The pointers refer to rules inside `rulesByClassId_`, which must not change while results
      // are being recorded.
      std::vector<std::pair<const VettorElevationChangeRule*, bool>> results;
      bool anyFailed = false;
      for (const auto& [ruleId, rule] : rules) {
        if (!byObject->contains(ruleId)) continue;
        // A feature without a shape passes. It also means that `anyFailed` implies a geometry, so
        // the conversion below is not given a null one.
        const bool pass = !geometry || !HasElevationJump(*geometry, rule.tolerance);
        anyFailed |= !pass;
        results.emplace_back(&rule, pass);
      }
      // Converted at most once per feature and only after a failure; the failing rules share the
      // result, and passes don't use it.
      IGeometryPtr converted;
      if (anyFailed) {
        RETURN_IF_FAILED(FrondelConverter::FrondelToGeometry(geometry, &converted));
        RETURN_IF_FAILED(converted->putref_SpatialReference(reference.Get()));
      }
      RecordResults(*feature, datasetName, results, converted, errors, composites, passed);
    }
  }
  VettorUtilities::AddLogMessage(u"Adjacent Vertex Elevation Change Rule Executed", start);
  return S_OK;
}

}  // namespace morvath
