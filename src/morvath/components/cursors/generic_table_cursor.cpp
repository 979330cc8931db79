// The update and insert cursor that a class hands out unless it wants storage's own.

#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/given_values.h"
#include "morvath/core/rows/rule_markers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// Whether a write must go through the row's own Store, with all that this sets off.
bool NeedsRowObjects(ITable* table) {
  const IWorkspaceEditControlImplPtr control(
      ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace));
  return !FlagOf(IObjectClassInfoPtr(table), &IObjectClassInfo::CanBypassStoreMethod) ||
         FlagOf(control, &IWorkspaceEditControlImpl::GetStoreEventsRequired);
}

/// Writes through the table's row objects where it must, and otherwise through storage's cursor.
class GenericTableCursor final : public Implements<FeatureCursorAdapter, IGenericTableCursorInit> {
 public:
  HRESULT Init(ITable* table, VARIANT_BOOL forUpdate, IQueryFilter* filter,
               VARIANT_BOOL streamlined) override {
    if (!table) return E_POINTER;
    table_ = table;
    buffering_ = !forUpdate && streamlined;
    const ITableWriteImplPtr storage(table);
    if (!storage || NeedsRowObjects(table)) {
      if (buffering_) fromBuffer_ = IBufferedRowCreationPtr(table);
      return forUpdate ? table->Search(filter, VARIANT_FALSE, &search_) : S_OK;
    }
    RETURN_IF_FAILED(forUpdate ? storage->UpdateRowsEx(filter, streamlined, &direct_)
                               : storage->InsertRowsEx(streamlined, &direct_));
    const ICursorInternalPtr internal(direct_);
    return internal ? internal->Prepare() : S_OK;
  }

  HRESULT get_Fields(IFields** fields) override {
    if (ICursor* inner = direct_ ? direct_ : search_) return inner->get_Fields(fields);
    return table_ ? table_->get_Fields(fields) : E_UNEXPECTED;
  }

  // Storage's cursor answers straight: the road through the row objects is out of line, so that
  // passing a row on takes no more than the call.
  HRESULT NextRow(IRow** row) override {
    return direct_ ? direct_->NextRow(row) : NextSearchedRow(row);
  }

  HRESULT UpdateRow(IRow* row) override {
    return direct_ ? direct_->UpdateRow(row) : StoreAsCurrentRow(row);
  }

  HRESULT DeleteRow() override {
    if (direct_) return direct_->DeleteRow();
    if (!current_) return kErrorCursorInvalidOperation;
    RETURN_IF_FAILED(current_->Delete());
    current_.Reset();
    return S_OK;
  }

  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override {
    if (direct_) return direct_->InsertRow(buffer, id);
    ClearOut(id);
    if (!buffer) return E_POINTER;
    if (!table_ || search_) return kErrorCursorInvalidOperation;
    if (VARIANT_BOOL straight = VARIANT_FALSE;
        fromBuffer_ && SUCCEEDED(fromBuffer_->get_CanInsertFromBuffer(buffer, &straight)) &&
        straight) {
      return InsertStraight(buffer, id);
    }

    RETURN_IF_FAILED(RefuseValueForGoneField(buffer));
    IRowPtr row;
    RETURN_IF_FAILED(CreateRow(row));
    HRESULT result = CopyValues(buffer, row, Copying::kNewRow);
    if (SUCCEEDED(result)) CarryRuleMarkers(buffer, row);
    if (SUCCEEDED(result)) result = row->Store();
    if (FAILED(result)) return Discard(row, result);
    const int32_t idField = ValueOf(IClassImplPtr(table_), &IClassImpl::get_OIDFieldIndex, -1);
    return id && idField >= 0 ? row->get_Value(idField, id) : S_OK;
  }

  /// Writes the rows whose insert waited, so that a failure to write them shows here.
  HRESULT Flush() override {
    if (direct_) return direct_->Flush();
    if (straight_) RETURN_IF_FAILED(straight_->Flush());
    if (!deferred_) return S_OK;
    const IDatasetEditImplPtr edits(table_);
    if (!edits) return S_OK;
    RETURN_IF_FAILED(edits->FlushEdits());
    deferred_ = false;
    return S_OK;
  }

 private:
  bool HasFeatures() const override { return Supports<IFeatureClass>(table_); }

  [[gnu::noinline]] HRESULT NextSearchedRow(IRow** row) {
    RETURN_IF_FAILED(ClearOut(row));
    if (!search_) return kErrorCursorInvalidOperation;
    RETURN_IF_FAILED(search_->NextRow(&current_));
    return current_ ? Answer(row, current_) : S_FALSE;
  }

  /// Stores the row fetched last, with the values of `row` when that is another object.
  [[gnu::noinline]] HRESULT StoreAsCurrentRow(IRow* row) {
    if (!row) return E_POINTER;
    if (!current_) return kErrorCursorInvalidOperation;
    if (!IsSameObject(row, current_)) {
      RETURN_IF_FAILED(RefuseValueForGoneField(row));
      // Another object of the current row, such as one fetched earlier, holds values that may be
      // older than those fetched now: of it only the values changed are stored, as storage's update
      // cursor takes them; of any other row, every value that it carries. The rules that ran on
      // the values run no more on their copy.
      const Copying copying =
          StandsForCurrentRow(row) ? Copying::kChangedValues : Copying::kStoredRow;
      RETURN_IF_FAILED(FetchCurrentRowWholeFor(row, copying));
      RETURN_IF_FAILED(CopyValues(row, current_, copying));
      CarryRuleMarkers(row, current_);
    }
    return current_->Store();
  }

  /// A row or buffer of the class made before one of its fields was deleted may carry a value
  /// given to that field, which the class's rows no longer take: it is refused, as a store of it
  /// and storage's cursors refuse it. One of another class may carry fields that this one never
  /// had, which are passed over.
  HRESULT RefuseValueForGoneField(IRowBuffer* given) const {
    const IRowPtr row(given);
    if (!row || !IsSameObject(ObjectOf(row, &IRow::get_Table), table_)) return S_OK;
    const HRESULT checked = RefuseValueForFieldNotIn(ObjectOf(table_, &ITable::get_Fields), row);
    return FAILED(checked) ? checked : S_OK;
  }

  bool StandsForCurrentRow(IRow* row) const {
    return ValueOf(row, &IRow::get_OID, -1) == ValueOf(current_, &IRow::get_OID, -1) &&
           IsSameObject(ObjectOf(row, &IRow::get_Table), table_);
  }

  /// The row is stored in the buffer's place: the rules of the class that ran on a buffer of its
  /// own ran on the values that the row now holds. Those of another class say nothing of this
  /// one's. A new row has run none, and most buffers none either.
  void CarryRuleMarkers(IRowBuffer* buffer, IRow* row) const {
    const IRowInternalPtr markers(buffer);
    if (!markers || (!FlagOf(markers, &IRowInternal::get_CalculationRulesDone) &&
                     !FlagOf(markers, &IRowInternal::get_ConstraintRulesDone))) {
      return;
    }
    if (IsSameObject(ObjectOf(IRowPtr(buffer), &IRow::get_Table), table_)) {
      CopyRuleMarkers(buffer, row);
    }
  }

  enum class Copying { kNewRow, kStoredRow, kChangedValues };

  /// Copies the values that the source carries, or only those changed in it, into the editable
  /// fields of the same names. A new row keeps the global id that it was made with unless the
  /// buffer names one, as storage's insert cursor gives a row a global id unless it was put in the
  /// buffer.
  static HRESULT CopyValues(IRowBuffer* source, IRowBuffer* target, Copying copying) {
    const IFieldsPtr sourceFields = ObjectOf(source, &IRowBuffer::get_Fields);
    const IRowChangeStatePtr changes(copying == Copying::kChangedValues ? source : nullptr);
    return ForEachField(ObjectOf(target, &IRowBuffer::get_Fields), [&](int32_t to, IField* field) {
      const int32_t from = IndexOfField(sourceFields, NameOf(field));
      if (from < 0 || !FlagOf(field, &IField::get_Editable)) return S_OK;
      int32_t state = kFieldChanged;
      if (changes) RETURN_IF_FAILED(changes->get_FieldChangeState(from, &state));
      if (state == kFieldUnchanged) return S_OK;
      Variant value;
      RETURN_IF_FAILED(source->get_Value(from, &value));
      if (value.IsEmpty()) return S_OK;
      const bool namesNoGlobalId =
          ValueOf(field, &IField::get_Type, qeltFieldTypeInteger) == qeltFieldTypeGlobalID &&
          ParseGuid(TextOf(value)).value_or(GUID_NULL) == GUID_NULL;
      if (copying == Copying::kNewRow && namesNoGlobalId) return S_OK;
      return target->put_Value(to, value);
    });
  }

  /// The current row carries the fields that the cursor's filter named. A row handed in its place
  /// may carry values for others, which are stored as storage's update cursor stores them: the
  /// current row is then fetched again whole, keeping what was changed in it, so that its store
  /// writes them and its listeners hear of them.
  HRESULT FetchCurrentRowWholeFor(IRow* given, Copying copying) {
    const IFieldsPtr ownFields =
        ObjectOf(IRowBufferStatePtr(current_), &IRowBufferState::get_RowFields);
    const int32_t* map = nullptr;
    if (const IFieldsSubsetPtr subset{ownFields}) RETURN_IF_FAILED(subset->get_FieldMap(&map));
    if (!map) return S_OK;

    const IRowChangeStatePtr changes(copying == Copying::kChangedValues ? given : nullptr);
    bool wider = false;
    RETURN_IF_FAILED(ForEachField(
        ObjectOf(given, &IRowBuffer::get_Fields), [&](int32_t index, IField* field) -> HRESULT {
          const int32_t own = IndexOfField(ownFields, NameOf(field));
          if (own < 0 || map[own] != -1 || !FlagOf(field, &IField::get_Editable)) return S_OK;
          int32_t state = kFieldChanged;
          if (changes) RETURN_IF_FAILED(changes->get_FieldChangeState(index, &state));
          if (state == kFieldUnchanged) return S_OK;
          Variant value;
          RETURN_IF_FAILED(given->get_Value(index, &value));
          wider = !value.IsEmpty();
          return wider ? kStopLoop : S_OK;
        }));
    if (!wider) return S_OK;
    IRowPtr whole;
    RETURN_IF_FAILED(table_->GetRow(ValueOf(current_, &IRow::get_OID, -1), &whole));
    RETURN_IF_FAILED(CopyValues(current_, whole, Copying::kChangedValues));
    current_ = std::move(whole);
    return S_OK;
  }

  /// With buffering, where the class can, the row's insert waits for the class's next flush, so
  /// that storage gets the row once, as it is stored, rather than blank first.
  HRESULT CreateRow(IRowPtr& row) {
    if (const IDeferredRowCreationPtr deferring{table_}; buffering_ && deferring) {
      const HRESULT created = deferring->CreateRowDeferred(&row);
      if (created == S_OK) deferred_ = true;
      if (created != S_FALSE) return created;
    }
    return table_->CreateRow(&row);
  }

  /// Inserts the buffer through storage's insert cursor, where the row's own store would tell no
  /// one of it and write it so too. The cursor is opened without a flush, as the rows' ids stay
  /// clear of those that wait, and again when the edit operation that it was opened in has ended.
  HRESULT InsertStraight(IRowBuffer* buffer, VARIANT* id) {
    if (!straight_) RETURN_IF_FAILED(OpenStraight());
    const HRESULT inserted = straight_->InsertRow(buffer, id);
    if (inserted != kErrorCursorInvalidOperation) return inserted;
    RETURN_IF_FAILED(OpenStraight());
    return straight_->InsertRow(buffer, id);
  }

  HRESULT OpenStraight() {
    straight_.Reset();
    const ITableImplPtr storage(table_);
    if (!storage) return E_NOINTERFACE;
    ICursorPtr opened;
    RETURN_IF_FAILED(storage->InsertBasic(VARIANT_TRUE, &opened));
    if (const ICursorInternalPtr internal{opened}) RETURN_IF_FAILED(internal->Prepare());
    straight_ = std::move(opened);
    return S_OK;
  }

  /// Takes out the blank row that a failed insert would leave behind.
  HRESULT Discard(IRow* row, HRESULT failure) const {
    if (const ITableWriteImplPtr storage{table_}) storage->RemoveRowEx(row);
    return failure;
  }

  ITablePtr table_;
  /// Storage's cursor, when the row objects can be bypassed.
  ICursorPtr direct_;
  ICursorPtr search_;
  IRowPtr current_;
  /// With buffering, the class that may let new rows go straight from the buffer to storage.
  IBufferedRowCreationPtr fromBuffer_;
  /// Storage's insert cursor for those rows, opened at the first of them.
  ICursorPtr straight_;
  /// An insert cursor that was asked to buffer its rows.
  bool buffering_ = false;
  /// Some rows that this cursor inserted wait for the class's flush.
  bool deferred_ = false;
};

const auto kRegistered = RegisterClass<GenericTableCursor>(kGenericTableCursorClass);

}  // namespace
}  // namespace morvath
