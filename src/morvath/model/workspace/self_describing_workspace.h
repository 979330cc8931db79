#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Marks a workspace that has no item catalog, but whose datasets each carry their definition.
struct ISelfDescribingWorkspace : IUnknown {
  static constexpr GUID kId = "{7FD25766-15DF-4936-B613-B2CCA104266A}"_guid;
};
using ISelfDescribingWorkspacePtr = ComPtr<ISelfDescribingWorkspace>;

}  // namespace morvath
