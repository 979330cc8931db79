// Writes that storage takes back, a statement, a batch or a whole transaction: what the workspace
// keeps in memory about the file must follow, so that the session or the mode goes on as it was,
// and the next save or flush writes exactly what was stored.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/cursor_listener.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/other_objects.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// The wells as another connection reads them, what has been committed: each one's name, and after
/// an "@" where the spatial index has it.
std::string Stored(const TempWorkspace& workspace) {
  return workspace.PlainSql(
      "SELECT group_concat(well, ' ') FROM (SELECT w.OBJECTID || ':' || w.Name || '@' || s.minx "
      "AS well FROM Wells AS w LEFT JOIN \"Wells$shapes\" AS s ON s.id = w.OBJECTID ORDER BY "
      "w.OBJECTID)");
}

/// Names a well, and moves it to where the length of its name says.
HRESULT Rename(ITable* wells, int64_t id, TextView name) {
  IRowPtr row;
  RETURN_IF_FAILED(id > 0 ? wells->GetRow(id, &row) : wells->CreateRow(&row));
  RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(name)));
  const double x = static_cast<double>(name.size());
  RETURN_IF_FAILED(IFeaturePtr(row)->putref_Shape(MakePoint(x, x, MakeSpatialReference(4326))));
  return row->Store();
}

/// A class of three wells: West, Middle and Far.
ITablePtr MakeWells(const TempWorkspace& workspace) {
  const ITablePtr wells(workspace.CreatePointClass(
      u"Wells", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
      MakeSpatialReference(4326)));
  for (const char16_t* name : {u"West", u"Middle", u"Far"}) Must(Rename(wells, 0, name));
  return wells;
}

/// A class of notes, which a long note makes the file grow.
ITablePtr MakeTextClass(const TempWorkspace& workspace, const char16_t* name) {
  return workspace.CreateTable(
      name, {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
}

ITablePtr MakeNotes(const TempWorkspace& workspace) { return MakeTextClass(workspace, u"Notes"); }

/// Two notes that say "kept", and a class of tags, in `home`, with one tag.
std::pair<ITablePtr, ITablePtr> MakeNotesAndATag(const TempWorkspace& workspace,
                                                 const TempWorkspace& home) {
  const ITablePtr notes = MakeNotes(workspace);
  const ITablePtr tags = MakeTextClass(home, u"Tags");
  for (int i = 0; i < 2; ++i) InsertRow(notes, {{u"Text", Variant(u"kept")}});
  InsertRow(tags, {{u"Text", Variant(u"tag")}});
  return {notes, tags};
}

/// Lets the file grow no further, as a full disk would: a write that needs more pages fails, and
/// SQLite takes back the whole transaction around it.
void KeepFromGrowing(const TempWorkspace& workspace) {
  Must(workspace->ExecuteSQL(
      FromUtf8("PRAGMA max_page_count = " + workspace.PlainSql("PRAGMA page_count"))));
}

class RolledBackWrites : public testing::TestWithParam<SchemaForm> {};

// The first batch of a session that writes a class is taken back whole when storage refuses one of
// its rows, and with it what the session's journal made there to keep copies of the class's rows.
// The session goes on as it was: once the row is mended, it saves exactly what was stored. Storage
// refuses by a unique index that the caller's own statement made within the session, or by a
// constraint of the file's own.
TEST_P(RolledBackWrites, ASessionSavesWhatWasStoredAfterItsFirstBatchOfAClassWasTakenBack) {
  enum class Mode { kSession, kSessionWithUndo, kOperation };
  struct Case {
    const char* name;
    const char* refused;     // the name that storage refuses
    const char16_t* refuse;  // the caller's statement in the session that makes it refuse
  };
  const Case cases[] = {
      {"unique index", "Far", u"CREATE UNIQUE INDEX UniqueNames ON Wells (Name)"},
      {"constraint", "Refused", nullptr},
  };
  for (const Case& each : cases) {
    for (const Mode mode : {Mode::kSession, Mode::kSessionWithUndo, Mode::kOperation}) {
      SCOPED_TRACE(std::string(each.name) + ", mode " + std::to_string(static_cast<int>(mode)));
      TempWorkspace workspace(GetParam());
      ITablePtr wells = MakeWells(workspace);
      if (!each.refuse) {
        wells = nullptr;
        workspace.Close();
        workspace.PlainSql(std::string("CREATE TRIGGER Refusing BEFORE UPDATE ON Wells WHEN "
                                       "NEW.Name = '") +
                           each.refused + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        workspace.Reopen();
        wells = workspace.OpenTable(u"Wells");
      }
      const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
      ASSERT_OK(edit->StartEditing(ToVariantBool(mode != Mode::kSession)));
      if (mode == Mode::kOperation) {
        ASSERT_OK(edit->StartEditOperation());
      }
      if (each.refuse) {
        ASSERT_OK(workspace->ExecuteSQL(each.refuse));
      }

      ASSERT_OK(Rename(wells, 2, u"Middling"));
      ASSERT_OK(Rename(wells, 1, FromUtf8(each.refused)));
      EXPECT_FALSE(Succeeded(edit->StopEditing(VARIANT_TRUE)));
      TakeErrorText();
      EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::IsBeingEdited));
      ASSERT_OK(Rename(wells, 1, u"Westerly"));
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Stored(workspace), "1:Westerly@8.0 2:Middling@8.0 3:Far@3.0");
    }
  }
}

/// Hears the changes of a class's objects, and before a write of its rows, and does what the test
/// asks of it.
class ChangeListener final : public Implements<IObjectClassEvents, IInternalRowEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject* object) override { return onDelete ? onDelete(object) : S_OK; }
  HRESULT OnChange(IObject*) override { return onChange ? onChange() : S_OK; }

  HRESULT OnRowCreate(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowDelete(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow*) override {
    return onRowUpdate && phase == qeltDataChangeBefore ? onRowUpdate() : S_OK;
  }
  HRESULT OnBeforeAccess(ITable*) override {
    if (onBeforeAccess) onBeforeAccess();
    return S_OK;
  }

  std::function<HRESULT()> onChange;
  std::function<HRESULT(IObject*)> onDelete;
  std::function<HRESULT()> onRowUpdate;
  /// Before the class reads a row by its id, and before it writes what waits.
  std::function<void()> onBeforeAccess;
};

HRESULT ListenTo(const GUID& events, IUnknown* table, ChangeListener* listener) {
  IConnectionPointPtr point;
  RETURN_IF_FAILED(IConnectionPointContainerPtr(table)->FindConnectionPoint(events, &point));
  uint32_t cookie = 0;
  return point->Advise(static_cast<IObjectClassEvents*>(listener), &cookie);
}

HRESULT Listen(IUnknown* table, ChangeListener* listener) {
  return ListenTo(IObjectClassEvents::kId, table, listener);
}

HRESULT ListenToRowEvents(IUnknown* table, ChangeListener* listener) {
  return ListenTo(IInternalRowEvents::kId, table, listener);
}

// In update mode a write whose listener searches writes what waits, within a step of the write.
// When the file can't grow within the step, SQLite takes the whole transaction back, and the write
// must fail, though the listener let the failure pass. A step that was a transaction of its own
// leaves the connection in none, and the stores that waited before it, which answered S_OK, wait
// again; within the caller's transaction or an edit session the loss is the owner's to end, by its
// abort. Either way the next writes and the end of the mode reach storage.
TEST(RolledBackWritesOnAFullFile, LeaveTheStoresThatWaitedWaitingAfterSqliteTookBackAStep) {
  enum class Within { kNothing, kTransaction, kSession };
  for (const Within within : {Within::kNothing, Within::kTransaction, Within::kSession}) {
    SCOPED_TRACE(static_cast<int>(within));
    TempWorkspace workspace;
    const ITablePtr wells = MakeWells(workspace);
    const ITablePtr notes = MakeNotes(workspace);
    const ITableUpdatePtr update(wells);
    const ITransactionsPtr transactions = workspace.As<ITransactions>();
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    ASSERT_OK(update->StartUpdating());
    if (within == Within::kTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    } else if (within == Within::kSession) {
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    }
    ASSERT_OK(Rename(wells, 1, u"Westerly"));

    const auto listener = MakeObject<ChangeListener>();
    ASSERT_OK(Listen(wells, listener));
    HRESULT noted = S_OK;
    listener->onChange = [&] {
      EXPECT_EQ(IdsWhere(wells, u"Name = 'Westerly'"), std::vector<int64_t>{1});
      KeepFromGrowing(workspace);
      IRowPtr note;
      noted = notes->CreateRow(&note);
      if (SUCCEEDED(noted)) noted = PutValueNamed(note, u"Text", Variant(String(20'000, u'x')));
      if (SUCCEEDED(noted)) noted = note->Store();
      // In a session the note waits, until a search of the notes writes it.
      ICursorPtr found;
      if (SUCCEEDED(noted)) noted = notes->Search(nullptr, VARIANT_FALSE, &found);
      TakeErrorText();
      return S_OK;
    };
    EXPECT_FALSE(Succeeded(Rename(wells, 2, u"Middling")));
    EXPECT_TRUE(FAILED(noted));
    listener->onChange = nullptr;
    ASSERT_OK(workspace->ExecuteSQL(u"PRAGMA max_page_count = 1000000"));
    if (within == Within::kTransaction) {
      EXPECT_FALSE(Succeeded(transactions->CommitTransaction()));
      ASSERT_OK(transactions->AbortTransaction());
    } else if (within == Within::kSession) {
      EXPECT_FALSE(Succeeded(edit->StopEditing(VARIANT_TRUE)));
      TakeErrorText();
      ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
    }

    EXPECT_FALSE(FlagOf(transactions, &ITransactions::get_InTransaction));
    EXPECT_EQ(Stored(workspace), "1:West@4.0 2:Middle@6.0 3:Far@3.0");
    ASSERT_OK(Rename(wells, 3, u"Farther"));
    ASSERT_OK(update->StopUpdating());
    // The owner's abort took back the store that waited within its transaction.
    EXPECT_EQ(Stored(workspace), within != Within::kNothing
                                     ? "1:West@4.0 2:Middle@6.0 3:Farther@7.0"
                                     : "1:Westerly@8.0 2:Middle@6.0 3:Farther@7.0");
    ASSERT_OK(Rename(wells, 2, u"Middling"));
    EXPECT_EQ(workspace.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 2"), "Middling");
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Notes"), "0");
  }
}

/// Pumps 1 and 2, both "Idle".
ITablePtr MakePumps(const TempWorkspace& workspace) {
  const ITablePtr pumps = workspace.CreateTable(
      u"Pumps", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)}, kObjectClass);
  for (int i = 0; i < 2; ++i) InsertRow(pumps, {{u"Name", Variant(u"Idle")}});
  return pumps;
}

HRESULT RenamePump(ITable* pumps, int64_t id, TextView name) {
  IRowPtr pump;
  RETURN_IF_FAILED(pumps->GetRow(id, &pump));
  RETURN_IF_FAILED(PutValueNamed(pump, u"Name", Variant(name)));
  return pump->Store();
}

String PumpName(ITable* pumps, int64_t id) {
  IRowPtr pump;
  Must(pumps->GetRow(id, &pump));
  return ValueNamed(pump, u"Name").AsString();
}

/// Pumps 1 and 2 as the caller holds them.
std::vector<IRowPtr> HoldPumps(ITable* pumps) {
  std::vector<IRowPtr> held(2);
  for (int64_t id : {1, 2}) Must(pumps->GetRow(id, &held[id - 1]));
  return held;
}

/// After a refused write: the pumps that the caller held say what storage holds of them, as a
/// fetch does, and a store of each writes nothing that was refused.
void ExpectHeldAsStored(ITable* pumps, const std::vector<IRowPtr>& held) {
  const char16_t* const stored[] = {u"Idle", u"Running"};
  for (size_t place = 0; place < held.size(); ++place) {
    SCOPED_TRACE(place + 1);
    EXPECT_EQ(ValueNamed(held[place], u"Name").AsString(), stored[place]);
    // The first was stored only within the refused write, which left it nothing to write.
    if (place == 0) {
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held[place]), &IRowChangeState::get_HasChanges));
      // No store of it waits either, for a refused store to go back to: the change that the store
      // carried stays with the row, as with any row whose store is refused.
      const auto refusing = MakeObject<ChangeListener>();
      Must(Listen(pumps, refusing));
      refusing->onChange = [] { return E_ACCESSDENIED; };
      Must(PutValueNamed(held[place], u"Name", Variant(u"Mended")));
      EXPECT_FALSE(Succeeded(held[place]->Store()));
      TakeErrorText();
      refusing->onChange = nullptr;
      EXPECT_EQ(ValueNamed(held[place], u"Name").AsString(), u"Mended");
      Must(PutValueNamed(held[place], u"Name", Variant(stored[place])));
    }
    EXPECT_EQ(PumpName(pumps, static_cast<int64_t>(place) + 1), stored[place]);
    EXPECT_OK(held[place]->Store());
  }
}

/// Where the classes' stores wait: in update mode, within the caller's transaction or not, in an
/// edit session, within an edit operation or not, or in no mode.
enum class Waiting { kUpdating, kTransaction, kSession, kOperation, kNone };
constexpr Waiting kEveryWaiting[] = {Waiting::kUpdating, Waiting::kTransaction, Waiting::kSession,
                                     Waiting::kOperation};

/// Makes the stores of `updated` wait as `waiting` says, in an edit session with undo unless
/// `undo` is false, and ends it again, saving what waits.
class StoresWaiting {
 public:
  StoresWaiting(const TempWorkspace& workspace, std::vector<ITablePtr> updated, Waiting waiting,
                bool undo = true)
      : updated_(std::move(updated)), waiting_(waiting) {
    transactions_ = workspace.As<ITransactions>();
    edit_ = workspace.As<IWorkspaceEdit>();
    if (waiting == Waiting::kNone) return;
    if (waiting == Waiting::kSession || waiting == Waiting::kOperation) {
      Must(edit_->StartEditing(ToVariantBool(undo)));
      if (waiting == Waiting::kOperation) Must(edit_->StartEditOperation());
      return;
    }
    for (const ITablePtr& table : updated_) Must(ITableUpdatePtr(table)->StartUpdating());
    if (waiting == Waiting::kTransaction) Must(transactions_->StartTransaction());
  }

  HRESULT End() {
    switch (waiting_) {
      case Waiting::kNone:
        return S_OK;
      case Waiting::kOperation:
        RETURN_IF_FAILED(edit_->StopEditOperation());
        [[fallthrough]];
      case Waiting::kSession:
        return edit_->StopEditing(VARIANT_TRUE);
      case Waiting::kTransaction:
        RETURN_IF_FAILED(transactions_->CommitTransaction());
        [[fallthrough]];
      case Waiting::kUpdating:
        for (const ITablePtr& table : updated_)
          RETURN_IF_FAILED(ITableUpdatePtr(table)->StopUpdating());
        return S_OK;
    }
    return E_UNEXPECTED;
  }

 private:
  std::vector<ITablePtr> updated_;
  Waiting waiting_;
  ITransactionsPtr transactions_;
  IWorkspaceEditPtr edit_;
};

// A searched deletion is refused whole: what a listener stored meanwhile in another class, which
// waits there to be written, is taken back with the rows, as storage takes back what a listener
// wrote at once. The store that waited before the deletion stays.
TEST_P(RolledBackWrites, ARefusedSearchedDeletionTakesBackWhatAListenerStoredInAnotherClass) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TempWorkspace workspace(GetParam());
    const ITablePtr wells = MakeWells(workspace);
    const ITablePtr pumps = MakePumps(workspace);
    StoresWaiting waiting(workspace, {wells, pumps}, mode, false);
    ASSERT_OK(RenamePump(pumps, 2, u"Running"));
    const std::vector<IRowPtr> held = HoldPumps(pumps);
    const auto listener = MakeObject<ChangeListener>();
    ASSERT_OK(Listen(wells, listener));
    listener->onDelete = [&](IObject* well) {
      const int64_t id = ValueOf(well, &IRow::get_OID, -1);
      if (id == 1) {
        Must(RenamePump(pumps, 1, u"Broken"));
        // A search of the pumps writes what waits there, within the deletion.
        EXPECT_EQ(IdsWhere(pumps, u"Name = 'Broken'"), std::vector<int64_t>{1});
      }
      if (id == 2) Must(RenamePump(pumps, 2, u"Stopped"));
      return id == 3 ? E_ACCESSDENIED : S_OK;
    };
    EXPECT_FALSE(Succeeded(wells->DeleteSearchedRows(nullptr)));
    TakeErrorText();
    listener->onDelete = nullptr;
    ExpectHeldAsStored(pumps, held);
    ASSERT_OK(waiting.End());
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Pumps"), "Idle Running");
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Wells"), "3");
  }
}

/// Plots and the pieces that they have, by the plots' global ids: one plot and one piece of it. A
/// unique index of a field of their own keeps both from an edit session, so that what the library
/// writes of them goes to storage at once, as a step that a refusal takes back.
struct PlotsAndPieces {
  ITablePtr plots;
  ITablePtr pieces;
  IRelationshipClassPtr relationships;
};

PlotsAndPieces MakePlotsAndPieces(const TempWorkspace& workspace) {
  PlotsAndPieces made;
  made.plots =
      workspace.CreateTable(u"Plots",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeInteger),
                             MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
                            kObjectClass);
  made.pieces =
      workspace.CreateTable(u"Pieces",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeInteger),
                             MakeField(u"PlotID", qeltFieldTypeGUID)},
                            kObjectClass);
  for (const ITablePtr& table : {made.plots, made.pieces}) {
    const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
    Must(table->AddIndex(MakeIndex(u"ByCode", {FieldNamed(fields, u"Code")}, true)));
  }
  Must(workspace.Features()->CreateRelationshipClass(
      u"PlotsPieces", IObjectClassPtr(made.plots), IObjectClassPtr(made.pieces), u"has", u"of",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"GlobalID", u"", u"PlotID", u"", &made.relationships));
  InsertRow(made.plots, {});
  workspace.PlainSql("INSERT INTO Pieces (OBJECTID, PlotID) SELECT OBJECTID, GlobalID FROM Plots");
  return made;
}

/// Stores pump 1 as "Broken", has a search of the pumps write what waits, stores it again as
/// "Broken again" unless `once`, and refuses.
HRESULT BreakPumpAndRefuse(ITable* pumps, bool once) {
  Must(RenamePump(pumps, 1, u"Broken"));
  EXPECT_EQ(IdsWhere(pumps, u"Name = 'Broken'"), std::vector<int64_t>{1});
  if (!once) Must(RenamePump(pumps, 1, u"Broken again"));
  return E_ACCESSDENIED;
}

// A deletion of an origin that clears the keys of its related rows is refused whole, and so is a
// removal of its relationships whose key's clearing the destination refuses: what a listener
// stored meanwhile in another class, which waits there, is taken back, within the caller's
// transaction or an edit session too, and the store that waited there before it stays, though the
// listener's search wrote it within the step. A pump whose last store the search wrote waits for
// nothing when the step is taken back, and says again what storage holds as well.
TEST_P(RolledBackWrites, ARefusedRemovalOfRelationshipsTakesBackWhatAListenerStoredInAnotherClass) {
  enum class Removal { kOfTheOrigin, kOfItsRelationships };
  for (const Removal removal : {Removal::kOfTheOrigin, Removal::kOfItsRelationships}) {
    for (const Waiting waiting : kEveryWaiting) {
      for (const bool once : {false, true}) {
        SCOPED_TRACE(static_cast<int>(removal) * 100 + static_cast<int>(waiting) * 10 + once);
        TempWorkspace workspace(GetParam());
        const ITablePtr pumps = MakePumps(workspace);
        const PlotsAndPieces made = MakePlotsAndPieces(workspace);
        StoresWaiting pumpsWaiting(workspace, {pumps}, waiting);
        ASSERT_OK(RenamePump(pumps, 2, u"Running"));
        const std::vector<IRowPtr> held = HoldPumps(pumps);
        const auto listener = MakeObject<ChangeListener>();
        IRowPtr plot;
        ASSERT_OK(made.plots->GetRow(1, &plot));
        HRESULT refused = S_OK;
        if (removal == Removal::kOfTheOrigin) {
          ASSERT_OK(Listen(made.plots, listener));
          listener->onDelete = [&](IObject*) { return BreakPumpAndRefuse(pumps, once); };
          refused = plot->Delete();
        } else {
          ASSERT_OK(ListenToRowEvents(made.pieces, listener));
          listener->onRowUpdate = [&] { return BreakPumpAndRefuse(pumps, once); };
          refused = made.relationships->DeleteRelationshipsForObject(IObjectPtr(plot));
        }
        EXPECT_FALSE(Succeeded(refused));
        TakeErrorText();
        listener->onDelete = nullptr;
        listener->onRowUpdate = nullptr;
        ExpectHeldAsStored(pumps, held);
        ASSERT_OK(pumpsWaiting.End());
        EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Pumps"), "Idle Running");
        EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Pieces JOIN Plots ON PlotID = GlobalID"),
                  "1");
      }
    }
  }
}

// Outside an edit session a step of a deletion within the caller's transaction, or the transaction
// of its own, first writes what waits in every class, and so does the start of the caller's
// transaction. What a listener of that writing stores in a class written before is stored before
// the step or the transaction too: the deletion's refusal keeps it, and so do the caller's abort
// and the end of the mode.
TEST_P(RolledBackWrites, ARefusedDeletionKeepsWhatAListenerStoredAsWhatWaitedWasWrittenBeforeIt) {
  enum class Road { kDeletion, kDeletionInTransaction, kTransactionAborted };
  for (const Road road :
       {Road::kDeletion, Road::kDeletionInTransaction, Road::kTransactionAborted}) {
    SCOPED_TRACE(static_cast<int>(road));
    const Waiting waiting =
        road == Road::kDeletionInTransaction ? Waiting::kTransaction : Waiting::kUpdating;
    TempWorkspace workspace(GetParam());
    const ITablePtr pumps = MakePumps(workspace);
    const ITablePtr wells = MakeWells(workspace);
    const PlotsAndPieces made = MakePlotsAndPieces(workspace);
    ASSERT_OK(ITableUpdatePtr(wells)->StartUpdating());
    StoresWaiting pumpsWaiting(workspace, {pumps}, waiting);
    ASSERT_OK(RenamePump(pumps, 2, u"Running"));
    ASSERT_OK(Rename(wells, 1, u"Westerly"));
    // Whichever class is written first, the other's listener stores a row of it as it is written,
    // each time it is told: the classes' listeners are told once in the writing, as in a flush
    // inside a flush, and what they store then is written all the same. Past a few tellings the
    // listeners store no more, so that writing that never settles fails here and does not hang.
    IRowPtr farWell;
    IRowPtr firstPump;
    ASSERT_OK(wells->GetRow(3, &farWell));
    ASSERT_OK(pumps->GetRow(1, &firstPump));
    const auto pumpsListener = MakeObject<ChangeListener>();
    const auto wellsListener = MakeObject<ChangeListener>();
    ASSERT_OK(ListenToRowEvents(pumps, pumpsListener));
    ASSERT_OK(ListenToRowEvents(wells, wellsListener));
    const auto storeWhenTold = [](int& told, IRow* row, const char16_t* name) {
      if (++told > 20) return;
      Must(PutValueNamed(row, u"Name", Variant(name)));
      Must(row->Store());
    };
    int pumpsTold = 0;
    int wellsTold = 0;
    pumpsListener->onBeforeAccess = [&] { storeWhenTold(pumpsTold, farWell, u"Farther"); };
    wellsListener->onBeforeAccess = [&] { storeWhenTold(wellsTold, firstPump, u"Broken"); };
    const auto listener = MakeObject<ChangeListener>();
    ASSERT_OK(Listen(made.plots, listener));
    listener->onDelete = [](IObject*) { return E_ACCESSDENIED; };
    if (road == Road::kTransactionAborted) {
      const ITransactionsPtr transactions = workspace.As<ITransactions>();
      ASSERT_OK(transactions->StartTransaction());
      ASSERT_OK(transactions->AbortTransaction());
    } else {
      IRowPtr plot;
      ASSERT_OK(made.plots->GetRow(1, &plot));
      EXPECT_FALSE(Succeeded(plot->Delete()));
      TakeErrorText();
    }
    listener->onDelete = nullptr;
    EXPECT_EQ(pumpsTold, 1);
    EXPECT_EQ(wellsTold, 1);
    pumpsListener->onBeforeAccess = wellsListener->onBeforeAccess = nullptr;
    ASSERT_OK(pumpsWaiting.End());
    ASSERT_OK(ITableUpdatePtr(wells)->StopUpdating());
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Pumps"), "Broken Running");
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Wells"),
              "Westerly Middle Farther");
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Plots"), "1");
  }
}

// A listener that hears of a deleted row and deletes another row, whose own listener fails once
// storage has that deletion, may answer the failure or go on. A row of a class without
// relationships then says it is deleted, as storage holds it, and its store is refused as a deleted
// object's; a plot, whose deletion takes its relationships along, went within a step, which took it
// back: it says it is there, and keeps its piece.
TEST_P(RolledBackWrites, HaveARowThatAListenerDeletedSayWhatStorageHoldsWhenItsOwnListenerFailed) {
  const struct {
    const char* name;
    bool plot;
    bool passedOn;
  } cases[] = {
      {"a note, the failure left", false, false},
      {"a note, the failure passed on", false, true},
      {"a plot, the failure passed on", true, true},
      {"a plot, the failure left", true, false},
  };
  for (const auto& [name, plot, passedOn] : cases) {
    SCOPED_TRACE(name);
    TempWorkspace workspace(GetParam());
    const ITablePtr notes = MakeNotes(workspace);
    const PlotsAndPieces made = MakePlotsAndPieces(workspace);
    for (int i = 0; i < 2; ++i) InsertRow(notes, {{u"Text", Variant(u"kept")}});
    const auto notesListener = MakeObject<CursorListener>();
    const auto plotsListener = MakeObject<CursorListener>();
    ASSERT_OK(notesListener->ListenTo(notes));
    ASSERT_OK(plotsListener->ListenTo(made.plots));
    IRowPtr first, other;
    ASSERT_OK(notes->GetRow(1, &first));
    ASSERT_OK((plot ? made.plots : notes)->GetRow(plot ? 1 : 2, &other));
    notesListener->onDelete = [&](int64_t oid) -> HRESULT {
      if (oid != 1) return E_ACCESSDENIED;
      const HRESULT deleted = other->Delete();
      return passedOn ? deleted : S_OK;
    };
    plotsListener->onDelete = [](int64_t) { return E_ACCESSDENIED; };
    EXPECT_EQ(first->Delete(), passedOn ? E_ACCESSDENIED : S_OK);
    TakeErrorText();
    notesListener->onDelete = plotsListener->onDelete = nullptr;
    EXPECT_EQ(workspace.PlainSql("SELECT coalesce(group_concat(OBJECTID), '') FROM Notes"),
              plot ? "2" : "");
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Pieces JOIN Plots ON PlotID = GlobalID"),
              "1");
    EXPECT_TRUE(FlagOf(IRowBufferStatePtr(first), &IRowBufferState::get_IsDeleted));
    EXPECT_EQ(first->Store(), kErrorObjectIsDeleted);
    TakeErrorText();
    EXPECT_EQ(FlagOf(IRowBufferStatePtr(other), &IRowBufferState::get_IsDeleted), !plot);
    EXPECT_EQ(other->Store(), plot ? S_OK : kErrorObjectIsDeleted);
    TakeErrorText();
  }
}

// In update mode or an edit session, a listener that hears of a note's deletion, or of its change,
// deletes a tag, of a class outside both, which storage deletes at once. The tag's own listener
// fails and the first listener answers the failure, or the tag goes and the first listener refuses
// after it: the note's write fails. Where a step of the note's write wrapped the tag's deletion,
// begun by the tag's deletion or before it by a search that wrote what waited, the refusal took the
// tag's deletion back: the tag says it is there, and its store answers success. Where none did, the
// tag another workspace's, storage keeps the tag's deletion: the tag says it is deleted, and its
// store is refused as a deleted object's. The note is not deleted, and the store that waited is
// saved. So too when the listener deletes a set of tags larger than storage is asked about at once,
// whose last one's listener fails.
TEST_P(RolledBackWrites, HaveARowThatAListenerDeletedOutsideTheModesSayWhatStorageHolds) {
  const struct {
    const char* name;
    bool session;    // an edit session, else update mode of the notes
    bool elsewhere;  // the tags are another workspace's
    bool searched;   // the listener searches the notes first, which writes the store that waits
    bool refuses;    // the first listener refuses once the tag is deleted, else the tag's fails
    bool stored;     // the note is changed and stored, else deleted
    int64_t tagCount = 1;  // more than one: the listener deletes them all as a set
  } cases[] = {
      {"update mode", false, false, false, false, false},
      {"update mode, a search first", false, false, true, false, false},
      {"update mode, another workspace's tag", false, true, false, false, false},
      {"update mode, another workspace's tag, a search first", false, true, true, false, false},
      {"edit session, another workspace's tag", true, true, false, false, false},
      {"edit session, another workspace's tag, a search first", true, true, true, false, false},
      {"update mode, refused after", false, false, false, true, false},
      {"update mode, another workspace's tag, refused after", false, true, false, true, false},
      {"edit session, another workspace's tag, refused after", true, true, false, true, false},
      {"update mode, a store refused after", false, false, false, true, true},
      {"edit session, another workspace's tag, a store", true, true, false, false, true},
      {"update mode, a set of tags", false, false, false, false, false, 250},
      {"update mode, a set of tags, a search first", false, false, true, false, false, 250},
      {"edit session, another workspace's set of tags", true, true, false, false, false, 250},
      {"edit session, another workspace's set of tags, a search first", true, true, true, false,
       false, 250},
  };
  for (const auto& [name, session, elsewhere, searched, refuses, stored, tagCount] : cases) {
    SCOPED_TRACE(name);
    TempWorkspace workspace(GetParam());
    TempWorkspace other(GetParam());
    const TempWorkspace& home = elsewhere ? other : workspace;
    ITablePtr notes, tags;
    std::tie(notes, tags) = MakeNotesAndATag(workspace, home);
    for (int64_t more = 1; more < tagCount; ++more) InsertRow(tags, {{u"Text", Variant(u"tag")}});
    const auto notesListener = MakeObject<ChangeListener>();
    const auto tagsListener = MakeObject<CursorListener>();
    ASSERT_OK(Listen(notes, notesListener));
    ASSERT_OK(tagsListener->ListenTo(tags));
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    ASSERT_OK(session ? edit->StartEditing(VARIANT_FALSE)
                      : ITableUpdatePtr(notes)->StartUpdating());
    IRowPtr note, waiting;
    ASSERT_OK(notes->GetRow(1, &note));
    ASSERT_OK(notes->GetRow(2, &waiting));
    ASSERT_OK(PutValueNamed(waiting, u"Text", Variant(u"changed")));
    ASSERT_OK(waiting->Store());
    std::vector<IRowPtr> tagRows(static_cast<size_t>(tagCount));
    for (int64_t id = 1; id <= tagCount; ++id) ASSERT_OK(tags->GetRow(id, &tagRows[id - 1]));
    bool told = false;
    const auto deleteTag = [&]() -> HRESULT {
      if (std::exchange(told, true)) return S_OK;  // the note's own store
      if (searched) {
        ICursorPtr cursor;
        RETURN_IF_FAILED(notes->Search(nullptr, VARIANT_FALSE, &cursor));
      }
      RETURN_IF_FAILED(tagCount == 1 ? tagRows[0]->Delete()
                                     : IRowSetDeletePtr(tagRows[0])->DeleteSet(MakeSet(tagRows)));
      return refuses ? E_ACCESSDENIED : S_OK;
    };
    if (stored) {
      notesListener->onChange = deleteTag;
    } else {
      notesListener->onDelete = [&](IObject*) { return deleteTag(); };
    }
    if (!refuses) {
      tagsListener->onDelete = [&](int64_t oid) { return oid == tagCount ? E_ACCESSDENIED : S_OK; };
    }
    if (stored) {
      ASSERT_OK(PutValueNamed(note, u"Text", Variant(u"refused")));
      EXPECT_FALSE(Succeeded(note->Store()));
    } else {
      EXPECT_FALSE(Succeeded(note->Delete()));
    }
    TakeErrorText();
    notesListener->onDelete = nullptr;
    notesListener->onChange = nullptr;
    tagsListener->onDelete = nullptr;
    const bool takenBack = !elsewhere;
    EXPECT_EQ(home.PlainSql("SELECT count(*) FROM Tags"), std::to_string(takenBack ? tagCount : 0));
    for (const IRowPtr& tag : tagRows) {
      SCOPED_TRACE(ValueOf(tag, &IRow::get_OID, int64_t{-1}));
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(tag), &IRowBufferState::get_IsDeleted), !takenBack);
      EXPECT_EQ(tag->Store(), takenBack ? S_OK : kErrorObjectIsDeleted);
      TakeErrorText();
    }
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(note), &IRowBufferState::get_IsDeleted));
    ASSERT_OK(session ? edit->StopEditing(VARIANT_TRUE) : ITableUpdatePtr(notes)->StopUpdating());
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Text, ' ') FROM Notes"), "kept changed");
  }
}

// A row whose deletion waits from before a store of another class is removed again by a listener
// of that store, after a flush of the store's own class began the write's step, and the listener
// then refuses the store. The refusal drops what was queued within the write alone: the row's
// deletion still waits, the row says it is deleted and refuses its store, and the end of the mode
// writes the deletion. What the flush wrote is taken back.
TEST_P(RolledBackWrites, KeepWaitingTheDeletionOfARowRemovedAgainWithinARefusedWrite) {
  for (const bool session : {false, true}) {
    for (const bool asSet : {false, true}) {
      SCOPED_TRACE(std::string(session ? "edit session" : "update mode") +
                   (asSet ? ", RemoveRows" : ", RemoveRow"));
      TempWorkspace workspace(GetParam());
      ITablePtr notes, tags;
      std::tie(notes, tags) = MakeNotesAndATag(workspace, workspace);
      const auto listener = MakeObject<ChangeListener>();
      ASSERT_OK(Listen(notes, listener));
      const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
      if (session) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      } else {
        ASSERT_OK(ITableUpdatePtr(notes)->StartUpdating());
        ASSERT_OK(ITableUpdatePtr(tags)->StartUpdating());
      }
      IRowPtr note, tag;
      ASSERT_OK(notes->GetRow(1, &note));
      ASSERT_OK(tags->GetRow(1, &tag));
      ASSERT_OK(tag->Delete());
      bool told = false;
      listener->onChange = [&]() -> HRESULT {
        if (std::exchange(told, true)) return S_OK;  // the listener's own store
        IRowPtr other;
        RETURN_IF_FAILED(notes->GetRow(2, &other));
        RETURN_IF_FAILED(PutValueNamed(other, u"Text", Variant(u"other")));
        RETURN_IF_FAILED(other->Store());
        ICursorPtr cursor;
        RETURN_IF_FAILED(notes->Search(nullptr, VARIANT_FALSE, &cursor));
        const ITableWritePtr writer(tags);
        RETURN_IF_FAILED(asSet ? writer->RemoveRows(MakeSet(std::vector{tag}))
                               : writer->RemoveRow(tag));
        return E_ACCESSDENIED;
      };
      ASSERT_OK(PutValueNamed(note, u"Text", Variant(u"refused")));
      EXPECT_EQ(note->Store(), E_ACCESSDENIED);
      TakeErrorText();
      listener->onChange = nullptr;
      EXPECT_TRUE(FlagOf(IRowBufferStatePtr(tag), &IRowBufferState::get_IsDeleted));
      EXPECT_EQ(tag->Store(), kErrorObjectIsDeleted);
      TakeErrorText();
      if (session) {
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      } else {
        ASSERT_OK(ITableUpdatePtr(notes)->StopUpdating());
        ASSERT_OK(ITableUpdatePtr(tags)->StopUpdating());
      }
      EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Tags"), "0");
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Text, ' ') FROM Notes"), "kept kept");
    }
  }
}

// Before a deletion's step, or the caller's transaction, what waits in every class is written, as
// often as listeners store more meanwhile. Two listeners of the cursors that write the classes each
// store a row of the other's class whenever a row of theirs is written, and never settle: the
// writing ends after a fixed number of rounds, and the step or the transaction is refused. What was
// written stays written, what waits still waits, and the end of the mode writes it once the
// listeners are quiet. Past many tellings the listeners store no more, so that writing that never
// ends fails here and does not hang.
TEST_P(RolledBackWrites, RefuseAStepBeforeWhichListenersOfTheCursorsNeverStopStoring) {
  enum class Road { kDeletion, kTransaction };
  for (const Road road : {Road::kDeletion, Road::kTransaction}) {
    SCOPED_TRACE(road == Road::kDeletion ? "a deletion" : "the caller's transaction");
    TempWorkspace workspace(GetParam());
    const ITablePtr pumps = MakePumps(workspace);
    const ITablePtr wells = MakeWells(workspace);
    const PlotsAndPieces made = MakePlotsAndPieces(workspace);
    StoresWaiting waiting(workspace, {wells, pumps}, Waiting::kUpdating);
    ASSERT_OK(RenamePump(pumps, 2, u"Running"));
    constexpr int kTellingsAtMost = 5'000;
    int told = 0;
    std::string lastWell = "Far";
    std::string lastPump = "Idle";
    const auto storeWhenTold = [&](ITable* table, int64_t id, std::string& last) {
      if (++told > kTellingsAtMost) return S_OK;
      IRowPtr row;
      RETURN_IF_FAILED(table->GetRow(id, &row));
      last = "Stored " + std::to_string(told);
      RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(FromUtf8(last))));
      return row->Store();
    };
    const auto ofPumps = MakeObject<CursorListener>();
    const auto ofWells = MakeObject<CursorListener>();
    ASSERT_OK(ofPumps->ListenTo(pumps));
    ASSERT_OK(ofWells->ListenTo(wells));
    ofPumps->onUpdate = [&](int64_t) { return storeWhenTold(wells, 3, lastWell); };
    ofWells->onUpdate = [&](int64_t) { return storeWhenTold(pumps, 1, lastPump); };
    const auto listener = MakeObject<ChangeListener>();
    ASSERT_OK(Listen(made.plots, listener));
    listener->onDelete = [](IObject*) { return S_OK; };
    HRESULT refused = S_OK;
    if (road == Road::kTransaction) {
      refused = workspace.As<ITransactions>()->StartTransaction();
    } else {
      IRowPtr plot;
      ASSERT_OK(made.plots->GetRow(1, &plot));
      refused = plot->Delete();
    }
    EXPECT_FALSE(Succeeded(refused));
    TakeErrorText();
    EXPECT_LT(told, kTellingsAtMost);
    EXPECT_FALSE(FlagOf(workspace.As<ITransactions>(), &ITransactions::get_InTransaction));
    ofPumps->onUpdate = ofWells->onUpdate = nullptr;
    listener->onDelete = nullptr;
    ASSERT_OK(waiting.End());
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' | ') FROM Pumps"),
              lastPump + " | Running");
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' | ') FROM Wells"),
              "West | Middle | " + lastWell);
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Plots"), "1");
  }
}

// In update mode a write whose listener searches writes what waits within a step that lies in the
// batch of deferred writes. Once the write answered S_OK, no later loss of the batch may take what
// the step wrote back: not a later write's step that SQLite takes back whole, as the file can't
// grow, nor a caller's buffered insert that fails so, outside any write.
TEST(RolledBackWritesOnAFullFile, LoseNoStoreThatAKeptStepWroteIntoTheBatch) {
  for (const bool inStep : {true, false}) {
    SCOPED_TRACE(inStep ? "lost in a later step" : "lost by a buffered insert");
    TempWorkspace workspace;
    const ITablePtr wells = MakeWells(workspace);
    const ITablePtr notes = MakeNotes(workspace);
    const ITableUpdatePtr update(wells);
    ASSERT_OK(update->StartUpdating());
    ASSERT_OK(Rename(wells, 1, u"Westerly"));
    const auto listener = MakeObject<ChangeListener>();
    ASSERT_OK(Listen(wells, listener));
    listener->onChange = [&] {
      EXPECT_EQ(IdsWhere(wells, u"Name = 'Westerly'"), std::vector<int64_t>{1});
      // A statement of the caller's commits the batch first, but not within a step.
      if (!inStep) KeepFromGrowing(workspace);
      return S_OK;
    };
    ASSERT_OK(Rename(wells, 2, u"Middling"));
    EXPECT_EQ(Stored(workspace), "1:Westerly@8.0 2:Middle@6.0 3:Far@3.0");

    const auto noteAtLength = [&](ICursor* cursor) {
      IRowPtr note;
      HRESULT noted = cursor ? S_OK : notes->CreateRow(&note);
      IRowBufferPtr buffer = note;
      if (cursor) {
        noted = notes->CreateRowBuffer(&buffer);
      }
      if (SUCCEEDED(noted)) {
        noted = PutValueNamed(IRowPtr(buffer), u"Text", Variant(String(20'000, u'x')));
      }
      if (SUCCEEDED(noted)) {
        Variant id;
        noted = cursor ? cursor->InsertRow(buffer, &id) : note->Store();
      }
      TakeErrorText();
      return noted;
    };
    if (inStep) {
      listener->onChange = [&] {
        EXPECT_EQ(IdsWhere(wells, u"Name = 'Middling'"), std::vector<int64_t>{2});
        KeepFromGrowing(workspace);
        EXPECT_TRUE(FAILED(noteAtLength(nullptr)));
        return S_OK;
      };
      EXPECT_FALSE(Succeeded(Rename(wells, 3, u"Farther")));
    } else {
      listener->onChange = nullptr;
      ICursorPtr inserting;
      ASSERT_OK(notes->Insert(VARIANT_TRUE, &inserting));
      EXPECT_TRUE(FAILED(noteAtLength(inserting)));
    }
    listener->onChange = nullptr;
    ASSERT_OK(workspace->ExecuteSQL(u"PRAGMA max_page_count = 1000000"));

    EXPECT_EQ(Stored(workspace), "1:Westerly@8.0 2:Middle@6.0 3:Far@3.0");
    ASSERT_OK(update->StopUpdating());
    EXPECT_EQ(Stored(workspace), "1:Westerly@8.0 2:Middling@8.0 3:Far@3.0");
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Notes"), "0");
  }
}

/// Gives a buffered insert cursor of the wells a well whose name the file that can't grow has no
/// room for, which fails; answers the cursor.
ICursorPtr InsertAWellTheFileHasNoRoomFor(ITable* wells) {
  ICursorPtr inserting;
  Must(wells->Insert(VARIANT_TRUE, &inserting));
  IRowBufferPtr buffer;
  Must(wells->CreateRowBuffer(&buffer));
  Must(PutValueNamed(buffer, u"Name", Variant(String(20'000, u'x'))));
  Variant id;
  EXPECT_TRUE(FAILED(inserting->InsertRow(buffer, &id)));
  return inserting;
}

// An update cursor defers its writes while rows are left, in a batch that its end commits. When the
// file can't grow, SQLite takes back the whole batch around the write that needed room. The cursor
// tells the loss of its own earlier writes once: with its write that lost them, or, when another
// writer lost them, by refusing its next write; and it writes again after that. A failure that
// took back only a later batch, after what the cursor wrote was committed, costs it nothing. The
// row that the caller holds, which the lost deletion told it was deleted, says that it is there,
// and in update mode is what a fetch hands out again.
TEST(RolledBackWritesOnAFullFile, AnUpdateCursorTellsTheLossOfItsDeferredWritesOnce) {
  constexpr const char* kLoss = "A failure has undone what the cursor wrote since it was last";
  enum class Lost { kNothing, kByItsWrite, kByAnother };
  const struct {
    const char* name;
    bool committedFirst;  // a statement of the caller's commits the deletion before the failure
    bool byInsert;        // another cursor's buffered insert fails, not the cursor's own update
    Lost lost;
  } cases[] = {
      {"its own update fails after a commit", true, false, Lost::kNothing},
      {"an insert fails after a commit", true, true, Lost::kNothing},
      {"its own update fails", false, false, Lost::kByItsWrite},
      {"an insert fails", false, true, Lost::kByAnother},
  };
  for (const bool updating : {false, true}) {
    for (const auto& [name, committedFirst, byInsert, lost] : cases) {
      SCOPED_TRACE(std::string(name) + (updating ? ", updating" : ""));
      TempWorkspace workspace;
      const ITablePtr notes = MakeNotes(workspace);
      for (int i = 0; i < 4; ++i) InsertRow(notes, {{u"Text", Variant(u"short")}});
      const ITablePtr wells = MakeWells(workspace);
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(notes)->StartUpdating());
      }
      IRowPtr held;
      ASSERT_OK(notes->GetRow(1, &held));
      if (!committedFirst) KeepFromGrowing(workspace);
      ICursorPtr cursor;
      ASSERT_OK(notes->Update(nullptr, VARIANT_FALSE, &cursor));
      IRowPtr row;
      ASSERT_OK(cursor->NextRow(&row));
      ASSERT_OK(cursor->DeleteRow());
      if (committedFirst) KeepFromGrowing(workspace);
      ASSERT_OK(cursor->NextRow(&row));
      if (byInsert) {
        const ICursorPtr inserting = InsertAWellTheFileHasNoRoomFor(wells);
        EXPECT_EQ(TakeErrorText().find(kLoss), std::string::npos);
        // The insert that failed was told, and nothing of the cursor's was lost besides.
        EXPECT_OK(inserting->Flush());
      } else {
        ASSERT_OK(PutValueNamed(row, u"Text", Variant(String(20'000, u'x'))));
        EXPECT_TRUE(FAILED(cursor->UpdateRow(row)));
        EXPECT_EQ(TakeErrorText().find(kLoss) != std::string::npos, lost == Lost::kByItsWrite);
      }
      ASSERT_OK(workspace->ExecuteSQL(u"PRAGMA max_page_count = 1000000"));
      // Outside update mode the class holds no row, and tells the caller's nothing.
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted),
                updating && lost == Lost::kNothing);
      if (updating && lost != Lost::kNothing) {
        IRowPtr again;
        ASSERT_OK(notes->GetRow(1, &again));
        EXPECT_TRUE(IsSameObject(again, held));
      }

      ASSERT_OK(cursor->NextRow(&row));
      ASSERT_OK(PutValueNamed(row, u"Text", Variant(u"third")));
      if (lost == Lost::kByAnother) {
        EXPECT_EQ(cursor->UpdateRow(row), kErrorDatabaseError);
        EXPECT_NE(TakeErrorText().find(kLoss), std::string::npos);
      }
      EXPECT_OK(cursor->UpdateRow(row));
      ASSERT_OK(cursor->NextRow(&row));
      EXPECT_OK(cursor->DeleteRow());
      EXPECT_OK(cursor->NextRow(&row));
      EXPECT_FALSE(row);
      cursor = nullptr;
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(notes)->StopUpdating());
      }
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || Text, ' ') FROM Notes"),
                lost == Lost::kNothing ? "2:short 3:third" : "1:short 2:short 3:third");
      EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Wells"), "3");
      if (lost != Lost::kNothing) {
        ASSERT_OK(PutValueNamed(held, u"Text", Variant(u"kept")));
        EXPECT_OK(held->Store());
        EXPECT_EQ(workspace.PlainSql("SELECT Text FROM Notes WHERE OBJECTID = 1"), "kept");
      }
    }
  }
}

/// Notes of three rows, "short", in update mode beside the wells, of which the caller holds the
/// first note.
class NotesOfALostBatch {
 public:
  NotesOfALostBatch() {
    for (int i = 0; i < 3; ++i) InsertRow(notes, {{u"Text", Variant(u"short")}});
    wells = MakeWells(workspace);
    Must(ITableUpdatePtr(notes)->StartUpdating());
    Must(notes->GetRow(1, &held));
  }

  /// Opens an update cursor once the file can't grow, has `write` write the first note through it,
  /// deferred into the batch while notes are left, and then has a failure lose the batch: the
  /// cursor's next write, of a text that the file has no room for, or with `byInsert` an insert of
  /// a well. The file can grow again after.
  void LoseABatch(bool byInsert, const std::function<void(ICursor* cursor, IRow* first)>& write) {
    KeepFromGrowing(workspace);
    ICursorPtr cursor;
    Must(notes->Update(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr row;
    Must(cursor->NextRow(&row));
    write(cursor, row);
    Must(cursor->NextRow(&row));
    if (byInsert) {
      InsertAWellTheFileHasNoRoomFor(wells);
    } else {
      Must(PutValueNamed(row, u"Text", Variant(String(20'000, u'x'))));
      EXPECT_TRUE(FAILED(cursor->UpdateRow(row)));
    }
    TakeErrorText();
    cursor = nullptr;
    Must(workspace->ExecuteSQL(u"PRAGMA max_page_count = 1000000"));
  }

  std::string Stored() const {
    return workspace.PlainSql("SELECT group_concat(Text, ' ') FROM Notes");
  }

  TempWorkspace workspace;
  const ITablePtr notes = MakeNotes(workspace);
  ITablePtr wells;
  IRowPtr held;
};

/// Runs `round` on fresh notes over both ways of losing the batch, with its `flag` off and on; the
/// round's trace says "`said`" when the flag is on.
void ForEachLoss(const char* said,
                 const std::function<void(NotesOfALostBatch&, bool byInsert, bool flag)>& round) {
  for (const bool byInsert : {false, true})
    for (const bool flag : {false, true}) {
      SCOPED_TRACE(std::string(byInsert ? "an insert fails" : "its own update fails") +
                   (flag ? said : ""));
      NotesOfALostBatch lost;
      round(lost, byInsert, flag);
    }
}

// In update mode, the row that an update cursor wrote into the batch, deferred while rows were
// left, says again what storage holds once a failure loses the batch, whether the cursor's next
// write lost it or another writer's, and whether the caller wrote the row it holds or the cursor's.
// Its next store writes what it then says.
TEST(RolledBackWritesOnAFullFile, AHeldRowThatAnUpdateCursorWroteIntoALostBatchIsReadAgain) {
  ForEachLoss(", the held row written", [](NotesOfALostBatch& lost, bool byInsert, bool heldGiven) {
    const IRowPtr& held = lost.held;
    lost.LoseABatch(byInsert, [&](ICursor* cursor, IRow* first) {
      IRow* written = heldGiven ? held.Get() : first;
      Must(PutValueNamed(written, u"Text", Variant(u"Eve")));
      Must(cursor->UpdateRow(written));
    });
    EXPECT_EQ(lost.Stored(), "short short short");
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Text"))), "short");
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
    IRowPtr fetched;
    ASSERT_OK(lost.notes->GetRow(1, &fetched));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Text"))), "short");
    ASSERT_OK(PutValueNamed(fetched, u"Text", Variant(u"kept")));
    EXPECT_OK(fetched->Store());
    ASSERT_OK(ITableUpdatePtr(lost.notes)->StopUpdating());
    EXPECT_EQ(lost.Stored(), "kept short short");
  });
}

// A store of the held row that waits, made after an update cursor wrote the row into a batch that
// a failure then loses, is no part of the batch: it is written as the mode ends. So is one made
// before, after which a change put into the row was written by the cursor into the lost batch: the
// row says again what its store left, and not what the lost write wrote.
TEST(RolledBackWritesOnAFullFile, AStoreThatWaitsOutlivesTheLossOfABatchThatWroteItsRow) {
  ForEachLoss(", stored before the write",
              [](NotesOfALostBatch& lost, bool byInsert, bool storedBefore) {
                const IRowPtr& held = lost.held;
                lost.LoseABatch(byInsert, [&](ICursor* cursor, IRow*) {
                  if (storedBefore) {
                    Must(PutValueNamed(held, u"Text", Variant(u"kept")));
                    Must(held->Store());
                  }
                  Must(PutValueNamed(held, u"Text", Variant(u"Eve")));
                  Must(cursor->UpdateRow(held));
                  if (!storedBefore) {
                    Must(PutValueNamed(held, u"Text", Variant(u"kept")));
                    Must(held->Store());
                  }
                });
                EXPECT_EQ(lost.Stored(), "short short short");
                EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Text"))), "kept");
                EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
                ASSERT_OK(ITableUpdatePtr(lost.notes)->StopUpdating());
                EXPECT_EQ(lost.Stored(), "kept short short");
              });
}

// Another connection deletes a note that the caller holds, fetched before the notes gained a field
// and began to track their editors, so that its store is flushed the general way. A search's flush
// finds it gone, before the update cursor's first write or within the batch that the write left
// open, and the held note says that it is deleted; then a failure loses the batch. Storage never
// held the note within the batch: it still says that it is deleted, no fetch hands it out and its
// store is refused, rather than being answered and dropped again by the next flush.
TEST(RolledBackWritesOnAFullFile, ARowThatAFlushFoundGoneStaysDeletedOnceTheBatchIsLost) {
  ForEachLoss(
      ", flushed within the batch", [](NotesOfALostBatch& lost, bool byInsert, bool withinBatch) {
        IRowPtr gone;
        ASSERT_OK(lost.notes->GetRow(2, &gone));
        Must(ITableUpdatePtr(lost.notes)->StopUpdating());
        Must(lost.notes->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
        Must(IClassSchemaEdit4Ptr(lost.notes)->put_EditorFieldName(u"Editor"));
        Must(ITableUpdatePtr(lost.notes)->StartUpdating());
        lost.workspace.PlainSql("DELETE FROM Notes WHERE OBJECTID = 2");
        const auto storeAndFlush = [&] {
          Must(PutValueNamed(gone, u"Text", Variant(u"Gus")));
          Must(gone->Store());
          ICursorPtr search;
          Must(lost.notes->Search(nullptr, VARIANT_FALSE, &search));
        };
        lost.LoseABatch(byInsert, [&](ICursor* cursor, IRow* first) {
          if (!withinBatch) storeAndFlush();
          Must(PutValueNamed(first, u"Text", Variant(u"Eve")));
          Must(cursor->UpdateRow(first));
          if (withinBatch) storeAndFlush();
          EXPECT_TRUE(FlagOf(IRowBufferStatePtr(gone), &IRowBufferState::get_IsDeleted));
        });
        EXPECT_EQ(lost.Stored(), "short short");
        EXPECT_TRUE(FlagOf(IRowBufferStatePtr(gone), &IRowBufferState::get_IsDeleted));
        IRowPtr fetched;
        EXPECT_TRUE(FAILED(lost.notes->GetRow(2, &fetched)));
        EXPECT_EQ(gone->Store(), kErrorObjectIsDeleted);
        TakeErrorText();
        ASSERT_OK(ITableUpdatePtr(lost.notes)->StopUpdating());
        EXPECT_EQ(lost.Stored(), "short short");
      });
}

/// Makes a pump, which is inserted at once for its id, names it "Made" and stores it.
HRESULT MakePump(ITable* pumps, IRowPtr& made) {
  RETURN_IF_FAILED(pumps->CreateRow(&made));
  RETURN_IF_FAILED(PutValueNamed(made, u"Name", Variant(u"Made")));
  return made->Store();
}

// A row is inserted as it is made, where its id must be known: in update mode, in an edit session
// and in the caller's transaction. Made within work that storage then takes back, a refused
// searched deletion, a deletion's step of the caller's transaction, an aborted edit operation or
// the caller's abort, the row is in no storage again, and says so: its store is refused, as a
// deleted row's, no fetch finds it, and the end of the mode or the session writes nothing of it.
TEST_P(RolledBackWrites, RefuseTheStoreOfARowMadeWithinWorkTakenBack) {
  enum class Road { kSearchedDeletion, kDeletionStep, kOperation, kTransaction };
  using Mode = Waiting;
  const struct {
    Road road;
    Mode mode;
    const char* name;
  } cases[] = {
      {Road::kSearchedDeletion, Mode::kUpdating, "a refused searched deletion, updating"},
      {Road::kSearchedDeletion, Mode::kSession, "a refused searched deletion in a session"},
      {Road::kSearchedDeletion, Mode::kOperation, "a refused searched deletion in an operation"},
      {Road::kDeletionStep, Mode::kUpdating, "a deletion's step taken back, updating"},
      {Road::kDeletionStep, Mode::kNone, "a deletion's step taken back"},
      {Road::kDeletionStep, Mode::kSession, "a deletion's step taken back in a session"},
      {Road::kOperation, Mode::kSession, "an aborted edit operation"},
      {Road::kTransaction, Mode::kUpdating, "the caller's abort, updating"},
      {Road::kTransaction, Mode::kNone, "the caller's abort"},
  };
  for (const auto& [road, mode, name] : cases) {
    SCOPED_TRACE(name);
    TempWorkspace workspace(GetParam());
    const ITablePtr wells = MakeWells(workspace);
    const ITablePtr pumps = MakePumps(workspace);
    const ITablePtr plots = MakePlotsAndPieces(workspace).plots;
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    const ITransactionsPtr transactions = workspace.As<ITransactions>();
    StoresWaiting waiting(workspace, {wells, pumps}, mode, false);
    if (road == Road::kDeletionStep || road == Road::kTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    }

    IRowPtr made;
    const auto listener = MakeObject<ChangeListener>();
    listener->onDelete = [&](IObject* deleted) {
      const int64_t id = ValueOf(deleted, &IRow::get_OID, -1);
      if (id == 1) RETURN_IF_FAILED(MakePump(pumps, made));
      return road == Road::kDeletionStep || id == 3 ? E_ACCESSDENIED : S_OK;
    };
    switch (road) {
      case Road::kSearchedDeletion:
        ASSERT_OK(Listen(wells, listener));
        EXPECT_FALSE(Succeeded(wells->DeleteSearchedRows(nullptr)));
        break;
      case Road::kDeletionStep: {
        ASSERT_OK(Listen(plots, listener));
        IRowPtr plot;
        ASSERT_OK(plots->GetRow(1, &plot));
        EXPECT_FALSE(Succeeded(plot->Delete()));
        break;
      }
      case Road::kOperation:
        ASSERT_OK(edit->StartEditOperation());
        ASSERT_OK(MakePump(pumps, made));
        ASSERT_OK(edit->AbortEditOperation());
        break;
      case Road::kTransaction: {
        // One let go of before the rollback, which nothing else holds in no mode, is not reached.
        IRowPtr dropped;
        ASSERT_OK(MakePump(pumps, dropped));
        dropped = nullptr;
        ASSERT_OK(MakePump(pumps, made));
        ASSERT_OK(transactions->AbortTransaction());
        break;
      }
    }
    TakeErrorText();
    listener->onDelete = nullptr;

    ASSERT_TRUE(made);
    IRowPtr fetched;
    EXPECT_EQ(pumps->GetRow(ValueOf(made, &IRow::get_OID, -1), &fetched), kErrorRowNotFound);
    ASSERT_OK(PutValueNamed(made, u"Name", Variant(u"Made again")));
    EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
    TakeErrorText();
    if (road == Road::kDeletionStep) {
      ASSERT_OK(transactions->CommitTransaction());
    }
    ASSERT_OK(waiting.End());
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Pumps"), "Idle Idle");
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Wells"), "3");
  }
}

// Each rollback tells the rows made at once within what it takes back, and no other: those made
// before an aborted edit operation, within one stopped before it, or after it, are in storage
// until the session's end discards them too; outside a session, those of a committed transaction
// stay when a later one is aborted.
TEST_P(RolledBackWrites, TellOnlyTheRowsMadeWithinWhatARollbackTakesBack) {
  const auto rename = [](IRow* pump) {
    const HRESULT renamed = PutValueNamed(pump, u"Name", Variant(u"Kept"));
    return FAILED(renamed) ? renamed : pump->Store();
  };
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved" : "discarded");
    TempWorkspace workspace(GetParam());
    const ITablePtr pumps = MakePumps(workspace);
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    IRowPtr before, stopped, aborted, alsoAborted, after;
    ASSERT_OK(MakePump(pumps, before));
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(MakePump(pumps, stopped));
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(MakePump(pumps, aborted));
    ASSERT_OK(MakePump(pumps, alsoAborted));
    ASSERT_OK(edit->AbortEditOperation());
    ASSERT_OK(MakePump(pumps, after));

    for (const IRowPtr& pump : {aborted, alsoAborted}) {
      EXPECT_EQ(rename(pump), kErrorObjectIsDeleted);
      TakeErrorText();
    }
    for (const IRowPtr& pump : {before, stopped, after}) EXPECT_OK(rename(pump));
    ASSERT_OK(edit->StopEditing(save ? VARIANT_TRUE : VARIANT_FALSE));
    for (const IRowPtr& pump : {before, stopped, after}) {
      EXPECT_EQ(SUCCEEDED(rename(pump)), save);
      TakeErrorText();
    }
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Pumps"),
              save ? "Idle Idle Kept Kept Kept" : "Idle Idle");
  }

  TempWorkspace workspace(GetParam());
  const ITablePtr pumps = MakePumps(workspace);
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  IRowPtr committed, aborted;
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(MakePump(pumps, committed));
  ASSERT_OK(transactions->CommitTransaction());
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(MakePump(pumps, aborted));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(rename(aborted), kErrorObjectIsDeleted);
  TakeErrorText();
  EXPECT_OK(rename(committed));
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Pumps"), "Idle Idle Kept");
}

// A listener of each store of a well makes a pump within the store's own step. A store refused
// after its pump was made takes back that pump alone; the aborted operation takes back the others,
// made within the steps kept before and after, and each of those pumps says it is in no storage.
TEST_P(RolledBackWrites, TellTheRowsMadeWithinEachWritesStepWhatTheRollbackTookBack) {
  const auto isDeleted = [](IRow* row) {
    return FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted);
  };
  TempWorkspace workspace(GetParam());
  const ITablePtr wells = MakeWells(workspace);
  const ITablePtr pumps = MakePumps(workspace);
  const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  std::vector<IRowPtr> made;
  bool refuse = false;
  const auto listener = MakeObject<ChangeListener>();
  ASSERT_OK(Listen(wells, listener));
  listener->onChange = [&] {
    RETURN_IF_FAILED(MakePump(pumps, made.emplace_back()));
    return refuse ? E_ACCESSDENIED : S_OK;
  };
  for (const char16_t* name : {u"A", u"Bb", u"Ccc", u"Dddd"}) ASSERT_OK(Rename(wells, 1, name));
  refuse = true;
  EXPECT_FALSE(Succeeded(Rename(wells, 2, u"Refused")));
  TakeErrorText();
  refuse = false;
  ASSERT_OK(Rename(wells, 3, u"Eeeee"));
  listener->onChange = nullptr;
  ASSERT_EQ(made.size(), 6u);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(isDeleted(made[i]), i == 4) << i;
  std::vector<int64_t> kept;
  for (size_t i : {0, 1, 2, 3, 5}) kept.push_back(ValueOf(made[i], &IRow::get_OID));
  EXPECT_EQ(IdsWhere(pumps, u"Name = 'Made'"), kept);

  ASSERT_OK(edit->AbortEditOperation());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(isDeleted(made[i])) << i;
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || Name, ' ') FROM Pumps"),
            "1:Idle 2:Idle");
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Wells"), "West Middle Far");

  // Within the caller's transaction, a listener of each deletion of a well makes a pump within the
  // deletion's step. The caller's rollback to its savepoint takes back the pumps made since, and
  // its abort the one before.
  made.clear();
  listener->onChange = nullptr;
  listener->onDelete = [&](IObject*) { return MakePump(pumps, made.emplace_back()); };
  const auto deleteWell = [&](int64_t id) {
    IRowPtr well;
    RETURN_IF_FAILED(wells->GetRow(id, &well));
    return well->Delete();
  };
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(deleteWell(1));
  ASSERT_OK(workspace->ExecuteSQL(u"SAVEPOINT mine"));
  ASSERT_OK(deleteWell(2));
  ASSERT_OK(deleteWell(3));
  ASSERT_OK(workspace->ExecuteSQL(u"ROLLBACK TO mine"));
  ASSERT_OK(workspace->ExecuteSQL(u"RELEASE mine"));
  listener->onDelete = nullptr;
  ASSERT_EQ(made.size(), 3u);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(isDeleted(made[i]), i > 0) << i;
  ASSERT_OK(transactions->AbortTransaction());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(isDeleted(made[i])) << i;
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || Name, ' ') FROM Pumps"),
            "1:Idle 2:Idle");
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Wells"), "West Middle Far");

  // The steps of a long operation's stores, each of which makes a pump, keep no put-back each.
  made.clear();
  listener->onDelete = nullptr;
  listener->onChange = [&] { return MakePump(pumps, made.emplace_back()); };
  const auto* const rollbacks = ImplementationOf<sqlite::SqliteWorkspace>(workspace.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(Rename(wells, 1, u"A"));
  const size_t putBacks = rollbacks->PutBacksKept();
  for (int i = 0; i < 100; ++i) ASSERT_OK(Rename(wells, 1, i % 2 ? u"A" : u"Bb"));
  EXPECT_LE(rollbacks->PutBacksKept(), putBacks + 1);
  listener->onChange = nullptr;
  ASSERT_OK(edit->AbortEditOperation());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(isDeleted(made[i])) << i;
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || Name, ' ') FROM Pumps"),
            "1:Idle 2:Idle");
}

/// The pumps as another connection reads them, each as its id and its name.
std::string StoredPumps(const TempWorkspace& workspace) {
  return workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || Name, ' ') FROM Pumps");
}

/// The pumps given, with an editor field that they track when `tracked`.
ITablePtr TrackingEditorWhen(bool tracked, ITablePtr pumps) {
  if (tracked && pumps) {
    Must(pumps->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
    Must(IClassSchemaEdit4Ptr(pumps)->put_EditorFieldName(u"Editor"));
  }
  return pumps;
}

/// A workspace of its own with the wells and the pumps, whose stores wait as `mode` says, and a
/// listener of the wells. The pumps track their editor when `editorTracked`.
struct WellsAndPumps {
  WellsAndPumps(SchemaForm form, Waiting mode, bool editorTracked = false)
      : workspace(form),
        wells(MakeWells(workspace)),
        pumps(TrackingEditorWhen(editorTracked, MakePumps(workspace))),
        waiting(workspace, {wells, pumps}, mode) {
    Must(Listen(wells, ofWells));
  }

  /// After a refused write: a fetch of each pump that the caller holds hands out the held object
  /// again, and the pump's store under its new name is written and shows in that object. The held
  /// objects are let go, the mode ends, and storage holds the wells as they were made and the
  /// pumps as `storedPumps` gives them.
  void ExpectHandedOutAgainAndStored(std::vector<std::pair<IRowPtr, const char16_t*>> held,
                                     const std::string& storedPumps) {
    for (const auto& [pump, name] : held) {
      const int64_t id = ValueOf(pump, &IRow::get_OID);
      SCOPED_TRACE(id);
      IRowPtr again;
      ASSERT_OK(pumps->GetRow(id, &again));
      EXPECT_TRUE(IsSameObject(again, pump));
      ASSERT_OK(RenamePump(pumps, id, name));
      EXPECT_EQ(ValueNamed(pump, u"Name").AsString(), name);
    }
    held.clear();
    EndExpecting(storedPumps);
  }

  /// After a refused write: a fetch of the pump `held` hands out the held object again, which is
  /// then let go, and the mode ends as `EndExpecting` says.
  void LetGoAndEndExpecting(IRowPtr& held, const std::string& storedPumps) {
    IRowPtr again;
    ASSERT_OK(pumps->GetRow(ValueOf(held, &IRow::get_OID), &again));
    EXPECT_TRUE(IsSameObject(again, held));
    again = nullptr;
    held = nullptr;
    EndExpecting(storedPumps);
  }

  /// Has the listener of the wells, told of the first well's store, store the other well under a
  /// new name and search the wells, so that the flush of that store begins the step; then do
  /// `then` and refuse the first store. The other well's store is let through.
  void RefuseAfterTheOtherWellsFlush(std::function<HRESULT()> then) {
    ofWells->onChange = [this, then = std::move(then), busy = false]() mutable -> HRESULT {
      if (std::exchange(busy, true)) return S_OK;  // the other well's store
      RETURN_IF_FAILED(Rename(wells, 2, u"Mid"));
      ICursorPtr search;
      RETURN_IF_FAILED(wells->Search(nullptr, VARIANT_FALSE, &search));
      RETURN_IF_FAILED(then());
      return E_ACCESSDENIED;
    };
  }

  /// Opens an update cursor on the pump 2 and fetches the caller's object of it, which is stored
  /// under the name Slow, its store then waiting, when `stored`.
  void HoldPumpUnderCursor(bool stored, ICursorPtr& cursor, IRowPtr& held) const {
    Must(pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
    Must(pumps->GetRow(2, &held));
    if (!stored) return;
    Must(PutValueNamed(held, u"Name", Variant(u"Slow")));
    Must(held->Store());
  }

  /// Ends the mode: storage holds the wells as they were made, and the pumps as `StoredPumps`
  /// gives them.
  void EndExpecting(const std::string& storedPumps) {
    ASSERT_OK(waiting.End());
    EXPECT_EQ(Stored(workspace), "1:West@4.0 2:Middle@6.0 3:Far@3.0");
    EXPECT_EQ(StoredPumps(workspace), storedPumps);
  }

  TempWorkspace workspace;
  const ITablePtr wells;
  const ITablePtr pumps;
  StoresWaiting waiting;
  const ComPtr<ChangeListener> ofWells = MakeObject<ChangeListener>();
};

/// A workspace of its own with the wells, the pumps and, unless told not to, the notes, whose wells
/// and pumps wait as `mode` says, in an edit session without undo; with a listener of the pumps
/// and one of the wells.
struct ListenedWellsAndPumps {
  ListenedWellsAndPumps(SchemaForm form, Waiting mode, bool withNotes = true)
      : mode(mode),
        workspace(form),
        wells(MakeWells(workspace)),
        pumps(MakePumps(workspace)),
        notes(withNotes ? MakeNotes(workspace) : nullptr),
        waiting(workspace, {wells, pumps}, mode, false) {
    Must(Listen(pumps, ofPumps));
    Must(Listen(wells, ofWells));
  }

  /// Where the stores wait, for a trace.
  std::string Mode() const { return mode == Waiting::kSession ? "session" : "updating"; }

  /// Lets the listeners' work go, and ends the mode, saving what waits.
  HRESULT End() {
    ofWells->onChange = nullptr;
    ofPumps->onDelete = nullptr;
    return waiting.End();
  }

  /// Once the mode has ended: the wells as they were made, the pumps as `StoredPumps` gives them,
  /// and no note.
  void ExpectMadeWellsAndNoNote(const std::string& storedPumps) const {
    EXPECT_EQ(Stored(workspace), "1:West@4.0 2:Middle@6.0 3:Far@3.0");
    EXPECT_EQ(StoredPumps(workspace), storedPumps);
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Notes"), "0");
  }

  const Waiting mode;
  TempWorkspace workspace;
  const ITablePtr wells;
  const ITablePtr pumps;
  const ITablePtr notes;
  StoresWaiting waiting;
  const ComPtr<ChangeListener> ofPumps = MakeObject<ChangeListener>();
  const ComPtr<ChangeListener> ofWells = MakeObject<ChangeListener>();
};

// A listener of a well's store deletes pumps, and a listener of that deletion makes a pump or
// stores one and searches the pumps, within the deletion's own work, which is made whole or not at
// all. What they write goes with the deletion and stands with it; the well's store, which nothing
// refuses, stands too, in update mode and in an edit session.
TEST_P(RolledBackWrites, KeepAWriteWhoseListenerWroteWithinADeletionMadeWhole) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession}) {
    for (const bool makes : {true, false}) {
      ListenedWellsAndPumps classes(GetParam(), mode, false);
      SCOPED_TRACE(classes.Mode() + (makes ? ", a pump made" : ", a pump stored and searched"));
      const ITablePtr& pumps = classes.pumps;
      IRowPtr made;
      classes.ofPumps->onDelete = [&](IObject*) {
        if (makes) return MakePump(pumps, made);
        RETURN_IF_FAILED(RenamePump(pumps, 2, u"Running"));
        EXPECT_EQ(IdsWhere(pumps, u"Name = 'Running'"), std::vector<int64_t>{2});
        return S_OK;
      };
      classes.ofWells->onChange = [&] {
        return pumps->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1"));
      };

      EXPECT_OK(Rename(classes.wells, 1, u"Westerly"));
      ASSERT_OK(classes.End());
      EXPECT_EQ(classes.workspace.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 1"),
                "Westerly");
      EXPECT_EQ(StoredPumps(classes.workspace), makes ? "2:Idle 3:Made" : "2:Running");
    }
  }
}

// A listener of a well's store deletes a pump, and a listener of that deletion stores another pump
// and searches the pumps, within the deletion's own work, which is made whole or not at all: the
// search writes the store there. The well's listener then makes a note and refuses the store. The
// deletion began the write's step before its work, so that the refusal takes back all of it: the
// well's store, the deletion, the pump's store and the note, whether or not the listener stored
// another well first, which the deletion writes before its work. The pump that the caller holds
// says what storage holds of it, and waits for nothing.
TEST_P(RolledBackWrites, TakeBackWhatAListenerStoredWithinADeletionMadeWholeWhenTheWriteIsRefused) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession}) {
    for (const bool waited : {false, true}) {
      ListenedWellsAndPumps classes(GetParam(), mode);
      SCOPED_TRACE(classes.Mode() + (waited ? ", a well's store waited" : ", nothing waited"));
      const ITablePtr& wells = classes.wells;
      const ITablePtr& pumps = classes.pumps;
      IRowPtr running;
      classes.ofPumps->onDelete = [&](IObject*) {
        RETURN_IF_FAILED(pumps->GetRow(2, &running));
        RETURN_IF_FAILED(PutValueNamed(running, u"Name", Variant(u"Running")));
        RETURN_IF_FAILED(running->Store());
        EXPECT_EQ(IdsWhere(pumps, u"Name = 'Running'"), std::vector<int64_t>{2});
        return S_OK;
      };
      bool first = true;
      classes.ofWells->onChange = [&] {
        if (!std::exchange(first, false)) return S_OK;
        if (waited) RETURN_IF_FAILED(Rename(wells, 3, u"Farther"));
        RETURN_IF_FAILED(pumps->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1")));
        IRowPtr note;
        RETURN_IF_FAILED(classes.notes->CreateRow(&note));
        return E_ACCESSDENIED;
      };

      EXPECT_EQ(Rename(wells, 1, u"Westerly"), E_ACCESSDENIED);
      classes.ofWells->onChange = nullptr;
      classes.ofPumps->onDelete = nullptr;
      ASSERT_TRUE(running);
      EXPECT_EQ(ToUtf8(ValueNamed(running, u"Name").AsString()), "Idle");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(running), &IRowChangeState::get_HasChanges));
      EXPECT_EQ(ToUtf8(PumpName(pumps, 1)), "Idle");
      EXPECT_EQ(ToUtf8(PumpName(pumps, 2)), "Idle");
      running = nullptr;
      ASSERT_OK(classes.End());
      classes.ExpectMadeWellsAndNoNote("1:Idle 2:Idle");
    }
  }
}

// A listener of a well's store writes a pump through storage's own write of a set, which is made
// whole or not at all, and a listener of that write's cursor stores another pump and then a well,
// whose listener searches the pumps: the search writes the pump's store within the well's store,
// which keeps or refuses it. The first listener then makes a note, which begins the step of the
// first store, and refuses it. The first well's store and the note are taken back, and so is the
// pump's store, unless the well's store within the work kept it, as it stands with that work. The
// pump that the caller holds says what storage holds of it, and waits for nothing.
TEST_P(RolledBackWrites, TakeBackAStoreThatAWriteWithinWorkMadeWholeWroteAndWasRefused) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession}) {
    for (const bool keeps : {true, false}) {
      ListenedWellsAndPumps classes(GetParam(), mode);
      SCOPED_TRACE(classes.Mode() +
                   (keeps ? ", the inner store kept" : ", the inner store refused"));
      const ITablePtr& wells = classes.wells;
      const ITablePtr& pumps = classes.pumps;
      IRowPtr running;
      HRESULT inner = S_OK;
      const auto ofCursors = MakeObject<CursorListener>();
      ASSERT_OK(ofCursors->ListenTo(pumps));
      ofCursors->onUpdate = [&](int64_t id) {
        if (id != 1) return S_OK;
        RETURN_IF_FAILED(pumps->GetRow(2, &running));
        RETURN_IF_FAILED(PutValueNamed(running, u"Name", Variant(u"Running")));
        RETURN_IF_FAILED(running->Store());
        inner = Rename(wells, 3, u"Farther");
        return S_OK;
      };
      int told = 0;
      classes.ofWells->onChange = [&] {
        if (++told == 2) {
          EXPECT_EQ(IdsWhere(pumps, u"Name = 'Running'"), std::vector<int64_t>{2});
          return keeps ? S_OK : E_ACCESSDENIED;
        }
        IRowPtr pump;
        RETURN_IF_FAILED(pumps->GetRow(1, &pump));
        RETURN_IF_FAILED(PutValueNamed(pump, u"Name", Variant(u"Pumping")));
        RETURN_IF_FAILED(ITableImplPtr(pumps)->WriteRowsBasicBufferErrors(
            MakeSet(std::vector<IUnknownPtr>{pump}), VARIANT_FALSE));
        IRowPtr note;
        RETURN_IF_FAILED(classes.notes->CreateRow(&note));
        return E_ACCESSDENIED;
      };

      EXPECT_EQ(Rename(wells, 1, u"Westerly"), E_ACCESSDENIED);
      classes.ofWells->onChange = nullptr;
      ofCursors->onUpdate = nullptr;
      EXPECT_EQ(inner, keeps ? S_OK : E_ACCESSDENIED);
      const char* const pump = keeps ? "Running" : "Idle";
      ASSERT_TRUE(running);
      EXPECT_EQ(ToUtf8(ValueNamed(running, u"Name").AsString()), pump);
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(running), &IRowChangeState::get_HasChanges));
      EXPECT_EQ(ToUtf8(PumpName(pumps, 2)), pump);
      running = nullptr;
      ASSERT_OK(classes.End());
      classes.ExpectMadeWellsAndNoNote(std::string("1:Pumping 2:") + pump);
    }
  }
}

// Within a searched deletion's own work, which is made whole or not at all, a listener stores a
// well: a listener of the deletion, or a listener of the pumps' cursors as a flush within the
// deletion writes a pump. A listener of the well's store makes a note, which is inserted at once,
// stores another well and searches the wells, which writes both wells, and refuses the store. The
// refused store began and ended within the deletion's work, and is taken back whole, with all that
// its listener wrote; the deletion stands.
TEST_P(RolledBackWrites, TakeBackWhatAListenerWroteForAStoreRefusedWithinADeletionMadeWhole) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession}) {
    for (const bool ofCursor : {false, true}) {
      ListenedWellsAndPumps classes(GetParam(), mode);
      SCOPED_TRACE(classes.Mode() +
                   (ofCursor ? ", a cursor's listener" : ", a deletion's listener"));
      const ITablePtr& wells = classes.wells;
      const ITablePtr& pumps = classes.pumps;
      HRESULT refused = S_OK;
      const auto storeWell = [&] {
        refused = Rename(wells, 3, u"Farther");
        return S_OK;
      };
      const auto ofCursors = MakeObject<CursorListener>();
      ASSERT_OK(ofCursors->ListenTo(pumps));
      classes.ofPumps->onDelete = [&](IObject*) {
        if (!ofCursor) return storeWell();
        RETURN_IF_FAILED(RenamePump(pumps, 2, u"Running"));
        ofCursors->onUpdate = [&](int64_t) { return storeWell(); };
        EXPECT_EQ(IdsWhere(pumps, u"Name = 'Running'"), std::vector<int64_t>{2});
        ofCursors->onUpdate = nullptr;
        return S_OK;
      };
      bool first = true;
      classes.ofWells->onChange = [&] {
        if (!std::exchange(first, false)) return S_OK;
        IRowPtr note;
        RETURN_IF_FAILED(classes.notes->CreateRow(&note));
        RETURN_IF_FAILED(PutValueNamed(note, u"Text", Variant(u"Made")));
        RETURN_IF_FAILED(note->Store());
        RETURN_IF_FAILED(Rename(wells, 2, u"Middling"));
        EXPECT_EQ(IdsWhere(wells, u"Name LIKE 'Far%' OR Name = 'Middling'"),
                  (std::vector<int64_t>{2, 3}));
        return E_ACCESSDENIED;
      };

      EXPECT_OK(pumps->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1")));
      classes.ofPumps->onDelete = nullptr;
      classes.ofWells->onChange = nullptr;
      EXPECT_EQ(refused, E_ACCESSDENIED);
      for (const int64_t id : {2, 3}) {
        IRowPtr well;
        ASSERT_OK(wells->GetRow(id, &well));
        EXPECT_EQ(ToUtf8(ValueNamed(well, u"Name").AsString()), id == 2 ? "Middle" : "Far");
      }
      ASSERT_OK(classes.End());
      classes.ExpectMadeWellsAndNoNote(ofCursor ? "2:Running" : "2:Idle");
    }
  }
}

// Within a searched deletion's own work, which is made whole or not at all, a listener of the
// deletion stores a well. A listener of the well's store starts the caller's transaction, in update
// mode, or an edit operation, in an edit session, which begins the store's step: it writes a note
// by its own statement, stops the operation, and refuses the store. The refused store began and
// ended within the deletion's work, and its step takes back the note; the deletion stands.
TEST_P(RolledBackWrites, TakeBackWhatAListenerWroteInItsOwnWorkForAStoreRefusedWithinADeletion) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession}) {
    SCOPED_TRACE(mode == Waiting::kSession ? "an edit operation" : "the caller's transaction");
    ListenedWellsAndPumps classes(GetParam(), mode);
    const TempWorkspace& workspace = classes.workspace;
    HRESULT refused = S_OK;
    classes.ofPumps->onDelete = [&](IObject*) {
      refused = Rename(classes.wells, 3, u"Farther");
      return S_OK;
    };
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    classes.ofWells->onChange = [&] {
      if (mode == Waiting::kSession) {
        RETURN_IF_FAILED(edit->StartEditOperation());
      } else {
        RETURN_IF_FAILED(workspace.As<ITransactions>()->StartTransaction());
      }
      RETURN_IF_FAILED(workspace->ExecuteSQL(u"INSERT INTO Notes (Text) VALUES ('Made')"));
      if (mode == Waiting::kSession) RETURN_IF_FAILED(edit->StopEditOperation());
      return E_ACCESSDENIED;
    };

    EXPECT_OK(classes.pumps->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1")));
    classes.ofPumps->onDelete = nullptr;
    classes.ofWells->onChange = nullptr;
    EXPECT_EQ(refused, E_ACCESSDENIED);
    ASSERT_OK(classes.End());
    classes.ExpectMadeWellsAndNoNote("2:Idle");
  }
}

// A listener of a well's store empties the pumps and refuses the store: the refusal takes back
// the emptying with the store, as it takes back a searched deletion.
TEST_P(RolledBackWrites, TakeBackATruncationByAListenerWhenTheWriteIsRefused) {
  for (const Waiting mode : {Waiting::kTransaction, Waiting::kUpdating}) {
    SCOPED_TRACE(mode == Waiting::kTransaction ? "transaction" : "updating");
    WellsAndPumps classes(GetParam(), mode);
    const ITablePtr& pumps = classes.pumps;
    IRowPtr held;
    ASSERT_OK(pumps->GetRow(2, &held));
    IRowPtr idle;
    ASSERT_OK(pumps->GetRow(1, &idle));
    classes.ofWells->onChange = [&] {
      RETURN_IF_FAILED(PutValueNamed(held, u"Name", Variant(u"Running")));
      RETURN_IF_FAILED(held->Store());
      RETURN_IF_FAILED(ITableWrite2Ptr(pumps)->Truncate());
      return E_ACCESSDENIED;
    };
    EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
    classes.ofWells->onChange = nullptr;
    EXPECT_EQ(ToUtf8(PumpName(pumps, 1)), "Idle");
    EXPECT_EQ(ToUtf8(ValueNamed(held, u"Name").AsString()), "Idle");
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
    // Storage holds both pumps again, and the pool hands out the objects that the caller holds.
    classes.ExpectHandedOutAgainAndStored({{std::move(idle), u"Fast"}, {std::move(held), u"Slow"}},
                                          "1:Fast 2:Slow");
  }
}

// A listener of a well's store deletes a pump, through the object that the caller holds or through
// another object of it that a recycling search found, whose deletion tells the held one; a search
// writes the deletion, and the listener refuses the store. The pump is back in storage, both
// objects say so, and the pool hands out the held one again, whose next store is written. A
// deletion queued before the write waits again, and the held object follows it: it says it is
// deleted while the deletion waits, and that it is not once an abort drops the deletion unwritten.
// A deletion that the listener queues once a search has written its store of another pump, and
// that still waits as the write is refused, goes with it all the same.
TEST_P(RolledBackWrites, ARefusedWriteLeavesTheObjectsOfARowWhoseDeletionItWroteAsStorageHoldsIt) {
  enum class Deleted { kHeld, kOther, kOtherBefore, kOtherAfterAWrite };
  for (const Deleted deleted :
       {Deleted::kHeld, Deleted::kOther, Deleted::kOtherBefore, Deleted::kOtherAfterAWrite}) {
    for (const Waiting mode : kEveryWaiting) {
      SCOPED_TRACE(std::to_string(static_cast<int>(deleted)) + ", mode " +
                   std::to_string(static_cast<int>(mode)));
      WellsAndPumps classes(GetParam(), mode);
      const ITablePtr& pumps = classes.pumps;
      IRowPtr held;
      ASSERT_OK(pumps->GetRow(2, &held));
      const IRowPtr other = deleted == Deleted::kHeld ? held : OtherObjectOf(pumps, 2);
      ASSERT_TRUE(deleted == Deleted::kHeld || !IsSameObject(other, held));
      if (deleted == Deleted::kOtherBefore) {
        ASSERT_OK(other->Delete());
      }
      classes.ofWells->onChange = [&] {
        ICursorPtr cursor;
        if (deleted == Deleted::kOtherAfterAWrite) {
          RETURN_IF_FAILED(RenamePump(pumps, 1, u"Running"));
          RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
        }
        if (deleted != Deleted::kOtherBefore) RETURN_IF_FAILED(other->Delete());
        if (deleted == Deleted::kOtherAfterAWrite) return E_ACCESSDENIED;
        RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
        return E_ACCESSDENIED;
      };
      EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
      classes.ofWells->onChange = nullptr;
      if (deleted == Deleted::kOtherBefore) {
        EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        const bool aborts = mode == Waiting::kOperation || mode == Waiting::kTransaction;
        if (mode == Waiting::kOperation) {
          ASSERT_OK(classes.workspace.As<IWorkspaceEdit>()->AbortEditOperation());
          ASSERT_OK(classes.workspace.As<IWorkspaceEdit>()->StartEditOperation());
        } else if (mode == Waiting::kTransaction) {
          ASSERT_OK(classes.workspace.As<ITransactions>()->AbortTransaction());
          ASSERT_OK(classes.workspace.As<ITransactions>()->StartTransaction());
        }
        EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), !aborts);
        held = nullptr;
        ASSERT_OK(classes.waiting.End());
        EXPECT_EQ(StoredPumps(classes.workspace), aborts ? "1:Idle 2:Idle" : "1:Idle");
        continue;
      }
      for (const IRowPtr& pump : {held, other}) {
        EXPECT_FALSE(FlagOf(IRowBufferStatePtr(pump), &IRowBufferState::get_IsDeleted));
      }
      classes.ExpectHandedOutAgainAndStored({{std::move(held), u"Slow"}}, "1:Idle 2:Slow");
    }
  }
}

// An update cursor opened before a well's store hands out the pump that the caller holds, and
// writes it within the store, whose listener then refuses the store after the flush of another
// well's store began the write's step. The pump's store waits from before the write, or not; the
// listener writes the pump as it finds it, or puts a name into it first; it then stores the pump
// again under another name, or not; and a search of the pumps then writes what waits, or not. The
// refusal takes the cursor's write back: a pump whose store waits says again what that store left,
// which the mode's end writes, and one whose store did not wait says what storage holds, with no
// change, and nothing more of it is written.
TEST_P(RolledBackWrites, ARefusedWriteOfAnUpdateCursorLeavesTheRowItWroteAsItsWaitingStoreLeftIt) {
  struct Case {
    const char* name;
    bool storedBefore;
    const char16_t* putBeforeWrite;    // null: written as found
    const char16_t* storedAfterWrite;  // null: not stored again; empty: stored as it is
    bool searchesPumps;
    bool fetchedBefore = true;
  };
  const Case cases[] = {
      {"written as its waiting store left it", true, nullptr, nullptr, false},
      {"changed and written", true, u"Broken", nullptr, false},
      {"changed, written and flushed", true, u"Broken", nullptr, true},
      {"changed, written and stored again", true, u"Broken", u"Brisk", false},
      {"not waiting: changed, written and stored", false, u"Broken", u"Brisk", false},
      {"not waiting: written, stored as found and flushed", false, u"Broken", u"", true},
      {"handed out by the cursor, not waiting", false, u"Broken", u"Brisk", false, false},
  };
  for (const Case& each : cases) {
    for (const Waiting mode : kEveryWaiting) {
      SCOPED_TRACE(std::string(each.name) + ", " + std::to_string(static_cast<int>(mode)));
      WellsAndPumps classes(GetParam(), mode);
      const ITablePtr& pumps = classes.pumps;
      ICursorPtr cursor;
      ASSERT_OK(pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
      IRowPtr held;
      if (each.fetchedBefore) {
        ASSERT_OK(pumps->GetRow(2, &held));
      }
      if (each.storedBefore) {
        ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"Slow")));
        ASSERT_OK(held->Store());
      }
      classes.RefuseAfterTheOtherWellsFlush([&] {
        IRowPtr row;
        RETURN_IF_FAILED(cursor->NextRow(&row));
        if (held) {
          EXPECT_TRUE(IsSameObject(row, held));
        } else {
          held = row;
        }
        if (each.putBeforeWrite) {
          RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(each.putBeforeWrite)));
        }
        RETURN_IF_FAILED(cursor->UpdateRow(row));
        if (each.storedAfterWrite) {
          if (*each.storedAfterWrite) {
            RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(each.storedAfterWrite)));
          }
          RETURN_IF_FAILED(row->Store());
        }
        ICursorPtr search;
        if (each.searchesPumps) RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &search));
        return S_OK;
      });
      EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
      classes.ofWells->onChange = nullptr;
      cursor = nullptr;
      EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Idle");
      const char16_t* const says = each.storedBefore ? u"Slow" : u"Idle";
      EXPECT_EQ(ValueNamed(held, u"Name").AsString(), says);
      EXPECT_EQ(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges),
                each.storedBefore);
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
      classes.LetGoAndEndExpecting(held, each.storedBefore ? "1:Idle 2:Slow" : "1:Idle 2:Idle");
    }
  }
}

// The caller puts a new name into the pump that it holds, whose store waits from before or not, and
// does not store it; a listener of a well's store stores the pump as it stands, or writes it
// through an update cursor, and refuses the store after the flush of another well's store began
// the write's step. The refusal takes the listener's write back, and the pump says again what it
// said before the write: the caller's name, a change not stored yet, which its next store writes.
TEST_P(RolledBackWrites, ARefusedWriteLeavesTheChangeThatTheCallerPutIntoARowBeforeIt) {
  for (const bool storedBefore : {false, true}) {
    for (const bool byCursor : {false, true}) {
      for (const Waiting mode : kEveryWaiting) {
        SCOPED_TRACE(std::string(storedBefore ? "waiting, " : "") +
                     (byCursor ? "by cursor, " : "") + std::to_string(static_cast<int>(mode)));
        WellsAndPumps classes(GetParam(), mode);
        ICursorPtr cursor;
        IRowPtr held;
        classes.HoldPumpUnderCursor(storedBefore, cursor, held);
        ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"Broken")));
        classes.RefuseAfterTheOtherWellsFlush([&]() -> HRESULT {
          if (!byCursor) return held->Store();
          IRowPtr row;
          RETURN_IF_FAILED(cursor->NextRow(&row));
          return cursor->UpdateRow(held);
        });
        EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
        classes.ofWells->onChange = nullptr;
        cursor = nullptr;
        EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Idle");
        EXPECT_EQ(ValueNamed(held, u"Name").AsString(), u"Broken");
        EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
        ASSERT_OK(held->Store());
        classes.LetGoAndEndExpecting(held, "1:Idle 2:Broken");
      }
    }
  }
}

// An update cursor writes the pump that the caller holds under a new name, before a well's store
// and apart from it, and is let go of then or not; a listener of the store then stores the pump
// under another name and refuses the store after the flush of another well's store began its step.
// The refusal takes the pump's store back: the pump says what storage holds, the cursor's name,
// and not the name that it held before the cursor wrote it; with no change, or, when a store of it
// waited from before the cursor's write, still waiting to write the cursor's name at the mode's
// end.
TEST_P(RolledBackWrites, ARefusedStoreLeavesARowThatAnUpdateCursorWroteBeforeAsStorageHoldsIt) {
  for (const bool storedBefore : {false, true}) {
    for (const bool cursorKept : {false, true}) {
      for (const Waiting mode : kEveryWaiting) {
        SCOPED_TRACE(std::string(storedBefore ? "waiting, " : "") +
                     (cursorKept ? "cursor kept, " : "") + std::to_string(static_cast<int>(mode)));
        WellsAndPumps classes(GetParam(), mode);
        ICursorPtr cursor;
        IRowPtr held;
        classes.HoldPumpUnderCursor(storedBefore, cursor, held);
        IRowPtr row;
        ASSERT_OK(cursor->NextRow(&row));
        row = nullptr;
        ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"Fast")));
        ASSERT_OK(cursor->UpdateRow(held));
        if (!cursorKept) cursor = nullptr;
        classes.RefuseAfterTheOtherWellsFlush([&] {
          RETURN_IF_FAILED(PutValueNamed(held, u"Name", Variant(u"Brisk")));
          return held->Store();
        });
        EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
        classes.ofWells->onChange = nullptr;
        cursor = nullptr;
        EXPECT_EQ(ValueNamed(held, u"Name").AsString(), u"Fast");
        if (!storedBefore) {
          EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
        }
        classes.LetGoAndEndExpecting(held, "1:Idle 2:Fast");
      }
    }
  }
}

// The pump that the caller holds is stored under a new name, which waits; of two update cursors
// opened then, the first writes it under another, and the second is then given it under a name
// that a trigger of the file refuses. The refused row goes back to what the first cursor wrote,
// which storage holds, and not to what its waiting store left: the mode's end writes the first
// cursor's name. So too, at the mode's end, when the pumps track their editor and the first cursor
// is given another object of the pump, of its id and name only, whose values it writes through its
// own.
TEST_P(RolledBackWrites, ARefusedWriteOfAnUpdateCursorLeavesWhatAnEarlierCursorWroteOfAWaitingRow) {
  for (const bool throughOther : {false, true}) {
    // Only a class of the item catalog tracks its editor.
    if (throughOther && GetParam() != SchemaForm::kCatalog) continue;
    for (const Waiting mode : kEveryWaiting) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) +
                   (throughOther ? ", through another" : ""));
      WellsAndPumps classes(GetParam(), mode, throughOther);
      const ITablePtr& pumps = classes.pumps;
      ASSERT_OK(classes.workspace.As<IWorkspace>()->ExecuteSQL(
          u"CREATE TRIGGER RefuseStopped BEFORE UPDATE OF Name ON Pumps WHEN NEW.Name = 'Stopped' "
          u"BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
      ICursorPtr first, second;
      ASSERT_OK(pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &second));
      IRowPtr held;
      classes.HoldPumpUnderCursor(true, first, held);
      const auto writeThrough = [&](ICursorPtr& cursor, const char16_t* name, IRowPtr given) {
        IRowPtr row;
        Must(cursor->NextRow(&row));
        EXPECT_TRUE(IsSameObject(row, held));
        Must(PutValueNamed(given, u"Name", Variant(name)));
        const HRESULT written = cursor->UpdateRow(given);
        cursor = nullptr;
        return written;
      };
      IRowPtr other = held;
      if (throughOther) {
        const IQueryFilterPtr filter = MakeQueryFilter(u"OBJECTID = 2");
        ASSERT_OK(filter->put_SubFields(u"OBJECTID, Name"));
        ICursorPtr search;
        ASSERT_OK(pumps->Search(filter, VARIANT_TRUE, &search));
        ASSERT_OK(search->NextRow(&other));
        ASSERT_FALSE(IsSameObject(other, held));
      }
      ASSERT_OK(writeThrough(first, u"Fast", other));
      other = nullptr;
      EXPECT_FALSE(Succeeded(writeThrough(second, u"Stopped", held)));
      TakeErrorText();
      if (!throughOther) {
        EXPECT_EQ(ValueNamed(held, u"Name").AsString(), u"Fast");
      }
      classes.LetGoAndEndExpecting(held, "1:Idle 2:Fast");
    }
  }
}

// Within a well's store, an update cursor writes a pump under a new name through an object of it
// that the class does not pool, which a recycling search handed out, and the listener refuses the
// store after the flush of another well's store began the write's step. The refusal takes the
// write back, and the object says what storage holds again, with no change; or, when the pump that
// the class pools is the one written, the pooled object does.
TEST_P(RolledBackWrites,
       ARefusedWriteOfAnUpdateCursorLeavesAnObjectThatThePoolDoesNotHoldAsStored) {
  for (const bool pooledWritten : {false, true}) {
    for (const Waiting mode : kEveryWaiting) {
      SCOPED_TRACE(std::string(pooledWritten ? "pooled written, " : "") +
                   std::to_string(static_cast<int>(mode)));
      WellsAndPumps classes(GetParam(), mode);
      const ITablePtr& pumps = classes.pumps;
      IRowPtr held;
      ASSERT_OK(pumps->GetRow(2, &held));
      const IRowPtr other = OtherObjectOf(pumps, 2);
      ASSERT_FALSE(IsSameObject(other, held));
      const IRowPtr& written = pooledWritten ? held : other;
      classes.RefuseAfterTheOtherWellsFlush([&] {
        ICursorPtr cursor;
        RETURN_IF_FAILED(pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
        IRowPtr row;
        RETURN_IF_FAILED(cursor->NextRow(&row));
        RETURN_IF_FAILED(PutValueNamed(written, u"Name", Variant(u"Broken")));
        return cursor->UpdateRow(written);
      });
      EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
      classes.ofWells->onChange = nullptr;
      EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Idle");
      for (const IRowPtr& pump : {held, other}) {
        EXPECT_EQ(ValueNamed(pump, u"Name").AsString(), u"Idle");
        EXPECT_FALSE(FlagOf(IRowChangeStatePtr(pump), &IRowChangeState::get_HasChanges));
      }
      // Stored again, the other object writes what it says. The pool, which a write of another
      // object of the pump left, may hand out a fresh one.
      ASSERT_OK(PutValueNamed(other, u"Name", Variant(u"Slow")));
      EXPECT_OK(other->Store());
      held = nullptr;
      classes.EndExpecting("1:Idle 2:Slow");
    }
  }
}

// An update cursor deletes the pump that the caller holds, whose store waits, and a search then
// writes that store, which finds the pump gone; the operation or the transaction is then aborted.
// The abort takes the deletion back with the store: the pump is not deleted, and says what storage
// holds.
TEST_P(RolledBackWrites, AnAbortLeavesARowThatAnUpdateCursorDeletedBeforeAFlushAsStorageHoldsIt) {
  for (const Waiting mode : {Waiting::kOperation, Waiting::kTransaction}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WellsAndPumps classes(GetParam(), mode);
    const ITablePtr& pumps = classes.pumps;
    ICursorPtr cursor;
    IRowPtr held;
    classes.HoldPumpUnderCursor(true, cursor, held);
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(cursor->DeleteRow());
    cursor = nullptr;
    row = nullptr;
    ICursorPtr search;
    ASSERT_OK(pumps->Search(nullptr, VARIANT_FALSE, &search));
    search = nullptr;
    if (mode == Waiting::kOperation) {
      ASSERT_OK(classes.workspace.As<IWorkspaceEdit>()->AbortEditOperation());
      ASSERT_OK(classes.workspace.As<IWorkspaceEdit>()->StartEditOperation());
    } else {
      ASSERT_OK(classes.workspace.As<ITransactions>()->AbortTransaction());
      ASSERT_OK(classes.workspace.As<ITransactions>()->StartTransaction());
    }
    EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Idle");
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    EXPECT_EQ(ValueNamed(held, u"Name").AsString(), u"Idle");
    held = nullptr;
    classes.EndExpecting("1:Idle 2:Idle");
  }
}

// An update cursor deletes, within a well's store, the pump that the caller holds, whose store
// waits from before the write or not; a search of the pumps then writes what waits, which finds the
// pump gone, or not; and the listener refuses the store after the flush of another well's store
// began the write's step. The refusal takes the deletion back: the pump is not deleted, the pool
// hands it out again, and it says what its waiting store left, which the mode's end writes, or
// what storage holds.
TEST_P(RolledBackWrites, ARefusedDeletionOfAnUpdateCursorLeavesTheRowAsItsWaitingStoreLeftIt) {
  for (const auto& [storedBefore, searchesPumps] :
       {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
    for (const Waiting mode : kEveryWaiting) {
      SCOPED_TRACE(std::string(storedBefore ? "waiting, " : "") +
                   (searchesPumps ? "flushed, " : "") + std::to_string(static_cast<int>(mode)));
      WellsAndPumps classes(GetParam(), mode);
      const ITablePtr& pumps = classes.pumps;
      ICursorPtr cursor;
      IRowPtr held;
      classes.HoldPumpUnderCursor(storedBefore, cursor, held);
      classes.RefuseAfterTheOtherWellsFlush([&] {
        IRowPtr row;
        RETURN_IF_FAILED(cursor->NextRow(&row));
        EXPECT_TRUE(IsSameObject(row, held));
        RETURN_IF_FAILED(cursor->DeleteRow());
        ICursorPtr search;
        return searchesPumps ? pumps->Search(nullptr, VARIANT_FALSE, &search) : S_OK;
      });
      EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
      classes.ofWells->onChange = nullptr;
      cursor = nullptr;
      EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Idle");
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
      EXPECT_EQ(ValueNamed(held, u"Name").AsString(), storedBefore ? u"Slow" : u"Idle");
      classes.LetGoAndEndExpecting(held, storedBefore ? "1:Idle 2:Slow" : "1:Idle 2:Idle");
    }
  }
}

// A listener of a well's store deletes the pump that the caller holds, with a change put into it
// and not stored, a search writes the deletion, and the listener refuses the store; once, or twice
// over. The pump is no deletion written any more: the pool hands it out again, it keeps the
// change, through an abort of the operation too, and its next store writes the change.
TEST_P(RolledBackWrites, ARefusedWriteThatDeletedAHeldRowLeavesItsChangeNotStored) {
  for (const Waiting mode : kEveryWaiting) {
    for (const int writes : {1, 2}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + ", " + std::to_string(writes));
      WellsAndPumps classes(GetParam(), mode);
      const ITablePtr& pumps = classes.pumps;
      IRowPtr held;
      ASSERT_OK(pumps->GetRow(2, &held));
      ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"Brisk")));
      classes.ofWells->onChange = [&] {
        RETURN_IF_FAILED(held->Delete());
        ICursorPtr cursor;
        RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
        return E_ACCESSDENIED;
      };
      for (int write = 0; write < writes; ++write) {
        EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
      }
      classes.ofWells->onChange = nullptr;
      IRowPtr again;
      ASSERT_OK(pumps->GetRow(2, &again));
      EXPECT_TRUE(IsSameObject(again, held));
      again = nullptr;
      // An abort of the operation, which wrote nothing of the pump, leaves its change too.
      if (mode == Waiting::kOperation) {
        ASSERT_OK(classes.workspace.As<IWorkspaceEdit>()->AbortEditOperation());
        ASSERT_OK(classes.workspace.As<IWorkspaceEdit>()->StartEditOperation());
      }
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
      EXPECT_EQ(ValueNamed(held, u"Name").AsString(), u"Brisk");
      EXPECT_TRUE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
      ASSERT_OK(held->Store());
      held = nullptr;
      ASSERT_OK(classes.waiting.End());
      EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Brisk");
    }
  }
}

/// Inserts a pump named "Made" through an insert cursor, and fetches it into `made`.
HRESULT InsertPumpThroughACursor(const ITablePtr& pumps, IRowPtr& made) {
  ICursorPtr inserting;
  RETURN_IF_FAILED(pumps->Insert(VARIANT_FALSE, &inserting));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(pumps->CreateRowBuffer(&buffer));
  RETURN_IF_FAILED(PutValueNamed(IRowPtr(buffer), u"Name", Variant(u"Made")));
  Variant id;
  RETURN_IF_FAILED(inserting->InsertRow(buffer, &id));
  return pumps->GetRow(id.AsInt64(-1), &made);
}

/// After the refusal of the write within which `made` was inserted: the pump says it is deleted,
/// its next store is refused, and once the mode ends storage holds the two pumps as they were.
void ExpectMadeDeletedAndRefused(WellsAndPumps& classes, IRowPtr& made) {
  ASSERT_TRUE(made);
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(made), &IRowBufferState::get_IsDeleted));
  ASSERT_OK(PutValueNamed(made, u"Name", Variant(u"Again")));
  EXPECT_FALSE(Succeeded(made->Store()));
  TakeErrorText();
  made = nullptr;
  ASSERT_OK(classes.waiting.End());
  EXPECT_EQ(StoredPumps(classes.workspace), "1:Idle 2:Idle");
}

// A listener of a well's store makes a pump, which storage inserts at once, stores it and deletes
// it or stores it again, with a search of the pumps that writes what waits or without, and refuses
// the store. The pump is the object that the class made, or the one that a fetch hands out of a
// pump that an insert cursor inserted at once. The refusal takes the insert out of storage with the
// rest, as the class counts its rows: the pump says it is deleted, and its next store is refused
// rather than written to no row.
TEST_P(RolledBackWrites, LeaveARowMadeWithinARefusedWriteDeleted) {
  for (const Waiting mode : kEveryWaiting) {
    for (const bool inserted : {false, true}) {
      for (const bool deletes : {true, false}) {
        for (const bool searches : {false, true}) {
          SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (inserted ? ", inserted" : "") +
                       (deletes ? ", deleted" : ", stored again") + (searches ? ", searched" : ""));
          WellsAndPumps classes(GetParam(), mode);
          const ITablePtr& pumps = classes.pumps;
          IRowPtr made;
          classes.ofWells->onChange = [&] {
            if (inserted) {
              RETURN_IF_FAILED(InsertPumpThroughACursor(pumps, made));
            } else {
              RETURN_IF_FAILED(MakePump(pumps, made));
            }
            if (deletes) {
              RETURN_IF_FAILED(made->Delete());
            } else {
              RETURN_IF_FAILED(PutValueNamed(made, u"Name", Variant(u"Changed")));
              RETURN_IF_FAILED(made->Store());
            }
            ICursorPtr cursor;
            if (searches) RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
            return E_ACCESSDENIED;
          };
          EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
          classes.ofWells->onChange = nullptr;
          int64_t count = 0;
          EXPECT_OK(pumps->RowCount(nullptr, &count));
          EXPECT_EQ(count, 2);
          ExpectMadeDeletedAndRefused(classes, made);
        }
      }
    }
  }
}

// A listener of a well's store, or of a searched deletion of the wells, which the workspace rolls
// back before the write ends, inserts a pump through an insert cursor, fetches it, holds it or
// stores it again, and refuses the write: the pump says it is deleted, and its next store is
// refused rather than written to no row.
TEST_P(RolledBackWrites, LeaveARowMadeWithinARefusedWriteOrSearchedDeletionDeleted) {
  for (const Waiting mode : {Waiting::kUpdating, Waiting::kSession, Waiting::kOperation}) {
    for (const bool searched : {false, true}) {
      for (const bool stores : {false, true}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(mode)) +
                     (searched ? ", searched deletion" : "") +
                     (stores ? ", stored again" : ", held"));
        WellsAndPumps classes(GetParam(), mode);
        const ITablePtr& pumps = classes.pumps;
        IRowPtr made;
        const auto insert = [&] {
          RETURN_IF_FAILED(InsertPumpThroughACursor(pumps, made));
          if (stores) {
            RETURN_IF_FAILED(PutValueNamed(made, u"Name", Variant(u"Changed")));
            RETURN_IF_FAILED(made->Store());
          }
          return E_ACCESSDENIED;
        };
        if (searched) {
          classes.ofWells->onDelete = [&](IObject* well) {
            return ValueOf(well, &IRow::get_OID, -1) == 1 ? insert() : S_OK;
          };
          EXPECT_FALSE(Succeeded(classes.wells->DeleteSearchedRows(nullptr)));
          TakeErrorText();
          classes.ofWells->onDelete = nullptr;
        } else {
          classes.ofWells->onChange = insert;
          EXPECT_EQ(Rename(classes.wells, 1, u"Westerly"), E_ACCESSDENIED);
          classes.ofWells->onChange = nullptr;
        }
        EXPECT_EQ(classes.workspace.PlainSql("SELECT count(*) FROM Pumps"), "2");
        ExpectMadeDeletedAndRefused(classes, made);
        EXPECT_EQ(Stored(classes.workspace), "1:West@4.0 2:Middle@6.0 3:Far@3.0");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, RolledBackWrites, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
