#pragma once

// The user metadata of a dataset, which its catalog item holds. The type qeltDTContainer stands for
// the workspace itself, whatever the name.

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IWorkspace;

namespace KivCatalogUtil {

/// S_FALSE and an empty document when there is no item or it has no metadata; S_FALSE and null for
/// a type that has no items.
HRESULT ReadUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                         IPropertySet** metadata);

/// Does nothing for the private tables of a logical network, which have no items.
HRESULT WriteUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                          IPropertySet* metadata);

}  // namespace KivCatalogUtil
}  // namespace morvath
