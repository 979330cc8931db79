#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/components/rows/row.h"
#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/notifications.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/sqlite/result_reader.h"
#include "morvath/storage/sqlite/cursors/planned_readings.h"
#include "morvath/storage/sqlite/schema/column.h"
#include "morvath/storage/sqlite/schema/values.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

/// The row objects that a cursor deals in.
struct RowShape {
  GUID rowClassId = {};
  /// Null for the rows of a query.
  ITablePtr table;
  IFieldsPtr fields;
  RowFieldIndexes indexes;
  /// The class behind `table`, which `table` keeps alive; null for a query.
  FdbClass* owner = nullptr;
  /// Whether the rows are the class's rows as they stand, with every field, as rows that the
  /// class's pool holds must be.
  bool whole = false;

  /// Whether the rows carry every field as the class has them now, and not as they were before
  /// one was added or deleted: only such rows may go into the class's pool or spatial cache.
  bool IsWholeNow() const;
};

/// The base of the module's cursors. It refuses every operation; each kind allows its own.
///
/// A cursor on a class registers with it while it lives, and tells it of each write, before and
/// after, so that the class stamps the row, runs its rules and tells its listeners.
class SqliteCursor : public Implements<FeatureCursorAdapter, ICursorImpl> {
 public:
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, shape_.fields); }
  HRESULT NextRow(IRow** row) override;
  HRESULT UpdateRow(IRow* row) override;
  HRESULT DeleteRow() override;
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override;
  /// Commits the deferred writes, or tells that they were lost, and then tells the class.
  HRESULT Flush() override;
  /// Tells the class that a cursor that writes is open; it hears of its end when it is released.
  HRESULT Start();

  HRESULT InsertRowWithOID(IRowBuffer* buffer) override;
  HRESULT Prepare() override { return S_OK; }
  /// Once the edit operation that it wrote in has ended, a cursor writes no more.
  HRESULT put_ValidationState(qeltCursorValidationState state) override;

  /// Has `pooled`, the object that `owner` pools for the row of `id`, which storage, on the
  /// workspace's connection, no longer holds, leave the pool and say that it is deleted, as a
  /// cursor's deletion of the row has it: within a session, a transaction or a step, or while the
  /// connection's batch is open, it is noted for a rollback that brings the row back.
  static void TellPooledRowDeleted(FdbClass& owner, SqliteWorkspace& workspace, int64_t id,
                                   const IRowPtr& pooled);

 protected:
  /// The refusal of what a cursor does once its class is deleted, or renamed since its statements
  /// were made.
  HRESULT RefuseGone() const;
  SqliteCursor(SqliteWorkspace& workspace, RowShape shape);

  void FinalRelease() override;
  bool HasFeatures() const override { return shape_.table && shape_.indexes.shape >= 0; }
  /// Ends a use of the cursor as its release would: its deferred writes are committed, and its
  /// class hears of its end and forgets it. A cursor that stays to be used again may then begin
  /// another use on `table` with `BeginUse`, as a new cursor would.
  void EndUse();
  void BeginUse(ITable* table);

  Database& Db() const { return workspace_->Db(); }
  SqliteWorkspace& Workspace() const { return *workspace_; }
  static HRESULT RefuseOperation();

  /// Keeps the class's rules running on each write of a buffer or row that the cursor is handed
  /// again: the markers that the write's evaluation set are cleared when it ends. A row that its
  /// own store evaluated before it came here keeps them, for the store to finish. The markers of a
  /// row of another class tell of that class's rules, not of `table`'s: they are set aside for the
  /// write, so that its rules run, and given back to the row when it ends.
  class FreshEvaluation {
   public:
    FreshEvaluation(IUnknown* row, ITable* table) : held_(row), markers_(held_.Get()) {
      Settle();
      if (fresh_ || !markers_ || IsSameObject(ObjectOf(IRowPtr(row), &IRow::get_Table), table)) {
        return;
      }
      setAside_ = {FlagOf(markers_, &IRowInternal::get_CalculationRulesDone),
                   FlagOf(markers_, &IRowInternal::get_ConstraintRulesDone)};
      markers_->put_CalculationRulesDone(VARIANT_FALSE);
      markers_->put_ConstraintRulesDone(VARIANT_FALSE);
      fresh_ = true;
    }
    /// For a row object of ours, which the caller keeps while the write runs: its markers are read
    /// and cleared in place.
    explicit FreshEvaluation(PlainRow& row) : plain_(&row), fresh_(row.NoRulesDone()) {}
    FreshEvaluation(const FreshEvaluation&) = delete;
    FreshEvaluation& operator=(const FreshEvaluation&) = delete;
    ~FreshEvaluation() {
      if (!fresh_) return;
      if (plain_) {
        plain_->ClearRulesDone();
        return;
      }
      markers_->put_CalculationRulesDone(ToVariantBool(setAside_.first));
      markers_->put_ConstraintRulesDone(ToVariantBool(setAside_.second));
    }

   private:
    void Settle() {
      fresh_ = markers_ && !FlagOf(markers_, &IRowInternal::get_CalculationRulesDone) &&
               !FlagOf(markers_, &IRowInternal::get_ConstraintRulesDone);
    }

    /// The reference taken for a row that the caller handed as another interface.
    IRowInternalPtr held_;
    IRowInternal* markers_ = nullptr;
    PlainRow* const plain_ = nullptr;
    bool fresh_ = false;
    /// The markers of a row of another class, given back to it when the write ends.
    std::pair<bool, bool> setAside_;
  };

  /// Runs one write. A deferred one is durable at the next Flush, any other when it returns.
  template <class Work>
  HRESULT Write(bool deferred, Work work) {
    RETURN_IF_FAILED(CheckNothingLost());
    if (deferred) RETURN_IF_FAILED(Db().Defer());
    if (!deferred && Db().InBatch() && !Db().InTransaction()) return WriteWithBatch(work);
    const HRESULT result = work();
    if (FAILED(result)) [[unlikely]] {
      return FailWrite(result);
    }
    // Writes made within the caller's transaction or an edit session are its owner's to commit.
    if (!PendingWritesLost()) pendingBatch_ = Db().OpenBatchNumber();
    return deferred ? S_OK : Commit();
  }
  /// A write made at once while writes are deferred is committed with them, as a step of the
  /// batch: when the commit fails with the batch still open, as when readers of another connection
  /// keep it from the file, the write is taken back, and the deferred writes wait on, so that no
  /// later commit stores what the caller was told was not written.
  template <class Work>
  HRESULT WriteWithBatch(Work work) {
    constexpr std::string_view kWriteStep = "write";
    if (const HRESULT begun = Db().BeginBatchStep(kWriteStep); FAILED(begun)) {
      return FailWrite(begun);
    }
    const HRESULT result = work();
    const HRESULT ended = Db().EndBatchStep(kWriteStep, SUCCEEDED(result));
    if (FAILED(ended) && Db().InBatchStep()) Db().EndBatchStep(kWriteStep, false);
    if (FAILED(result)) return FailWriteAndCommit(result);
    if (FAILED(ended)) return FailWrite(ended);
    pendingBatch_ = 0;
    return S_OK;
  }

  /// Commits the deferred writes, or tells that they were lost.
  HRESULT Commit();
  /// A full spatial cache answers searches in storage's stead, so it must see every write of a
  /// cursor too: `row` was written under `id`, or deleted when `deleted`. A new row is read back,
  /// so that the cache holds a row of its own and not the buffer, which the caller fills again.
  void MirrorInSpatialCache(int64_t id, IRow* row, bool deleted) const {
    if (shape_.owner && SqliteCursor::HasFeatures()) MirrorInFullSpatialCache(id, row, deleted);
  }
  /// While the class pools its rows, the one that it holds for `id` goes stale when the cursor
  /// writes another object for it: it leaves the pool, so that the next fetch reads what storage
  /// now holds.
  void ForgetPooledRow(int64_t id, IRow* written) const {
    if (shape_.owner && shape_.owner->ObjectPoolingEnabled()) ForgetRowInPool(id, written);
  }
  /// While the class pools its rows, the one that it holds for `id`, which the cursor has deleted,
  /// leaves the pool, and says that it is deleted, as the caller may hold it: a store of it is
  /// refused as a deleted row's, not written to no row. Within an edit session it is noted as a
  /// deletion written, which an abort or an undo takes back; within a transaction outside one, a
  /// rollback tells it that storage holds it again.
  void ForgetDeletedRowInPool(int64_t id) const {
    if (shape_.owner && shape_.owner->ObjectPoolingEnabled()) TellPooledRowDeleted(id);
  }
  /// While the class pools its rows, within a transaction, the row written under `id` is read again
  /// by a rollback that takes the write back: the object that the caller holds says what was
  /// written. Within an edit operation whose journal may keep no copies of its own, so is it by the
  /// operation's abort. Outside a transaction, the row that waits in the batch of deferred
  /// writes is read again should a failure lose the batch.
  void NoteWrittenInTransaction(int64_t id) const {
    if (shape_.owner && shape_.owner->ObjectPoolingEnabled()) NoteWrittenInPool(id);
  }
  /// While the class pools its rows, one deleted since the cursor handed it out is gone for the
  /// class, which fetches it no more, though its delete may still wait to be written: a write of
  /// it is refused, as storage refuses it once the delete is there. `written` is the object that
  /// the write is of; the class's own flush writes what waits as it stands.
  HRESULT RefuseRowDeletedInPool(int64_t id, IRow* written) const {
    if (!shape_.owner || !shape_.owner->ObjectPoolingEnabled()) return S_OK;
    return RefuseIfDeletedInPool(id, written);
  }
  /// Empties a full spatial cache, which a write of only some of a row's fields would leave out of
  /// step: until it is filled again, searches go to storage.
  void EmptySpatialCache() const {
    if (shape_.owner && SqliteCursor::HasFeatures()) EmptyFullSpatialCache();
  }
  /// Refuses a write of a cursor that its class has invalidated, or whose class has been deleted,
  /// or renamed since the cursor's statements were made for the table `written`: they name the
  /// table by that name, which a table made since may have.
  HRESULT CheckValid(const String& written) const {
    if (validity_ != qeltCursorValid) [[unlikely]] {
      return RefuseInvalidated();
    }
    if (!shape_.owner) return S_OK;
    const ClassIdentity& identity = shape_.owner->Identity();
    return identity.exists && identity.name == written ? S_OK : RefuseGone();
  }
  /// The class's share of the events of a cursor; null for a query's cursor.
  IInternalCursorEventsManager* Events() const { return events_; }

  RowShape shape_;

 private:
  /// Whether a failure has rolled back the batch that holds writes of this cursor, which the
  /// caller was told were made.
  bool PendingWritesLost() const { return pendingBatch_ != 0 && Db().LostBatch(pendingBatch_); }
  /// Refuses a write once a failure of another writer has undone what the cursor wrote since its
  /// last flush. The refusal tells the loss, and the cursor writes again after it.
  HRESULT CheckNothingLost() { return PendingWritesLost() ? RefuseLostWrites() : S_OK; }
  /// The failure of one of the cursor's own writes, or of its commit. When the failure rolled back
  /// the batch with what the cursor wrote before, it tells that loss too, and so the next write
  /// is not refused for it again.
  HRESULT FailWrite(HRESULT failure);
  /// The same for a write taken back alone, after which the deferred writes are committed as any
  /// other write would have them.
  HRESULT FailWriteAndCommit(HRESULT failure);
  static HRESULT RefuseInvalidated();
  HRESULT RefuseLostWrites();
  /// The rest of the steps above, for a cursor of a class's features or of a class that pools.
  void MirrorInFullSpatialCache(int64_t id, IRow* row, bool deleted) const;
  void ForgetRowInPool(int64_t id, IRow* written) const;
  void TellPooledRowDeleted(int64_t id) const;
  void NoteWrittenInPool(int64_t id) const;
  HRESULT RefuseIfDeletedInPool(int64_t id, IRow* written) const;
  void EmptyFullSpatialCache() const;

  IInternalCursorEventsManager* events_ = nullptr;
  bool registered_ = false;
  bool started_ = false;
  qeltCursorValidationState validity_ = qeltCursorValid;

  const ComPtr<SqliteWorkspace> workspace_;
  /// The number of the batch that holds writes of this cursor that may not be committed yet; 0 when
  /// none does.
  int64_t pendingBatch_ = 0;
};

/// Tests the shapes of the rows that a query found, which the query itself can only narrow down.
class ShapeFilter {
 public:
  virtual ~ShapeFilter() = default;
  virtual HRESULT TestShape(IGeometry* shape, bool& passes) const = 0;
};

/// A cursor that hands out the rows of a query.
class ReadCursor : public SqliteCursor, private FetchGuard {
 public:
  /// A column of the result, and the field that it fills.
  struct Source {
    Column column;
    int32_t field;
  };

  /// The sources are the first columns of the result, in the order of the rows' value records.
  ReadCursor(SqliteWorkspace& workspace, RowShape shape, std::vector<Source> sources,
             bool recycling)
      : ReadCursor(workspace, std::move(shape),
                   std::make_shared<const std::vector<Source>>(std::move(sources)), recycling) {}
  /// The same with sources that others share, as the cursors of one plan do.
  ReadCursor(SqliteWorkspace& workspace, RowShape shape,
             std::shared_ptr<const std::vector<Source>> sources, bool recycling)
      : SqliteCursor(workspace, std::move(shape)),
        sources_(std::move(sources)),
        recycling_(recycling) {
    reader_.GuardFetches(this);
  }

  /// Makes a row of `shape` that holds `stored`, read through `sources`, as a cursor that does not
  /// recycle makes each row that it hands out.
  static HRESULT ReadRow(const RowShape& shape, std::span<const Source> sources, StoredRow stored,
                         IRowPtr& row);
  /// While the class pools its rows, swaps `row`, just read, for the one that the pool holds for
  /// its id, or pools it, as `NextRow` does.
  static void PoolWhenPooling(const RowShape& shape, IRowPtr& row);

  ResultReader& Reader() { return reader_; }
  /// Keeps what the query's bound values point into for as long as the cursor may read.
  void KeepAlive(std::shared_ptr<const void> held) { held_.push_back(std::move(held)); }
  /// Passes over the rows whose shape, the value of `sources[source]`, is null or fails `filter`.
  /// The shape is decoded once, for the test and for the row.
  void FilterShapes(std::shared_ptr<const ShapeFilter> filter, size_t source) {
    filter_ = std::move(filter);
    filterSource_ = source;
  }

  /// While the class pools its rows, a row that it has handed out already is handed out again,
  /// and any other goes into the pool.
  HRESULT NextRow(IRow** row) override;
  /// The row of `NextRow` as a feature. The row that a recycling cursor hands out again is asked
  /// for the interface once.
  HRESULT NextFeature(IFeature** feature) override;

 protected:
  /// The step of `NextRow` and `NextFeature`: `row_` then holds the next row, or on S_FALSE, at the
  /// end of the rows, nothing. A kind of cursor that does more at each step does it here, so that
  /// both hand-outs take the same road.
  virtual HRESULT MoveToNextRow();
  /// Puts the values into the recycled row, or into a new one.
  virtual HRESULT Fill(StoredRow stored);
  /// A row object of the cursor's shape, without a table, to be made the next row in place of a
  /// new one; null for a new one. S_FALSE for a row that took the table back as it stood, which
  /// needs no setting up.
  virtual HRESULT TakeSpareRow(IRowPtr& row, IRowBufferStatePtr& state) {
    row = nullptr;
    state = nullptr;
    return S_OK;
  }
  /// Takes up `readings`, which a cursor of the same sources planned, when the cursor has planned
  /// none yet; leaves them otherwise.
  void TakeUpReadings(PlannedReadings& readings);
  /// The readings that the cursor planned, handed on to a cursor of the same sources; empty when it
  /// planned none.
  PlannedReadings HandOnReadings();
  /// Lets go of the row that was handed out last. `row` and `state` receive it when nobody else
  /// holds it, and stay null otherwise.
  void LetGoOfRow(IRowPtr& row, IRowBufferStatePtr& state);
  /// The state of `row_` while it is an object that the cursor made, or took as a spare; null once
  /// it is another, such as the one that the class's pool holds. Not counted.
  IRowBufferState* OwnRowState() const { return state_; }
  /// Counts the row objects that the cursor has made or taken, so that what was learnt of one is
  /// never taken for another.
  uint64_t RowObjectsTaken() const { return rowObjectsTaken_; }
  bool Recycles() const { return recycling_; }
  /// Forgets all that the cursor read and held in its last use, its query too, as a new cursor of
  /// the same sources would have nothing; what it planned of their readings stays.
  void ForgetLastUse();

  /// The class's name when the reader noted the ids of the rows left.
  String fetchesFrom_;
  /// Declared first, so that it outlives the reader.
  std::vector<std::shared_ptr<const void>> held_;
  ResultReader reader_{Db()};
  /// Never null.
  std::shared_ptr<const std::vector<Source>> sources_;
  /// How the values of the sources are read, planned at the first fill, once the sources are
  /// settled, unless taken up from a cursor of the same sources before. The source whose points are
  /// refilled in place is so only while a recycled row is filled without a filter.
  PlannedReadings readings_;
  bool planned_ = false;
  /// The row that was handed out last.
  IRowPtr row_;
  /// Whether the row that `Fill` was given last passed the filter, and so fills `row_`.
  bool taken_ = true;
  /// Set by a kind of cursor that overrides `MoveToNextRow` or `Fill`: any other takes their steps
  /// inline, with no call of either.
  bool ownSteps_ = false;

 private:
  /// The statement that fetches the rows left by their ids names the table as the class was called
  /// when they were noted: once the class is deleted or renamed, it would read another table, one
  /// made since under that name, and so the rows left end with a refusal.
  void NotingIds() override;
  HRESULT MayFetch() override;

  HRESULT MakeRow();
  /// The step of `MoveToNextRow`, which fills the row through `Fill` when that may be overridden,
  /// and otherwise takes its step inline.
  template <bool kOverridden>
  [[gnu::always_inline]] inline HRESULT StepRows();
  /// The step of `Fill`.
  [[gnu::always_inline]] inline HRESULT FillRow(StoredRow stored);
  /// A new row of `shape` with `count` value records, and its state.
  static HRESULT MakeRowOf(const RowShape& shape, size_t count, IRowPtr& row,
                           IRowBufferStatePtr& state, std::span<tagFieldValue>& records);
  /// Puts the stored value of `source` into its record. A shape is kept as stored, to be decoded
  /// when it is first asked for; the row lets go of the one that it held itself.
  static HRESULT ReadValueInto(const Source& source, const StoredValue& stored,
                               IRowBufferState& state, VARIANT& record);
  /// Swaps `row`, just read, for the one that the pool holds, or pools it. Answers whether it was
  /// swapped. A row of the fields as they were before one was added or deleted is neither.
  static bool PoolRow(const RowShape& shape, IRowPtr& row);
  void Pool();
  /// The decoded shape of a row that passes the filter; null for one that does not.
  HRESULT TestShape(StoredRow stored, IGeometryPtr& shape);
  /// Decodes a candidate's stored shape, into the spare where it can. `kernel`, when it is not
  /// null, reaches the same geometry as `decoded`.
  HRESULT DecodeCandidate(std::span<const uint8_t> stored, IGeometryPtr& decoded,
                          IKernelGeometryPtr& kernel);
  /// Keeps a shape that the filter passed over, or that a recycled row let go of, to be filled
  /// with the next shape tested, unless someone else holds it besides `shape` and `kernel`, which
  /// is null or reaches the same geometry.
  void KeepSpare(IGeometryPtr shape, IKernelGeometryPtr kernel);
  /// Chooses the short way to read each source's values, once the sources are known.
  void PlanReadings();
  /// Puts `shape`, which passed the filter, into the record `value`, and takes the reference that
  /// `shape` holds. The shape that the record held before becomes the spare when no one else holds
  /// it.
  void PlaceShape(VARIANT& value, IGeometryPtr& shape);
  /// Readies the row that is refilled for its next values.
  [[gnu::always_inline]] inline HRESULT RecycleRow();
  [[gnu::noinline]] void FindPlainRow();
  /// The fill of a row of a cursor that filters shapes: only a row whose shape passes is filled.
  [[gnu::noinline]] HRESULT FillPassing(StoredRow stored);
  /// Puts the values into the row that is ready for them. `passedFilter` is null, or holds the
  /// shape that passed the filter.
  [[gnu::always_inline]] inline HRESULT FillValues(StoredRow stored, IGeometryPtr* passedFilter);
  /// Reads the value of `sources_[source]` the general way, or puts in the shape that passed the
  /// filter, which takes its reference. Out of line, so that the fill of a row whose point is
  /// refilled needs no more than it uses.
  [[gnu::noinline]] HRESULT ReadGenerally(size_t source, StoredValue stored,
                                          IGeometryPtr* passedFilter);
  /// Decodes a stored point straight into the point that the recycled row holds, when nobody but
  /// the row holds it. False leaves the value to be read the general way, which also tells a
  /// damaged stream only when the shape is asked for.
  [[gnu::always_inline]] inline bool RefillHeldPoint(size_t source, const StoredValue& stored);
  /// Holds the point behind `held` for refilling, when only the record holds it.
  [[gnu::noinline]] bool TakeUpPoint(IUnknown* held);
  void ForgetPoint();

  const bool recycling_;
  IRowBufferStatePtr state_;
  uint64_t rowObjectsTaken_ = 0;
  /// The plain row behind `state_`, which a recycling cursor recycles inline, or null for a row of
  /// another kind; found for the row object that `rowObjectsTaken_` counted as `plainRowOf_`.
  PlainRow* plainRow_ = nullptr;
  uint64_t plainRowOf_ = 0;
  std::span<tagFieldValue> records_;
  std::shared_ptr<const ShapeFilter> filter_;
  size_t filterSource_ = 0;
  /// A geometry that only this cursor holds, which the next shape tested is decoded into.
  IGeometryPtr spareShape_;
  /// The shape that passed the filter last, which the row may still hold. The cursor holds it so
  /// that a record that still points at it is known to hold it.
  IGeometryPtr placedShape_;
  /// Beside each of the shapes above and the one that passed the filter last: null, or the same
  /// geometry reached for decoding into it. Each counts as one more reference to its geometry.
  IKernelGeometryPtr spareKernel_;
  IKernelGeometryPtr placedKernel_;
  IKernelGeometryPtr passedKernel_;

  bool refilling_ = false;
  /// The point that the row's shape record held as the last row was filled, reached for decoding
  /// into it, the record's pointer to it, and the object behind them, which tells its references.
  /// The first counts, so that the point is known to be the row's alone when it has two.
  IKernelGeometryPtr heldKernel_;
  const IUnknown* heldRecord_ = nullptr;
  const qelt::Unknown* heldObject_ = nullptr;
  /// The row that `feature_` was asked of, while `row_` has held it ever since; null otherwise.
  /// Neither counts: `row_` holds their object.
  const IRow* featureRow_ = nullptr;
  IFeature* feature_ = nullptr;
};

}  // namespace morvath::sqlite
