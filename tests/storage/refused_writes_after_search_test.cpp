// Writes that a listener refuses after searching the class. The search writes what waits first, the
// rows being written too, so that it finds them where they are going; the refusal must then leave
// storage, the rows and what waits as they were before the write.

#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"
#include "support/calculation_rules.h"
#include "support/cursor_listener.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Hears the class's changes and its row events, and does what the test asks of it.
class Listener final : public Implements<IObjectClassEvents, IInternalRowEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override { return onDelete ? onDelete() : S_OK; }
  HRESULT OnChange(IObject*) override { return onChange ? onChange() : S_OK; }

  HRESULT OnRowCreate(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowDelete(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow*) override {
    const std::function<HRESULT()>& hook = phase == qeltDataChangeAfter ? onWritten : onWriting;
    return hook ? hook() : S_OK;
  }
  HRESULT OnBeforeAccess(ITable*) override {
    if (onBeforeAccess) onBeforeAccess();
    return S_OK;
  }

  std::function<HRESULT()> onChange;
  /// As the class hears of a deletion.
  std::function<HRESULT()> onDelete;
  /// Before and after the write, for a write through the class's own write operations.
  std::function<HRESULT()> onWriting;
  std::function<HRESULT()> onWritten;
  /// Before the class flushes what waits.
  std::function<void()> onBeforeAccess;
};

/// Where the writes are made: while the class is updated, in an edit session without undo, in one
/// with undo outside an operation, and in an operation, which is undone and redone before it is
/// saved.
enum class Mode { kUpdating, kSession, kSessionWithUndo, kOperation };

const char* NameOf(Mode mode) {
  switch (mode) {
    case Mode::kUpdating:
      return "updating";
    case Mode::kSession:
      return "session";
    case Mode::kSessionWithUndo:
      return "session with undo";
    case Mode::kOperation:
      return "operation";
  }
  return "?";
}

constexpr Mode kEveryMode[] = {Mode::kUpdating, Mode::kSession, Mode::kSessionWithUndo,
                               Mode::kOperation};
/// Those of a test whose checks would not stand an operation's undo and redo.
constexpr Mode kModesBesideOperations[] = {Mode::kUpdating, Mode::kSession, Mode::kSessionWithUndo};

/// The wells as the set-up stores them, and with the first two renamed, as most tests rename them
/// before the write that is refused.
constexpr const char* kAsBefore = "1|West|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0";
constexpr const char* kBothRenamed = "1|Westerly|1.0|1.0\n2|Middling|5.0|5.0\n3|Far|20.0|20.0";

/// A table of pumps, "Idle", in the workspace given.
ITablePtr MakePumps(const TempWorkspace& workspace) {
  const ITablePtr pumps = workspace.CreateTable(
      u"Pumps", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)}, kObjectClass);
  if (pumps) InsertRow(pumps, {{u"Name", Variant(u"Idle")}});
  return pumps;
}

class RefusedWritesAfterSearch : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    wells_ = workspace_.CreatePointClass(
        u"Wells",
        {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString, {.length = 20}),
         MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
        reference_);
    for (const auto& [name, x] : {std::pair{u"West", 1.0}, {u"Middle", 5.0}, {u"Far", 20.0}}) {
      IFeaturePtr feature;
      ASSERT_OK(wells_->CreateFeature(&feature));
      ASSERT_OK(PutValueNamed(feature, u"Name", Variant(name)));
      ASSERT_OK(feature->putref_Shape(MakePoint(x, x, reference_)));
      ASSERT_OK(feature->Store());
    }
    wells_ = nullptr;
    workspace_.KeepCopy();
  }

  HRESULT Enter(Mode mode) {
    const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
    switch (mode) {
      case Mode::kUpdating:
        return ITableUpdatePtr(wells_)->StartUpdating();
      case Mode::kSession:
        return edit->StartEditing(VARIANT_FALSE);
      case Mode::kSessionWithUndo:
        return edit->StartEditing(VARIANT_TRUE);
      case Mode::kOperation:
        RETURN_IF_FAILED(edit->StartEditing(VARIANT_TRUE));
        return edit->StartEditOperation();
    }
    return E_INVALIDARG;
  }

  HRESULT Leave(Mode mode) {
    const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
    switch (mode) {
      case Mode::kUpdating:
        return ITableUpdatePtr(wells_)->StopUpdating();
      case Mode::kOperation:
        // The operation's undo and redo take back and bring back the stores that waited.
        RETURN_IF_FAILED(edit->StopEditOperation());
        RETURN_IF_FAILED(edit->UndoEditOperation());
        EXPECT_EQ(Found({0, 0, 100, 100}), "West Middle Far");
        RETURN_IF_FAILED(edit->RedoEditOperation());
        [[fallthrough]];
      case Mode::kSession:
      case Mode::kSessionWithUndo:
        return edit->StopEditing(VARIANT_TRUE);
    }
    return E_INVALIDARG;
  }

  HRESULT Rename(int64_t id, TextView name) {
    IFeaturePtr feature;
    RETURN_IF_FAILED(wells_->GetFeature(id, &feature));
    RETURN_IF_FAILED(PutValueNamed(feature, u"Name", Variant(name)));
    return feature->Store();
  }

  /// Each well's name and place, as storage holds them.
  std::string Stored() const {
    return workspace_.PlainSql(
        "SELECT w.OBJECTID, w.Name, s.minx, s.miny FROM Wells AS w JOIN \"Wells$shapes\" AS s "
        "ON s.id = w.OBJECTID ORDER BY w.OBJECTID");
  }

  /// The names that a search of the box finds.
  std::string Found(const WKSEnvelope& box) const {
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(wells_)->Search(
        MakeSpatialFilter(MakeBox(box, reference_), qeltSpatialRelIntersects), VARIANT_FALSE,
        &cursor));
    std::string names;
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
      names += (names.empty() ? "" : " ") + ToUtf8(TextOf(ValueNamed(row, u"Name")));
    }));
    return names;
  }

  /// Checks that a fetch of the first well, and a search of its place, find it as storage holds it.
  void ExpectWestAsStored() const {
    IFeaturePtr fetched;
    ASSERT_OK(wells_->GetFeature(1, &fetched));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "West");
    EXPECT_EQ(Found({0, 0, 2, 2}), "West");
  }

  /// Opens an update cursor on the first well and fetches its row; then renames the first well
  /// "Westerly", and the second "Middling" when `renameMiddle`, and gives the cursor the first
  /// well's object, `west`, named "Refused", which the class refuses. Checks that `west` keeps the
  /// name that its waiting store left.
  void UpdateWaitingWestByCursor(bool renameMiddle, IFeaturePtr& west) {
    ICursorPtr cursor;
    ASSERT_OK(ITablePtr(wells_)->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
    ASSERT_OK(Rename(1, u"Westerly"));
    if (renameMiddle) {
      ASSERT_OK(Rename(2, u"Middling"));
    }
    ASSERT_OK(wells_->GetFeature(1, &west));
    IRowPtr current;
    ASSERT_OK(cursor->NextRow(&current));
    ASSERT_TRUE(current);
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));

    EXPECT_TRUE(FAILED(cursor->UpdateRow(west)));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");
  }

  /// Stores "Running" as the name of the first pump, whose row it answers.
  static IRowPtr StoreRunningPump(ITable* pumps) {
    IRowPtr pump;
    Must(pumps->GetRow(1, &pump));
    Must(PutValueNamed(pump, u"Name", Variant(u"Running")));
    Must(pump->Store());
    return pump;
  }

  /// Checks that `pump`, the second pump, holds `name` and has changes to write when `changed`,
  /// and says it is not deleted, that a fetch hands it out, and that storage holds both pumps
  /// "Idle", or the first "Running" when `firstStored`; then stores it again as it now is, which
  /// writes only what it holds.
  void ExpectSecondPump(ITable* pumps, IRow* pump, const char* name, bool changed,
                        bool firstStored = false) const {
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(pump, u"Name"))), name);
    EXPECT_EQ(FlagOf(IRowChangeStatePtr(pump), &IRowChangeState::get_HasChanges), changed);
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(pump), &IRowBufferState::get_IsDeleted));
    IRowPtr fetched;
    ASSERT_OK(pumps->GetRow(2, &fetched));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), name);
    EXPECT_TRUE(IsSameObject(fetched, pump));
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"),
              firstStored ? "1|Running\n2|Idle" : "1|Idle\n2|Idle");
    EXPECT_OK(pump->Store());
  }

  /// Opens the wells afresh, after `sql` when given, with `count` pumps "Idle" beside them in
  /// `pumps`, and enters `mode`, in which the pumps are updated too unless `pumpsOutside`; within a
  /// transaction of the caller's, begun first, when `inTransaction`.
  HRESULT OpenWithPumps(Mode mode, ITablePtr& pumps, int count = 1, const char* sql = nullptr,
                        bool inTransaction = false, bool pumpsOutside = false) {
    RETURN_IF_FAILED(OpenAfresh(sql));
    pumps = MakePumps(workspace_);
    if (!pumps) return E_FAIL;
    for (int more = 1; more < count; ++more) InsertRow(pumps, {{u"Name", Variant(u"Idle")}});
    if (inTransaction) RETURN_IF_FAILED(workspace_.As<ITransactions>()->StartTransaction());
    RETURN_IF_FAILED(Enter(mode));
    return mode == Mode::kUpdating && !pumpsOutside ? ITableUpdatePtr(pumps)->StartUpdating()
                                                    : S_OK;
  }

  /// Enters update mode of the wells alone, with a second pump beside them outside the mode, within
  /// a transaction of the caller's when `inTransaction`, and fetches that pump into `pump`.
  HRESULT OpenAtTheSecondPumpOutside(ITablePtr& pumps, IRowPtr& pump, bool inTransaction) {
    RETURN_IF_FAILED(OpenWithPumps(Mode::kUpdating, pumps, 2, nullptr, inTransaction, true));
    return pumps->GetRow(2, &pump);
  }

  /// Puts back the workspace as the set-up left it, runs `sql` on it when given, and opens the
  /// wells again.
  HRESULT OpenAfresh(const char* sql = nullptr) {
    workspace_.PutBackCopy();
    if (sql) workspace_.PlainSql(sql);
    workspace_.Reopen();
    return workspace_.Features()->OpenFeatureClass(u"Wells", &wells_);
  }

  /// Opens the wells afresh, fetches an object of the first well into each of `fetched` before
  /// `mode` begins, and enters it.
  template <std::same_as<IFeaturePtr>... Fetched>
  HRESULT OpenFetchingBefore(Mode mode, Fetched&... fetched) {
    RETURN_IF_FAILED(OpenAfresh());
    for (IFeature** each : {&fetched...}) RETURN_IF_FAILED(wells_->GetFeature(1, each));
    return Enter(mode);
  }

  /// Lets go of what the test holds, `held`, and of the wells, and closes the workspace.
  template <typename... Held>
  void Close(Held&... held) {
    ((held = std::remove_cvref_t<Held>()), ...);
    wells_ = nullptr;
    workspace_.Close();
  }

  /// Leaves `mode`, checks that storage holds the wells `wells`, and closes.
  template <typename... Held>
  void LeaveExpecting(Mode mode, const std::string& wells, Held&... held) {
    EXPECT_OK(Leave(mode));
    EXPECT_EQ(Stored(), wells);
    Close(held...);
  }

  /// The same, stopping the updates of `pumps` first in update mode, and checks that `home` holds
  /// the pump's store, `pumped`; committing the caller's transaction of `transactions` after, when
  /// given.
  void LeaveExpecting(Mode mode, const TempWorkspace& home, const std::string& wells, IRowPtr& pump,
                      ITablePtr& pumps, const char* pumped = "1|Running",
                      ITransactions* transactions = nullptr) {
    if (mode == Mode::kUpdating) {
      ASSERT_OK(ITableUpdatePtr(pumps)->StopUpdating());
    }
    EXPECT_OK(Leave(mode));
    if (transactions) {
      EXPECT_OK(transactions->CommitTransaction());
    }
    EXPECT_EQ(home.PlainSql("SELECT OBJECTID, Name FROM Pumps"), pumped);
    EXPECT_EQ(Stored(), wells);
    Close(pump, pumps);
  }

  HRESULT Listen(Listener* listener) { return Listen(wells_, listener); }

  static HRESULT Listen(IUnknown* table, Listener* listener) {
    const IConnectionPointContainerPtr points(table);
    for (const GUID& events : {IObjectClassEvents::kId, IInternalRowEvents::kId}) {
      IConnectionPointPtr point;
      RETURN_IF_FAILED(points->FindConnectionPoint(events, &point));
      uint32_t cookie = 0;
      RETURN_IF_FAILED(point->Advise(static_cast<IObjectClassEvents*>(listener), &cookie));
    }
    return S_OK;
  }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  TempWorkspace workspace_{GetParam()};
  IFeatureClassPtr wells_;
};

ILinePtr MakeLine(double dx, double dy) {
  const auto line = CreateObject<ILine>(kLineClass);
  if (line) line->PutCoords(MakePoint(0, 0), MakePoint(dx, dy));
  return line;
}

/// West, whose store waits, with Far, whose store does not.
ISetPtr WestAndFar(IFeatureClass* wells, IFeature* west) {
  IFeaturePtr far;
  if (FAILED(wells->GetFeature(3, &far))) return nullptr;
  return MakeSet(std::vector{IRowPtr(west), IRowPtr(far)});
}

// West and Middle are renamed, and their stores wait; then a write of West is refused after a
// search of the class. The waiting stores stay, and are written as the mode ends; nothing of the
// refused write is, and West holds in memory what its waiting store left.
TEST_P(RefusedWritesAfterSearch, LeaveStorageAndWhatWaitsAsTheyWere) {
  struct Road {
    const char* name;
    std::function<HRESULT()> Listener::*refuses;  // the class's listener, or a row event
    std::function<HRESULT(IFeatureClass*, IFeature*)> write;
  };
  const auto writeRow = [](IFeatureClass* wells, IFeature* west) {
    RETURN_IF_FAILED(PutValueNamed(west, u"Name", Variant(u"Refused")));
    RETURN_IF_FAILED(west->putref_Shape(MakePoint(11, 21, MakeSpatialReference(4326))));
    return ITableWritePtr(wells)->WriteRow(west);
  };
  const Road roads[] = {
      {"move", &Listener::onChange,
       [](IFeatureClass* wells, IFeature* west) {
         return IFeatureSetEditPtr(west)->MoveSet(WestAndFar(wells, west), MakeLine(10, 20));
       }},
      {"rotation", &Listener::onChange,
       [](IFeatureClass* wells, IFeature* west) {
         return IFeatureSetEditPtr(west)->RotateSet(WestAndFar(wells, west), MakePoint(0, 0),
                                                    3.14159265358979 / 2);
       }},
      {"changed rows", &Listener::onChange,
       [](IFeatureClass* wells, IFeature* west) {
         RETURN_IF_FAILED(PutValueNamed(west, u"Name", Variant(u"Refused")));
         return ITableWrite2Ptr(wells)->WriteChangedRows(MakeSet(std::vector{IRowPtr(west)}));
       }},
      {"store", &Listener::onChange,
       [](IFeatureClass*, IFeature* west) {
         RETURN_IF_FAILED(PutValueNamed(west, u"Name", Variant(u"Refused")));
         return west->Store();
       }},
      {"write, refused before", &Listener::onWriting, writeRow},
      {"write, refused after", &Listener::onWritten, writeRow},
      {"written rows, refused before", &Listener::onWriting,
       [](IFeatureClass* wells, IFeature* west) {
         RETURN_IF_FAILED(PutValueNamed(west, u"Name", Variant(u"Refused")));
         return ITableWritePtr(wells)->WriteRows(WestAndFar(wells, west));
       }},
  };
  for (const Road& road : roads) {
    for (const Mode mode : kEveryMode) {
      SCOPED_TRACE(std::string(road.name) + ", " + NameOf(mode));
      ASSERT_OK(OpenAfresh());
      ASSERT_OK(Enter(mode));
      ASSERT_OK(Rename(1, u"Westerly"));
      ASSERT_OK(Rename(2, u"Middling"));
      const auto listener = MakeObject<Listener>();
      ASSERT_OK(Listen(listener));
      std::string seen;
      const auto refuse = [&] {
        seen = Found({0, 0, 100, 100});
        return E_ACCESSDENIED;
      };
      (*listener).*road.refuses = refuse;
      IFeaturePtr west;
      ASSERT_OK(wells_->GetFeature(1, &west));

      EXPECT_TRUE(FAILED(road.write(wells_, west)));
      EXPECT_NE(seen, "");  // the listener did search
      (*listener).*road.refuses = nullptr;
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");
      IPointPtr place(ObjectOf(west, &IFeature::get_Shape));
      ASSERT_TRUE(place);
      EXPECT_EQ(ValueOf(place, &IPoint::get_X), 1.0);
      EXPECT_EQ(Found({0, 0, 2, 2}), "Westerly");

      LeaveExpecting(mode, kBothRenamed, west);
    }
  }
}

// A row object fetched before the mode began is not the one that the pool hands out; its write puts
// it there in place, and a search after the write writes it. A refusal then leaves the pool handing
// out what storage holds, and the row the values that its caller gave it.
TEST_P(RefusedWritesAfterSearch, FetchWhatStorageHoldsAfterARefusedWriteOfAnObjectFetchedBefore) {
  for (const Mode mode : kEveryMode) {
    SCOPED_TRACE(NameOf(mode));
    IFeaturePtr west;
    ASSERT_OK(OpenFetchingBefore(mode, west));
    ASSERT_OK(Rename(2, u"Middling"));
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    listener->onWritten = [&] {
      EXPECT_EQ(Found({0, 0, 2, 2}), "Refused");
      return E_ACCESSDENIED;
    };
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));

    EXPECT_TRUE(FAILED(ITableWritePtr(wells_)->WriteRow(west)));
    listener->onWritten = nullptr;
    ExpectWestAsStored();
    // The caller's own row keeps the values it was given, to be stored again.
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Refused");

    LeaveExpecting(mode, "1|West|1.0|1.0\n2|Middling|5.0|5.0\n3|Far|20.0|20.0", west);
  }
}

// Two row objects of one id, both fetched before the mode began, are stored in turn within a write,
// each put into the pool in place of the one before, and a search writes each. The refusal of the
// write leaves the pool handing out what storage holds, whichever was pooled last.
TEST_P(RefusedWritesAfterSearch, FetchWhatStorageHoldsAfterARefusedWriteOfTwoObjectsFetchedBefore) {
  for (const Mode mode : kEveryMode) {
    SCOPED_TRACE(NameOf(mode));
    std::vector<IFeaturePtr> wests(2);
    ASSERT_OK(OpenFetchingBefore(mode, wests[0], wests[1]));
    ASSERT_FALSE(IsSameObject(wests[0], wests[1]));
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    bool busy = false;
    listener->onChange = [&] {
      if (std::exchange(busy, true)) return S_OK;  // the stores of the listener
      for (const IFeaturePtr& west : wests) {
        RETURN_IF_FAILED(PutValueNamed(west, u"Name", Variant(u"Refused")));
        RETURN_IF_FAILED(west->Store());
        EXPECT_EQ(Found({0, 0, 2, 2}), "Refused");
      }
      return E_ACCESSDENIED;
    };

    EXPECT_TRUE(FAILED(Rename(2, u"Middling")));
    listener->onChange = nullptr;
    ExpectWestAsStored();

    LeaveExpecting(mode, kAsBefore, wests);
  }
}

// A row whose store waits, and whose stored shape can't be read, is kept as it was before a search
// within a later write writes it, with the stored bytes of its shape: the search finds what it
// looks for, and the refusal of that write leaves the store waiting and the bytes as they were.
TEST_P(RefusedWritesAfterSearch, KeepTheWaitingStoreOfARowWhoseShapeCanNotBeRead) {
  // Not in an operation, whose undo is checked by a search that reads every shape.
  for (const Mode mode : kModesBesideOperations) {
    SCOPED_TRACE(NameOf(mode));
    ASSERT_OK(OpenAfresh("UPDATE Wells SET Shape = x'0102' WHERE OBJECTID = 1"));
    ASSERT_OK(Enter(mode));
    ASSERT_OK(Rename(1, u"Westerly"));
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    std::string seen;
    listener->onChange = [&] {
      ICursorPtr cursor;
      RETURN_IF_FAILED(
          ITablePtr(wells_)->Search(MakeQueryFilter(u"OBJECTID = 3"), VARIANT_FALSE, &cursor));
      RETURN_IF_FAILED(
          ForEachRow(cursor, [&](IRow* row) { seen = ToUtf8(TextOf(ValueNamed(row, u"Name"))); }));
      return E_ACCESSDENIED;
    };
    EXPECT_EQ(Rename(3, u"Farther"), E_ACCESSDENIED);
    EXPECT_EQ(seen, "Farther");
    listener->onChange = nullptr;

    ASSERT_OK(Leave(mode));
    EXPECT_EQ(workspace_.PlainSql("SELECT Name, hex(Shape) FROM Wells ORDER BY OBJECTID LIMIT 1"),
              "Westerly|0102");
    EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells ORDER BY OBJECTID"),
              "Westerly\nMiddle\nFar");
    Close();
  }
}

// An update cursor is given the row whose store waits, changed again, and a rule refuses it after
// searching the class before the write: the search wrote the row as it stood.
TEST_P(RefusedWritesAfterSearch, LeaveWhatWaitsWhenARuleRefusesTheUpdateOfACursor) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "attribute rules live in the catalog";
  for (const Mode mode : kEveryMode) {
    SCOPED_TRACE(NameOf(mode));
    ASSERT_OK(OpenAfresh());
    AddConstraintRule(ITablePtr(wells_), u"Searching",
                      u"if ($feature.Name == 'Refused') "
                      u"return Count(FeatureSetByName($datastore, 'Wells')) < 0;\nreturn true",
                      {qeltARTEUpdate});
    ASSERT_OK(Enter(mode));
    IFeaturePtr west;
    ASSERT_NO_FATAL_FAILURE(UpdateWaitingWestByCursor(true, west));
    LeaveExpecting(mode, kBothRenamed, west);
  }
}

// An update cursor writes the first well's object, renamed, and the object is then renamed again
// and stored: the object, and a rule of the class's updates that reads the well's name as it was
// before the store, find the name that the cursor wrote, and not the one fetched, outside the
// modes and in every one.
TEST_P(RefusedWritesAfterSearch, HaveARowThatAnUpdateCursorWroteHoldWhatItWroteAsItsOriginals) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "attribute rules live in the catalog";
  for (const std::optional<Mode> mode :
       {std::optional<Mode>(), std::optional(Mode::kUpdating), std::optional(Mode::kSession),
        std::optional(Mode::kSessionWithUndo)}) {
    SCOPED_TRACE(mode ? NameOf(*mode) : "outside the modes");
    ASSERT_OK(OpenAfresh());
    AddCalculationRule(
        ITablePtr(wells_), u"Name",
        u"if ($feature.Name == 'Second') return $originalFeature.Name + ', then Second';\n"
        u"return $feature.Name",
        {qeltARTEUpdate});
    if (mode) {
      ASSERT_OK(Enter(*mode));
    }
    IFeaturePtr west;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ICursorPtr cursor;
    ASSERT_OK(ITablePtr(wells_)->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
    IRowPtr current;
    ASSERT_OK(cursor->NextRow(&current));
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"First")));
    ASSERT_OK(cursor->UpdateRow(west));
    cursor = nullptr;
    current = nullptr;
    // In a session the cursor's write of the row waits, as a store there does.
    if (!mode || *mode == Mode::kUpdating) {
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(west), &IRowChangeState::get_HasChanges));
    }
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Second")));
    Variant original;
    ASSERT_OK(IRowFieldChangesPtr(west)->get_OriginalValue(
        IndexOfField(ObjectOf(west, &IRow::get_Fields), u"Name"), &original));
    EXPECT_EQ(ToUtf8(TextOf(original)), "First");
    ASSERT_OK(west->Store());
    const char* const stored = "1|First, then Second|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0";
    if (mode) {
      LeaveExpecting(*mode, stored, west);
    } else {
      EXPECT_EQ(Stored(), stored);
      Close(west);
    }
  }
}

// An update cursor at the first pump writes the values of an object of another row, changed and
// not stored: of the second pump, or of a row of another table. Only the cursor's row is written,
// and the object still has its change to store, which its next store writes, outside the modes and
// in update mode.
TEST_P(RefusedWritesAfterSearch, LeaveTheChangesOfAnotherRowThatAnUpdateCursorWroteToItsStore) {
  for (const bool updating : {false, true}) {
    for (const bool otherTable : {false, true}) {
      SCOPED_TRACE(std::string(updating ? "updating" : "outside the modes") +
                   (otherTable ? ", a row of another table" : ", the second pump"));
      ASSERT_OK(OpenAfresh());
      ITablePtr pumps = MakePumps(workspace_);
      ASSERT_TRUE(pumps);
      InsertRow(pumps, {{u"Name", Variant(u"Idle")}});
      ITablePtr spares;
      if (otherTable) {
        spares = workspace_.CreateTable(
            u"Spares", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
            kObjectClass);
        ASSERT_TRUE(spares);
        InsertRow(spares, {{u"Name", Variant(u"Idle")}});
        InsertRow(spares, {{u"Name", Variant(u"Idle")}});
      }
      ITablePtr home = otherTable ? spares : pumps;
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(pumps)->StartUpdating());
      }
      IRowPtr other;
      ASSERT_OK(home->GetRow(2, &other));
      ASSERT_OK(PutValueNamed(other, u"Name", Variant(u"Second")));
      ICursorPtr cursor;
      ASSERT_OK(pumps->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
      IRowPtr current;
      ASSERT_OK(cursor->NextRow(&current));
      ASSERT_OK(cursor->UpdateRow(other));
      cursor = nullptr;
      current = nullptr;
      EXPECT_TRUE(FlagOf(IRowChangeStatePtr(other), &IRowChangeState::get_HasChanges));
      ASSERT_OK(other->Store());
      other = nullptr;
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(pumps)->StopUpdating());
      }
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"),
                otherTable ? "1|Second\n2|Idle" : "1|Second\n2|Second");
      if (otherTable) {
        EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Spares"), "1|Idle\n2|Second");
      }
      Close(home, pumps, spares);
    }
  }
}

// A listener of a store searches the class, which writes the row as it stands, and then gives it a
// name longer than its field: the store is refused after its notifications, and what the search
// wrote of it is taken back with it.
TEST_P(RefusedWritesAfterSearch, TakeBackWhatASearchWroteOfAStoreRefusedAfterItsNotifications) {
  for (const Mode mode : kEveryMode) {
    SCOPED_TRACE(NameOf(mode));
    ASSERT_OK(OpenAfresh());
    ASSERT_OK(Enter(mode));
    ASSERT_OK(Rename(1, u"Westerly"));
    IFeaturePtr west;
    ASSERT_OK(wells_->GetFeature(1, &west));
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    listener->onChange = [&] {
      EXPECT_EQ(Found({0, 0, 2, 2}), "Refused");
      return PutValueNamed(west, u"Name", Variant(u"A name too long for its field"));
    };
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));

    EXPECT_EQ(west->Store(), kErrorFieldValueTooLong);
    listener->onChange = nullptr;
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");
    EXPECT_EQ(Found({0, 0, 2, 2}), "Westerly");

    LeaveExpecting(mode, "1|Westerly|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0", west);
  }
}

// A calculation rule that searches the class before an update cursor's write writes the given row,
// whose store waits, with its new values; the name that the rule gives the row is then refused by a
// unique index of storage. (A class with an index of that kind is not edited in a session.)
TEST_P(RefusedWritesAfterSearch, LeaveWhatWaitsWhenStorageRefusesTheUpdateOfACursorAfterItsRules) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "attribute rules live in the catalog";
  ASSERT_OK(OpenAfresh("CREATE UNIQUE INDEX WellNames ON Wells (Name)"));
  AddCalculationRule(ITablePtr(wells_), u"Name",
                     u"if ($feature.Name != 'Refused') return $feature.Name;\n"
                     u"if (Count(FeatureSetByName($datastore, 'Wells')) > 0) return 'Far';\n"
                     u"return 'None'",
                     {qeltARTEUpdate});
  ASSERT_OK(Enter(Mode::kUpdating));
  IFeaturePtr west;
  ASSERT_NO_FATAL_FAILURE(UpdateWaitingWestByCursor(false, west));

  ASSERT_OK(Leave(Mode::kUpdating));
  EXPECT_EQ(Stored(), "1|Westerly|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0");
}

// The first well's store waits; within a later write, after a search has written it, a listener
// stores another object of that well, fetched before the mode began, and the first object again,
// each pooled in place of the other, in either order. The refusal of the write leaves the pool
// handing out the object whose store waits, with what it left. When the first object's store does
// not wait (the third well's does, for the search to write) and the listener stores the other
// alone, the pool hands out the first again, which it held before the other's store.
TEST_P(RefusedWritesAfterSearch, HandOutTheWaitingObjectAfterARefusedWriteStoredTwoObjectsOfIt) {
  enum class Stores { kFirstLast, kOtherLast, kOtherAlone };
  for (const Mode mode : kEveryMode) {
    for (const Stores stores : {Stores::kFirstLast, Stores::kOtherLast, Stores::kOtherAlone}) {
      const char* const told[] = {"", ", the other last", ", the other alone"};
      SCOPED_TRACE(std::string(NameOf(mode)) + told[static_cast<int>(stores)]);
      const char* const name = stores == Stores::kOtherAlone ? "West" : "Westerly";
      IFeaturePtr other;
      ASSERT_OK(OpenFetchingBefore(mode, other));
      IFeaturePtr west;
      ASSERT_OK(wells_->GetFeature(1, &west));
      ASSERT_FALSE(IsSameObject(west, other));
      if (stores != Stores::kOtherAlone) {
        ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Westerly")));
        ASSERT_OK(west->Store());
      } else {
        ASSERT_OK(Rename(3, u"Farther"));
      }
      const auto listener = MakeObject<Listener>();
      ASSERT_OK(Listen(listener));
      bool busy = false;
      listener->onChange = [&] {
        if (std::exchange(busy, true)) return S_OK;  // the stores of the listener
        EXPECT_EQ(Found({0, 0, 2, 2}), name);
        RETURN_IF_FAILED(PutValueNamed(other, u"Name", Variant(u"Refused")));
        if (stores == Stores::kOtherLast) RETURN_IF_FAILED(west->Store());
        RETURN_IF_FAILED(other->Store());
        if (stores == Stores::kFirstLast) RETURN_IF_FAILED(west->Store());
        return E_ACCESSDENIED;
      };

      EXPECT_EQ(Rename(2, u"Middling"), E_ACCESSDENIED);
      listener->onChange = nullptr;
      IFeaturePtr fetched;
      ASSERT_OK(wells_->GetFeature(1, &fetched));
      EXPECT_TRUE(IsSameObject(fetched, west));
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), name);
      fetched = nullptr;
      other = nullptr;
      west = nullptr;

      LeaveExpecting(mode, std::string("1|") + name + "|1.0|1.0\n2|Middle|5.0|5.0\n3|" +
                               (stores == Stores::kOtherAlone ? "Farther" : "Far") + "|20.0|20.0");
    }
  }
}

// An update cursor is given the row whose store waits, changed again, and its write is refused: by
// a unique index of storage, in a class without rules, or by a rule that searches the class, after
// a field was added since the cursor was opened. The row goes back to what its waiting store left,
// which is written as the mode ends; the refused value would otherwise wait with it.
TEST_P(RefusedWritesAfterSearch, LeaveWhatWaitsWhenTheUpdateOfACursorIsRefusedOnAnyRoad) {
  const struct {
    const char* name;
    bool rule;  // a rule refuses, and a field is added; otherwise a unique index refuses
    const char16_t* refused;
    std::vector<Mode> modes;
  } cases[] = {
      {"unique index", false, u"Far", {Mode::kUpdating}},
      {"rule, fields changed", true, u"Refused", {std::begin(kEveryMode), std::end(kEveryMode)}},
  };
  for (const auto& [name, rule, refused, modes] : cases) {
    if (rule && GetParam() != SchemaForm::kCatalog) continue;  // rules live in the catalog
    for (const Mode mode : modes) {
      SCOPED_TRACE(std::string(name) + ", " + NameOf(mode));
      ASSERT_OK(OpenAfresh(rule ? nullptr : "CREATE UNIQUE INDEX WellNames ON Wells (Name)"));
      if (rule) {
        AddConstraintRule(ITablePtr(wells_), u"Searching",
                          u"if ($feature.Name == 'Refused') "
                          u"return Count(FeatureSetByName($datastore, 'Wells')) < 0;\nreturn true",
                          {qeltARTEUpdate});
      }
      ICursorPtr cursor;
      ASSERT_OK(
          ITablePtr(wells_)->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
      IRowPtr current;
      ASSERT_OK(cursor->NextRow(&current));
      ASSERT_TRUE(current);
      if (rule) {
        ASSERT_OK(ITablePtr(wells_)->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
      }
      ASSERT_OK(Enter(mode));
      ASSERT_OK(Rename(1, u"Westerly"));
      ASSERT_OK(Rename(2, u"Middling"));
      IFeaturePtr west;
      ASSERT_OK(wells_->GetFeature(1, &west));
      ASSERT_OK(PutValueNamed(west, u"Name", Variant(refused)));

      EXPECT_TRUE(FAILED(cursor->UpdateRow(west)));
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");
      cursor = nullptr;
      current = nullptr;
      LeaveExpecting(mode, kBothRenamed, west);
    }
  }
}

// A well's store waits, and it is then given a new name and handed to an update cursor, which
// refuses it before anything is written: the well was fetched before a field of the class was
// deleted, still carries that field and is given a value for it, and the cursor was opened since
// the field went, or, in a class with rules, before; or, in a class with rules, the cursor was
// opened before, on another well that storage has lost since; or the cursor has no current row.
// The well goes back to what its waiting store left, which the end of the mode writes; the refused
// values would otherwise wait with it, be refused again there, and take the waiting store with
// them.
TEST_P(RefusedWritesAfterSearch, LeaveWhatWaitsWhenAnUpdateCursorRefusesBeforeItWrites) {
  enum class Road {
    kGoneFieldOpenedAfter,
    kGoneFieldRuleOpenedBefore,
    kGoneRowRuleOpenedBefore,
    kNoCurrentRow
  };
  const struct {
    Road road;
    const char* name;
    HRESULT refusal;
  } roads[] = {
      {Road::kGoneFieldOpenedAfter, "gone field, cursor opened after", kErrorFieldNotFound},
      {Road::kGoneFieldRuleOpenedBefore, "gone field, rule, cursor opened before",
       kErrorFieldNotFound},
      {Road::kGoneRowRuleOpenedBefore, "gone row, rule, cursor opened before", kErrorRowNotFound},
      {Road::kNoCurrentRow, "no current row", kErrorCursorInvalidOperation},
  };
  for (const auto& [road, name, refusal] : roads) {
    const bool rule =
        road == Road::kGoneFieldRuleOpenedBefore || road == Road::kGoneRowRuleOpenedBefore;
    const bool rowGoes = road == Road::kGoneRowRuleOpenedBefore;
    const bool fieldGoes = road != Road::kNoCurrentRow;
    if (rule && GetParam() != SchemaForm::kCatalog) continue;  // rules live in the catalog
    for (const Mode mode : kEveryMode) {
      // The end of an operation here finds every well after its undo.
      if (rowGoes && mode == Mode::kOperation) continue;
      SCOPED_TRACE(std::string(name) + ", " + NameOf(mode));
      ASSERT_OK(OpenAfresh());
      const ITablePtr wells(wells_);
      ASSERT_OK(wells->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
      if (rule) AddConstraintRule(wells, u"Any", u"return true", {qeltARTEUpdate});
      IFeaturePtr west;
      ASSERT_OK(wells_->GetFeature(1, &west));
      ICursorPtr cursor;
      const auto open = [&] {
        ASSERT_OK(wells->Update(MakeQueryFilter(rowGoes ? u"OBJECTID = 2" : u"OBJECTID = 1"),
                                VARIANT_FALSE, &cursor));
        if (road == Road::kNoCurrentRow) return;
        IRowPtr current;
        ASSERT_EQ(cursor->NextRow(&current), S_OK);
      };
      if (!fieldGoes || rule) {
        ASSERT_NO_FATAL_FAILURE(open());
      }
      if (fieldGoes) {
        ASSERT_OK(wells->DeleteField(FieldNamed(ObjectOf(wells, &ITable::get_Fields), u"Depth")));
      }
      if (fieldGoes && !rule) {
        ASSERT_NO_FATAL_FAILURE(open());
      }
      if (rowGoes) {
        ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Wells WHERE OBJECTID = 2"));
      }
      ASSERT_OK(Enter(mode));
      ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Westerly")));
      ASSERT_OK(west->Store());
      ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));
      if (!rowGoes) {
        ASSERT_OK(PutValueNamed(west, u"Depth", Variant(5)));
      }

      EXPECT_EQ(cursor->UpdateRow(west), refusal);
      TakeErrorText();
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");
      cursor = nullptr;
      LeaveExpecting(mode,
                     rowGoes ? "1|Westerly|1.0|1.0\n3|Far|20.0|20.0"
                             : "1|Westerly|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0",
                     west);
    }
  }
}

// An update cursor writes the given row, whose store waits, changed again, and a listener of the
// cursor's writes then fails: the row stands as written, whatever the listener answers, in a class
// whose fields are as the cursor found them and in one with rules to which a field was added since
// the cursor was opened, which the cursor writes through a cursor of the class's fields as they
// are now. Neither the row nor the end of the mode goes back to its waiting store.
TEST_P(RefusedWritesAfterSearch, KeepWhatAnUpdateCursorWroteWhenAListenerOfItsWritesFails) {
  for (const bool fieldsChanged : {false, true}) {
    if (fieldsChanged && GetParam() != SchemaForm::kCatalog) continue;  // rules live in the catalog
    for (const Mode mode : kEveryMode) {
      SCOPED_TRACE(std::string(fieldsChanged ? "fields changed, " : "") + NameOf(mode));
      ASSERT_OK(OpenAfresh());
      const ITablePtr wells(wells_);
      if (fieldsChanged) AddConstraintRule(wells, u"Any", u"return true", {qeltARTEUpdate});
      ICursorPtr cursor;
      ASSERT_OK(wells->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
      IRowPtr current;
      ASSERT_EQ(cursor->NextRow(&current), S_OK);
      if (fieldsChanged) {
        ASSERT_OK(wells->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
      }
      ASSERT_OK(Enter(mode));
      ASSERT_OK(Rename(1, u"Westerly"));
      IFeaturePtr west;
      ASSERT_OK(wells_->GetFeature(1, &west));
      ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Stopped")));
      const auto listener = MakeObject<CursorListener>();
      ASSERT_OK(listener->ListenTo(wells));
      listener->onUpdate = [](int64_t) { return E_ACCESSDENIED; };

      EXPECT_EQ(cursor->UpdateRow(west), E_ACCESSDENIED);
      listener->onUpdate = nullptr;
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Stopped");
      cursor = nullptr;
      current = nullptr;
      LeaveExpecting(mode, "1|Stopped|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0", west);
    }
  }
}

// A listener of a well's store stores a pump, whose own listener searches the pumps, which writes
// the pump's store, and refuses it or not; the well's listener then searches the pumps, which
// writes what waits, and refuses the well's store or not. A refused store of the pump is taken
// back alone, whatever becomes of the well's, and its earlier store waits again. The refusal of
// the well's store takes back what the searches within it wrote of the pumps in its workspace, the
// pump's store that its listener let through too: the pump says again what storage holds, or what
// its earlier store left, which waits again.
TEST_P(RefusedWritesAfterSearch, TakeBackAnInnerWriteAloneOrWithTheOuterOne) {
  for (const bool elsewhere : {false, true}) {
    for (const Mode mode : {Mode::kUpdating, Mode::kSession, Mode::kOperation}) {
      for (const auto& [innerRefused, outerRefused, waited] : {std::tuple{true, false, true},
                                                               {true, true, true},
                                                               {true, true, false},
                                                               {false, true, true},
                                                               {false, true, false},
                                                               {false, false, false}}) {
        SCOPED_TRACE(std::string(elsewhere ? "another workspace, " : "same workspace, ") +
                     NameOf(mode) + (innerRefused ? ", pump refused" : ", pump kept") +
                     (outerRefused ? ", well refused" : ", well kept") +
                     (waited ? ", earlier store waits" : ""));
        workspace_.PutBackCopy();
        workspace_.Reopen();
        TempWorkspace other(GetParam());
        const TempWorkspace& home = elsewhere ? other : workspace_;
        ITablePtr pumps = MakePumps(home);
        ASSERT_TRUE(pumps);
        ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Wells", &wells_));
        ASSERT_OK(Enter(mode));
        if (mode == Mode::kUpdating) {
          ASSERT_OK(ITableUpdatePtr(pumps)->StartUpdating());
        } else if (elsewhere) {
          ASSERT_OK(other.As<IWorkspaceEdit>()->StartEditing(VARIANT_FALSE));
        }
        IRowPtr pump;
        if (waited) {
          pump = StoreRunningPump(pumps);
        } else {
          ASSERT_OK(pumps->GetRow(1, &pump));
        }

        const auto pumpListener = MakeObject<Listener>();
        ASSERT_OK(Listen(pumps, pumpListener));
        pumpListener->onChange = [&] {
          ICursorPtr cursor;
          RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
          return innerRefused ? E_ACCESSDENIED : S_OK;
        };
        const auto wellListener = MakeObject<Listener>();
        ASSERT_OK(Listen(wellListener));
        HRESULT pumpStored = S_OK;
        wellListener->onChange = [&] {
          pumpStored = PutValueNamed(pump, u"Name", Variant(u"Broken"));
          if (SUCCEEDED(pumpStored)) pumpStored = pump->Store();
          ICursorPtr cursor;
          RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
          return outerRefused ? E_ACCESSDENIED : S_OK;
        };

        EXPECT_EQ(SUCCEEDED(Rename(1, u"Westerly")), !outerRefused);
        EXPECT_EQ(SUCCEEDED(pumpStored), !innerRefused);
        wellListener->onChange = pumpListener->onChange = nullptr;
        const bool takenBack = innerRefused || (outerRefused && !elsewhere);
        // A refused store of a pump that waited for none leaves it the values given, for its
        // caller.
        if (!innerRefused || waited) {
          EXPECT_EQ(ToUtf8(TextOf(ValueNamed(pump, u"Name"))), !takenBack ? "Broken"
                                                               : waited   ? "Running"
                                                                          : "Idle");
        }

        if (mode != Mode::kUpdating && elsewhere) {
          ASSERT_OK(other.As<IWorkspaceEdit>()->StopEditing(VARIANT_TRUE));
        }
        const std::string wells = std::string(outerRefused ? "1|West" : "1|Westerly") +
                                  "|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0";
        LeaveExpecting(mode, home, wells.c_str(), pump, pumps,
                       !takenBack ? "1|Broken"
                       : waited   ? "1|Running"
                                  : "1|Idle");
      }
    }
  }
}

// A listener of a well's store stores a second pump, whose store waited for no write, and refuses
// the store after a search that writes what waits: of the pumps, before the pump's store or after
// it, or of the wells alone, which never writes the pumps. The refusal takes the pump's store back
// with the rest, in every class of the workspace: the pump and its fetch say what storage holds,
// and no later store of it writes the refused values. A pump whose earlier store waits, stored
// again within the write, goes back to what that store left; so does a pump that an update cursor
// wrote or deleted, in update mode within the caller's transaction or not too, after the wells'
// search or without one, the cursor opened within the write or before it, with a pump waiting that
// its search writes or none. Without a search nothing was written, and the listener's store stays,
// as the refusal of a write leaves what its listeners did.
TEST_P(RefusedWritesAfterSearch, LeaveTheRowsFirstStoredWithinARefusedWriteAsStorageHoldsThem) {
  const struct {
    const char* name;
    bool pumpsBefore = false;    // the pumps are searched before the pump's store
    bool pumpsAfter = false;     // and after it
    bool wells = false;          // the wells are searched
    bool again = false;          // the pump whose store waits is stored again within the write
    bool byCursor = false;       // an update cursor writes the pump
    bool deletes = false;        // and deletes it, rather than storing it
    bool openedBefore = false;   // the cursor is opened before the write
    bool flushedBefore = false;  // the pumps are searched before the write: none waits within it
  } cases[] = {
      {"pumps searched before", true},
      {"pumps searched after", false, true},
      {"wells searched", false, false, true},
      {"pumps searched after, a waiting pump stored again", false, true, false, true},
      {"nothing searched"},
      {"wells searched, then the pump written by an update cursor", false, false, true, false,
       true},
      {"wells searched, then the pump deleted by an update cursor", false, false, true, false, true,
       true},
      {"the pump written by an update cursor", false, false, false, false, true},
      {"the pump deleted by an update cursor", false, false, false, false, true, true},
      {"the pump written by an update cursor, no pump waiting", false, false, false, false, true,
       false, false, true},
      {"the pump deleted by an update cursor, no pump waiting", false, false, false, false, true,
       true, false, true},
      {"the pump written by an update cursor opened before", false, false, false, false, true,
       false, true},
      {"the pump deleted by an update cursor opened before", false, false, false, false, true, true,
       true},
  };
  for (const auto& [name, pumpsBefore, pumpsAfter, wells, again, byCursor, deletes, openedBefore,
                    flushedBefore] : cases) {
    for (const auto& [mode, inTransaction] : {std::pair{Mode::kUpdating, false},
                                              {Mode::kUpdating, true},
                                              {Mode::kSession, false},
                                              {Mode::kOperation, false}}) {
      SCOPED_TRACE(std::string(name) + ", " + NameOf(mode) +
                   (inTransaction ? ", in the caller's transaction" : ""));
      ITablePtr pumps;
      ASSERT_OK(OpenWithPumps(mode, pumps, 2, nullptr, inTransaction));
      const ITransactionsPtr transactions = workspace_.As<ITransactions>();
      ASSERT_OK(Rename(2, u"Middling"));
      IRowPtr pump = StoreRunningPump(pumps);
      IRowPtr second;
      ASSERT_OK(pumps->GetRow(2, &second));
      const auto searchPumps = [&] {
        ICursorPtr cursor;
        return pumps->Search(nullptr, VARIANT_FALSE, &cursor);
      };
      if (flushedBefore) {
        ASSERT_OK(searchPumps());
      }
      ICursorPtr cursor;
      if (openedBefore) {
        ASSERT_OK(pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
      }
      const auto listener = MakeObject<Listener>();
      ASSERT_OK(Listen(listener));
      listener->onChange = [&] {
        if (byCursor) {
          if (wells) {
            EXPECT_EQ(Found({0, 0, 100, 100}), "Refused Middling Far");
          }
          if (!openedBefore) {
            RETURN_IF_FAILED(
                pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
          }
          IRowPtr current;
          RETURN_IF_FAILED(cursor->NextRow(&current));
          if (deletes) {
            RETURN_IF_FAILED(cursor->DeleteRow());
          } else {
            RETURN_IF_FAILED(PutValueNamed(second, u"Name", Variant(u"Broken")));
            RETURN_IF_FAILED(cursor->UpdateRow(second));
          }
          EXPECT_EQ(FlagOf(IRowBufferStatePtr(second), &IRowBufferState::get_IsDeleted), deletes);
          return E_ACCESSDENIED;
        }
        if (pumpsBefore) RETURN_IF_FAILED(searchPumps());
        RETURN_IF_FAILED(PutValueNamed(second, u"Name", Variant(u"Broken")));
        RETURN_IF_FAILED(second->Store());
        if (again) {
          RETURN_IF_FAILED(PutValueNamed(pump, u"Name", Variant(u"Stopped")));
          RETURN_IF_FAILED(pump->Store());
        }
        if (pumpsAfter) RETURN_IF_FAILED(searchPumps());
        if (wells) {
          EXPECT_EQ(Found({0, 0, 100, 100}), "Refused Middling Far");
        }
        return E_ACCESSDENIED;
      };

      EXPECT_EQ(Rename(1, u"Refused"), E_ACCESSDENIED);
      listener->onChange = nullptr;
      cursor = nullptr;
      const bool kept = !pumpsBefore && !pumpsAfter && !wells && !byCursor;
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(pump, u"Name"))), "Running");
      // In update mode, a search of the pumps before the write has stored the first pump, which
      // another connection sees outside the caller's transaction.
      ExpectSecondPump(
          pumps, second, kept ? "Broken" : "Idle", kept,
          (flushedBefore || openedBefore) && mode == Mode::kUpdating && !inTransaction);

      second = nullptr;
      LeaveExpecting(mode, workspace_, "1|West|1.0|1.0\n2|Middling|5.0|5.0\n3|Far|20.0|20.0", pump,
                     pumps, kept ? "1|Running\n2|Broken" : "1|Running\n2|Idle",
                     inTransaction ? transactions : nullptr);
    }
  }
}

// In update mode of the wells alone, a listener of a well's store renames the second pump, of a
// class outside the mode, and writes or deletes it, which storage does at once, on each road a
// caller has, a statement of its own too, and then refuses: nothing had begun the write's step,
// and the pump's write begins it, so that the refusal takes the write back, within the caller's
// transaction or not. The pump, which no class holds, says what storage holds again, but for the
// change that it was not told storage has, which it keeps: its next store writes what it says.
TEST_P(RefusedWritesAfterSearch, TakeBackWhatAListenerWroteAtOnceInAClassOutsideTheModes) {
  const struct {
    const char* name;
    std::function<HRESULT(ITable*, IRow*)> write;
    bool renamesPump = true;  // the pump is renamed first, and its new name written
    bool told = false;        // the write tells the pump that storage has its change
  } roads[] = {
      {"store", [](ITable*, IRow* pump) { return pump->Store(); }, true, true},
      {"written row",
       [](ITable* pumps, IRow* pump) { return ITableWritePtr(pumps)->WriteRow(pump); }},
      {"written rows",
       [](ITable* pumps, IRow* pump) {
         return ITableWritePtr(pumps)->WriteRows(MakeSet(std::vector{IRowPtr(pump)}));
       },
       true, true},
      {"removed row",
       [](ITable* pumps, IRow* pump) { return ITableWritePtr(pumps)->RemoveRow(pump); }},
      {"removed rows",
       [](ITable* pumps, IRow* pump) {
         return ITableWritePtr(pumps)->RemoveRows(MakeSet(std::vector{IRowPtr(pump)}));
       }},
      {"update cursor",
       [](ITable* pumps, IRow* pump) {
         ICursorPtr cursor;
         RETURN_IF_FAILED(pumps->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
         IRowPtr current;
         RETURN_IF_FAILED(cursor->NextRow(&current));
         return cursor->UpdateRow(pump);
       },
       true, true},
      {"statement",
       [this](ITable*, IRow*) {
         return workspace_->ExecuteSQL(u"UPDATE Pumps SET Name = 'Broken' WHERE OBJECTID = 2");
       },
       false},
  };
  for (const auto& [name, write, renamesPump, told] : roads) {
    for (const bool inTransaction : {false, true}) {
      SCOPED_TRACE(std::string(name) + (inTransaction ? ", in the caller's transaction" : ""));
      ITablePtr pumps;
      IRowPtr pump;
      ASSERT_OK(OpenAtTheSecondPumpOutside(pumps, pump, inTransaction));
      const ITransactionsPtr transactions = workspace_.As<ITransactions>();
      const auto listener = MakeObject<Listener>();
      ASSERT_OK(Listen(listener));
      listener->onChange = [&]() -> HRESULT {
        if (renamesPump) RETURN_IF_FAILED(PutValueNamed(pump, u"Name", Variant(u"Broken")));
        RETURN_IF_FAILED(write(pumps, pump));
        return E_ACCESSDENIED;
      };
      EXPECT_EQ(Rename(1, u"Refused"), E_ACCESSDENIED);
      TakeErrorText();
      listener->onChange = nullptr;
      IRowPtr fetched;
      ASSERT_OK(pumps->GetRow(2, &fetched));
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "Idle");
      const bool keeps = renamesPump && !told;
      const std::string now = keeps ? "Broken" : "Idle";
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(pump, u"Name"))), now);
      EXPECT_EQ(FlagOf(IRowChangeStatePtr(pump), &IRowChangeState::get_HasChanges), keeps);
      EXPECT_FALSE(FlagOf(IRowBufferStatePtr(pump), &IRowBufferState::get_IsDeleted));
      EXPECT_OK(pump->Store());
      fetched = pump = nullptr;
      EXPECT_OK(Leave(Mode::kUpdating));
      if (inTransaction) {
        EXPECT_OK(transactions->CommitTransaction());
      }
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Idle\n2|" + now);
      EXPECT_EQ(Stored(), kAsBefore);
      Close(pumps);
    }
  }
}

// In update mode of the wells alone, a listener of a well's store deletes the second pump, of a
// class outside the mode, which storage deletes at once and whose cursor's listener then fails, so
// that the pump's deletion fails though storage holds it. Where the first listener answers that
// failure, the well's store is refused, and its step takes the deletion back, a search of the
// wells made before the deletion or not: the pump says it is there, and its store answers success.
// Where the listener lets the failure pass, the store and the deletion stand, and the pump says it
// is deleted. Within the caller's transaction or not.
TEST_P(RefusedWritesAfterSearch, HaveARowThatAListenerDeletedAtOnceSayWhatStorageHolds) {
  for (const bool inTransaction : {false, true}) {
    for (const bool searched : {false, true}) {
      for (const bool passed : {true, false}) {
        SCOPED_TRACE(std::string(passed ? "failure passed on" : "failure let pass") +
                     (searched ? ", searched first" : "") +
                     (inTransaction ? ", in the caller's transaction" : ""));
        ITablePtr pumps;
        IRowPtr pump;
        ASSERT_OK(OpenAtTheSecondPumpOutside(pumps, pump, inTransaction));
        const ITransactionsPtr transactions = workspace_.As<ITransactions>();
        const auto pumpsListener = MakeObject<CursorListener>();
        ASSERT_OK(pumpsListener->ListenTo(pumps));
        pumpsListener->onDelete = [](int64_t) { return E_ACCESSDENIED; };
        const auto listener = MakeObject<Listener>();
        ASSERT_OK(Listen(listener));
        listener->onChange = [&]() -> HRESULT {
          if (searched) {
            EXPECT_EQ(Found({0, 0, 100, 100}), "Refused Middle Far");
          }
          const HRESULT deleted = pump->Delete();
          EXPECT_EQ(deleted, E_ACCESSDENIED);
          return passed ? deleted : S_OK;
        };
        EXPECT_EQ(Rename(1, u"Refused"), passed ? E_ACCESSDENIED : S_OK);
        TakeErrorText();
        listener->onChange = nullptr;
        pumpsListener->onDelete = nullptr;
        EXPECT_EQ(FlagOf(IRowBufferStatePtr(pump), &IRowBufferState::get_IsDeleted), !passed);
        EXPECT_EQ(pump->Store(), passed ? S_OK : kErrorObjectIsDeleted);
        TakeErrorText();
        pump = nullptr;
        EXPECT_OK(Leave(Mode::kUpdating));
        if (inTransaction) {
          EXPECT_OK(transactions->CommitTransaction());
        }
        EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"),
                  passed ? "1|Idle\n2|Idle" : "1|Idle");
        Close(pumps);
      }
    }
  }
}

// A listener of a write stores a pump, makes another, and searches the pumps, which writes the
// store, and then refuses the write: the pump is as storage held it, and the one made is in no
// storage, whichever way the wells are written or deleted, in every mode, and in update mode within
// the caller's transaction too. The class of the wells has no relationships, which a deletion's
// search would look for.
TEST_P(RefusedWritesAfterSearch, TakeBackWhatAListenerStoredInAnotherClassOnEveryRoad) {
  struct Road {
    const char* name;
    std::function<HRESULT()> Listener::*refuses;
    std::function<HRESULT(IFeatureClass*, IFeature*)> write;
  };
  const auto renamed = [](IFeature* west) {
    return PutValueNamed(west, u"Name", Variant(u"Refused"));
  };
  const auto writeRow = [&](IFeatureClass* wells, IFeature* west) {
    RETURN_IF_FAILED(renamed(west));
    return ITableWritePtr(wells)->WriteRow(west);
  };
  const auto writeRows = [&](IFeatureClass* wells, IFeature* west) {
    RETURN_IF_FAILED(renamed(west));
    return ITableWritePtr(wells)->WriteRows(WestAndFar(wells, west));
  };
  const Road roads[] = {
      {"move", &Listener::onChange,
       [](IFeatureClass* wells, IFeature* west) {
         return IFeatureSetEditPtr(west)->MoveSet(WestAndFar(wells, west), MakeLine(10, 20));
       }},
      {"changed rows", &Listener::onChange,
       [&](IFeatureClass* wells, IFeature* west) {
         RETURN_IF_FAILED(renamed(west));
         return ITableWrite2Ptr(wells)->WriteChangedRows(MakeSet(std::vector{IRowPtr(west)}));
       }},
      {"store", &Listener::onChange,
       [&](IFeatureClass*, IFeature* west) {
         RETURN_IF_FAILED(renamed(west));
         return west->Store();
       }},
      {"write, refused before", &Listener::onWriting, writeRow},
      {"write, refused after", &Listener::onWritten, writeRow},
      {"written rows, refused after", &Listener::onWritten, writeRows},
      {"deletion", &Listener::onDelete,
       [](IFeatureClass*, IFeature* west) { return west->Delete(); }},
      {"deletion of a set", &Listener::onDelete,
       [](IFeatureClass* wells, IFeature* west) {
         return IRowSetDeletePtr(west)->DeleteSet(WestAndFar(wells, west));
       }},
  };
  for (const Road& road : roads) {
    for (const bool inTransaction : {false, true}) {
      for (const Mode mode : kEveryMode) {
        if (inTransaction && mode != Mode::kUpdating) continue;
        SCOPED_TRACE(std::string(road.name) + ", " + NameOf(mode) +
                     (inTransaction ? ", in the caller's transaction" : ""));
        ASSERT_OK(OpenAfresh());
        ITablePtr pumps = MakePumps(workspace_);
        ASSERT_TRUE(pumps);
        InsertRow(pumps, {{u"Name", Variant(u"Idle")}});
        const ITransactionsPtr transactions = workspace_.As<ITransactions>();
        if (inTransaction) {
          ASSERT_OK(transactions->StartTransaction());
        }
        ASSERT_OK(Enter(mode));
        if (mode == Mode::kUpdating) {
          ASSERT_OK(ITableUpdatePtr(pumps)->StartUpdating());
        }
        ASSERT_OK(Rename(1, u"Westerly"));
        ASSERT_OK(Rename(2, u"Middling"));
        IRowPtr pump = StoreRunningPump(pumps);
        IRowPtr second, made;
        ASSERT_OK(pumps->GetRow(2, &second));
        const auto listener = MakeObject<Listener>();
        ASSERT_OK(Listen(listener));
        bool heard = false;
        (*listener).*road.refuses = [&]() -> HRESULT {
          if (std::exchange(heard, true)) return S_OK;  // the second row of a set
          RETURN_IF_FAILED(PutValueNamed(second, u"Name", Variant(u"Broken")));
          RETURN_IF_FAILED(second->Store());
          RETURN_IF_FAILED(pumps->CreateRow(&made));
          ICursorPtr cursor;
          RETURN_IF_FAILED(pumps->Search(nullptr, VARIANT_FALSE, &cursor));
          return E_ACCESSDENIED;
        };
        IFeaturePtr west;
        ASSERT_OK(wells_->GetFeature(1, &west));

        EXPECT_TRUE(FAILED(road.write(wells_, west)));
        TakeErrorText();
        (*listener).*road.refuses = nullptr;
        EXPECT_TRUE(heard);
        EXPECT_EQ(ToUtf8(TextOf(ValueNamed(second, u"Name"))), "Idle");
        EXPECT_FALSE(FlagOf(IRowChangeStatePtr(second), &IRowChangeState::get_HasChanges));
        IRowPtr fetched;
        ASSERT_OK(pumps->GetRow(2, &fetched));
        EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "Idle");
        // The row made within the write is in no storage.
        ASSERT_TRUE(made);
        EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
        TakeErrorText();

        if (mode == Mode::kUpdating) {
          ASSERT_OK(ITableUpdatePtr(pumps)->StopUpdating());
        }
        fetched = second = made = nullptr;
        EXPECT_OK(Leave(mode));
        if (inTransaction) {
          EXPECT_OK(transactions->CommitTransaction());
        }
        EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Running\n2|Idle");
        EXPECT_EQ(Stored(), kBothRenamed);
        Close(west, pump, pumps);
      }
    }
  }
}

// A write of a set of wells fills the list of changed wells, whose flush the write begins itself;
// a listener that hears of the flush before it writes stores a pump, and storage then refuses a
// well of the set. The refusal takes the pump's store back with the write: the pump, and its
// fetch, say what storage holds, and no later store of it writes the refused name. Only the rows
// of the set are left to the write, which puts them back to what their waiting stores left.
TEST_P(RefusedWritesAfterSearch, TakeBackWhatAListenerStoredWhileAWriteFlushedItsOwnRows) {
  for (const Mode mode : {Mode::kUpdating, Mode::kSession, Mode::kOperation}) {
    SCOPED_TRACE(NameOf(mode));
    ITablePtr pumps;
    ASSERT_OK(OpenWithPumps(mode, pumps, 2,
                            "CREATE TRIGGER RefuseName BEFORE UPDATE ON Wells WHEN NEW.Name = "
                            "'Refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    IRowPtr pump;
    ASSERT_OK(pumps->GetRow(2, &pump));
    IFeaturePtr west;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Westerly")));
    // The list is one short of its batch.
    for (size_t i = 0; i + 1 < PendingChanges::kBatchRows; ++i) {
      ASSERT_OK(west->Store());
    }
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT pumpStored = E_FAIL;
    bool heard = false;
    listener->onBeforeAccess = [&] {
      if (std::exchange(heard, true)) return;
      pumpStored = PutValueNamed(pump, u"Name", Variant(u"Broken"));
      if (SUCCEEDED(pumpStored)) pumpStored = pump->Store();
    };
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));

    EXPECT_TRUE(
        FAILED(ITableWrite2Ptr(wells_)->WriteChangedRows(MakeSet(std::vector{IRowPtr(west)}))));
    listener->onBeforeAccess = nullptr;
    EXPECT_OK(pumpStored);
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");
    ExpectSecondPump(pumps, pump, "Idle", false);

    west = nullptr;
    LeaveExpecting(mode, workspace_, "1|Westerly|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0", pump,
                   pumps, "1|Idle\n2|Idle");
  }
}

// A listener of a well's store deletes a pump and inserts a new one through a buffering cursor, and
// a search writes both; the well's store is then refused, which takes both back. The pump deleted
// is in storage again and no longer says it is deleted, and can be stored; the new one is in no
// storage, and no fetch finds it.
TEST_P(RefusedWritesAfterSearch, LeaveTheRowsThatARefusedWriteDropsAsStorageHoldsThem) {
  for (const Mode mode : kEveryMode) {
    SCOPED_TRACE(NameOf(mode));
    ITablePtr pumps;
    ASSERT_OK(OpenWithPumps(mode, pumps));
    IRowPtr pump;
    ASSERT_OK(pumps->GetRow(1, &pump));
    Variant created;
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    listener->onChange = [&] {
      RETURN_IF_FAILED(pump->Delete());
      ICursorPtr inserts;
      RETURN_IF_FAILED(pumps->Insert(VARIANT_TRUE, &inserts));
      IRowBufferPtr buffer;
      RETURN_IF_FAILED(pumps->CreateRowBuffer(&buffer));
      RETURN_IF_FAILED(PutValueNamed(IRowPtr(buffer), u"Name", Variant(u"New")));
      RETURN_IF_FAILED(inserts->InsertRow(buffer, &created));
      RETURN_IF_FAILED(inserts->Flush());
      EXPECT_EQ(CountRows(pumps), 1);  // the search writes both
      return E_ACCESSDENIED;
    };

    EXPECT_EQ(Rename(1, u"Westerly"), E_ACCESSDENIED);
    listener->onChange = nullptr;
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Idle");
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(pump), &IRowBufferState::get_IsDeleted));
    IRowPtr fetched;
    EXPECT_OK(pumps->GetRow(1, &fetched));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "Idle");
    ASSERT_FALSE(created.IsEmpty());
    fetched = nullptr;
    EXPECT_EQ(pumps->GetRow(created.AsInt64(), &fetched), kErrorRowNotFound);
    ASSERT_OK(PutValueNamed(pump, u"Name", Variant(u"Fixed")));
    EXPECT_OK(pump->Store());

    LeaveExpecting(mode, workspace_, kAsBefore, pump, pumps, "1|Fixed");
  }
}

// A pump's store waits; a listener of a well's store deletes the pump, a search writes the
// deletion, and the well's store is refused. The pump is in storage again, not deleted, and holds
// what its waiting store left, which the end of the mode writes: the deletion took back no store of
// it.
TEST_P(RefusedWritesAfterSearch, LeaveTheWaitingStoreOfARowThatARefusedWriteDeleted) {
  for (const Mode mode : kEveryMode) {
    SCOPED_TRACE(NameOf(mode));
    ITablePtr pumps;
    ASSERT_OK(OpenWithPumps(mode, pumps));
    IRowPtr pump = StoreRunningPump(pumps);
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    listener->onChange = [&] {
      RETURN_IF_FAILED(pump->Delete());
      EXPECT_EQ(CountRows(pumps), 0);  // the search writes the deletion
      return E_ACCESSDENIED;
    };

    EXPECT_EQ(Rename(1, u"Westerly"), E_ACCESSDENIED);
    listener->onChange = nullptr;
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(pump), &IRowBufferState::get_IsDeleted));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(pump, u"Name"))), "Running");

    LeaveExpecting(mode, workspace_, kAsBefore, pump, pumps);
  }
}

// A listener of a well's store makes a pump, which is inserted at once, before or after a search
// has written what waits, and stores it, which a search of the pumps writes; the well's store is
// then refused, which takes the pump out of storage again. The pump says so: its store is refused,
// as that of a deleted row, and no fetch or end of the mode brings it back.
TEST_P(RefusedWritesAfterSearch, RefuseTheStoreOfARowMadeWithinARefusedWrite) {
  for (const bool searchedFirst : {true, false}) {
    for (const Mode mode : {Mode::kUpdating, Mode::kSession}) {
      SCOPED_TRACE(std::string(NameOf(mode)) + (searchedFirst ? ", searched first" : ""));
      workspace_.PutBackCopy();
      workspace_.Reopen();
      ITablePtr pumps = MakePumps(workspace_);
      ASSERT_TRUE(pumps);
      ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Wells", &wells_));
      ASSERT_OK(Enter(mode));
      if (mode == Mode::kUpdating) {
        ASSERT_OK(ITableUpdatePtr(pumps)->StartUpdating());
      }
      IRowPtr made;
      const auto listener = MakeObject<Listener>();
      ASSERT_OK(Listen(listener));
      listener->onChange = [&] {
        if (searchedFirst) {
          EXPECT_EQ(Found({0, 0, 2, 2}), "Westerly");  // the search writes the well being written
        }
        RETURN_IF_FAILED(pumps->CreateRow(&made));
        RETURN_IF_FAILED(PutValueNamed(made, u"Name", Variant(u"Made")));
        RETURN_IF_FAILED(made->Store());
        EXPECT_EQ(CountRows(pumps), 2);  // the search writes the store
        return E_ACCESSDENIED;
      };

      EXPECT_EQ(Rename(1, u"Westerly"), E_ACCESSDENIED);
      listener->onChange = nullptr;
      ASSERT_TRUE(made);
      const int64_t id = ValueOf(made, &IRow::get_OID, -1);
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Idle");
      IRowPtr fetched;
      EXPECT_EQ(pumps->GetRow(id, &fetched), kErrorRowNotFound);
      ASSERT_OK(PutValueNamed(made, u"Name", Variant(u"Made again")));
      EXPECT_EQ(made->Store(), kErrorObjectIsDeleted);
      TakeErrorText();

      IRowPtr pump;
      LeaveExpecting(mode, workspace_, "1|West|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0", pump,
                     pumps, "1|Idle");
      made = nullptr;
    }
  }
}

// A listener of a well's write, which is then refused, stops or flushes the updates of the pumps in
// the same workspace, or of the wells themselves, whose row being written waits from an earlier
// store. The pumps' call stands before its search has written what waits, whatever becomes of the
// well's write; after it, when the refusal would take it back, it is refused, and the pump's store
// waits until the pumps stop updating. The wells' call would write the values being refused, and is
// refused before the search too, on the store's road and on the write's, and in a session.
TEST_P(RefusedWritesAfterSearch, KeepAFlushOrAStopThatAListenerAskedForOrRefuseIt) {
  const struct {
    const char* name;
    HRESULT (ITableUpdate::*call)();
  } calls[] = {{"stop", &ITableUpdate::StopUpdating}, {"flush", &ITableUpdate::FlushUpdates}};
  for (const auto& [name, call] : calls) {
    for (const bool ofWells : {false, true}) {
      for (const bool searchFirst : {false, true}) {
        for (const bool afterWrite : {false, true}) {
          for (const Mode mode : {Mode::kUpdating, Mode::kSession}) {
            // The pumps are updated alongside; in a session, only the edited wells' flush is asked.
            if (mode == Mode::kSession && (!ofWells || call != &ITableUpdate::FlushUpdates)) {
              continue;
            }
            SCOPED_TRACE(std::string(name) + (ofWells ? " of the wells" : " of the pumps") +
                         (searchFirst ? " after the search" : " before the search") +
                         (afterWrite ? ", after the write, " : ", before the store, ") +
                         NameOf(mode));
            ASSERT_OK(OpenAfresh());
            ITablePtr pumps = MakePumps(workspace_);
            ASSERT_TRUE(pumps);
            ASSERT_OK(Enter(mode));
            ASSERT_OK(Rename(1, u"Westerly"));
            ASSERT_OK(Rename(2, u"Middling"));
            const ITableUpdatePtr pumpUpdates(pumps);
            if (mode == Mode::kUpdating) {
              ASSERT_OK(pumpUpdates->StartUpdating());
            }
            IRowPtr pump = StoreRunningPump(pumps);
            const ITableUpdatePtr updates = ofWells ? ITableUpdatePtr(wells_) : pumpUpdates;

            const auto listener = MakeObject<Listener>();
            ASSERT_OK(Listen(listener));
            HRESULT called = S_OK;
            (afterWrite ? listener->onWritten : listener->onChange) = [&] {
              if (!searchFirst) called = (updates->*call)();
              EXPECT_NE(Found({0, 0, 100, 100}), "");
              if (searchFirst) called = (updates->*call)();
              return E_ACCESSDENIED;
            };
            IFeaturePtr west;
            ASSERT_OK(wells_->GetFeature(1, &west));
            ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));
            EXPECT_TRUE(
                FAILED(afterWrite ? ITableWritePtr(wells_)->WriteRow(west) : west->Store()));
            listener->onChange = listener->onWritten = nullptr;
            EXPECT_EQ(ToUtf8(TextOf(ValueNamed(west, u"Name"))), "Westerly");

            const bool stands = !searchFirst && !ofWells;
            if (mode == Mode::kUpdating) {
              EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"),
                        stands ? "1|Running" : "1|Idle");
            }
            EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 1"), "West");
            if (stands) {
              EXPECT_OK(called);
            } else {
              EXPECT_EQ(called, kErrorWithinRefusableWrite);
            }
            if (mode == Mode::kUpdating) {
              EXPECT_EQ(FlagOf(updates, &ITableUpdate::IsBeingUpdated),
                        !stands || call == &ITableUpdate::FlushUpdates);
            }
            west = nullptr;
            LeaveExpecting(mode, workspace_, kBothRenamed, pump, pumps);
          }
        }
      }
    }
  }
  // A pump stored within the write: a flush or a stop of the pumps made then would keep that store
  // whatever becomes of the write, and is refused.
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(std::string(name) + " of the pumps, stored within the write");
    ASSERT_OK(OpenAfresh());
    ITablePtr pumps = MakePumps(workspace_);
    ASSERT_TRUE(pumps);
    ASSERT_OK(Enter(Mode::kUpdating));
    const ITableUpdatePtr pumpUpdates(pumps);
    ASSERT_OK(pumpUpdates->StartUpdating());
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    IRowPtr pump;
    HRESULT called = S_OK;
    listener->onChange = [&] {
      pump = StoreRunningPump(pumps);
      called = (pumpUpdates->*call)();
      return E_ACCESSDENIED;
    };
    EXPECT_TRUE(FAILED(Rename(1, u"Refused")));
    listener->onChange = nullptr;
    EXPECT_EQ(called, kErrorWithinRefusableWrite);
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Idle");
    EXPECT_OK(pumpUpdates->StopUpdating());
    LeaveExpecting(Mode::kUpdating, kAsBefore, pump, pumps);
  }
}

// A listener of a well's write flushes the pumps' updates, as it may before any search, and a
// listener of the pumps' flush stores another well meanwhile; the well's listener then searches the
// wells, and refuses the write. The rows queued within the write before the flush are still its
// own, and are taken back with the store made within the flush.
TEST_P(RefusedWritesAfterSearch, TakeBackTheRowsQueuedBeforeAFlushThatAListenerAskedFor) {
  ASSERT_OK(OpenAfresh());
  ITablePtr pumps = MakePumps(workspace_);
  ASSERT_TRUE(pumps);
  ASSERT_OK(Enter(Mode::kUpdating));
  ASSERT_OK(Rename(2, u"Middling"));
  const ITableUpdatePtr pumpUpdates(pumps);
  ASSERT_OK(pumpUpdates->StartUpdating());
  const auto pumpListener = MakeObject<Listener>();
  ASSERT_OK(Listen(pumps, pumpListener));
  bool storeWithin = true;
  pumpListener->onBeforeAccess = [&] {
    if (std::exchange(storeWithin, false)) {
      EXPECT_OK(Rename(3, u"Farther"));
    }
  };
  const auto listener = MakeObject<Listener>();
  ASSERT_OK(Listen(listener));
  bool heard = false;
  listener->onWritten = [&] {
    if (std::exchange(heard, true)) return S_OK;  // the store within the flush
    EXPECT_OK(pumpUpdates->FlushUpdates());
    EXPECT_EQ(Found({0, 0, 100, 100}), "Refused Middling Farther");
    return E_ACCESSDENIED;
  };
  IFeaturePtr fetched;
  ASSERT_OK(wells_->GetFeature(1, &fetched));
  IRowPtr west(fetched);
  fetched = nullptr;
  ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Refused")));

  EXPECT_EQ(ITableWritePtr(wells_)->WriteRow(west), E_ACCESSDENIED);
  EXPECT_FALSE(storeWithin);
  listener->onWritten = nullptr;
  pumpListener->onBeforeAccess = nullptr;

  ASSERT_OK(pumpUpdates->StopUpdating());
  LeaveExpecting(Mode::kUpdating, workspace_, "1|West|1.0|1.0\n2|Middling|5.0|5.0\n3|Far|20.0|20.0",
                 west, pumps, "1|Idle");
}

// A listener of a well's write flushes the pumps' updates, as it may before any search, and a
// listener of the pumps' flush stores another pump meanwhile, which the same flush writes; the
// well's listener then searches the wells, which writes the store of another well that waits, and
// refuses the write. The flush stands, the pump's store
// with it: the pump says what storage holds, and waits for nothing.
TEST_P(RefusedWritesAfterSearch, KeepWhatAFlushThatAListenerAskedForWroteOfAStoreWithinIt) {
  ASSERT_OK(OpenAfresh());
  ITablePtr pumps = MakePumps(workspace_);
  ASSERT_TRUE(pumps);
  InsertRow(pumps, {{u"Name", Variant(u"Idle")}});
  ASSERT_OK(Enter(Mode::kUpdating));
  ASSERT_OK(Rename(2, u"Middling"));
  const ITableUpdatePtr pumpUpdates(pumps);
  ASSERT_OK(pumpUpdates->StartUpdating());
  IRowPtr pump = StoreRunningPump(pumps);
  IRowPtr second;
  ASSERT_OK(pumps->GetRow(2, &second));
  const auto pumpListener = MakeObject<CursorListener>();
  ASSERT_OK(pumpListener->ListenTo(pumps));
  bool storeWithin = true;
  pumpListener->onUpdate = [&](int64_t) {
    if (!std::exchange(storeWithin, false)) return S_OK;
    RETURN_IF_FAILED(PutValueNamed(second, u"Name", Variant(u"Broken")));
    return second->Store();
  };
  const auto listener = MakeObject<Listener>();
  ASSERT_OK(Listen(listener));
  listener->onChange = [&] {
    EXPECT_OK(pumpUpdates->FlushUpdates());
    EXPECT_EQ(Found({0, 0, 100, 100}), "Refused Middling Far");
    return E_ACCESSDENIED;
  };

  EXPECT_EQ(Rename(1, u"Refused"), E_ACCESSDENIED);
  listener->onChange = nullptr;
  pumpListener->onUpdate = nullptr;
  EXPECT_FALSE(storeWithin);
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Running\n2|Broken");
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(second, u"Name"))), "Broken");
  EXPECT_FALSE(FlagOf(IRowChangeStatePtr(second), &IRowChangeState::get_HasChanges));
  IRowPtr fetched;
  ASSERT_OK(pumps->GetRow(2, &fetched));
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "Broken");

  ASSERT_OK(pumpUpdates->StopUpdating());
  fetched = second = nullptr;
  LeaveExpecting(Mode::kUpdating, workspace_, "1|West|1.0|1.0\n2|Middling|5.0|5.0\n3|Far|20.0|20.0",
                 pump, pumps, "1|Running\n2|Broken");
}

// In update mode the step of a write whose listener searches lies within the batch of deferred
// writes, which holds the file's write lock: nothing is committed before the step, and another
// connection reads the file as it was before the write and can write nothing meanwhile. A kept
// write is stored as it returns, with the batch, so that no later loss of the batch takes it back;
// a refused one ends the batch that its step began, which then holds nothing, and leaves the file
// free for other connections to write while the mode goes on.
TEST_P(RefusedWritesAfterSearch, HoldTheBatchOfUpdateModeOverTheStepOfAWriteAndStoreAKeptOne) {
  const std::string before = "1|West\n2|Middling\n3|Far";
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "kept");
    ASSERT_OK(OpenAfresh());
    ASSERT_OK(Enter(Mode::kUpdating));
    ASSERT_OK(Rename(2, u"Middling"));
    // Written, outside any write.
    EXPECT_EQ(Found({4, 4, 6, 6}), "Middling");
    ASSERT_OK(Rename(3, u"Farther"));
    const auto committed = [&] {
      return workspace_.PlainSql("SELECT OBJECTID, Name FROM Wells ORDER BY OBJECTID");
    };
    const auto otherWrites = [&] {
      try {
        workspace_.PlainSql("UPDATE Wells SET Name = 'Other' WHERE OBJECTID = 3");
        return true;
      } catch (const std::runtime_error&) {
        return false;
      }
    };

    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    listener->onChange = [&] {
      EXPECT_EQ(Found({0, 0, 100, 100}), "Westerly Middling Farther");
      EXPECT_EQ(committed(), before);
      EXPECT_FALSE(otherWrites());
      return refused ? E_ACCESSDENIED : S_OK;
    };
    EXPECT_EQ(SUCCEEDED(Rename(1, u"Westerly")), !refused);
    listener->onChange = nullptr;
    if (refused) {
      EXPECT_EQ(committed(), before);
      EXPECT_TRUE(otherWrites());
    } else {
      // What the search wrote; the write's own row waits, as every store of update mode does.
      EXPECT_EQ(committed(), "1|West\n2|Middling\n3|Farther");
    }
    EXPECT_EQ(Found({0, 0, 100, 100}),
              refused ? "West Middling Farther" : "Westerly Middling Farther");

    ASSERT_OK(Leave(Mode::kUpdating));
    EXPECT_EQ(Stored(), std::string(refused ? "1|West" : "1|Westerly") +
                            "|1.0|1.0\n2|Middling|5.0|5.0\n3|Farther|20.0|20.0");
    EXPECT_TRUE(otherWrites());
    Close();
  }
}

// A listener of a write that may still be refused can't end the transaction, the session or an
// operation that the write lies within, nor begin a transaction, a session or a savepoint of its
// own: once its search has begun a step of the write, the step would end with it and its refusal
// could take back nothing; before, the call's own flush would begin the step, or write what the
// write is writing. Such a call is refused. An operation that it begins and ends within the write
// is taken back with it, from the undos too; one that it leaves open fails the write, which is
// taken back with it.
TEST_P(RefusedWritesAfterSearch, RefuseAListenerWhatWouldEndTheStepOfTheWrite) {
  // The workspace is opened again for each case.
  const auto edit = [&] { return workspace_.As<IWorkspaceEdit>(); };
  const auto transactions = [&] { return workspace_.As<ITransactions>(); };
  // The listener's writes go with the write around it: it is given no transaction to end.
  const auto ownTransaction = [&] {
    KivCoreUtil::AutoTransaction transaction{transactions()};
    const HRESULT started = transaction.Start();
    RETURN_IF_FAILED(started);
    RETURN_IF_FAILED(Rename(3, u"Farther"));
    EXPECT_NE(Found({0, 0, 100, 100}), "");
    RETURN_IF_FAILED(transaction.Commit());
    return started;
  };
  const struct {
    const char* name;
    Mode mode;
    std::function<HRESULT()> call;
    HRESULT expected;
    bool searchFirst = true;
    bool refuses = true;  // the listener refuses the write after the call
    bool waits = true;    // stores of two wells wait as the write begins
  } cases[] = {
      {"commit", Mode::kUpdating, [&] { return transactions()->CommitTransaction(); },
       kErrorWithinRefusableWrite},
      {"abort", Mode::kUpdating, [&] { return transactions()->AbortTransaction(); },
       kErrorWithinRefusableWrite},
      {"savepoint", Mode::kUpdating, [&] { return workspace_->ExecuteSQL(u"SAVEPOINT mine"); },
       kErrorWithinRefusableWrite},
      {"savepoint before the search", Mode::kUpdating,
       [&] { return workspace_->ExecuteSQL(u"SAVEPOINT mine"); }, kErrorWithinRefusableWrite,
       false},
      {"own transaction", Mode::kUpdating, ownTransaction, S_FALSE, false, true, false},
      {"session", Mode::kUpdating, [&] { return edit()->StartEditing(VARIANT_FALSE); },
       kErrorWithinRefusableWrite},
      {"session before the search", Mode::kUpdating,
       [&] { return edit()->StartEditing(VARIANT_FALSE); }, kErrorWithinRefusableWrite, false},
      {"stop session", Mode::kSession, [&] { return edit()->StopEditing(VARIANT_TRUE); },
       kErrorWithinRefusableWrite},
      {"stop session before the search", Mode::kSession,
       [&] { return edit()->StopEditing(VARIANT_TRUE); }, kErrorWithinRefusableWrite, false},
      {"stop operation", Mode::kOperation, [&] { return edit()->StopEditOperation(); },
       kErrorWithinRefusableWrite},
      {"stop operation before the search", Mode::kOperation,
       [&] { return edit()->StopEditOperation(); }, kErrorWithinRefusableWrite, false},
      {"abort operation", Mode::kOperation, [&] { return edit()->AbortEditOperation(); },
       kErrorWithinRefusableWrite},
      {"abort operation before the search", Mode::kOperation,
       [&] { return edit()->AbortEditOperation(); }, kErrorWithinRefusableWrite, false},
      {"operation within", Mode::kSessionWithUndo,
       [&] {
         RETURN_IF_FAILED(edit()->StartEditOperation());
         RETURN_IF_FAILED(Rename(3, u"Farther"));
         return edit()->StopEditOperation();
       },
       S_OK},
      {"operation within, nothing waiting", Mode::kSessionWithUndo,
       [&] {
         RETURN_IF_FAILED(edit()->StartEditOperation());
         RETURN_IF_FAILED(Rename(3, u"Farther"));
         return edit()->StopEditOperation();
       },
       S_OK, false, true, false},
      {"operation left open", Mode::kSessionWithUndo, [&] { return edit()->StartEditOperation(); },
       S_OK, true, false},
  };
  for (const auto& [name, mode, call, expected, searchFirst, refuses, waits] : cases) {
    SCOPED_TRACE(std::string(name) + ", " + NameOf(mode));
    ASSERT_OK(OpenAfresh());
    ASSERT_OK(Enter(mode));
    if (waits) {
      ASSERT_OK(Rename(1, u"Westerly"));
      ASSERT_OK(Rename(2, u"Middling"));
    }
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT called = S_OK;
    bool heard = false;
    listener->onChange = [&] {
      if (std::exchange(heard, true)) return S_OK;  // the listener's own store
      if (searchFirst) {
        EXPECT_NE(Found({0, 0, 100, 100}), "");
      }
      called = call();
      return refuses ? E_ACCESSDENIED : S_OK;
    };
    EXPECT_TRUE(FAILED(Rename(1, u"Refused")));
    listener->onChange = nullptr;
    EXPECT_EQ(called, expected);
    if (mode == Mode::kUpdating) {
      EXPECT_FALSE(FlagOf(transactions(), &ITransactions::get_InTransaction));
    } else {
      EXPECT_FALSE(FlagOf(edit(), &IWorkspaceEdit::HasUndos));
      EXPECT_EQ(FlagOf(IWorkspaceEdit2Ptr(edit()), &IWorkspaceEdit2::get_IsInEditOperation),
                mode == Mode::kOperation);
    }

    LeaveExpecting(mode, waits ? kBothRenamed : kAsBefore);
  }
}

// A listener of a write that is then refused writes a pump within a transaction of its own, before
// any search. Its transaction is the write's step, whatever is open around the write: the caller's
// transaction or an edit session, as well as nothing. Its write is taken back with the refusal,
// and the caller's commit or the session's save keeps nothing of it.
TEST_P(RefusedWritesAfterSearch, TakeBackWhatAListenerWroteInATransactionOfItsOwnWhateverIsOpen) {
  enum class Around { kNothing, kTransaction, kSession };
  for (const Around around : {Around::kNothing, Around::kTransaction, Around::kSession}) {
    SCOPED_TRACE(around == Around::kNothing       ? "nothing open"
                 : around == Around::kTransaction ? "the caller's transaction"
                                                  : "a session");
    ASSERT_OK(OpenAfresh());
    ITablePtr pumps = MakePumps(workspace_);
    ASSERT_TRUE(pumps);
    const Mode mode = around == Around::kSession ? Mode::kSession : Mode::kUpdating;
    ASSERT_OK(Enter(mode));
    const ITransactionsPtr transactions = workspace_.As<ITransactions>();
    if (around == Around::kTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    }
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT started = E_FAIL;
    HRESULT written = E_FAIL;
    listener->onChange = [&] {
      KivCoreUtil::AutoTransaction transaction{transactions};
      started = transaction.Start();
      written = workspace_->ExecuteSQL(u"UPDATE Pumps SET Name = 'Running'");
      EXPECT_OK(transaction.Commit());
      return E_ACCESSDENIED;
    };
    EXPECT_TRUE(FAILED(Rename(1, u"Refused")));
    listener->onChange = nullptr;
    EXPECT_EQ(started, S_FALSE);
    EXPECT_OK(written);
    if (around == Around::kTransaction) {
      EXPECT_OK(transactions->CommitTransaction());
    }
    ASSERT_OK(Leave(mode));
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Idle");
    EXPECT_EQ(Stored(), kAsBefore);
    Close(pumps);
  }
}

// A listener of a write that is then refused writes the pumps with a statement of its own, before
// any search, in update mode and in an edit session: the statement goes with the write, whose step
// it begins, and the refusal takes it back.
TEST_P(RefusedWritesAfterSearch, TakeBackAStatementOfAListenerWithTheWrite) {
  for (const Mode mode : kModesBesideOperations) {
    SCOPED_TRACE(NameOf(mode));
    ITablePtr pumps;
    ASSERT_OK(OpenWithPumps(mode, pumps));
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT written = E_FAIL;
    listener->onChange = [&] {
      written = workspace_->ExecuteSQL(u"UPDATE Pumps SET Name = 'Running'");
      return E_ACCESSDENIED;
    };
    EXPECT_TRUE(FAILED(Rename(1, u"Refused")));
    TakeErrorText();
    listener->onChange = nullptr;
    EXPECT_OK(written);
    IRowPtr pump;
    ASSERT_OK(pumps->GetRow(1, &pump));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(pump, u"Name"))), "Idle");
    pump = nullptr;
    ASSERT_OK(Leave(mode));
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Idle");
    EXPECT_EQ(Stored(), kAsBefore);
    Close(pumps);
  }
}

// The same with a statement that deletes the first pump, whose object the caller holds: the refusal
// brings the row back, and the object says that it is not deleted, and stores.
TEST_P(RefusedWritesAfterSearch, TakeBackAListenersStatementThatDeletedAHeldRow) {
  for (const Mode mode : kModesBesideOperations) {
    SCOPED_TRACE(NameOf(mode));
    ITablePtr pumps;
    ASSERT_OK(OpenWithPumps(mode, pumps, 2));
    IRowPtr held;
    ASSERT_OK(pumps->GetRow(1, &held));
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT written = E_FAIL;
    listener->onChange = [&] {
      written = workspace_->ExecuteSQL(u"DELETE FROM Pumps WHERE OBJECTID = 1");
      return E_ACCESSDENIED;
    };
    EXPECT_TRUE(FAILED(Rename(1, u"Refused")));
    TakeErrorText();
    listener->onChange = nullptr;
    EXPECT_OK(written);
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
    ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"Kept")));
    EXPECT_OK(held->Store());
    IRowPtr again;
    EXPECT_OK(pumps->GetRow(1, &again));
    EXPECT_TRUE(IsSameObject(again, held));
    held = nullptr;
    again = nullptr;
    ASSERT_OK(Leave(mode));
    if (mode == Mode::kUpdating) {
      ASSERT_OK(ITableUpdatePtr(pumps)->StopUpdating());
    }
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Kept\n2|Idle");
    EXPECT_EQ(Stored(), kAsBefore);
    Close(pumps);
  }
}

// A listener of a well's write flushes or stops the updates of the wells themselves while nothing
// of them waits, before any search: there is nothing to write and nothing to put back, and the call
// stands, whatever becomes of the write. The same for the pumps once a refusal within the write has
// taken back a pump's write: the pumps' flush writes the store that waited from before, and stands.
TEST_P(RefusedWritesAfterSearch, FlushOrStopAClassThatHoldsNothingOfTheWrite) {
  const struct {
    const char* name;
    HRESULT (ITableUpdate::*call)();
  } calls[] = {{"stop", &ITableUpdate::StopUpdating}, {"flush", &ITableUpdate::FlushUpdates}};
  const auto wells = [](bool refused) {
    return std::string(refused ? "1|West" : "1|Westerly") +
           "|1.0|1.0\n2|Middle|5.0|5.0\n3|Far|20.0|20.0";
  };
  for (const bool refused : {true, false}) {
    for (const auto& [name, call] : calls) {
      for (const Mode mode : {Mode::kUpdating, Mode::kSession}) {
        // In a session, only the edited wells' flush is asked.
        if (mode == Mode::kSession && call != &ITableUpdate::FlushUpdates) continue;
        SCOPED_TRACE(std::string(name) + " of the wells, " + NameOf(mode) +
                     (refused ? ", refused" : ", kept"));
        ASSERT_OK(OpenAfresh());
        ASSERT_OK(Enter(mode));
        const auto listener = MakeObject<Listener>();
        ASSERT_OK(Listen(listener));
        const ITableUpdatePtr updates(wells_);
        HRESULT called = E_FAIL;
        listener->onChange = [&] {
          called = (updates.Get()->*call)();
          return refused ? E_ACCESSDENIED : S_OK;
        };
        EXPECT_EQ(SUCCEEDED(Rename(1, u"Westerly")), !refused);
        listener->onChange = nullptr;
        EXPECT_OK(called);
        ASSERT_OK(Leave(mode));
        EXPECT_EQ(Stored(), wells(refused));
        Close();
      }
    }

    SCOPED_TRACE(std::string("flush of the pumps after a pump's write refused, ") +
                 (refused ? "refused" : "kept"));
    ASSERT_OK(OpenAfresh());
    ITablePtr pumps = MakePumps(workspace_);
    ASSERT_TRUE(pumps);
    ASSERT_OK(Enter(Mode::kUpdating));
    const ITableUpdatePtr pumpUpdates(pumps);
    ASSERT_OK(pumpUpdates->StartUpdating());
    IRowPtr pump = StoreRunningPump(pumps);
    const auto pumpListener = MakeObject<Listener>();
    ASSERT_OK(Listen(pumps, pumpListener));
    pumpListener->onWritten = [] { return E_ACCESSDENIED; };
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT called = E_FAIL;
    listener->onChange = [&] {
      EXPECT_OK(PutValueNamed(pump, u"Name", Variant(u"Broken")));
      EXPECT_EQ(ITableWritePtr(pumps)->WriteRow(pump), E_ACCESSDENIED);
      called = pumpUpdates->FlushUpdates();
      return refused ? E_ACCESSDENIED : S_OK;
    };
    EXPECT_EQ(SUCCEEDED(Rename(1, u"Westerly")), !refused);
    listener->onChange = nullptr;
    pumpListener->onWritten = nullptr;
    EXPECT_OK(called);
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name FROM Pumps"), "1|Running");
    ASSERT_OK(pumpUpdates->StopUpdating());
    LeaveExpecting(Mode::kUpdating, workspace_, wells(refused).c_str(), pump, pumps);
  }
}

// A listener of a write in a session with undo undoes or redoes the last operation, or asks whether
// one can be redone, which writes what waits; the write is then refused or kept. A refusal takes
// back the undo or the redo with the write, in storage and in the session's history: what can be
// undone and redone is what storage holds, and the stores that waited wait again. A write kept
// outside any operation keeps the undo or the redo, and leaves nothing to redo.
TEST_P(RefusedWritesAfterSearch, TakeBackAListenersUndoOrRedoWithTheWrite) {
  const auto edit = [&] { return workspace_.As<IWorkspaceEdit>(); };
  const auto undo = [&] { return edit()->UndoEditOperation(); };
  const auto redo = [&] { return edit()->RedoEditOperation(); };
  const auto hasRedos = [&] {
    VARIANT_BOOL answer = VARIANT_FALSE;
    RETURN_IF_FAILED(edit()->HasRedos(&answer));
    return answer ? S_OK : S_FALSE;
  };
  const struct {
    const char* name;
    bool undone;  // the caller undid the operation before the write
    bool waits;   // a store of the first well waits as the write begins
    std::function<HRESULT()> call;
    HRESULT answer;
    bool refuses;
    const char* found;  // after the write
    bool undos, redos;
    const char* walked;  // after the caller's own undo, or else redo, when there is one
  } cases[] = {
      {"undo, refused", false, false, undo, S_OK, true, "West Middle Farther", true, false,
       "West Middle Far"},
      {"undo, refused, a store waiting", false, true, undo, S_OK, true, "Westerly Middle Farther",
       true, false, "Westerly Middle Far"},
      {"undo, kept", false, false, undo, S_OK, false, "West Refused Far", false, false, nullptr},
      {"redo, refused", true, false, redo, S_OK, true, "West Middle Far", false, true,
       "West Middle Farther"},
      {"redo, kept", true, false, redo, S_OK, false, "West Refused Farther", true, false,
       "West Refused Far"},
      {"has redos, refused", true, false, hasRedos, S_OK, true, "West Middle Far", false, true,
       "West Middle Farther"},
      // The store that waited is written, which leaves nothing to redo, and waits again.
      {"has redos, refused, a store waiting", true, true, hasRedos, S_FALSE, true,
       "Westerly Middle Far", false, false, nullptr},
      {"undo turned off after a search, refused", false, true,
       [&] {
         EXPECT_NE(Found({0, 0, 100, 100}), "");
         return edit()->DisableUndoRedo();
       },
       S_OK, true, "Westerly Middle Farther", true, false, "Westerly Middle Far"},
  };
  for (const auto& [name, undone, waits, call, answer, refuses, found, undos, redos, walked] :
       cases) {
    SCOPED_TRACE(name);
    ASSERT_OK(OpenAfresh());
    ASSERT_OK(Enter(Mode::kOperation));
    ASSERT_OK(Rename(3, u"Farther"));
    ASSERT_OK(edit()->StopEditOperation());
    if (undone) {
      ASSERT_OK(undo());
    }
    if (waits) {
      ASSERT_OK(Rename(1, u"Westerly"));
    }
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    HRESULT called = E_FAIL;
    listener->onChange = [&] {
      called = call();
      return refuses ? E_ACCESSDENIED : S_OK;
    };
    EXPECT_EQ(Rename(2, u"Refused"), refuses ? E_ACCESSDENIED : S_OK);
    listener->onChange = nullptr;
    EXPECT_EQ(called, answer);

    if (waits) {
      // The store that waits again is the well's one object.
      IFeaturePtr fetched;
      ASSERT_OK(wells_->GetFeature(1, &fetched));
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "Westerly");
    }
    EXPECT_EQ(FlagOf(edit(), &IWorkspaceEdit::HasUndos), undos);
    EXPECT_EQ(FlagOf(edit(), &IWorkspaceEdit::HasRedos), redos);
    EXPECT_EQ(Found({0, 0, 100, 100}), found);
    if (walked) {
      EXPECT_OK(undos ? undo() : redo());
      EXPECT_EQ(Found({0, 0, 100, 100}), walked);
    }
    // A new operation is the first to be undone, whatever the write left undoable.
    const std::string before = Found({0, 0, 100, 100});
    ASSERT_OK(edit()->StartEditOperation());
    ASSERT_OK(Rename(2, u"Midway"));
    ASSERT_OK(edit()->StopEditOperation());
    EXPECT_OK(undo());
    EXPECT_EQ(Found({0, 0, 100, 100}), before);
    ASSERT_OK(edit()->StopEditing(VARIANT_TRUE));
    // The session saves what it last found.
    std::istringstream names(walked ? walked : found);
    std::string west, middle, far;
    names >> west >> middle >> far;
    EXPECT_EQ(Stored(),
              "1|" + west + "|1.0|1.0\n2|" + middle + "|5.0|5.0\n3|" + far + "|20.0|20.0");
    Close();
  }
}

// A listener undoes the operation that renamed the third well, or redoes it, fetches that well,
// which says what the undo or the redo left, and then refuses the write; or it stores the well
// first, with a search that writes it or without. The refusal takes the undo or the redo back,
// and the store: a fetch or a search of the well finds what storage holds again, not the object
// fetched within the write.
TEST_P(RefusedWritesAfterSearch, FetchWhatStorageHoldsAfterARefusedWriteTookBackAListenersUndo) {
  const auto edit = [&] { return workspace_.As<IWorkspaceEdit>(); };
  enum class Then { kFetches, kStores, kStoresAndSearches };
  for (const bool redo : {false, true}) {
    for (const Then then : {Then::kFetches, Then::kStores, Then::kStoresAndSearches}) {
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", then " +
                   std::to_string(static_cast<int>(then)));
      const char* const stored = redo ? "Far" : "Farther";
      ASSERT_OK(OpenAfresh());
      ASSERT_OK(Enter(Mode::kOperation));
      ASSERT_OK(Rename(3, u"Farther"));
      ASSERT_OK(edit()->StopEditOperation());
      if (redo) {
        ASSERT_OK(edit()->UndoEditOperation());
      }
      const auto listener = MakeObject<Listener>();
      ASSERT_OK(Listen(listener));
      IFeaturePtr within;
      bool heard = false;
      listener->onChange = [&]() -> HRESULT {
        if (std::exchange(heard, true)) return S_OK;  // the listener's own store
        RETURN_IF_FAILED(redo ? edit()->RedoEditOperation() : edit()->UndoEditOperation());
        RETURN_IF_FAILED(wells_->GetFeature(3, &within));
        EXPECT_EQ(ToUtf8(TextOf(ValueNamed(within, u"Name"))), redo ? "Farther" : "Far");
        if (then != Then::kFetches) {
          RETURN_IF_FAILED(PutValueNamed(within, u"Name", Variant(u"Changed")));
          RETURN_IF_FAILED(within->Store());
        }
        if (then == Then::kStoresAndSearches) Found({0, 0, 100, 100});
        return E_ACCESSDENIED;
      };
      EXPECT_EQ(Rename(2, u"Refused"), E_ACCESSDENIED);
      listener->onChange = nullptr;

      IFeaturePtr fetched;
      ASSERT_OK(wells_->GetFeature(3, &fetched));
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), stored);
      EXPECT_EQ(Found({0, 0, 100, 100}), std::string("West Middle ") + stored);
      ASSERT_OK(edit()->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Stored(),
                std::string("1|West|1.0|1.0\n2|Middle|5.0|5.0\n3|") + stored + "|20.0|20.0");
      Close(within, fetched);
    }
  }
}

// Two objects of the first well wait, each with its store, the one stored last pooled; a listener
// of a later write undoes the operation before it, which writes them and empties the pools, and
// refuses the write. Both wait again, to be written in their order, and the pool hands out the one
// stored last, as before the write: what storage holds of the well once they are written.
TEST_P(RefusedWritesAfterSearch, HandOutTheObjectStoredLastAfterARefusedWriteTookBackAnUndo) {
  const auto edit = [&] { return workspace_.As<IWorkspaceEdit>(); };
  for (const bool otherLast : {false, true}) {
    SCOPED_TRACE(otherLast ? "the other stored last" : "the other stored first");
    IFeaturePtr other;
    ASSERT_OK(OpenFetchingBefore(Mode::kOperation, other));
    ASSERT_OK(Rename(3, u"Farther"));
    ASSERT_OK(edit()->StopEditOperation());
    IFeaturePtr west;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Westerly")));
    ASSERT_OK(PutValueNamed(other, u"Name", Variant(u"Other")));
    ASSERT_OK((otherLast ? west : other)->Store());
    ASSERT_OK((otherLast ? other : west)->Store());
    const std::string last = otherLast ? "Other" : "Westerly";
    const auto listener = MakeObject<Listener>();
    ASSERT_OK(Listen(listener));
    bool heard = false;
    listener->onChange = [&]() -> HRESULT {
      if (std::exchange(heard, true)) return S_OK;
      RETURN_IF_FAILED(edit()->UndoEditOperation());
      return E_ACCESSDENIED;
    };
    EXPECT_EQ(Rename(2, u"Refused"), E_ACCESSDENIED);
    listener->onChange = nullptr;

    IFeaturePtr fetched;
    ASSERT_OK(wells_->GetFeature(1, &fetched));
    EXPECT_TRUE(IsSameObject(fetched, otherLast ? other : west));
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), last);
    ASSERT_OK(edit()->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored(), "1|" + last + "|1.0|1.0\n2|Middle|5.0|5.0\n3|Farther|20.0|20.0");
    Close(other, west, fetched);
  }
}

// An operation makes a well, or deletes the third; a listener of a later write undoes that
// operation, or redoes it after an undo, which tells the well that it is deleted or that it is
// not, and then refuses the write: a store of the second well, or a searched deletion of the
// first; after the undo of a deletion it may delete the well again first. The refusal takes the
// undo or the redo back, and the deletion made within the write: the well says again what storage
// holds of it, and a store of it is written, or refused as a deleted row's.
TEST_P(RefusedWritesAfterSearch, TellARowWhatStorageHoldsAfterARefusedWriteTookBackAnUndo) {
  const auto edit = [&] { return workspace_.As<IWorkspaceEdit>(); };
  enum class Step { kUndo, kRedo, kUndoThenDeleteAgain };
  for (const bool searchedDeletion : {false, true}) {
    for (const bool makes : {true, false}) {
      for (const Step step : {Step::kUndo, Step::kRedo, Step::kUndoThenDeleteAgain}) {
        const bool redo = step == Step::kRedo;
        const bool deletesAgain = step == Step::kUndoThenDeleteAgain;
        if (makes && deletesAgain) continue;
        SCOPED_TRACE(std::string(searchedDeletion ? "searched deletion, " : "store, ") +
                     (makes ? "made, " : "deleted, ") + (redo ? "redo" : "undo") +
                     (deletesAgain ? ", deleted again" : ""));
        ASSERT_OK(OpenAfresh());
        ASSERT_OK(Enter(Mode::kOperation));
        IFeaturePtr well;
        if (makes) {
          ASSERT_OK(wells_->CreateFeature(&well));
          ASSERT_OK(PutValueNamed(well, u"Name", Variant(u"Near")));
          ASSERT_OK(well->putref_Shape(MakePoint(7.0, 7.0, reference_)));
          ASSERT_OK(well->Store());
        } else {
          ASSERT_OK(wells_->GetFeature(3, &well));
          ASSERT_OK(well->Delete());
        }
        ASSERT_OK(edit()->StopEditOperation());
        if (redo) {
          ASSERT_OK(edit()->UndoEditOperation());
        }
        const int64_t id = ValueOf(well, &IRow::get_OID);
        const auto listener = MakeObject<Listener>();
        ASSERT_OK(Listen(listener));
        bool heard = false;
        const auto undoAndRefuse = [&]() -> HRESULT {
          if (std::exchange(heard, true)) return S_OK;
          RETURN_IF_FAILED(redo ? edit()->RedoEditOperation() : edit()->UndoEditOperation());
          EXPECT_EQ(FlagOf(IRowBufferStatePtr(well), &IRowBufferState::get_IsDeleted),
                    makes != redo);
          if (deletesAgain) RETURN_IF_FAILED(well->Delete());
          return E_ACCESSDENIED;
        };
        if (searchedDeletion) {
          listener->onDelete = undoAndRefuse;
          EXPECT_TRUE(
              FAILED(ITablePtr(wells_)->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1"))));
          TakeErrorText();
        } else {
          listener->onChange = undoAndRefuse;
          EXPECT_EQ(Rename(2, u"Refused"), E_ACCESSDENIED);
        }
        listener->onChange = listener->onDelete = nullptr;
        EXPECT_TRUE(heard);

        // The well is in storage where the operation that made it stands, or the undo of the one
        // that deleted it.
        const bool held = makes != redo;
        EXPECT_EQ(FlagOf(IRowBufferStatePtr(well), &IRowBufferState::get_IsDeleted), !held);
        ASSERT_OK(PutValueNamed(well, u"Name", Variant(u"Again")));
        EXPECT_EQ(well->Store(), held ? S_OK : kErrorObjectIsDeleted);
        TakeErrorText();
        ASSERT_OK(edit()->StopEditing(VARIANT_TRUE));
        std::string wells = "1|West|1.0|1.0\n2|Middle|5.0|5.0";
        if (makes) wells += "\n3|Far|20.0|20.0";
        if (held) {
          wells += "\n" + std::to_string(id) + "|Again|" + (makes ? "7.0|7.0" : "20.0|20.0");
        }
        EXPECT_EQ(Stored(), wells);
        Close(well);
      }
    }
  }
}

// A listener of a well's write changes the schema beside it: it adds a field to the pumps, renames
// them, or makes a table of tanks, before a search writes what waits or after; the write is then
// refused or kept. A refusal takes back a change made within the write's step in storage and in
// memory alike: the pumps have the fields and the name that storage gives them, no table of tanks
// opens, and the change can be made again. A rename begins the step, as a transaction does; a field
// or a table made before it stands whole, as a flush asked for then does.
TEST_P(RefusedWritesAfterSearch, TakeBackAListenersSchemaEditWithTheWrite) {
  const auto tanks = [&] {
    ITablePtr made;
    return workspace_.Features()->CreateTable(
        u"Tanks", MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Size", qeltFieldTypeInteger)}),
        nullptr, nullptr, {}, &made);
  };
  enum Change { kField, kRename, kTable };
  const struct {
    const char* name;
    Change change;
    std::function<HRESULT(ITable*)> edit;
    const char* stored;  // what storage holds once the change is made
  } edits[] = {
      {"a field", kField,
       [](ITable* pumps) { return pumps->AddField(MakeField(u"Depth", qeltFieldTypeInteger)); },
       "SELECT count(*) FROM pragma_table_info('Pumps') WHERE name = 'Depth'"},
      {"a rename", kRename, [](ITable* pumps) { return IDatasetPtr(pumps)->Rename(u"Tanks"); },
       "SELECT count(*) FROM sqlite_master WHERE name = 'Tanks'"},
      {"a table", kTable, [&](ITable*) { return tanks(); },
       "SELECT count(*) FROM sqlite_master WHERE name = 'Tanks'"},
  };
  for (const auto& [name, change, edit, stored] : edits) {
    for (const Mode mode : {Mode::kUpdating, Mode::kSession}) {
      // A session renames no class.
      if (mode == Mode::kSession && change == kRename) continue;
      for (const bool searchFirst : {false, true}) {
        for (const bool refused : {true, false}) {
          SCOPED_TRACE(std::string(name) + ", " + NameOf(mode) +
                       (searchFirst ? ", after a search" : ", before a search") +
                       (refused ? ", refused" : ", kept"));
          ASSERT_OK(OpenAfresh());
          ITablePtr pumps = MakePumps(workspace_);
          ASSERT_TRUE(pumps);
          ASSERT_OK(Enter(mode));
          ASSERT_OK(Rename(2, u"Middling"));
          const auto listener = MakeObject<Listener>();
          ASSERT_OK(Listen(listener));
          HRESULT edited = E_FAIL;
          listener->onChange = [&] {
            if (searchFirst) {
              EXPECT_NE(Found({0, 0, 100, 100}), "");
            }
            edited = edit(pumps);
            return refused ? E_ACCESSDENIED : S_OK;
          };
          EXPECT_EQ(SUCCEEDED(Rename(1, u"Westerly")), !refused);
          listener->onChange = nullptr;
          ASSERT_OK(edited);

          // In memory, as in storage.
          const bool made = !refused || (!searchFirst && change != kRename);
          EXPECT_EQ(IndexOfField(ObjectOf(pumps, &ITable::get_Fields), u"Depth") >= 0,
                    made && change == kField);
          EXPECT_EQ(ToUtf8(NameOf(IDatasetPtr(pumps))),
                    made && change == kRename ? "Tanks" : "Pumps");
          ITablePtr opened;
          EXPECT_EQ(SUCCEEDED(workspace_.Features()->OpenTable(u"Tanks", &opened)),
                    made && change != kField);
          if (!made) {
            ASSERT_OK(workspace_.Features()->OpenTable(u"Pumps", &opened));
            EXPECT_TRUE(IsSameObject(opened, pumps));
            EXPECT_OK(edit(pumps));
          }
          opened = nullptr;
          ASSERT_OK(Leave(mode));
          EXPECT_EQ(workspace_.PlainSql(stored), "1");
          EXPECT_EQ(Stored(), std::string(refused ? "1|West" : "1|Westerly") +
                                  "|1.0|1.0\n2|Middling|5.0|5.0\n3|Far|20.0|20.0");
          Close(pumps);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, RefusedWritesAfterSearch, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
