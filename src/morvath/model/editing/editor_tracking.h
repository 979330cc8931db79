#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;

/// Stamps rows with who created and last edited them, and when.
struct IEditorTrackingImpl : IUnknown {
  static constexpr GUID kId = "{3112504B-A3C5-4729-AC3A-E2ABCD29E261}"_guid;

  virtual HRESULT get_IsEditorTrackingEnabled(VARIANT_BOOL* enabled) = 0;
  /// Reads the user and the time once, for a run of writes.
  virtual HRESULT CacheEditorTrackingInfo() = 0;
  virtual HRESULT SetCachedEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) = 0;
  virtual HRESULT SetEditorTrackingValues(IRow* row, VARIANT_BOOL isNew) = 0;
};
using IEditorTrackingImplPtr = ComPtr<IEditorTrackingImpl>;

}  // namespace morvath
