/*
 * Opens an edit session and one operation on a workspace, and keeps what it opened in session_,
 * which the other methods consult. Start refuses a workspace that is being edited already, then
 * starts the session before the operation. Commit swaps one operation for the next inside the same
 * session, and Stop ends the session and clears the record. TranslateStartError is for the caller,
 * who passes it what Start returned.
 */
#include "morvath/core/guards/auto_edit_session.h"

#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/server/messages.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {

namespace {

// Message ids of the host's message manager.
constexpr int32_t kCannotStartEditingMessage = 381;
constexpr int32_t kSessionInWrongStateMessage = 1602;

}  // namespace

AutoEditSession::AutoEditSession(IWorkspace* workspace) : workspaceEdit_(workspace) {}

HRESULT AutoEditSession::Start(bool withUndoRedo, qeltMultiuserEditSessionMode mode,
                               bool saveOnDestroy) {
  // A second Start opens nothing and leaves the undo and save choices of the first in force.
  if (session_.started) return CheckRunningSession(mode);
  if (!workspaceEdit_) return E_UNEXPECTED;

  VARIANT_BOOL editing = VARIANT_TRUE;  // A workspace that doesn't answer is left alone.
  workspaceEdit_->IsBeingEdited(&editing);
  if (editing) return kErrorEditSessionInProgress;

  // Filled on the side and stored only once session and operation are both open. A Start that
  // fails therefore leaves the guard unstarted, and its destructor has nothing to stop.
  Session session{.started = true, .operationOpen = true, .saveOnDestroy = saveOnDestroy};
  RETURN_IF_FAILED(StartEditing(withUndoRedo, mode, session));
  if (const HRESULT result = workspaceEdit_->StartEditOperation(); FAILED(result)) {
    // The guard has no record of this session yet, so it has to be ended here, without saving.
    workspaceEdit_->StopEditing(VARIANT_FALSE);
    return result;
  }
  session_ = session;
  return S_OK;
}

HRESULT AutoEditSession::CheckRunningSession(qeltMultiuserEditSessionMode mode) const {
  if (!session_.operationOpen) return kErrorNoEditOperation;
  // A negative mode asks for nothing in particular and fits any session. A session started the
  // plain way has no mode to disagree with, so only two differing modes in a multiuser session
  // clash.
  const bool wantsOtherMode = mode >= 0 && session_.multiuser && mode != session_.mode;
  return wantsOtherMode ? kErrorEditSessionInProgress : S_FALSE;
}

HRESULT AutoEditSession::StartEditing(bool withUndoRedo, qeltMultiuserEditSessionMode mode,
                                      Session& session) {
  const IWorkspaceMultiuserEditPtr multiuser(workspaceEdit_);
  // On this path `session` keeps its defaults: multiuser stays false and the mode stays
  // qeltMESMNonVersioned, whatever the caller asked for.
  if (!multiuser || Supports<IWorkspaceStorageKind>(workspaceEdit_)) {
    return workspaceEdit_->StartEditing(ToVariantBool(withUndoRedo));
  }

  session.multiuser = true;
  session.mode = mode >= 0
                     ? mode
                     : ValueOf(multiuser, &IWorkspaceMultiuserEdit::get_MultiuserEditSessionMode,
                               qeltMESMNonVersioned);
  return multiuser->StartMultiuserEditing(session.mode);
}

HRESULT AutoEditSession::StartReplicaTracking(IGPSyncReplica* replica) {
  if (!replica) return E_POINTER;
  if (!session_.operationOpen || !FlagOf(replica, &IGPSyncReplica::get_TracksChanges))
    return S_FALSE;

  BString id;
  RETURN_IF_FAILED(replica->get_ReplicaGuid(&id));
  RETURN_IF_FAILED(KIVReplicationUtil::EnsureGuidBraces(id));
  // A workspace without this interface is passed over, and the answer is still S_OK.
  if (const IStorageWorkspaceImplPtr storage{workspaceEdit_})
    RETURN_IF_FAILED(storage->StartReplicaTracking(id));
  return S_OK;
}

HRESULT AutoEditSession::Commit() {
  if (!workspaceEdit_) return E_UNEXPECTED;
  // If the running operation can't be ended, no new one is begun.
  RETURN_IF_FAILED(workspaceEdit_->StopEditOperation());
  return workspaceEdit_->StartEditOperation();
}

HRESULT AutoEditSession::Stop(bool saveEdits) {
  if (!session_.started) return S_FALSE;

  // Cleared before the call, while `started` stays set until the call succeeds. After a failure
  // Start thus answers kErrorNoEditOperation, yet Stop can be called again.
  session_.operationOpen = false;  // Ending the session ends its operation.
  RETURN_IF_FAILED(workspaceEdit_->StopEditing(ToVariantBool(saveEdits)));
  session_ = {};
  return S_OK;
}

HRESULT AutoEditSession::TranslateStartError(HRESULT result, IGPMessageManager* manager,
                                             IGPMessages* messages) const {
  if (SUCCEEDED(result)) return result;

  // These two codes become E_FAIL. Any other failure goes back to the caller unchanged, with or
  // without a message.
  const bool wrongState = result == kErrorNoEditOperation || result == kErrorEditSessionInProgress;
  if (manager && messages) {
    manager->AddMessage(qeltGPMessageTypeError,
                        wrongState ? kSessionInWrongStateMessage : kCannotStartEditingMessage,
                        NameOf(IDatasetPtr(workspaceEdit_)), messages);
  }
  return wrongState ? E_FAIL : result;
}

}  // namespace morvath::KivCoreUtil
