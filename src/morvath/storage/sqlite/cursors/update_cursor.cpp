#include "morvath/storage/sqlite/cursors/update_cursor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "morvath/components/rows/row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/rule_markers.h"
#include "morvath/core/rows/waiting_rows.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/feature.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/platform/com/connection_point.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/storage/sqlite/schema/column.h"
#include "morvath/storage/sqlite/schema/indexes.h"

namespace morvath::sqlite {
namespace {

/// The extent of a feature's shape; null for a row without one.
IEnvelopePtr ExtentOf(IRow* row) {
  const IGeometryPtr shape = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
  return shape ? ObjectOf(shape, &IGeometry::get_Envelope) : nullptr;
}

/// The refusal of a write before a row was fetched, after the last, or after the row was deleted:
/// the code of an operation that the cursor does not allow then, and a description that says why.
HRESULT RefuseWithoutCurrentRow() {
  return FdaCoreUtil::ChainError(kErrorCursorInvalidOperation, ICursor::kId,
                                 u"The cursor has no current row: none was fetched, or it was "
                                 u"deleted.");
}

/// A row of the class made before one of its fields was deleted may carry a value given to that
/// field, which no column of a cursor opened since takes: it is refused, as a store of such a row
/// is. A row of another class may carry fields that this one never had, which are passed over.
HRESULT RefuseValueForGoneFieldOf(const RowShape& shape, IRow& row) {
  FdbClass* const owner = shape.owner;
  if (!owner || ObjectOf(&row, &IRow::get_Fields).Get() == owner->Fields().all.Get()) return S_OK;
  if (!IsSameObject(ObjectOf(&row, &IRow::get_Table), shape.table)) return S_OK;
  const HRESULT checked = RefuseValueForGoneField(*owner, &row);
  return FAILED(checked) ? checked : S_OK;
}

/// Whether the class's event before a write may touch the row: it stamps the row with its editor,
/// or runs its rules on it. Most classes do neither, and the event then does nothing.
bool TouchesRowsBeforeWrite(const FdbClass& owner) {
  return owner.Tracking().enabled || owner.AttributeRules().enabled;
}

/// What the fields of a row count of their descriptions; none when they keep no count.
std::optional<uint64_t> DescriptionCountOf(IFields* fields) {
  const IFieldsChangeCountPtr counted(fields);
  uint64_t count = 0;
  if (!counted || counted->get_DescriptionCount(&count) != S_OK) return std::nullopt;
  return count;
}

/// Whether anyone hears of the writes of the class's cursors. Without listeners, telling of one
/// does nothing.
bool HasCursorListeners(const FdbClass& owner) { return owner.CursorEventsPoint().HasSinks(); }

}  // namespace

HRESULT UpdateCursor::Fill(StoredRow stored) {
  RETURN_IF_FAILED(ReadCursor::Fill(stored));
  if (taken_) currentId_ = reader_.IdOf(stored);
  return S_OK;
}

HRESULT UpdateCursor::TakeSpareRow(IRowPtr& row, IRowBufferStatePtr& state) {
  LentWriter::SpareRow& spare = lent_->spareRow;
  row = nullptr;
  state = nullptr;
  // A cursor of one row, as a store has, leaves that row to the next with what it learnt of its
  // fields, which stands while their count of descriptions stays what it was before it was set up.
  if (RowObjectsTaken() == 1) firstRowDescribedAt_ = DescriptionCountOf(shape_.fields);
  if (!spare.row || spare.rowClassId != shape_.rowClassId || spare.fields != shape_.fields ||
      spare.indexes != shape_.indexes) {
    return S_OK;
  }
  row = std::move(spare.row);
  state = std::move(spare.state);
  // What the last cursor found of the object stands for this one, which the count now names.
  ownRow_ = spare.plain;
  ownRowOf_.reset();
  if (ownRow_) ownRowOf_ = RowObjectsTaken();
  const bool resumed = ownRow_ && firstRowDescribedAt_ &&
                       spare.describedAt == firstRowDescribedAt_ && RowObjectsTaken() == 1 &&
                       ownRow_->ResumeFor(shape_.table) == S_OK;
  spare = {};
  return resumed ? S_FALSE : S_OK;
}

void UpdateCursor::KeepRowForNext() {
  IRowPtr row;
  IRowBufferStatePtr state;
  LetGoOfRow(row, state);
  if (!row) return;
  // As the row's last release would: a class that pools its rows does not count them.
  if (shape_.owner) shape_.owner->RemoveFromObjectPool(row);
  // The next cursor sets the row up again, so a row of ours, not inside another object, need only
  // let go of its table; any other is set up without one.
  PlainRow* const plain = ownRowOf_ == RowObjectsTaken() ? ownRow_ : nullptr;
  std::optional<uint64_t> describedAt;
  if (plain && plain->AsUnknown() == plain->InnerUnknown()) {
    plain->LetGoOfTable();
    if (RowObjectsTaken() == 1) describedAt = firstRowDescribedAt_;
  } else if (FAILED(state->Init(nullptr, -1, shape_.fields))) {
    return;
  }
  lent_->spareRow = {.row = std::move(row),
                     .state = std::move(state),
                     .rowClassId = shape_.rowClassId,
                     .fields = shape_.fields,
                     .indexes = shape_.indexes,
                     .plain = plain,
                     .describedAt = describedAt};
}

void UpdateCursor::WaitAsSpare() {
  // A reference taken and dropped meanwhile ends nothing again; the table may let go of the
  // cursor as its class hears of the end, and it then outlives that only to return.
  spare_ = Spare::kEnding;
  const ComPtr<UpdateCursor> self(this);
  EndUse();
  KeepRowForNext();
  if (PlannedReadings planned = HandOnReadings(); planned.sources) {
    lent_->spareReadings = std::move(planned);
  }
  ForgetLastUse();
  if (Statement ended = reader_.TakeEndedQuery()) lent_->spareQuery = std::move(ended);
  currentId_.reset();
  ownRow_ = nullptr;
  ownRowOf_.reset();
  firstRowDescribedAt_.reset();
  deletesErrors_ = false;
  // While it waits it keeps nothing alive that keeps it.
  shape_.table = nullptr;
  if (spare_ == Spare::kEnding) spare_ = Spare::kWaiting;
}

HRESULT UpdateCursor::MoveToNextRow() {
  currentId_.reset();
  const HRESULT result = ReadCursor::MoveToNextRow();
  if (result == S_FALSE) RETURN_IF_FAILED(Commit());
  return result;
}

bool UpdateCursor::HasMoreRows() {
  reader_.Detach();  // as the write is about to do anyway
  return !reader_.IsExhausted();
}

bool UpdateCursor::PrepareUpdate(bool& readingOn) {
  reader_.StepAhead();
  // Opening the batch ends the query after all when another connection has written since it began.
  readingOn = reader_.IsReading() && reader_.ReadsInOnePass() && UpdateMovesNoRow() &&
              Db().DeferWhileReading() == S_OK && reader_.IsReading();
  return readingOn || HasMoreRows();
}

bool UpdateCursor::WritesNoMovingColumn(bool settled) {
  if (!settled && !SettleMovingColumns()) return false;
  if (movingColumns_->empty()) return true;
  const RowWriter::Values& values = values_.Values();
  return std::ranges::none_of(*movingColumns_,
                              [&](int32_t column) { return writer_.UpdateWrites(values, column); });
}

bool UpdateCursor::SettleMovingColumns() {
  const int64_t schema = Db().LocalSchemaChanges();
  movingColumns_.reset();
  std::vector<bool> moving;
  if (FAILED(FindColumnsThatMoveRows(Db(), writer_.Table(), moving))) return false;
  std::vector<int32_t> columns;
  for (int32_t column = 0; column < std::ssize(moving); ++column) {
    if (moving[column]) columns.push_back(column);
  }
  movingColumns_ = std::move(columns);
  movingColumnsSchema_ = schema;
  return true;
}

bool UpdateCursor::StandsForCurrentId(IRow* row) const {
  return ValueOf(row, &IRow::get_OID, -1) == currentId_ &&
         IsSameObject(ObjectOf(row, &IRow::get_Table), shape_.table);
}

PlainRow* UpdateCursor::OwnRow(IRow* row) {
  IRowBufferState* const state = OwnRowState();
  if (row != row_.Get() || !state) return nullptr;
  if (ownRowOf_ != RowObjectsTaken()) {
    ownRowOf_ = RowObjectsTaken();
    ownRow_ = ImplementationOf<PlainRow>(state);
  }
  // Inside another object, the outer one may answer for the row otherwise.
  return ownRow_ && ownRow_->AsUnknown() == ownRow_->InnerUnknown() ? ownRow_ : nullptr;
}

HRESULT UpdateCursor::ReadChanges(IRow& row, const PlainRow* ours) {
  if (ours) {
    // A changed value that owns nothing is copied from where the row holds it, as its get_Value
    // would copy it; any other is asked for.
    const morvath::RowValues& held = ours->Contents();
    return values_.Take(row, held.Fields(), [&](int32_t field, Variant& value) -> HRESULT {
      if (held.HasField(field) && !held.IsUnwritten(field)) return S_OK;
      const VARIANT* fetched = held.PeekFetched(field);
      if (!fetched || OwnsContent(fetched->vt)) return row.get_Value(field, &value);
      static_cast<VARIANT&>(value) = *fetched;
      return S_OK;
    });
  }
  const IRowChangeStatePtr changes(StandsForCurrentRow(&row) ? &row : nullptr);
  RETURN_IF_FAILED(values_.Read(row, [&](int32_t field) {
    int32_t state = kFieldChanged;
    if (changes) changes->get_FieldChangeState(field, &state);
    return state != kFieldUnchanged;
  }));
  StampColumnsNotGiven();
  return S_OK;
}

void UpdateCursor::StampColumnsNotGiven() {
  FdbClass* const owner = shape_.owner;
  if (!owner) return;
  const ClassEditorTracking& tracking = owner->Tracking();
  if (!tracking.enabled || !tracking.RecordEditorTrackingData()) return;
  const Columns& columns = writer_.Table().columns;
  IFields* const own = owner->Fields().all;
  RowWriter::Values& values = values_.Values();
  // The pre-update event read the same stamp, and would have failed first.
  Variant editor, time;
  if (FAILED(tracking.CursorStamp(false, editor, time))) return;
  tracking.ForEachStamp(false, editor, time, [&](int32_t index, const VARIANT& value) {
    const int32_t column = IndexOfColumn(columns, NameOf(FieldAt(own, index)));
    if (column >= 0 && values[column].IsEmpty()) {
      values[column] = Variant(value);
    }
  });
}

HRESULT UpdateCursor::WholeRowFor(IRow& row, IRowPtr& whole) {
  whole = nullptr;
  FdbClass* const owner = shape_.owner;
  if (!owner || !(owner->Tracking().enabled || owner->AttributeRules().enabled)) return S_OK;
  IFields* const own = owner->Fields().all;
  if (ObjectOf(&row, &IRow::get_Fields).Get() == own || !shape_.IsWholeNow() || !row_ ||
      !IsSameObject(ObjectOf(&row, &IRow::get_Table), shape_.table)) {
    return S_OK;
  }
  const IFieldsPtr fields = ObjectOf(IRowBufferStatePtr(&row), &IRowBufferState::get_RowFields);
  if (!fields || fields.Get() == own) return S_OK;

  const int32_t* carried = nullptr;
  if (const IFieldsSubsetPtr subset{fields}) RETURN_IF_FAILED(subset->get_FieldMap(&carried));
  // As the update would take them: of another object for the current row, the changed values;
  // of any other, all that it carries.
  const IRowChangeStatePtr changes(StandsForCurrentId(&row) ? &row : nullptr);
  const IRowBufferImplPtr unchecked(row_);
  if (!unchecked) return S_OK;
  const int32_t oidIndex = owner->Fields().oid.index;
  RETURN_IF_FAILED(ForEachField(own, [&](int32_t index, IField* field) -> HRESULT {
    if (index == oidIndex) return S_OK;
    const int32_t from = IndexOfField(fields, NameOf(field));
    if (from < 0 || (carried && carried[from] == -1)) return S_OK;
    int32_t state = kFieldChanged;
    if (changes) RETURN_IF_FAILED(changes->get_FieldChangeState(from, &state));
    if (state == kFieldUnchanged) return S_OK;
    Variant value;
    RETURN_IF_FAILED(row.get_Value(from, &value));
    return unchecked->put_InternalValue(index, value);
  }));
  // The rules that ran on the values run no more on their copy.
  CopyRuleMarkers(&row, row_);
  whole = row_;
  return S_OK;
}

HRESULT UpdateCursor::RefuseValueWithoutColumn(IRow& row) const {
  if (!IsSameObject(ObjectOf(&row, &IRow::get_Table), shape_.table)) return S_OK;
  IFields* const fields = values_.MatchedFields();
  std::vector<bool> written(FieldCountOf(fields), false);
  for (int32_t column = 0; column < std::ssize(writer_.Table().columns); ++column) {
    if (const int32_t field = values_.FieldOf(column); field >= 0) written[field] = true;
  }
  const IRowFieldChangesPtr changes(&row);
  return ForEachField(fields, [&](int32_t index, IField* field) -> HRESULT {
    if (written[index]) return S_OK;
    VARIANT_BOOL given = VARIANT_TRUE;
    if (changes) RETURN_IF_FAILED(changes->get_FieldChanged(index, &given));
    return given ? FdaCoreUtil::ChainError(kErrorFieldNotFound, ITable::kId, NameOf(field)) : S_OK;
  });
}

HRESULT UpdateCursor::UpdateWithFieldsNow(IRow& row, int64_t id, bool& written) {
  FdbClass& owner = *shape_.owner;
  RETURN_IF_FAILED(RefuseValueForGoneFieldOf(shape_, row));
  // The query ends, as the write would end it, and the rows left are fetched by their ids.
  HasMoreRows();
  String where = owner.Fields().OidQueryName() + u" = ";
  AppendNumber(where, id);
  const IQueryFilterPtr filter = MakeQueryFilter(where);
  if (!filter) return E_OUTOFMEMORY;
  ICursorPtr now;
  RETURN_IF_FAILED(owner.UpdateBasic(filter, VARIANT_TRUE, &now));
  IRowPtr stored;
  RETURN_IF_FAILED(now->NextRow(&stored));
  if (!stored) return kErrorRowNotFound;
  const IRowBufferImplPtr target(stored);
  if (!target) return E_NOINTERFACE;

  IFields* const fields = owner.Fields().all;
  const int32_t oidIndex = owner.Fields().oid.index;
  // The cursor's own row holds its fields; another object holds its own, maybe some of them.
  const bool ours = &row == row_.Get();
  IFieldsPtr given = shape_.fields;
  const int32_t* carried = nullptr;
  if (!ours) {
    given = ObjectOf(IRowBufferStatePtr(&row), &IRowBufferState::get_RowFields);
    if (!given) given = ObjectOf(&row, &IRow::get_Fields);
    if (const IFieldsSubsetPtr subset{given}) RETURN_IF_FAILED(subset->get_FieldMap(&carried));
  }
  // As the update would take them: of the current row, or another object for it, the changed
  // values; of any other, all that it carries.
  const bool forCurrent = !ours && StandsForCurrentId(&row);
  const IRowChangeStatePtr changes(ours || forCurrent ? &row : nullptr);
  RETURN_IF_FAILED(ForEachField(given, [&](int32_t index, IField* field) -> HRESULT {
    if (carried && carried[index] == -1) return S_OK;
    int32_t state = kFieldChanged;
    if (changes) RETURN_IF_FAILED(changes->get_FieldChangeState(index, &state));
    if (state == kFieldUnchanged) return S_OK;
    const int32_t to = IndexOfField(fields, NameOf(field));
    if (to < 0 || to == oidIndex) return S_OK;
    Variant value;
    RETURN_IF_FAILED(row.get_Value(index, &value));
    return target->put_InternalValue(to, value);
  }));
  // The markers of a row of another class tell of that class's rules, not of this one's.
  if (IsSameObject(ObjectOf(&row, &IRow::get_Table), shape_.table)) CopyRuleMarkers(&row, stored);
  // Once that cursor's writer has written the row, the update stands, whatever a listener of the
  // write answers: the given row is not put back to what its waiting store left.
  UpdateCursor* const nowOurs = ImplementationOf<UpdateCursor>(now);
  const HRESULT updated = Write(false, [&] {
    if (!nowOurs) return now->UpdateRow(stored);
    const HRESULT updated = nowOurs->UpdateWith(*stored, written);
    return FAILED(updated) && !written ? RefuseUpdateOf(*stored, updated) : updated;
  });
  if (written && forCurrent) {
    KeepAsWritten(&row);
  } else if (PlainRow* const own = written ? OwnRow(&row) : nullptr) {
    own->KeepWrittenWhileWaiting();
  }
  return updated;
}

// Inline: every row that a cursor updates takes it.
[[gnu::always_inline]] inline HRESULT UpdateCursor::WriteChanges(IRow& row, const PlainRow* ours,
                                                                 int64_t id) {
  RETURN_IF_FAILED(ReadChanges(row, ours));
  if (values_.LeavesFieldsOut()) RETURN_IF_FAILED(RefuseValueWithoutColumn(row));
  bool readingOn = false;
  const bool more = PrepareUpdate(readingOn);
  return Write(more, [&] {
    const auto update = [&] { return writer_.Update(id, values_.Values()); };
    return readingOn ? reader_.ReadingAcross(writer_.TableKey(), update) : update();
  });
}

HRESULT UpdateCursor::RefuseUpdateOf(IRow& given, HRESULT refusal) {
  KeepWhatWaits(&given);
  return refusal;
}

HRESULT UpdateCursor::UpdateRow(IRow* row) {
  if (!row) return E_POINTER;
  bool written = false;
  const HRESULT updated = UpdateWith(*row, written);
  // A refused row goes back to what its waiting store left, whatever refused it: a later flush
  // would write the refused values, or be refused for them and lose the store that waits. Once the
  // cursor's writer has written the row, it stands as written, whatever a listener answers of it.
  if (FAILED(updated) && !written) [[unlikely]] {
    return RefuseUpdateOf(*row, updated);
  }
  return updated;
}

// Inline: every update takes it.
[[gnu::always_inline]] inline HRESULT UpdateCursor::UpdateWith(IRow& given, bool& written) {
  if (!currentId_) return RefuseWithoutCurrentRow();
  RETURN_IF_FAILED(CheckValid(writer_.Table().name));
  const int64_t id = *currentId_;
  IRow* row = &given;
  RETURN_IF_FAILED(RefuseRowDeletedInPool(id, row));
  // Within a write that may still be refused, as a listener's, the row goes with the write, as one
  // that an insert cursor writes does: the write's step begins first, so that a refusal takes the
  // row back, whether the cursor was opened within the write or before it, and the row whose store
  // waits then goes back to what that store left.
  RETURN_IF_FAILED(RefusableWrite::BeforeCursorWrite(
      shape_.owner, static_cast<IWorkspace*>(&Workspace()), given));
  if (ClassFieldsChanged()) [[unlikely]] {
    FdbClass& owner = *shape_.owner;
    if (owner.Tracking().enabled || owner.AttributeRules().enabled) {
      return UpdateWithFieldsNow(*row, id, written);
    }
  }
  PlainRow* ours = OwnRow(row);
  // The caller's object of the current row holds what is written as its originals; one of another
  // row or class, whose values are written here, still has its own to store.
  IRow* const callers = ours ? nullptr : &given;
  // The cursor's own row has its columns, which storage refuses when one of them is gone.
  if (!ours) RETURN_IF_FAILED(RefuseValueForGoneFieldOf(shape_, *row));
  IRowPtr whole;
  if (!ours) RETURN_IF_FAILED(WholeRowFor(*row, whole));
  if (whole) {
    row = whole.Get();
    ours = OwnRow(row);
  }
  const FreshEvaluation fresh = ours ? FreshEvaluation(*ours) : FreshEvaluation(row, shape_.table);
  // A rule that searches the class writes what waits, the given row too when its last store waits:
  // when a rule or storage then refuses the row, that is taken back.
  HRESULT wrote = S_OK;
  std::optional<RefusableWrite> refusable;
  if (Events() && TouchesRowsBeforeWrite(*shape_.owner)) {
    refusable.emplace(*shape_.owner, &given);
    wrote = Events()->FireOnPreCursorUpdate(row, id);
  }
  if (SUCCEEDED(wrote)) wrote = WriteChanges(*row, ours, id);
  if (refusable) wrote = refusable->End(wrote);
  RETURN_IF_FAILED(wrote);
  written = true;
  // The cursor's own row is a pooled object that the caller may hold, whose store may wait.
  if (callers) [[unlikely]] {
    if (StandsForCurrentId(callers)) KeepAsWritten(callers);
  } else {
    ours->KeepWrittenWhileWaiting();
  }
  ForgetPooledRow(id, row);
  NoteWrittenInTransaction(id);
  if (shape_.whole && StandsForCurrentRow(row)) {
    MirrorInSpatialCache(id, row, false);
  } else {
    EmptySpatialCache();
  }
  return Events() && HasCursorListeners(*shape_.owner) ? Events()->FireOnCursorUpdate(row, id)
                                                       : S_OK;
}

HRESULT UpdateCursor::DeletesErrors(bool& deletes) {
  FdbClass& owner = *shape_.owner;
  deletes = false;
  if (!owner.AttributeRules().enabled) return S_OK;
  if (!deletesErrors_) {
    RETURN_IF_FAILED(owner.ValidationErrors().DeletedByDeleteEvents(deletesErrors_));
  }
  deletes = deletesErrors_;
  return S_OK;
}

HRESULT UpdateCursor::DeleteRow() {
  if (!currentId_) return RefuseWithoutCurrentRow();
  RETURN_IF_FAILED(CheckValid(writer_.Table().name));
  const int64_t id = *currentId_;
  RETURN_IF_FAILED(RefuseRowDeletedInPool(id, row_));
  // As a write of the row does: a refusal of a write within which it is made takes it back, and
  // the row's pooled object, whose store may wait, then says again what that store left.
  RETURN_IF_FAILED(RefusableWrite::BeforeCursorDeletion(
      shape_.owner, static_cast<IWorkspace*>(&Workspace()), id));
  // Only the listeners of the class's cursors hear of the extent: a shape is decoded for nothing
  // else.
  const IEnvelopePtr extent =
      Events() && HasCursorListeners(*shape_.owner) ? ExtentOf(row_) : nullptr;
  const auto erase = [&] { return writer_.Delete(id); };
  bool withErrors = false;
  if (Events()) RETURN_IF_FAILED(DeletesErrors(withErrors));
  if (withErrors) {
    // The event deletes the errors that the rules recorded for the row, which go with it or stay
    // with it: left behind by a deletion that storage refuses, they would be lost. Made at once,
    // the deletion is not put with the deferred writes, where a commit that fails would leave it
    // for a later one to store.
    const auto removeWithErrors = [&] {
      RETURN_IF_FAILED(Events()->FireOnPreCursorDelete(extent, id));
      return erase();
    };
    const bool deferred = HasMoreRows();
    RETURN_IF_FAILED(Write(deferred, [&] {
      return deferred ? Db().AtomicallyDeferred(removeWithErrors)
                      : Db().Atomically(removeWithErrors);
    }));
  } else {
    if (Events()) RETURN_IF_FAILED(Events()->FireOnPreCursorDelete(extent, id));
    RETURN_IF_FAILED(Write(HasMoreRows(), erase));
  }
  ForgetDeletedRowInPool(id);
  MirrorInSpatialCache(id, row_, true);
  currentId_.reset();
  return Events() ? Events()->FireOnCursorDelete(extent, id) : S_OK;
}

}  // namespace morvath::sqlite
