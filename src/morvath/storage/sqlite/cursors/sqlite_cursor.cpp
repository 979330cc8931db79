#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"

#include <memory>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/schema/values.h"

namespace morvath::sqlite {

bool RowShape::IsWholeNow() const {
  return whole && owner && fields.Get() == owner->Fields().all.Get();
}

SqliteCursor::SqliteCursor(SqliteWorkspace& workspace, RowShape shape)
    : shape_(std::move(shape)), workspace_(&workspace) {
  if (!shape_.owner) return;
  events_ = shape_.owner;
  registered_ = SUCCEEDED(shape_.owner->AddCursor(this));
}

void SqliteCursor::FinalRelease() { EndUse(); }

void SqliteCursor::EndUse() {
  Commit();
  // Writes that wait with a batch that goes on are the batch's owner's to commit.
  pendingBatch_ = 0;
  validity_ = qeltCursorValid;
  if (std::exchange(started_, false)) events_->FireOnCursorEnd();
  if (std::exchange(registered_, false)) shape_.owner->RemoveCursor(this);
}

void SqliteCursor::BeginUse(ITable* table) {
  shape_.table = table;
  if (shape_.owner) registered_ = SUCCEEDED(shape_.owner->AddCursor(this));
}

HRESULT SqliteCursor::Start() {
  if (!events_) return S_OK;
  started_ = true;
  return events_->FireOnCursorStart();
}

HRESULT SqliteCursor::put_ValidationState(qeltCursorValidationState state) {
  validity_ = state;
  return S_OK;
}

HRESULT SqliteCursor::RefuseInvalidated() {
  return FdaCoreUtil::ChainError(kErrorCursorInvalidOperation, ICursor::kId,
                                 u"The edit operation in which the cursor was opened has ended.");
}

HRESULT SqliteCursor::RefuseGone() const {
  if (!shape_.owner->Identity().exists) {
    return shape_.owner->Refuse(kErrorObjectIsDeleted, ICursor::kId);
  }
  return FdaCoreUtil::ChainError(kErrorCursorInvalidOperation, ICursor::kId,
                                 u"The cursor's table has been renamed since it was opened.");
}

HRESULT SqliteCursor::InsertRowWithOID(IRowBuffer*) { return RefuseOperation(); }

HRESULT SqliteCursor::RefuseOperation() {
  return FdaCoreUtil::ChainError(kErrorCursorInvalidOperation, ICursor::kId);
}

HRESULT SqliteCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  return RefuseOperation();
}

HRESULT SqliteCursor::UpdateRow(IRow*) { return RefuseOperation(); }
HRESULT SqliteCursor::DeleteRow() { return RefuseOperation(); }

HRESULT SqliteCursor::InsertRow(IRowBuffer*, VARIANT* id) {
  ClearOut(id);
  return RefuseOperation();
}

namespace {

constexpr TextView kLostWrites =
    u"A failure has undone what the cursor wrote since it was last "
    u"flushed.";

}  // namespace

HRESULT SqliteCursor::RefuseLostWrites() {
  pendingBatch_ = 0;
  return FdaCoreUtil::ChainError(kErrorDatabaseError, ICursor::kId, kLostWrites);
}

HRESULT SqliteCursor::FailWrite(HRESULT failure) {
  if (!PendingWritesLost()) return failure;
  pendingBatch_ = 0;
  return FdaCoreUtil::ChainError(failure, ICursor::kId, kLostWrites);
}

HRESULT SqliteCursor::FailWriteAndCommit(HRESULT failure) {
  if (!PendingWritesLost()) {
    IErrorInfoPtr told;
    GetErrorInfo(0, &told);
    // A commit that fails too leaves the writes waiting, or loses them, which is told below.
    Commit();
    SetErrorInfo(0, told);
  }
  return FailWrite(failure);
}

HRESULT SqliteCursor::Flush() {
  RETURN_IF_FAILED(Commit());
  return started_ ? events_->FireOnCursorFlush() : S_OK;
}

void SqliteCursor::MirrorInFullSpatialCache(int64_t id, IRow* row, bool deleted) const {
  const ClassSpatialCache& cache = shape_.owner->SpatialCache();
  if (!cache.IsFull()) return;
  IRowPtr written(row);
  // The cache only mirrors storage: what it fails to take, a search of storage still finds.
  if (!written && FAILED(shape_.owner->GetRowBasic(id, &written))) return;
  cache.Mirror(written, deleted, *shape_.owner);
}

void SqliteCursor::ForgetRowInPool(int64_t id, IRow* written) const {
  IRowPtr pooled;
  if (shape_.owner->FindInObjectPool(id, &pooled) != S_OK || !pooled) return;
  if (!written || !IsSameObject(pooled, written)) shape_.owner->RemoveFromObjectPool(pooled);
}

void SqliteCursor::TellPooledRowDeleted(int64_t id) const {
  FdbClass& owner = *shape_.owner;
  owner.Pool().NoteRowDeletedWhileUpdating(id);
  IRowPtr pooled;
  if (owner.FindInObjectPool(id, &pooled) != S_OK || !pooled) return;
  TellPooledRowDeleted(owner, Workspace(), id, pooled);
}

void SqliteCursor::TellPooledRowDeleted(FdbClass& owner, SqliteWorkspace& workspace, int64_t id,
                                        const IRowPtr& pooled) {
  Database& database = workspace.Db();
  owner.RemoveFromObjectPool(pooled);
  // One that says so already is the deletion that waited, which a flush writes.
  const IRowInternalPtr state(pooled);
  if (!state || FlagOf(IRowBufferStatePtr(pooled), &IRowBufferState::get_IsDeleted)) return;
  state->NotifyDeleted();
  if (const ClassEditState& edit = owner.EditState(); edit.beingEdited) {
    owner.Pool().NoteDeletionWritten(pooled, edit.IsEditOperationInProgress());
  } else if (database.InTransaction()) {
    owner.Pool().NoteCursorDeletionWrittenInTransaction(pooled);
  } else if (const int64_t batch = database.OpenBatchNumber();
             batch != 0 && owner.Pool().NoteCursorDeletionWrittenInBatch(pooled, batch)) {
    workspace.ForgetBatchNotesAtCommit();
  }
  // A take-back of a step that took the deletion back hands the row out again.
  if (const uint64_t outermost = workspace.OutermostStep(); outermost != 0) [[unlikely]] {
    owner.Pool().NoteDeletedInStep(id, workspace.StepsBegun(), outermost);
  }
}

// A class that an edit session edits leaves it to the session's journal, unless the journal may
// keep no copies of what the open operation alone wrote: then the class notes the id for an abort
// of the operation, as its flushes do. The session is that of the cursor's workspace, whose journal
// tells at once, for each row, whether an operation is open. Outside a session the id is noted for
// a rollback of the transaction. Within a step of the workspace the id is noted for a take-back of
// the step too, which neither the journal nor the rollback tells apart from what the write that
// owns the step wrote itself, and puts back. Outside a transaction, a write that waits in the batch
// of deferred writes is noted for a loss of the batch.
void SqliteCursor::NoteWrittenInPool(int64_t id) const {
  FdbClass& owner = *shape_.owner;
  const int64_t ids[] = {id};
  if (const ClassEditState& state = owner.EditState(); state.beingEdited) {
    const EditJournal* const journal = Workspace().Journal();
    if (!journal) return;
    if (state.NotesWritesOfOperation() && journal->InOperation()) [[unlikely]] {
      owner.Pool().NoteWrittenInOperation(ids, Workspace().StepsBegun());
    }
  } else if (Db().InTransaction()) {
    owner.Pool().NoteWrittenInTransaction(ids);
  } else {
    if (const int64_t batch = Db().OpenBatchNumber();
        batch != 0 && owner.Pool().NoteCursorWriteInBatch(id, batch)) [[unlikely]] {
      Workspace().ForgetBatchNotesAtCommit();
    }
    return;
  }
  if (const uint64_t outermost = Workspace().OutermostStep(); outermost != 0) [[unlikely]] {
    owner.Pool().NoteWrittenInStep(ids, Workspace().StepsBegun(), outermost);
  }
}

HRESULT SqliteCursor::RefuseIfDeletedInPool(int64_t id, IRow* written) const {
  FdbClass& owner = *shape_.owner;
  if (owner.Pending().IsBeingFlushed()) return S_OK;
  IRowPtr pooled;
  if (owner.FindInObjectPool(id, &pooled) != S_OK || !pooled) return S_OK;
  if (!FlagOf(IRowBufferStatePtr(pooled), &IRowBufferState::get_IsDeleted)) return S_OK;
  return written && IsSameObject(pooled, written)
             ? FdaCoreUtil::ChainError(kErrorObjectIsDeleted, IRow::kId)
             : FdaCoreUtil::ChainError(kErrorRowNotFound, ICursor::kId);
}

void SqliteCursor::EmptyFullSpatialCache() const {
  const ClassSpatialCache& cache = shape_.owner->SpatialCache();
  if (cache.IsFull()) cache.features->Clear();
}

HRESULT SqliteCursor::Commit() {
  if (pendingBatch_ == 0) return S_OK;
  RETURN_IF_FAILED(CheckNothingLost());
  if (const HRESULT flushed = Db().Flush(); FAILED(flushed)) return FailWrite(flushed);
  // Within a scope of another writer's the batch goes on, and the writes wait with it.
  if (Db().OpenBatchNumber() != pendingBatch_) pendingBatch_ = 0;
  return S_OK;
}

void ReadCursor::ForgetLastUse() {
  reader_.Abandon();
  fetchesFrom_.clear();
  held_.clear();
  row_.Reset();
  state_.Reset();
  taken_ = true;
  rowObjectsTaken_ = 0;
  plainRow_ = nullptr;
  plainRowOf_ = 0;
  records_ = {};
  filter_.reset();
  filterSource_ = 0;
  spareShape_.Reset();
  placedShape_.Reset();
  spareKernel_.Reset();
  placedKernel_.Reset();
  passedKernel_.Reset();
  refilling_ = false;
  ForgetPoint();
  featureRow_ = nullptr;
  feature_ = nullptr;
}

void ReadCursor::NotingIds() {
  if (shape_.owner) fetchesFrom_ = shape_.owner->Identity().name;
}

HRESULT ReadCursor::MayFetch() {
  if (!shape_.owner) return S_OK;
  const ClassIdentity& identity = shape_.owner->Identity();
  return identity.exists && identity.name == fetchesFrom_ ? S_OK : RefuseGone();
}

[[gnu::hot, gnu::aligned(64)]] HRESULT ReadCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  const HRESULT result = ownSteps_ ? MoveToNextRow() : StepRows<false>();
  return result == S_OK ? Answer(row, row_) : result;
}

[[gnu::hot, gnu::aligned(64)]] HRESULT ReadCursor::MoveToNextRow() { return StepRows<true>(); }

template <bool kOverridden>
HRESULT ReadCursor::StepRows() {
  HRESULT result = S_OK;
  do {
    result = reader_.Next([this](StoredRow stored) __attribute__((always_inline)) {
      return kOverridden ? Fill(stored) : FillRow(stored);
    });
  } while (result == S_OK && !taken_);
  if (result == S_OK) {
    if (!recycling_ && shape_.whole && shape_.owner && shape_.owner->ObjectPoolingEnabled()) Pool();
    return S_OK;
  }
  state_.Reset();
  row_.Reset();
  featureRow_ = nullptr;
  ForgetPoint();
  return result;
}

[[gnu::hot, gnu::aligned(64)]] HRESULT ReadCursor::NextFeature(IFeature** feature) {
  RETURN_IF_FAILED(ClearOut(feature));
  const HRESULT result = ownSteps_ ? MoveToNextRow() : StepRows<false>();
  if (result != S_OK) return result;
  if (row_.Get() != featureRow_) {
    const IFeaturePtr asked(row_);
    if (!asked) return E_NOINTERFACE;
    featureRow_ = row_.Get();
    feature_ = asked.Get();
  }
  feature_->AddRef();
  *feature = feature_;
  return S_OK;
}

void ReadCursor::Pool() {
  featureRow_ = nullptr;
  if (PoolRow(shape_, row_)) state_.Reset();
}

bool ReadCursor::PoolRow(const RowShape& shape, IRowPtr& row) {
  if (!shape.IsWholeNow()) return false;
  const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
  if (oid < 0) return false;
  IRowPtr pooled;
  if (shape.owner->FindInObjectPool(oid, &pooled) == S_OK && pooled) {
    row = std::move(pooled);
    return true;
  }
  shape.owner->AddToObjectPool(row);
  return false;
}

HRESULT ReadCursor::ReadRow(const RowShape& shape, std::span<const Source> sources,
                            StoredRow stored, IRowPtr& row) {
  IRowBufferStatePtr state;
  std::span<tagFieldValue> records;
  HRESULT result = MakeRowOf(shape, sources.size(), row, state, records);
  for (size_t i = 0; SUCCEEDED(result) && i < sources.size(); ++i) {
    result = ReadValueInto(sources[i], stored[i], *state, records[i].value);
  }
  if (FAILED(result)) row.Reset();
  return result;
}

void ReadCursor::PoolWhenPooling(const RowShape& shape, IRowPtr& row) {
  if (shape.whole && shape.owner && shape.owner->ObjectPoolingEnabled()) PoolRow(shape, row);
}

HRESULT ReadCursor::MakeRow() {
  state_.Reset();
  ++rowObjectsTaken_;
  featureRow_ = nullptr;
  IRowBufferStatePtr spare;
  const HRESULT taken = TakeSpareRow(row_, spare);
  RETURN_IF_FAILED(taken);
  if (!spare) return MakeRowOf(shape_, sources_->size(), row_, state_, records_);
  if (taken == S_OK) {
    RETURN_IF_FAILED(InitRowObject(*spare, shape_.table, shape_.fields, shape_.indexes));
  }
  RETURN_IF_FAILED(spare->GetValueRecords(&records_));
  if (records_.size() != sources_->size()) return E_UNEXPECTED;
  state_ = std::move(spare);
  return S_OK;
}

HRESULT ReadCursor::MakeRowOf(const RowShape& shape, size_t count, IRowPtr& row,
                              IRowBufferStatePtr& state, std::span<tagFieldValue>& records) {
  RETURN_IF_FAILED(
      CreateRowObject(shape.rowClassId, shape.table, shape.fields, shape.indexes, &row));
  IRowBufferStatePtr made(row);
  if (!made) return E_NOINTERFACE;
  RETURN_IF_FAILED(made->GetValueRecords(&records));
  if (records.size() != count) return E_UNEXPECTED;
  state = std::move(made);
  return S_OK;
}

HRESULT ReadCursor::ReadValueInto(const Source& source, const StoredValue& stored,
                                  IRowBufferState& state, VARIANT& record) {
  if (source.column.shapes && !stored.IsNull()) {
    return state.DeferShape(source.field, source.column.shapes, stored.Bytes());
  }
  return RereadValue(source.column, stored, record);
}

void ReadCursor::LetGoOfRow(IRowPtr& row, IRowBufferStatePtr& state) {
  featureRow_ = nullptr;
  row = std::move(row_);
  state = std::move(state_);
  records_ = {};
  if (!row || !state) {
    row = nullptr;
    state = nullptr;
    return;
  }
  // The two pointers here, and nothing else.
  row->AddRef();
  if (row->Release() == 2) return;
  row = nullptr;
  state = nullptr;
}

HRESULT ReadCursor::TestShape(StoredRow stored, IGeometryPtr& shape) {
  const StoredValue& value = stored[filterSource_];
  if (value.IsNull()) return S_OK;
  IGeometryPtr decoded;
  IKernelGeometryPtr kernel;
  RETURN_IF_FAILED(DecodeCandidate(value.Bytes(), decoded, kernel));
  bool passes = false;
  RETURN_IF_FAILED(filter_->TestShape(decoded, passes));
  if (passes) {
    shape = std::move(decoded);
    passedKernel_ = std::move(kernel);
  } else {
    KeepSpare(std::move(decoded), std::move(kernel));
  }
  return S_OK;
}

HRESULT ReadCursor::DecodeCandidate(std::span<const uint8_t> stored, IGeometryPtr& decoded,
                                    IKernelGeometryPtr& kernel) {
  ShapeCodec& codec = *(*sources_)[filterSource_].column.shapes;
  // A point is decoded straight into the spare, which only the cursor holds. Whatever the codec
  // can't refill so, the general way decodes, and refuses when the stream is damaged.
  const ShapeCodec::PointRefill refill =
      spareShape_ ? codec.RefillOfPoints() : ShapeCodec::PointRefill();
  if (refill) {
    if (!spareKernel_) spareKernel_ = IKernelGeometryPtr(spareShape_.Get());
    if (spareKernel_ && refill(stored, *spareKernel_) == S_OK) {
      decoded = std::move(spareShape_);
      kernel = std::move(spareKernel_);
      return S_OK;
    }
  }
  spareKernel_.Reset();
  return codec.DecodeShapeInto(stored, std::exchange(spareShape_, nullptr), &decoded);
}

void ReadCursor::KeepSpare(IGeometryPtr shape, IKernelGeometryPtr kernel) {
  if (!shape) return;
  // The two pointers here, and nothing else: the filter, a row or the caller may still look at it.
  shape->AddRef();
  if (shape->Release() != (kernel ? 2U : 1U)) return;
  spareShape_ = std::move(shape);
  spareKernel_ = std::move(kernel);
}

void ReadCursor::PlaceShape(VARIANT& value, IGeometryPtr& shape) {
  IGeometryPtr last = std::exchange(placedShape_, shape);
  IKernelGeometryPtr lastKernel = std::exchange(placedKernel_, std::move(passedKernel_));
  IUnknown* const held = value.vt == VT_UNKNOWN ? value.punkVal : nullptr;
  // `last` keeps its object alive, so a record that holds the same address holds that object.
  if (last && held == static_cast<IUnknown*>(last.Get())) {
    value.punkVal = shape.Detach();
    // The record's reference goes; when the two pointers here hold all that are left, no one else
    // looks at it.
    if (held->Release() == (lastKernel ? 2U : 1U)) {
      spareShape_ = std::move(last);
      spareKernel_ = std::move(lastKernel);
    }
    return;
  }
  // Someone put another value into the record, or the row is new.
  Variant replaced = Variant::Adopt(std::exchange(value, Variant(shape).Detach()));
  shape.Reset();
  IGeometryPtr before = ObjectOf<IGeometry>(replaced);
  replaced.Clear();
  KeepSpare(std::move(before), nullptr);
  KeepSpare(std::move(last), std::move(lastKernel));
}

void ReadCursor::PlanReadings() {
  planned_ = true;
  readings_ = {.sources = sources_};
  readings_.quickReads.reserve(sources_->size());
  for (const Source& source : *sources_) {
    // A shape is read when it is asked for, or as the filter tests it, unless it is a point that
    // can be decoded into the one that the row holds.
    if (source.column.shapes) {
      if (const ShapeCodec::PointRefill refill = source.column.shapes->RefillOfPoints()) {
        readings_.pointSource = readings_.quickReads.size();
        readings_.pointRefill = refill;
      }
    }
    readings_.quickReads.push_back(source.column.shapes ? nullptr : QuickReadOf(source.column));
  }
}

void ReadCursor::TakeUpReadings(PlannedReadings& readings) {
  // The readings point into the sources that they were planned for, which they keep alive.
  if (planned_ || readings.sources != sources_) return;
  readings_ = std::move(readings);
  readings = {};
  planned_ = true;
}

PlannedReadings ReadCursor::HandOnReadings() {
  if (!planned_ || readings_.sources != sources_) return {};
  planned_ = false;
  return std::exchange(readings_, {});
}

HRESULT ReadCursor::ReadGenerally(size_t source, StoredValue stored, IGeometryPtr* passedFilter) {
  VARIANT& value = records_[source].value;
  if (passedFilter && *passedFilter && source == filterSource_) {
    PlaceShape(value, *passedFilter);
    return S_OK;
  }
  return ReadValueInto((*sources_)[source], stored, *state_, value);
}

bool ReadCursor::RefillHeldPoint(size_t source, const StoredValue& stored) {
  const VARIANT& record = records_[source].value;
  if (record.vt != VT_UNKNOWN || !record.punkVal) return false;
  if (record.punkVal != heldRecord_ && !TakeUpPoint(record.punkVal)) return false;
  // The record and the pointer here: then no one else can see the point change. A null has no
  // bytes, which no point is stored as, so it goes the general way too.
  if (heldObject_->IsHeldExactly(2) &&
      readings_.pointRefill(stored.Bytes(), *heldKernel_) == S_OK) {
    return true;
  }
  // Let go first, so that the row can still fill the point if it is its own.
  ForgetPoint();
  return false;
}

bool ReadCursor::TakeUpPoint(IUnknown* held) {
  ForgetPoint();
  // The record alone, and the call here: asking for interfaces is spared when others hold it.
  held->AddRef();
  if (held->Release() != 1) return false;
  IKernelGeometryPtr kernel(held);
  const qelt::Unknown* object = qelt::Unknown::Behind(held);
  if (!kernel || !object) return false;
  heldKernel_ = std::move(kernel);
  heldRecord_ = held;
  heldObject_ = object;
  return true;
}

void ReadCursor::ForgetPoint() {
  heldRecord_ = nullptr;
  heldObject_ = nullptr;
  heldKernel_.Reset();
}

[[gnu::hot, gnu::aligned(64)]] HRESULT ReadCursor::Fill(StoredRow stored) {
  return FillRow(stored);
}

HRESULT ReadCursor::FillRow(StoredRow stored) {
  if (filter_) return FillPassing(stored);
  // While the class pools its rows, one handed out may wait on a pending list to be written: it
  // must not turn into the next row meanwhile.
  refilling_ = recycling_ && state_ && !(shape_.owner && shape_.owner->ObjectPoolingEnabled());
  if (refilling_) {
    RETURN_IF_FAILED(RecycleRow());
  } else {
    if (heldRecord_) ForgetPoint();
    RETURN_IF_FAILED(MakeRow());
  }
  return FillValues(stored, nullptr);
}

HRESULT ReadCursor::RecycleRow() {
  if (plainRowOf_ != rowObjectsTaken_) FindPlainRow();
  if (!plainRow_) return state_->Recycle();
  plainRow_->RecycleHeld();
  return S_OK;
}

void ReadCursor::FindPlainRow() {
  plainRowOf_ = rowObjectsTaken_;
  plainRow_ = ImplementationOf<PlainRow>(state_.Get());
}

HRESULT ReadCursor::FillPassing(StoredRow stored) {
  IGeometryPtr shape;
  RETURN_IF_FAILED(TestShape(stored, shape));
  taken_ = shape != nullptr;
  if (!taken_) return S_OK;
  // A row is refilled only without a filter.
  refilling_ = false;
  if (heldRecord_) ForgetPoint();
  const bool pooling = shape_.owner && shape_.owner->ObjectPoolingEnabled();
  RETURN_IF_FAILED(recycling_ && state_ && !pooling ? state_->Recycle() : MakeRow());
  return FillValues(stored, std::addressof(shape));
}

HRESULT ReadCursor::FillValues(StoredRow stored, IGeometryPtr* passedFilter) {
  if (!planned_) PlanReadings();
  const size_t count = readings_.quickReads.size();
  const QuickRead* const quickReads = readings_.quickReads.data();
  tagFieldValue* const records = records_.data();
  for (size_t i = 0; i < count; ++i) {
    const QuickRead quick = quickReads[i];
    if (quick(stored[i], records[i].value)) continue;
    if (i == readings_.pointSource && refilling_ && RefillHeldPoint(i, stored[i])) continue;
    RETURN_IF_FAILED(ReadGenerally(i, stored[i], passedFilter));
  }
  return S_OK;
}

}  // namespace morvath::sqlite
