// Edit sessions of a SQLite workspace: one transaction, whose operations can be aborted, undone and
// redone across several classes, checked against a plain model of the rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/edit_session.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/editing/keys_at_stake.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/open_datasets.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/geometries.h"
#include "support/object_listener.h"
#include "support/other_objects.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// The rows of one class as the test expects them: id to value.
using Model = std::map<int64_t, int32_t>;

class EditSession : public testing::Test {
 protected:
  void SetUp() override {
    parcels_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
        kObjectClass);
    IFeatureClassPtr wells;
    Must(workspace_.Features()->CreateFeatureClass(
        u"Wells",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
    wells_ = ITablePtr(wells);
    for (int32_t value : {10, 20, 30}) {
      Create(parcels_, value);
      Create(wells_, value);
    }
    parcelModel_ = wellModel_ = {{1, 10}, {2, 20}, {3, 30}};
    edit_ = workspace_.As<IWorkspaceEdit2>();
  }

  /// Where a well of the value stands, inside the domain of the spatial reference.
  static int32_t XOf(int32_t value) { return value % 180; }
  static int32_t YOf(int32_t value) { return -(value % 90); }
  IPointPtr PointOf(int32_t value) const { return MakePoint(XOf(value), YOf(value), reference_); }

  int64_t Create(ITable* table, int32_t value) {
    IRowPtr row;
    Must(table->CreateRow(&row));
    Must(PutValueNamed(row, u"Value", value));
    if (table == wells_) {
      Must(IFeaturePtr(row)->putref_Shape(PointOf(value)));
    }
    Must(row->Store());
    return ValueOf(row, &IRow::get_OID);
  }

  void Change(ITable* table, int64_t oid, int32_t value) {
    IRowPtr row;
    Must(table->GetRow(oid, &row));
    Must(PutValueNamed(row, u"Value", value));
    if (table == wells_) {
      Must(IFeaturePtr(row)->putref_Shape(PointOf(value)));
    }
    Must(row->Store());
  }

  void Delete(ITable* table, int64_t oid) {
    IRowPtr row;
    Must(table->GetRow(oid, &row));
    Must(row->Delete());
  }

  /// Makes the edits one operation of the session.
  void Operation(const std::function<void()>& edits) {
    ASSERT_OK(edit_->StartEditOperation());
    edits();
    ASSERT_OK(edit_->StopEditOperation());
  }

  /// A class of notes beside the parcels, for triggers to write, with a row of each value.
  ITablePtr CreateNotes(std::initializer_list<int32_t> values) {
    const ITablePtr notes = workspace_.CreateTable(
        u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
        kObjectClass);
    for (const int32_t value : values) Create(notes, value);
    return notes;
  }

  /// Gives the insert cursor a row of the table of the value, a well at its point, and gives the
  /// row's id; a buffered cursor may hold the row until it is flushed or let go.
  int64_t InsertThrough(ICursor* cursor, ITable* table, int32_t value) {
    IRowBufferPtr buffer;
    Must(table->CreateRowBuffer(&buffer));
    Must(PutValueNamed(buffer, u"Value", value));
    if (table == wells_) {
      Must(IFeatureBufferPtr(buffer)->putref_Shape(PointOf(value)));
    }
    Variant id;
    Must(cursor->InsertRow(buffer, &id));
    return id.AsInt64();
  }

  /// Writes the value into the row through an update cursor of its own.
  HRESULT UpdateThroughCursor(ITable* table, int64_t oid, int32_t value) {
    return morvath::UpdateThroughCursor(table, oid, u"Value", Variant(value), nullptr,
                                        VARIANT_FALSE);
  }

  /// Inserts a parcel of the value through an insert cursor, as an operation of its own, and
  /// fetches it afterwards.
  IRowPtr InsertParcelAndFetchIt(int32_t value) {
    int64_t id = 0;
    Operation([&] {
      ICursorPtr insert;
      ASSERT_OK(parcels_->Insert(VARIANT_TRUE, &insert));
      id = InsertThrough(insert, parcels_, value);
      ASSERT_OK(insert->Flush());
    });
    IRowPtr fetched;
    Must(parcels_->GetRow(id, &fetched));
    return fetched;
  }

  /// The rows as the class reads them, during a session too.
  static Model Read(ITable* table) {
    Model rows;
    for (const auto& row : ReadRows(table, u"OBJECTID,Value")) {
      rows[row[0].AsInt64()] = row[1].AsInt32();
    }
    return rows;
  }

  /// Starts the session, and undoes its first operation, which stores parcel 1 as 11: a store of
  /// parcel 2 as 22 outside any operation, which waits in the class until a search writes it, then
  /// forgets the operation, and the session keeps its copies until its next note.
  void ForgetAnUndoneOperation() {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(edit_->UndoEditOperation());
    Change(parcels_, 2, 22);
    EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 22}, {3, 30}}));
    // The store stands once written: no row changed since needs to be kept for a refusal.
    EXPECT_FALSE(static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db().WatchesRows());
    EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
    EXPECT_GT(CopiesOf(1), 0);
  }

  /// How many copies of parcels the session keeps for the operation.
  int64_t CopiesOf(int64_t operation) const {
    int64_t count = -1;
    EXPECT_OK(static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get())
                  .Db()
                  .QueryInteger("SELECT count(*) FROM temp.\"undo:Parcels\" WHERE "
                                "\"undo:operation\" = " +
                                    std::to_string(operation),
                                count));
    return count;
  }

  /// The rows as the session's own connection reads them, with what it has not committed.
  std::string Written(const char* table) const {
    sqlite::Statement rows;
    Must(static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get())
             .Db()
             .Prepare(std::string("SELECT group_concat(OBJECTID || ':' || Value, ' ') FROM "
                                  "(SELECT * FROM ") +
                          table + " ORDER BY OBJECTID)",
                      rows));
    Must(rows.Step());
    return std::string(rows.Column(0).Text());
  }

  /// The rows as another connection sees them, which is what has been committed.
  std::string Stored(const char* table) const {
    return workspace_.PlainSql(std::string("SELECT group_concat(OBJECTID || ':' || Value, ' ') "
                                           "FROM (SELECT * FROM ") +
                               table + " ORDER BY OBJECTID)");
  }

  /// The wells that the spatial index holds, and where.
  std::string Indexed() const {
    return workspace_.PlainSql(
        "SELECT group_concat(id || ':' || minx || ',' || maxy, ' ') FROM "
        "(SELECT * FROM \"Wells$shapes\" ORDER BY id)");
  }

  /// Fills the wells' spatial cache for the whole domain of their spatial reference.
  HRESULT FillTheWellsCache() const {
    return ISpatialCacheManagerImplPtr(wells_)->FillCache(
        MakeEnvelope({-180, -90, 180, 90}, reference_), nullptr);
  }

  /// The wells that a search of the box finds, in the order it hands them out: their ids, each
  /// with its value after a colon when `withValues`.
  std::string WellsFoundIn(const WKSEnvelope& box, bool withValues = false) const {
    ICursorPtr cursor;
    EXPECT_OK(wells_->Search(MakeSpatialFilter(MakeBox(box, reference_), qeltSpatialRelIntersects),
                             VARIANT_FALSE, &cursor));
    std::string ids;
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
      ids += (ids.empty() ? "" : " ") + std::to_string(ValueOf(row, &IRow::get_OID));
      if (withValues) ids += ':' + std::to_string(ValueNamed(row, u"Value").AsInt32());
    }));
    return ids;
  }

  /// The ids of the rows that the session inserted, updated and deleted in the class.
  using ChangedIds = std::array<std::vector<int64_t>, 3>;
  static ChangedIds ChangedIdsOf(ITable* table) {
    IPropertySetPtr idSets;
    Must(IEditSessionChangesPtr(table)->GetChangedRowsFIDs(
        qeltEditDataChangesWithinSession, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, &idSets));
    ChangedIds ids;
    const TextView kinds[] = {u"INSERT", u"UPDATE", u"DELETE"};
    for (size_t i = 0; i < ids.size(); ++i) {
      Must(ReadAll(IFIDSetPtr(ObjectOf<IUnknown>(PropertyOf(idSets, kinds[i]))), ids[i]));
    }
    return ids;
  }

  static std::string Text(const Model& model) {
    std::string text;
    for (const auto& [id, value] : model) {
      if (!text.empty()) text += ' ';
      text += std::to_string(id) + ':' + std::to_string(value);
    }
    return text.empty() ? "NULL" : text;
  }

  static std::string IndexText(const Model& model) {
    std::string text;
    for (const auto& [id, value] : model) {
      if (!text.empty()) text += ' ';
      text += std::to_string(id) + ':' + std::to_string(XOf(value)) + ".0," +
              std::to_string(YOf(value)) + ".0";
    }
    return text.empty() ? "NULL" : text;
  }

  void ExpectStored() const {
    EXPECT_EQ(Stored("Parcels"), Text(parcelModel_));
    EXPECT_EQ(Stored("Wells"), Text(wellModel_));
    EXPECT_EQ(Indexed(), IndexText(wellModel_));
  }

  /// Makes Owners (10, 20, 30), a class the session does not edit, and gives it and the wells a
  /// unique index on their values, so that a searched deletion of either is one statement.
  void MakeUniquelyIndexedOwners(ITablePtr& owners) {
    owners = workspace_.CreateTable(
        u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
        kObjectClass);
    for (int32_t value : {10, 20, 30}) Create(owners, value);
    for (ITable* table : {owners.Get(), wells_.Get()}) {
      ASSERT_OK(table->AddIndex(MakeIndex(
          u"ByValue", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Value")}, true)));
    }
  }

  TempWorkspace workspace_;
  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  ITablePtr parcels_;
  ITablePtr wells_;
  IWorkspaceEdit2Ptr edit_;
  Model parcelModel_;
  Model wellModel_;
};

TEST_F(EditSession, SavesOrDiscardsTheWholeSession) {
  for (const bool save : {false, true}) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited));
    EXPECT_TRUE(FlagOf(IDatasetEditPtr(parcels_), &IDatasetEdit::IsBeingEdited));
    Change(parcels_, 1, 11);
    Delete(wells_, 2);
    const int64_t made = Create(wells_, 40);
    EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 20}, {3, 30}}));
    // Nothing is committed while the session is open.
    ExpectStored();

    ASSERT_OK(edit_->StopEditing(save ? VARIANT_TRUE : VARIANT_FALSE));
    EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited));
    EXPECT_FALSE(FlagOf(IDatasetEditPtr(parcels_), &IDatasetEdit::IsBeingEdited));
    if (save) {
      parcelModel_[1] = 11;
      wellModel_.erase(2);
      wellModel_[made] = 40;
    }
    ExpectStored();
    EXPECT_EQ(Read(parcels_), parcelModel_);
    EXPECT_EQ(Read(wells_), wellModel_);
  }
}

TEST_F(EditSession, UndoesAndRedoesOperationsAcrossClasses) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit2::get_IsInEditOperation));
  Change(parcels_, 1, 11);
  Delete(wells_, 3);
  ASSERT_OK(edit_->StopEditOperation());
  ASSERT_OK(edit_->StartEditOperation());
  const int64_t made = Create(parcels_, 50);
  Change(wells_, 1, 15);
  ASSERT_OK(edit_->StopEditOperation());

  const Model afterBoth{{1, 11}, {2, 20}, {3, 30}, {made, 50}};
  EXPECT_EQ(Read(parcels_), afterBoth);
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 20}, {3, 30}}));
  EXPECT_EQ(Read(wells_), (Model{{1, 10}, {2, 20}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), parcelModel_);
  EXPECT_EQ(Read(wells_), wellModel_);
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasUndos));
  EXPECT_EQ(edit_->UndoEditOperation(), kErrorNothingToUndo);

  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(parcels_), afterBoth);
  EXPECT_EQ(Read(wells_), (Model{{1, 15}, {2, 20}}));
  EXPECT_EQ(edit_->RedoEditOperation(), kErrorNothingToRedo);

  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  parcelModel_ = afterBoth;
  wellModel_ = {{1, 15}, {2, 20}};
  ExpectStored();
}

TEST_F(EditSession, AbortTakesBackOnlyTheOpenOperation) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  const auto hasEdits = [&] { return FlagOf(edit_, &IWorkspaceEdit::HasEdits); };
  ASSERT_OK(edit_->StartEditOperation());
  Change(parcels_, 3, 31);
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_FALSE(hasEdits());
  Operation([&] { Change(parcels_, 2, 21); });
  EXPECT_TRUE(hasEdits());
  ASSERT_OK(edit_->StartEditOperation());
  Change(parcels_, 2, 22);
  Delete(wells_, 1);
  Create(wells_, 70);
  // The rows still pending belong to the operation, and go with it.
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit2::get_IsInEditOperation));
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 21}, {3, 30}}));
  EXPECT_EQ(Read(wells_), wellModel_);
  // The operation before it can still be undone.
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), parcelModel_);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ExpectStored();
}

// A deletion that a search wrote within the operation goes with the abort as one still waiting
// does: the row is in storage again, and its object no longer says it is deleted. A row made within
// the operation is in no storage after it, and stays deleted.
TEST_F(EditSession, AnAbortTakesBackADeletionThatASearchWrote) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  IRowPtr kept;
  ASSERT_OK(parcels_->GetRow(2, &kept));
  IRowPtr made;
  ASSERT_OK(parcels_->CreateRow(&made));
  ASSERT_OK(PutValueNamed(made, u"Value", 40));
  ASSERT_OK(made->Store());
  EXPECT_EQ(Read(parcels_).size(), 4U);  // the search writes the new row
  ASSERT_OK(kept->Delete());
  ASSERT_OK(made->Delete());
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {3, 30}}));  // and now both deletions
  ASSERT_OK(edit_->AbortEditOperation());

  EXPECT_FALSE(isDeleted(kept));
  EXPECT_TRUE(isDeleted(made));
  EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
  TakeErrorText();
  IRowPtr fetched;
  ASSERT_OK(parcels_->GetRow(2, &fetched));
  EXPECT_FALSE(isDeleted(fetched));
  ASSERT_OK(PutValueNamed(kept, u"Value", 22));
  ASSERT_OK(kept->Store());
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 22}, {3, 30}}));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
}

// The same when the pools were emptied within the operation after a search wrote the deletion, as
// a failed searched deletion empties them.
TEST_F(EditSession, AnAbortTakesBackAWrittenDeletionAfterThePoolsWereEmptied) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  IRowPtr kept;
  ASSERT_OK(parcels_->GetRow(2, &kept));
  ASSERT_OK(kept->Delete());
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {3, 30}}));
  EXPECT_TRUE(FAILED(parcels_->DeleteSearchedRows(MakeQueryFilter(u"NoSuchField = 1"))));
  TakeErrorText();
  ASSERT_OK(edit_->AbortEditOperation());

  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(kept), &IRowBufferState::get_IsDeleted));
  ASSERT_OK(PutValueNamed(kept, u"Value", 22));
  EXPECT_OK(kept->Store());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
}

/// Passes every step to the class's own edit-session object, and so tells nothing of what an undo
/// or a redo changed; when `failing`, it fails to take back or redo an operation when told to.
class WrappedEditSession final : public Implements<IClassEditSession> {
 public:
  WrappedEditSession(IClassEditSessionPtr inner, bool failing)
      : inner_(std::move(inner)), failing_(failing) {}

  HRESULT InitEditSession(ITable* table) override { return inner_->InitEditSession(table); }
  HRESULT StartEditing(VARIANT_BOOL undo) override { return inner_->StartEditing(undo); }
  HRESULT StopEditing(VARIANT_BOOL save) override { return inner_->StopEditing(save); }
  HRESULT StartEditOperation() override { return inner_->StartEditOperation(); }
  HRESULT StopEditOperation() override { return inner_->StopEditOperation(); }
  HRESULT AbortEditOperation() override { return Fail(inner_->AbortEditOperation()); }
  HRESULT HasUndos(VARIANT_BOOL* has) override { return inner_->HasUndos(has); }
  HRESULT UndoEditOperation() override { return Fail(inner_->UndoEditOperation()); }
  HRESULT HasRedos(VARIANT_BOOL* has) override { return inner_->HasRedos(has); }
  HRESULT RedoEditOperation() override { return Fail(inner_->RedoEditOperation()); }
  HRESULT DisableUndoRedo() override { return inner_->DisableUndoRedo(); }
  HRESULT EnableUndoRedo() override { return inner_->EnableUndoRedo(); }
  HRESULT FilterOriginalRows(IFIDSet* ids) override { return inner_->FilterOriginalRows(ids); }
  HRESULT KeepLogApart(ITable* log) override { return inner_->KeepLogApart(log); }

 private:
  HRESULT Fail(HRESULT result) const { return failing_ ? E_UNEXPECTED : result; }
  IClassEditSessionPtr inner_;
  bool failing_;
};

// An undo of an operation puts back the rows that it deleted, and their objects no longer say they
// are deleted; its redo takes them away again, and they say so again. A row made in an operation
// undone is in no storage, and says it is deleted until the redo. The same whether the class's
// edit-session object tells which rows the step changed or storage is asked.
TEST_F(EditSession, AnUndoAndARedoLeaveDeletedRowsSayingWhatStorageHolds) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  ClassEditState& state = ImplementationOf<FdbClass>(parcels_.Get())->EditState();
  for (const bool described : {true, false}) {
    SCOPED_TRACE(described ? "described" : "undescribed");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    const IClassEditSessionPtr own = state.session;
    if (!described) state.session = MakeObject<WrappedEditSession>(own, false);
    IRowPtr kept, made;
    Operation([&] {
      ASSERT_OK(parcels_->CreateRow(&made));
      ASSERT_OK(PutValueNamed(made, u"Value", 40));
      ASSERT_OK(made->Store());
    });
    const int64_t madeId = ValueOf(made, &IRow::get_OID);
    Operation([&] {
      ASSERT_OK(parcels_->GetRow(2, &kept));
      ASSERT_OK(kept->Delete());
      ASSERT_OK(made->Delete());
    });
    EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {3, 30}}));

    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 20}, {3, 30}, {madeId, 40}}));
    EXPECT_FALSE(isDeleted(kept));
    EXPECT_FALSE(isDeleted(made));
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_FALSE(isDeleted(kept));
    EXPECT_TRUE(isDeleted(made));
    ASSERT_OK(edit_->RedoEditOperation());
    EXPECT_FALSE(isDeleted(made));
    // Objects fetched before the redo are told as those deleted before are.
    IRowPtr keptAgain, madeAgain;
    ASSERT_OK(parcels_->GetRow(2, &keptAgain));
    ASSERT_OK(parcels_->GetRow(madeId, &madeAgain));
    ASSERT_OK(edit_->RedoEditOperation());
    for (IRow* row : {kept.Get(), made.Get(), keptAgain.Get(), madeAgain.Get()}) {
      EXPECT_TRUE(isDeleted(row));
    }
    ASSERT_OK(PutValueNamed(keptAgain, u"Value", 21));
    EXPECT_EQ(keptAgain->Store(), kErrorObjectIsDeleted);
    TakeErrorText();

    ASSERT_OK(edit_->UndoEditOperation());
    for (IRow* row : {kept.Get(), made.Get(), keptAgain.Get(), madeAgain.Get()}) {
      EXPECT_FALSE(isDeleted(row));
    }
    Operation([&] {
      ASSERT_OK(PutValueNamed(kept, u"Value", 22));
      ASSERT_OK(kept->Store());
      ASSERT_OK(PutValueNamed(made, u"Value", 42));
      ASSERT_OK(made->Store());
    });
    state.session = own;
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30 " + std::to_string(madeId) + ":42");
    ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID > 3"));
    Change(parcels_, 2, 20);
  }
}

// A row made and stored in an operation that an undo takes back is in no storage: it says it is
// deleted, and its store is refused as a deleted row's; the redo brings it back as it was. The
// same whether the class's edit-session object tells which rows the step changed or storage is
// asked, and when the undo of a later operation emptied the pool first.
TEST_F(EditSession, AnUndoOfARowsMakingLeavesItSayingItIsDeleted) {
  ClassEditState& state = ImplementationOf<FdbClass>(parcels_.Get())->EditState();
  for (const bool described : {true, false}) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(std::string(described ? "described" : "undescribed") +
                   (later ? ", after a later operation's undo" : ""));
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      const IClassEditSessionPtr own = state.session;
      if (!described) state.session = MakeObject<WrappedEditSession>(own, false);
      IRowPtr made;
      Operation([&] {
        ASSERT_OK(parcels_->CreateRow(&made));
        ASSERT_OK(PutValueNamed(made, u"Value", 40));
        ASSERT_OK(made->Store());
      });
      const int64_t madeId = ValueOf(made, &IRow::get_OID);
      if (later) {
        Operation([&] { Change(parcels_, 1, 11); });
        ASSERT_OK(edit_->UndoEditOperation());
      }
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
      EXPECT_TRUE(FlagOf(IRowBufferStatePtr(made), &IRowBufferState::get_IsDeleted));
      ASSERT_OK(PutValueNamed(made, u"Value", 41));
      EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
      TakeErrorText();
      ASSERT_OK(edit_->RedoEditOperation());
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(made), &IRowBufferState::get_IsDeleted));
      if (later) {
        ASSERT_OK(edit_->RedoEditOperation());
      }
      state.session = own;
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Stored("Parcels"), std::string(later ? "1:11" : "1:10") + " 2:20 3:30 " +
                                       std::to_string(madeId) + ":40");
      ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID > 3"));
      Change(parcels_, 1, 10);
    }
  }
}

// A row that an insert cursor inserted within an operation, fetched afterwards, is in no storage
// once an undo or a discarded session takes the insert back: it says it is deleted, and its store
// is refused, whether the class's edit-session object tells which rows the undo changed or not.
TEST_F(EditSession, AFetchedRowWhoseInsertIsTakenBackSaysItIsDeleted) {
  ClassEditState& state = ImplementationOf<FdbClass>(parcels_.Get())->EditState();
  enum class TakeBack { kDescribedUndo, kUndescribedUndo, kDiscard };
  for (const TakeBack takeBack :
       {TakeBack::kDescribedUndo, TakeBack::kUndescribedUndo, TakeBack::kDiscard}) {
    SCOPED_TRACE(static_cast<int>(takeBack));
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    const IClassEditSessionPtr own = state.session;
    if (takeBack == TakeBack::kUndescribedUndo) {
      state.session = MakeObject<WrappedEditSession>(own, false);
    }
    const IRowPtr fetched = InsertParcelAndFetchIt(40);
    if (takeBack == TakeBack::kDiscard) {
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    } else {
      ASSERT_OK(edit_->UndoEditOperation());
    }
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(fetched), &IRowBufferState::get_IsDeleted));
    Operation([&] {
      ASSERT_OK(PutValueNamed(fetched, u"Value", 41));
      EXPECT_EQ(fetched->Store(), kErrorObjectIsDeleted);
      TakeErrorText();
    });
    if (takeBack == TakeBack::kUndescribedUndo) state.session = own;
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
  }
}

// A row that a trigger inserted into another class as an insert cursor wrote within an operation,
// fetched afterwards, is in no storage once the operation is aborted or the session discarded: it
// says it is deleted.
TEST_F(EditSession, ARowThatATriggerInsertedIntoAnotherClassSaysItIsDeletedOnceTakenBack) {
  const ITablePtr notes = CreateNotes({});
  workspace_.PlainSql(
      "CREATE TRIGGER NoteInsert AFTER INSERT ON Parcels BEGIN "
      "INSERT INTO Notes (Value) VALUES (NEW.Value); END");
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "discarded session" : "aborted operation");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit_->StartEditOperation());
    ICursorPtr insert;
    ASSERT_OK(parcels_->Insert(VARIANT_FALSE, &insert));
    InsertThrough(insert, parcels_, 40);
    insert.Reset();
    ICursorPtr search;
    ASSERT_OK(notes->Search(MakeQueryFilter(u"Value = 40"), VARIANT_FALSE, &search));
    IRowPtr noted;
    ASSERT_OK(search->NextRow(&noted));
    ASSERT_TRUE(noted);
    if (discard) {
      ASSERT_OK(edit_->StopEditOperation());
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    } else {
      ASSERT_OK(edit_->AbortEditOperation());
    }
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Notes"), "0");
    EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(noted), &IRowBufferState::get_IsDeleted));
    if (!discard) {
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
  }
}

// A trigger fired by an operation's store changes a row of another class, deletes one and inserts
// one. An abort or a discard takes it all back, and the row of that class fetched since says again
// what storage holds.
TEST_F(EditSession, ARowThatATriggerChangedInAnotherClassSaysWhatStorageHoldsOnceTakenBack) {
  const ITablePtr notes = CreateNotes({1, 2});
  workspace_.PlainSql(
      "CREATE TRIGGER NoteStore AFTER UPDATE ON Parcels BEGIN "
      "UPDATE Notes SET Value = NEW.Value WHERE OBJECTID = 1; "
      "DELETE FROM Notes WHERE OBJECTID = 2; "
      "INSERT INTO Notes (Value) VALUES (NEW.Value + 1); END");
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "discarded session" : "aborted operation");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit_->StartEditOperation());
    ASSERT_OK(UpdateThroughCursor(parcels_, 1, 40));
    IRowPtr noted;
    ASSERT_OK(notes->GetRow(1, &noted));
    ASSERT_EQ(ValueNamed(noted, u"Value").AsInt32(), 40);
    if (discard) {
      ASSERT_OK(edit_->StopEditOperation());
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    } else {
      ASSERT_OK(edit_->AbortEditOperation());
    }
    EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
    EXPECT_EQ(Written("Notes"), "1:1 2:2");
    EXPECT_EQ(ValueNamed(noted, u"Value").AsInt32(), 1);
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(noted), &IRowChangeState::get_HasChanges));
    if (!discard) {
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(Stored("Notes"), "1:1 2:2");
  }
}

// An undo or a redo puts the rows back as they were, and fires none of their triggers: the undo of
// a store deletes no row that a trigger of the parcels' deletion would, and the redo of an insert
// writes no second row of the trigger that the insert fired.
TEST_F(EditSession, AnUndoOrARedoFiresNoTriggerOfTheRowsThatItPutsBack) {
  const ITablePtr notes = CreateNotes({1, 2});
  workspace_.PlainSql(
      "CREATE TABLE Log (Value); "
      "CREATE TRIGGER ParcelGone AFTER DELETE ON Parcels BEGIN "
      "DELETE FROM Notes WHERE OBJECTID = OLD.OBJECTID; END; "
      "CREATE TRIGGER ParcelMade AFTER INSERT ON Parcels BEGIN "
      "INSERT INTO Log (Value) VALUES (NEW.Value); END");
  const auto logged = [&] {
    int64_t count = -1;
    EXPECT_OK(static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get())
                  .Db()
                  .QueryInteger("SELECT count(*) FROM Log", count));
    return count;
  };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  EXPECT_EQ(Written("Notes"), "1:1 2:2");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:11 2:20 3:30");
  EXPECT_EQ(Written("Notes"), "1:1 2:2");
  Operation([&] { Create(parcels_, 40); });
  EXPECT_EQ(logged(), 1);
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:11 2:20 3:30 4:40");
  EXPECT_EQ(logged(), 1);
  // The triggers fire again on the session's own writes.
  Operation([&] { Delete(parcels_, 2); });
  EXPECT_EQ(Written("Notes"), "1:1");
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:11 3:30 4:40");
  EXPECT_EQ(Stored("Notes"), "1:1");
}

// What the triggers of the parcels, and the actions of the foreign keys that name them, wrote into
// other tables as an operation's edits were written is undone and redone with them: a note changed,
// one deleted and one made, the rows of a table that no class reads, and the rows that a key
// deletes with their parcel. No action fires as the rows are put back, so the undo of a store
// deletes none of the rows that name the parcel.
TEST_F(EditSession, AnUndoOrARedoTakesBackWhatTriggersAndKeysWroteBeside) {
  CreateNotes({1, 2, 3});
  workspace_.PlainSql(
      "CREATE TABLE Log (Value); "
      "CREATE TABLE Deeds (Parcel REFERENCES Parcels (OBJECTID) ON DELETE CASCADE, Text); "
      "INSERT INTO Deeds VALUES (1, 'a'), (2, 'b'), (2, 'c'), (3, 'd'); "
      "CREATE TRIGGER ParcelChanged AFTER UPDATE ON Parcels BEGIN "
      "INSERT INTO Log (Value) VALUES (NEW.Value); "
      "UPDATE Notes SET Value = NEW.Value WHERE OBJECTID = NEW.OBJECTID; END; "
      "CREATE TRIGGER ParcelGone AFTER DELETE ON Parcels BEGIN "
      "DELETE FROM Notes WHERE OBJECTID = OLD.OBJECTID; END; "
      "CREATE TRIGGER ParcelMade AFTER INSERT ON Parcels BEGIN "
      "INSERT INTO Notes (Value) VALUES (NEW.Value); END");
  sqlite::Database& db = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  ASSERT_OK(db.Execute("PRAGMA foreign_keys = ON"));
  const auto written = [&](const char* sql) {
    sqlite::Statement rows;
    Must(db.Prepare(sql, rows));
    Must(rows.Step());
    return std::string(rows.Column(0).Text());
  };
  const auto logged = [&] { return written("SELECT group_concat(Value, ' ') FROM Log"); };
  const auto deeds = [&] {
    return written(
        "SELECT group_concat(Parcel || Text, ' ') FROM (SELECT * FROM Deeds ORDER BY 1, 2)");
  };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  // The second write of the parcel has its note changed again, of which a copy is kept already:
  // the writer still counts the row that it wrote.
  Operation([&] {
    ASSERT_OK(UpdateThroughCursor(parcels_, 1, 12));
    ASSERT_OK(UpdateThroughCursor(parcels_, 1, 11));
  });
  Operation([&] { Delete(parcels_, 2); });
  Operation([&] { Create(parcels_, 40); });
  const struct {
    const char* notes;
    const char* log;
    const char* deeds;
  } states[] = {
      {"1:1 2:2 3:3", "", "1a 2b 2c 3d"},
      {"1:11 2:2 3:3", "12 11", "1a 2b 2c 3d"},
      {"1:11 3:3", "12 11", "1a 3d"},
      // The new parcel is stored once made, which the trigger of a change logs.
      {"1:11 3:3 4:40", "12 11 40", "1a 3d"},
  };
  const auto expect = [&](size_t state) {
    SCOPED_TRACE(state);
    EXPECT_EQ(Written("Notes"), states[state].notes);
    EXPECT_EQ(logged(), states[state].log);
    EXPECT_EQ(deeds(), states[state].deeds);
  };
  expect(3);
  for (size_t state = 3; state-- > 0;) {
    ASSERT_OK(edit_->UndoEditOperation());
    expect(state);
  }
  for (size_t state = 1; state < 4; ++state) {
    ASSERT_OK(edit_->RedoEditOperation());
    expect(state);
  }
  // An abort takes them back too, and the triggers go on writing beside the session's edits.
  ASSERT_OK(edit_->StartEditOperation());
  Change(parcels_, 3, 33);
  EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {3, 33}, {4, 40}}));
  EXPECT_EQ(Written("Notes"), "1:11 3:33 4:40");
  ASSERT_OK(edit_->AbortEditOperation());
  expect(3);
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:11 3:30");
  EXPECT_EQ(Stored("Notes"), "1:11 3:3");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Value, ' ') FROM Log"), "12 11");
  EXPECT_EQ(
      workspace_.PlainSql(
          "SELECT group_concat(Parcel || Text, ' ') FROM (SELECT * FROM Deeds ORDER BY 1, 2)"),
      "1a 3d");
}

// SQLite keeps a foreign key deferred where it is declared DEFERRABLE INITIALLY DEFERRED, and tells
// it nowhere but in the text that declares it. Each declaration is read as the session reads it,
// and SQLite is asked too: a row that breaks only that key is refused at once, unless the key is
// deferred.
TEST_F(EditSession, ReadsEachForeignKeysDeferralAsSqliteKeepsIt) {
  const struct {
    const char* name;
    const char* columns;
    const char* deferred;  // D or I for each key, in the order declared
  } cases[] = {
      {"deferred", "a REFERENCES P DEFERRABLE INITIALLY DEFERRED", "D"},
      {"initially immediate", "a REFERENCES P DEFERRABLE INITIALLY IMMEDIATE", "I"},
      {"deferrable alone", "a REFERENCES P DEFERRABLE", "I"},
      {"not deferrable, initially deferred", "a REFERENCES P NOT DEFERRABLE INITIALLY DEFERRED",
       "I"},
      {"not deferrable", "a REFERENCES P (Id) NOT DEFERRABLE", "I"},
      {"table constraints",
       "a, b, FOREIGN KEY (a) REFERENCES P (Id) ON DELETE CASCADE "
       "DEFERRABLE INITIALLY DEFERRED, FOREIGN KEY (b) REFERENCES P",
       "DI"},
      {"mixed with columns",
       "a REFERENCES P, b REFERENCES P deferrable initially deferred, "
       "c, CONSTRAINT k FOREIGN KEY (c) REFERENCES [P] MATCH FULL ON UPDATE SET NULL",
       "IDI"},
      {"comments, quotes and texts",
       "a REFERENCES P /* DEFERRABLE INITIALLY DEFERRED */, b REFERENCES P -- INITIALLY DEFERRED\n"
       ", \"DEFERRABLE INITIALLY DEFERRED\" REFERENCES `P`, c DEFAULT 'INITIALLY DEFERRED' "
       "REFERENCES P",
       "IIII"},
      {"keywords as names",
       "deferred initially REFERENCES P CONSTRAINT deferred DEFERRABLE "
       "INITIALLY DEFERRED, immediate deferred REFERENCES P",
       "DI"},
      // A clause of deferral is that of the key declared last before it, in any column.
      {"a clause after the key's column",
       "a REFERENCES P, b INTEGER DEFERRABLE INITIALLY "
       "DEFERRED",
       "D"},
      {"a clause before any key", "a DEFERRABLE INITIALLY DEFERRED, b REFERENCES P", "I"},
      {"the last of two clauses", "a REFERENCES P DEFERRABLE INITIALLY DEFERRED NOT DEFERRABLE",
       "I"},
  };
  sqlite::Database& db = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  ASSERT_OK(db.Execute("CREATE TABLE P (Id INTEGER PRIMARY KEY)"));
  ASSERT_OK(db.Execute("PRAGMA foreign_keys = ON"));
  int round = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string table = "Keys" + std::to_string(round++);
    ASSERT_OK(db.Execute("CREATE TABLE " + table + " (" + each.columns + ")"));
    sqlite::Statement text;
    ASSERT_OK(db.Prepare("SELECT sql FROM sqlite_schema WHERE name = '" + table + "'", text));
    ASSERT_EQ(text.Step(), S_OK);
    const std::vector<bool> read = sqlite::DeferredKeys(text.Column(0).Text());
    text.Reset();
    std::string found;
    for (auto key = read.rbegin(); key != read.rend(); ++key) found += *key ? 'D' : 'I';
    EXPECT_EQ(found, each.deferred);
    // SQLite numbers the keys from the last declared.
    sqlite::Statement keys;
    ASSERT_OK(db.Prepare(
        "SELECT id, \"from\" FROM pragma_foreign_key_list('" + table + "') ORDER BY id DESC",
        keys));
    std::string kept;
    ASSERT_OK(keys.ForEachRow([&] {
      const std::string column(keys.Column(1).Text());
      EXPECT_OK(db.Begin());
      const HRESULT broken =
          db.Execute("INSERT INTO " + table + " (\"" + column + "\") VALUES (99)");
      EXPECT_OK(db.Rollback());
      kept += SUCCEEDED(broken) ? 'D' : 'I';
      return S_OK;
    }));
    EXPECT_EQ(kept, each.deferred);
  }
  ASSERT_OK(db.Execute("PRAGMA foreign_keys = OFF"));
}

// SQLite counts the rows that break a deferred key, or any key while the connection defers them,
// until the transaction ends, and the commit fails unless the count is back at nought. An undo or a
// redo puts rows back with no key acting, and must leave that count as the rows it puts back make
// it: a save then commits exactly when no stored row breaks a key. An undo that no key could follow
// is refused, and leaves the rows as they stand.
TEST_F(EditSession, AnUndoOrARedoLeavesTheKeysToBeCheckedAsTheRowsItPutsBack) {
  enum class Edits {
    kOrphan,           // a claim of an owner that is not there
    kOrphanThenOwner,  // the same, then its owner
    kStoreOfAnOwner,   // a claim of owner 1, then a store of owner 1
    kOwnerGoneBeside,  // a claim of owner 1 deleted, then owner 1, by a statement of the caller's
    kOwnerClaimedBeside,          // owner 2, then a claim of it, by a statement of the caller's
    kOwnerGoneThenClaimedBeside,  // owner 2 made, then deleted, then a claim of it, the same
    kOwnerDeededBeside,           // owner 2, then a deed of it, by a statement of the caller's
    kOrphanWithStoreOfAnOwner,    // a claim of an owner that is not there, and a store of owner 1
  };
  const struct {
    const char* name;
    const char* key;
    const char* beside;  // a table that names one of the two
    bool callerDefers;
    Edits edits;
    const char* moves;  // U for an undo, R for a redo
    bool lastRefused;
    bool saves;
    // As committed, by the save or before the session when it is refused.
    const char* claims;
    const char* owners;
    const char* deeds = nullptr;  // the owners that the deeds name, where there are deeds
  } cases[] = {
      {"deferred: an orphan taken back", "DEFERRABLE INITIALLY DEFERRED", "", false, Edits::kOrphan,
       "U", false, true, "", "1:10"},
      {"deferred: an orphan taken back and made again", "DEFERRABLE INITIALLY DEFERRED", "", false,
       Edits::kOrphan, "UR", false, false, "", "1:10"},
      {"deferred: an owner taken back", "DEFERRABLE INITIALLY DEFERRED", "", false,
       Edits::kOrphanThenOwner, "U", false, false, "", "1:10"},
      {"deferred: an owner taken back and made again", "DEFERRABLE INITIALLY DEFERRED", "", false,
       Edits::kOrphanThenOwner, "UR", false, true, "1:2", "1:10 2:20"},
      {"immediate, deferred by the caller: an orphan taken back", "", "", true, Edits::kOrphan, "U",
       false, true, "", "1:10"},
      {"immediate, deferred by the caller: an owner taken back", "", "", true,
       Edits::kOrphanThenOwner, "U", false, false, "", "1:10"},
      {"immediate, deferred by the caller: a store of an owner taken back", "", "", true,
       Edits::kStoreOfAnOwner, "U", false, true, "1:1", "1:10"},
      // A key acts at stake: the restore goes with the keys off, and what SQLite counts of an
      // immediate key while the caller defers them is given back as of the same.
      {"immediate, deferred by the caller, a cascade of the claims: an orphan taken back", "",
       "CREATE TABLE Stamps (Claim REFERENCES Claims (OBJECTID) ON DELETE CASCADE)", true,
       Edits::kOrphan, "U", false, true, "", "1:10"},
      {"immediate, deferred by the caller, a cascade of the claims: an orphan made again", "",
       "CREATE TABLE Stamps (Claim REFERENCES Claims (OBJECTID) ON DELETE CASCADE)", true,
       Edits::kOrphan, "UR", false, false, "", "1:10"},
      // The cascade names the owners, of which no row is put back.
      {"deferred, a cascade of the owners: an orphan taken back", "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID) ON DELETE CASCADE)", false,
       Edits::kOrphan, "U", false, true, "", "1:10"},
      // No deed names the owner taken back, which leaves its claim to the deferred key.
      {"deferred, a cascade of the owners: an owner taken back", "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID) ON DELETE CASCADE)", false,
       Edits::kOrphanThenOwner, "U", false, false, "", "1:10"},
      {"deferred, a cascade of the claims: an orphan taken back", "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Stamps (Claim REFERENCES Claims (OBJECTID) ON DELETE CASCADE)", false,
       Edits::kOrphan, "U", false, true, "", "1:10"},
      {"deferred, a cascade of the owners: a store of an owner taken back",
       "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID) ON DELETE CASCADE)", false,
       Edits::kStoreOfAnOwner, "U", false, true, "1:1", "1:10"},
      {"immediate: a store of an owner taken back", "", "", false, Edits::kStoreOfAnOwner, "U",
       false, true, "1:1", "1:10"},
      {"restricted: a store of an owner taken back", "ON DELETE RESTRICT", "", false,
       Edits::kStoreOfAnOwner, "U", false, true, "1:1", "1:10"},
      {"immediate: a claim put back without its owner", "", "", false, Edits::kOwnerGoneBeside, "U",
       true, true, "", ""},
      {"deferred: a claim put back without its owner", "DEFERRABLE INITIALLY DEFERRED", "", false,
       Edits::kOwnerGoneBeside, "U", false, false, "", "1:10"},
      {"deferred, a cascade of the claims: a claim put back without its owner",
       "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Stamps (Claim REFERENCES Claims (OBJECTID) ON DELETE CASCADE)", false,
       Edits::kOwnerGoneBeside, "U", false, false, "", "1:10"},
      // The claim that a statement of the caller's made, which names no row put back, is mended.
      {"deferred: an owner put back under a claim made beside", "DEFERRABLE INITIALLY DEFERRED", "",
       false, Edits::kOwnerGoneThenClaimedBeside, "U", false, true, "1:2", "1:10 2:20"},
      {"deferred, a cascade of the owners: an owner taken back from under a claim made beside",
       "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID) ON DELETE CASCADE)", false,
       Edits::kOwnerClaimedBeside, "U", false, false, "", "1:10"},
      // The deeds have no row ids, and are read as SQLite's check reads them.
      {"deferred, without row ids: an owner taken back from under a deed made beside", "",
       "CREATE TABLE Deeds (Owner INTEGER PRIMARY KEY REFERENCES Owners (OBJECTID) DEFERRABLE "
       "INITIALLY DEFERRED) WITHOUT ROWID",
       false, Edits::kOwnerDeededBeside, "U", false, false, "", "1:10"},
      {"deferred, a cascade of the claims: an owner taken back from under a claim made beside",
       "ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED", "", false, Edits::kOwnerClaimedBeside,
       "U", true, true, "1:2", "1:10 2:20"},
      {"immediate: an owner taken back from under a claim", "", "", false,
       Edits::kOwnerClaimedBeside, "U", true, true, "1:2", "1:10 2:20"},
      {"deferred: an owner taken back from under a claim", "DEFERRABLE INITIALLY DEFERRED", "",
       false, Edits::kOwnerClaimedBeside, "U", false, false, "", "1:10"},
      // The rows put back change what the deferred key counts, and are put back with the keys
      // on, the owner in place under the deed's immediate key.
      {"deferred, an immediate key of deeds: an orphan taken back with a store of an owner",
       "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID)); INSERT INTO Deeds VALUES (1)",
       false, Edits::kOrphanWithStoreOfAnOwner, "U", false, true, "", "1:10", "1"},
      {"deferred, an immediate key of deeds: the same taken back and made again",
       "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID)); INSERT INTO Deeds VALUES (1)",
       false, Edits::kOrphanWithStoreOfAnOwner, "UR", false, false, "", "1:10", "1"},
      // The owner's deed, which a trigger wrote, is put back after the owner that it names.
      {"deferred, an immediate key of deeds that owners make: an owner taken back and made again",
       "DEFERRABLE INITIALLY DEFERRED",
       "CREATE TABLE Deeds (Owner REFERENCES Owners (OBJECTID)); CREATE TRIGGER DeedsOfOwners "
       "AFTER INSERT ON Owners BEGIN INSERT INTO Deeds VALUES (NEW.OBJECTID); END",
       false, Edits::kOrphanThenOwner, "UR", false, true, "1:2", "1:10 2:20", "2"},
  };
  int round = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string suffix = std::to_string(round++);
    const std::string owners = "Owners" + suffix;
    const std::string claims = "Claims" + suffix;
    const auto named = [&](std::string sql) {
      for (const auto& [from, to] :
           {std::pair{"Owners", owners}, std::pair{"Claims", claims},
            std::pair{"Deeds", "Deeds" + suffix}, std::pair{"Stamps", "Stamps" + suffix}}) {
        for (size_t at = 0; (at = sql.find(from, at)) != std::string::npos; at += to.size()) {
          sql.replace(at, std::string_view(from).size(), to);
        }
      }
      return sql;
    };
    workspace_.PlainSql(
        named(std::string("CREATE TABLE Owners (OBJECTID INTEGER PRIMARY KEY, Value INTEGER); "
                          "INSERT INTO Owners VALUES (1, 10); "
                          "CREATE TABLE Claims (OBJECTID INTEGER PRIMARY KEY, Value INTEGER "
                          "REFERENCES Owners (OBJECTID) ") +
              each.key + ")" + (*each.beside ? "; " : "") + each.beside));
    const ITablePtr ownerRows = workspace_.OpenTable(FromUtf8(owners));
    const ITablePtr claimRows = workspace_.OpenTable(FromUtf8(claims));
    ASSERT_TRUE(ownerRows && claimRows);
    sqlite::Database& db = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
    ASSERT_OK(db.Execute("PRAGMA foreign_keys = ON"));
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    if (each.callerDefers) {
      ASSERT_OK(db.Execute("PRAGMA defer_foreign_keys = ON"));
    }
    switch (each.edits) {
      case Edits::kOrphan:
        Operation([&] { Create(claimRows, 9); });
        break;
      case Edits::kOrphanThenOwner:
        Operation([&] { Create(claimRows, 2); });
        Operation([&] { Create(ownerRows, 20); });
        break;
      case Edits::kStoreOfAnOwner:
        Operation([&] { Create(claimRows, 1); });
        Operation([&] { Change(ownerRows, 1, 11); });
        break;
      case Edits::kOwnerGoneBeside:
        Operation([&] { Create(claimRows, 1); });
        Operation([&] { Delete(claimRows, 1); });
        ASSERT_OK(workspace_->ExecuteSQL(FromUtf8(named("DELETE FROM Owners"))));
        break;
      case Edits::kOrphanWithStoreOfAnOwner:
        Operation([&] {
          Create(claimRows, 9);
          Change(ownerRows, 1, 11);
        });
        break;
      case Edits::kOwnerGoneThenClaimedBeside:
        Operation([&] { Create(ownerRows, 20); });
        Operation([&] { Delete(ownerRows, 2); });
        ASSERT_OK(workspace_->ExecuteSQL(FromUtf8(named("INSERT INTO Claims (Value) VALUES (2)"))));
        break;
      case Edits::kOwnerDeededBeside:
        Operation([&] { Create(ownerRows, 20); });
        ASSERT_OK(workspace_->ExecuteSQL(FromUtf8(named("INSERT INTO Deeds VALUES (2)"))));
        break;
      case Edits::kOwnerClaimedBeside:
        Operation([&] { Create(ownerRows, 20); });
        ASSERT_OK(workspace_->ExecuteSQL(FromUtf8(named("INSERT INTO Claims (Value) VALUES (2)"))));
        break;
    }
    const std::string_view moves = each.moves;
    for (size_t move = 0; move < moves.size(); ++move) {
      const HRESULT moved =
          moves[move] == 'U' ? edit_->UndoEditOperation() : edit_->RedoEditOperation();
      if (each.lastRefused && move + 1 == moves.size()) {
        const testing::AssertionResult refused = Succeeded(moved);
        EXPECT_FALSE(refused);
        EXPECT_THAT(refused.message(), testing::AnyOf(testing::HasSubstr("foreign key"),
                                                      testing::HasSubstr("FOREIGN KEY")));
      } else {
        ASSERT_OK(moved);
      }
    }
    const testing::AssertionResult saved = Succeeded(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(static_cast<bool>(saved), each.saves);
    if (!saved) {
      EXPECT_THAT(saved.message(), testing::HasSubstr("FOREIGN KEY constraint failed"));
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    }
    const auto stored = [&](const char* table) {
      const std::string rows = Stored(named(table).c_str());
      return rows == "NULL" ? "" : rows;
    };
    EXPECT_EQ(stored("Claims"), each.claims);
    EXPECT_EQ(stored("Owners"), each.owners);
    if (each.deeds) {
      EXPECT_EQ(workspace_.PlainSql(named("SELECT group_concat(Owner, ' ') FROM Deeds")),
                each.deeds);
    }
    EXPECT_EQ(workspace_.PlainSql("PRAGMA foreign_key_check"), "");
    ASSERT_OK(db.Execute("PRAGMA foreign_keys = OFF"));
  }
}

// Put back with the keys on, statement after statement, these rows would break an immediate key
// on the way in any order, though they end as sound as the operation found them. With the orphan
// stamp beside, under a deferred key, the restore changes what SQLite counts: an undo takes the
// stamp's count back, for the save to commit, and a redo gives it again, for the save to fail.
TEST_F(EditSession, AnUndoOrARedoPutsBackRowsThatNoOrderOfStatementsCould) {
  const struct {
    const char* name;
    const char* tables;  // of {a} and {b}, and their rows
    std::function<void(ITable* a, ITable* b)> edits;
    const char* a;  // as the operation leaves them
    const char* b;
    const char* aFound;  // as the session finds them
    const char* bFound;
  } cases[] = {
      {"rows of tables whose keys name each other round",
       "CREATE TABLE {a} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {b} (OBJECTID)); "
       "CREATE TABLE {b} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {a} (OBJECTID)); "
       "INSERT INTO {a} VALUES (1, 1); INSERT INTO {b} VALUES (1, 1)",
       [&](ITable* a, ITable* b) {
         Create(a, 1);
         Create(b, 2);
         Change(a, 2, 2);
       },
       "1:1 2:2", "1:1 2:2", "1:1", "1:1"},
      {"a key that other rows name, changed, and the rows naming it made again by triggers",
       "CREATE TABLE {a} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER UNIQUE); "
       "CREATE TABLE {b} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {a} (Value)); "
       "INSERT INTO {a} VALUES (1, 10); INSERT INTO {b} VALUES (1, 10); "
       "CREATE TRIGGER {a}Going BEFORE UPDATE ON {a} BEGIN "
       "DELETE FROM {b} WHERE Value = OLD.Value; END; "
       "CREATE TRIGGER {a}Coming AFTER UPDATE ON {a} BEGIN "
       "INSERT INTO {b} (Value) VALUES (NEW.Value); END",
       [&](ITable* a, ITable*) { Change(a, 1, 11); }, "1:11", "1:11", "1:10", "1:10"},
      {"a key that changes the rows naming it as it changes",
       "CREATE TABLE {a} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER); "
       "CREATE TABLE {b} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {a} (OBJECTID) "
       "ON UPDATE CASCADE); INSERT INTO {a} VALUES (1, 10); INSERT INTO {b} VALUES (1, 1)",
       [&](ITable* a, ITable*) { Change(a, 1, 11); }, "1:11", "1:1", "1:10", "1:1"},
      {"unique values moving between rows that others name",
       "CREATE TABLE {a} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER UNIQUE); "
       "CREATE TABLE {b} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {a} (OBJECTID)); "
       "INSERT INTO {a} VALUES (1, 10), (2, 20); INSERT INTO {b} VALUES (1, 1), (2, 2)",
       [&](ITable* a, ITable*) {
         Change(a, 1, 30);
         Change(a, 2, 10);
         Change(a, 1, 20);
       },
       "1:20 2:10", "1:1 2:2", "1:10 2:20", "1:1 2:2"},
      {"rows of a table whose deferred key names it, round, and rows naming them at once",
       "CREATE TABLE {a} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {a} (OBJECTID) "
       "DEFERRABLE INITIALLY DEFERRED); "
       "CREATE TABLE {b} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER REFERENCES {a} (OBJECTID)); "
       "INSERT INTO {a} VALUES (1, 1); INSERT INTO {b} VALUES (1, 1)",
       [&](ITable* a, ITable* b) {
         Create(a, 3);
         Create(a, 2);
         Create(b, 3);
         Change(b, 1, 2);
       },
       "1:1 2:3 3:2", "1:2 2:3", "1:1", "1:1"},
  };
  int round = 0;
  for (const auto& each : cases) {
    for (const std::string_view moves : {"U", "UR"}) {
      SCOPED_TRACE(std::string(each.name) + ", " + std::string(moves));
      const std::string suffix = std::to_string(round++);
      const std::map<std::string, std::string> names = {
          {"{a}", "A" + suffix}, {"{b}", "B" + suffix}, {"{s}", "Stamps" + suffix}};
      const auto named = [&](std::string sql) {
        for (const auto& [from, to] : names) {
          for (size_t at = 0; (at = sql.find(from, at)) != std::string::npos; at += to.size()) {
            sql.replace(at, from.size(), to);
          }
        }
        return sql;
      };
      workspace_.PlainSql(named(std::string(each.tables) +
                                "; CREATE TABLE {s} (OBJECTID INTEGER PRIMARY KEY, Value INTEGER "
                                "REFERENCES {a} (OBJECTID) DEFERRABLE INITIALLY DEFERRED)"));
      const ITablePtr a = workspace_.OpenTable(FromUtf8(names.at("{a}")));
      const ITablePtr b = workspace_.OpenTable(FromUtf8(names.at("{b}")));
      const ITablePtr stamps = workspace_.OpenTable(FromUtf8(names.at("{s}")));
      ASSERT_TRUE(a && b && stamps);
      sqlite::Database& db = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
      ASSERT_OK(db.Execute("PRAGMA foreign_keys = ON"));
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      Operation([&] {
        each.edits(a, b);
        Create(stamps, 9);
      });
      const auto holds = [&](const char* table, const char* rows) {
        int64_t same = 0;
        EXPECT_OK(db.QueryInteger(
            named(std::string("SELECT (SELECT group_concat(OBJECTID || ':' || Value, ' ') FROM "
                              "(SELECT * FROM ") +
                  table + " ORDER BY OBJECTID)) IS '" + rows + "'"),
            same));
        return same != 0;
      };
      EXPECT_TRUE(holds("{a}", each.a));
      EXPECT_TRUE(holds("{b}", each.b));
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_TRUE(holds("{a}", each.aFound));
      EXPECT_TRUE(holds("{b}", each.bFound));
      const bool redone = moves == "UR";
      if (redone) {
        ASSERT_OK(edit_->RedoEditOperation());
        EXPECT_TRUE(holds("{a}", each.a));
        EXPECT_TRUE(holds("{b}", each.b));
        EXPECT_TRUE(holds("{s}", "1:9"));
      }
      const testing::AssertionResult saved = Succeeded(edit_->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(static_cast<bool>(saved), !redone);
      if (!saved) {
        EXPECT_THAT(saved.message(), testing::HasSubstr("FOREIGN KEY constraint failed"));
        ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
      }
      EXPECT_EQ(Stored(named("{a}").c_str()), each.aFound);
      EXPECT_EQ(Stored(named("{b}").c_str()), each.bFound);
      EXPECT_EQ(Stored(named("{s}").c_str()), "NULL");
      EXPECT_EQ(workspace_.PlainSql("PRAGMA foreign_key_check"), "");
      ASSERT_OK(db.Execute("PRAGMA foreign_keys = OFF"));
    }
  }
}

// An operation whose triggers write rows that the session can't keep as they were, or can't copy,
// can't be undone: it is forgotten as it stops, and what it wrote stands and is saved, though the
// operations before it can still be undone. SQLite's own tables, and the workspace's system tables,
// which hold the schema, are no one's to keep: a trigger that writes them leaves the operation to
// be undone, and they are left as they stand.
TEST_F(EditSession, AnOperationWhoseTriggeredRowsCantBeKeptIsForgotten) {
  // A copy has four columns more than its table, past the most that a table can have.
  std::string wide = "CREATE TABLE Beside (Value";
  for (int column = 2; column <= 1998; ++column) wide += ", c" + std::to_string(column);
  wide += ")";
  const struct {
    const char* name;
    std::string table;
    const char* written;
    bool undone;
    const char* beside;  // as the session leaves it
    const char* left = "";
    const char* leaves = "";
  } cases[] = {
      {"a table without row ids", "CREATE TABLE Beside (Value INTEGER PRIMARY KEY) WITHOUT ROWID",
       "INSERT INTO Beside VALUES (NEW.Value)", false, "11"},
      // Each row is kept with its eight megabytes, nine of them past the most that is kept.
      {"more than is kept",
       "CREATE TABLE Beside (Value, Bytes); INSERT INTO Beside SELECT 0, zeroblob(8388608) FROM "
       "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
       "SELECT i FROM n)",
       "UPDATE Beside SET Value = NEW.Value", false, "11 11 11 11 11 11 11 11 11"},
      {"a copy that fails", wide, "INSERT INTO Beside (Value) VALUES (NEW.Value)", false, "11"},
      // The sequence of the table's ids, and the item type that the trigger adds, stay.
      {"SQLite's own table and a system table",
       "CREATE TABLE Beside (Id INTEGER PRIMARY KEY AUTOINCREMENT, Value)",
       "INSERT INTO Beside (Value) VALUES (NEW.Value); "
       "INSERT INTO KIV_ItemTypes (UUID, ParentTypeID, Name) VALUES "
       "('{7D3C1E52-0B8F-4A47-9C1D-5E2A6B9F0C11}', '{00000000-0000-0000-0000-000000000000}', "
       "'Beside')",
       true, "",
       "SELECT (SELECT seq FROM sqlite_sequence WHERE name = 'Beside') || "
       "(SELECT group_concat(Name) FROM KIV_ItemTypes WHERE Name = 'Beside')",
       "1Beside"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    workspace_.PlainSql("DROP TABLE IF EXISTS Beside; DROP TRIGGER IF EXISTS Writes; " +
                        each.table + "; CREATE TRIGGER Writes AFTER UPDATE ON Parcels " +
                        "WHEN NEW.Value = 11 BEGIN " + each.written + "; END");
    const auto beside = [&] {
      const std::string values =
          workspace_.PlainSql("SELECT group_concat(Value, ' ') FROM Beside WHERE Value <> 0");
      return values == "NULL" ? "" : values;
    };
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 2, 22); });
    Operation([&] { Change(parcels_, 1, 11); });
    EXPECT_EQ(Written("Parcels"), "1:11 2:22 3:30");
    // The second operation, or else the first, since the second was forgotten.
    ASSERT_OK(edit_->UndoEditOperation());
    const char* const parcels = each.undone ? "1:10 2:22 3:30" : "1:11 2:20 3:30";
    EXPECT_EQ(Written("Parcels"), parcels);
    EXPECT_EQ(FlagOf(edit_, &IWorkspaceEdit::HasUndos), each.undone);
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), parcels);
    EXPECT_EQ(beside(), each.beside);
    if (*each.left) {
      EXPECT_EQ(workspace_.PlainSql(each.left), each.leaves);
    }
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Change(parcels_, 1, 10);
    Change(parcels_, 2, 20);
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  }
}

// Within an operation a parcel that the class pools is deleted by a road that tells the class
// nothing: a statement of the caller's, a trigger that an update cursor's deletion of a note fires,
// or a statement's, the action of a foreign key that names the note, or a trigger of the parcels
// that the session's write of another parcel fires. The object held says at once that it is
// deleted: fetches hand it out no more, and its store, or its write in a set, is refused, as is the
// store of another object of the parcel, rather than waiting to be dropped as the session writes
// it. The session saved keeps the deletion; discarded, it brings the parcel back, which the held
// object then says, and it can be stored again.
TEST_F(EditSession, AHeldRowThatStorageDeletedBesideSaysSoAndIsNotStored) {
  const ITablePtr notes = CreateNotes({1});
  workspace_.PlainSql(
      "ALTER TABLE Parcels ADD COLUMN Note INTEGER REFERENCES Notes (OBJECTID) ON DELETE CASCADE; "
      "UPDATE Parcels SET Note = 1 WHERE OBJECTID = 2");
  const auto deleteNote = [&] { return DeleteThroughCursor(notes, 1); };
  const auto deleteNoteBySql = [&] {
    return workspace_->ExecuteSQL(u"DELETE FROM Notes WHERE OBJECTID = 1");
  };
  const struct {
    const char* name;
    const char16_t* made;
    const char16_t* dropped;
    std::function<HRESULT()> remove;
    const char* left;
  } roads[] = {
      {"statement", u"SELECT 1", u"SELECT 1",
       [&] { return workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID = 2"); },
       "1:10 3:30"},
      {"trigger",
       u"CREATE TRIGGER NoteTakesParcel AFTER DELETE ON Notes "
       u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END",
       u"DROP TRIGGER NoteTakesParcel", deleteNote, "1:10 3:30"},
      {"foreign key", u"PRAGMA foreign_keys = ON", u"PRAGMA foreign_keys = OFF", deleteNote,
       "1:10 3:30"},
      {"statement's trigger",
       u"CREATE TRIGGER NoteTakesParcel AFTER DELETE ON Notes "
       u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END",
       u"DROP TRIGGER NoteTakesParcel", deleteNoteBySql, "1:10 3:30"},
      {"statement's foreign key", u"PRAGMA foreign_keys = ON", u"PRAGMA foreign_keys = OFF",
       deleteNoteBySql, "1:10 3:30"},
      // The store of another parcel waits until a search has the session write it.
      {"trigger of the class",
       u"CREATE TRIGGER ParcelTakesParcel AFTER UPDATE OF Value ON Parcels WHEN NEW.Value = 99 "
       u"BEGIN DELETE FROM Parcels WHERE OBJECTID = 2; END",
       u"DROP TRIGGER ParcelTakesParcel",
       [&] {
         Change(parcels_, 1, 99);
         Read(parcels_);
         return S_OK;
       },
       "1:99 3:30"},
  };
  const ITableWritePtr writer(parcels_);
  for (const bool saved : {true, false}) {
    for (const auto& [name, made, dropped, remove, left] : roads) {
      SCOPED_TRACE(std::string(name) + (saved ? ", saved" : ", discarded"));
      ASSERT_OK(workspace_->ExecuteSQL(made));
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      ASSERT_OK(edit_->StartEditOperation());
      IRowPtr held;
      ASSERT_OK(parcels_->GetRow(2, &held));
      const IRowPtr untold = OtherObjectOf(parcels_, 2);
      Must(PutValueNamed(held, u"Value", 21));
      Must(PutValueNamed(untold, u"Value", 22));
      ASSERT_OK(remove());
      EXPECT_EQ(Written("Parcels"), left);
      EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
      IRowPtr fetched;
      EXPECT_EQ(parcels_->GetRow(2, &fetched), kErrorRowNotFound);
      EXPECT_EQ(held->Store(), kErrorObjectIsDeleted);
      EXPECT_EQ(untold->Store(), kErrorRowNotFound);
      EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{held})), kErrorRowNotFound);
      EXPECT_EQ(writer->WriteRows(MakeSet(std::vector{untold})), kErrorRowNotFound);
      TakeErrorText();
      ASSERT_OK(edit_->StopEditOperation());
      ASSERT_OK(edit_->StopEditing(ToVariantBool(saved)));
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), saved);
      if (!saved) {
        Must(PutValueNamed(held, u"Value", 23));
        EXPECT_OK(held->Store());
      }
      EXPECT_EQ(Stored("Parcels"), saved ? left : "1:10 2:23 3:30");
      ASSERT_OK(workspace_->ExecuteSQL(dropped));
      workspace_.PlainSql(
          "UPDATE Parcels SET Value = 10 WHERE OBJECTID = 1; "
          "INSERT OR REPLACE INTO Parcels (OBJECTID, Value, Note) VALUES (2, 20, 1); "
          "INSERT OR REPLACE INTO Notes (OBJECTID, Value) VALUES (1, 1)");
    }
  }
}

// A statement of the caller's that changes rows that their class holds, in an edit session or in
// update mode, has the objects held say what storage holds, and fetches hand them out so. A change
// of a held parcel not yet stored is kept, and stored over the statement's; so is the shape of a
// well whose store waits, which takes the statement's value beside it.
TEST_F(EditSession, HeldRowsSayWhatAStatementOfTheCallersWrote) {
  for (const bool inSession : {true, false}) {
    SCOPED_TRACE(inSession ? "edit session" : "update mode");
    ASSERT_OK(inSession ? edit_->StartEditing(VARIANT_TRUE)
                        : ITableUpdatePtr(parcels_)->StartUpdating());
    if (!inSession) {
      ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
    }
    IRowPtr first, second, well, fetched;
    ASSERT_OK(parcels_->GetRow(1, &first));
    ASSERT_OK(parcels_->GetRow(2, &second));
    Must(PutValueNamed(second, u"Value", 25));
    ASSERT_OK(wells_->GetRow(1, &well));
    Must(IFeaturePtr(well)->putref_Shape(PointOf(40)));
    ASSERT_OK(well->Store());
    ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Value = Value + 1"));
    ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Wells SET Value = Value + 1"));
    EXPECT_EQ(Written("Parcels"), "1:11 2:21 3:31");
    EXPECT_EQ(ValueNamed(first, u"Value"), Variant(11));
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(first), &IRowChangeState::get_HasChanges));
    EXPECT_EQ(ValueNamed(second, u"Value"), Variant(25));
    ASSERT_OK(parcels_->GetRow(1, &fetched));
    EXPECT_TRUE(IsSameObject(fetched, first));
    EXPECT_EQ(ValueNamed(fetched, u"Value"), Variant(11));
    EXPECT_EQ(ValueNamed(well, u"Value"), Variant(11));
    ASSERT_OK(second->Store());
    ASSERT_OK(inSession ? edit_->StopEditing(VARIANT_TRUE)
                        : ITableUpdatePtr(parcels_)->StopUpdating());
    if (!inSession) {
      ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
    }
    EXPECT_EQ(Stored("Parcels"), "1:11 2:25 3:31");
    EXPECT_EQ(Stored("Wells"), "1:11 2:21 3:31");
    EXPECT_EQ(Indexed(), IndexText({{1, 40}, {2, 20}, {3, 30}}));
    EXPECT_EQ(ValueNamed(well, u"Value"), Variant(11));
    workspace_.PlainSql(
        "UPDATE Parcels SET Value = OBJECTID * 10; UPDATE Wells SET Value = OBJECTID * 10");
    Change(wells_, 1, 10);
  }
}

// A table that the session follows, widened by a statement of the caller's after a rollback took
// back a change of the schema, is still followed with the columns that its copies were made with,
// even past the most that a new copy could hold: the operations that wrote it are undone whole.
TEST_F(EditSession, ATableWidenedByTheCallerAfterARollbackOfTheSchemaIsStillUndone) {
  // 1,994 columns, and copies of four more: a fifth added column is past the most a copy can have.
  std::string table = "CREATE TABLE Beside (Value";
  for (int column = 2; column <= 1994; ++column) table += ", c" + std::to_string(column);
  table += ")";
  for (const int added : {1, 5}) {
    SCOPED_TRACE(added);
    workspace_.PlainSql("DROP TABLE IF EXISTS Beside; DROP TRIGGER IF EXISTS Writes; " + table +
                        "; CREATE TRIGGER Writes AFTER UPDATE ON Parcels WHEN NEW.Value = 11 "
                        "BEGIN INSERT INTO Beside (Value) VALUES (NEW.Value); END");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(edit_->StartEditOperation());
    ASSERT_OK(workspace_->ExecuteSQL(u"CREATE TABLE Scratch (Value)"));
    ASSERT_OK(edit_->AbortEditOperation());
    for (int column = 0; column < added; ++column) {
      ASSERT_OK(workspace_->ExecuteSQL(
          FromUtf8("ALTER TABLE Beside ADD COLUMN w" + std::to_string(column))));
    }
    Operation([&] { Change(parcels_, 2, 22); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Beside"), "0");
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_table_info('Beside')"),
              std::to_string(1994 + added));
  }
}

// A column that the caller adds through a statement within the session, before the class is first
// written or after, is the row's as much as the others: the undo and the redo of a later operation
// put back the values that the caller gave it, with the rest of the row. An operation kept from
// before the column was added puts back the value that the column gave each row as it was added.
TEST_F(EditSession, AColumnTheCallerAddsKeepsItsValuesThroughTheUndoAndRedoOfLaterOperations) {
  bool marked = false;
  const auto notes = [&](bool committed = false) {
    const std::string sql = std::string("SELECT group_concat(Note || '/' || ") +
                            (marked ? "coalesce(Mark, '-')" : "'-'") +
                            ", ' ') FROM (SELECT * FROM Parcels ORDER BY OBJECTID)";
    if (committed) return workspace_.PlainSql(sql);
    sqlite::Statement rows;
    Must(static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db().Prepare(sql, rows));
    Must(rows.Step());
    return std::string(rows.Column(0).Text());
  };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(workspace_->ExecuteSQL(u"ALTER TABLE Parcels ADD COLUMN Note"));
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Note = 'n' || OBJECTID"));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(notes(), "n1/- n2/- n3/-");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(notes(), "n1/- n2/- n3/-");
  ASSERT_OK(workspace_->ExecuteSQL(u"ALTER TABLE Parcels ADD COLUMN Mark"));
  marked = true;
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Mark = 'm' || OBJECTID"));
  Operation([&] { Change(parcels_, 2, 22); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(notes(), "n1/m1 n2/m2 n3/m3");
  // The first operation's row is put back whole as it was before it, when it had no mark.
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(notes(), "n1/- n2/m2 n3/m3");
  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
  EXPECT_EQ(notes(true), "n1/m1 n2/m2 n3/m3");
}

// A row that an operation deleted before the caller added a column with a default comes back with
// that default when the operation is undone, as every row there got it with the column; a column
// that refuses nulls doesn't refuse the undo.
TEST_F(EditSession, ARowThatAnUndoBringsBackGetsTheDefaultOfAColumnTheCallerAddedSince) {
  for (const char* column : {"Kind DEFAULT 'k'", "Kind TEXT NOT NULL DEFAULT 'k'", "Kind"}) {
    SCOPED_TRACE(column);
    const bool given = std::string_view(column) != "Kind";
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Delete(parcels_, 3); });
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(
        workspace_->ExecuteSQL(FromUtf8(std::string("ALTER TABLE Parcels ADD COLUMN ") + column)));
    ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Kind = 'c' WHERE OBJECTID = 2"));
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || Value || ':' || "
                                  "coalesce(Kind, '-'), ' ') FROM (SELECT * FROM Parcels "
                                  "ORDER BY OBJECTID)"),
              given ? "1:10:k 2:20:c 3:30:k" : "1:10:- 2:20:c 3:30:-");
    workspace_.PlainSql("ALTER TABLE Parcels DROP COLUMN Kind");
  }
}

// A column can be added with a default that is an expression only to a table without rows: the
// rows that an operation deleted before come back with the expression's value, and a row that holds
// no value of the column since is copied, and put back, as any other.
TEST_F(EditSession, ARowThatAnUndoBringsBackGetsADefaultGivenAsAnExpression) {
  const struct {
    const char* column;
    const char* kind;
  } cases[] = {
      {"Kind DEFAULT (1 + 1)", "2"},
      {"Kind DEFAULT (1 NOT NULL)", "1"},
      {"Kind DEFAULT ('k' || 'x')", "kx"},
  };
  for (const auto& [column, kind] : cases) {
    SCOPED_TRACE(column);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] {
      for (const int64_t id : {1, 2, 3}) Delete(parcels_, id);
    });
    ASSERT_OK(
        workspace_->ExecuteSQL(FromUtf8(std::string("ALTER TABLE Parcels ADD COLUMN ") + column)));
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->RedoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Kind = NULL WHERE OBJECTID = 2"));
    Operation([&] { Change(parcels_, 2, 22); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    const std::string expected = std::string("1:10:") + kind + " 2:20:- 3:30:" + kind;
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || Value || ':' || "
                                  "coalesce(Kind, '-'), ' ') FROM (SELECT * FROM Parcels "
                                  "ORDER BY OBJECTID)"),
              expected);
    workspace_.PlainSql("ALTER TABLE Parcels DROP COLUMN Kind");
  }
}

// A table that an operation wrote, by a trigger of the parcels, and that the caller then drops by a
// statement within the session, takes its rows with it: the undo and the redo of that operation,
// and of those before it, still put back the parcels, and pass over the table that is gone. A table
// the caller makes again under its name is a new one, whose rows no undo of before takes.
TEST_F(EditSession, AnUndoPassesOverATableThatTheCallerDroppedAfterAnOperationWroteIt) {
  workspace_.PlainSql(
      "CREATE TABLE Log (OBJECTID INTEGER PRIMARY KEY, Value); "
      "CREATE TRIGGER Logged AFTER UPDATE ON Parcels BEGIN "
      "INSERT INTO Log (Value) VALUES (NEW.Value); END");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 2, 22); });
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_EQ(Written("Log"), "1:22 2:11");
  ASSERT_OK(workspace_->ExecuteSQL(u"DROP TRIGGER Logged"));
  ASSERT_OK(workspace_->ExecuteSQL(u"DROP TABLE Log"));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:22 3:30");
  ASSERT_OK(workspace_->ExecuteSQL(u"CREATE TABLE Log (OBJECTID INTEGER PRIMARY KEY, Value)"));
  ASSERT_OK(workspace_->ExecuteSQL(u"INSERT INTO Log (OBJECTID, Value) VALUES (1, 7)"));
  ASSERT_OK(
      workspace_->ExecuteSQL(u"CREATE TRIGGER Logged AFTER UPDATE ON Parcels BEGIN "
                             u"UPDATE Log SET Value = NEW.Value WHERE OBJECTID = 1; END"));
  // The new table is followed as any other: an operation that writes it is undone with it.
  Operation([&] { Change(parcels_, 3, 33); });
  ASSERT_EQ(Written("Log"), "1:33");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:22 3:30");
  EXPECT_EQ(Written("Log"), "1:7");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  EXPECT_EQ(Written("Log"), "1:7");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:22 3:30");
  EXPECT_EQ(Written("Log"), "1:7");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Log"), "1:33");
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:33");
  EXPECT_EQ(Stored("Log"), "1:33");
}

// The wells dropped by the caller within the session take their spatial index's entries with them
// as far as the session's undo knows: an undo of before writes none of them back into the index
// that the caller left, nor reads the rows as the session found them into a table made again
// under the name, with other columns, which is followed afresh.
TEST_F(EditSession, ATableTheCallerDropsLeavesNoCopyOfItsRowsOrOfTheirIndexEntries) {
  auto& database = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  const auto indexedAt = [&](int64_t id) {
    int64_t x = -1;
    EXPECT_OK(database.QueryInteger(
        "SELECT coalesce((SELECT CAST(minx AS INTEGER) FROM \"Wells$shapes\" WHERE id = " +
            std::to_string(id) + "), -1)",
        x));
    return x;
  };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    Change(wells_, 2, 22);
    Change(parcels_, 2, 22);
  });
  ASSERT_OK(workspace_->ExecuteSQL(u"DROP TABLE Wells"));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  EXPECT_EQ(indexedAt(2), 22);
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(indexedAt(2), 22);

  ASSERT_OK(workspace_->ExecuteSQL(
      u"CREATE TABLE Wells (OBJECTID INTEGER PRIMARY KEY, Kind TEXT, Value INTEGER)"));
  ASSERT_OK(workspace_->ExecuteSQL(u"INSERT INTO Wells (OBJECTID, Value) VALUES (1, 7), (2, 8)"));
  ASSERT_OK(
      workspace_->ExecuteSQL(u"CREATE TRIGGER Mirrored AFTER UPDATE ON Parcels BEGIN "
                             u"UPDATE Wells SET Value = NEW.Value WHERE OBJECTID = 2; END"));
  EXPECT_EQ(ChangedIdsOf(wells_), ChangedIds{});
  Operation([&] { Change(parcels_, 3, 33); });
  ASSERT_EQ(Written("Wells"), "1:7 2:33");
  EXPECT_EQ(ChangedIdsOf(wells_), (ChangedIds{{{}, {2}, {}}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Wells"), "1:7 2:8");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  EXPECT_EQ(Written("Wells"), "1:7 2:8");
  EXPECT_EQ(indexedAt(2), 22);
  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:33");
  EXPECT_EQ(Stored("Wells"), "1:7 2:33");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Wells WHERE Kind IS NOT NULL"), "0");
}

// A spatial index that the caller drops alone took its entries with it: the undo of an operation
// that wrote it puts back the rows of the table, and nothing of the index.
TEST_F(EditSession, AnUndoPassesOverASpatialIndexThatTheCallerDropped) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(wells_, 2, 22); });
  ASSERT_OK(workspace_->ExecuteSQL(u"DROP TABLE \"Wells$shapes\""));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Wells"), "1:10 2:20 3:30");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Wells"), "1:10 2:22 3:30");
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Wells"), "1:10 2:22 3:30");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_schema WHERE name = 'Wells$shapes'"),
            "0");
}

// A table that the caller renames within the session is the same table: the operations that wrote
// it before and after are undone and redone under its new name, and the copies of the wells, whose
// spatial index keeps its name and is no longer theirs, are written into the wells' new table.
TEST_F(EditSession, AnUndoFollowsATableThatTheCallerRenamed) {
  workspace_.PlainSql(
      "CREATE TABLE Log (OBJECTID INTEGER PRIMARY KEY, Value); INSERT INTO Log VALUES (1, 5); "
      "CREATE TRIGGER Logged AFTER UPDATE ON Parcels BEGIN "
      "UPDATE Log SET Value = NEW.Value WHERE OBJECTID = 1; END");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    Change(parcels_, 2, 22);
    Change(wells_, 2, 22);
  });
  ASSERT_OK(workspace_->ExecuteSQL(u"ALTER TABLE Log RENAME TO Journal"));
  ASSERT_OK(workspace_->ExecuteSQL(
      u"-- the wells\n/* of the parcels */ ALTER TABLE Wells RENAME TO Bores"));
  Operation([&] { Change(parcels_, 3, 33); });
  ASSERT_EQ(Written("Journal"), "1:33");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Journal"), "1:22");
  EXPECT_EQ(Written("Parcels"), "1:10 2:22 3:30");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Journal"), "1:5");
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  EXPECT_EQ(Written("Bores"), "1:10 2:20 3:30");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Bores"), "1:10 2:22 3:30");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Written("Journal"), "1:33");
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
  EXPECT_EQ(Stored("Journal"), "1:22");
  EXPECT_EQ(Stored("Bores"), "1:10 2:22 3:30");
}

// A rename that a rollback takes back, with the operation that made it, takes the copies back to
// the old name: the operations before are undone there, in this session and in the next.
TEST_F(EditSession, AnUndoFollowsARenameThatAnAbortTookBack) {
  workspace_.PlainSql(
      "CREATE TABLE Log (OBJECTID INTEGER PRIMARY KEY, Value); INSERT INTO Log VALUES (1, 5); "
      "CREATE TRIGGER Logged AFTER UPDATE ON Parcels BEGIN "
      "UPDATE Log SET Value = NEW.Value WHERE OBJECTID = 1; END");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 2, 22); });
  ASSERT_OK(edit_->StartEditOperation());
  ASSERT_OK(workspace_->ExecuteSQL(u"ALTER TABLE Log RENAME TO Journal"));
  Change(parcels_, 3, 33);
  ASSERT_OK(edit_->AbortEditOperation());
  ASSERT_EQ(Written("Log"), "1:22");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Log"), "1:5");
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Log"), "1:22");

  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(workspace_->ExecuteSQL(u"ALTER TABLE Log RENAME TO Journal"));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_EQ(Written("Log"), "1:11");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Log"), "1:22");
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Log"), "1:22");
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
}

// Where the new name's copies would take the place of a table of the caller's own, the copies
// can't follow: the operations kept so far are forgotten, rather than undone but for the table,
// and the caller's table is left as it was.
TEST_F(EditSession, ARenameWhoseCopiesCantFollowForgetsTheOperationsKept) {
  workspace_.PlainSql(
      "CREATE TABLE Log (OBJECTID INTEGER PRIMARY KEY, Value); INSERT INTO Log VALUES (1, 5); "
      "CREATE TRIGGER Logged AFTER UPDATE ON Parcels BEGIN "
      "UPDATE Log SET Value = NEW.Value WHERE OBJECTID = 1; END");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 2, 22); });
  ASSERT_OK(workspace_->ExecuteSQL(u"CREATE TEMP TABLE \"undo:Journal\" (Mine)"));
  ASSERT_OK(workspace_->ExecuteSQL(u"INSERT INTO \"undo:Journal\" VALUES ('kept')"));
  ASSERT_OK(workspace_->ExecuteSQL(u"ALTER TABLE Log RENAME TO Journal"));
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasUndos));
  auto& database = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  int64_t mine = 0;
  ASSERT_OK(database.QueryInteger("SELECT count(*) FROM temp.\"undo:Journal\" WHERE Mine = 'kept'",
                                  mine));
  EXPECT_EQ(mine, 1);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
  EXPECT_EQ(Stored("Journal"), "1:22");
}

/// Hears each change of a row of the class as the class tells it, and answers what `onChange`
/// answers.
class ChangeListener final : public Implements<IObjectClassEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override { return S_OK; }
  HRESULT OnChange(IObject*) override { return onChange ? onChange() : S_OK; }

  std::function<HRESULT()> onChange;
};

/// A listener advised on the changes of a class while it lives.
struct AdvisedChangeListener {
  explicit AdvisedChangeListener(ITable* table) {
    Must(IConnectionPointContainerPtr(table)->FindConnectionPoint(IObjectClassEvents::kId, &point));
    EXPECT_OK(point->Advise(listener, &cookie));
  }
  ~AdvisedChangeListener() { EXPECT_OK(point->Unadvise(cookie)); }

  const ComPtr<ChangeListener> listener = MakeObject<ChangeListener>();
  IConnectionPointPtr point;
  uint32_t cookie = 0;
};

// A row that an insert cursor inserted within an operation, fetched afterwards and held while a
// later step or write lets go of every row that the class holds (an undo, an aborted operation, a
// searched deletion refused, a field added, or a refused write within which a listener undid and
// redid the insert and fetched the row again): the undo that then takes the insert back tells it
// that it is deleted, and the redo that brings it back that it is not, and its store is written,
// whether the class's edit-session object tells which rows the steps changed or not.
TEST_F(EditSession, ARowHeldAcrossStepsIsToldWhenALaterStepTakesItAway) {
  ClassEditState& state = ImplementationOf<FdbClass>(parcels_.Get())->EditState();
  int fieldsAdded = 0;
  const struct {
    const char* name;
    /// Lets go of the rows; may hand out another object of the row of `id`, fetched meanwhile.
    std::function<void(int64_t id, IRowPtr& within)> letGo;
  } roads[] = {
      {"undo",
       [&](int64_t, IRowPtr&) {
         Operation([&] { Change(parcels_, 1, 11); });
         ASSERT_OK(edit_->UndoEditOperation());
       }},
      {"abort",
       [&](int64_t, IRowPtr&) {
         ASSERT_OK(edit_->StartEditOperation());
         Change(parcels_, 1, 11);
         ASSERT_OK(edit_->AbortEditOperation());
       }},
      {"refused searched deletion",
       [&](int64_t, IRowPtr&) {
         EXPECT_TRUE(FAILED(parcels_->DeleteSearchedRows(MakeQueryFilter(u"NoSuchField = 1"))));
         TakeErrorText();
       }},
      {"field added",
       [&](int64_t, IRowPtr&) {
         const std::u16string name = u"Note" + std::u16string(1, u'0' + fieldsAdded++);
         ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(name, qeltFieldTypeInteger)));
       }},
      {"refused write that undid and redid",
       [&](int64_t id, IRowPtr& within) {
         const AdvisedChangeListener advised(parcels_);
         advised.listener->onChange = [&] {
           RETURN_IF_FAILED(edit_->UndoEditOperation());
           RETURN_IF_FAILED(edit_->RedoEditOperation());
           RETURN_IF_FAILED(parcels_->GetRow(id, &within));
           return E_ACCESSDENIED;
         };
         IRowPtr refused;
         ASSERT_OK(parcels_->GetRow(1, &refused));
         ASSERT_OK(PutValueNamed(refused, u"Value", 11));
         EXPECT_EQ(refused->Store(), E_ACCESSDENIED);
         TakeErrorText();
         EXPECT_TRUE(within);
       }},
  };
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  for (const bool described : {true, false}) {
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(described ? "described, " : "undescribed, ") + road.name);
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      const IClassEditSessionPtr own = state.session;
      if (!described) state.session = MakeObject<WrappedEditSession>(own, false);
      const IRowPtr fetched = InsertParcelAndFetchIt(40);
      const int64_t id = ValueOf(fetched, &IRow::get_OID);
      IRowPtr within;
      road.letGo(id, within);
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_TRUE(isDeleted(fetched));
      EXPECT_TRUE(!within || isDeleted(within));
      ASSERT_OK(edit_->RedoEditOperation());
      EXPECT_FALSE(isDeleted(fetched));
      EXPECT_TRUE(!within || !isDeleted(within));
      Operation([&] {
        ASSERT_OK(PutValueNamed(fetched, u"Value", 42));
        EXPECT_OK(fetched->Store());
      });
      within = nullptr;
      state.session = own;
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      parcelModel_[id] = 42;
      EXPECT_EQ(Stored("Parcels"), Text(parcelModel_));
    }
  }
}

// A buffered insert cursor's new row, fetched while its insert still waits, as an undo runs within
// a step of work that then fails, or an operation is begun and aborted there: taking the step back
// puts the row back among those that wait, and it is not deleted. Its store and its deletion are
// written as any waiting row's.
TEST_F(EditSession, ARowThatWaitsIsNotDeletedByAStepTakenBackAroundAnUndoOrAnAbort) {
  // Stored by its own row, whose insert waits.
  ASSERT_OK(ImplementationOf<FdbClass>(wells_.Get())->SetBypassStoreMethod(VARIANT_FALSE));
  for (const bool undo : {true, false}) {
    for (const bool deletes : {false, true}) {
      SCOPED_TRACE(std::string(undo ? "undo, " : "abort, ") + (deletes ? "deleted" : "stored"));
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      Operation([&] { Change(wells_, 1, 11); });
      ICursorPtr insert;
      ASSERT_OK(wells_->Insert(VARIANT_TRUE, &insert));
      const int64_t id = InsertThrough(insert, wells_, 40);
      IRowPtr made;
      ASSERT_OK(wells_->GetRow(id, &made));
      ASSERT_FALSE(ImplementationOf<FdbClass>(wells_.Get())->Pending().IsEmpty());
      const HRESULT failed = AsOneStep(workspace_.As<IWorkspace>(), [&]() -> HRESULT {
        if (undo) {
          RETURN_IF_FAILED(edit_->UndoEditOperation());
        } else {
          RETURN_IF_FAILED(edit_->StartEditOperation());
          RETURN_IF_FAILED(edit_->AbortEditOperation());
        }
        return E_ACCESSDENIED;
      });
      EXPECT_EQ(failed, E_ACCESSDENIED);
      TakeErrorText();
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(made), &IRowBufferState::get_IsDeleted));
      if (deletes) {
        EXPECT_OK(made->Delete());
      } else {
        ASSERT_OK(PutValueNamed(made, u"Value", 41));
        ASSERT_OK(IFeaturePtr(made)->putref_Shape(PointOf(41)));
        EXPECT_OK(made->Store());
      }
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      wellModel_[1] = 11;
      if (!deletes) wellModel_[id] = 41;
      ExpectStored();
      insert = nullptr;
    }
  }
}

// A session whose edits are discarded leaves in storage the rows whose deletion it wrote, within an
// operation or not, and their objects no longer say they are deleted; a row that it made is in no
// storage, and stays deleted.
TEST_F(EditSession, ADiscardedSessionLeavesItsDeletedRowsSayingWhatStorageHolds) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  IRowPtr outside, inside, made;
  ASSERT_OK(parcels_->GetRow(1, &outside));
  ASSERT_OK(outside->Delete());
  Operation([&] {
    ASSERT_OK(parcels_->GetRow(2, &inside));
    ASSERT_OK(inside->Delete());
    ASSERT_OK(parcels_->CreateRow(&made));
    ASSERT_OK(PutValueNamed(made, u"Value", 40));
    ASSERT_OK(made->Store());
  });
  Operation([&] { ASSERT_OK(made->Delete()); });
  EXPECT_EQ(Read(parcels_), (Model{{3, 30}}));
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));

  EXPECT_FALSE(isDeleted(outside));
  EXPECT_FALSE(isDeleted(inside));
  EXPECT_TRUE(isDeleted(made));
  ASSERT_OK(PutValueNamed(outside, u"Value", 11));
  ASSERT_OK(outside->Store());
  ASSERT_OK(PutValueNamed(inside, u"Value", 22));
  ASSERT_OK(inside->Store());
  EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
  TakeErrorText();
  EXPECT_EQ(Stored("Parcels"), "1:11 2:22 3:30");
}

// A deletion that still waits when the operation is aborted or the session discarded is dropped: a
// row that storage held before says it is not deleted, and its store is written; a row made within
// what was taken back, whose insert was written, is in no storage, and stays deleted.
TEST_F(EditSession, AnAbortOrADiscardLeavesARowWhoseDeletionWaitedSayingWhatStorageHolds) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  const struct {
    const char* name;
    std::function<HRESULT()> takeItBack;
  } takeBack[] = {
      {"abort", [&] { return edit_->AbortEditOperation(); }},
      {"discard", [&] { return edit_->StopEditing(VARIANT_FALSE); }},
  };
  for (const auto& [name, takeItBack] : takeBack) {
    SCOPED_TRACE(name);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit_->StartEditOperation());
    IRowPtr kept, made;
    ASSERT_OK(parcels_->CreateRow(&made));
    ASSERT_OK(PutValueNamed(made, u"Value", 40));
    ASSERT_OK(made->Store());
    ASSERT_OK(parcels_->GetRow(2, &kept));
    ASSERT_OK(kept->Delete());
    ASSERT_OK(made->Delete());
    ASSERT_OK(takeItBack());
    EXPECT_FALSE(isDeleted(kept));
    EXPECT_TRUE(isDeleted(made));
    ASSERT_OK(PutValueNamed(made, u"Value", 41));
    EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
    TakeErrorText();
    ASSERT_OK(PutValueNamed(kept, u"Value", 22));
    ASSERT_OK(kept->Store());
    VARIANT_BOOL editing = VARIANT_FALSE;
    ASSERT_OK(edit_->IsBeingEdited(&editing));
    if (editing) {
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
    Change(parcels_, 2, 20);
  }
}

// A held row that a listener of a write then refused wrote within the write's step, which a flush
// of the listener's began, is no part of the operation once the refusal has taken that back, and
// says what storage holds again; changed again and not stored, it keeps its change through the
// abort of the operation, with undo kept or not. The listener stores the row and its search writes
// it, or an update cursor writes it: in the class that the flush wrote, or in another, flushed
// after the cursor or not at all. A row that an update cursor deleted so says it is not deleted,
// and is handed out again.
TEST_F(EditSession, AnAbortLeavesTheChangeOfARowWhoseRefusedWriteWasTakenBack) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  enum class Write { kStore, kCursor, kCursorDeletion };
  const struct {
    const char* name;
    bool aWell;  ///< the held row is a well's, else a parcel's
    Write how;
    bool flushedAfter = false;  ///< the held row's class is flushed after the cursor's write
  } cases[] = {
      {"store", false, Write::kStore},
      {"cursor, same class", false, Write::kCursor},
      {"cursor, other class", true, Write::kCursor},
      {"cursor, other class flushed after", true, Write::kCursor, true},
      {"cursor's deletion, same class", false, Write::kCursorDeletion},
      {"cursor's deletion, other class flushed after", true, Write::kCursorDeletion, true},
  };
  for (const auto& each : cases) {
    for (const VARIANT_BOOL undo : {VARIANT_TRUE, VARIANT_FALSE}) {
      SCOPED_TRACE(std::string(each.name) + (undo ? ", undo" : ", no undo"));
      ITable* const table = each.aWell ? wells_.Get() : parcels_.Get();
      ASSERT_OK(edit_->StartEditing(undo));
      IRowPtr held, refused;
      ASSERT_OK(table->GetRow(2, &held));
      ASSERT_OK(edit_->StartEditOperation());
      {
        const AdvisedChangeListener advised(parcels_);
        bool busy = false;
        advised.listener->onChange = [&] {
          if (std::exchange(busy, true)) return S_OK;  // the listener's own stores
          const bool deletes = each.how == Write::kCursorDeletion;
          if (!deletes) RETURN_IF_FAILED(PutValueNamed(held, u"Value", 21));
          if (each.how == Write::kStore) {
            RETURN_IF_FAILED(held->Store());
            Read(parcels_);
          } else {
            // The flush of another parcel's store begins the step.
            Change(parcels_, 3, 31);
            Read(parcels_);
            ICursorPtr cursor;
            RETURN_IF_FAILED(
                table->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
            IRowPtr current;
            RETURN_IF_FAILED(cursor->NextRow(&current));
            RETURN_IF_FAILED(deletes ? cursor->DeleteRow() : cursor->UpdateRow(held));
            if (each.flushedAfter) {
              Change(table, 1, 11);
              Read(table);
            }
          }
          EXPECT_EQ(Read(table).contains(2), !deletes);
          if (!deletes) {
            EXPECT_EQ(Read(table)[2], 21);
          }
          EXPECT_EQ(isDeleted(held), deletes);
          return E_ACCESSDENIED;
        };
        ASSERT_OK(parcels_->GetRow(1, &refused));
        ASSERT_OK(PutValueNamed(refused, u"Value", 11));
        EXPECT_EQ(refused->Store(), E_ACCESSDENIED);
        TakeErrorText();
      }
      EXPECT_EQ(Read(parcels_), parcelModel_);
      EXPECT_EQ(Read(wells_), wellModel_);
      EXPECT_EQ(ValueNamed(held, u"Value").AsInt32(), 20);
      EXPECT_FALSE(isDeleted(held));
      IRowPtr fetched;
      ASSERT_OK(table->GetRow(2, &fetched));
      EXPECT_TRUE(IsSameObject(fetched, held));
      fetched = nullptr;
      ASSERT_OK(PutValueNamed(held, u"Value", 25));
      ASSERT_OK(edit_->AbortEditOperation());
      EXPECT_EQ(ValueNamed(held, u"Value").AsInt32(), 25);
      EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
      Operation([&] { ASSERT_OK(held->Store()); });
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Stored("Parcels"), each.aWell ? "1:10 2:20 3:30" : "1:10 2:25 3:30");
      EXPECT_EQ(Stored("Wells"), each.aWell ? "1:10 2:25 3:30" : "1:10 2:20 3:30");
      workspace_.PlainSql("UPDATE Parcels SET Value = OBJECTID * 10");
      workspace_.PlainSql("UPDATE Wells SET Value = OBJECTID * 10");
    }
  }
}

// A listener of a write switches undo off within the write's step, which a flush of its own
// began, before the flush or after it, and then refuses the write: the refusal takes the switch
// back with the flush. A held row that the flush wrote says what storage holds again, and, changed
// again and not stored, keeps its change through the abort of the operation, which takes back
// what the operation wrote before the write.
TEST_F(EditSession,
       AnAbortAfterARefusedWriteThatSwitchedUndoOffTakesBackOnlyWhatTheOperationWrote) {
  for (const bool offFirst : {false, true}) {
    SCOPED_TRACE(offFirst ? "switched off before the flush" : "switched off after the flush");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    IRowPtr before, held, refused;
    ASSERT_OK(parcels_->GetRow(1, &before));
    ASSERT_OK(parcels_->GetRow(2, &held));
    ASSERT_OK(edit_->StartEditOperation());
    ASSERT_OK(PutValueNamed(before, u"Value", 11));
    ASSERT_OK(before->Store());
    EXPECT_EQ(Read(parcels_)[1], 11);
    {
      const AdvisedChangeListener advised(parcels_);
      bool busy = false;
      advised.listener->onChange = [&] {
        if (std::exchange(busy, true)) return S_OK;  // the listener's own store
        // The flush of a well's store begins the step.
        Change(wells_, 1, 11);
        Read(wells_);
        if (offFirst) RETURN_IF_FAILED(edit_->DisableUndoRedo());
        RETURN_IF_FAILED(PutValueNamed(held, u"Value", 21));
        RETURN_IF_FAILED(held->Store());
        EXPECT_EQ(Read(parcels_)[2], 21);
        if (!offFirst) RETURN_IF_FAILED(edit_->DisableUndoRedo());
        return E_ACCESSDENIED;
      };
      ASSERT_OK(parcels_->GetRow(3, &refused));
      ASSERT_OK(PutValueNamed(refused, u"Value", 31));
      EXPECT_EQ(refused->Store(), E_ACCESSDENIED);
      TakeErrorText();
    }
    EXPECT_EQ(Written("Parcels"), "1:11 2:20 3:30");
    EXPECT_EQ(ValueNamed(held, u"Value").AsInt32(), 20);
    ASSERT_OK(PutValueNamed(held, u"Value", 25));
    ASSERT_OK(edit_->AbortEditOperation());
    EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
    IRowPtr fetched;
    ASSERT_OK(parcels_->GetRow(1, &fetched));
    EXPECT_EQ(ValueNamed(fetched, u"Value").AsInt32(), 10);
    EXPECT_EQ(ValueNamed(before, u"Value").AsInt32(), 10);
    EXPECT_EQ(ValueNamed(held, u"Value").AsInt32(), 25);
    EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
    Operation([&] { ASSERT_OK(held->Store()); });
    // The session keeps undo as the refusal left it.
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
    ASSERT_OK(edit_->RedoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:10 2:25 3:30");
    EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
    workspace_.PlainSql("UPDATE Parcels SET Value = OBJECTID * 10");
  }
}

// A listener of a write switches undo on, or off, within the write's step and then refuses the
// write: the refusal takes the switch back, and the session keeps undo as before it. Where undo was
// switched on and back off, a class that went on believing the session kept copies of each
// operation would note nothing of what an update cursor writes: a held row that the cursor writes
// in a later operation says what storage holds once that operation is aborted, in a class open over
// the refusal and in one that joins the session after it. Where undo was switched off and back on,
// a class that went on believing the session kept none would only note more than it needs, which
// nothing shows: those rounds check that the aborted write is put back and the session undoes.
TEST_F(EditSession, ARefusedWriteThatSwitchedUndoLeavesTheClassesKeepingUndoAsTheSessionDoes) {
  for (const bool joinsLater : {false, true}) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(
          std::string(on ? "undo switched off and back on" : "undo switched on and back off") +
          (joinsLater ? ", the wells opened after the refusal" : ""));
      // The wells, closed over the refusal, join the session after it as the workspace keeps undo.
      if (joinsLater) wells_ = nullptr;
      ASSERT_OK(edit_->StartEditing(ToVariantBool(on)));
      ITable* const table = joinsLater ? nullptr : parcels_.Get();
      IRowPtr held, refused;
      if (table) {
        ASSERT_OK(table->GetRow(2, &held));
      }
      ASSERT_OK(edit_->StartEditOperation());
      {
        const AdvisedChangeListener advised(parcels_);
        bool busy = false;
        advised.listener->onChange = [&] {
          if (std::exchange(busy, true)) return S_OK;  // the listener's own store
          // The flush of another store begins the step.
          if (joinsLater) {
            Change(parcels_, 1, 11);
            Read(parcels_);
          } else {
            Change(wells_, 1, 11);
            Read(wells_);
          }
          RETURN_IF_FAILED(on ? edit_->DisableUndoRedo() : edit_->EnableUndoRedo());
          return E_ACCESSDENIED;
        };
        ASSERT_OK(parcels_->GetRow(3, &refused));
        ASSERT_OK(PutValueNamed(refused, u"Value", 31));
        EXPECT_EQ(refused->Store(), E_ACCESSDENIED);
        TakeErrorText();
      }
      ASSERT_OK(edit_->StopEditOperation());
      EXPECT_EQ(Written("Wells"), "1:10 2:20 3:30");
      EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
      if (joinsLater) wells_ = workspace_.OpenTable(u"Wells");
      ITable* const written = joinsLater ? wells_.Get() : parcels_.Get();
      const char* const name = joinsLater ? "Wells" : "Parcels";
      if (!held) {
        ASSERT_OK(written->GetRow(2, &held));
      }

      ASSERT_OK(edit_->StartEditOperation());
      ASSERT_OK(PutValueNamed(held, u"Value", 25));
      ICursorPtr cursor;
      ASSERT_OK(written->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
      IRowPtr current;
      ASSERT_OK(cursor->NextRow(&current));
      ASSERT_OK(cursor->UpdateRow(held));
      cursor = nullptr;
      current = nullptr;
      EXPECT_EQ(Written(name), "1:10 2:25 3:30");
      ASSERT_OK(edit_->AbortEditOperation());
      EXPECT_EQ(Written(name), "1:10 2:20 3:30");
      EXPECT_EQ(ValueNamed(held, u"Value").AsInt32(), 20);
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
      held = nullptr;

      Operation([&] { Change(parcels_, 1, 11); });
      EXPECT_EQ(edit_->UndoEditOperation(), on ? S_OK : kErrorNothingToUndo);
      TakeErrorText();
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
      EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
      EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
    }
  }
}

// The caller holds the object of a row that the class hands out while another object of it, found
// by a recycling search, is deleted within an operation: the held object says that it is deleted
// too. An abort of the operation, an undo of it or a discard of the session, whether the deletion
// waited or was written, leaves both saying what storage then holds: deleted when the row was made
// in what was taken back, and otherwise not, when a store of the held object is written.
TEST_F(EditSession, BothObjectsOfARowThatOneDeletedSayWhatStorageHoldsOnceThatIsTakenBack) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  enum class TakeBack { kAbort, kUndo, kDiscard };
  enum class Made { kBefore, kCreated, kInserted };
  for (const TakeBack takeBack : {TakeBack::kAbort, TakeBack::kUndo, TakeBack::kDiscard}) {
    for (const Made madeBy : {Made::kBefore, Made::kCreated, Made::kInserted}) {
      for (const bool written : {false, true}) {
        if (takeBack == TakeBack::kUndo && !written) continue;  // the operation's end writes it
        SCOPED_TRACE(std::to_string(static_cast<int>(takeBack)) + ", " +
                     std::to_string(static_cast<int>(madeBy)) +
                     (written ? ", written" : ", waiting"));
        const bool made = madeBy != Made::kBefore;
        ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
        ASSERT_OK(edit_->StartEditOperation());
        IRowPtr held;
        if (madeBy == Made::kCreated) {
          ASSERT_OK(parcels_->CreateRow(&held));
          ASSERT_OK(PutValueNamed(held, u"Value", 40));
          ASSERT_OK(held->Store());
        } else if (madeBy == Made::kInserted) {
          ICursorPtr insert;
          ASSERT_OK(parcels_->Insert(VARIANT_FALSE, &insert));
          ASSERT_OK(parcels_->GetRow(InsertThrough(insert, parcels_, 40), &held));
        } else {
          ASSERT_OK(parcels_->GetRow(2, &held));
        }
        const IRowPtr found = OtherObjectOf(parcels_, ValueOf(held, &IRow::get_OID));
        ASSERT_FALSE(IsSameObject(found, held));
        ASSERT_OK(found->Delete());
        EXPECT_TRUE(isDeleted(held));
        if (written) Read(parcels_);
        switch (takeBack) {
          case TakeBack::kAbort:
            ASSERT_OK(edit_->AbortEditOperation());
            break;
          case TakeBack::kUndo:
            ASSERT_OK(edit_->StopEditOperation());
            ASSERT_OK(edit_->UndoEditOperation());
            break;
          case TakeBack::kDiscard:
            ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
            break;
        }
        EXPECT_EQ(isDeleted(found), made);
        EXPECT_EQ(isDeleted(held), made);
        ASSERT_OK(PutValueNamed(held, u"Value", 22));
        EXPECT_EQ(held->Store(), made ? kErrorObjectIsDeleted : S_OK);
        TakeErrorText();
        if (takeBack != TakeBack::kDiscard) {
          ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(Stored("Parcels"), made ? "1:10 2:20 3:30" : "1:10 2:22 3:30");
        if (!made) Change(parcels_, 2, 20);
      }
    }
  }
}

// A row stored in an operation that is then aborted, or outside any in a session whose edits are
// discarded, says again what storage holds, as a fetch does, and its next store writes it anew.
TEST_F(EditSession, AnAbortOrADiscardedSessionLeavesAHeldStoredRowSayingWhatStorageHolds) {
  const auto valueOf = [](IRow* row) { return ValueNamed(row, u"Value").AsInt32(); };
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  IRowPtr aborted, discarded;
  ASSERT_OK(parcels_->GetRow(1, &aborted));
  ASSERT_OK(parcels_->GetRow(2, &discarded));
  ASSERT_OK(edit_->StartEditOperation());
  ASSERT_OK(PutValueNamed(aborted, u"Value", 11));
  ASSERT_OK(aborted->Store());
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_EQ(valueOf(aborted), 10);
  ASSERT_OK(PutValueNamed(discarded, u"Value", 21));
  ASSERT_OK(discarded->Store());
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(valueOf(discarded), 20);
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");

  IRowPtr fetched;
  ASSERT_OK(parcels_->GetRow(2, &fetched));
  EXPECT_EQ(valueOf(fetched), 20);
  ASSERT_OK(PutValueNamed(aborted, u"Value", 12));
  ASSERT_OK(aborted->Store());
  ASSERT_OK(discarded->Store());
  EXPECT_EQ(Stored("Parcels"), "1:12 2:20 3:30");
}

// The rows whose deletion the session wrote are remembered only while they live: once the last has
// gone, nothing is kept of them, and a deletion written after is told by an undo as before.
TEST_F(EditSession, KeepsNothingOfWrittenDeletionsOnceTheirRowsAreGone) {
  const ObjectPool& pool = ImplementationOf<FdbClass>(parcels_.Get())->Pool();
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID < 3"))); });
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
  EXPECT_FALSE(pool.HasDeletionsWritten());

  IRowPtr kept;
  Operation([&] {
    ASSERT_OK(parcels_->GetRow(3, &kept));
    ASSERT_OK(kept->Delete());
  });
  EXPECT_TRUE(pool.HasDeletionsWritten());
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(kept), &IRowBufferState::get_IsDeleted));
  kept = nullptr;
  EXPECT_FALSE(pool.HasDeletionsWritten());
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
}

// A row whose deletion the session wrote, and which only the rows told to their related objects
// still hold, dies as a step lets go of every row that the class holds: it is forgotten as it dies,
// and the redo that deletes it again tells the other rows as before.
TEST_F(EditSession, ForgetsAWrittenDeletionWhoseRowDiesAsAStepLetsGoOfTheRowsHeld) {
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  IRowPtr kept;
  Operation([&] {
    IRowPtr told;
    ASSERT_OK(parcels_->GetRow(2, &told));
    ASSERT_OK(parcels.AddToChangeSet(told));
    ASSERT_OK(told->Delete());
    ASSERT_OK(parcels_->GetRow(3, &kept));
    ASSERT_OK(kept->Delete());
  });
  ASSERT_TRUE(parcels.Pool().HasDeletionsWritten());
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(kept), &IRowBufferState::get_IsDeleted));
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(kept), &IRowBufferState::get_IsDeleted));
  EXPECT_EQ(parcels.Pool().DeletionsWritten().size(), 1u);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10");
}
// A deletion of more rows than the class and the thread keep room for between writes lets go of
// that room, and the deletions after it, of a set, row by row, undone and redone, in this session
// and the next, write what they did before.
TEST_F(EditSession, DeletesAndUndoesAsBeforeAfterALargeDeletion) {
  constexpr int kRows = 45'000;
  workspace_.PlainSql("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kRows) +
                      ") INSERT INTO Parcels (OBJECTID, Value) SELECT i, i * 10 FROM n");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID > 3"))); });
  Operation([&] {
    ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 3")));
    Delete(parcels_, 2);
  });
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 20}, {3, 30}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_).size(), static_cast<size_t>(kRows));
  ASSERT_OK(edit_->RedoEditOperation());
  Operation([&] { Delete(parcels_, 3); });
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20");

  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { ASSERT_OK(parcels_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1"))); });
  Operation([&] { Delete(parcels_, 2); });
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "2:20");
}

// A held row stored in an operation that is then aborted, or in a session whose edits are
// discarded, and written there by a flush (a search, or the operation's stop) says again what
// storage holds, with undo kept or not. A row made within it, whose insert is taken back, says that
// it is deleted and refuses its next store. A row written before the operation, and changed since
// but not stored, keeps its change through the abort; one written within it and changed again
// since says what storage holds, written by a flush, an update cursor or a searched update, and
// when undo is switched off after the flush.
TEST_F(EditSession, AnAbortOrADiscardLeavesAHeldRowWrittenWithinItSayingWhatStorageHolds) {
  const auto valueOf = [](IRow* row) { return ValueNamed(row, u"Value").AsInt32(); };
  const auto search = [&] { Read(parcels_); };
  enum class Write { kStore, kCursor, kSearchedUpdate };
  // The row that a searched update wrote is fetched again: the object held before is let go of.
  const auto write = [&](Write how, IRowPtr& held) -> HRESULT {
    if (how == Write::kSearchedUpdate) {
      IRowBufferPtr buffer;
      RETURN_IF_FAILED(parcels_->CreateRowBuffer(&buffer));
      RETURN_IF_FAILED(PutValueNamed(buffer, u"Value", 11));
      RETURN_IF_FAILED(
          parcels_->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1", u"Value"), buffer));
      return parcels_->GetRow(1, &held);
    }
    RETURN_IF_FAILED(PutValueNamed(held, u"Value", 11));
    if (how == Write::kStore) return held->Store();
    ICursorPtr cursor;
    RETURN_IF_FAILED(parcels_->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
    IRowPtr current;
    RETURN_IF_FAILED(cursor->NextRow(&current));
    return cursor->UpdateRow(held);
  };
  const struct {
    const char* name;
    VARIANT_BOOL undo;
    bool stopOperation;         ///< else a search writes the stores, within the open operation
    bool discard;               ///< else the operation is aborted
    bool changedAgain = false;  ///< the row written by the search is changed again, not stored
    bool switchesUndo = false;  ///< undo is switched as the operation begins
    Write how = Write::kStore;  ///< how the held row is written
    bool switchedOff = false;   ///< undo is switched off within the operation, after the search
  } cases[] = {
      {"search, abort", VARIANT_TRUE, false, false},
      {"search, abort, no undo", VARIANT_FALSE, false, false},
      {"search, change, abort", VARIANT_TRUE, false, false, true},
      {"search, change, abort, no undo", VARIANT_FALSE, false, false, true},
      {"undo switched off, search, change, abort", VARIANT_TRUE, false, false, true, true},
      {"undo switched on, search, change, abort", VARIANT_FALSE, false, false, true, true},
      {"search, undo switched off, change, abort", VARIANT_TRUE, false, false, true, false,
       Write::kStore, true},
      {"cursor, change, abort", VARIANT_TRUE, false, false, true, false, Write::kCursor},
      {"cursor, change, abort, no undo", VARIANT_FALSE, false, false, true, false, Write::kCursor},
      {"undo switched off, cursor, change, abort", VARIANT_TRUE, false, false, true, true,
       Write::kCursor},
      {"searched update, change, abort", VARIANT_TRUE, false, false, true, false,
       Write::kSearchedUpdate},
      {"searched update, change, abort, no undo", VARIANT_FALSE, false, false, true, false,
       Write::kSearchedUpdate},
      {"search, discard", VARIANT_TRUE, false, true},
      {"search, change, discard, no undo", VARIANT_FALSE, false, true, true},
      {"stop, discard", VARIANT_TRUE, true, true},
      {"stop, discard, no undo", VARIANT_FALSE, true, true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_OK(edit_->StartEditing(each.undo));
    IRowPtr before, held, made;
    ASSERT_OK(parcels_->GetRow(3, &before));
    ASSERT_OK(parcels_->GetRow(1, &held));
    // Written before the operation, which its abort leaves, and changed again but not stored.
    Operation([&] {
      ASSERT_OK(PutValueNamed(before, u"Value", 33));
      ASSERT_OK(before->Store());
    });
    ASSERT_OK(PutValueNamed(before, u"Value", 34));
    ASSERT_OK(edit_->StartEditOperation());
    if (each.switchesUndo) {
      ASSERT_OK(each.undo ? edit_->DisableUndoRedo() : edit_->EnableUndoRedo());
    }
    ASSERT_OK(write(each.how, held));
    ASSERT_OK(parcels_->CreateRow(&made));
    ASSERT_OK(PutValueNamed(made, u"Value", 40));
    ASSERT_OK(made->Store());
    if (each.stopOperation) {
      ASSERT_OK(edit_->StopEditOperation());
    } else {
      search();
      EXPECT_EQ(Read(parcels_),
                (Model{{1, 11}, {2, 20}, {3, 33}, {ValueOf(made, &IRow::get_OID), 40}}));
      if (each.switchedOff) {
        ASSERT_OK(edit_->DisableUndoRedo());
      }
      if (each.changedAgain) {
        ASSERT_OK(PutValueNamed(held, u"Value", 15));
      }
    }
    if (each.discard) {
      if (!each.stopOperation) {
        ASSERT_OK(edit_->StopEditOperation());
      }
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
      EXPECT_EQ(valueOf(before), 30);
    } else {
      ASSERT_OK(edit_->AbortEditOperation());
      EXPECT_EQ(valueOf(before), 34);
      EXPECT_TRUE(FlagOf(IRowChangeStatePtr(before), &IRowChangeState::get_HasChanges));
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(valueOf(held), 10);
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(made), &IRowBufferState::get_IsDeleted));
    EXPECT_EQ(Stored("Parcels"), each.discard ? "1:10 2:20 3:30" : "1:10 2:20 3:33");

    // Stored again, they write what they say, or nothing.
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] {
      ASSERT_OK(PutValueNamed(held, u"Value", 12));
      ASSERT_OK(held->Store());
      ASSERT_OK(PutValueNamed(made, u"Value", 41));
      EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
      TakeErrorText();
    });
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), each.discard ? "1:12 2:20 3:30" : "1:12 2:20 3:33");
    workspace_.PlainSql("UPDATE Parcels SET Value = OBJECTID * 10");
  }
}

// A held row stored and then deleted within an operation, both written by a search, is brought back
// by the abort of the operation, a discarded session or an undo of the operation, as it was before
// it: it says what storage holds, with no change marked, and its next store writes what it says.
TEST_F(EditSession, ARowStoredAndDeletedWithinWhatIsTakenBackSaysWhatStorageHolds) {
  const auto valueOf = [](IRow* row) { return ValueNamed(row, u"Value").AsInt32(); };
  enum class TakeBack { kAbort, kDiscard, kUndo };
  const struct {
    const char* name;
    VARIANT_BOOL undo;
    TakeBack takeBack;
  } cases[] = {
      {"abort", VARIANT_TRUE, TakeBack::kAbort},
      {"abort, no undo", VARIANT_FALSE, TakeBack::kAbort},
      {"discard", VARIANT_TRUE, TakeBack::kDiscard},
      {"discard, no undo", VARIANT_FALSE, TakeBack::kDiscard},
      {"undo", VARIANT_TRUE, TakeBack::kUndo},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_OK(edit_->StartEditing(each.undo));
    IRowPtr held;
    ASSERT_OK(parcels_->GetRow(1, &held));
    ASSERT_OK(edit_->StartEditOperation());
    ASSERT_OK(PutValueNamed(held, u"Value", 11));
    ASSERT_OK(held->Store());
    Read(parcels_);
    ASSERT_OK(held->Delete());
    Read(parcels_);
    switch (each.takeBack) {
      case TakeBack::kAbort:
        ASSERT_OK(edit_->AbortEditOperation());
        ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
        break;
      case TakeBack::kDiscard:
        ASSERT_OK(edit_->StopEditOperation());
        ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
        break;
      case TakeBack::kUndo:
        ASSERT_OK(edit_->StopEditOperation());
        ASSERT_OK(edit_->UndoEditOperation());
        ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
        break;
    }
    EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
    EXPECT_EQ(valueOf(held), 10);
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] {
      ASSERT_OK(PutValueNamed(held, u"Value", 12));
      ASSERT_OK(held->Store());
    });
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:12 2:20 3:30");
    workspace_.PlainSql("UPDATE Parcels SET Value = OBJECTID * 10");
  }
}

// What is written in a field added during the session is undone and redone like the rest, and the
// operations from before it are undone after it.
TEST_F(EditSession, AFieldAddedDuringTheSessionIsUndoneWithTheOthers) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeString)));
  const auto note = [&](int64_t oid, const char16_t* text) {
    IRowPtr row;
    Must(parcels_->GetRow(oid, &row));
    Must(PutValueNamed(row, u"Note", text));
    Must(row->Store());
  };
  const auto notes = [&] { return ReadRows(parcels_, u"Note"); };
  Operation([&] { note(1, u"first"); });
  Operation([&] {
    note(1, u"second");
    Change(parcels_, 2, 22);
  });
  const ValueRows second = {{u"second"}, {Variant::Null()}, {Variant::Null()}};
  const ValueRows first = {{u"first"}, {Variant::Null()}, {Variant::Null()}};
  EXPECT_EQ(notes(), second);
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(notes(), first);
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(notes(), second);
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(notes(), (ValueRows{{Variant::Null()}, {Variant::Null()}, {Variant::Null()}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), parcelModel_);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ExpectStored();
}

// The tables that keep a class's copies are made as the session begins: a field added, renamed or
// deleted before the class is first written within the session is copied, undone and redone as
// one that was there.
TEST_F(EditSession, AFieldChangedBeforeTheClassIsFirstWrittenIsUndoneWithTheRest) {
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeString)));
  const auto fieldNamed = [&](const char16_t* name) {
    return FieldNamed(ObjectOf(parcels_, &ITable::get_Fields), name);
  };
  const struct {
    const char* change;
    std::function<HRESULT()> make;
    const char16_t* written;
  } cases[] = {
      {"add",
       [&] { return IClassPtr(parcels_)->AddField(MakeField(u"Extra", qeltFieldTypeString)); },
       u"Extra"},
      {"rename", [&] { return IClassSchemaEdit4Ptr(parcels_)->AlterFieldName(u"Note", u"Remark"); },
       u"Remark"},
      {"delete", [&] { return IClassPtr(parcels_)->DeleteField(fieldNamed(u"Extra")); }, u"Remark"},
  };
  for (const auto& [change, make, written] : cases) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(make());
    const auto texts = [&] { return ReadRows(parcels_, written); };
    const ValueRows none = {{Variant::Null()}, {Variant::Null()}, {Variant::Null()}};
    Operation([&] {
      IRowPtr row;
      Must(parcels_->GetRow(2, &row));
      Must(PutValueNamed(row, u"Value", 22));
      Must(PutValueNamed(row, written, u"kept"));
      Must(row->Store());
    });
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Read(parcels_), parcelModel_) << change;
    EXPECT_EQ(texts(), none) << change;
    ASSERT_OK(edit_->RedoEditOperation());
    EXPECT_EQ(texts(), (ValueRows{{Variant::Null()}, {u"kept"}, {Variant::Null()}})) << change;
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Value, " + ToUtf8(written) + " FROM Parcels"),
              "1|10|NULL\n2|22|kept\n3|30|NULL")
        << change;
    workspace_.PlainSql("UPDATE Parcels SET Value = 20, " + ToUtf8(written) +
                        " = NULL WHERE OBJECTID = 2");
  }
}

// Undo and redo go on writing the fields that are left after one is renamed or deleted.
TEST_F(EditSession, AFieldRenamedOrDeletedDuringTheSessionLeavesTheOthersUndone) {
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeString)));
  for (const bool rename : {true, false}) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    if (rename) {
      ASSERT_OK(IClassSchemaEdit4Ptr(parcels_)->AlterFieldName(u"Note", u"Remark"));
    } else {
      const IFieldsPtr fields = ObjectOf(parcels_, &ITable::get_Fields);
      ASSERT_OK(IClassPtr(parcels_)->DeleteField(FieldNamed(fields, u"Remark")));
    }
    Operation([&] {
      Change(parcels_, 1, 12);
      Change(parcels_, 2, 22);
    });
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 20}, {3, 30}})) << rename;
    ASSERT_OK(edit_->RedoEditOperation());
    EXPECT_EQ(Read(parcels_), (Model{{1, 12}, {2, 22}, {3, 30}})) << rename;
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Read(parcels_), parcelModel_) << rename;
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    ExpectStored();
  }
}

/// The fields, each as its name, length and whether it takes nulls.
std::string Describe(IFields* fields) {
  std::string text;
  ForEachField(fields, [&](int32_t, IField* field) {
    text += ToUtf8(NameOf(field)) + ':' + std::to_string(ValueOf(field, &IField::get_Length)) +
            (FlagOf(field, &IField::get_IsNullable) ? " " : ":not-null ");
  });
  return text;
}

/// The names of the indexes, each with its fields.
std::string Describe(IIndexes* indexes) {
  std::string text;
  const int32_t count = ValueOf(indexes, &IIndexes::get_IndexCount);
  for (int32_t i = 0; i < count; ++i) {
    IIndexPtr index;
    if (FAILED(indexes->get_Index(i, &index))) return "unreadable";
    text += ToUtf8(NameOf(index)) + '(' + Describe(ObjectOf(index, &IIndex::get_Fields)) + ") ";
  }
  return text;
}

// A change of a field that is rolled back, with its edit operation, its whole session or a
// caller's transaction, leaves the class with the fields that the file has again, so that its rows
// can be read and the same change can be made once more.
TEST_F(EditSession, AFieldChangeThatIsRolledBackLeavesTheClassAsTheFileHasIt) {
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeString, {.length = 20})));
  const IFieldPtr note = FieldNamed(ObjectOf(parcels_, &ITable::get_Fields), u"Note");
  ASSERT_OK(IClassPtr(parcels_)->AddIndex(MakeIndex(u"ByNote", {note})));
  const IClassSchemaEdit4Ptr rename(parcels_);
  const IClassSchemaEditImplPtr alter(parcels_);
  const auto fieldNamed = [&](const char16_t* name) {
    return FieldNamed(ObjectOf(parcels_, &ITable::get_Fields), name);
  };
  const struct {
    const char* change;
    std::function<HRESULT()> make;
  } changes[] = {
      {"add",
       [&] { return IClassPtr(parcels_)->AddField(MakeField(u"Extra", qeltFieldTypeInteger)); }},
      {"delete", [&] { return IClassPtr(parcels_)->DeleteField(fieldNamed(u"Note")); }},
      {"rename", [&] { return rename->AlterFieldName(u"Note", u"Remark"); }},
      {"length", [&] { return alter->AlterFieldLength(u"Note", 40); }},
      {"global id", [&] { return rename->AddGlobalID(u""); }},
  };
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  const auto defined = [&] {
    const IDETablePtr definition(parcels.Identity().catalogDefinition);
    return Describe(ObjectOf(definition, &IDETable::get_Fields)) + "| " +
           Describe(ObjectOf(definition, &IDETable::get_Indexes));
  };
  const auto indexes = [&] {
    return Describe(ObjectOf(IClassPtr(parcels_), &IClass::get_Indexes));
  };
  const auto inFile = [&] {
    return workspace_.PlainSql(
        "SELECT group_concat(name || ':' || \"notnull\", ' ') FROM pragma_table_info('Parcels')");
  };
  const std::string fields = Describe(ObjectOf(parcels_, &ITable::get_Fields));
  const std::string definition = defined();
  const std::string indexesBefore = indexes();
  ASSERT_NE(indexesBefore.find("ByNote(Note"), std::string::npos) << indexesBefore;
  ASSERT_NE(definition.find("ByNote(Note"), std::string::npos) << definition;
  const std::string file = inFile();
  const ITransactionsPtr transactions(workspace_.Get());
  enum class Undoing { kOperation, kSession, kTransaction };
  const auto begin = [&](Undoing undoing) {
    if (undoing == Undoing::kTransaction) return transactions->StartTransaction();
    RETURN_IF_FAILED(edit_->StartEditing(VARIANT_TRUE));
    return undoing == Undoing::kOperation ? edit_->StartEditOperation() : S_OK;
  };
  for (const auto& [change, make] : changes) {
    for (const Undoing undoing : {Undoing::kOperation, Undoing::kSession, Undoing::kTransaction}) {
      const char* const ways[] = {"operation aborted", "session discarded", "transaction aborted"};
      SCOPED_TRACE(std::string(change) + ", " + ways[static_cast<int>(undoing)]);
      ASSERT_OK(begin(undoing));
      Change(parcels_, 1, 11);
      ASSERT_OK(make());
      EXPECT_NE(Describe(ObjectOf(parcels_, &ITable::get_Fields)), fields);
      switch (undoing) {
        case Undoing::kOperation:
          ASSERT_OK(edit_->AbortEditOperation());
          break;
        case Undoing::kSession:
          ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
          break;
        case Undoing::kTransaction:
          ASSERT_OK(transactions->AbortTransaction());
          break;
      }
      EXPECT_EQ(inFile(), file);
      EXPECT_EQ(Describe(ObjectOf(parcels_, &ITable::get_Fields)), fields);
      EXPECT_EQ(defined(), definition);
      EXPECT_EQ(indexes(), indexesBefore);
      EXPECT_EQ(Read(parcels_), parcelModel_);
      IRowPtr row;
      EXPECT_OK(parcels_->GetRow(1, &row));
      // Once more, in the session that is still open after an abort, and then discarded.
      if (undoing == Undoing::kOperation) {
        EXPECT_OK(make());
        ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
        EXPECT_EQ(Describe(ObjectOf(parcels_, &ITable::get_Fields)), fields);
      }
    }
  }
  // A feature class reads its shapes by where the shape column is.
  const std::string wellFields = Describe(ObjectOf(wells_, &ITable::get_Fields));
  ASSERT_OK(begin(Undoing::kOperation));
  ASSERT_OK(
      IClassPtr(wells_)->DeleteField(FieldNamed(ObjectOf(wells_, &ITable::get_Fields), u"Value")));
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_EQ(Describe(ObjectOf(wells_, &ITable::get_Fields)), wellFields);
  EXPECT_EQ(Read(wells_), wellModel_);
  IRowPtr well;
  ASSERT_OK(wells_->GetRow(2, &well));
  const IPointPtr shape(ObjectOf(IFeaturePtr(well), &IFeature::get_Shape));
  ASSERT_TRUE(shape);
  EXPECT_EQ(ValueOf(shape, &IPoint::get_X), XOf(20));
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  ExpectStored();
}

// After a field is given another type or made to refuse nulls, undo puts back only rows that the
// field can still hold as they were: the operations that would put back others are given up, with
// the earlier ones, which can only be undone after them. An abort of the operation that made the
// change brings them back.
TEST_F(EditSession, UndoGivesUpTheRowsThatAnAlteredFieldCanNotHold) {
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeString, {.length = 20})));
  const IClassSchemaEditImplPtr alter(parcels_);
  const auto refuseNulls = [&] { return alter->AlterFieldNullable(u"Note", VARIANT_FALSE); };
  /// Where the field is altered.
  enum class At { kAfterBoth, kInAnAbortedOperation, kInTheDeletingOne };
  const struct {
    const char* change;
    std::function<HRESULT()> make;
    At at;
    bool undoable;
  } cases[] = {
      // Two of the rows deleted had no note, and the other's was not a number.
      {"nulls refused", refuseNulls, At::kAfterBoth, false},
      {"notes made numbers", [&] { return alter->AlterFieldType(u"Note", qeltFieldTypeInteger); },
       At::kAfterBoth, false},
      {"values made real", [&] { return alter->AlterFieldType(u"Value", qeltFieldTypeDouble); },
       At::kAfterBoth, true},
      {"nulls refused, then aborted", refuseNulls, At::kInAnAbortedOperation, true},
      {"nulls refused in the operation that deleted", refuseNulls, At::kInTheDeletingOne, false},
  };
  const auto notes = [&] { return ReadRows(parcels_, u"Note"); };
  for (const auto& [change, make, at, undoable] : cases) {
    SCOPED_TRACE(change);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit_->StartEditOperation());
    IRowPtr row;
    ASSERT_OK(parcels_->GetRow(1, &row));
    ASSERT_OK(PutValueNamed(row, u"Note", u"abc"));
    ASSERT_OK(row->Store());
    ASSERT_OK(edit_->StopEditOperation());
    ASSERT_OK(edit_->StartEditOperation());
    for (const int64_t oid : {1, 2, 3}) Delete(parcels_, oid);
    // The field can be altered only while the table is empty.
    if (at == At::kInTheDeletingOne) Must(make());
    ASSERT_OK(edit_->StopEditOperation());
    if (at == At::kInAnAbortedOperation) Must(edit_->StartEditOperation());
    if (at != At::kInTheDeletingOne) Must(make());
    if (at == At::kInAnAbortedOperation) Must(edit_->AbortEditOperation());

    EXPECT_EQ(FlagOf(edit_, &IWorkspaceEdit::HasUndos), undoable);
    if (undoable) {
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_EQ(Read(parcels_), parcelModel_);
      EXPECT_EQ(notes(), (ValueRows{{u"abc"}, {Variant::Null()}, {Variant::Null()}}));
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_EQ(notes(), (ValueRows{{Variant::Null()}, {Variant::Null()}, {Variant::Null()}}));
      ASSERT_OK(edit_->RedoEditOperation());
      ASSERT_OK(edit_->RedoEditOperation());
    } else {
      EXPECT_EQ(edit_->UndoEditOperation(), kErrorNothingToUndo);
    }
    EXPECT_EQ(Read(parcels_), Model{});
    ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    EXPECT_EQ(Read(parcels_), parcelModel_);
  }
  ExpectStored();
}

// With a full spatial cache the class forgets only the rows that the undo touched; without one,
// all.
TEST_F(EditSession, AnUndoForgetsOnlyTheRowsItTouchedWhenTheCacheIsFull) {
  for (const bool cached : {true, false}) {
    if (cached) {
      ASSERT_OK(ISpatialCacheManagerImplPtr(wells_)->FillCache(
          MakeEnvelope({-180, -90, 180, 90}, reference_), nullptr));
    }
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    IRowPtr untouched;
    ASSERT_OK(wells_->GetRow(2, &untouched));
    Operation([&] { Change(wells_, 1, 11); });
    ASSERT_OK(edit_->UndoEditOperation());
    IRowPtr again;
    ASSERT_OK(wells_->GetRow(2, &again));
    EXPECT_EQ(again == untouched, cached);
    IRowPtr undone;
    ASSERT_OK(wells_->GetRow(1, &undone));
    EXPECT_EQ(ValueNamed(undone, u"Value").AsInt32(), 10);
    ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    if (cached) {
      ASSERT_OK(ISpatialCacheManagerImplPtr(wells_)->EmptyCache());
    }
  }
}

TEST_F(EditSession, ARowThatACursorWritesOrDeletesIsFetchedAsStorageHasIt) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  const auto fetch = [&](int64_t oid) {
    IRowPtr row;
    const HRESULT fetched = parcels_->GetRow(oid, &row);
    return FAILED(fetched) ? -1 : ValueNamed(row, u"Value").AsInt32();
  };
  Operation([&] {
    // Rows that the caller holds, and so the session too.
    std::vector<IRowPtr> held(3);
    for (int64_t oid = 1; oid <= 3; ++oid) ASSERT_OK(parcels_->GetRow(oid, &held[oid - 1]));
    const auto write = [&](const char16_t* where, VARIANT_BOOL recycling, auto step) {
      ICursorPtr cursor;
      ASSERT_OK(parcels_->Update(MakeQueryFilter(where), recycling, &cursor));
      IRowPtr row;
      ASSERT_OK(cursor->NextRow(&row));
      ASSERT_OK(step(*cursor, *row));
    };
    write(u"OBJECTID = 1", VARIANT_TRUE, [](ICursor& cursor, IRow& row) {
      RETURN_IF_FAILED(PutValueNamed(&row, u"Value", 11));
      return cursor.UpdateRow(&row);
    });
    IRowBufferPtr buffer;
    ASSERT_OK(parcels_->CreateRowBuffer(&buffer));
    ASSERT_OK(PutValueNamed(buffer, u"Value", 22));
    ASSERT_OK(parcels_->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 2", u"Value"), buffer));
    write(u"OBJECTID = 3", VARIANT_FALSE,
          [](ICursor& cursor, IRow&) { return cursor.DeleteRow(); });
    EXPECT_EQ(fetch(1), 11);
    EXPECT_EQ(fetch(2), 22);
    EXPECT_EQ(fetch(3), -1);
    EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 22}}));
  });
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:11 2:22");
}

// A cursor still open when the session is discarded loses its rows with the rollback where the
// session changed the schema, as SQLite then cuts every query short. Stopping succeeds and leaves
// no description of that behind; the cursor reports the loss itself, with it. Where the session
// wrote rows alone, the cursor reads on, the rows as storage holds them again.
TEST_F(EditSession, ACursorCutShortByADiscardedSessionReportsItWhenRead) {
  for (const bool schemaChanged : {true, false}) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Change(parcels_, 1, 11);
    if (schemaChanged) {
      ASSERT_OK(workspace_->ExecuteSQL(u"CREATE TABLE Beside (n)"));
    }
    ICursorPtr cursor;
    ASSERT_OK(parcels_->Search(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    EXPECT_EQ(ValueNamed(row, u"Value"), Variant(11));
    TakeErrorText();

    ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    EXPECT_EQ(TakeErrorText(), "");
    if (schemaChanged) {
      EXPECT_EQ(cursor->NextRow(&row), kErrorDatabaseError);
      EXPECT_THAT(TakeErrorText(), testing::HasSubstr("abort due to ROLLBACK"));
    } else {
      Model read;
      while (cursor->NextRow(&row) == S_OK && row) {
        read[ValueOf(row, &IRow::get_OID)] = ValueNamed(row, u"Value").AsInt32();
      }
      EXPECT_EQ(read, (Model{{2, 20}, {3, 30}}));
      EXPECT_EQ(TakeErrorText(), "");
    }
    EXPECT_EQ(Read(parcels_), parcelModel_);
  }
}

// A session stopped, saved or not, while a statement still reads on its connection, which keeps
// SQLite from dropping any table, leaves the next one nothing of its copies: the next session's
// operations are its own, though their numbers start again, and a field added between the two is
// kept by their undo.
TEST_F(EditSession, ASessionStoppedWhileAStatementReadsLeavesTheNextItsOwnUndo) {
  int fields = 0;
  for (const VARIANT_BOOL save : {VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE}) {
    SCOPED_TRACE(save);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    {
      // SQLite drops no table while a statement of the connection reads.
      sqlite::Statement reading;
      ASSERT_OK(static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get())
                    .Db()
                    .Prepare("SELECT name FROM main.sqlite_schema", reading));
      ASSERT_EQ(reading.Step(), S_OK);
      ASSERT_OK(edit_->StopEditing(save));
    }
    if (save) parcelModel_[1] = 11;
    const std::string field = "Extra" + std::to_string(++fields);
    ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(FromUtf8(field), qeltFieldTypeInteger)));
    workspace_.PlainSql("UPDATE Parcels SET " + field + " = OBJECTID * 7");

    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 12); });
    Operation([&] { Delete(parcels_, 2); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    ExpectStored();
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || coalesce(" + field +
                                  ", '-'), ' ') FROM (SELECT * FROM Parcels ORDER BY OBJECTID)"),
              "1:7 2:14 3:21");
  }
}

// A temporary table of the caller's own whose name has the form of a table of copies is no table
// that a session left: it outlasts a session that could not empty its copies, and the next.
TEST_F(EditSession, ATemporaryTableOfTheCallersOwnOutlastsTheCopiesThatASessionLeft) {
  sqlite::Database& database = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  for (const char* mine : {"undo:Mine", "start:Mine", "runs:Mine"}) {
    ASSERT_OK(database.Execute(std::string("CREATE TEMP TABLE \"") + mine + "\" (Mine)"));
  }
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(database.Execute(
      "CREATE TEMP TRIGGER Kept BEFORE DELETE ON temp.\"undo:Parcels\" BEGIN SELECT "
      "RAISE(ABORT, 'kept'); END"));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 12); });
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
  int64_t left = -1;
  ASSERT_OK(database.QueryInteger(
      "SELECT count(*) FROM temp.sqlite_schema WHERE name IN ('undo:Mine', 'start:Mine', "
      "'runs:Mine')",
      left));
  EXPECT_EQ(left, 3);
}

// A table of the caller's own that bears the name of a class's copies is neither taken for them nor
// dropped: the session is refused as it starts, naming the table, rather than taking stores that
// it could then neither keep nor undo.
TEST_F(EditSession, ACopyTableOfTheCallersIsNotTakenNorLeavesTheSessionStuck) {
  sqlite::Database& database = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  ASSERT_OK(workspace_->ExecuteSQL(
      u"CREATE TEMP TABLE \"undo:Parcels\" (\"undo:operation\", \"undo:side\", \"undo:id\", "
      u"\"undo:present\", OBJECTID, Value, UNIQUE (\"undo:operation\", \"undo:side\", "
      u"\"undo:id\"))"));
  ASSERT_OK(
      workspace_->ExecuteSQL(u"INSERT INTO temp.\"undo:Parcels\" VALUES (1, 0, 1, 1, 1, 999)"));
  EXPECT_TRUE(FAILED(edit_->StartEditing(VARIANT_TRUE)));
  EXPECT_NE(TakeErrorText().find("\"undo:Parcels\""), std::string::npos);
  EXPECT_EQ(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited), VARIANT_FALSE);
  int64_t held = -1;
  ASSERT_OK(database.QueryInteger("SELECT Value FROM temp.\"undo:Parcels\"", held));
  EXPECT_EQ(held, 999);
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");

  ASSERT_OK(workspace_->ExecuteSQL(u"DROP TABLE temp.\"undo:Parcels\""));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
}

// The tables that the connection keeps between sessions for the copies of a class go as the class
// is deleted, before the next session.
TEST_F(EditSession, TheCopiesKeptForAClassGoWithItsDeletion) {
  sqlite::Database& database = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  const auto kept = [&] {
    int64_t count = -1;
    EXPECT_OK(database.QueryInteger(
        "SELECT count(*) FROM temp.sqlite_schema WHERE name GLOB '*:Notes'", count));
    return count;
  };
  ITablePtr notes = CreateNotes({1, 2});
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(notes, 1, 5); });
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_GT(kept(), 0);
  ASSERT_OK(IDatasetPtr(notes)->Delete());
  notes = nullptr;
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(kept(), 0);
  EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
}

// A session whose copies can't be emptied as it ends leaves them to be dropped: the next
// session's undo puts back its own rows, whether that session drops them before it begins, or
// empties them as it begins where a statement still reads on the connection. Discarded, it leaves
// them to the one after it.
TEST_F(EditSession, CopiesThatASessionCouldNotEmptyAreNotTakenForTheNextOnes) {
  sqlite::Database& database = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  const auto copies = [&] {
    int64_t count = -1;
    EXPECT_OK(database.QueryInteger("SELECT count(*) FROM temp.\"undo:Parcels\"", count));
    return count;
  };
  const auto undoneInANewSession = [&](bool readingAsItBegins, VARIANT_BOOL save) {
    {
      // SQLite drops no table while a statement of the connection reads.
      sqlite::Statement reading;
      if (readingAsItBegins) {
        ASSERT_OK(database.Prepare("SELECT name FROM main.sqlite_schema", reading));
        ASSERT_EQ(reading.Step(), S_OK);
      }
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    }
    Operation([&] { Change(parcels_, 1, 5); });
    Operation([&] { Delete(parcels_, 2); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Written("Parcels"), Text(parcelModel_));
    ASSERT_OK(edit_->StopEditing(save));
    ExpectStored();
  };
  for (const bool readingAsItBegins : {false, true}) {
    SCOPED_TRACE(readingAsItBegins);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] {
      for (auto& [oid, value] : parcelModel_) Change(parcels_, oid, value += 100);
    });
    // Whatever keeps the copies from being emptied, as a full disk would.
    ASSERT_OK(database.Execute(
        "CREATE TEMP TRIGGER Kept BEFORE DELETE ON temp.\"undo:Parcels\" BEGIN SELECT "
        "RAISE(ABORT, 'kept'); END"));
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    ExpectStored();
    ASSERT_GT(copies(), 0);
    // Dropped with its table, where that can be.
    if (readingAsItBegins) {
      ASSERT_OK(database.Execute("DROP TRIGGER temp.Kept"));
    }

    undoneInANewSession(readingAsItBegins, VARIANT_FALSE);
    undoneInANewSession(false, VARIANT_TRUE);
    EXPECT_EQ(copies(), 0);
  }
}

// A class deleted between two sessions and made again under its name, with other fields, is undone
// by the second with the fields that it has then, as is one whose fields changed between them, open
// as the second begins or opened within it.
TEST_F(EditSession, AClassMadeAgainUnderItsNameBetweenSessionsIsUndoneWithItsNewFields) {
  const auto notes = [&] {
    return workspace_.PlainSql(
        "SELECT group_concat(OBJECTID || ':' || coalesce(Note, '-') || ':' || Value, ' ') FROM "
        "(SELECT * FROM Parcels ORDER BY OBJECTID)");
  };
  const struct {
    std::function<void()> change;
    const char* expected;
    bool openedWithin = false;
  } cases[] = {
      {[&] {
         parcels_ = nullptr;
         ASSERT_OK(IDatasetPtr(workspace_.OpenTable(u"Parcels"))->Delete());
         parcels_ = workspace_.CreateTable(
             u"Parcels",
             {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString),
              MakeField(u"Value", qeltFieldTypeInteger)},
             kObjectClass);
         for (const int32_t value : {10, 20, 30}) Create(parcels_, value);
       },
       "1:n1:10 2:n2:20 3:n3:30"},
      {[&] {
         ASSERT_OK(IClassPtr(parcels_)->DeleteField(
             FieldNamed(ObjectOf(parcels_, &ITable::get_Fields), u"Note")));
         ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Remark", qeltFieldTypeString)));
         ASSERT_OK(IClassSchemaEdit4Ptr(parcels_)->AlterFieldName(u"Remark", u"Note"));
       },
       "1:n1:10 2:n2:20 3:n3:33"},
      {[&] { ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Mark", qeltFieldTypeString))); },
       "1:n1:10 2:n2:20 3:n3:33", true},
  };
  for (const auto& [change, expected, openedWithin] : cases) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 3, 33); });
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    change();
    workspace_.PlainSql("UPDATE Parcels SET Note = 'n' || OBJECTID");

    if (openedWithin) parcels_ = nullptr;
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    if (openedWithin) parcels_ = workspace_.OpenTable(u"Parcels");
    Operation([&] { Change(parcels_, 1, 11); });
    Operation([&] { Delete(parcels_, 2); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(notes(), expected);
  }
}

/// A row held across the undo or abort that took its creation back has no stored row to write: it
/// is told that it is in no storage, as a deleted row, its store is refused, and nothing answers
/// for the id afterwards.
TEST_F(EditSession, ARowWhoseCreationWasTakenBackIsNotStored) {
  const std::function<void()> takeBack[] = {
      [&] {
        ASSERT_OK(edit_->StopEditOperation());
        ASSERT_OK(edit_->UndoEditOperation());
      },
      [&] { ASSERT_OK(edit_->AbortEditOperation()); },
  };
  for (const auto& takeItBack : takeBack) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit_->StartEditOperation());
    IRowPtr row;
    ASSERT_OK(parcels_->CreateRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Value", 40));
    ASSERT_OK(row->Store());
    const int64_t oid = ValueOf(row, &IRow::get_OID);
    takeItBack();

    Operation([&] {
      ASSERT_OK(PutValueNamed(row, u"Value", 41));
      EXPECT_EQ(row->Store(), kErrorObjectIsDeleted);
      TakeErrorText();
    });
    IRowPtr fetched;
    EXPECT_EQ(parcels_->GetRow(oid, &fetched), kErrorRowNotFound);
    EXPECT_EQ(Read(parcels_), parcelModel_);
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    ExpectStored();
  }
}

// A row's id is never given out again, not even once an abort, a discarded session, an aborted
// transaction or a disconnection took the row back: a new row gets another, and the taken-back row
// object can't be stored over it.
TEST_F(EditSession, ATakenBackRowsIdIsNotGivenToANewRow) {
  // A table that has never had a row has no sequence yet, until the insert taken back.
  const ITablePtr owners = workspace_.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  // One that the caller made by SQL, whose ids SQLite keeps no sequence for.
  workspace_.PlainSql("CREATE TABLE Imported (OBJECTID INTEGER PRIMARY KEY, Value INTEGER)");
  const ITablePtr imported = workspace_.OpenTable(u"Imported");
  ASSERT_TRUE(imported);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  enum class Way { kAbort, kDiscardThenSession, kDiscard, kAbortTransaction, kDisconnect };
  for (const Way way : {Way::kAbort, Way::kDiscardThenSession, Way::kDiscard,
                        Way::kAbortTransaction, Way::kDisconnect}) {
    SCOPED_TRACE(static_cast<int>(way));
    for (ITable* table : {parcels_.Get(), wells_.Get(), owners.Get(), imported.Get()}) {
      SCOPED_TRACE(ToUtf8(NameOf(IDatasetPtr(table))));
      if (way == Way::kAbortTransaction || way == Way::kDisconnect) {
        ASSERT_OK(transactions->StartTransaction());
      } else {
        ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
        ASSERT_OK(edit_->StartEditOperation());
      }
      IRowPtr taken;
      ASSERT_OK(table->CreateRow(&taken));
      ASSERT_OK(PutValueNamed(taken, u"Value", 40));
      ASSERT_OK(taken->Store());
      if (way == Way::kAbort) {
        ASSERT_OK(edit_->AbortEditOperation());
      } else if (way == Way::kAbortTransaction) {
        ASSERT_OK(transactions->AbortTransaction());
      } else if (way == Way::kDisconnect) {
        ASSERT_OK(workspace_.As<IWorkspaceConnection>()->Disconnect());
        ASSERT_OK(workspace_.As<IWorkspaceConnection>()->Connect());
      } else {
        ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
        if (way == Way::kDiscardThenSession) {
          ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
        }
      }
      const bool inSession = way == Way::kAbort || way == Way::kDiscardThenSession;
      if (inSession) {
        ASSERT_OK(edit_->StartEditOperation());
      }
      EXPECT_GT(Create(table, 50), ValueOf(taken, &IRow::get_OID));
      ASSERT_OK(PutValueNamed(taken, u"Value", 41));
      EXPECT_TRUE(FAILED(taken->Store()));
      TakeErrorText();
      if (inSession) {
        ASSERT_OK(edit_->StopEditOperation());
        ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      }
    }
  }
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30 5:50 7:50 9:50 11:50 13:50");
  EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30 5:50 7:50 9:50 11:50 13:50");
  EXPECT_EQ(Stored("Owners"), "2:50 4:50 6:50 8:50 10:50");
  EXPECT_EQ(Stored("Imported"), "2:50 4:50 6:50 8:50 10:50");
}

// The same once SQLite itself took the caller's transaction back, as a later statement in it failed
// (here a trigger that rolls back): the sequence that told which ids were given went with it, and
// neither the abort of the transaction that follows nor a disconnection gives them out again.
TEST_F(EditSession, ARowsIdIsNotGivenAgainOnceSqliteTookItsTransactionBack) {
  const ITablePtr refusals = workspace_.CreateTable(
      u"Refusals", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  workspace_.PlainSql(
      "CREATE TRIGGER takeback BEFORE INSERT ON Refusals BEGIN SELECT RAISE(ROLLBACK, 'no'); END");
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  for (const bool disconnects : {false, true}) {
    SCOPED_TRACE(disconnects ? "a disconnection" : "an abort");
    ASSERT_OK(transactions->StartTransaction());
    IRowPtr taken;
    ASSERT_OK(parcels_->CreateRow(&taken));
    ASSERT_OK(PutValueNamed(taken, u"Value", 40));
    ASSERT_OK(taken->Store());
    IRowPtr refused;
    EXPECT_TRUE(FAILED(refusals->CreateRow(&refused)));
    TakeErrorText();
    if (disconnects) {
      ASSERT_OK(workspace_.As<IWorkspaceConnection>()->Disconnect());
      ASSERT_OK(workspace_.As<IWorkspaceConnection>()->Connect());
    } else {
      ASSERT_OK(transactions->AbortTransaction());
    }
    EXPECT_GT(Create(parcels_, 50), ValueOf(taken, &IRow::get_OID));
    ASSERT_OK(PutValueNamed(taken, u"Value", 41));
    EXPECT_TRUE(FAILED(taken->Store()));
    TakeErrorText();
  }
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30 5:50 7:50");
}

/// A change that an abort or a discarded session took back while it was still pending does not
/// come back when the caller stores the same row object again for another change.
TEST_F(EditSession, AChangeTakenBackWhilePendingIsNotStoredWithALaterOne) {
  const struct {
    bool inOperation;
    std::function<void()> takeBack;
  } cases[] = {
      {true, [&] { ASSERT_OK(edit_->AbortEditOperation()); }},
      // Stored outside any operation, the change is still pending when the session is discarded.
      {false,
       [&] {
         ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
         ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
       }},
  };
  for (const auto& [inOperation, takeBack] : cases) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    if (inOperation) {
      ASSERT_OK(edit_->StartEditOperation());
    }
    IRowPtr well;
    ASSERT_OK(wells_->GetRow(1, &well));
    ASSERT_OK(PutValueNamed(well, u"Value", 99));
    ASSERT_OK(well->Store());
    takeBack();

    Operation([&] {
      ASSERT_OK(IFeaturePtr(well)->putref_Shape(PointOf(50)));
      ASSERT_OK(well->Store());
    });
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Wells"), Text(wellModel_));
    EXPECT_EQ(workspace_.PlainSql("SELECT minx FROM \"Wells$shapes\" WHERE id = 1"), "50.0");
  }
}

/// A row object fetched before the session is not the one the session hands out for its id. Both
/// stored before a flush, each keeps what it changed.
TEST_F(EditSession, TwoObjectsOfOneRowStoredTogetherEachKeepTheirChanges) {
  IRowPtr held;
  ASSERT_OK(wells_->GetRow(1, &held));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    IRowPtr fetched;
    ASSERT_OK(wells_->GetRow(1, &fetched));
    ASSERT_FALSE(IsSameObject(fetched, held));
    ASSERT_OK(IFeaturePtr(fetched)->putref_Shape(PointOf(50)));
    ASSERT_OK(fetched->Store());
    ASSERT_OK(PutValueNamed(held, u"Value", 77));
    ASSERT_OK(held->Store());
  });
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  wellModel_[1] = 77;
  EXPECT_EQ(Stored("Wells"), Text(wellModel_));
  EXPECT_EQ(workspace_.PlainSql("SELECT minx FROM \"Wells$shapes\" WHERE id = 1"), "50.0");
}

TEST_F(EditSession, RefusesStepsOutOfOrder) {
  EXPECT_EQ(edit_->StartEditOperation(), kErrorNotEditing);
  ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
  EXPECT_EQ(edit_->StartEditing(VARIANT_TRUE), kErrorNotAllowedWhileEditing);
  ASSERT_OK(workspace_.As<ITransactions>()->CommitTransaction());
  EXPECT_EQ(edit_->StopEditing(VARIANT_TRUE), kErrorNotEditing);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  EXPECT_EQ(edit_->StartEditing(VARIANT_TRUE), kErrorEditSessionInProgress);
  EXPECT_EQ(edit_->StopEditOperation(), kErrorNoEditOperation);
  ASSERT_OK(edit_->StartEditOperation());
  EXPECT_EQ(edit_->StartEditOperation(), kErrorEditOperationInProgress);
  EXPECT_EQ(edit_->UndoEditOperation(), kErrorEditOperationInProgress);
  // The session's transaction is not the caller's to end, nor by statements; its savepoints are
  // its operations.
  EXPECT_EQ(workspace_.As<ITransactions>()->CommitTransaction(), S_FALSE);
  EXPECT_EQ(workspace_->ExecuteSQL(u"COMMIT"), S_FALSE);
  EXPECT_EQ(workspace_->ExecuteSQL(u"ROLLBACK"), S_FALSE);
  EXPECT_EQ(workspace_->ExecuteSQL(u"SAVEPOINT mine"), kErrorNotAllowedWhileEditing);
  EXPECT_EQ(workspace_->ExecuteSQL(u"ROLLBACK TO \"edit operation\""),
            kErrorNotAllowedWhileEditing);
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit2::get_IsInEditOperation));
  ASSERT_OK(edit_->StopEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

TEST_F(EditSession, ANewOperationForgetsWhatWasUndone) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  Operation([&] { Change(parcels_, 1, 12); });
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), parcelModel_);
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

// An operation keeps copies of what it writes only while undo is on: one in which undo was turned
// on or off has none of some of its rows, and an undo of it would take back the rest alone.
TEST_F(EditSession, AnOperationInWhichUndoWasTurnedOnOrOffCanNotBeUndone) {
  for (const bool startWithUndo : {true, false}) {
    SCOPED_TRACE(startWithUndo ? "turned off and on" : "turned on");
    ASSERT_OK(edit_->StartEditing(ToVariantBool(startWithUndo)));
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(edit_->StartEditOperation());
    Change(parcels_, 1, 12);
    Read(parcels_);  // a search writes the row first
    if (startWithUndo) {
      ASSERT_OK(edit_->DisableUndoRedo());
    }
    Change(parcels_, 2, 22);
    Read(parcels_);
    ASSERT_OK(edit_->EnableUndoRedo());
    Change(parcels_, 3, 32);
    ASSERT_OK(edit_->StopEditOperation());
    EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasUndos));
    EXPECT_EQ(edit_->UndoEditOperation(), kErrorNothingToUndo);
    // Later operations are kept again.
    Operation([&] { Change(parcels_, 2, 23); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:12 2:22 3:32");
    for (const auto& [id, value] : parcelModel_) Change(parcels_, id, value);
  }
}

// A redo would overwrite a change made outside any operation after the undo, so it goes too.
TEST_F(EditSession, AChangeOutsideAnOperationForgetsWhatWasUndone) {
  for (const bool askFirst : {true, false}) {
    SCOPED_TRACE(askFirst ? "asked whether there are redos" : "redone at once");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] {
      Change(parcels_, 1, 11);
      Change(wells_, 1, 11);
    });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
    Change(wells_, 1, 12);
    if (askFirst) {
      EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
    }
    EXPECT_EQ(edit_->RedoEditOperation(), kErrorNothingToRedo);
    EXPECT_EQ(Read(parcels_), parcelModel_);
    EXPECT_EQ(Read(wells_), (Model{{1, 12}, {2, 20}, {3, 30}}));
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    wellModel_[1] = 12;
    ExpectStored();
    Change(wells_, 1, 10);
    wellModel_[1] = 10;
  }
}

// A write outside any operation that storage refuses changed nothing that a redo would overwrite:
// what was undone can still be redone, until a write stands. So it is where the trigger that
// refuses it writes a row of its own first, which goes with the refusal.
TEST_F(EditSession, AWriteThatStorageRefusesOutsideAnOperationLeavesWhatWasUndone) {
  // A class with a unique index of its own is not edited: its searched deletion is one statement.
  ITablePtr owners;
  ASSERT_NO_FATAL_FAILURE(MakeUniquelyIndexedOwners(owners));
  workspace_.PlainSql("CREATE TABLE Refusals (n)");
  const auto makeRefusingTriggers = [&](bool writesFirst) {
    const struct {
      const char* name;
      const char* when;
    } triggers[] = {
        {"refuseUpdate", "BEFORE UPDATE ON Parcels WHEN new.Value = 99"},
        {"refuseDelete", "BEFORE DELETE ON Parcels WHEN old.Value = 30"},
        {"refuseOwners", "BEFORE DELETE ON Owners WHEN old.Value = 30"},
        {"refuseWells", "BEFORE DELETE ON Wells WHEN old.Value = 30"},
        {"refuseOwnersUpdate", "BEFORE UPDATE ON Owners WHEN new.Value = 99"},
        {"refuseWideWells", "BEFORE UPDATE ON KIV_ShapeColumns WHEN new.MaxX > 100"},
    };
    for (const auto& [name, when] : triggers) {
      workspace_.PlainSql(std::string("DROP TRIGGER IF EXISTS ") + name + "; CREATE TRIGGER " +
                          name + " " + when + " BEGIN " +
                          (writesFirst ? "INSERT INTO Refusals VALUES (1); " : "") +
                          "SELECT RAISE(ABORT, 'no'); END");
    }
  };
  const auto throughCursor = [&](bool deletes) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(parcels_->Update(MakeQueryFilter(deletes ? u"OBJECTID = 3" : u"OBJECTID = 2"),
                                      VARIANT_FALSE, &cursor));
    IRowPtr row;
    RETURN_IF_FAILED(cursor->NextRow(&row));
    if (deletes) return cursor->DeleteRow();
    RETURN_IF_FAILED(PutValueNamed(row, u"Value", 99));
    return cursor->UpdateRow(row);
  };
  const struct {
    const char* write;
    std::function<HRESULT()> refused;
  } cases[] = {
      {"a cursor's update", [&] { return throughCursor(false); }},
      {"a cursor's deletion", [&] { return throughCursor(true); }},
      {"a searched update",
       [&] {
         IRowBufferPtr buffer;
         RETURN_IF_FAILED(parcels_->CreateRowBuffer(&buffer));
         RETURN_IF_FAILED(PutValueNamed(buffer, u"Value", 99));
         return parcels_->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 2", u"Value"), buffer);
       }},
      {"a searched deletion in a table that the session can't edit",
       [&] { return owners->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 3")); }},
      {"a searched deletion in a feature class that the session can't edit",
       [&] { return wells_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 3")); }},
      // Written in one batch, whose first row is written before the second is refused.
      {"a set write in a table that the session can't edit",
       [&] {
         IRowPtr second, third;
         RETURN_IF_FAILED(owners->GetRow(2, &second));
         RETURN_IF_FAILED(owners->GetRow(3, &third));
         RETURN_IF_FAILED(PutValueNamed(second, u"Value", 22));
         RETURN_IF_FAILED(PutValueNamed(third, u"Value", 99));
         return ITableWritePtr(owners)->WriteRows(MakeSet(std::vector<IRowPtr>{second, third}));
       }},
      // The row is written before the class's extent, which can't be widened to take its shape.
      {"a store in a feature class that the session can't edit",
       [&] {
         IRowPtr well;
         RETURN_IF_FAILED(wells_->GetRow(2, &well));
         RETURN_IF_FAILED(IFeaturePtr(well)->putref_Shape(PointOf(150)));
         return well->Store();
       }},
  };
  for (const bool writesFirst : {false, true}) {
    makeRefusingTriggers(writesFirst);
    for (const auto& [write, refused] : cases) {
      SCOPED_TRACE(std::string(write) + (writesFirst ? ", refused by a trigger that wrote" : ""));
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      Operation([&] { Change(parcels_, 1, 11); });
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_FALSE(Succeeded(refused()));
      TakeErrorText();
      EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
      ASSERT_OK(edit_->RedoEditOperation());
      EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 20}, {3, 30}}));
      // A write that stands after the refused one forgets them.
      ASSERT_OK(edit_->UndoEditOperation());
      EXPECT_FALSE(Succeeded(refused()));
      TakeErrorText();
      Change(parcels_, 2, 22);
      EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:30");
      EXPECT_EQ(Stored("Owners"), "1:10 2:20 3:30");
      EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
      EXPECT_EQ(Indexed(), IndexText({{1, 10}, {2, 20}, {3, 30}}));
      EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Refusals"), "0");
      Change(parcels_, 2, 20);
    }
  }
}

// A trigger that fails the write without taking it back keeps what was written: the row, or what
// the trigger wrote before it failed the write. Those writes stand, and a redo would write over
// them. So they do where the trigger's own statement failed part-way, which SQLite counts nowhere:
// the rows it changed before are kept all the same, in the class or in a table of the caller's.
TEST_F(EditSession, AWriteWhoseRowStorageKeepsAsItRefusesItForgetsWhatWasUndone) {
  workspace_.PlainSql("CREATE TABLE Marks (n UNIQUE)");
  const struct {
    const char* trigger;
    const char16_t* updated;
    const char* stored;
    const char* marks;
  } cases[] = {
      {"AFTER UPDATE ON Parcels WHEN new.Value = 98 BEGIN SELECT RAISE(FAIL, 'no'); END",
       u"OBJECTID = 1", "1:98 2:20 3:30", "0"},
      {"BEFORE UPDATE ON Parcels WHEN new.Value = 98 BEGIN "
       "UPDATE Parcels SET Value = 5 WHERE OBJECTID = 1; SELECT RAISE(FAIL, 'no'); END",
       u"OBJECTID = 2", "1:5 2:20 3:30", "0"},
      // The second trigger fails the first one's update at its second row.
      {"BEFORE UPDATE ON Parcels WHEN new.Value = 98 BEGIN "
       "UPDATE Parcels SET Value = 5 WHERE OBJECTID <> old.OBJECTID; END; "
       "CREATE TRIGGER failingToo BEFORE UPDATE ON Parcels WHEN new.Value = 5 AND old.OBJECTID = 3 "
       "BEGIN SELECT RAISE(FAIL, 'no'); END",
       u"OBJECTID = 2", "1:5 2:20 3:30", "0"},
      {"BEFORE UPDATE ON Parcels WHEN new.Value = 98 BEGIN "
       "INSERT OR FAIL INTO Marks VALUES (1), (1); END",
       u"OBJECTID = 2", "1:10 2:20 3:30", "1"},
  };
  for (const auto& [trigger, updated, stored, marks] : cases) {
    SCOPED_TRACE(trigger);
    workspace_.PlainSql(std::string("CREATE TRIGGER failing ") + trigger);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(edit_->UndoEditOperation());
    ICursorPtr cursor;
    ASSERT_OK(parcels_->Update(MakeQueryFilter(updated), VARIANT_FALSE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Value", 98));
    EXPECT_FALSE(Succeeded(cursor->UpdateRow(row)));
    TakeErrorText();
    cursor = nullptr;
    EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
    EXPECT_EQ(edit_->RedoEditOperation(), kErrorNothingToRedo);
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), stored);
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Marks"), marks);
    workspace_.PlainSql(
        "DROP TRIGGER failing; DROP TRIGGER IF EXISTS failingToo; DELETE FROM Marks; "
        "UPDATE Parcels SET Value = OBJECTID * 10");
  }
}

// A searched deletion that finds nothing to delete writes nothing that a redo would overwrite, in a
// class that the session can't edit, whose deletion is one statement, as in one that it edits.
TEST_F(EditSession, ASearchedDeletionThatFindsNothingLeavesWhatWasUndone) {
  ITablePtr owners;
  ASSERT_NO_FATAL_FAILURE(MakeUniquelyIndexedOwners(owners));
  for (ITable* table : {parcels_.Get(), owners.Get(), wells_.Get()}) {
    SCOPED_TRACE(ToUtf8(TextOf(IDatasetPtr(table), &IDataset::get_Name)));
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(edit_->UndoEditOperation());
    ASSERT_OK(table->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 9")));
    EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
    EXPECT_OK(edit_->RedoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
    EXPECT_EQ(Stored("Owners"), "1:10 2:20 3:30");
    EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
    Change(parcels_, 1, 10);
  }
}

// A refused write gives back only what it made the session forget itself: the operations undone
// that an earlier write outside any operation forgot stay forgotten, and no redo writes them over
// what that write stored. Here the refused deletion is of rows that the session keeps apart from
// its operations, in a feature class whose shapes leave the spatial index first.
TEST_F(EditSession, ARefusedWriteGivesBackNoRedoThatAnEarlierWriteForgot) {
  ASSERT_OK(wells_->AddIndex(
      MakeIndex(u"ByValue", {FieldNamed(ObjectOf(wells_, &ITable::get_Fields), u"Value")}, true)));
  workspace_.PlainSql(
      "CREATE TRIGGER refuseWells BEFORE DELETE ON Wells WHEN old.Value = 30 "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(ImplementationOf<FdbClass>(parcels_.Get())->EditState().session->KeepLogApart(wells_));
  Operation([&] { Change(parcels_, 1, 11); });
  ASSERT_OK(edit_->UndoEditOperation());
  Change(parcels_, 1, 15);
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  EXPECT_FALSE(Succeeded(wells_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 3"))));
  TakeErrorText();
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  edit_->RedoEditOperation();
  TakeErrorText();
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:15 2:20 3:30");
  EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
}

// What a write outside any operation forgot of what was undone is let go of later, within a step of
// the session's transaction too: the step's rollback brings back the copies that the session kept
// of it, but not the operation, and they are let go of again. Those of an operation that the
// rollback makes undone again stay for its redo.
TEST_F(EditSession, CopiesOfWhatWasUndoneLetGoOfWithinATakenBackStepAreLetGoOfAgain) {
  const ITransactionRollbackImplPtr steps(workspace_.Get());
  ASSERT_NO_FATAL_FAILURE(ForgetAnUndoneOperation());
  ASSERT_OK(steps->BeginStep());
  // Asking for undo, which is on, lets go of them.
  ASSERT_OK(edit_->EnableUndoRedo());
  EXPECT_EQ(CopiesOf(1), 0);
  ASSERT_OK(steps->TakeBackStep());
  ASSERT_OK(edit_->EnableUndoRedo());
  EXPECT_EQ(CopiesOf(1), 0);

  Operation([&] { Change(parcels_, 1, 12); });
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(steps->BeginStep());
  Change(parcels_, 3, 33);
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 22}, {3, 33}}));
  ASSERT_OK(edit_->EnableUndoRedo());
  EXPECT_EQ(CopiesOf(2), 0);
  ASSERT_OK(steps->TakeBackStep());
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_GT(CopiesOf(2), 0);
  EXPECT_EQ(Read(parcels_), (Model{{1, 12}, {2, 22}, {3, 30}}));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:12 2:22 3:30");
}

// So it is where a refused store takes back the writing of a listener that let go of the copies:
// the listener stores a parcel and searches, which writes it within the store's step, and its
// update cursor's write lets go of the copies that the session kept of what the first write
// outside an operation forgot; the refusal brings them back, and they are let go of again as the
// next operation starts.
TEST_F(EditSession, CopiesOfWhatWasUndoneLetGoOfWithinARefusedStoreAreLetGoOfAgain) {
  const auto listener = MakeObject<ObjectListener>();
  ASSERT_OK(listener->ListenTo(wells_));
  ASSERT_NO_FATAL_FAILURE(ForgetAnUndoneOperation());
  listener->onChange = [&](IObject*) {
    // The search writes the store within the step, and the cursor's write lets go of the copies.
    Change(parcels_, 3, 33);
    EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 22}, {3, 33}}));
    RETURN_IF_FAILED(UpdateThroughCursor(parcels_, 3, 35));
    EXPECT_EQ(CopiesOf(1), 0);
    return E_ACCESSDENIED;
  };
  IRowPtr well;
  ASSERT_OK(wells_->GetRow(1, &well));
  ASSERT_OK(PutValueNamed(well, u"Value", 15));
  EXPECT_FALSE(Succeeded(well->Store()));
  TakeErrorText();
  listener->onChange = nullptr;
  EXPECT_GT(CopiesOf(1), 0);
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  Operation([&] { Change(parcels_, 3, 34); });
  EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 22}, {3, 34}}));
  EXPECT_EQ(CopiesOf(1), 0);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:22 3:34");
  EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
}

// A class first written within a refused write, by a listener of another class's store, has the
// tables of its copies made within the write's step, which the refusal takes back with them; so it
// does the mark of the caller's statement that the listener runs. Refused again and again, the
// session goes on as if nothing had been written: the class's next writes are copied, undone and
// redone. The mark of a statement in a saved session is none of the next session's.
TEST_F(EditSession, AClassFirstWrittenWithinARefusedWriteIsEditedAsAnyOther) {
  workspace_.PlainSql("CREATE TABLE Beside (n); INSERT INTO Beside VALUES (0)");
  const auto listener = MakeObject<ObjectListener>();
  ASSERT_OK(listener->ListenTo(parcels_));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  int refusals = 0;
  listener->onChange = [&](IObject*) {
    Change(wells_, 2, 21 + refusals);
    EXPECT_EQ(Read(wells_)[2], 21 + refusals);  // the search wrote it within the step
    RETURN_IF_FAILED(workspace_->ExecuteSQL(u"UPDATE Beside SET n = n + 1"));
    ++refusals;
    return E_ACCESSDENIED;
  };
  for (int i = 0; i < 3; ++i) {
    IRowPtr parcel;
    ASSERT_OK(parcels_->GetRow(1, &parcel));
    ASSERT_OK(PutValueNamed(parcel, u"Value", 11));
    EXPECT_EQ(parcel->Store(), E_ACCESSDENIED);
    TakeErrorText();
  }
  listener->onChange = nullptr;
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(Read(wells_), wellModel_);
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  Change(wells_, 2, 25);
  Change(parcels_, 1, 11);
  ASSERT_OK(edit_->StopEditOperation());
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(wells_), wellModel_);
  EXPECT_EQ(Read(parcels_), parcelModel_);
  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Wells"), "1:10 2:25 3:30");
  EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
  EXPECT_EQ(Indexed(), IndexText({{1, 10}, {2, 25}, {3, 30}}));
  EXPECT_EQ(workspace_.PlainSql("SELECT n FROM Beside"), "0");

  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Beside SET n = 5"));
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  ASSERT_OK(edit_->AbortEditOperation());  // after which the mark is read again
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(workspace_.PlainSql("SELECT n FROM Beside"), "5");
}

// A write outside any operation that forgets what was undone, and stands, stops keeping the rows
// that a refusal would read; when the write that it was made within is refused after, its rollback
// takes the first back too, and what was undone can be redone again: the listener of a well's
// store writes a parcel by a search, and then refuses, or the listener of a well's update by a
// cursor writes a parcel through a cursor of its own, and then a trigger refuses the well's write.
TEST_F(EditSession, AStandingWriteWithinARefusedOneLeavesWhatWasUndone) {
  const auto listener = MakeObject<ObjectListener>();
  ASSERT_OK(listener->ListenTo(wells_));
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Wells WHEN new.Value = 99 BEGIN "
      "SELECT RAISE(ABORT, 'no'); END");
  const sqlite::Database& db = static_cast<sqlite::SqliteWorkspace&>(*workspace_.Get()).Db();
  const struct {
    const char* write;
    std::function<HRESULT()> listen;
    std::function<HRESULT()> refused;
  } cases[] = {
      {"a store that its listener refuses",
       [&] {
         Change(parcels_, 3, 35);
         EXPECT_EQ(Read(parcels_), (Model{{1, 10}, {2, 20}, {3, 35}}));
         return E_ACCESSDENIED;
       },
       [&] {
         IRowPtr well;
         RETURN_IF_FAILED(wells_->GetRow(1, &well));
         RETURN_IF_FAILED(PutValueNamed(well, u"Value", 15));
         return well->Store();
       }},
      {"a cursor's update that a trigger refuses",
       [&] { return UpdateThroughCursor(parcels_, 3, 35); },
       [&] { return UpdateThroughCursor(wells_, 1, 99); }},
  };
  for (const auto& [write, listen, refused] : cases) {
    SCOPED_TRACE(write);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    Operation([&] { Change(parcels_, 1, 11); });
    ASSERT_OK(edit_->UndoEditOperation());
    listener->onChange = [&, &listen = listen](IObject*) {
      const HRESULT answer = listen();
      EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:35");
      EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
      EXPECT_FALSE(db.WatchesRows());
      return answer;
    };
    EXPECT_FALSE(Succeeded(refused()));
    TakeErrorText();
    listener->onChange = nullptr;
    EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
    EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
    ASSERT_OK(edit_->RedoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
    EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30");
    Change(parcels_, 1, 10);
  }
}

// The caller's own statement outside any operation, after an undo, is a change that a redo would
// overwrite unseen, whatever rows it wrote; one that wrote nothing leaves the redo.
class CallersStatementsInASession : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    for (const char16_t* name : {u"Parcels", u"Wells"}) {
      const ITablePtr table = workspace_.CreateTable(
          name, {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
          kObjectClass);
      for (int32_t value : {10, 20}) InsertRow(table, {{u"Value", value}});
    }
  }

  std::string Stored(const char* table) const {
    return workspace_.PlainSql(std::string("SELECT group_concat(OBJECTID || ':' || Value, ' ') "
                                           "FROM (SELECT * FROM ") +
                               table + " ORDER BY OBJECTID)");
  }

  /// Opens the file again and starts a session, in which an operation stored parcel 1 as 11 and
  /// was undone. `row` receives the parcel.
  void UndoAStoreInANewSession(IWorkspaceEditPtr& edit, IRowPtr& row) {
    workspace_.Reopen();
    const ITablePtr parcels = workspace_.OpenTable(u"Parcels");
    edit = IWorkspaceEditPtr(workspace_.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(parcels->GetRow(1, &row));
    ASSERT_OK(PutValueNamed(row, u"Value", Variant(11)));
    ASSERT_OK(row->Store());
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->UndoEditOperation());
  }

  TempWorkspace workspace_{GetParam()};
};

// The same for a row stored by the session itself, given here without a statement.
TEST_P(CallersStatementsInASession, AStatementThatWritesOutsideAnOperationForgetsWhatWasUndone) {
  const struct {
    const char16_t* statement;
    bool redoKept;
    const char* storedParcels;  ///< once the session is saved
    const char* storedWells;
  } cases[] = {
      {u"UPDATE Parcels SET Value = 15 WHERE OBJECTID = 1", false, "1:15 2:20", "1:10 2:20"},
      {u"UPDATE Wells SET Value = 25 WHERE OBJECTID = 2", false, "1:10 2:20", "1:10 2:25"},
      {u"DELETE FROM Parcels WHERE OBJECTID = 1", false, "2:20", "1:10 2:20"},
      {u"CREATE TABLE Notes (Text)", false, "1:10 2:20", "1:10 2:20"},
      {u"UPDATE Parcels SET Value = 15 WHERE OBJECTID = 9", true, "1:11 2:20", "1:10 2:20"},
      {u"SELECT Value FROM Parcels", true, "1:11 2:20", "1:10 2:20"},
      {nullptr, false, "1:15 2:20", "1:10 2:20"},
  };
  workspace_.KeepCopy();
  for (const auto& [statement, redoKept, storedParcels, storedWells] : cases) {
    SCOPED_TRACE(statement ? ToUtf8(statement) : "Store");
    workspace_.PutBackCopy();
    IWorkspaceEditPtr edit;
    IRowPtr row;
    ASSERT_NO_FATAL_FAILURE(UndoAStoreInANewSession(edit, row));

    if (statement) {
      ASSERT_OK(workspace_->ExecuteSQL(statement));
    } else {
      ASSERT_OK(PutValueNamed(row, u"Value", Variant(15)));
      ASSERT_OK(row->Store());
    }
    EXPECT_EQ(FlagOf(edit, &IWorkspaceEdit::HasRedos), redoKept);
    EXPECT_EQ(edit->RedoEditOperation(), redoKept ? S_OK : kErrorNothingToRedo);
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), storedParcels);
    EXPECT_EQ(Stored("Wells"), storedWells);
  }
}

// A statement that storage refuses leaves what was undone where nothing that it changed stands, as
// when an abort took back a row that its trigger wrote. Where a trigger or a conflict failed it
// without taking it back, what it changed before stands, whether SQLite counted it or not, as
// where a trigger's own statement failed part-way: a redo would write over it.
TEST_P(CallersStatementsInASession,
       AStatementThatFailsForgetsWhatWasUndoneOnlyWhereItsWritesStand) {
  const struct {
    const char* triggers;
    const char16_t* statement;
    bool redoKept;
    const char* storedParcels;  ///< once the session is saved
    const char* storedWells;
    const char* marks;
  } cases[] = {
      {"CREATE TRIGGER refuse BEFORE UPDATE ON Wells WHEN new.Value = 99 BEGIN "
       "INSERT INTO Marks VALUES (1); SELECT RAISE(ABORT, 'no'); END",
       u"UPDATE Wells SET Value = 99", true, "1:11 2:20", "1:10 2:20", "0"},
      // The same after the row changed: the rows kept of each table are read back from it.
      {"CREATE TRIGGER refuse AFTER UPDATE ON Wells BEGIN "
       "INSERT INTO Marks VALUES (1); SELECT RAISE(ABORT, 'no'); END",
       u"UPDATE Wells SET Value = 99 WHERE OBJECTID = 2", true, "1:11 2:20", "1:10 2:20", "0"},
      {"", u"INSERT INTO Wells (OBJECTID, Value) VALUES (2, 0)", true, "1:11 2:20", "1:10 2:20",
       "0"},
      // More statements than one are refused before the first runs, and a change of the schema
      // that fails is taken back whole.
      {"", u"CREATE TABLE Notes (Text); UPDATE Wells SET Value = 5", true, "1:11 2:20", "1:10 2:20",
       "0"},
      {"", u"ALTER TABLE Wells ADD COLUMN Positive CHECK (Positive > 0) DEFAULT 0", true,
       "1:11 2:20", "1:10 2:20", "0"},
      // One that only reads, and fails as it runs.
      {"", u"SELECT abs(-9223372036854775808) FROM Wells", true, "1:11 2:20", "1:10 2:20", "0"},
      {"CREATE TRIGGER refuse BEFORE UPDATE ON Wells WHEN old.Value = 20 BEGIN "
       "SELECT RAISE(FAIL, 'no'); END",
       u"UPDATE Wells SET Value = Value + 1", false, "1:10 2:20", "1:11 2:20", "0"},
      {"CREATE TRIGGER refuse BEFORE UPDATE ON Wells WHEN new.Value = 99 BEGIN "
       "UPDATE Parcels SET Value = 5; END; "
       "CREATE TRIGGER refuseToo BEFORE UPDATE ON Parcels WHEN old.OBJECTID = 2 BEGIN "
       "SELECT RAISE(FAIL, 'no'); END",
       u"UPDATE Wells SET Value = 99 WHERE OBJECTID = 1", false, "1:5 2:20", "1:10 2:20", "0"},
      {"CREATE TRIGGER refuse BEFORE UPDATE ON Wells WHEN new.Value = 99 BEGIN "
       "INSERT OR FAIL INTO Marks VALUES (1), (1); END",
       u"UPDATE Wells SET Value = 99 WHERE OBJECTID = 1", false, "1:10 2:20", "1:10 2:20", "1"},
  };
  workspace_.PlainSql("CREATE TABLE Marks (n UNIQUE)");
  workspace_.KeepCopy();
  for (const auto& [triggers, statement, redoKept, storedParcels, storedWells, marks] : cases) {
    SCOPED_TRACE(std::string(triggers) + " / " + ToUtf8(statement));
    workspace_.PutBackCopy();
    if (*triggers) workspace_.PlainSql(triggers);
    IWorkspaceEditPtr edit;
    IRowPtr row;
    ASSERT_NO_FATAL_FAILURE(UndoAStoreInANewSession(edit, row));

    EXPECT_FALSE(Succeeded(workspace_->ExecuteSQL(statement)));
    TakeErrorText();
    EXPECT_EQ(FlagOf(edit, &IWorkspaceEdit::HasRedos), redoKept);
    EXPECT_EQ(edit->RedoEditOperation(), redoKept ? S_OK : kErrorNothingToRedo);
    TakeErrorText();
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), storedParcels);
    EXPECT_EQ(Stored("Wells"), storedWells);
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Marks"), marks);
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_table_info('Wells') WHERE name = "
                                  "'Positive'") +
                  workspace_.PlainSql("SELECT count(*) FROM sqlite_schema WHERE name = 'Notes'"),
              "00");
  }
}

INSTANTIATE_TEST_SUITE_P(, CallersStatementsInASession, testing::ValuesIn(kBothSchemaForms));

TEST_F(EditSession, AClassOpenedDuringTheSessionTakesPart) {
  parcels_ = nullptr;
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  parcels_ = workspace_.OpenTable(u"Parcels");
  EXPECT_TRUE(FlagOf(IDatasetEditPtr(parcels_), &IDatasetEdit::IsBeingEdited));
  Operation([&] { Change(parcels_, 3, 33); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), parcelModel_);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ExpectStored();
}

// A class opened after undo was switched off keeps no copies either: a held row that a search wrote
// within an aborted operation, and changed again since, says what storage holds.
TEST_F(EditSession, AClassOpenedAfterUndoWasSwitchedOffReadsAgainWhatAnAbortTookBack) {
  parcels_ = nullptr;
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->DisableUndoRedo());
  parcels_ = workspace_.OpenTable(u"Parcels");
  IRowPtr held;
  ASSERT_OK(parcels_->GetRow(1, &held));
  ASSERT_OK(edit_->StartEditOperation());
  ASSERT_OK(PutValueNamed(held, u"Value", 11));
  ASSERT_OK(held->Store());
  EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 20}, {3, 30}}));
  ASSERT_OK(PutValueNamed(held, u"Value", 15));
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_EQ(ValueNamed(held, u"Value").AsInt32(), 10);
  EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:10 2:20 3:30");
}

TEST_F(EditSession, TellsWhatTheSessionAndTheLastUndoChanged) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  Change(parcels_, 1, 11);
  Delete(parcels_, 2);
  const int64_t made = Create(parcels_, 40);
  ASSERT_OK(edit_->StopEditOperation());

  const IEditSessionChangesPtr changes(parcels_);
  EXPECT_EQ(ChangedIdsOf(parcels_), (ChangedIds{{{made}, {1}, {2}}}));

  ASSERT_OK(edit_->UndoEditOperation());
  const ILastUndoRedoInfoPtr info(parcels_);
  EXPECT_TRUE(FlagOf(info, &ILastUndoRedoInfo::GetUndoRedoInfoActive));
  EXPECT_EQ(ValueOf(info, &ILastUndoRedoInfo::GetDeleteCount), 1);
  int64_t removed = 0;
  ASSERT_OK(info->GetDeleteOIDS(1, &removed));
  EXPECT_EQ(removed, made);
  EXPECT_EQ(ValueOf(info, &ILastUndoRedoInfo::GetUpdateCount), 2);
  VARIANT_BOOL hasChanges = VARIANT_TRUE;
  ASSERT_OK(changes->get_HasChanges(qeltEditDataChangesWithinSession, &hasChanges));
  EXPECT_FALSE(hasChanges == VARIANT_FALSE);  // row 1 and 2 are written back, so still touched
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));

  // Outside a session the class has no edit-session object to ask.
  int64_t count = -1;
  EXPECT_EQ(info->GetDeleteCount(&count), kErrorNotEditing);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(changes->get_HasChanges(qeltEditDataChangesWithinSession, &hasChanges),
            kErrorNotEditing);
}

TEST_F(EditSession, TellsOfRowsStoredInTheOpenOperationThatStorageHasNotSeenYet) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  const IEditSessionChangesPtr changes(parcels_);
  const auto has = [&](qeltEditDataChangesType type) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_OK(changes->get_HasChanges(type, &answer));
    return answer != VARIANT_FALSE;
  };
  EXPECT_FALSE(has(qeltEditDataChangesWithinOperation));

  Change(parcels_, 1, 11);
  EXPECT_TRUE(has(qeltEditDataChangesWithinOperation));
  EXPECT_TRUE(has(qeltEditDataChangesWithinSession));
  Delete(parcels_, 2);
  const int64_t made = Create(parcels_, 40);
  EXPECT_EQ(ChangedIdsOf(parcels_), (ChangedIds{{{made}, {1}, {2}}}));
  ASSERT_OK(edit_->StopEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  ExpectStored();
}

TEST_F(EditSession, AClassWithoutObjectIdsTellsWhyItIsNotEdited) {
  const ITablePtr notes =
      workspace_.CreateTable(u"Notes", {MakeField(u"Text", qeltFieldTypeString)});
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  VARIANT_BOOL editing = VARIANT_TRUE;
  HRESULT reason = S_OK;
  ASSERT_OK(IDatasetEditExPtr(notes)->IsBeingEdited(&editing, &reason));
  EXPECT_EQ(editing, VARIANT_FALSE);
  EXPECT_EQ(reason, kErrorTableNoObjectIdField);
  // The first reason stays.
  ASSERT_OK(IDatasetEditExImplPtr(notes)->put_ReasonNotEditable(kErrorNoPermission));
  ASSERT_OK(IDatasetEditExPtr(notes)->IsBeingEdited(&editing, &reason));
  EXPECT_EQ(reason, kErrorTableNoObjectIdField);
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

// A copy of a row that the session keeps has four columns more than its table, and no table can
// have more than 2,000: a table of 1,996 columns is edited as any other, one of 1,997 is not
// edited in a session, and says why. Its rows are refused while the session is open, rather than
// stored and then making every stop, undo and save of the session fail; the other classes' edits
// are undone and saved as ever, and outside a session the wide table is written as any other.
TEST_F(EditSession, ATableTooWideForItsRowsToBeCopiedIsNotEditedInASession) {
  for (const int columns : {1996, 1997}) {
    SCOPED_TRACE(columns);
    const bool edited = columns == 1996;
    std::string wide =
        "DROP TABLE IF EXISTS Wide; "
        "CREATE TABLE Wide (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT, Value INTEGER";
    for (int column = 3; column <= columns; ++column) wide += ", c" + std::to_string(column);
    workspace_.PlainSql(wide + "); INSERT INTO Wide (Value) VALUES (1)");
    const ITablePtr table = workspace_.OpenTable(u"Wide");
    ASSERT_TRUE(table);
    EXPECT_EQ(FlagOf(IDatasetEditInfoPtr(table), &IDatasetEditInfo::get_CanEdit), edited);

    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    VARIANT_BOOL editing = VARIANT_FALSE;
    HRESULT reason = S_OK;
    ASSERT_OK(IDatasetEditExPtr(table)->IsBeingEdited(&editing, &reason));
    EXPECT_EQ(editing != VARIANT_FALSE, edited);
    EXPECT_EQ(reason, edited ? S_OK : kErrorNoPermission);
    ASSERT_OK(edit_->StartEditOperation());
    Change(parcels_, 1, 11);
    IRowPtr row;
    ASSERT_OK(table->GetRow(1, &row));
    ASSERT_OK(PutValueNamed(row, u"Value", 2));
    EXPECT_EQ(SUCCEEDED(row->Store()), edited);
    // A new row is made in storage at once.
    IRowPtr added;
    EXPECT_EQ(SUCCEEDED(table->CreateRow(&added)), edited);
    if (added) {
      ASSERT_OK(PutValueNamed(added, u"Value", 3));
      ASSERT_OK(added->Store());
    }
    ASSERT_OK(edit_->StopEditOperation());
    EXPECT_EQ(Written("Wide"), edited ? "1:2 2:3" : "1:1");
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_EQ(Written("Parcels"), "1:10 2:20 3:30");
    EXPECT_EQ(Written("Wide"), "1:1");
    ASSERT_OK(edit_->RedoEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
    EXPECT_EQ(Stored("Wide"), edited ? "1:2 2:3" : "1:1");

    ASSERT_OK(table->GetRow(1, &row));
    ASSERT_OK(PutValueNamed(row, u"Value", 4));
    ASSERT_OK(row->Store());
    EXPECT_EQ(workspace_.PlainSql("SELECT Value FROM Wide WHERE OBJECTID = 1"), "4");
    Change(parcels_, 1, 10);
  }
}

// While a session is open, each way of writing a row of a table too wide for its rows to be copied
// is refused before storage holds anything of it: a row that the caller is told was not made is not
// saved with the session either, and the other classes' edits are.
TEST_F(EditSession, ARefusedWriteOfATableTooWideForItsRowsToBeCopiedLeavesItsRowsAsTheyWere) {
  std::string wide = "CREATE TABLE Wide (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT, Value INTEGER";
  for (int column = 3; column <= 1997; ++column) wide += ", c" + std::to_string(column);
  workspace_.PlainSql(wide + "); INSERT INTO Wide (Value) VALUES (1), (5)");
  const ITablePtr table = workspace_.OpenTable(u"Wide");
  ASSERT_TRUE(table);
  const auto insert = [&](VARIANT_BOOL buffered) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Insert(buffered, &cursor));
    IRowBufferPtr buffer;
    RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
    RETURN_IF_FAILED(PutValueNamed(buffer, u"Value", 3));
    Variant id;
    RETURN_IF_FAILED(cursor->InsertRow(buffer, &id));
    return cursor->Flush();
  };
  const std::pair<const char*, std::function<HRESULT()>> writes[] = {
      {"CreateRow",
       [&] {
         IRowPtr added;
         return table->CreateRow(&added);
       }},
      {"buffered insert cursor", [&] { return insert(VARIANT_TRUE); }},
      {"insert cursor", [&] { return insert(VARIANT_FALSE); }},
      {"update cursor", [&] { return UpdateThroughCursor(table, 1, 2); }},
      {"update cursor's deletion", [&] { return DeleteThroughCursor(table, 1); }},
      {"searched update",
       [&] {
         IRowBufferPtr buffer;
         RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
         RETURN_IF_FAILED(PutValueNamed(buffer, u"Value", 2));
         return table->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1"), buffer);
       }},
      {"searched deletion",
       [&] { return table->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1")); }},
      {"set written",
       [&] {
         IRowPtr row;
         RETURN_IF_FAILED(table->GetRow(1, &row));
         RETURN_IF_FAILED(PutValueNamed(row, u"Value", 2));
         return ITableWritePtr(table)->WriteRows(MakeSet(std::vector{row}));
       }},
      {"Delete",
       [&] {
         IRowPtr row;
         RETURN_IF_FAILED(table->GetRow(1, &row));
         return row->Delete();
       }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit_->StartEditOperation());
    Change(parcels_, 1, 11);
    EXPECT_TRUE(FAILED(write()));
    TakeErrorText();
    ASSERT_OK(edit_->StopEditOperation());
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
    // A row made blank has no value, which `Stored` would pass over.
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || ifnull(Value, 'null'), "
                                  "' ') FROM (SELECT OBJECTID, Value FROM Wide ORDER BY 1)"),
              "1:1 2:5");
    workspace_.PlainSql("DELETE FROM Wide WHERE OBJECTID > 2");
    Change(parcels_, 1, 10);
  }
}

TEST_F(EditSession, ReadsTheRowsAsTheSessionFoundThem) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(parcels_, 1, 11);
  Delete(parcels_, 2);
  const int64_t made = Create(parcels_, 40);
  Operation([&] { Change(parcels_, 1, 12); });

  const IEditSessionChangesPtr changes(parcels_);
  for (const auto& [oid, value] : parcelModel_) {
    ICursorPtr cursor;
    IRowPtr row;
    ASSERT_OK(changes->GetReadonlyBaseTableRow(oid, &cursor, &row));
    EXPECT_EQ(ValueNamed(row, u"Value").AsInt32(), value) << oid;
  }
  ICursorPtr cursor;
  IRowPtr row;
  EXPECT_EQ(changes->GetReadonlyBaseTableRow(made, &cursor, &row), kErrorRowNotFound);
  EXPECT_FALSE(row);

  ICursorPtr originals;
  ASSERT_OK(
      changes->SearchBaseTableUnPooled(MakeQueryFilter(u"Value >= 20"), VARIANT_FALSE, &originals));
  EXPECT_EQ(ReadRows(originals).size(), 2u);
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

TEST_F(EditSession, CopiesTheOriginalsOfRowsThatTheTargetLacks) {
  for (int32_t value = 4; value <= 250; ++value)
    parcelModel_[Create(parcels_, value * 10)] = value * 10;
  const ITablePtr target = workspace_.CreateTable(
      u"Originals", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  {
    ICursorPtr insert;
    ASSERT_OK(ITableImplPtr(target)->InsertBasicWithOID(VARIANT_TRUE, &insert));
    IRowBufferPtr buffer;
    ASSERT_OK(target->CreateRowBuffer(&buffer));
    for (int64_t oid = 1; oid <= 20; ++oid) {
      ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(oid));
      ASSERT_OK(PutValueNamed(buffer, u"Value", -1));
      ASSERT_OK(ICursorInternalPtr(insert)->InsertRowWithOID(buffer));
    }
    ASSERT_OK(insert->Flush());
  }
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  for (int64_t oid = 1; oid <= 250; ++oid) Change(parcels_, oid, 0);

  std::vector<int32_t> map = {0, 1};
  std::vector<int64_t> all(250);
  std::iota(all.begin(), all.end(), 1);
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  ASSERT_OK(
      parcels.CopyOriginalRows(target, IEditSessionChangesPtr(parcels_), map, MakeFIDSet(all)));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  Model expected = parcelModel_;
  for (int64_t oid = 1; oid <= 20; ++oid) expected[oid] = -1;
  EXPECT_EQ(Read(target), expected);
}

// The copies are buffered, and reach the target only when the copy ends; a failure there is told.
TEST_F(EditSession, ACopyOfOriginalsThatCanNotBeStoredFails) {
  FillingDisk disk;
  TempWorkspace elsewhere;
  const ITablePtr target = elsewhere.CreateTable(
      u"Originals", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(parcels_, 2, 0);
  std::vector<int32_t> map = {0, 1};
  const std::vector<int64_t> ids = {1, 2, 3};
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  disk.Fill(FillingDisk::kLog | FillingDisk::kDatabase);
  EXPECT_TRUE(FAILED(
      parcels.CopyOriginalRows(target, IEditSessionChangesPtr(parcels_), map, MakeFIDSet(ids))));
  EXPECT_GT(disk.FailedWrites(), 0);
  disk.Empty();
  EXPECT_EQ(elsewhere.PlainSql("SELECT count(*) FROM Originals"), "0");

  ASSERT_OK(
      parcels.CopyOriginalRows(target, IEditSessionChangesPtr(parcels_), map, MakeFIDSet(ids)));
  EXPECT_EQ(Read(target), (Model{{1, 10}, {2, 20}, {3, 30}}));
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

TEST_F(EditSession, GivesEveryRowANewGlobalIdOnce) {
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  BString name;
  ASSERT_OK(parcels.GetGlobalIDFieldName({}, &name));
  EXPECT_EQ(String(name), u"GlobalID");
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"GlobalID", qeltFieldTypeGUID)));
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"GlobalID_1", qeltFieldTypeGUID)));
  ASSERT_OK(parcels.GetGlobalIDFieldName({}, &name));
  EXPECT_EQ(String(name), u"GlobalID_2");

  ASSERT_OK(parcels.UpdateSetGlobalIDs(u"GlobalID_1"));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(DISTINCT GlobalID_1) FROM Parcels"), "3");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE GlobalID IS NULL"), "3");
  EXPECT_TRUE(FAILED(parcels.UpdateSetGlobalIDs(u"Missing")));
}

// More rows than one batch: the first batch is written during the operation, and goes with it.
// The rows of one flush are noted for undo together, the rows that were not there too: a well that
// gets its first shape is taken out of the spatial index again, and a row stored unchanged is not
// taken for changed.
TEST_F(EditSession, AnUndoOfAFlushPutsBackTheRowsAndTheIndexAsTheyWere) {
  IRowPtr bare;
  ASSERT_OK(wells_->CreateRow(&bare));
  ASSERT_OK(PutValueNamed(bare, u"Value", 40));
  ASSERT_OK(bare->Store());
  const int64_t bareId = ValueOf(bare, &IRow::get_OID);
  bare = nullptr;
  const std::string indexedBefore = Indexed();

  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    Change(wells_, bareId, 40);
    Change(wells_, 1, 11);
    IRowPtr unchanged;
    Must(parcels_->GetRow(2, &unchanged));
    Must(unchanged->Store());
    Delete(parcels_, 3);
  });
  EXPECT_EQ(ChangedIdsOf(parcels_), (ChangedIds{{{}, {}, {3}}}));
  EXPECT_EQ(ChangedIdsOf(wells_), (ChangedIds{{{}, {1, bareId}, {}}}));
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Indexed(), indexedBefore);
  EXPECT_EQ(Stored("Wells"), "1:10 2:20 3:30 " + std::to_string(bareId) + ":40");
  EXPECT_EQ(Stored("Parcels"), Text(parcelModel_));
}

// The writer of a flush writes the next update cursor's rows too, and those are noted again.
TEST_F(EditSession, AnUndoTakesBackACursorsUpdateOfARowThatAFlushWrote) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(parcels_, 1, 11); });
  Operation([&] { Must(UpdateThroughCursor(parcels_, 1, 99)); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), (Model{{1, 11}, {2, 20}, {3, 30}}));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:11 2:20 3:30");
}

// A flush of rows that follow each other notes them by a range of the table, and one with a gap by
// their ids: an undo and a redo of either put each row back as it was.
TEST_F(EditSession, AnUndoAndARedoTakeBackFlushesOfFollowingAndOfScatteredRows) {
  Create(parcels_, 40);
  const Model start{{1, 10}, {2, 20}, {3, 30}, {4, 40}};
  const Model following{{1, 101}, {2, 102}, {3, 103}, {4, 104}};
  const Model scattered{{1, 201}, {2, 102}, {3, 103}, {4, 204}};
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    for (int32_t id = 1; id <= 4; ++id) Change(parcels_, id, 100 + id);
  });
  Operation([&] {
    Change(parcels_, 1, 201);
    Change(parcels_, 4, 204);
  });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), following);
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(parcels_), start);
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(parcels_), following);
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(parcels_), scattered);
  EXPECT_EQ(ChangedIdsOf(parcels_), (ChangedIds{{{}, {1, 2, 3, 4}, {}}}));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Parcels"), "1:201 2:102 3:103 4:204");
}

// Rows whose ids take more than 32 bits are noted with the rest of their flush, and an undo and a
// redo of it put each back as it was.
TEST_F(EditSession, AnUndoAndARedoOfAFlushTakeRowsWithLargeIds) {
  const ITablePtr lots = workspace_.CreateTable(
      u"Lots", {MakeOIDField(u"OBJECTID", 8), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  for (int32_t value : {10, 20, 30}) Create(lots, value);
  const int64_t large = (int64_t{1} << 32) + 5;
  const int64_t larger = (int64_t{1} << 53) + 1;
  ASSERT_OK(workspace_->ExecuteSQL(u"INSERT INTO Lots (OBJECTID, Value) VALUES (4294967301, 50)"));
  ASSERT_OK(
      workspace_->ExecuteSQL(u"INSERT INTO Lots (OBJECTID, Value) VALUES (9007199254740993, 60)"));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    ICursorPtr cursor;
    Must(lots->Update(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr row;
    while (cursor->NextRow(&row) == S_OK) {
      Must(PutValueNamed(row, u"Value", ValueNamed(row, u"Value").AsInt32() + 1));
      Must(cursor->UpdateRow(row));
    }
    Must(cursor->Flush());
  });
  const Model changed{{1, 11}, {2, 21}, {3, 31}, {large, 51}, {larger, 61}};
  EXPECT_EQ(Read(lots), changed);
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(lots), (Model{{1, 10}, {2, 20}, {3, 30}, {large, 50}, {larger, 60}}));
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(lots), changed);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored("Lots"), "1:11 2:21 3:31 4294967301:51 9007199254740993:61");
}

TEST_F(EditSession, AnOperationLargerThanABatchIsTakenBackWhole) {
  const int64_t count = 10'500;
  {
    ICursorPtr insert;
    ASSERT_OK(parcels_->Insert(VARIANT_TRUE, &insert));
    IRowBufferPtr buffer;
    ASSERT_OK(parcels_->CreateRowBuffer(&buffer));
    for (int64_t i = 4; i <= count; ++i) {
      ASSERT_OK(PutValueNamed(buffer, u"Value", 0));
      Variant id;
      ASSERT_OK(insert->InsertRow(buffer, &id));
    }
    ASSERT_OK(insert->Flush());
  }
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  for (const bool abort : {true, false}) {
    ASSERT_OK(edit_->StartEditOperation());
    for (int64_t oid = 1; oid <= count; ++oid) Change(parcels_, oid, 7);
    ASSERT_OK(abort ? edit_->AbortEditOperation() : edit_->StopEditOperation());
    EXPECT_EQ(CountRows(parcels_, u"Value = 7"), abort ? 0 : count);
  }
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(CountRows(parcels_, u"Value = 7"), 0);
  ASSERT_OK(edit_->RedoEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE Value = 7"),
            std::to_string(count));
}

// Each saved session sets every row to its number and adds one more row of it.
TEST_F(EditSession, AKilledProcessLeavesTheLastSavedSessionWhole) {
  workspace_.Close();
  parcels_ = wells_ = nullptr;
  edit_ = nullptr;
  std::mt19937 random(7);
  for (int kill = 0; kill < 5; ++kill) {
    ChildProcess editor([&](ChildProcess::Parent& parent) {
      const IWorkspacePtr workspace = workspace_.OpenAnother();
      ITablePtr parcels;
      Must(IFeatureWorkspacePtr(workspace)->OpenTable(u"Parcels", &parcels));
      const IWorkspaceEditPtr edit(workspace);
      parent.Pause();
      for (int32_t session = 1000 * (kill + 1);; ++session) {
        Must(edit->StartEditing(VARIANT_TRUE));
        for (const auto& [oid, value] : Read(parcels)) Change(parcels, oid, session);
        Create(parcels, session);
        Must(edit->StopEditing(VARIANT_TRUE));
      }
    });
    ASSERT_TRUE(editor.WaitUntilPaused());
    editor.Resume();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 400)(random)));
    editor.Kill();

    EXPECT_EQ(workspace_.PlainSql("PRAGMA integrity_check"), "ok");
    // Either no session was saved yet, or every row holds the number of the last saved one, the
    // rows that it added among them.
    const std::string values = workspace_.PlainSql(
        "SELECT count(DISTINCT Value) = 1 OR group_concat(Value) = '10,20,30' FROM Parcels");
    EXPECT_EQ(values, "1") << workspace_.PlainSql("SELECT group_concat(Value) FROM Parcels");
  }
}

// The first session sets every parcel to 1 and adds a parcel and 10 notes; the second sets them
// to 2 and adds a parcel and 600 notes, enough for the log to be copied into the file while it is
// saved. The power fails at each sync of the second save in turn, and right after it.
TEST_F(EditSession, APowerLossWhileSavingKeepsTheLastSavedSessionWhole) {
  workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  parcels_ = wells_ = nullptr;
  edit_ = nullptr;
  workspace_.KeepCopy();
  const auto stored = [&] {
    return workspace_.PlainSql(
        "SELECT (SELECT group_concat(DISTINCT Value) || ' in ' || count(*) FROM Parcels) || ', ' "
        "|| "
        "(SELECT count(*) FROM Notes) || ' notes'");
  };
  const std::string first = "1 in 4, 10 notes", second = "2 in 5, 610 notes";

  std::map<bool, int> firstSecondSaved;  // by whether the cut tore a page
  const int syncs = CutPowerAtEachSync(
      [&](FillingDisk& disk, int nth, bool tear) {
        const IWorkspacePtr workspace = workspace_.OpenAnother();
        ITablePtr parcels, notes;
        Must(IFeatureWorkspacePtr(workspace)->OpenTable(u"Parcels", &parcels));
        Must(IFeatureWorkspacePtr(workspace)->OpenTable(u"Notes", &notes));
        const IWorkspaceEditPtr edit(workspace);
        const auto session = [&](int32_t number, int noteCount) {
          Must(edit->StartEditing(VARIANT_TRUE));
          for (const auto& [oid, value] : Read(parcels)) Change(parcels, oid, number);
          Create(parcels, number);
          const String text(8'000, static_cast<char16_t>(u'a' + number));
          for (int note = 0; note < noteCount; ++note) InsertRow(notes, {{u"Text", text}});
        };
        session(1, 10);
        Must(edit->StopEditing(VARIANT_TRUE));
        session(2, 600);
        disk.CutPowerAt(nth, tear);
        Must(edit->StopEditing(VARIANT_TRUE));
        disk.CutPowerNow();
      },
      [&](int cutAt, bool tear) {
        const std::string where =
            "with the power cut at sync " + std::to_string(cutAt) + (tear ? ", torn" : "");
        EXPECT_EQ(workspace_.PlainSql("PRAGMA integrity_check"), "ok") << where;
        const std::string left = stored();
        if (cutAt == 0) {
          // The save had returned: all of it is kept.
          EXPECT_EQ(left, second) << where;
        } else if (cutAt == 1 || firstSecondSaved.count(tear) == 0) {
          // Nothing of a save survives its first sync; once a cut keeps the save, every later one
          // must too.
          if (cutAt == 1) {
            EXPECT_EQ(left, first) << where;
          } else {
            EXPECT_THAT(left, testing::AnyOf(first, second)) << where;
          }
          if (left == second) firstSecondSaved[tear] = cutAt;
        } else {
          EXPECT_EQ(left, second) << where << ", though the save was kept from sync "
                                  << firstSecondSaved[tear];
        }
        workspace_.PutBackCopy();
      });
  // The log's sync, then the copy of the log into the file and its syncs.
  EXPECT_GT(syncs, 2);
}

TEST_F(EditSession, AFullDiskOnSavingIsReported) {
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  for (int i = 0; i < 3; ++i) InsertRow(notes, {{u"Text", u"short"}});
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  const std::string pages = workspace_.PlainSql("PRAGMA page_count");
  ASSERT_OK(workspace_->ExecuteSQL(FromUtf8("PRAGMA max_page_count = " + pages)));
  const String long_(20'000, u'x');
  for (int64_t oid = 1; oid <= 3; ++oid) {
    IRowPtr row;
    ASSERT_OK(notes->GetRow(oid, &row));
    ASSERT_OK(PutValueNamed(row, u"Text", long_));
    ASSERT_OK(row->Store());
  }
  // The pending rows can't be written, so the session can't be saved; it can still be ended.
  EXPECT_TRUE(FAILED(edit_->StopEditing(VARIANT_TRUE)));
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited));
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Text) FROM Notes"), "short,short,short");
  ExpectStored();
}

// Wherever a disk fills up, the session being edited is saved whole or not at all, and what was
// saved before is kept: the failure is told, and the next session works.
TEST_F(EditSession, AFullDiskLeavesTheSessionWholeOrNothing) {
  FillingDisk disk;
  workspace_.Reopen();  // on the filling disk
  parcels_ = workspace_.OpenTable(u"Parcels");
  wells_ = workspace_.OpenTable(u"Wells");
  edit_ = workspace_.As<IWorkspaceEdit2>();
  for (int32_t value = 100; value < 400; ++value) parcelModel_[Create(parcels_, value)] = value;

  using Step = HRESULT (*)(IWorkspaceEdit2 & edit);
  const Step nothing = [](IWorkspaceEdit2&) { return S_OK; };
  const Step stopOperation = [](IWorkspaceEdit2& edit) { return edit.StopEditOperation(); };
  const Step undo = [](IWorkspaceEdit2& edit) { return edit.UndoEditOperation(); };
  const Step flush = [](IWorkspaceEdit2& edit) {
    VARIANT_BOOL edits = VARIANT_FALSE;
    return edit.HasEdits(&edits);
  };
  const struct {
    const char* when;
    uint32_t full;
    Step before;  ///< while the disk has room
    Step step;    ///< once it is full
  } cases[] = {
      {"writing an operation's journal", FillingDisk::kTemporary, nothing, stopOperation},
      {"undoing", FillingDisk::kTemporary, stopOperation, undo},
      {"aborting", FillingDisk::kTemporary, flush,
       [](IWorkspaceEdit2& edit) { return edit.AbortEditOperation(); }},
      {"committing", FillingDisk::kLog | FillingDisk::kDatabase, stopOperation,
       [](IWorkspaceEdit2& edit) { return edit.StopEditing(VARIANT_TRUE); }},
  };
  for (const auto& [when, full, before, step] : cases) {
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    // A cache of two pages, so that the journal is written to its file at once.
    ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA temp.cache_size = 2"));
    Model parcels = parcelModel_, wells = wellModel_;
    Operation([&] {
      for (auto& [oid, value] : parcels) Change(parcels_, oid, value = -1);
      Change(wells_, 2, wells[2] = 77);
    });
    ASSERT_OK(edit_->StartEditOperation());
    for (auto& [oid, value] : parcels) Change(parcels_, oid, value = -2);
    ASSERT_OK(before(*edit_)) << when;

    const int failedBefore = disk.FailedWrites();
    disk.Fill(full);
    const HRESULT failed = step(*edit_);
    disk.Empty();
    EXPECT_TRUE(FAILED(failed)) << when;
    EXPECT_GT(disk.FailedWrites(), failedBefore) << when;
    EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited)) << when;
    if (SUCCEEDED(edit_->StopEditing(VARIANT_TRUE))) {
      parcelModel_ = parcels;
      wellModel_ = wells;
    } else {
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    }
    EXPECT_EQ(workspace_.PlainSql("PRAGMA integrity_check"), "ok") << when;
    ExpectStored();
  }
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(parcels_, 1, parcelModel_[1] = 5);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ExpectStored();
}

// While one connection edits, another is refused a session of its own, and left as it was; it gets
// one once the first has ended.
TEST_F(EditSession, ASessionWaitsForTheOneThatAnotherConnectionHolds) {
  const IWorkspacePtr other = workspace_.OpenAnother(100);
  const IWorkspaceEdit2Ptr otherEdit(other);
  ITablePtr otherParcels;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenTable(u"Parcels", &otherParcels));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(parcels_, 1, parcelModel_[1] = 11);
  EXPECT_TRUE(FAILED(otherEdit->StartEditing(VARIANT_TRUE)));
  EXPECT_FALSE(FlagOf(otherEdit, &IWorkspaceEdit::IsBeingEdited));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ExpectStored();

  ASSERT_OK(otherEdit->StartEditing(VARIANT_TRUE));
  Change(otherParcels, 2, parcelModel_[2] = 22);
  ASSERT_OK(otherEdit->StopEditing(VARIANT_TRUE));
  ExpectStored();
}

/// Notes each row event of a class as "<phase> <id>", and refuses the before phase of one row.
class RowEventLog final : public Implements<IInternalRowEvents> {
 public:
  HRESULT OnRowCreate(qeltDataChangePhaseEnum phase, IRow* row) override {
    return Note(phase, row);
  }
  HRESULT OnRowDelete(qeltDataChangePhaseEnum phase, IRow* row) override {
    return Note(phase, row);
  }
  HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow* row) override {
    return Note(phase, row);
  }
  HRESULT OnBeforeAccess(ITable*) override { return S_OK; }

  std::vector<std::string> heard;
  int64_t refused = 0;

 private:
  HRESULT Note(qeltDataChangePhaseEnum phase, IRow* row) {
    const int64_t oid = ValueOf(row, &IRow::get_OID);
    heard.push_back((phase == qeltDataChangeBefore ? "before " : "after ") + std::to_string(oid));
    return phase == qeltDataChangeBefore && oid == refused ? E_ACCESSDENIED : S_OK;
  }
};

/// A log advised on the row events of a class, which refuses the before event of row 2. The test
/// unadvises it, and checks that it could.
struct AdvisedLog {
  explicit AdvisedLog(ITable* table) {
    log->refused = 2;
    Must(IConnectionPointContainerPtr(table)->FindConnectionPoint(IInternalRowEvents::kId, &point));
    EXPECT_OK(point->Advise(log, &cookie));
  }
  HRESULT Unadvise() const { return point->Unadvise(cookie); }

  const ComPtr<RowEventLog> log = MakeObject<RowEventLog>();
  IConnectionPointPtr point;
  uint32_t cookie = 0;
};

/// A set of the rows of these ids, each changed first.
ISetPtr SetOfRows(ITable* table, std::initializer_list<int64_t> oids,
                  const std::function<void(IRow* row, int64_t oid)>& change = {}) {
  ISetPtr rows;
  Must(CreateObject(kSetClass, &rows));
  for (const int64_t oid : oids) {
    IRowPtr row;
    Must(table->GetRow(oid, &row));
    if (change) change(row, oid);
    EXPECT_OK(rows->Add(row));
  }
  return rows;
}

TEST_F(EditSession, ListenersHearEachRowEventOnceAndCanStopAWrite) {
  const AdvisedLog listener(parcels_);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  Change(parcels_, 1, 11);
  IRowPtr refused;
  ASSERT_OK(parcels_->GetRow(2, &refused));
  ASSERT_OK(PutValueNamed(refused, u"Value", 21));
  EXPECT_EQ(refused->Store(), E_ACCESSDENIED);
  // The operation still open is saved with the session.
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_OK(listener.Unadvise());
  EXPECT_EQ(listener.log->heard, (std::vector<std::string>{"before 1", "after 1", "before 2"}));
  parcelModel_[1] = 11;
  ExpectStored();
}

TEST_F(EditSession, AMoveWhoseNotificationsFailWritesNothingAndLeavesNoChangeSet) {
  const AdvisedLog listener(wells_);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  const ISetPtr features = SetOfRows(wells_, {1, 2, 3}, [&](IRow* row, int64_t oid) {
    ASSERT_OK(IFeaturePtr(row)->putref_Shape(PointOf(50 + static_cast<int32_t>(oid))));
  });
  FdbClass& wells = *ImplementationOf<FdbClass>(wells_.Get());
  EXPECT_EQ(wells.WriteMovedRows(features, nullptr), kErrorMoveRelatedFailed);
  EXPECT_EQ(ValueOf(wells.Pool().ChangeSet(), &IIndexedObjectSet::get_Count), 0);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_OK(listener.Unadvise());
  ExpectStored();
}

/// A member of a set that fails to tell its id, and answers the set edits with S_FALSE.
class NamelessRow final : public Implements<IRow, IFeatureSetEdit> {
 public:
  HRESULT get_Value(int32_t, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Value(int32_t, const VARIANT&) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OID(int64_t*) override { return E_UNEXPECTED; }
  HRESULT get_Table(ITable**) override { return E_NOTIMPL; }
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT MoveSet(ISet*, ILine*) override { return S_FALSE; }
  HRESULT RotateSet(ISet*, IPoint*, double) override { return S_FALSE; }
};

// The rows of a set sit in the change set only while it is written, even when adding them fails.
TEST_F(EditSession, ASetThatCanNotJoinTheChangeSetLeavesNoneOfItThere) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  const ISetPtr features = SetOfRows(wells_, {1, 2});
  ASSERT_OK(features->Add(IRowPtr(MakeObject<NamelessRow>())));
  FdbClass& wells = *ImplementationOf<FdbClass>(wells_.Get());
  EXPECT_EQ(wells.WriteMovedRows(features, nullptr), E_UNEXPECTED);
  EXPECT_EQ(ValueOf(wells.Pool().ChangeSet(), &IIndexedObjectSet::get_Count), 0);
  EXPECT_EQ(wells.WriteChangedRows(features), E_UNEXPECTED);
  EXPECT_EQ(ValueOf(wells.Pool().ChangeSet(), &IIndexedObjectSet::get_Count), 0);
  // The first member that edits sets is handed the whole set; its own success is S_OK here.
  ISetPtr alone;
  ASSERT_OK(CreateObject(kSetClass, &alone));
  ASSERT_OK(alone->Add(IRowPtr(MakeObject<NamelessRow>())));
  EXPECT_EQ(wells.MoveSet(alone, nullptr), S_OK);
  EXPECT_EQ(wells.RotateSet(alone, nullptr, 1.0), S_OK);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ExpectStored();
}

/// Hears the change of one row of a set write and writes that row again as a set of its own, as a
/// class extension that corrects its rows does; then changes the row once more and counts the rows
/// of the new value, which a search finds only when the rows still being written are flushed first.
class RewritingListener final : public Implements<IObjectClassEvents> {
 public:
  RewritingListener(ITable* table, int64_t oid) : table_(table), oid_(oid) {}

  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override { return S_OK; }
  HRESULT OnChange(IObject* object) override {
    if (rewriting_ || ValueOf(object, &IRow::get_OID) != oid_) return S_OK;
    rewriting_ = true;
    ISetPtr alone;
    RETURN_IF_FAILED(CreateObject(kSetClass, &alone));
    RETURN_IF_FAILED(alone->Add(object));
    RETURN_IF_FAILED(ImplementationOf<FdbClass>(table_)->WriteChangedRows(alone));
    rewriting_ = false;
    // The search stores what the inner write queued; what changes after it waits in the change set.
    CountRows(table_);
    RETURN_IF_FAILED(PutValueNamed(object, u"Value", 77));
    found = CountRows(table_, u"Value = 77");
    return S_OK;
  }

  int64_t found = -1;

 private:
  ITable* table_;
  int64_t oid_;
  bool rewriting_ = false;
};

// A set write inside another of the same class takes out of the change set only what it put there,
// so the outer write's rows are still flushed before a search that a listener makes.
TEST_F(EditSession, ASetWriteInsideAnotherLeavesTheOuterRowsInTheChangeSet) {
  const ComPtr<RewritingListener> listener = MakeObject<RewritingListener>(parcels_.Get(), 1);
  IConnectionPointPtr point;
  ASSERT_OK(
      IConnectionPointContainerPtr(parcels_)->FindConnectionPoint(IObjectClassEvents::kId, &point));
  uint32_t cookie = 0;
  ASSERT_OK(point->Advise(listener, &cookie));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  const ISetPtr rows = SetOfRows(parcels_, {1, 2}, [](IRow* row, int64_t oid) {
    ASSERT_OK(PutValueNamed(row, u"Value", static_cast<int32_t>(oid) + 40));
  });
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  ASSERT_OK(parcels.WriteChangedRows(rows));
  EXPECT_EQ(listener->found, 1);
  EXPECT_EQ(ValueOf(parcels.Pool().ChangeSet(), &IIndexedObjectSet::get_Count), 0);
  ASSERT_OK(edit_->StopEditOperation());
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_OK(point->Unadvise(cookie));
  parcelModel_[1] = 77;
  parcelModel_[2] = 42;
  ExpectStored();
}

TEST_F(EditSession, StoringASetStopsAtTheFirstFailureAndKeepsWhatIsLeft) {
  const AdvisedLog listener(parcels_);
  const ISetPtr rows = SetOfRows(
      parcels_, {1, 2, 3}, [](IRow* row, int64_t) { ASSERT_OK(PutValueNamed(row, u"Value", 5)); });
  FdbClass& parcels = *ImplementationOf<FdbClass>(parcels_.Get());
  EXPECT_EQ(parcels.StoreRows(rows), E_ACCESSDENIED);
  ASSERT_OK(listener.Unadvise());
  EXPECT_EQ(ValueOf(rows, &ISet::get_Count), 2);
  parcelModel_[1] = 5;
  ExpectStored();
}

TEST_F(EditSession, AClassWithAUniqueIndexOfItsOwnIsNotEdited) {
  const IFieldsPtr fields = ObjectOf(parcels_, &ITable::get_Fields);
  // A unique index of the object ids is storage's own, and does not count.
  ASSERT_OK(parcels_->AddIndex(MakeIndex(u"ById", {FieldNamed(fields, u"OBJECTID")}, true)));
  ASSERT_OK(wells_->AddIndex(
      MakeIndex(u"ByValue", {FieldNamed(ObjectOf(wells_, &ITable::get_Fields), u"Value")}, true)));
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  VARIANT_BOOL editing = VARIANT_FALSE;
  HRESULT reason = S_OK;
  ASSERT_OK(IDatasetEditExPtr(parcels_)->IsBeingEdited(&editing, &reason));
  EXPECT_EQ(editing, VARIANT_TRUE);
  ASSERT_OK(IDatasetEditExPtr(wells_)->IsBeingEdited(&editing, &reason));
  EXPECT_EQ(editing, VARIANT_FALSE);
  EXPECT_EQ(reason, kErrorEditWithUniqueIndex);
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

/// Feature dataset components that can't be listed.
class UnlistedComponents final : public Implements<IFeatureDatasetExtensionContainer> {
 public:
  HRESULT get_ExtensionCount(int32_t*) override { return E_ACCESSDENIED; }
  HRESULT get_Extension(int32_t, IFeatureDatasetExtension**) override { return E_NOTIMPL; }
  HRESULT FindExtension(qeltDatasetType, IFeatureDatasetExtension**) override { return E_NOTIMPL; }
};

// A class that fails to start editing keeps no edit-session object that no stop would end.
TEST_F(EditSession, AClassThatFailsToStartKeepsNoSession) {
  FdbClass& wells = *ImplementationOf<FdbClass>(wells_.Get());
  const auto components = MakeObject<UnlistedComponents>();
  ASSERT_OK(wells.put_EditingSupervisedByDatasetComponent(VARIANT_TRUE));
  ASSERT_OK(wells.putref_Parent(components));
  EXPECT_EQ(edit_->StartEditing(VARIANT_TRUE), E_ACCESSDENIED);
  EXPECT_FALSE(wells.EditState().beingEdited);
  EXPECT_FALSE(wells.EditState().session);
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited));
  ASSERT_OK(wells.putref_Parent(nullptr));
  wells.AsUnknown()->Release();  // the class's own reference, which its parent held

  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(wells_, 1, 11);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  wellModel_[1] = 11;
  ExpectStored();
}

// Whichever class fails to follow an abort, undo or redo, no class keeps rows that disagree with
// the file, and no row of an aborted operation is saved.
TEST_F(EditSession, AClassThatFailsToFollowAStepLeavesNoStaleRows) {
  int32_t changed = 22;
  for (ITable* failing : {parcels_.Get(), wells_.Get()}) {
    SCOPED_TRACE(failing == parcels_ ? "parcels fail" : "wells fail");
    ClassEditState& state = ImplementationOf<FdbClass>(failing)->EditState();
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    state.session = MakeObject<WrappedEditSession>(state.session, true);

    // Rows still pending when the operation is aborted.
    ASSERT_OK(edit_->StartEditOperation());
    Change(parcels_, 1, 11);
    Change(wells_, 1, 11);
    EXPECT_EQ(edit_->AbortEditOperation(), E_UNEXPECTED);
    EXPECT_EQ(Read(parcels_), parcelModel_);
    EXPECT_EQ(Read(wells_), wellModel_);

    // Rows held, fetched again after the undo and the redo.
    ++changed;
    Operation([&] {
      Change(parcels_, 2, changed);
      Change(wells_, 2, changed);
    });
    IRowPtr parcel, well;
    ASSERT_OK(parcels_->GetRow(2, &parcel));
    ASSERT_OK(wells_->GetRow(2, &well));
    EXPECT_EQ(edit_->UndoEditOperation(), E_UNEXPECTED);
    EXPECT_EQ(Read(parcels_), parcelModel_);
    EXPECT_EQ(Read(wells_), wellModel_);
    for (ITable* table : {parcels_.Get(), wells_.Get()}) {
      IRowPtr row;
      ASSERT_OK(table->GetRow(2, &row));
      EXPECT_EQ(ValueNamed(row, u"Value").AsInt32(), parcelModel_[2]);
    }
    EXPECT_EQ(edit_->RedoEditOperation(), E_UNEXPECTED);
    for (ITable* table : {parcels_.Get(), wells_.Get()}) {
      IRowPtr row;
      ASSERT_OK(table->GetRow(2, &row));
      EXPECT_EQ(ValueNamed(row, u"Value").AsInt32(), changed);
    }
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    parcelModel_[2] = wellModel_[2] = changed;
    ExpectStored();
  }
}

// A feature dataset leads its members through the session: a member that fails to follow an abort,
// undo or redo keeps none of the others from following it, and the first failure is the answer.
TEST(FeatureDatasetEditSession, EveryMemberFollowsAStepThatOneFails) {
  TempWorkspace workspace;
  IFeatureDatasetPtr water;
  ASSERT_OK(
      workspace.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water));
  std::vector<ITablePtr> members;
  for (const char16_t* name : {u"Pipes", u"Valves"}) {
    IFeatureClassPtr made;
    ASSERT_OK(water->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    members.emplace_back(made);
    InsertRow(members.back(), {{u"Value", Variant(10)}, {u"Shape", Variant(MakePoint(1, 1))}});
  }
  const auto change = [&](int32_t value) {
    for (const ITablePtr& member : members) {
      IRowPtr row;
      ASSERT_OK(member->GetRow(1, &row));
      ASSERT_OK(PutValueNamed(row, u"Value", value));
      ASSERT_OK(row->Store());
    }
  };
  // Fetched again while the caller holds them, as the class keeps them.
  std::vector<IRowPtr> held(members.size());
  const auto expectHeld = [&](int32_t value) {
    for (size_t index = 0; index < members.size(); ++index) {
      ASSERT_OK(members[index]->GetRow(1, &held[index]));
      EXPECT_EQ(ValueNamed(held[index], u"Value").AsInt32(), value)
          << ToUtf8(NameOf(IDatasetPtr(members[index])));
    }
  };
  // The features that the members' caches keep are the rows that they hand out.
  ASSERT_OK(ISpatialCacheManagerImplPtr(water)->FillCache(
      MakeEnvelope({0, 0, 10, 10}, MakeSpatialReference(3857)), nullptr));
  const auto edit = workspace.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ClassEditState& failing = ImplementationOf<FdbClass>(members.front().Get())->EditState();
  failing.session = MakeObject<WrappedEditSession>(failing.session, true);

  // Rows still pending when the operation is aborted.
  ASSERT_OK(edit->StartEditOperation());
  change(11);
  EXPECT_EQ(edit->AbortEditOperation(), E_UNEXPECTED);
  expectHeld(10);

  // Rows held across the undo and the redo.
  for (IRowPtr& row : held) row = nullptr;
  ASSERT_OK(edit->StartEditOperation());
  change(12);
  ASSERT_OK(edit->StopEditOperation());
  expectHeld(12);
  EXPECT_EQ(edit->UndoEditOperation(), E_UNEXPECTED);
  expectHeld(10);
  EXPECT_EQ(edit->RedoEditOperation(), E_UNEXPECTED);
  expectHeld(12);
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  for (const char* name : {"Pipes", "Valves"}) {
    EXPECT_EQ(workspace.PlainSql(std::string("SELECT group_concat(Value) FROM ") + name), "12")
        << name;
  }
}

// A class let go of with its changes still pending takes part in the session to its end: they
// are saved or discarded with the rest, and the class goes when the session does.
TEST_F(EditSession, AClassLetGoWithPendingRowsIsSavedOrDiscardedWithTheSession) {
  FdbWorkspace& workspace = *ImplementationOf<FdbWorkspace>(workspace_.Get());
  const IFeatureWorkspacePtr features = workspace_.As<IFeatureWorkspace>();
  wells_.Reset();
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "discarded");
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    {
      ITablePtr wells;
      ASSERT_OK(features->OpenTable(u"Wells", &wells));
      IRowPtr row;
      ASSERT_OK(wells->GetRow(2, &row));
      ASSERT_OK(PutValueNamed(row, u"Value", 77));
      ASSERT_OK(IFeaturePtr(row)->putref_Shape(PointOf(77)));
      ASSERT_OK(row->Store());
    }
    EXPECT_NE(workspace.Registries().tables.Peek(u"wells"), nullptr);
    ASSERT_OK(edit_->StopEditing(save ? VARIANT_TRUE : VARIANT_FALSE));
    EXPECT_EQ(workspace.Registries().tables.Peek(u"wells"), nullptr);
  }
  wellModel_[2] = 77;
  ExpectStored();
}

/// Creates, changes, deletes, operations, aborts, undos and redos at random over both classes,
/// enough of them to cross the size at which pending rows are written, compared with a model that
/// keeps a copy of the rows for each operation.
TEST_F(EditSession, ARandomRunAgreesWithAModel) {
  std::mt19937 random(20);
  struct State {
    Model parcels, wells;
  };
  const auto take = [](int n, std::mt19937& random) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  // Enough parcels that changing them all queues more than one batch.
  {
    ICursorPtr insert;
    ASSERT_OK(parcels_->Insert(VARIANT_TRUE, &insert));
    IRowBufferPtr buffer;
    ASSERT_OK(parcels_->CreateRowBuffer(&buffer));
    for (int32_t value = 4; value <= 10'100; ++value) {
      ASSERT_OK(PutValueNamed(buffer, u"Value", value));
      Variant id;
      ASSERT_OK(insert->InsertRow(buffer, &id));
      parcelModel_[id.AsInt64()] = value;
    }
    ASSERT_OK(insert->Flush());
  }
  bool crossedABatch = false;
  for (const bool save : {true, false}) {
    const State start{parcelModel_, wellModel_};
    std::vector<State> undo, redo;
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    bool inOperation = false;
    State beforeOperation;
    for (int step = 0; step < 400; ++step) {
      const int action = take(100, random);
      if (!inOperation && action < 20) {
        ASSERT_OK(edit_->StartEditOperation());
        beforeOperation = {parcelModel_, wellModel_};
        inOperation = true;
      } else if (inOperation && action < 25) {
        ASSERT_OK(edit_->StopEditOperation());
        undo.push_back(beforeOperation);
        redo.clear();
        inOperation = false;
      } else if (inOperation && action < 28) {
        ASSERT_OK(edit_->AbortEditOperation());
        parcelModel_ = beforeOperation.parcels;
        wellModel_ = beforeOperation.wells;
        inOperation = false;
      } else if (!inOperation && action < 30 && !undo.empty()) {
        ASSERT_OK(edit_->UndoEditOperation());
        redo.push_back({parcelModel_, wellModel_});
        parcelModel_ = undo.back().parcels;
        wellModel_ = undo.back().wells;
        undo.pop_back();
      } else if (!inOperation && action < 32 && !redo.empty()) {
        ASSERT_OK(edit_->RedoEditOperation());
        undo.push_back({parcelModel_, wellModel_});
        parcelModel_ = redo.back().parcels;
        wellModel_ = redo.back().wells;
        redo.pop_back();
      } else if (inOperation && action < 32 && !crossedABatch) {
        const int32_t value = take(1000, random);
        for (auto& [oid, stored] : parcelModel_) {
          Change(parcels_, oid, value);
          stored = value;
        }
        crossedABatch = true;
      } else if (inOperation) {
        const bool onWells = take(2, random) == 1;
        ITable* table = onWells ? wells_.Get() : parcels_.Get();
        Model& model = onWells ? wellModel_ : parcelModel_;
        const int32_t value = take(1000, random);
        const int kind = take(3, random);
        if (kind == 0 || model.empty()) {
          model[Create(table, value)] = value;
        } else {
          auto row = model.begin();
          std::advance(row, take(static_cast<int>(model.size()), random));
          if (kind == 1) {
            Change(table, row->first, value);
            row->second = value;
          } else {
            Delete(table, row->first);
            model.erase(row);
          }
        }
      }
      if (step % 100 == 0) {
        ASSERT_EQ(Read(parcels_), parcelModel_) << "step " << step;
        ASSERT_EQ(Read(wells_), wellModel_) << "step " << step;
      }
    }
    if (inOperation) {
      ASSERT_OK(edit_->StopEditOperation());
    }
    ASSERT_EQ(Read(parcels_), parcelModel_);
    ASSERT_EQ(Read(wells_), wellModel_);
    ASSERT_OK(edit_->StopEditing(save ? VARIANT_TRUE : VARIANT_FALSE));
    if (!save) {
      parcelModel_ = start.parcels;
      wellModel_ = start.wells;
    }
    ExpectStored();
  }
  EXPECT_TRUE(crossedABatch);
}

// With a full spatial cache, an undo or a redo of a deletion or of a new row brings the cache up to
// date with the rows that it touched, and an abort or a discarded session empties it.
TEST_F(EditSession, AFullCacheFollowsWhatAnUndoOrARedoBringsBackOrTakesAway) {
  ASSERT_OK(FillTheWellsCache());
  const WKSEnvelope everywhere{-170, -80, 170, 80};
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Delete(wells_, 1); });
  EXPECT_EQ(WellsFoundIn(everywhere), "2 3");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere), "1 2 3");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere), "2 3");
  Operation([&] { Create(wells_, 40); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere), "2 3");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere), "2 3 4");

  const WKSEnvelope aside{60, -80, 80, 0};
  ASSERT_OK(edit_->StartEditOperation());
  Change(wells_, 2, 70);
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_EQ(WellsFoundIn(aside), "");
  Operation([&] { Change(wells_, 3, 71); });
  EXPECT_EQ(WellsFoundIn(aside), "3");
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(WellsFoundIn(aside), "");
  EXPECT_EQ(WellsFoundIn(everywhere), "1 2 3");
  ASSERT_OK(ISpatialCacheManagerImplPtr(wells_)->EmptyCache());
}

// The same for rows that a cursor wrote, which the pool does not hold.
TEST_F(EditSession, AFullCacheFollowsAnUndoOrARedoOfWhatACursorWrote) {
  ASSERT_OK(FillTheWellsCache());
  const WKSEnvelope everywhere{-170, -80, 170, 80};
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    ICursorPtr cursor;
    ASSERT_OK(wells_->Insert(VARIANT_TRUE, &cursor));
    InsertThrough(cursor, wells_, 40);
    ASSERT_OK(cursor->Flush());
  });
  EXPECT_EQ(WellsFoundIn(everywhere, true), "1:10 2:20 3:30 4:40");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere, true), "1:10 2:20 3:30");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere, true), "1:10 2:20 3:30 4:40");
  Operation([&] {
    ICursorPtr cursor;
    ASSERT_OK(wells_->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_TRUE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Value", 21));
    ASSERT_OK(cursor->UpdateRow(row));
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(wells_->Update(MakeQueryFilter(u"OBJECTID = 3"), VARIANT_TRUE, &cursor));
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(cursor->DeleteRow());
  });
  EXPECT_EQ(WellsFoundIn(everywhere, true), "1:10 2:21 4:40");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere, true), "1:10 2:20 3:30 4:40");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(WellsFoundIn(everywhere, true), "1:10 2:21 4:40");
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  ASSERT_OK(ISpatialCacheManagerImplPtr(wells_)->EmptyCache());
}

// A full cache and the pool keep the rows that an undo or a redo left alone only when the class's
// edit-session object tells which rows it changed. Without that description, and for a class
// edited with no edit-session object at all, both are dropped whole; the class without an object
// still answers for the session, and has no description to give.
TEST_F(EditSession, AnUndoThatNoOneDescribesDropsEveryRowTheClassHolds) {
  const ISpatialCacheManagerImplPtr cache(wells_);
  const auto cacheIsFull = [&] {
    return FlagOf(ICachedClassImplPtr(wells_), &ICachedClassImpl::get_CacheIsFull);
  };
  ClassEditState& state = ImplementationOf<FdbClass>(wells_.Get())->EditState();
  for (const bool withObject : {true, false}) {
    SCOPED_TRACE(withObject ? "undescribing object" : "no object");
    ASSERT_OK(cache->FillCache(MakeEnvelope({-180, -90, 180, 90}, reference_), nullptr));
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    const IClassEditSessionPtr own = state.session;
    const ITablePtr ownTable = state.sessionTable;
    const ITableWritePtr ownWriter = state.sessionWriter;
    if (withObject) {
      state.session = MakeObject<WrappedEditSession>(own, false);
    } else {
      state.session.Reset();
      state.sessionTable.Reset();
      state.sessionWriter.Reset();
    }
    const IDatasetEditImplPtr edit(wells_);
    IRowPtr held;
    ASSERT_OK(wells_->GetRow(2, &held));
    Operation([&] { Change(wells_, 1, 11); });
    ASSERT_TRUE(cacheIsFull());
    ASSERT_OK(edit_->UndoEditOperation());
    EXPECT_FALSE(cacheIsFull());
    IRowPtr again;
    ASSERT_OK(wells_->GetRow(2, &again));
    EXPECT_FALSE(IsSameObject(again, held));
    if (withObject) {
      ASSERT_OK(wells_->GetRow(1, &again));
      EXPECT_EQ(ValueNamed(again, u"Value").AsInt32(), 10);
    } else {
      for (auto has : {&IDatasetEditImpl::HasUndos, &IDatasetEditImpl::HasRedos}) {
        VARIANT_BOOL answer = VARIANT_FALSE;
        EXPECT_OK((*edit.*has)(&answer));
        EXPECT_EQ(answer, VARIANT_TRUE);
      }
      ASSERT_OK(edit->RedoEditOperation());
      ASSERT_OK(wells_->GetRow(2, &held));
      ASSERT_OK(edit->RedoEditOperation());
      ASSERT_OK(wells_->GetRow(2, &again));
      EXPECT_FALSE(IsSameObject(again, held));
      EXPECT_OK(edit->DisableUndoRedo());
      EXPECT_OK(edit->EnableUndoRedo());
      const ILastUndoRedoInfoPtr info(wells_);
      VARIANT_BOOL active = VARIANT_TRUE;
      EXPECT_EQ(info->GetUndoRedoInfoActive(&active), kErrorNotEditing);
      EXPECT_EQ(active, VARIANT_FALSE);
      int64_t count = -1;
      EXPECT_EQ(info->GetUpdateCount(&count), kErrorNotEditing);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(info->GetDeleteOIDS(0, nullptr), kErrorNotEditing);
    }
    state.session = own;
    state.sessionTable = ownTable;
    state.sessionWriter = ownWriter;
    ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
    ASSERT_OK(cache->EmptyCache());
  }
  ExpectStored();
}

// A class that the session can't edit still writes its rows within the session's transaction, and
// so an abort, an undo or a discarded session takes them back: what it holds of them goes too, the
// rows that a full spatial cache answers with and those that update mode keeps pending.
TEST_F(EditSession, AClassItCantEditLetsGoOfTheRowsThatItTakesBack) {
  ASSERT_OK(wells_->AddIndex(
      MakeIndex(u"ByValue", {FieldNamed(ObjectOf(wells_, &ITable::get_Fields), u"Value")}, true)));
  const auto found = [&] {
    ICursorPtr cursor;
    EXPECT_OK(wells_->Search(
        MakeSpatialFilter(MakeBox({-170, -80, 170, 80}, reference_), qeltSpatialRelIntersects),
        VARIANT_FALSE, &cursor));
    Model rows;
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
      rows[ValueOf(row, &IRow::get_OID)] = ValueNamed(row, u"Value").AsInt32();
    }));
    return rows;
  };
  enum class TakeBack { kAbort, kUndo, kDiscard };
  for (const bool updating : {false, true}) {
    for (const TakeBack takeBack : {TakeBack::kAbort, TakeBack::kUndo, TakeBack::kDiscard}) {
      constexpr const char* kTakeBacks[] = {"aborted", "undone", "discarded"};
      SCOPED_TRACE(std::string(updating ? "update mode, " : "full cache, ") +
                   kTakeBacks[static_cast<int>(takeBack)]);
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
      } else {
        ASSERT_OK(ISpatialCacheManagerImplPtr(wells_)->FillCache(
            MakeEnvelope({-180, -90, 180, 90}, reference_), nullptr));
      }
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      ASSERT_FALSE(FlagOf(IDatasetEditPtr(wells_), &IDatasetEdit::IsBeingEdited));
      ASSERT_OK(edit_->StartEditOperation());
      Change(wells_, 1, 11);
      // A search would have update mode write the row first.
      if (!updating) {
        EXPECT_EQ(found(), (Model{{1, 11}, {2, 20}, {3, 30}}));
      }
      if (takeBack == TakeBack::kAbort) {
        ASSERT_OK(edit_->AbortEditOperation());
      } else {
        ASSERT_OK(edit_->StopEditOperation());
      }
      if (takeBack == TakeBack::kUndo) {
        ASSERT_OK(edit_->UndoEditOperation());
      }
      ASSERT_OK(edit_->StopEditing(ToVariantBool(takeBack != TakeBack::kDiscard)));
      EXPECT_EQ(found(), wellModel_);
      IRowPtr row;
      ASSERT_OK(wells_->GetRow(1, &row));
      EXPECT_EQ(ValueNamed(row, u"Value").AsInt32(), 10);
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
      } else {
        ASSERT_OK(ISpatialCacheManagerImplPtr(wells_)->EmptyCache());
      }
      ExpectStored();
    }
  }
}

// Whether the session holds edits, and whether it has an operation to redo, are answered once the
// rows that a class it can't edit keeps pending in update mode are written, as a save or a redo
// would write them first: a change stored outside any operation is an edit, and leaves nothing to
// redo.
TEST_F(EditSession, AClassItCantEditCountsWithItsPendingRowsForEditsAndRedos) {
  ASSERT_OK(wells_->AddIndex(
      MakeIndex(u"ByValue", {FieldNamed(ObjectOf(wells_, &ITable::get_Fields), u"Value")}, true)));
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_FALSE(FlagOf(IDatasetEditPtr(wells_), &IDatasetEdit::IsBeingEdited));
  Change(wells_, 1, 11);
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit2::HasEdits));
  Operation([&] { Change(wells_, 2, 21); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit2::HasRedos));
  Change(wells_, 3, 31);
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit2::HasRedos));
  EXPECT_EQ(edit_->RedoEditOperation(), kErrorNothingToRedo);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
  wellModel_[1] = 11;
  wellModel_[3] = 31;
  ExpectStored();
}

// A disconnection ends a session that is still open without saving it, and its classes with it:
// none keeps the rows that the session stored, written or still pending, to write or hand out once
// connected again, and the next session starts afresh.
TEST_F(EditSession, ADisconnectionEndsItUnsavedWithItsClasses) {
  const IWorkspaceConnectionPtr connection(workspace_.Get());
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(parcels_, 1, 11);
  Operation([&] { Change(wells_, 2, 21); });
  Change(wells_, 3, 31);  // pending still
  ASSERT_OK(connection->Disconnect());
  ASSERT_OK(connection->Connect());
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::IsBeingEdited));
  EXPECT_FALSE(FlagOf(IDatasetEditPtr(parcels_), &IDatasetEdit::IsBeingEdited));
  EXPECT_FALSE(FlagOf(IDatasetEditPtr(wells_), &IDatasetEdit::IsBeingEdited));
  IRowPtr row;
  ASSERT_OK(parcels_->GetRow(1, &row));
  EXPECT_EQ(ValueNamed(row, u"Value").AsInt32(), 10);
  ASSERT_OK(wells_->GetRow(2, &row));
  EXPECT_EQ(ValueNamed(row, u"Value").AsInt32(), 20);
  EXPECT_EQ(Read(parcels_), parcelModel_);
  EXPECT_EQ(Read(wells_), wellModel_);
  ExpectStored();
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] { Change(wells_, 1, 12); });
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  wellModel_[1] = 12;
  ExpectStored();
}

}  // namespace
}  // namespace morvath
