/*
 * Reads the features that a list of rules selects and files the outcome of each rule.
 * ReadRuleFeatures has the data manager fill the collection and the index, and RuleIdsOfFeature
 * then finds in that index the rules a feature was read for. The recorder files outcomes by
 * dataset name and global id; a failure goes to the error map or, for a member of a composite
 * rule, to the composite map, and HasFailed searches both. The recorder holds only references, so
 * the three maps must outlive it.
 */
#include "morvath/quality/checks/check_run.h"

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/manager/data_manager.h"

namespace morvath {

// The lookup goes by class id and then by object id. The result points into the index, so it is
// valid only while the index keeps that entry.
const std::unordered_set<int32_t>* RuleIdsOfFeature(const VettorRuleIndex& index,
                                                    const VettorFeature& feature) {
  const auto byClass = index.find(static_cast<int32_t>(feature.classId));
  if (byClass == index.end()) return nullptr;
  const auto byObject = byClass->second.find(feature.objectId);
  return byObject == byClass->second.end() ? nullptr : &byObject->second;
}

HRESULT ReadRuleFeatures(VettorDataManager* dataManager, TextView dataset,
                         const std::vector<int32_t>& ruleIds, VettorFeatureCollection& features,
                         VettorRuleIndex& index, TextView role) {
  // Clearing comes before the argument check, so that even E_INVALIDARG leaves no features of an
  // earlier read behind.
  features.Clear();
  if (!dataManager || ruleIds.empty()) return E_INVALIDARG;
  const auto array = CreateObject<ILongArray>(kLongArrayClass);
  if (!array) return E_FAIL;
  for (const int32_t id : ruleIds) RETURN_IF_FAILED(array->Add(id));
  const String name(dataset);
  return dataManager->ReadFeatures(name.c_str(), array.Get(), features, index, BString(role));
}

HRESULT MakeFeatureErrorGeometry(VettorFeature& feature, ISpatialReference* spatialReference,
                                 IGeometryPtr& geometry) {
  geometry = nullptr;
  Frondel::Smart_ptr<Frondel::Geometry> kernel;
  // Callers work with HRESULTs, so a standard exception from reading the shape is turned into
  // E_FAIL here.
  try {
    kernel = feature.GetGeometry();
  } catch (const std::exception&) {
    return E_FAIL;
  }
  if (!kernel) return S_OK;
  // The result is built in a local and moved out last, so the caller's pointer stays null on each
  // failure path.
  IGeometryPtr made;
  if (FAILED(FrondelConverter::FrondelToGeometry(kernel, &made)) || !made) return E_FAIL;
  if (FAILED(made->putref_SpatialReference(spatialReference))) return E_FAIL;
  geometry = std::move(made);
  return S_OK;
}

void AppendCheckKindName(String& kinds, TextView kind) {
  // This is a substring search: once the text holds "Unclosed Polygon", the name "Polygon" would
  // not be added.
  if (kinds.find(kind) != String::npos) return;
  if (!kinds.empty()) kinds += u", ";
  kinds += kind;
}

void VettorCheckRecorder::RecordPassed(const String& dataset, const GUID& globalId,
                                       int64_t objectId, int32_t ruleId) {
  RecordPassed(passed_[dataset], globalId, objectId, ruleId);
}

void VettorCheckRecorder::RecordPassed(VettorResultsByGlobalId<VettorPassedEntry>& passes,
                                       const GUID& globalId, int64_t objectId, int32_t ruleId) {
  // The first pass creates the entry. The rule ids form a set, so recording the same pass again
  // changes nothing.
  VettorPassedEntry& entry = passes[globalId];
  entry.objectId = objectId;
  entry.ruleIds.insert(ruleId);
}

void VettorCheckRecorder::RecordFailure(const String& dataset, const GUID& globalId,
                                        int64_t objectId, const VettorCheckRuleInfo& rule,
                                        IGeometry* geometry, const std::optional<String>& message) {
  if (!rule.isComposite) {
    auto& byGlobalId = errors_[dataset];
    auto found = byGlobalId.find(globalId);
    if (found == byGlobalId.end()) {
      found = byGlobalId.emplace(globalId, VettorErrorEntry{objectId, {}}).first;
    }
    // The message argument counts only on this path; a composite member is filed with the rule's
    // own message.
    AppendCheckError(found->second.errors, rule.ruleId, rule.errorNumber,
                     message ? *message : rule.errorMessage, geometry);
    return;
  }
  auto& byGlobalId = composites_[dataset];
  auto found = byGlobalId.find(globalId);
  if (found == byGlobalId.end()) {
    VettorCompositeEntry entry;
    // Only the call that creates the node stores a geometry, and later ones are ignored.
    // HasCompositeNode tells a caller beforehand whether its geometry would still be used.
    entry.geometry = geometry;
    entry.objectId = objectId;
    found = byGlobalId.emplace(globalId, std::move(entry)).first;
  }
  auto& failures = found->second.failures;
  // If members 12 and 15 of composite rule 7 fail in that order, one failure results, with the ids
  // {12, 15} and the message and number of rule 12.
  for (VettorCompositeFailure& failure : failures) {
    if (failure.compositeRuleId == rule.compositeRuleId) {
      failure.failedRuleIds.push_back(rule.ruleId);
      return;
    }
  }
  failures.push_back({{rule.ruleId}, rule.errorMessage, rule.errorNumber, rule.compositeRuleId});
}

bool VettorCheckRecorder::HasCompositeNode(const String& dataset, const GUID& globalId) const {
  // The lookup uses find because operator[] would insert an empty dataset, which a const method
  // can't do.
  const auto byDataset = composites_.find(dataset);
  return byDataset != composites_.end() && byDataset->second.contains(globalId);
}

bool VettorCheckRecorder::HasFailed(const String& dataset, const GUID& globalId,
                                    int32_t ruleId) const {
  if (const auto byDataset = errors_.find(dataset); byDataset != errors_.end()) {
    if (const auto entry = byDataset->second.find(globalId); entry != byDataset->second.end()) {
      for (const VettorCheckError& error : entry->second.errors) {
        if (error.ruleId == ruleId) return true;
      }
    }
  }
  // Composite failures are matched by the ids of their failed members; the id of the composite
  // rule itself is not compared here.
  if (const auto byDataset = composites_.find(dataset); byDataset != composites_.end()) {
    if (const auto entry = byDataset->second.find(globalId); entry != byDataset->second.end()) {
      for (const VettorCompositeFailure& failure : entry->second.failures) {
        for (const int32_t id : failure.failedRuleIds) {
          if (id == ruleId) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace morvath
