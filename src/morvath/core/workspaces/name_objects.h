#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IWorkspace;
struct IWorkspaceFactory;

namespace KivCoreUtil {

/// The name object of a dataset in the workspace that a connection string describes.
/// `featureDatasetName` may be empty. E_FAIL for a type that has no name class, E_UNEXPECTED for a
/// feature dataset around a type that can't lie in one.
HRESULT MakeDatasetName(IWorkspaceFactory* factory, TextView connection,
                        TextView featureDatasetName, qeltDatasetType type, TextView name,
                        IDatasetName** result);

/// The class of the name objects of a type of dataset; null for a type that has none.
const GUID* NameClassOf(qeltDatasetType type);

/// Asks the workspace, or, when that can't tell, tries to open the name.
bool NameExists(IWorkspace* workspace, IDatasetName* name);

}  // namespace KivCoreUtil
}  // namespace morvath
