#include "morvath/objectclass/schema/editor_tracking.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"editor tracking";

}  // namespace

bool ClassEditorTracking::RecordEditorTrackingData() const {
  if (!enabled) return false;
  IWorkspaceEditControlImplPtr control;
  owner_.GetWorkspaceAs(&control);
  return !FlagOf(control, &IWorkspaceEditControlImpl::get_IsEditorTrackingSuspended);
}

HRESULT FdbClass::get_IsEditorTrackingEnabled(VARIANT_BOOL* enabled) {
  return Answer(enabled, tracking_->enabled);
}

HRESULT FdbClass::CacheEditorTrackingInfo() {
  return tracking_->enabled ? NotBuiltYet(kArea) : S_OK;
}

HRESULT FdbClass::SetEditorTrackingValues(IRow* row, VARIANT_BOOL) {
  if (!row) return E_POINTER;
  return tracking_->enabled ? NotBuiltYet(kArea) : S_OK;
}

HRESULT FdbClass::SetCachedEditorTrackingValues(IRow* row, VARIANT_BOOL) {
  if (!row) return E_POINTER;
  return tracking_->enabled ? NotBuiltYet(kArea) : S_OK;
}

HRESULT FdbClass::SetEditorTrackingProperty(qeltEditorTrackingProperty, const VARIANT&,
                                            VARIANT_BOOL, VARIANT_BOOL) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::put_CreatorFieldName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_CreatedAtFieldName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_EditorFieldName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_EditedAtFieldName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_IsTimeInUTC(VARIANT_BOOL) { return NotBuiltYet(kArea); }

}  // namespace morvath
