#pragma once

#include <cstdint>

#include "morvath/model/enums/edit_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IFIDSet;
struct IPropertySet;
struct IQueryFilter;
struct IRow;
struct ITable;

/// One class's share of an edit session: its undo history. The object also answers `ITable`, for
/// the cursors of the session.
struct IClassEditSession : IUnknown {
  static constexpr GUID kId = "{0D2FA161-9753-11D1-89E2-006097AFF44E}"_guid;

  virtual HRESULT InitEditSession(ITable* table) = 0;
  virtual HRESULT StartEditing(VARIANT_BOOL withUndoRedo) = 0;
  virtual HRESULT StopEditing(VARIANT_BOOL saveEdits) = 0;
  virtual HRESULT StartEditOperation() = 0;
  virtual HRESULT StopEditOperation() = 0;
  virtual HRESULT AbortEditOperation() = 0;
  virtual HRESULT HasUndos(VARIANT_BOOL* hasUndos) = 0;
  virtual HRESULT UndoEditOperation() = 0;
  virtual HRESULT HasRedos(VARIANT_BOOL* hasRedos) = 0;
  virtual HRESULT RedoEditOperation() = 0;
  virtual HRESULT DisableUndoRedo() = 0;
  virtual HRESULT EnableUndoRedo() = 0;
  /// Removes the ids of the rows whose originals need not be logged.
  virtual HRESULT FilterOriginalRows(IFIDSet* ids) = 0;
  /// Keeps the rows written into `log`, the table of the class's original rows, apart from the
  /// session's edit operations: no undo or redo takes them back or brings them back, and writing
  /// them leaves what was undone to be redone.
  virtual HRESULT KeepLogApart(ITable* log) = 0;
};
using IClassEditSessionPtr = ComPtr<IClassEditSession>;

/// The rows that the last undo or redo removed, and those that it changed or brought back.
struct ILastUndoRedoInfo : IUnknown {
  static constexpr GUID kId = "{392D548D-F9BD-40D7-A35F-3D8974B30AA1}"_guid;

  virtual HRESULT GetUndoRedoInfoActive(VARIANT_BOOL* active) = 0;
  virtual HRESULT GetDeleteCount(int64_t* count) = 0;
  virtual HRESULT GetDeleteOIDS(int64_t count, int64_t* oids) = 0;
  virtual HRESULT GetUpdateCount(int64_t* count) = 0;
  virtual HRESULT GetUpdateOIDS(int64_t count, int64_t* oids) = 0;
};
using ILastUndoRedoInfoPtr = ComPtr<ILastUndoRedoInfo>;

/// What the running edit session has changed in a class, and the rows as they were before it.
struct IEditSessionChanges : IUnknown {
  static constexpr GUID kId = "{3BE3DCEE-2AF3-45D2-9509-D2006B02AA0C}"_guid;

  /// An id set for each kind asked for, under "INSERT", "UPDATE" and "DELETE".
  virtual HRESULT GetChangedRowsFIDs(qeltEditDataChangesType type, VARIANT_BOOL inserts,
                                     VARIANT_BOOL updates, VARIANT_BOOL deletes,
                                     IPropertySet** idSets) = 0;
  virtual HRESULT get_HasChanges(qeltEditDataChangesType type, VARIANT_BOOL* hasChanges) = 0;
  virtual HRESULT GetReadonlyBaseTableRow(int64_t oid, ICursor** cursor, IRow** row) = 0;
  virtual HRESULT SearchBaseTableUnPooled(IQueryFilter* filter, VARIANT_BOOL recycling,
                                          ICursor** cursor) = 0;
};
using IEditSessionChangesPtr = ComPtr<IEditSessionChanges>;

}  // namespace morvath
