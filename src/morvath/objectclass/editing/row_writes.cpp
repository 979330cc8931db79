// The two upper layers of writing a row: `ITableWrite` adds the refusals and the events, and
// `ITableWriteImpl` decides between the edit session, the pending lists and storage.

#include <cstring>
#include <span>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/row_write_scope.h"
#include "morvath/core/rows/waiting_rows.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

enum class Route { kSession, kPending, kStorage };

Route RouteOfWrites(FdbClass& table) {
  const ClassEditState& state = table.EditState();
  if (state.beingEdited) return state.sessionWriter ? Route::kSession : Route::kPending;
  return state.beingUpdated && table.IsVornAst() ? Route::kPending : Route::kStorage;
}

void MirrorInSpatialCache(FdbClass& table, IRow* row, bool deleted) {
  if (table.SpatialCache().IsFull()) table.SpatialCache().Mirror(row, deleted, table);
}

void MirrorInSpatialCache(FdbClass& table, ISet* rows, bool deleted) {
  if (!table.SpatialCache().IsFull()) return;
  ForEachMember<IRow>(rows, [&](IRow* row) { table.SpatialCache().Mirror(row, deleted, table); });
  rows->Reset();
}

/// Whether the row's changed shape is in a coordinate system other than the class's, which storage
/// would project it out of.
bool HasForeignShape(FdbClass& table, IRow* row) {
  ISpatialReference* own = table.Spatial().spatialReference;
  const IFeaturePtr feature(row);
  const IRowChangeStatePtr changes(row);
  if (!own || !feature || !changes) return false;
  int32_t state = kFieldUnchanged;
  changes->get_FieldChangeState(table.Fields().ShapeIndexIn(row), &state);
  if (state != kFieldChanged) return false;
  const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
  const ISpatialReferencePtr given = ObjectOf(shape, &IGeometry::get_SpatialReference);
  return given && !IsSameObject(given, own) && !HaveSameCoordinateSystem(given, own);
}

/// On the roads that write at once, a shape in another coordinate system is projected in the row
/// itself, or refused when the class may not project on store, so that the stored row holds what
/// storage holds. Rows that wait in the pending lists are settled by their flush.
HRESULT SettleShapes(FdbClass& table, IRow* const* rows, size_t count) {
  if (table.Fields().shape.index < 0 || RouteOfWrites(table) == Route::kPending) return S_OK;
  std::vector<IRowPtr> foreign;
  for (IRow* row : std::span(rows, count)) {
    if (HasForeignShape(table, row)) foreign.emplace_back(row);
  }
  if (foreign.empty()) return S_OK;
  const HRESULT verified = table.VerifySpatialReferenceForUpdate(foreign);
  return FAILED(verified) ? FdaCoreUtil::ChainError(verified, IFeatureClass::kId) : S_OK;
}

HRESULT SettleShapes(FdbClass& table, ISet& rows) {
  if (table.Fields().shape.index < 0 || RouteOfWrites(table) == Route::kPending) return S_OK;
  std::vector<IRow*> members;
  RETURN_IF_FAILED(ForEachMember<IRow>(&rows, [&](IRow* row) { members.push_back(row); }));
  RETURN_IF_FAILED(rows.Reset());
  return SettleShapes(table, members.data(), members.size());
}

/// The edit session of a class of another kind may write a row field by field as the names
/// match, as storage does: a value given to a field deleted since is refused before the row, or
/// any row of the set, is sent, as on the other roads.
HRESULT RefuseValuesForGoneFields(FdbClass& table, IRow* row) {
  const HRESULT checked = RefuseValueForGoneField(table, row);
  return FAILED(checked) ? checked : S_OK;
}

HRESULT RefuseValuesForGoneFields(FdbClass& table, ISet* rows) {
  RETURN_IF_FAILED(
      ForEachMember<IRow>(rows, [&](IRow* row) { return RefuseValuesForGoneFields(table, row); }));
  return rows->Reset();
}

/// Rows that update mode keeps pending are written by a later flush, on the workspace's
/// connection. While that is closed they are refused, as a write at once is: queued, they would be
/// written only once connected again, and lost without a word if that never comes.
HRESULT RefuseWhileDisconnected(FdbClass& table) {
  IWorkspaceConnectionPtr connection;
  table.GetWorkspaceAs(&connection);
  VARIANT_BOOL connected = VARIANT_TRUE;
  if (!connection || FAILED(connection->get_IsConnected(&connected)) || connected) return S_OK;
  return table.Refuse(kErrorWorkspaceNotConnected, ITableWrite::kId);
}

/// Sends one row or a set on its way, by the operation that each destination has for it.
template <class Rows>
HRESULT Send(FdbClass& table, Rows* rows, bool deletes, HRESULT (ITableWrite::*toSession)(Rows*),
             HRESULT (PendingChanges::*toPending)(Rows*), HRESULT (ITableImpl::*toStorage)(Rows*)) {
  switch (RouteOfWrites(table)) {
    case Route::kSession:
      if (!deletes) RETURN_IF_FAILED(RefuseValuesForGoneFields(table, rows));
      return (*table.EditState().sessionWriter.*toSession)(rows);
    case Route::kPending:
      if (!table.EditState().beingEdited) RETURN_IF_FAILED(RefuseWhileDisconnected(table));
      return (table.Pending().*toPending)(rows);
    case Route::kStorage:
      break;
  }
  const HRESULT written = (table.*toStorage)(rows);
  // A full spatial cache answers searches in storage's stead, so it must see every write.
  if (SUCCEEDED(written)) MirrorInSpatialCache(table, rows, deletes);
  return written;
}

/// The class's extent as it stood at a moment. A write that queued features and is then taken
/// back widened it by shapes that will never be written.
class ExtentAt {
 public:
  explicit ExtentAt(SpatialProperties& spatial)
      : spatial_(spatial), extent_(spatial.extent), z_(spatial.zRange), m_(spatial.mRange) {}

  /// Compared bit by bit: an empty coordinate is NaN, equal to nothing.
  bool IsCurrent() const {
    const auto same = [](const auto& a, const auto& b) {
      return std::memcmp(&a, &b, sizeof a) == 0;
    };
    return same(spatial_.extent, extent_) && same(spatial_.zRange, z_) && same(spatial_.mRange, m_);
  }
  void PutBack() const {
    spatial_.extent = extent_;
    spatial_.zRange = z_;
    spatial_.mRange = m_;
  }

 private:
  SpatialProperties& spatial_;
  WKSEnvelope extent_;
  SpatialProperties::Range z_, m_;
};

/// Runs `remove`, a removal with its before event, as one step of the workspace where that event
/// deletes the errors that the rules recorded for the rows and the rows are deleted at once: rows
/// that storage refuses to delete keep their errors.
template <class Remove>
HRESULT RemoveWithTheirErrors(FdbClass& table, Remove remove) {
  bool withErrors = false;
  if (RouteOfWrites(table) == Route::kStorage) {
    RETURN_IF_FAILED(table.ValidationErrors().DeletedByDeleteEvents(withErrors));
  }
  if (!withErrors) return remove();
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  return AsOneStep(workspace, remove);
}

/// The refusals, the events and the write between them. When a store is refused, the rows that
/// the write queued are taken back, so that no later flush stores them, with the extent that they
/// widened, and a row whose last store still waits goes back to what that store left.
template <class Rows>
HRESULT WriteBetweenEvents(FdbClass& table, Rows* rows,
                           HRESULT (*fire)(FdbClass&, qeltDataChangePhaseEnum, Rows*),
                           HRESULT (FdbClass::*write)(Rows*), bool takesBack) {
  const auto refuse = [&](HRESULT refusal) {
    if (takesBack && rows) KeepWhatWaits(rows);
    return refusal;
  };
  if (const HRESULT allowed = table.CheckEditState(); FAILED(allowed)) return refuse(allowed);
  if (!rows) return E_POINTER;
  if (!takesBack) {
    RETURN_IF_FAILED(RemoveWithTheirErrors(table, [&] {
      RETURN_IF_FAILED(fire(table, qeltDataChangeBefore, rows));
      return (table.*write)(rows);
    }));
    return fire(table, qeltDataChangeAfter, rows);
  }
  // A search within the before event writes what waits, the rows being written too when their last
  // stores wait, which a refusal then takes back.
  RefusableWrite refusable(table, rows);
  if (const HRESULT before = fire(table, qeltDataChangeBefore, rows); FAILED(before)) {
    return refuse(refusable.End(before));
  }
  // A full list waits for the after event: written at once, refused rows could not be taken back.
  // A search within the event writes them all the same, which the refusal then takes back.
  PendingChanges& pending = table.Pending();
  pending.HoldBatches();
  const PendingChanges::Mark before = pending.Now();
  const bool queues = RouteOfWrites(table) == Route::kPending;
  const ExtentAt extentBefore(table.Spatial());
  const HRESULT stored = refusable.WritingOwn([&] { return (table.*write)(rows); });
  const PendingChanges::Mark written = pending.Now();
  const ExtentAt extentWritten(table.Spatial());
  const HRESULT after =
      refusable.End(SUCCEEDED(stored) ? fire(table, qeltDataChangeAfter, rows) : stored);
  if (FAILED(after)) {
    pending.TakeBack(before, written);
    // Widened since by a write that a listener made, the extent stays: it holds that write too.
    if (queues && extentWritten.IsCurrent()) extentBefore.PutBack();
    pending.ReleaseBatches(SUCCEEDED(stored));
    return refuse(after);
  }
  const HRESULT flushed = pending.ReleaseBatches(true);
  return FAILED(flushed) ? flushed : after;
}

/// A row that the pool does not hand out for its id may have outlived its stored row: another
/// object of it was deleted since this one was handed out, and the class fetches it no more though
/// the delete may still wait to be written; or, in an edit session, an undo or an abort took the
/// stored row away; or, in update mode, a write deleted it, through another object or none, which
/// could tell this one nothing, or a trigger may have. Queued, it would be written to nothing at
/// the next flush and handed out by fetches until then, so it is refused, as storage refuses it
/// once the delete is there. So is any object of a row whose deletion waits, the pooled one too, as
/// the class's own removal of a row tells no object: the flush would drop the store for the
/// deletion.
HRESULT RequireStoredRow(FdbClass& table, IRow* row) {
  const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
  if (table.Pending().DeletionWaits(oid))
    return FdaCoreUtil::ChainError(kErrorRowNotFound, IRow::kId);
  IRowPtr pooled;
  if (table.FindInObjectPool(oid, &pooled) == S_OK && pooled) {
    if (IsSameObject(pooled, row)) return S_OK;
    if (FlagOf(IRowBufferStatePtr(pooled), &IRowBufferState::get_IsDeleted)) {
      return FdaCoreUtil::ChainError(kErrorRowNotFound, IRow::kId);
    }
  }
  const ClassEditState& state = table.EditState();
  if (!state.beingEdited && !table.Pool().MayHaveDeleted(oid) &&
      !(state.beingUpdated && table.MayLoseRowsUntold())) {
    return S_OK;
  }
  const TextView idField = table.Fields().OidQueryName();
  const IQueryFilterPtr filter = MakeQueryFilter(Format(u"%s = %lld", idField, oid), idField);
  if (!filter) return E_FAIL;
  int64_t count = 0;
  RETURN_IF_FAILED(table.RowCountBasic(filter, &count));
  return count > 0 ? S_OK : FdaCoreUtil::ChainError(kErrorRowNotFound, IRow::kId);
}

/// The rule markers of rows that are about to be removed, set aside. The rules that ran for a
/// write of a row say nothing about its deletion, so the delete events find them cleared; a removal
/// that fails gives them back, for the write of the row that may still wait.
class MarkersForRemoval {
 public:
  void SetAside(IRow* row) {
    const IRowInternalPtr markers(row);
    if (!markers) return;
    kept_.push_back({markers, ValueOf(markers, &IRowInternal::get_CalculationRulesDone),
                     ValueOf(markers, &IRowInternal::get_ConstraintRulesDone)});
    markers->put_CalculationRulesDone(VARIANT_FALSE);
    markers->put_ConstraintRulesDone(VARIANT_FALSE);
  }

  /// Gives the markers back when `result` failed, and answers it.
  HRESULT GiveBackUnless(HRESULT result) const {
    if (FAILED(result)) {
      for (const auto& [markers, calculation, constraints] : kept_) {
        markers->put_CalculationRulesDone(calculation);
        markers->put_ConstraintRulesDone(constraints);
      }
    }
    return result;
  }

 private:
  struct Kept {
    IRowInternalPtr markers;
    VARIANT_BOOL calculation;
    VARIANT_BOOL constraints;
  };
  std::vector<Kept> kept_;
};

/// A row that the class may keep waiting is told that it was written, as its own store tells it:
/// the values it holds become those that the wait writes, which a later refused write of it goes
/// back to. Written at once, it is left as it is.
void TellWritten(FdbClass& table, IRow* row) {
  if (!FlagOf(&table, &ITableWriteImpl::get_MayKeepWritesPending)) return;
  if (const IRowInternalPtr internal{row}) internal->NotifyWritten();
}

void TellWritten(FdbClass& table, ISet* rows) {
  if (!FlagOf(&table, &ITableWriteImpl::get_MayKeepWritesPending)) return;
  ForEachMember<IRowInternal>(rows, [](IRowInternal* row) { row->NotifyWritten(); });
  rows->Reset();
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
  const HRESULT written =
      WriteBetweenEvents(*this, row, FireOnUpdateEvent, &FdbClass::WriteRowEx, true);
  if (SUCCEEDED(written)) TellWritten(*this, row);
  return written;
}

HRESULT FdbClass::WriteRows(ISet* rows) {
  const RowSetWriteScope write(rows);
  const HRESULT written =
      WriteBetweenEvents(*this, rows, FireOnUpdateEvents, &FdbClass::WriteRowsEx, true);
  if (SUCCEEDED(written)) TellWritten(*this, rows);
  return written;
}

HRESULT FdbClass::RemoveRow(IRow* row) {
  const RowWriteScope write(row);
  MarkersForRemoval markers;
  if (row) markers.SetAside(row);
  return markers.GiveBackUnless(
      WriteBetweenEvents(*this, row, FireOnDeleteEvent, &FdbClass::RemoveRowEx, false));
}

HRESULT FdbClass::RemoveRows(ISet* rows) {
  const RowSetWriteScope write(rows);
  MarkersForRemoval markers;
  // A set that fails to be read partway leaves the rows read before as they were.
  RETURN_IF_FAILED(
      markers.GiveBackUnless(ForEachMember<IRow>(rows, [&](IRow* row) { markers.SetAside(row); })));
  return markers.GiveBackUnless(
      WriteBetweenEvents(*this, rows, FireOnDeleteEvents, &FdbClass::RemoveRowsEx, false));
}

HRESULT FdbClass::WriteFeature(IFeature* feature) { return WriteRow(feature); }

HRESULT FdbClass::WriteFeatures(ISet* features) { return WriteRows(features); }

HRESULT FdbClass::RemoveFeature(IFeature* feature) { return RemoveRow(feature); }

HRESULT FdbClass::RemoveFeatures(ISet* features) { return RemoveRows(features); }

HRESULT FdbClass::WriteRowEx(IRow* row) {
  RETURN_IF_FAILED(PrimeEditorTracking(*this));
  return WriteExistingRow(row);
}

HRESULT FdbClass::WriteExistingRow(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  if (editState_->beingEdited || ObjectPoolingEnabled()) {
    RETURN_IF_FAILED(RequireStoredRow(*this, row));
  }
  RETURN_IF_FAILED(SettleShapes(*this, &row, 1));
  const HRESULT written = Send(*this, row, false, &ITableWrite::WriteRow,
                               &PendingChanges::AddToChangedList, &ITableImpl::WriteRowBasic);
  if (SUCCEEDED(written)) spatial_->ExpandExtent(row);
  return written;
}

HRESULT FdbClass::WriteRowsEx(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  RETURN_IF_FAILED(PrimeEditorTracking(*this));
  // As for one row: a set with a row that can't be stored is refused before any of it waits.
  if (editState_->beingEdited || ObjectPoolingEnabled()) {
    RETURN_IF_FAILED(
        ForEachMember<IRow>(rows, [&](IRow* row) { return RequireStoredRow(*this, row); }));
    RETURN_IF_FAILED(rows->Reset());
  }
  RETURN_IF_FAILED(SettleShapes(*this, *rows));
  const HRESULT written = Send(*this, rows, false, &ITableWrite::WriteRows,
                               &PendingChanges::AddToChangedList, &ITableImpl::WriteRowsBasic);
  if (SUCCEEDED(written)) spatial_->ExpandExtent(rows);
  return written;
}

HRESULT FdbClass::RemoveRowEx(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  return Send(*this, row, true, &ITableWrite::RemoveRow, &PendingChanges::AddToDeletedList,
              &ITableImpl::RemoveRowBasic);
}

HRESULT FdbClass::RemoveRowsEx(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  return Send(*this, rows, true, &ITableWrite::RemoveRows, &PendingChanges::AddToDeletedList,
              &ITableImpl::RemoveRowsBasic);
}

HRESULT FdbClass::WriteNewRowNeedsCreation(IRow* row) {
  if (!row) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  RETURN_IF_FAILED(pending_->AddToNewListInternal(row));
  HRESULT flushed = S_OK;
  if (pending_->Count(PendingChanges::kNew) >= PendingChanges::kBatchRows) {
    flushed = pending_->FlushChanges();
    pool_->GarbageCollectObjectPool();
    if (FAILED(flushed)) return flushed;
  }
  spatial_->ExpandExtent(row);
  return flushed;
}

// As the class's own answers tell, which a storage module may give otherwise.
HRESULT FdbClass::get_MayKeepWritesPending(VARIANT_BOOL* pending) {
  return Answer(pending, FlagOf(this, &IDatasetEdit::IsBeingEdited) ||
                             FlagOf(this, &ITableUpdate::IsBeingUpdated));
}

HRESULT FdbClass::EmptyErrorLog() { return E_NOTIMPL; }

HRESULT FdbClass::ImportEditHasErrors(VARIANT_BOOL*) { return E_NOTIMPL; }

HRESULT FdbClass::ImportEditErrorNext(int64_t*, HRESULT*) { return E_NOTIMPL; }

}  // namespace morvath
