#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetEditInfo : IUnknown {
  static constexpr GUID kId = "{21688228-01BF-4778-B877-791473D86DB8}"_guid;

  virtual HRESULT get_CanEdit(VARIANT_BOOL* canEdit) = 0;
  virtual HRESULT get_CanUndo(VARIANT_BOOL* canUndo) = 0;
  virtual HRESULT get_CanRedo(VARIANT_BOOL* canRedo) = 0;
};
using IDatasetEditInfoPtr = ComPtr<IDatasetEditInfo>;

struct IDatasetEdit : IUnknown {
  static constexpr GUID kId = "{448C5D21-9746-11D1-89E2-006097AFF44E}"_guid;

  virtual HRESULT IsBeingEdited(VARIANT_BOOL* editing) = 0;
};
using IDatasetEditPtr = ComPtr<IDatasetEdit>;

/// How a workspace leads a dataset through an edit session. Outside one, the steps answer S_FALSE.
struct IDatasetEditImpl : Extends<IDatasetEdit> {
  static constexpr GUID kId = "{94596541-518E-11D2-89FC-006097AFF44E}"_guid;

  /// S_FALSE when the dataset can't be edited; `IDatasetEditEx` tells why.
  virtual HRESULT StartEditing(VARIANT_BOOL withUndoRedo) = 0;
  virtual HRESULT StopEditing(VARIANT_BOOL saveEdits) = 0;
  /// Hands the pending rows to storage.
  virtual HRESULT FlushEdits() = 0;
  virtual HRESULT StartEditOperation() = 0;
  /// Called on every dataset before any of them gets `StopEditOperation`.
  virtual HRESULT StopEditOperation_FlushChanges() = 0;
  virtual HRESULT StopEditOperation() = 0;
  virtual HRESULT AbortEditOperation() = 0;
  virtual HRESULT HasUndos(VARIANT_BOOL* hasUndos) = 0;
  virtual HRESULT UndoEditOperation() = 0;
  virtual HRESULT HasRedos(VARIANT_BOOL* hasRedos) = 0;
  virtual HRESULT RedoEditOperation() = 0;
  virtual HRESULT DisableUndoRedo() = 0;
  virtual HRESULT EnableUndoRedo() = 0;
};
using IDatasetEditImplPtr = ComPtr<IDatasetEditImpl>;

struct IDatasetEditEx : IUnknown {
  static constexpr GUID kId = "{60E8162B-1AE0-11D4-9FB1-00C04F6BDF0C}"_guid;

  virtual HRESULT IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) = 0;
};
using IDatasetEditExPtr = ComPtr<IDatasetEditEx>;

struct IDatasetEditExImpl : IUnknown {
  static constexpr GUID kId = "{60E8162C-1AE0-11D4-9FB1-00C04F6BDF0C}"_guid;

  /// The first reason given stays until editing starts again.
  virtual HRESULT put_ReasonNotEditable(HRESULT reason) = 0;
};
using IDatasetEditExImplPtr = ComPtr<IDatasetEditExImpl>;

}  // namespace morvath
