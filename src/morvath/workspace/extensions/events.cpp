// Passing dataset, edit and version events on to the extensions.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::BroadcastDatasetCreated(IDataset*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::BroadcastDatasetRenamed(IDataset*, TextView, TextView) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::BroadcastDatasetDeleted(IDataset*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::BroadcastDatasetModified(IDataset*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::OnStartEditing(VARIANT_BOOL) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnStopEditing(VARIANT_BOOL) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnStartEditOperation() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnAbortEditOperation() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnStopEditOperation() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnUndoEditOperation() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnRedoEditOperation() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnConflictsDetected(VARIANT_BOOL*, VARIANT_BOOL*, BSTR*) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::OnReconcile(TextView, VARIANT_BOOL) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::OnRefreshVersion() { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnRedefineVersion(TextView, TextView) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::OnArchiveUpdated(const VARIANT&) {
  return NotBuiltYet(u"workspace extensions");
}

HRESULT FdbWorkspace::OnBeginReconcile(TextView) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnPost(TextView) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnDeleteVersion(TextView) { return NotBuiltYet(u"workspace extensions"); }

HRESULT FdbWorkspace::OnBeginReconcile_ModifyParent(TextView) {
  return NotBuiltYet(u"workspace extensions");
}

}  // namespace morvath
