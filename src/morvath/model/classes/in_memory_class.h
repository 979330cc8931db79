#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;
struct IWorkspace;

/// The switches and whole-class operations of a table or feature class held in process memory.
struct IInMemoryClassImpl : IUnknown {
  static constexpr GUID kId = "{B799FAA5-315C-4E24-A76F-4554BA4B1DB1}"_guid;

  virtual HRESULT putref_Workspace(IWorkspace* workspace) = 0;
  /// Whether a saved class carries its rows.
  virtual HRESULT put_SaveRowsOnPersist(VARIANT_BOOL save) = 0;
  virtual HRESULT get_SaveRowsOnPersist(VARIANT_BOOL* save) = 0;
  virtual HRESULT put_LoadRowsOnPersist(VARIANT_BOOL load) = 0;
  virtual HRESULT get_LoadRowsOnPersist(VARIANT_BOOL* load) = 0;
  /// Only while the class is empty and not being edited.
  virtual HRESULT put_UseShapeCompression(VARIANT_BOOL use) = 0;
  virtual HRESULT get_UseShapeCompression(VARIANT_BOOL* use) = 0;
  /// Moves the rows into a file of the private temporary folder, or back into memory.
  virtual HRESULT put_UseSwapFile(VARIANT_BOOL use) = 0;
  virtual HRESULT get_UseSwapFile(VARIANT_BOOL* use) = 0;
  virtual HRESULT DeleteAllRows() = 0;
  /// Lets the next id be 1 again; only while the class is empty.
  virtual HRESULT ResetOIDs() = 0;
  /// Copies a row of another class in, under its own id, without events.
  virtual HRESULT TransfertRow(IRow* row) = 0;
};
using IInMemoryClassImplPtr = ComPtr<IInMemoryClassImpl>;

}  // namespace morvath
