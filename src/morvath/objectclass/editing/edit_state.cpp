#include "morvath/objectclass/editing/edit_state.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"edit sessions";

}  // namespace

bool ClassEditState::IsValidUpdateEnvironment(HRESULT* refusal) const {
  const auto verdict = [&](HRESULT reason) {
    if (refusal) *refusal = reason;
    return reason == S_OK;
  };
  if (!beingEdited && owner_.Capabilities().editSessionRequired) {
    return verdict(kErrorClassRequiresEditSession);
  }

  const IVersionedObjectPtr versioned(&owner_);
  if (!FlagOf(versioned, &IVersionedObject::get_IsRegisteredAsVersioned)) return verdict(S_OK);
  if (!beingEdited) return verdict(kErrorClassRequiresEditSession);

  IWorkspaceMultiuserEditPtr workspace;
  owner_.GetWorkspaceAs(&workspace);
  const auto mode = ValueOf(workspace, &IWorkspaceMultiuserEdit::get_MultiuserEditSessionMode);
  return verdict(mode == qeltMESMNonVersioned ? kErrorNonVersionedEditNotAllowed : S_OK);
}

HRESULT ClassEditState::CheckUpdateEnvironment() const {
  HRESULT refusal = S_OK;
  return IsValidUpdateEnvironment(&refusal) ? S_OK : owner_.Refuse(refusal, IObjectClass::kId);
}

bool ClassEditState::IsEditOperationInProgress() const {
  IWorkspaceEdit2Ptr workspace;
  owner_.GetWorkspaceAs(&workspace);
  return FlagOf(workspace, &IWorkspaceEdit::IsBeingEdited) &&
         FlagOf(workspace, &IWorkspaceEdit2::get_IsInEditOperation);
}

HRESULT FdbClass::get_CanUndo(VARIANT_BOOL* canUndo) { return Answer(canUndo, SupportsEdit()); }

HRESULT FdbClass::get_CanRedo(VARIANT_BOOL* canRedo) { return Answer(canRedo, SupportsEdit()); }

HRESULT FdbClass::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, editState_->beingEdited);
}

HRESULT FdbClass::IsBeingEdited(VARIANT_BOOL* editing, HRESULT* reasonNotEditable) {
  RETURN_IF_FAILED(IsBeingEdited(editing));
  return Answer(reasonNotEditable, editState_->reasonNotEditable);
}

HRESULT FdbClass::put_ReasonNotEditable(HRESULT reason) {
  if (editState_->reasonNotEditable == S_OK) editState_->reasonNotEditable = reason;
  return S_OK;
}

HRESULT FdbClass::StartEditing(VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::StopEditing(VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FlushEdits() { return NotBuiltYet(kArea); }

HRESULT FdbClass::StartEditOperation() { return NotBuiltYet(kArea); }

HRESULT FdbClass::StopEditOperation_FlushChanges() { return NotBuiltYet(kArea); }

HRESULT FdbClass::StopEditOperation() { return NotBuiltYet(kArea); }

HRESULT FdbClass::AbortEditOperation() { return NotBuiltYet(kArea); }

HRESULT FdbClass::HasUndos(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::UndoEditOperation() { return NotBuiltYet(kArea); }

HRESULT FdbClass::HasRedos(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RedoEditOperation() { return NotBuiltYet(kArea); }

HRESULT FdbClass::DisableUndoRedo() { return NotBuiltYet(kArea); }

HRESULT FdbClass::EnableUndoRedo() { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetUndoRedoInfoActive(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetDeleteCount(int64_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetDeleteOIDS(int64_t, int64_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetUpdateCount(int64_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetUpdateOIDS(int64_t, int64_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DatabaseStateChanged() { return NotBuiltYet(kArea); }

}  // namespace morvath
