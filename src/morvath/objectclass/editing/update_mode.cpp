// Update mode: rows are pooled and their writes kept pending, outside an edit session.

#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/editing.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

HRESULT FdbClass::StartUpdating() {
  // A class that pools already, because it is edited, updated or caches its features, holds rows
  // that wait in its pending lists, or were deleted there: fetches must go on answering them.
  const bool pooling = ObjectPoolingEnabled();
  // Update mode is one flag: a second start keeps what the first noted of the rows deleted since,
  // whose objects that the pool does not hand out may still be stored.
  if (!editState_->beingUpdated) pool_->ForgetRowsDeletedWhileUpdating();
  editState_->beingUpdated = true;
  // The rows that will wait to be written hold the class, and so the feature dataset whose member
  // it is.
  if (const IFeatureDatasetImplPtr dataset{Parent()}) dataset->NoteMemberKeepsItsRows(AsUnknown());
  return pooling ? S_OK : pool_->BeginPooling();
}

HRESULT FdbClass::IsBeingUpdated(VARIANT_BOOL* updating) {
  return Answer(updating, editState_->beingUpdated);
}

// A caller's flush, or stop, stands once it answers: within a write that may still be refused,
// whose refusal would take back what it writes, or put back rows it wrote on a class no longer
// updated, it is refused. Otherwise it is no part of that write.

HRESULT FdbClass::RefuseWithinRefusableWrite() {
  return RefusableWrite::WouldTakeBackWritesOf(*this)
             ? Refuse(kErrorWithinRefusableWrite, ITableUpdate::kId)
             : S_OK;
}

HRESULT FdbClass::FlushUpdates() {
  RETURN_IF_FAILED(WritePendingUpdates());
  return TellUpdatesDroppedOnRelease();
}

HRESULT FdbClass::WritePendingUpdates() {
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  const RefusableWrite::Apart apart;
  const HRESULT flushed = pending_->FlushChanges();
  // What a listener stored meanwhile within a write that may still be refused stands once written.
  RefusableWrite::ForgetWrittenApart(*this);
  RETURN_IF_FAILED(flushed);
  pool_->GarbageCollectObjectPool();
  return S_OK;
}

HRESULT FdbClass::TellUpdatesDroppedOnRelease() {
  return TellUpdatesDropped(std::exchange(editState_->droppedOnRelease, {}));
}

HRESULT FdbClass::StopUpdating() {
  RETURN_IF_FAILED(RefuseWithinRefusableWrite());
  // Taken before the flush, which would answer it as a failure of its own and so have the stop
  // drop the cache as well: told once what waits is written, or with the failure of that.
  const ClassEditState::DroppedUpdates dropped = std::exchange(editState_->droppedOnRelease, {});
  const HRESULT flushed = ITableUpdatePtr(this)->FlushUpdates();
  if (FAILED(flushed) && pending_->GaveUpWriting()) {
    // Listeners kept storing as the flush wrote, and what they stored last still waits: the class
    // stays in update mode with it, and a flush or a stop once they are quiet writes it.
    if (SUCCEEDED(editState_->droppedOnRelease.failure)) editState_->droppedOnRelease = dropped;
    return flushed;
  }
  if (FAILED(flushed)) {
    // What could not be written is dropped; the failure says so. The class leaves update mode, and
    // no later flush or stop would tell what its release dropped before.
    DropPendingUpdates();
    editState_->beingUpdated = false;
    TellDatasetIfItKeepsNoRows();
    if (FAILED(dropped.failure)) {
      return FdaCoreUtil::ChainError(flushed, ITableUpdate::kId,
                                     UpdatesDroppedText(dropped.changes));
    }
    return flushed;
  }
  SetErrorInfo(0, nullptr);
  pool_->ResetObjectPool();
  pool_->ForgetRowsDeletedWhileUpdating();
  editState_->beingUpdated = false;
  spatialCache_->EmptyOnRollbackOnceUnpooled(*this);
  TellDatasetIfItKeepsNoRows();
  return TellUpdatesDropped(dropped);
}

void FdbClass::DropPendingUpdates() {
  if (spatialCache_->features) spatialCache_->features->Clear();
  spatialCache_->active = false;
  pool_->ResetObjectPool();
  pending_->DiscardChanges();
}

HRESULT FdbClass::TellUpdatesDropped(const ClassEditState::DroppedUpdates& dropped) const {
  if (SUCCEEDED(dropped.failure)) return S_OK;
  return FdaCoreUtil::ChainError(dropped.failure, ITableUpdate::kId,
                                 UpdatesDroppedText(dropped.changes));
}

String FdbClass::UpdatesDroppedText(size_t changes) const {
  return Format(u"class name: %s, changes not written: %lld",
                KivCoreUtil::GetUnQualifiedNameForServer(identity_.name),
                static_cast<int64_t>(changes));
}

void FdbClass::TellDatasetIfItKeepsNoRows() {
  if (editState_->beingUpdated || spatialCache_->IsFull()) return;
  if (const IFeatureDatasetImplPtr dataset{Parent()}) dataset->NoteMemberKeepsNoRows(AsUnknown());
}

}  // namespace morvath
