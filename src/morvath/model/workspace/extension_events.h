/*
 * Splits the news a workspace gives its extensions into separate COM interfaces, so an extension
 * can answer some and not others. One interface is the sending side, with a broadcast for each
 * kind of dataset change. The others are the listening side, for dataset changes, edit sessions
 * and versions.
 */
#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;

/// Tells every extension of a workspace about a change of its datasets.
struct IWorkspaceEventsImpl : IUnknown {
  static constexpr GUID kId = "{C8404257-0CBD-11D4-9FAC-00C04F6BDF0C}"_guid;

  virtual HRESULT BroadcastDatasetCreated(IDataset* dataset) = 0;
  // IDataset offers a single name, so both sides of the rename travel as arguments.
  virtual HRESULT BroadcastDatasetRenamed(IDataset* dataset, TextView oldName,
                                          TextView newName) = 0;
  virtual HRESULT BroadcastDatasetDeleted(IDataset* dataset) = 0;
  virtual HRESULT BroadcastDatasetModified(IDataset* dataset) = 0;
};
using IWorkspaceEventsImplPtr = ComPtr<IWorkspaceEventsImpl>;

struct IWorkspaceEvents : IUnknown {
  static constexpr GUID kId = "{DA10C1C4-09A3-11D4-9FAA-00C04F6BDF0C}"_guid;

  virtual HRESULT OnCreateDataset(IDataset* dataset) = 0;
  virtual HRESULT OnRenameDataset(IDataset* dataset, TextView oldName, TextView newName) = 0;
  virtual HRESULT OnDeleteDataset(IDataset* dataset) = 0;
};
using IWorkspaceEventsPtr = ComPtr<IWorkspaceEvents>;

// The inherited methods keep their places in the method table and the new one follows them. An
// extension that answers only IWorkspaceEvents has no method to receive a modification.
struct IWorkspaceEvents2 : Extends<IWorkspaceEvents> {
  static constexpr GUID kId = "{AA21C2D4-12A3-D1D4-901A-80305F60DFCA}"_guid;

  virtual HRESULT OnModifyDataset(IDataset* dataset) = 0;
};
using IWorkspaceEvents2Ptr = ComPtr<IWorkspaceEvents2>;

/// A failure of these does not stop the event.
struct IWorkspaceEditEvents : IUnknown {
  // Differs from the id of IVersionEvents in one digit, 2 against 1 at the end of the first group.
  static constexpr GUID kId = "{0B437962-89F9-11D4-8B5F-000000000000}"_guid;

  virtual HRESULT OnStartEditing(VARIANT_BOOL withUndoRedo) = 0;
  // VARIANT_TRUE is -1, so test the flag against VARIANT_FALSE, not against 1.
  virtual HRESULT OnStopEditing(VARIANT_BOOL saveEdits) = 0;
  virtual HRESULT OnStartEditOperation() = 0;
  virtual HRESULT OnAbortEditOperation() = 0;
  virtual HRESULT OnStopEditOperation() = 0;
  virtual HRESULT OnUndoEditOperation() = 0;
  virtual HRESULT OnRedoEditOperation() = 0;
};
using IWorkspaceEditEventsPtr = ComPtr<IWorkspaceEditEvents>;

/// The first failure of these ends the event.
struct IVersionEvents : IUnknown {
  static constexpr GUID kId = "{0B437961-89F9-11D4-8B5F-000000000000}"_guid;

  /// Setting `stop` keeps the event from the remaining extensions.
  virtual HRESULT OnConflictsDetected(VARIANT_BOOL* conflictsRemoved, VARIANT_BOOL* stop,
                                      BSTR* reason) = 0;
  // A listener with nothing to do here returns S_OK, since E_NOTIMPL is a failure code too.
  virtual HRESULT OnReconcile(TextView targetVersion, VARIANT_BOOL hasConflicts) = 0;
  virtual HRESULT OnRefreshVersion() = 0;
  virtual HRESULT OnRedefineVersion(TextView oldVersion, TextView newVersion) = 0;
  virtual HRESULT OnArchiveUpdated(const VARIANT& time) = 0;
  virtual HRESULT OnBeginReconcile(TextView targetVersion) = 0;
  virtual HRESULT OnPost(TextView targetVersion) = 0;
  virtual HRESULT OnDeleteVersion(TextView version) = 0;
};
using IVersionEventsPtr = ComPtr<IVersionEvents>;

// Not derived from IVersionEvents, so it has to be queried for by its own id.
struct IParentReconcileEvents : IUnknown {
  static constexpr GUID kId = "{73B83423-B897-41A5-9EA2-75F9E3403EC6}"_guid;

  virtual HRESULT OnBeginReconcile_ModifyParent(TextView targetVersion) = 0;
};
using IParentReconcileEventsPtr = ComPtr<IParentReconcileEvents>;

}  // namespace morvath
