#pragma once

// The metadata documents of datasets. Names are matched without regard to case; qeltDTContainer
// stands for the workspace itself, whatever the name. Reading and writing also serve a workspace
// with an item catalog.

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IWorkspace;

namespace KivCoreUtil {

/// S_FALSE and an empty document when there is none.
HRESULT ReadUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                         IPropertySet** metadata);
/// Replaces the document. `metadata` must be an XML property set.
HRESULT WriteUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                          IPropertySet* metadata);
/// Only the last part of the new name is used.
HRESULT RenameUserMetadata(IWorkspace* workspace, TextView oldName, qeltDatasetType type,
                           TextView newName);
HRESULT DeleteUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type);

}  // namespace KivCoreUtil

}  // namespace morvath
