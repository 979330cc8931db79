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

/// What a storage module hands to each step that upgrades an item catalog from one release to the
/// next.
struct ICatalogUpgraderImpl : IUnknown {
  static constexpr GUID kId = "{5498A770-13B0-40CA-B2FE-9C7508EC1CEB}"_guid;

  /// Takes the failure that ends a step, with a text that may be null, and gives the result that
  /// the step returns.
  virtual HRESULT ReportFailure(HRESULT failure, TextView text) = 0;
};
using ICatalogUpgraderImplPtr = ComPtr<ICatalogUpgraderImpl>;

}  // namespace morvath
