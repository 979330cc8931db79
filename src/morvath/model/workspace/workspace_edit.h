#pragma once

#include "morvath/model/enums/edit_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ISet;

/// The edit session of a workspace. Within it, edits are grouped in operations that can be aborted,
/// undone and redone as a whole.
struct IWorkspaceEdit : IUnknown {
  static constexpr GUID kId = "{995D5C92-15C6-11D2-89ED-006097AFF44E}"_guid;

  virtual HRESULT StartEditing(VARIANT_BOOL withUndoRedo) = 0;
  virtual HRESULT StopEditing(VARIANT_BOOL saveEdits) = 0;
  virtual HRESULT IsBeingEdited(VARIANT_BOOL* editing) = 0;
  virtual HRESULT StartEditOperation() = 0;
  virtual HRESULT StopEditOperation() = 0;
  virtual HRESULT AbortEditOperation() = 0;
  virtual HRESULT HasUndos(VARIANT_BOOL* hasUndos) = 0;
  virtual HRESULT UndoEditOperation() = 0;
  virtual HRESULT HasRedos(VARIANT_BOOL* hasRedos) = 0;
  virtual HRESULT RedoEditOperation() = 0;
  virtual HRESULT EnableUndoRedo() = 0;
  virtual HRESULT DisableUndoRedo() = 0;
  virtual HRESULT HasEdits(VARIANT_BOOL* hasEdits) = 0;
  /// Whether statistics of the workspace's tables run as query definitions even where its query
  /// classes could compute them.
  virtual HRESULT get_RunsStatisticsAsQueryDefinitions(VARIANT_BOOL* queryDefinitions) = 0;
};
using IWorkspaceEditPtr = ComPtr<IWorkspaceEdit>;

struct IWorkspaceEdit2 : Extends<IWorkspaceEdit> {
  static constexpr GUID kId = "{199A1F9D-435A-4118-9B3F-4E0B8F984AA0}"_guid;

  virtual HRESULT get_IsInEditOperation(VARIANT_BOOL* inOperation) = 0;
};
using IWorkspaceEdit2Ptr = ComPtr<IWorkspaceEdit2>;

/// Editing of a database that several users write at once.
struct IWorkspaceMultiuserEdit : IUnknown {
  static constexpr GUID kId = "{861573B8-DE0E-465A-90A9-1E5ABD99A8B5}"_guid;

  virtual HRESULT get_MultiuserEditSessionMode(qeltMultiuserEditSessionMode* mode) = 0;
  virtual HRESULT StartMultiuserEditing(qeltMultiuserEditSessionMode mode) = 0;
};
using IWorkspaceMultiuserEditPtr = ComPtr<IWorkspaceMultiuserEdit>;

struct IWorkspaceEditControl : IUnknown {
  static constexpr GUID kId = "{AB135BCC-F8BC-5227-BED1-D7CF562504E7}"_guid;

  /// From now on every write raises the store events, even through insert and update cursors.
  virtual HRESULT SetStoreEventsRequired() = 0;
};
using IWorkspaceEditControlPtr = ComPtr<IWorkspaceEditControl>;

struct IWorkspaceEditControlImpl : IUnknown {
  static constexpr GUID kId = "{BF222939-0F8A-5DF3-8D8E-88233C67E76F}"_guid;

  virtual HRESULT GetStoreEventsRequired(VARIANT_BOOL* required) = 0;
  virtual HRESULT SetStoreEventsRequiredEx(VARIANT_BOOL required) = 0;
  virtual HRESULT SuspendEditorTracking() = 0;
  virtual HRESULT ResumeEditorTracking() = 0;
  virtual HRESULT get_IsEditorTrackingSuspended(VARIANT_BOOL* suspended) = 0;
};
using IWorkspaceEditControlImplPtr = ComPtr<IWorkspaceEditControlImpl>;

struct IWorkspaceEditContext : IUnknown {
  static constexpr GUID kId = "{C2ECFAC2-BE0A-5CB8-A5AF-6260CE4DAE83}"_guid;

  /// Whether, in an edit session, the cursors of a class that needs its rows' own Store go through
  /// that Store instead of writing to storage.
  virtual HRESULT get_UseGenericCursors(VARIANT_BOOL* use) = 0;
};
using IWorkspaceEditContextPtr = ComPtr<IWorkspaceEditContext>;

struct IEditDeltaTracking : IUnknown {
  static constexpr GUID kId = "{83221941-F834-496D-B352-38492C94F373}"_guid;

  virtual HRESULT StartEditDeltaTracking() = 0;
  virtual HRESULT FinishEditDeltaTracking() = 0;
  virtual HRESULT get_IsTracking(VARIANT_BOOL* tracking) = 0;
};
using IEditDeltaTrackingPtr = ComPtr<IEditDeltaTracking>;

/// The objects that one change has notified already, so that none is notified twice.
struct IWorkspaceNotification : IUnknown {
  static constexpr GUID kId = "{33583D56-ADBC-564B-B542-42B4943EB352}"_guid;

  /// Contexts do not nest: while one is open this answers S_FALSE and `opened` is false.
  virtual HRESULT CreateNotificationContext(ISet* objects, VARIANT_BOOL* opened) = 0;
  virtual HRESULT ClearNotificationContext() = 0;
  /// Null while no context is open.
  virtual HRESULT get_NotificationSet(ISet** objects) = 0;
};
using IWorkspaceNotificationPtr = ComPtr<IWorkspaceNotification>;

}  // namespace morvath
