// What the classes of a workspace consult while they write rows.

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/rows/row.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::SetStoreEventsRequired() { return SetStoreEventsRequiredEx(VARIANT_TRUE); }

HRESULT FdbWorkspace::SetStoreEventsRequiredEx(VARIANT_BOOL required) {
  storeEventsRequired_ = required;
  return S_OK;
}

HRESULT FdbWorkspace::GetStoreEventsRequired(VARIANT_BOOL* required) {
  return Answer(required, storeEventsRequired_);
}

HRESULT FdbWorkspace::SuspendEditorTracking() {
  editorTrackingSuspended_ = true;
  return S_OK;
}

HRESULT FdbWorkspace::ResumeEditorTracking() {
  editorTrackingSuspended_ = false;
  return S_OK;
}

HRESULT FdbWorkspace::get_IsEditorTrackingSuspended(VARIANT_BOOL* suspended) {
  return Answer(suspended, editorTrackingSuspended_);
}

HRESULT FdbWorkspace::CreateNotificationContext(ISet* objects, VARIANT_BOOL* opened) {
  RETURN_IF_FAILED(ClearOut(opened));
  if (notificationSet_) return S_FALSE;

  *opened = VARIANT_TRUE;
  notificationSet_ = MakeSet();
  if (!objects || !notificationSet_) return S_OK;
  ForEachMember<IObject>(objects,
                         [&](IObject* object) { notificationSet_->Add(IdentityOf(object)); });
  objects->Reset();
  return S_OK;
}

HRESULT FdbWorkspace::ClearNotificationContext() {
  notificationSet_.Reset();
  return S_OK;
}

HRESULT FdbWorkspace::get_NotificationSet(ISet** objects) {
  return Answer(objects, notificationSet_);
}

}  // namespace morvath
