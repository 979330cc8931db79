#pragma once

#include <cstdint>
#include <functional>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IDEDataset;
struct IFeatureDataset;
struct IUID;
struct IWorkspace;

namespace KivCoreUtil {

// ---- The rows of KIV_Extensions: the workspace extensions that are registered

HRESULT WriteKivExtensionsRecord(IWorkspace* workspace, TextView name, IUID* classId, int32_t* id);
HRESULT DeleteKivExtensionsRecord(IWorkspace* workspace, IUID* classId);

// ---- The records that a workspace in a server keeps of extension datasets. Outside a server, and
// with a workspace that keeps none, these do nothing.

/// Has the workspace refresh its record of the dataset, or make one. A null `dataset` records that
/// the feature dataset has none of the type.
void UpdateExtensionDatasetRecord(IFeatureDataset* featureDataset, qeltDatasetType type,
                                  IDataset* dataset);

/// Hands over each recorded dataset of a type that has a data element. `found` tells whether there
/// was any record.
HRESULT InstantiateWorkspaceExtensionsByWorkspaceRecord(
    IWorkspace* workspace, qeltDatasetType type,
    const std::function<void(IDEDataset* element, int32_t featureDatasetId, TextView name)>& take,
    bool& found);

/// The same for one feature dataset of an enterprise database. The element may be null.
HRESULT InstantiateFDExtensionsByWorkspaceRecord(
    IWorkspace* workspace, IFeatureDataset* featureDataset, qeltDatasetType type,
    const std::function<void(IDEDataset* element, int32_t featureDatasetId)>& take, bool& found);

}  // namespace KivCoreUtil

}  // namespace morvath
