#pragma once

#include "morvath/model/workspace/workspace_edit.h"

namespace morvath {

struct IGPMessageManager;
struct IGPMessages;
struct IGPSyncReplica;
struct IWorkspace;

namespace KivCoreUtil {

/// An edit session with one open edit operation, which ends with the guard. It never joins a
/// session that somebody else opened.
class AutoEditSession {
 public:
  explicit AutoEditSession(IWorkspaceEdit* workspaceEdit) : workspaceEdit_(workspaceEdit) {}
  explicit AutoEditSession(IWorkspace* workspace);
  AutoEditSession(const AutoEditSession&) = delete;
  AutoEditSession& operator=(const AutoEditSession&) = delete;
  ~AutoEditSession() { Stop(session_.saveOnDestroy); }

  /// S_FALSE when the guard's own session is running already. `mode` matters only where several
  /// users edit at once; unspecified, it is the workspace's own.
  HRESULT Start(bool withUndoRedo, qeltMultiuserEditSessionMode mode, bool saveOnDestroy);
  HRESULT Start(bool withUndoRedo, bool saveOnDestroy) {
    return Start(withUndoRedo, qeltMESMUnspecified, saveOnDestroy);
  }

  /// Has the edits that follow recorded as the replica's. S_FALSE without a session, and for a
  /// replica that tracks no changes.
  HRESULT StartReplicaTracking(IGPSyncReplica* replica);

  /// Ends the edit operation and begins the next.
  HRESULT Commit();

  /// S_FALSE without a session. After a failure the destructor tries again.
  HRESULT Stop(bool saveEdits);

  /// Turns a failure of Start into what a tool returns, and adds its message when both the manager
  /// and the list are given.
  HRESULT TranslateStartError(HRESULT result, IGPMessageManager* manager,
                              IGPMessages* messages) const;

  bool Started() const { return session_.started; }
  qeltMultiuserEditSessionMode EditSessionMode() const { return session_.mode; }
  bool StartedNonMultiUser() const { return session_.started && !session_.multiuser; }
  bool StartedMultiUser() const { return session_.multiuser; }
  bool StartedMultiUserVersioned() const { return session_.mode == qeltMESMVersioned; }
  bool StartedMultiUserNonVersioned() const {
    return session_.multiuser && session_.mode == qeltMESMNonVersioned;
  }

 private:
  struct Session {
    qeltMultiuserEditSessionMode mode = qeltMESMNonVersioned;
    bool multiuser = false;
    bool started = false;
    bool operationOpen = false;
    bool saveOnDestroy = false;
  };

  HRESULT CheckRunningSession(qeltMultiuserEditSessionMode mode) const;
  /// Notes in `session` how the workspace was started.
  HRESULT StartEditing(bool withUndoRedo, qeltMultiuserEditSessionMode mode, Session& session);

  IWorkspaceEditPtr workspaceEdit_;
  Session session_;
};

}  // namespace KivCoreUtil

}  // namespace morvath
