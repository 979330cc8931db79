#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/components/rows/row_values.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/row_messages.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// A row of a plain table, and the base of every other row class.
///
/// A row without a table, as a record set or a query has them, can't be stored and has no
/// read-only fields.
class PlainRow : public Implements<IObject, IRowBufferState, IRowBufferImpl, IRowInternal,
                                   IRowChangeState, IRowFieldChanges, IRowBufferChangeMarks,
                                   IRowSubtypes, IRowSetDelete, IRowMessageSink, IRowHold> {
 public:
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  HRESULT GetCLSID(GUID* classId) override;

  // IRowBuffer, IRow, IObject
  HRESULT get_Value(int32_t index, VARIANT* value) override;
  HRESULT put_Value(int32_t index, const VARIANT& value) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override;
  HRESULT get_OID(int64_t* oid) override;
  HRESULT get_Table(ITable** table) override;
  HRESULT get_Class(IObjectClass** objectClass) override;
  HRESULT Store() override;
  HRESULT Delete() override;

  // IRowBufferState
  HRESULT Init(ITable* table, int32_t oidFieldIndex, IFields* fields) override;
  /// Final, so that `RecycleHeld` does all that it does.
  HRESULT Recycle() final;
  HRESULT get_RowFields(IFields** fields) override;
  HRESULT GetValueRecords(std::span<tagFieldValue>* records) override;
  HRESULT putref_ValueStore(IUnknown* store) override;
  HRESULT DeferShape(int32_t index, IShapeDecoder* decoder,
                     std::span<const uint8_t> stored) override;
  HRESULT CheckValues() override;
  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override;
  HRESULT put_NeedsStore(VARIANT_BOOL needsStore) override;

  // IRowBufferImpl
  HRESULT put_InternalValue(int32_t index, const VARIANT& value) override;
  HRESULT put_InternalObjectID(int64_t oid) override;
  HRESULT put_InternalGlobalID(int32_t index, TextView globalId) override;

  // IRowInternal
  HRESULT NotifyWritten() override;
  HRESULT NotifyDeleted() override;
  HRESULT StoreInternal(VARIANT_BOOL skipRules) override;
  // The rule markers are final, so that `NoRulesDone` and `ClearRulesDone` answer for them.
  HRESULT get_CalculationRulesDone(VARIANT_BOOL* done) final;
  HRESULT put_CalculationRulesDone(VARIANT_BOOL done) final;
  HRESULT get_ConstraintRulesDone(VARIANT_BOOL* done) final;
  HRESULT put_ConstraintRulesDone(VARIANT_BOOL done) final;
  HRESULT BeginWrite() override;
  HRESULT EndWrite() override;
  HRESULT get_CalculationRequired(VARIANT_BOOL* required) override;
  HRESULT put_CalculationRequired(VARIANT_BOOL required) override;
  HRESULT get_ValidationRequired(VARIANT_BOOL* required) override;
  HRESULT put_ValidationRequired(VARIANT_BOOL required) override;
  HRESULT get_HasValidationErrors(VARIANT_BOOL* hasErrors) override;
  HRESULT put_HasValidationErrors(VARIANT_BOOL hasErrors) override;

  // IRowChangeState, IRowFieldChanges, IRowBufferChangeMarks
  HRESULT get_FieldChangeState(int32_t index, int32_t* state) override;
  HRESULT ClearChangeState() override;
  HRESULT get_HasChanges(VARIANT_BOOL* hasChanges) override;
  HRESULT get_FieldChanged(int32_t index, VARIANT_BOOL* changed) override;
  HRESULT get_OriginalValue(int32_t index, VARIANT* value) override;
  HRESULT put_FieldChanged(int32_t index, VARIANT_BOOL changed) override;
  HRESULT put_AllFieldsChanged(VARIANT_BOOL changed) override;

  // IRowSubtypes
  HRESULT get_SubtypeCode(int32_t* code) override;
  HRESULT put_SubtypeCode(int32_t code) override;
  HRESULT InitDefaultValues() override;

  HRESULT DeleteSet(ISet* rows) override;

  // IRowHold
  HRESULT HoldRow(HeldRow* held) override;
  HRESULT PutBackRow(const HeldRow& held) override;
  HRESULT KeepWhatWaits() override;
  HRESULT KeepAsWritten() override;
  HRESULT ForgetWritten() override;
  HRESULT TakeBackDeletion() override;
  HRESULT KeepDeletion() override;

  // For derived classes to react to; a plain row has nothing to do.
  HRESULT OnRowChanged() override { return S_OK; }
  HRESULT OnRowDeleted() override { return S_OK; }

  /// The values and their change marks, as the row's interfaces tell them, for storage that
  /// writes the row.
  const RowValues& Contents() const { return values_; }
  /// Lets go of the table, for storage that keeps the row aside to be set up again with `Init` for
  /// the same table: the row must not keep alive what keeps it. Until then it serves nothing.
  void LetGoOfTable() { table_ = nullptr; }
  /// Takes back the table of a row left aside with `LetGoOfTable`, to serve again for the same
  /// fields and indexes while they describe its values as they did: the values wait to be put in
  /// again, and what the row learnt of its fields stands. S_FALSE, with nothing done, when the row
  /// must be set up with `Init` instead.
  HRESULT ResumeFor(ITable* table);
  /// Does what `Recycle` does, inline, for storage that holds the row and refills it on every row
  /// of a scan.
  void RecycleHeld() {
    values_.Recycle();
    markers_ = {};
    isNew_ = deleted_ = waits_ = false;
  }
  /// Does what `KeepAsWritten` does of a row whose store waits, inline, for storage that writes its
  /// own row object on every row of a scan: most have no store waiting.
  void KeepWrittenWhileWaiting() {
    if (waits_ && !deleted_) [[unlikely]]
      values_.KeepWritten();
  }
  /// Whether neither kind of attribute rule has run on the present values, as the markers' getters
  /// tell, for storage that writes the row.
  bool NoRulesDone() const { return !markers_.calculationDone && !markers_.constraintsDone; }
  /// Clears both markers, as their setters given false do one after the other.
  void ClearRulesDone() {
    if (openWrites_ == 0 && markers_.spent) markers_ = {};
    markers_.calculationDone = markers_.constraintsDone = false;
  }

 protected:
  using RowsByTable = std::vector<std::pair<ITablePtr, ISetPtr>>;

  /// Sorts the rows of a set that are not deleted into one new set for each table.
  static HRESULT GroupByTable(ISet* rows, RowsByTable& groups);

  void FinalRelease() override;
  /// Whether the row answers `IObject`.
  virtual bool IsObject() const { return false; }
  /// Called after each assignment.
  virtual HRESULT OnValueSet(int32_t /*index*/) { return S_OK; }

  /// The pointer by which the row's class knows it.
  IRowPtr Self() { return IRowPtr(AsUnknown()); }
  ITable* Table() const { return table_; }
  RowValues& Values() { return values_; }

 private:
  /// Which kinds of attribute rules have run on the present values.
  struct RuleMarkers {
    bool calculationDone = false;
    bool constraintsDone = false;
    bool spent = false;  // a write has ended, so the next change starts afresh
  };

  // The two ways of `get_Value` that copy more than the bits of a number. They are kept out of
  // line, so that copying a number costs it no saved registers.
  /// The general way, for a value that is not fetched or waits to be decoded.
  [[gnu::noinline]] HRESULT CopyValue(int32_t index, VARIANT* value);
  /// A fetched value that owns a text, an object or an array.
  [[gnu::noinline]] static HRESULT CopyOwned(const VARIANT& held, VARIANT* value);
  HRESULT SetValue(int32_t index, Variant value, bool isDefault = false);
  /// What follows an assignment.
  HRESULT AfterSet(int32_t index);
  RuleMarkers& FreshMarkers();

  /// A row that a deletion takes away, with the rule markers that it had before.
  struct DeletedRow {
    IRowPtr holder;
    PlainRow* row;
    RuleMarkers markers;
  };
  /// The deletions of this thread within one another: how deep they go, and the rows that the
  /// inner ones took, the parts of what the outermost deletes.
  struct DeletionCascade {
    int depth = 0;
    std::vector<DeletedRow> parts;
  };
  static DeletionCascade& Cascade();
  /// After a refused deletion: the rows are not deleted, and the rules of their last store stand
  /// while it waits to be written, as the row itself.
  static void GiveBack(const std::vector<DeletedRow>& rows);
  HRESULT GetStatusFlag(int32_t flag, VARIANT_BOOL* isSet);
  HRESULT PutStatusFlag(int32_t flag, bool set);
  HRESULT ApplyDefault(int32_t index, IField* field, Variant value);
  HRESULT StoreWith(bool notify);
  HRESULT Announce(IRow* self);
  /// `NotifyWritten` for a row written through `writer`, its table's.
  HRESULT NotifyWrittenTo(ITableWriteImpl* writer);

  // The small members come first, beside the interfaces' tables, and the values last: a row of a
  // long batch is cold by the time that a flush gets to it, and asking it its id or its state
  // then costs a line of memory fewer.
  ITablePtr table_;
  int32_t oidIndex_ = -1;
  int32_t openWrites_ = 0;
  RuleMarkers markers_;
  bool isNew_ = false;
  bool deleted_ = false;
  /// Storage kept the row's deletion, which a failed deletion must not give back.
  bool deletionKept_ = false;
  bool announcing_ = false;
  /// The row's class keeps its last store waiting in its pending lists, as the row itself: until
  /// storage has it, whatever the row holds is what will be written.
  bool waits_ = false;
  RowValues values_;
};

/// A row of an object class. It takes the messages of related objects and does nothing with them.
class ObjectRow : public Implements<PlainRow, IRelatedObjectMessageSink> {
 public:
  HRESULT GetCLSID(GUID* classId) override;

  HRESULT OnRelatedChanged(IRelationshipClass*, IObject*) override { return S_OK; }
  HRESULT OnRelatedMoved(IRelationshipClass*, IObject*, ILine*) override { return S_OK; }
  HRESULT OnRelatedSetMoved(IRelationshipClass*, ISet*, ISet*, ILine*) override { return S_OK; }
  HRESULT OnRelatedRotated(IRelationshipClass*, IObject*, IPoint*, double) override { return S_OK; }
  HRESULT OnRelatedSetRotated(IRelationshipClass*, ISet*, ISet*, IPoint*, double) override {
    return S_OK;
  }

 protected:
  bool IsObject() const override { return true; }
};

}  // namespace morvath
