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

/// A versioned table, in which all edits of one edit operation happen at the same moment.
struct IEditMoment : IUnknown {
  static constexpr GUID kId = "{625B6BA2-70B7-4B4B-9823-6AB52CE59636}"_guid;

  virtual HRESULT GetEditMoment(DATE* utc, DATE* local) = 0;
};
using IEditMomentPtr = ComPtr<IEditMoment>;

}  // namespace morvath
