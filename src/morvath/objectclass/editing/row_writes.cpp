// The two upper layers of writing a row: `ITableWrite` adds the refusals and the events, and
// `ITableWriteImpl` decides between the edit session, the pending lists and storage.

#include "morvath/core/rows/row_write_scope.h"
#include "morvath/model/errors/editing.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

enum class Route { kSession, kPending, kStorage };

Route RouteOfWrites(FdbClass& table) {
  const ClassEditState& state = table.EditState();
  if (state.beingEdited) return state.sessionWriter ? Route::kSession : Route::kPending;
  return state.beingUpdated && table.IsVornAst() ? Route::kPending : Route::kStorage;
}

/// Sends one row or a set on its way, by the operation that each destination has for it.
template <class Rows>
HRESULT Send(FdbClass& table, Rows* rows, HRESULT (ITableWrite::*toSession)(Rows*),
             HRESULT (ITableImpl::*toStorage)(Rows*)) {
  const Route route = RouteOfWrites(table);
  if (route == Route::kSession) return (*table.EditState().sessionWriter.*toSession)(rows);
  if (route == Route::kPending) return NotBuiltYet(u"pending changes");
  return (table.*toStorage)(rows);
}

template <class Rows>
HRESULT WriteBetweenEvents(FdbClass& table, Rows* rows,
                           HRESULT (*fire)(FdbClass&, qeltDataChangePhaseEnum, Rows*),
                           HRESULT (FdbClass::*write)(Rows*)) {
  RETURN_IF_FAILED(table.CheckEditState());
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(fire(table, qeltDataChangeBefore, rows));
  RETURN_IF_FAILED((table.*write)(rows));
  return fire(table, qeltDataChangeAfter, rows);
}

HRESULT PrimeEditorTracking(FdbClass& table) {
  const ClassEditorTracking& tracking = table.Tracking();
  return tracking.enabled && tracking.cachedUser.empty() ? table.CacheEditorTrackingInfo() : S_OK;
}

}  // namespace

HRESULT FdbClass::CheckEditState() {
  const bool lacksSession = capabilities_->editSessionRequired && !editState_->beingEdited;
  if (membership_->topology && lacksSession)
    return Refuse(kErrorTopologyEditOutsideSession, ITableWrite::kId);
  if (identity_.featureType != qeltFTSimple || membership_->networkId < 1) return S_OK;
  if (lacksSession) return Refuse(kErrorNetworkEditOutsideSession, ITableWrite::kId);

  const qeltDatasetType network = membership_->controllerType;
  const bool needsOperation = network == qeltDTUtilityNetwork || network == qeltDTTraceNetwork;
  if (needsOperation && !editState_->IsEditOperationInProgress())
    return Refuse(kErrorNoEditOperation, ITableWrite::kId);
  return S_OK;
}

HRESULT FdbClass::WriteRow(IRow* row) {
  const RowWriteScope write(row);
  return WriteBetweenEvents(*this, row, FireOnUpdateEvent, &FdbClass::WriteRowEx);
}

HRESULT FdbClass::WriteRows(ISet* rows) {
  const RowSetWriteScope write(rows);
  return WriteBetweenEvents(*this, rows, FireOnUpdateEvents, &FdbClass::WriteRowsEx);
}

HRESULT FdbClass::RemoveRow(IRow* row) {
  const RowWriteScope write(row);
  return WriteBetweenEvents(*this, row, FireOnDeleteEvent, &FdbClass::RemoveRowEx);
}

HRESULT FdbClass::RemoveRows(ISet* rows) {
  const RowSetWriteScope write(rows);
  return WriteBetweenEvents(*this, rows, FireOnDeleteEvents, &FdbClass::RemoveRowsEx);
}

HRESULT FdbClass::WriteFeature(IFeature* feature) { return WriteRow(feature); }

HRESULT FdbClass::WriteFeatures(ISet* features) { return WriteRows(features); }

HRESULT FdbClass::RemoveFeature(IFeature* feature) { return RemoveRow(feature); }

HRESULT FdbClass::RemoveFeatures(ISet* features) { return RemoveRows(features); }

HRESULT FdbClass::WriteRowEx(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(PrimeEditorTracking(*this));
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  const HRESULT written = Send(*this, row, &ITableWrite::WriteRow, &ITableImpl::WriteRowBasic);
  if (SUCCEEDED(written)) spatial_->ExpandExtent(row);
  return written;
}

HRESULT FdbClass::WriteRowsEx(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  RETURN_IF_FAILED(PrimeEditorTracking(*this));
  const HRESULT written = Send(*this, rows, &ITableWrite::WriteRows, &ITableImpl::WriteRowsBasic);
  if (SUCCEEDED(written)) spatial_->ExpandExtent(rows);
  return written;
}

HRESULT FdbClass::RemoveRowEx(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  return Send(*this, row, &ITableWrite::RemoveRow, &ITableImpl::RemoveRowBasic);
}

HRESULT FdbClass::RemoveRowsEx(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  return Send(*this, rows, &ITableWrite::RemoveRows, &ITableImpl::RemoveRowsBasic);
}

HRESULT FdbClass::EmptyErrorLog() { return E_NOTIMPL; }

HRESULT FdbClass::ImportEditHasErrors(VARIANT_BOOL*) { return E_NOTIMPL; }

HRESULT FdbClass::ImportEditErrorNext(int64_t*, HRESULT*) { return E_NOTIMPL; }

}  // namespace morvath
