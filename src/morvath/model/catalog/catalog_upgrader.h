#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

/// Moves the schema of a workspace from the older system tables into the item catalog.
struct ICatalogUpgrader : IUnknown {
  static constexpr GUID kId = "{2012E1FE-EB15-4C70-8D8A-98317C9624E3}"_guid;

  virtual HRESULT putref_Workspace(IWorkspace* workspace) = 0;
  /// Checks that the upgrade can be made; with `forRun`, also gets ready for `Run`.
  virtual HRESULT Prepare(VARIANT_BOOL forRun) = 0;
  virtual HRESULT Run() = 0;
};
using ICatalogUpgraderPtr = ComPtr<ICatalogUpgrader>;

}  // namespace morvath
