/*
 * Picks out topologies and parcel datasets from a list of sync datasets, looks them up by name and
 * type, and rewrites their names for the child workspace. The extracted list is in the form that
 * both the lookup and the translation take as input. New lists are built from copied entries, so
 * the input lists stay unchanged. S_FALSE, a success code, reports an empty input or no match, so
 * callers must tell it apart from S_OK before using the outputs.
 */
#include "morvath/replication/generation/controller_datasets.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::KIVSyncReplicationUtil {

bool ControllerDatasetSupportsSync(qeltDatasetType type) {
  return type == qeltDTTopology || type == qeltDTParcelDataset;
}

// An empty input gives S_FALSE and a null list. An input with entries but no controller among them
// gives S_OK and an empty list: three tables yield a list with count 0, not null.
HRESULT GetControllerDatasetsForSync(const IGPSyncDatasetsPtr& datasets,
                                     IGPSyncDatasets** controllers) {
  if (!datasets || !controllers) return E_INVALIDARG;
  *controllers = nullptr;
  IGPSyncDatasetsPtr list;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetsClass, &list));
  const int32_t count = ValueOf(datasets, &IGPSyncDatasets::get_Count);
  if (count < 1) return S_FALSE;
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr entry;
    datasets->get_Element(i, &entry);
    if (!entry) return E_POINTER;
    const qeltDatasetType type = ValueOf(entry, &IGPSyncDataset::get_DatasetType, qeltDTAny);
    if (!ControllerDatasetSupportsSync(type)) continue;
    IGPSyncDatasetPtr copy;
    RETURN_IF_FAILED(CreateObject(kGPSyncDatasetClass, &copy));
    copy->put_DatasetID(ValueOf(entry, &IGPSyncDataset::get_DatasetID, -1));
    copy->put_LayerID(ValueOf(entry, &IGPSyncDataset::get_LayerID, -1));
    copy->put_DatasetName(TextOf(entry, &IGPSyncDataset::get_DatasetName));
    copy->put_LayerText(TextOf(entry, &IGPSyncDataset::get_LayerText));
    copy->put_DatasetType(type);
    RETURN_IF_FAILED(list->Add(copy));
  }
  return Answer(controllers, list);
}

// The first entry that matches in both type and name wins, with case ignored in the name. A
// topology and a parcel dataset of the same name stay distinct.
HRESULT FindControllerSyncDataset(IGPSyncDatasets* controllers, TextView name, qeltDatasetType type,
                                  int32_t* layerId, BString& layerText) {
  // The outputs are reset before the search, so a miss can't leave values from an earlier call. A
  // matching entry may itself carry layer ID -1, so the return code, not the ID, tells whether one
  // was found.
  if (!layerId) return E_POINTER;
  *layerId = -1;
  layerText = BString(u"");
  if (!controllers) return E_INVALIDARG;
  const int32_t count = ValueOf(controllers, &IGPSyncDatasets::get_Count);
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr entry;
    controllers->get_Element(i, &entry);
    if (!entry) return E_POINTER;
    if (ValueOf(entry, &IGPSyncDataset::get_DatasetType, qeltDTAny) != type ||
        !EqualsNoCase(TextOf(entry, &IGPSyncDataset::get_DatasetName), name))
      continue;
    *layerId = ValueOf(entry, &IGPSyncDataset::get_LayerID, -1);
    layerText = BString(TextOf(entry, &IGPSyncDataset::get_LayerText));
    return S_OK;
  }
  return S_FALSE;
}

HRESULT TranslateControllerDatasetsToChild(IGPSyncDatasets* controllers, IWorkspace* parent,
                                           IWorkspace* child, IGPSyncDatasets** translated) {
  RETURN_IF_FAILED(ClearOut(translated));
  const int32_t count = ValueOf(controllers, &IGPSyncDatasets::get_Count);
  // This comes before the workspace checks, so an empty list returns S_FALSE even when a workspace
  // is null.
  if (count < 1) return S_FALSE;
  if (!parent || !child) return E_INVALIDARG;
  const ISQLSyntaxPtr parentSyntax(parent);
  const IWorkspaceSchemaImplPtr childNaming(child);
  if (!parentSyntax || !ISQLSyntaxPtr(child) || !childNaming) return E_POINTER;

  IGPSyncDatasetsPtr list;
  RETURN_IF_FAILED(CreateObject(kGPSyncDatasetsClass, &list));
  for (int32_t i = 0; i < count; ++i) {
    IGPSyncDatasetPtr entry;
    controllers->get_Element(i, &entry);
    if (!entry) return E_POINTER;
    BString database, owner, table, childName;
    // The parent's syntax splits the name and only its table part goes on; the child then
    // qualifies that part by its own rules. Database and owner can thus differ between the two
    // sides.
    RETURN_IF_FAILED(parentSyntax->ParseTableName(TextOf(entry, &IGPSyncDataset::get_DatasetName),
                                                  &database, &owner, &table));
    RETURN_IF_FAILED(childNaming->GetFullyQualifiedName(table, &childName));
    IGPSyncDatasetPtr copy;
    RETURN_IF_FAILED(CreateObject(kGPSyncDatasetClass, &copy));
    // Type, layer ID and layer text are carried over as they are; the name is the child's, and the
    // dataset ID is not copied.
    copy->put_DatasetType(ValueOf(entry, &IGPSyncDataset::get_DatasetType, qeltDTAny));
    copy->put_DatasetName(childName);
    copy->put_LayerID(ValueOf(entry, &IGPSyncDataset::get_LayerID, -1));
    copy->put_LayerText(TextOf(entry, &IGPSyncDataset::get_LayerText));
    RETURN_IF_FAILED(list->Add(copy));
  }
  // Reached only when the whole list was translated; an earlier failure leaves the caller's
  // pointer null, not a partial list.
  return Answer(translated, list);
}

}  // namespace morvath::KIVSyncReplicationUtil
