// The settings that a class takes over from its catalog definition.

#include <set>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {

HRESULT ClassMetadata::CachePropertiesFromDataElement() {
  const IDataElementPtr& definition = owner_.Identity().catalogDefinition;
  if (!definition) return S_OK;

  if (const IDESplitModelPtr split{definition}) split->get_SplitModel(&owner_.Spatial().splitModel);
  RETURN_IF_FAILED(CacheFieldGroupsFromDataElement(owner_));
  RETURN_IF_FAILED(CacheTrackingAndFilteringMetadata());

  std::vector<String> classIds;
  RETURN_IF_FAILED(ReadAll(ObjectOf(IDEActivationExtensionsPtr(definition),
                                    &IDEActivationExtensions::get_ActivationExtensions),
                           classIds));
  // The set is the definition's, which may have been read again.
  std::set<GUID>& active = owner_.Extensions().activationExtensions;
  active.clear();
  for (const String& text : classIds) active.insert(ParseGuid(text).value_or(GUID{}));
  return S_OK;
}

HRESULT ClassMetadata::CacheTrackingAndFilteringMetadata() {
  editorTrackingFields.clear();
  filteredFields.clear();
  RETURN_IF_FAILED(ReadEditorTrackingMetadata());
  return ReadFieldFilteringMetadata();
}

HRESULT ClassMetadata::ReadEditorTrackingMetadata() {
  ClassEditorTracking& tracking = owner_.Tracking();
  for (const TrackedField& tracked : kTrackedFields) tracking.*tracked.index = -1;
  tracking.enabled = false;
  tracking.timeInUtc = true;
  const IFieldsPtr& fields = owner_.Fields().all;
  if (!fields) return E_UNEXPECTED;

  const IDEEditorTrackingPtr settings(owner_.Identity().catalogDefinition);
  if (!settings) return S_OK;
  tracking.enabled = FlagOf(settings, &IDEEditorTracking::get_EditorTrackingEnabled);
  if (!tracking.enabled) return S_OK;
  tracking.timeInUtc = FlagOf(settings, &IDEEditorTracking::get_IsTimeInUTC);

  for (const TrackedField& tracked : kTrackedFields) {
    const String name = TextOf(settings, tracked.getName);
    if (name.empty()) continue;
    const int32_t index = tracking.*tracked.index = IndexOfField(fields, name);
    const IFieldEditPtr field(FieldAt(fields, index));
    if (!field) return RefuseField(kErrorFieldNotFound, IWorkspace2::kId, name);
    editorTrackingFields.push_back(index);
    filteredFields.push_back(index);
    RETURN_IF_FAILED(field->put_Editable(VARIANT_FALSE));
  }
  return S_OK;
}

HRESULT ClassMetadata::ReadFieldFilteringMetadata() {
  fieldFilteringEnabled = false;
  if (!owner_.Fields().all) return E_UNEXPECTED;
  const IDEFieldFilteringPtr settings(owner_.Identity().catalogDefinition);
  fieldFilteringEnabled = FlagOf(settings, &IDEFieldFiltering::get_FieldFilteringEnabled);
  if (!fieldFilteringEnabled) return S_OK;

  std::vector<String> names;
  RETURN_IF_FAILED(ReadAll(ObjectOf(settings, &IDEFieldFiltering::get_FilteredFieldNames), names));
  for (const String& name : names) {
    const int32_t index = IndexOfField(owner_.Fields().all, name);
    if (index < 0) return kErrorFieldNotFound;
    filteredFields.push_back(index);
  }
  return S_OK;
}

}  // namespace morvath
