#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IWorkspaceEdit;

namespace KivCoreUtil {

/// Lets a dataset that has just been opened join the edit session, and the edit operation, that its
/// workspace is in. S_FALSE for a dataset that takes no part in edit sessions.
HRESULT InitializeEditEnvironment(IWorkspaceEdit* workspace, IDataset* dataset,
                                  VARIANT_BOOL withUndoRedo);

}  // namespace KivCoreUtil
}  // namespace morvath
