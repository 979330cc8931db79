#include "morvath/catalog/per_kind/extension_records.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/model/server/server_environment.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath::KivCoreUtil {
namespace {

/// Null outside a server.
IWorkspaceExtensionDatasetRecordsPtr ServedRecordsOf(IWorkspace* workspace) {
  IServerEnvironmentPtr environment;
  GetServerEnvironment(&environment);
  return environment ? IWorkspaceExtensionDatasetRecordsPtr(workspace) : nullptr;
}

std::vector<IExtensionDatasetRecordPtr> RecordsIn(IWorkspaceExtensionDatasetRecords& served,
                                                  TextView featureDatasetName,
                                                  qeltDatasetType type) {
  IArrayPtr array;
  served.GetExtensionDatasetRecords(featureDatasetName, type, &array);
  std::vector<IExtensionDatasetRecordPtr> records;
  ReadAll(array, records);
  return records;
}

IDEDatasetPtr ElementOf(IExtensionDatasetRecord* record) {
  return IDEDatasetPtr(ObjectOf(record, &IExtensionDatasetRecord::get_DataElement));
}

int32_t IdOf(IFeatureDataset* dataset) {
  return ValueOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_ID, -1);
}

}  // namespace

HRESULT WriteKivExtensionsRecord(IWorkspace* workspace, TextView name, IUID* classId, int32_t* id) {
  if (!classId) return E_INVALIDARG;
  return SystemTable(workspace, c_tnExtensions)
      .Insert(
          {{c_fnExtensionsName, String(name)}, {c_fnExtensionsCLSID, GuidToText(GuidOf(classId))}},
          id);
}

HRESULT DeleteKivExtensionsRecord(IWorkspace* workspace, IUID* classId) {
  if (!classId) return E_INVALIDARG;
  SystemTable extensions(workspace, c_tnExtensions);
  return extensions.Delete(
      SqlEquals(extensions.Column(c_fnExtensionsCLSID), GuidToText(GuidOf(classId))));
}

void UpdateExtensionDatasetRecord(IFeatureDataset* featureDataset, qeltDatasetType type,
                                  IDataset* dataset) {
  const auto served = ServedRecordsOf(ObjectOf(featureDataset, &IDataset::get_Workspace));
  const IWorkspaceItemRegistryPtr registry(served);
  if (!registry) return;

  const String featureDatasetName = NameOf(featureDataset);
  const String name = NameOf(dataset);
  const auto hasName = [&](const auto& record) { return EqualsNoCase(NameOf(record), name); };
  if (std::ranges::any_of(RecordsIn(*served, featureDatasetName, type), hasName)) {
    registry->RefreshDataset(type, name);
  } else if (dataset) {
    registry->RegisterDataset(name, type, IRegistrableExtensionDatasetPtr(dataset));
  } else if (const auto record =
                 CreateObject<IExtensionDatasetRecordEdit>(kExtensionDatasetRecordClass)) {
    record->put_FeatureDatasetID(IdOf(featureDataset));
    record->put_FeatureDatasetName(featureDatasetName);
    registry->RegisterRecord(name, type, record);
  }
}

HRESULT InstantiateWorkspaceExtensionsByWorkspaceRecord(
    IWorkspace* workspace, qeltDatasetType type,
    const std::function<void(IDEDataset*, int32_t, TextView)>& take, bool& found) {
  found = false;
  if (!workspace) return E_INVALIDARG;
  const auto served = ServedRecordsOf(workspace);
  const IArrayPtr featureDatasets =
      ObjectOf(served, &IWorkspaceExtensionDatasetRecords::get_FeatureDatasetRecords);
  ForEachElement<IFeatureDatasetRecord>(
      featureDatasets, [&](IFeatureDatasetRecord* featureDataset) {
        for (const auto& record : RecordsIn(*served, NameOf(featureDataset), type)) {
          found = true;
          if (const IDEDatasetPtr element = ElementOf(record)) {
            take(element, ValueOf(record, &IExtensionDatasetRecord::get_FeatureDatasetID, -1),
                 NameOf(record));
          }
        }
      });
  return S_OK;
}

HRESULT InstantiateFDExtensionsByWorkspaceRecord(
    IWorkspace* workspace, IFeatureDataset* featureDataset, qeltDatasetType type,
    const std::function<void(IDEDataset*, int32_t)>& take, bool& found) {
  found = false;
  if (!workspace || !featureDataset) return E_INVALIDARG;
  const auto served = ServedRecordsOf(workspace);
  if (!served || !IsEnterpriseVornast(workspace)) return S_OK;
  for (const auto& record : RecordsIn(*served, NameOf(featureDataset), type)) {
    found = true;
    take(ElementOf(record), IdOf(featureDataset));
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
