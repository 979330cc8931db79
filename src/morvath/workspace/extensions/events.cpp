// Passing dataset, edit and version events on to the extensions.

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// Every extension hears it, and each failure is chained under the extension's name. Only that of a
/// dataset extension reaches the result.
template <class Events, class... Parameters>
HRESULT Broadcast(WorkspaceExtensions& extensions, HRESULT failureCode,
                  HRESULT (Events::*event)(Parameters...),
                  std::type_identity_t<Parameters>... arguments) {
  // A failing listener's code is not passed on as it stands. ChainError puts `failureCode` and the
  // extension's unqualified name on the error, and what it returns stands for that listener. The
  // name is looked up only after a failure.
  const auto tell = [&](Events* listener) {
    if (SUCCEEDED((listener->*event)(arguments...))) return S_OK;
    const String name = GetWorkspaceExtensionName(IWorkspaceExtensionPtr(listener));
    return FdaCoreUtil::ChainError(failureCode, IWorkspace::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(name));
  };
  // The outer lambda returns nothing, so what `tell` gives back is dropped here and the walk goes
  // on to the next listener. RETURN_IF_FAILED thus sees only a failure of the walk itself.
  RETURN_IF_FAILED(
      extensions.ForEachWorkspaceExtension<Events>([&](Events* listener) { tell(listener); }));

  // Loaded by hand before the walk, so that a failed load and an empty list can both leave early
  // with the load's own code, which may be a success code other than S_OK.
  const HRESULT loaded = extensions.LoadDatasetExtensions(false);
  if (FAILED(loaded) || extensions.OfDatasets().empty()) return loaded;
  HRESULT result = S_OK;
  // The loop does not end at a failure, and a later one overwrites an earlier one. If the second
  // and the fourth listener fail, all are still told and the fourth's error is returned.
  RETURN_IF_FAILED(extensions.ForEachDatasetExtension<Events>(false, [&](Events* listener) {
    if (const HRESULT told = tell(listener); FAILED(told)) result = told;
  }));
  return result;
}

/// The workspace extensions hear it, and their answers do not count.
template <class... Parameters>
HRESULT PassEditEvent(WorkspaceExtensions& extensions,
                      HRESULT (IWorkspaceEditEvents::*event)(Parameters...),
                      std::type_identity_t<Parameters>... arguments) {
  // The lambda drops each answer, so an extension can neither veto an edit event nor keep it from
  // those after it. Dataset extensions are not told.
  return extensions.ForEachWorkspaceExtension<IWorkspaceEditEvents>(
      [&](IWorkspaceEditEvents* listener) { (listener->*event)(arguments...); });
}

/// All extensions hear it, until one fails or sets `stop`, which may be null.
template <class Events, class... Parameters>
HRESULT PassVersionEvent(WorkspaceExtensions& extensions, const VARIANT_BOOL* stop,
                         HRESULT (Events::*event)(Parameters...),
                         std::type_identity_t<Parameters>... arguments) {
  // Shared by both walks. kStopLoop ends just the walk it is returned to and does not count as a
  // failure, so this flag is what keeps the dataset extensions from being told after a stop.
  bool stopped = false;
  const auto tell = [&](Events* listener) -> HRESULT {
    RETURN_IF_FAILED((listener->*event)(arguments...));
    // Read after each call, because the listener writes through the same pointer, which is also
    // among `arguments`. It is not cleared here: a value that is already true on entry ends the
    // walk after the first listener that leaves it so.
    stopped = stop && *stop;
    return stopped ? kStopLoop : S_OK;
  };
  RETURN_IF_FAILED(extensions.ForEachWorkspaceExtension<Events>(tell));
  if (!stopped) RETURN_IF_FAILED(extensions.ForEachDatasetExtension<Events>(false, tell));
  // S_FALSE passes a SUCCEEDED test, so a caller that cares about a stop has to compare the code
  // itself.
  return stopped ? S_FALSE : S_OK;
}

}  // namespace

// ---- Datasets

HRESULT FdbWorkspace::BroadcastDatasetCreated(IDataset* dataset) {
  // The member pointer alone settles `Events` and `Parameters`. type_identity_t keeps the
  // arguments out of deduction, so they are converted to the types that the event declares.
  return Broadcast(*extensions_, kErrorExtensionDatasetCreatedFailed,
                   &IWorkspaceEvents::OnCreateDataset, dataset);
}

HRESULT FdbWorkspace::BroadcastDatasetRenamed(IDataset* dataset, TextView oldName,
                                              TextView newName) {
  return Broadcast(*extensions_, kErrorExtensionDatasetRenamedFailed,
                   &IWorkspaceEvents::OnRenameDataset, dataset, oldName, newName);
}

HRESULT FdbWorkspace::BroadcastDatasetDeleted(IDataset* dataset) {
  return Broadcast(*extensions_, kErrorExtensionDatasetDeletedFailed,
                   &IWorkspaceEvents::OnDeleteDataset, dataset);
}

// This event is declared on IWorkspaceEvents2, not on IWorkspaceEvents as the other three are, so
// the walks ask for listeners of that interface.
HRESULT FdbWorkspace::BroadcastDatasetModified(IDataset* dataset) {
  return Broadcast(*extensions_, kErrorExtensionDatasetModifiedFailed,
                   &IWorkspaceEvents2::OnModifyDataset, dataset);
}

// ---- Editing

HRESULT FdbWorkspace::OnStartEditing(VARIANT_BOOL withUndoRedo) {
  // A success says that the walk worked, not that the extensions agreed to the start of editing.
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnStartEditing, withUndoRedo);
}

// Extensions learn whether edits are being saved, but a failure from one of them does not reach
// the caller and so cannot hold up the save.
HRESULT FdbWorkspace::OnStopEditing(VARIANT_BOOL saveEdits) {
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnStopEditing, saveEdits);
}

HRESULT FdbWorkspace::OnStartEditOperation() {
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnStartEditOperation);
}

HRESULT FdbWorkspace::OnAbortEditOperation() {
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnAbortEditOperation);
}

HRESULT FdbWorkspace::OnStopEditOperation() {
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnStopEditOperation);
}

HRESULT FdbWorkspace::OnUndoEditOperation() {
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnUndoEditOperation);
}

HRESULT FdbWorkspace::OnRedoEditOperation() {
  return PassEditEvent(*extensions_, &IWorkspaceEditEvents::OnRedoEditOperation);
}

// ---- Versions

HRESULT FdbWorkspace::OnConflictsDetected(VARIANT_BOOL* conflictsRemoved, VARIANT_BOOL* stop,
                                          BSTR* reason) {
  // Checked before any extension is called, since every listener is handed all three and `stop` is
  // also read between calls. A later listener sees what an earlier one wrote there.
  if (!conflictsRemoved || !stop || !reason) return E_POINTER;
  return PassVersionEvent(*extensions_, stop, &IVersionEvents::OnConflictsDetected,
                          conflictsRemoved, stop, reason);
}

// With a null `stop`, only a failure ends the walk early, and S_FALSE cannot come back. The same
// holds for the version events below.
HRESULT FdbWorkspace::OnReconcile(TextView targetVersion, VARIANT_BOOL hasConflicts) {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnReconcile, targetVersion,
                          hasConflicts);
}

HRESULT FdbWorkspace::OnRefreshVersion() {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnRefreshVersion);
}

HRESULT FdbWorkspace::OnRedefineVersion(TextView oldVersion, TextView newVersion) {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnRedefineVersion, oldVersion,
                          newVersion);
}

HRESULT FdbWorkspace::OnArchiveUpdated(const VARIANT& time) {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnArchiveUpdated, time);
}

// The first extension to fail decides the result, and those after it do not hear of the reconcile.
// Workspace extensions come before dataset extensions.
HRESULT FdbWorkspace::OnBeginReconcile(TextView targetVersion) {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnBeginReconcile, targetVersion);
}

HRESULT FdbWorkspace::OnPost(TextView targetVersion) {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnPost, targetVersion);
}

HRESULT FdbWorkspace::OnDeleteVersion(TextView version) {
  return PassVersionEvent(*extensions_, nullptr, &IVersionEvents::OnDeleteVersion, version);
}

// Declared on IParentReconcileEvents rather than IVersionEvents, so listeners are sought by that
// interface. The rules for failing are those of the other version events.
HRESULT FdbWorkspace::OnBeginReconcile_ModifyParent(TextView targetVersion) {
  return PassVersionEvent(*extensions_, nullptr,
                          &IParentReconcileEvents::OnBeginReconcile_ModifyParent, targetVersion);
}

}  // namespace morvath
