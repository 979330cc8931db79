/*
 * Makes a workspace in two steps, first a name from the factory and then the workspace opened from
 * it; a failed step is recorded without ending the test.
 */
#include "support/in_memory_workspaces.h"

#include <gtest/gtest.h>

#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"

namespace morvath {

IWorkspacePtr MakeInMemoryWorkspace(IWorkspaceFactory* factory, TextView name) {
  IWorkspaceNamePtr workspaceName;
  EXPECT_EQ(factory->Create(u"", name, nullptr, &workspaceName), S_OK);
  IUnknownPtr opened;
  EXPECT_EQ(INamePtr(workspaceName)->Open(&opened), S_OK);
  return IWorkspacePtr(opened);
}

}  // namespace morvath
