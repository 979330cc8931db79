/*
 * Creates feature classes with an editor field, loads them into a data manager, reads them back
 * role by role and totals the errors in a result map. The classes must exist before StageClasses
 * passes them to the manager's Initialize, and ReadStaged works on a manager set up that way.
 */
#include "support/quality_staging.h"

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "support/comparison.h"

namespace morvath {

IFeatureClassPtr CreateTrackedClass(const TempWorkspace& workspace, TextView name,
                                    const std::vector<IFieldPtr>& fields) {
  IFeatureClassPtr made;
  RequireOk(workspace.Features()->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr,
                                                     qeltFTSimple, u"Shape", {}, &made));
  RequireOk(IClassSchemaEdit4Ptr(made)->put_EditorFieldName(u"Editor"));
  return made;
}

void StageClasses(VettorDataManager& manager, std::initializer_list<IUnknown*> classes,
                  IEnvelope* area) {
  const auto datasets = CreateObject<IArray>(kArrayClass);
  for (IUnknown* each : classes) datasets->Add(each);
  RequireOk(manager.Initialize(datasets, nullptr, area));
}

void ReadStaged(VettorDataManager& manager, const char16_t* className,
                const std::vector<int32_t>& ruleIds, std::initializer_list<const char16_t*> roles) {
  const auto ids = CreateObject<ILongArray>(kLongArrayClass);
  for (const int32_t id : ruleIds) ids->Add(id);
  for (const char16_t* role : roles) {
    // Each role gets a fresh collection and index, dropped when the pass ends, so only what the
    // manager itself keeps of the read lasts.
    VettorFeatureCollection features;
    VettorRuleIndex index;
    RequireOk(manager.ReadFeatures(className, ids, features, index, BString(role)));
  }
}

// An entry can hold several errors, so their sizes are added up instead of counting entries: two
// features with 2 and 3 errors give 5.
uint64_t CountErrors(const VettorErrorResults& errors) {
  uint64_t count = 0;
  for (const auto& [dataset, entries] : errors) {
    for (const auto& [globalId, entry] : entries) count += entry.errors.size();
  }
  return count;
}

}  // namespace morvath
