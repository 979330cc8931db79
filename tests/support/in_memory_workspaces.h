#pragma once

#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A new workspace in memory, made as a user makes one: by the factory's name and its opening.
IWorkspacePtr MakeInMemoryWorkspace(IWorkspaceFactory* factory, TextView name);

}  // namespace morvath
