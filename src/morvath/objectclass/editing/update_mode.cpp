// Update mode: rows are pooled and their writes kept pending, outside an edit session.

#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {

HRESULT FdbClass::StartUpdating() {
  // A class that pools already, because it is edited, updated or caches its features, holds rows
  // that wait in its pending lists, or were deleted there: fetches must go on answering them.
  const bool pooling = ObjectPoolingEnabled();
  editState_->beingUpdated = true;
  // The rows that will wait to be written hold the class, and so the feature dataset whose member
  // it is.
  if (const IFeatureDatasetImplPtr dataset{Parent()}) dataset->NoteMemberKeepsItsRows(AsUnknown());
  return pooling ? S_OK : pool_->ResetObjectPool();
}

HRESULT FdbClass::IsBeingUpdated(VARIANT_BOOL* updating) {
  return Answer(updating, editState_->beingUpdated);
}

HRESULT FdbClass::FlushUpdates() {
  RETURN_IF_FAILED(pending_->FlushChanges());
  pool_->GarbageCollectObjectPool();
  return S_OK;
}

HRESULT FdbClass::StopUpdating() {
  const HRESULT flushed = ITableUpdatePtr(this)->FlushUpdates();
  if (FAILED(flushed)) {
    // What could not be written is dropped; the failure says so.
    DropUpdatesAfterFailedWrite();
    return flushed;
  }
  SetErrorInfo(0, nullptr);
  pool_->ResetObjectPool();
  editState_->beingUpdated = false;
  return S_OK;
}

void FdbClass::DropUpdatesAfterFailedWrite() {
  if (spatialCache_->features) spatialCache_->features->Clear();
  spatialCache_->active = false;
  pool_->ResetObjectPool();
  pending_->DiscardChanges();
  editState_->beingUpdated = false;
}

}  // namespace morvath
