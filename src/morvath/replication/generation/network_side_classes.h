#pragma once

// Finding, among the name mappings of a replica, the classes and tables that a network dataset
// keeps beside its sources (its signposts, their streets table, its turns), which must travel
// with it.

#include <vector>

#include "morvath/model/enums/replica_types.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVReplicationUtil {

/// Appends the workspace's dataset extensions, an empty entry for one that is no
/// IWorkspaceDatasetExtension. S_FALSE for no workspace, or one without the extensions.
HRESULT GetWorkspaceExtensions(IWorkspace* workspace,
                               std::vector<IWorkspaceDatasetExtensionPtr>& extensions);

/// Appends the mappings of the side classes of the mapped network datasets; a mapping found twice
/// is appended twice. The extension asked is the last of `extensions` that serves network
/// datasets: S_FALSE when there is none, or it can't tell side classes. A simple model opens the
/// mapped feature classes and the network datasets of the mapped feature datasets; another model
/// leaves every decision to the extension.
HRESULT GetSignPostStreetAndTurnClasses(
    std::vector<INameMappingPtr>& sideClasses, IEnumNameMapping* mappings,
    const std::vector<IWorkspaceDatasetExtensionPtr>& extensions, qeltReplicaModelType modelType);

}  // namespace morvath::KIVReplicationUtil
