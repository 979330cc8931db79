#include "morvath/storage/sqlite/cursors/insert_cursor.h"

#include <algorithm>
#include <string>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/rows/rule_markers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {
namespace {

bool WasSet(IRowBuffer& buffer, int32_t field) {
  VARIANT_BOOL changed = VARIANT_TRUE;
  if (const IRowFieldChangesPtr changes{&buffer}) changes->get_FieldChanged(field, &changed);
  return changed;
}

/// Whether the value is an object, such as a blob's stream, whose content is read only as the
/// row is written.
bool IsObject(const Variant& value) {
  return value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH || (value.vt & VT_BYREF) != 0;
}

/// Keeps the global id that the buffer's `field` gave in `value`, when it was given one, or when
/// the row keeps its identity; otherwise the row gets a new one. The buffer then holds it too,
/// unless it is `callers`, a row of another table, which keeps its own: S_FALSE then.
HRESULT SettleGlobalIdValue(IRowBuffer& buffer, int32_t field, bool keepIdentity, bool callers,
                            Variant& value, String& settled) {
  const bool hasOne = ParseGuid(TextOf(value)).value_or(GUID{}) != GUID{};
  const bool kept = hasOne && (keepIdentity || WasSet(buffer, field));
  if (!kept) value = GuidToText(NewGuid());
  settled = String(TextOf(value));
  if (field < 0) return S_OK;
  if (callers) return S_FALSE;

  // Not marked as set, it is replaced when the buffer is inserted again.
  const IRowBufferImplPtr internal(&buffer);
  const IRowBufferChangeMarksPtr marks(&buffer);
  if (!internal || !marks) return S_OK;
  // An id that the buffer holds already is not given again: that would be a change of its values,
  // after which the rules that ran on them, as a pending row's store ran them, would run once more.
  if (!kept) {
    const HRESULT put = internal->put_InternalGlobalID(field, settled);
    // A row fetched with some fields may not carry the field, and its copy gets the id all the
    // same.
    if (put == kErrorFieldNotFound) return S_FALSE;
    RETURN_IF_FAILED(put);
  }
  return marks->put_FieldChanged(field, VARIANT_FALSE);
}

/// Whether `fields` has a field for a column of `now` that `before` lacks, or `now` has a column
/// that `before` lacks which each row is given a value for: a global id, or a field that `owner`
/// stamps.
bool CarriesGainedColumn(const Columns& before, const Columns& now, IFields* fields,
                         const FdbClass* owner) {
  const auto stamped = [&](const Column& column) {
    if (!owner || !owner->Tracking().enabled) return false;
    return owner->Tracking().TracksField(IndexOfField(owner->Fields().all, column.name));
  };
  return std::ranges::any_of(now, [&](const Column& column) {
    return IndexOfColumn(before, column.name) < 0 &&
           (column.type == qeltFieldTypeGlobalID || IndexOfField(fields, column.name) >= 0 ||
            stamped(column));
  });
}

/// Whether the buffer is a row of `table`.
bool IsRowOf(IRowBuffer& buffer, ITable* table) {
  const IRowPtr row(&buffer);
  return row && table && IsSameObject(ObjectOf(row, &IRow::get_Table), table);
}

/// Whether the buffer is a row of a table other than `shape`'s, such as one fetched from another
/// class or read into a record set; a buffer of the class's own fields is not, and costs no query.
bool IsRowOfAnother(IRowBuffer& buffer, const RowShape& shape) {
  IFields* const fields = ObjectOf(&buffer, &IRowBuffer::get_Fields).Get();
  if (fields == shape.fields.Get() || (shape.owner && fields == shape.owner->Fields().all)) {
    return false;
  }
  ITable* const table = shape.table;
  const IRowPtr row(&buffer);
  const ITablePtr its = row ? ObjectOf(row, &IRow::get_Table) : nullptr;
  return its && !IsSameObject(its, table);
}

}  // namespace

InsertCursor::InsertCursor(SqliteWorkspace& workspace, RowShape shape, bool buffering,
                           std::unique_ptr<RowWriter> writer, const int64_t* waitingIdsUpTo,
                           WriterMaker writerNow)
    : Implements(workspace, std::move(shape)),
      buffering_(buffering),
      writer_(std::move(writer)),
      waitingIdsUpTo_(waitingIdsUpTo),
      writerNow_(std::move(writerNow)) {
  const Columns& columns = writer_->Table().columns;
  const auto globalId = std::ranges::find(columns, qeltFieldTypeGlobalID, &Column::type);
  if (globalId != columns.end()) globalIdColumn_ = static_cast<int32_t>(globalId - columns.begin());
  globalIdSeenAt_ = Db().LocalSchemaChanges();
}

HRESULT InsertCursor::SettleGlobalId(IRowBuffer& buffer, bool keepIdentity) {
  const int32_t column = globalIdColumn_;
  RETURN_IF_FAILED(
      values_.Read(buffer, [&](int32_t field) { return field == values_.FieldOf(column); }));
  const HRESULT settled =
      SettleGlobalIdValue(buffer, values_.FieldOf(column), keepIdentity, othersRow_,
                          values_.Values()[column], settledGlobalId_);
  globalIdHeldApart_ = settled == S_FALSE;
  return FAILED(settled) ? settled : S_OK;
}

HRESULT InsertCursor::WholeBufferFor(IRowBuffer& buffer, IRowBufferPtr& whole) {
  whole = nullptr;
  FdbClass* const owner = shape_.owner;
  if (!owner || !shape_.table || !(owner->Tracking().enabled || owner->AttributeRules().enabled)) {
    return S_OK;
  }
  IFields* const own = owner->Fields().all;
  // Asked first of the buffer itself, which costs no query for an interface.
  if (ObjectOf(&buffer, &IRowBuffer::get_Fields).Get() == own) return S_OK;
  const IRowBufferStatePtr state(&buffer);
  const IFieldsPtr fields = state ? ObjectOf(state, &IRowBufferState::get_RowFields)
                                  : ObjectOf(&buffer, &IRowBuffer::get_Fields);
  if (!fields || fields.Get() == own) return S_OK;
  // A buffer of another class, or of no class, such as a row of a record set, is marked by that
  // class's rules, and passes over what this one lacks: it is stamped as it is. This class's own
  // rules, where it has any, run on a buffer of its own, which holds the fields that they set and
  // reach, as they do in an edit session; the caller's buffer keeps what it held.
  const bool ofTheClass = IsRowOf(buffer, shape_.table);
  const AttributeRuleSet& rules = owner->AttributeRules();
  if (!ofTheClass && (!rules.enabled || rules.HasNoRules())) return S_OK;
  // A value for a field that the class no longer has is refused, as it is on the other roads.
  if (ofTheClass) RETURN_IF_FAILED(RefuseValueForGoneField(*owner, IRowPtr(&buffer)));

  IRowBufferPtr made;
  RETURN_IF_FAILED(shape_.table->CreateRowBuffer(&made));
  IFieldsPtr madeFields;
  RETURN_IF_FAILED(made->get_Fields(&madeFields));
  std::vector<int32_t> map;
  RETURN_IF_FAILED(FdaCoreUtil::SetupFieldMap(fields, nullptr, madeFields, nullptr, map));
  const IFieldsSubsetPtr subset(fields);
  const int32_t* carried = nullptr;
  if (subset && FAILED(subset->get_FieldMap(&carried))) carried = nullptr;
  if (carried) {
    for (int32_t& from : map) {
      if (from >= 0 && carried[from] == -1) from = -1;
    }
  }
  RETURN_IF_FAILED(FdaCoreUtil::CopyRowBuffer(&buffer, made, map));
  // A field that the buffer does not carry holds nothing, as the buffer itself would insert it: not
  // the default that a new buffer starts with.
  const IRowBufferImplPtr internal(made);
  if (!internal) return E_NOINTERFACE;
  const int32_t oidField = owner->Fields().oid.index;
  for (int32_t index = 0; index < std::ssize(map); ++index) {
    if (map[index] < 0 && index != oidField) {
      RETURN_IF_FAILED(internal->put_InternalValue(index, Variant()));
    }
  }
  // Each copied field is as set, or not, as it was in the buffer.
  const IRowFieldChangesPtr changes(&buffer);
  const IRowBufferChangeMarksPtr marks(made);
  if (!marks) return E_NOINTERFACE;
  RETURN_IF_FAILED(marks->put_AllFieldsChanged(VARIANT_FALSE));
  for (int32_t index = 0; index < std::ssize(map); ++index) {
    if (map[index] < 0) continue;
    VARIANT_BOOL changed = VARIANT_TRUE;
    if (changes) RETURN_IF_FAILED(changes->get_FieldChanged(map[index], &changed));
    RETURN_IF_FAILED(marks->put_FieldChanged(index, changed));
  }
  // The global id settled for the row, which a buffer made before the class had the field lacks.
  const int32_t globalIdField = owner->Fields().globalId.index;
  if (globalIdColumn_ >= 0 && globalIdField >= 0 && !settledGlobalId_.empty()) {
    RETURN_IF_FAILED(internal->put_InternalGlobalID(globalIdField, settledGlobalId_));
    RETURN_IF_FAILED(marks->put_FieldChanged(globalIdField, VARIANT_FALSE));
  }
  // Last, since a value put into the copy starts its rules afresh.
  if (ofTheClass) CopyRuleMarkers(&buffer, made);
  whole = std::move(made);
  return S_OK;
}

HRESULT InsertCursor::StampUncarriedFields(const Columns& columns, RowValues& values) {
  FdbClass* const owner = shape_.owner;
  if (!owner || !Events()) return S_OK;
  const ClassEditorTracking& tracking = owner->Tracking();
  if (!tracking.enabled || !tracking.RecordEditorTrackingData()) return S_OK;
  Variant editor, time;
  RETURN_IF_FAILED(tracking.CursorStamp(true, editor, time));
  IFields* const own = owner->Fields().all;
  tracking.ForEachStamp(true, editor, time, [&](int32_t index, const VARIANT& value) {
    const int32_t column = IndexOfColumn(columns, NameOf(FieldAt(own, index)));
    if (column >= 0 && values.FieldOf(column) < 0) values.Values()[column] = Variant(value);
  });
  return S_OK;
}

HRESULT InsertCursor::TakeColumnsNow(IRowBuffer& buffer, bool keepIdentity, RowWriter*& writer,
                                     RowWriter::Values*& values) {
  IFields* const fields = values_.MatchedFields();
  const int64_t schema = Db().LocalSchemaChanges();
  if (fields != otherFields_.Get() || schema != otherFieldsSeenAt_) {
    columnsNow_.reset();
    otherFields_ = fields;
    otherFieldsSeenAt_ = schema;
    ownsOtherFields_ = IsRowOf(buffer, shape_.table);
    std::unique_ptr<RowWriter> now = writerNow_ ? writerNow_() : nullptr;
    if (now &&
        CarriesGainedColumn(writer_->Table().columns, now->Table().columns, fields, shape_.owner)) {
      columnsNow_ = std::make_unique<LentWriter>(std::move(now));
    }
  }
  // A buffer of this class made before one of its fields was deleted may carry a value for it,
  // which no column takes: it is refused, as a store of such a row is. A buffer of another class
  // may carry fields that this one never had, which are passed over.
  if (ownsOtherFields_ && shape_.owner) {
    const IRowPtr row(&buffer);
    RETURN_IF_FAILED(RefuseValueForGoneField(*shape_.owner, row));
  }
  if (!columnsNow_) return S_OK;

  RowValues& now = columnsNow_->values;
  RETURN_IF_FAILED(now.ReadWhole(buffer));
  const Columns& own = writer_->Table().columns;
  const Columns& columns = columnsNow_->writer->Table().columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    Variant& value = now.Values()[i];
    // What was read for the cursor's own columns, and the ids settled there, hold for them now.
    if (const int32_t ownColumn = IndexOfColumn(own, columns[i].name); ownColumn >= 0) {
      value = values_.Values()[ownColumn];
    } else if (columns[i].type == qeltFieldTypeGlobalID) {
      String settled;
      RETURN_IF_FAILED(SettleGlobalIdValue(buffer, now.FieldOf(static_cast<int32_t>(i)),
                                           keepIdentity, othersRow_, value, settled));
    }
  }
  RETURN_IF_FAILED(StampUncarriedFields(columns, now));
  writer = columnsNow_->writer.get();
  values = &now.Values();
  return S_OK;
}

bool InsertCursor::SettleGainedGlobalId() {
  globalIdSeenAt_ = Db().LocalSchemaChanges();
  gainedGlobalId_ = false;
  if (globalIdColumn_ >= 0 || !writerNow_) return false;
  const std::unique_ptr<RowWriter> now = writerNow_();
  if (!now) return false;
  const Columns& own = writer_->Table().columns;
  gainedGlobalId_ = std::ranges::any_of(now->Table().columns, [&](const Column& column) {
    return column.type == qeltFieldTypeGlobalID && IndexOfColumn(own, column.name) < 0;
  });
  return gainedGlobalId_;
}

bool InsertCursor::NextIdKnown() const {
  const Database& database = Db();
  return nextId_ > 0 && (database.InTransaction() || database.InBatch()) &&
         database.TotalChangedRowCount() == seen_.changedRows &&
         database.TransactionEnds() == seen_.transactionEnds;
}

void InsertCursor::NoteInserted(int64_t id, bool known) {
  const Database& database = Db();
  nextId_ = known ? std::max(nextId_, id + 1) : 0;
  seen_ = {database.TotalChangedRowCount(), database.TransactionEnds()};
}

// Most inserts follow others of the cursor in the same transaction and savepoint, with a higher
// id: the class knows of them already.
void InsertCursor::TellInsertedFrom(int64_t id) {
  FdbClass* const owner = shape_.owner;
  if (!owner) return;
  const Database& database = Db();
  const int64_t ends = database.TransactionEnds();
  const uint64_t savepoint = database.InnermostSavepointMark();
  if (ends == toldInserted_.transactionEnds && savepoint == toldInserted_.savepoint &&
      id >= toldInserted_.lowest) [[likely]] {
    return;
  }
  if (!Workspace().NoteInserted(*owner, id)) return;
  const bool same = ends == toldInserted_.transactionEnds && savepoint == toldInserted_.savepoint;
  toldInserted_ = {ends, savepoint, same ? std::min(toldInserted_.lowest, id) : id};
}

HRESULT InsertCursor::ReserveId(int64_t& id, bool& followsLast) {
  // While this cursor's own inserts are all that changed within the transaction, the next id
  // follows from the last one; otherwise it is read from the table and its sequence.
  followsLast = NextIdKnown();
  if (!followsLast) RETURN_IF_FAILED(NextUnusedId(Db(), writer_->Table(), nextId_));
  if (waitingIdsUpTo_ && *waitingIdsUpTo_ >= nextId_) {
    nextId_ = *waitingIdsUpTo_ + 1;
    followsLast = false;
  }
  id = nextId_;
  return S_OK;
}

HRESULT InsertCursor::IdIsRowId(bool& isRowId) {
  if (!idIsRowId_) {
    // A key declared INTEGER PRIMARY KEY DESC is a column of its own, with an index of its own.
    Statement keyIndexes;
    RETURN_IF_FAILED(
        Db().Prepare("SELECT count(*) FROM pragma_index_list(?) WHERE origin = 'pk'", keyIndexes));
    const std::string table = ToUtf8(writer_->Table().name);
    keyIndexes.BindText(1, table);
    RETURN_IF_FAILED(keyIndexes.Step());
    idIsRowId_ = keyIndexes.Column(0).Integer() == 0;
  }
  isRowId = *idIsRowId_;
  return S_OK;
}

HRESULT InsertCursor::HasTriggers(bool& has) {
  const Database& database = Db();
  const std::pair seen{database.LocalSchemaChanges(), database.TransactionEnds()};
  if (triggersSeenAt_ != seen) {
    Statement triggers;
    RETURN_IF_FAILED(Db().Prepare(
        "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
        "COLLATE NOCASE) OR EXISTS (SELECT 1 FROM sqlite_temp_schema WHERE type = 'trigger' AND "
        "tbl_name = ?1 COLLATE NOCASE)",
        triggers));
    const std::string table = ToUtf8(writer_->Table().name);
    triggers.BindText(1, table);
    RETURN_IF_FAILED(triggers.Step());
    hasTriggers_ = triggers.Column(0).Integer() != 0;
    triggers.Reset();
    triggersSeenAt_ = seen;
  }
  has = hasTriggers_;
  return S_OK;
}

HRESULT InsertCursor::ResolvesConflicts(bool& resolves) {
  const Database& database = Db();
  const int64_t seen = database.LocalSchemaChanges();
  if (conflictsSeenAt_ != seen) {
    Statement conflicts;
    // A foreign key that the connection enforces checks each row at the end of its statement: a
    // row that refers to one after it would pass together and fail alone.
    RETURN_IF_FAILED(Db().Prepare(
        "SELECT EXISTS (SELECT 1 FROM (SELECT sql FROM sqlite_schema WHERE type = 'table' AND name "
        "= ?1 COLLATE NOCASE UNION ALL SELECT sql FROM sqlite_temp_schema WHERE type = 'table' AND "
        "name = ?1 COLLATE NOCASE) WHERE instr(upper(sql), 'CONFLICT') OR instr(upper(sql), "
        "'REFERENCES'))",
        conflicts));
    const std::string table = ToUtf8(writer_->Table().name);
    conflicts.BindText(1, table);
    RETURN_IF_FAILED(conflicts.Step());
    resolvesConflicts_ = conflicts.Column(0).Integer() != 0;
    conflicts.Reset();
    conflictsSeenAt_ = seen;
  }
  resolves = resolvesConflicts_;
  return S_OK;
}

HRESULT NextUnusedId(Database& database, const TableSchema& table, int64_t& id) {
  const std::string highest = "coalesce((SELECT max(" +
                              QuoteName(table.columns[table.idColumn].name) + ") FROM " +
                              QuoteName(table.name) + "), 0)";
  Statement next;
  const bool sequenced = SUCCEEDED(database.Prepare(
      "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), " + highest +
          ") + 1",
      next));
  if (!sequenced) RETURN_IF_FAILED(database.Prepare("SELECT " + highest + " + 1", next));
  const std::string bound = ToUtf8(table.name);
  if (sequenced) next.BindText(1, bound);
  RETURN_IF_FAILED(next.Step());
  // Ids that the connection gave out and could not yet raise the sequence past are not free.
  id = std::max(next.Column(0).Integer(), database.HighestUnraisedId(bound) + 1);
  return S_OK;
}

HRESULT InsertCursor::Insert(IRowBuffer* buffer, bool keepIdentity, int64_t& id) {
  if (!buffer) return E_POINTER;
  RETURN_IF_FAILED(CheckValid(writer_->Table().name));
  // Within a write that may still be refused the insert goes with the write, as one that the class
  // makes at once does: the write's step begins first, so that a refusal takes the row back.
  RETURN_IF_FAILED(shape_.owner
                       ? RefusableWrite::BeforeInsertAtOnce(*shape_.owner)
                       : RefusableWrite::BeginStepsOver(static_cast<IWorkspace*>(&Workspace())));
  if (heldCount_ == kHeldRows) WriteHeld();
  if (!refusals_.empty()) return TellRefusal();
  // What another cursor holds changes the ids that SQLite gives.
  Db().WriteHeldOfOthers(*this);
  const FreshEvaluation fresh(buffer, shape_.table);
  const int32_t idColumn = writer_->Table().idColumn;
  const int32_t idField = shape_.indexes.oid;
  // A row of another table is the caller's, which a later store of it writes: it keeps its own ids,
  // and those settled here go only into what is inserted.
  othersRow_ = IsRowOfAnother(*buffer, shape_);
  // The row's ids are settled first, so that what runs on its insert sees them.
  int64_t reserved = -1;
  bool followsLast = false;
  if (keepIdentity) {
    Variant given;
    if (idField >= 0) buffer->get_Value(idField, &given);
    reserved = given.AsInt64(-1);
  } else if (idColumn >= 0) {
    RETURN_IF_FAILED(ReserveId(reserved, followsLast));
    if (const IRowBufferImplPtr internal{buffer}; internal && !othersRow_) {
      RETURN_IF_FAILED(internal->put_InternalObjectID(reserved));
    }
  }
  if (globalIdColumn_ >= 0) RETURN_IF_FAILED(SettleGlobalId(*buffer, keepIdentity));
  IRowBufferPtr whole;
  RETURN_IF_FAILED(WholeBufferFor(*buffer, whole));
  if (whole) {
    buffer = whole.Get();
    // The copy that the rules run on is the new row, with its id.
    if (othersRow_ && !keepIdentity && idField >= 0) {
      RETURN_IF_FAILED(IRowBufferImplPtr(buffer)->put_InternalObjectID(reserved));
    }
  }
  if (Events()) RETURN_IF_FAILED(Events()->FireOnPreCursorInsert(buffer, reserved));
  RETURN_IF_FAILED(values_.ReadWhole(*buffer));
  if (globalIdColumn_ >= 0 && (values_.FieldOf(globalIdColumn_) < 0 || globalIdHeldApart_)) {
    values_.Values()[globalIdColumn_] = Variant(settledGlobalId_);
  }
  if (idColumn >= 0) {
    Variant& givenId = values_.Values()[idColumn];
    if (!keepIdentity) givenId = reserved;
    if (keepIdentity && givenId.AsInt64(-1) < 0) {
      return FdaCoreUtil::ChainError(kErrorNegativeObjectId, ICursor::kId);
    }
  }
  // SQLite gives a row without an id the one after the table's highest, and the sequence's, by
  // stepping to the table's end where a given id costs a search. That is the reserved id while
  // nothing but this cursor's inserts changed the database since the last of them, the events of
  // this one included.
  if (followsLast && NextIdKnown()) {
    bool isRowId = false;
    RETURN_IF_FAILED(IdIsRowId(isRowId));
    bool held = false;
    if (isRowId) {
      values_.Values()[idColumn].Clear();
      RETURN_IF_FAILED(MayHold(held));
      // Asking may have had the rows held inserted, and one of them refused.
      held = held && refusals_.empty() && NextIdKnown();
    }
    if (held) {
      RETURN_IF_FAILED(Write(true, [&] { return Hold(reserved); }));
      id = reserved;
      NoteInserted(id, true);
      return Events() ? Events()->FireOnCursorInsert(buffer, id) : S_OK;
    }
  }
  // The rows held go in before this one.
  if (heldCount_ > 0) WriteHeld();
  if (!refusals_.empty()) return TellRefusal();
  RowWriter* writer = writer_.get();
  RowWriter::Values* values = &values_.Values();
  // Only a buffer of other fields than the cursor's own, never held, may lack a stamped field.
  if (values_.MatchedFields() != shape_.fields.Get() || GainedGlobalId()) {
    RETURN_IF_FAILED(StampUncarriedFields(writer_->Table().columns, values_));
    RETURN_IF_FAILED(TakeColumnsNow(*buffer, keepIdentity, writer, values));
  }
  bool known = !keepIdentity || NextIdKnown();
  RETURN_IF_FAILED(Write(buffering_, [&] { return writer->Insert(*values, id); }));
  if (idColumn < 0) return Events() ? Events()->FireOnCursorInsert(buffer, id) : S_OK;
  TellInsertedFrom(id);
  // A trigger may have inserted rows of its own with this one, under the id that would follow it:
  // the next id is then read from the table again.
  if (known && (Db().InTransaction() || Db().InBatch())) {
    bool triggered = true;
    known = SUCCEEDED(HasTriggers(triggered)) && !triggered;
  }
  NoteInserted(id, known);
  if (idColumn >= 0) MirrorInSpatialCache(id, nullptr, false);
  return Events() ? Events()->FireOnCursorInsert(buffer, id) : S_OK;
}

HRESULT InsertCursor::MayHold(bool& may) {
  may = false;
  if (!buffering_ || !writer_->InsertsTogether() || HasFeatures()) return S_OK;
  if (!shape_.fields || values_.MatchedFields() != shape_.fields.Get() || GainedGlobalId()) {
    return S_OK;
  }
  if (FdbClass* owner = shape_.owner) {
    const AttributeRuleSet& rules = owner->AttributeRules();
    if (owner->CursorEventsPoint().HasSinks() || (rules.enabled && !rules.HasNoRules()))
      return S_OK;
  }
  // The caller may fill the same object again for its next row before a held row is written.
  if (std::ranges::any_of(values_.Values(), IsObject)) return S_OK;
  bool triggered = true;
  RETURN_IF_FAILED(HasTriggers(triggered));
  if (triggered || togetherRefused_) return S_OK;
  bool conflicts = true;
  RETURN_IF_FAILED(ResolvesConflicts(conflicts));
  if (conflicts) return S_OK;
  // A table of very many columns may have more values than one statement takes.
  const TableUse* use = nullptr;
  IErrorInfoPtr callers;
  GetErrorInfo(0, &callers);
  togetherRefused_ = FAILED(writer_->UseOfInsertTogether(kHeldRows, use));
  SetErrorInfo(0, callers);
  may = !togetherRefused_;
  return S_OK;
}

HRESULT InsertCursor::Hold(int64_t id) {
  if (heldCount_ == 0) {
    const TableUse* use = nullptr;
    RETURN_IF_FAILED(writer_->UseOfInsertTogether(kHeldRows, use));
    if (held_.empty()) held_.assign(kHeldRows, RowWriter::Values(values_.Values().size()));
    Db().Hold(*this, *use);
    firstHeldId_ = id;
  }
  // The values that the slot held last are read into next, reusing their texts' blocks.
  held_[heldCount_++].swap(values_.Values());
  return S_OK;
}

void InsertCursor::WriteHeld() {
  Db().LetGo(*this);
  if (heldCount_ == 0) return;
  IErrorInfoPtr callers;
  GetErrorInfo(0, &callers);
  const std::span rows(held_.data(), std::exchange(heldCount_, 0));
  // Their ids were handed out as the rows were taken.
  if (writer_->Table().idColumn >= 0) {
    writer_->NoteHandedOut(firstHeldId_ + std::ssize(rows) - 1);
    TellInsertedFrom(firstHeldId_);
  }
  if (!WriteHeldTogether(rows)) WriteHeldOneByOne(rows);
  const Database& database = Db();
  seen_ = {database.TotalChangedRowCount(), database.TransactionEnds()};
  SetErrorInfo(0, callers);
}

bool InsertCursor::WriteHeldTogether(std::span<RowWriter::Values> rows) {
  if (rows.size() != kHeldRows) return false;
  const Database& database = Db();
  const int64_t changedBefore = database.TotalChangedRowCount();
  const int64_t endsBefore = database.TransactionEnds();
  int64_t lastId = 0;
  const HRESULT written = writer_->InsertTogether(rows, lastId);
  if (SUCCEEDED(written)) {
    if (lastId == firstHeldId_ + std::ssize(rows) - 1) return true;
    nextId_ = 0;
    KeepRefusal(FdaCoreUtil::ChainError(kErrorDatabaseError, ICursor::kId,
                                        u"Rows were given other ids than the ones handed out."));
    return true;
  }
  // Rows that went in before a later step failed, or that a rollback took along, are not
  // inserted again.
  if (database.TotalChangedRowCount() == changedBefore &&
      database.TransactionEnds() == endsBefore) {
    return false;
  }
  nextId_ = 0;
  KeepRefusal(written);
  return true;
}

void InsertCursor::WriteHeldOneByOne(std::span<RowWriter::Values> rows) {
  const int32_t idColumn = writer_->Table().idColumn;
  Database& database = Db();
  const int64_t endsAtStart = database.TransactionEnds();
  bool refused = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    RowWriter::Values& values = rows[i];
    if (idColumn >= 0) values[idColumn] = firstHeldId_ + static_cast<int64_t>(i);
    const int64_t endsBefore = database.TransactionEnds();
    // Each refusal is described as inserting the row alone describes it, and nothing else.
    SetErrorInfo(0, nullptr);
    int64_t id = 0;
    const HRESULT written = writer_->Insert(values, id);
    if (SUCCEEDED(written)) continue;
    refused = true;
    KeepRefusal(written);
    // The rest went with the transaction.
    if (database.TransactionEnds() != endsBefore) break;
  }
  if (!refused) return;
  // SQLite gives the next row an id after those stored, which a refused last row is not. Its id
  // was handed out all the same, as the row was taken: no other row may get it too.
  nextId_ = 0;
  if (idColumn >= 0 && database.TransactionEnds() == endsAtStart) {
    const int64_t lastHandedOut = firstHeldId_ + std::ssize(rows) - 1;
    EditJournal::RaiseGivenIds(database, {{ToUtf8(writer_->Table().name), lastHandedOut}});
  }
}

void InsertCursor::KeepRefusal(HRESULT code) {
  Refusal refusal{code, nullptr};
  GetErrorInfo(0, &refusal.description);
  refusals_.push_back(std::move(refusal));
}

HRESULT InsertCursor::TellRefusal() {
  const Refusal refusal = std::move(refusals_.front());
  refusals_.pop_front();
  SetErrorInfo(0, refusal.description);
  return refusal.code;
}

HRESULT InsertCursor::Flush() {
  WriteHeld();
  const HRESULT flushed = SqliteCursor::Flush();
  return FAILED(flushed) || refusals_.empty() ? flushed : TellRefusal();
}

void InsertCursor::FinalRelease() {
  WriteHeld();
  SqliteCursor::FinalRelease();
}

HRESULT InsertCursor::InsertRow(IRowBuffer* buffer, VARIANT* id) {
  ClearOut(id);
  int64_t given = 0;
  RETURN_IF_FAILED(Insert(buffer, false, given));
  const TableSchema& table = writer_->Table();
  if (!id || table.idColumn < 0) return S_OK;
  return table.columns[table.idColumn].Has64BitIds() ? Answer(id, given)
                                                     : Answer(id, static_cast<int32_t>(given));
}

HRESULT InsertCursor::InsertRowWithOID(IRowBuffer* buffer) {
  int64_t id = 0;
  return Insert(buffer, true, id);
}

HRESULT InsertCursor::InsertRowPreservingIdentity(IRowBuffer* buffer) {
  return InsertRowWithOID(buffer);
}

}  // namespace morvath::sqlite
