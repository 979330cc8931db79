// Rows written into the origin of a composite relationship inside an edit session, whose
// destination no one else holds open: what is stored, and that the destination, which the origin
// keeps open to tell it of each edit, is let go of when the session ends.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Counts the new rows of the class that it listens to.
class CreationListener final : public Implements<IObjectClassEvents> {
 public:
  HRESULT OnCreate(IObject*) override {
    ++heard;
    return S_OK;
  }
  HRESULT OnDelete(IObject*) override { return S_OK; }
  HRESULT OnChange(IObject*) override { return S_OK; }

  int32_t heard = 0;
};

constexpr GUID kCreationCounter = "{0C6A9E53-2F71-4B8D-A3E4-95D1B7C20F86}"_guid;

/// The extension of a class at the far end of a relationship class, which counts the new objects
/// at the other end.
class CreationCounter final : public Implements<IClassExtension, IRelatedObjectCreationSink> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
  HRESULT OnRelatedObjectCreated(IRelationshipClass*, IObject*) override {
    ++heard;
    return S_OK;
  }

  static inline int32_t heard = 0;
};

/// Writes down the cursor events of the class that it listens to.
class CursorEventLog final : public Implements<IInternalCursorEvents> {
 public:
  HRESULT OnCursorStart() override { return Note("start"); }
  HRESULT OnCursorEnd() override { return Note("end"); }
  HRESULT OnCursorFlush() override { return Note("flush"); }
  HRESULT OnCursorInsert(IRowBuffer*, ITable*, int64_t) override { return Note("insert"); }
  HRESULT OnCursorDelete(IEnvelope*, ITable*, int64_t) override { return Note("delete"); }
  HRESULT OnCursorUpdate(IRowBuffer*, ITable*, int64_t) override { return Note("update"); }

  std::string log;

 private:
  HRESULT Note(const std::string& event) {
    log += event + ",";
    return S_OK;
  }
};

/// The buildings, each standing on the parcel whose PKEY is its PARCEL.
ITablePtr CreateBuildings(const TempWorkspace& workspace) {
  return workspace.CreateTable(
      u"Buildings", {MakeOIDField(u"OBJECTID"), MakeField(u"PARCEL", qeltFieldTypeInteger)},
      kObjectClass);
}

/// Makes `origin` hold the buildings on it in the composite relationship class `name`, which
/// tells them of its edits.
void HoldBuildings(const TempWorkspace& workspace, TextView name, ITable* origin,
                   ITable* buildings) {
  IRelationshipClassPtr owning;
  Must(workspace.Features()->CreateRelationshipClass(
      name, IObjectClassPtr(origin), IObjectClassPtr(buildings), u"holds", u"stands on",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_FALSE, nullptr,
      u"PKEY", {}, u"PARCEL", {}, &owning));
}

/// An insert cursor that buffers its rows, and a row buffer to hand it.
struct BufferedInsert {
  /// Opens the cursor on `table`, with a buffer of `bufferOf`, or else of the table itself.
  explicit BufferedInsert(ITable* table, ITable* bufferOf = nullptr) {
    Must((bufferOf ? bufferOf : table)->CreateRowBuffer(&buffer));
    Must(table->Insert(VARIANT_TRUE, &cursor));
  }

  /// Hands the cursor the buffer with `key` as its PKEY, and gives the cursor's answer; `id`, when
  /// given, gets the id that the row is given.
  HRESULT Insert(int32_t key, VARIANT* id = nullptr) {
    Must(PutValueNamed(buffer, u"PKEY", Variant(key)));
    Variant given;
    return cursor->InsertRow(buffer, id ? id : &given);
  }

  IRowBufferPtr buffer;
  ICursorPtr cursor;
};

class CompositeOriginEdits : public testing::TestWithParam<SchemaForm> {
 protected:
  CompositeOriginEdits() : workspace_(GetParam()) {
    parcels_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"PKEY", qeltFieldTypeInteger)},
        kObjectClass);
    HoldBuildings(workspace_, u"ParcelBuildings", parcels_, CreateBuildings(workspace_));
  }

  /// The references to `table` that others hold, besides the one passed in.
  static uint32_t OthersHolding(ITable* table) {
    table->AddRef();
    return table->Release() - 1;
  }

  void InsertParcels(int32_t count) {
    BufferedInsert inserting(parcels_);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_OK(inserting.Insert(100 + i));
    }
    ASSERT_OK(inserting.cursor->Flush());
  }

  /// Someone then hears of each new row of the parcels, which is stored by its own Store and
  /// waits for the flush.
  void Listen() {
    IConnectionPointPtr point;
    ASSERT_OK(IConnectionPointContainerPtr(parcels_)->FindConnectionPoint(IObjectClassEvents::kId,
                                                                          &point));
    uint32_t cookie = 0;
    ASSERT_OK(point->Advise(listener_, &cookie));
  }

  TempWorkspace workspace_;
  ITablePtr parcels_;
  const ComPtr<CreationListener> listener_ = MakeObject<CreationListener>();
};

// Where no one hears of a new row, a buffered row goes from the buffer to storage; where someone
// does, it is made and stored as a row of its own. Either way the same rows are stored, with the
// same ids, defaults and global ids, and the same inserts are refused.
TEST_P(CompositeOriginEdits, StoresBufferedRowsAlikeWhoeverHearsOfThem) {
  const auto registered = RegisterClass<CreationCounter>(kCreationCounter);
  enum class Hearer { kNoOne, kListener, kFarEnd };
  const struct {
    Hearer hearer;
    int32_t heard;
  } cases[] = {{Hearer::kNoOne, 0}, {Hearer::kListener, 4}, {Hearer::kFarEnd, 4}};
  for (const auto& [hearer, heard] : cases) {
    const TempWorkspace workspace(GetParam());
    const auto height = MakeField(u"Height", qeltFieldTypeDouble);
    height->put_DefaultValue(Variant(2.5));
    const ITablePtr parcels = workspace.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"PKEY", qeltFieldTypeInteger),
         MakeField(u"Name", qeltFieldTypeString, {.length = 4}), height},
        kObjectClass);
    const ITablePtr buildings = CreateBuildings(workspace);
    if (hearer == Hearer::kFarEnd) {
      ASSERT_OK(IClassSchemaEditPtr(buildings)->AlterClassExtensionCLSID(MakeUID(kCreationCounter),
                                                                         nullptr));
    }
    HoldBuildings(workspace, u"ParcelBuildings", parcels, buildings);
    const ComPtr<CreationListener> listener = MakeObject<CreationListener>();
    IConnectionPointPtr point;
    ASSERT_OK(IConnectionPointContainerPtr(parcels)->FindConnectionPoint(IObjectClassEvents::kId,
                                                                         &point));
    uint32_t cookie = 0;
    if (hearer == Hearer::kListener) {
      ASSERT_OK(point->Advise(listener, &cookie));
    }
    CreationCounter::heard = 0;

    const IWorkspaceEditPtr edit(workspace.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    BufferedInsert inserting(parcels);
    std::string answers;
    const auto insert = [&](int32_t key, const Variant& name) {
      ASSERT_OK(PutValueNamed(inserting.buffer, u"Name", name));
      Variant id;
      const HRESULT inserted = inserting.Insert(key, &id);
      answers += inserted == kErrorFieldValueTooLong
                     ? std::string("too long")
                     : std::to_string(id.vt) + ":" + std::to_string(id.AsInt64());
      answers += ",";
    };
    insert(1, Variant(u"ab"));
    insert(2, Variant(u"abcdefgh"));
    insert(3, Variant(u"c"));
    insert(4, Variant::Null());
    ASSERT_OK(inserting.cursor->Flush());
    inserting.cursor = nullptr;
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));

    const int hearerIndex = static_cast<int>(hearer);
    EXPECT_EQ(answers, "3:1,too long,3:3,3:4,") << hearerIndex;
    EXPECT_EQ(hearer == Hearer::kListener ? listener->heard : CreationCounter::heard,
              hearer == Hearer::kNoOne ? 0 : heard)
        << hearerIndex;
    EXPECT_EQ(
        workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || PKEY || ':' || "
                           "coalesce(Name, '-') || ':' || Height || ':' || "
                           "length(GlobalID)) FROM (SELECT * FROM Parcels ORDER BY OBJECTID)"),
        "1:1:ab:2.5:38,3:3:c:2.5:38,4:4:-:2.5:38")
        << hearerIndex;
    EXPECT_EQ(workspace.PlainSql("SELECT count(DISTINCT GlobalID) FROM Parcels"), "3")
        << hearerIndex;
    if (cookie) {
      ASSERT_OK(point->Unadvise(cookie));
    }
  }
}

// A buffer of another class is matched to the class's fields by name, and its values are checked
// against them: whoever hears of the rows, a name too long for the class is refused, and a field
// that the buffer lacks gets its default.
TEST_P(CompositeOriginEdits, StoresRowsFromABufferOfOtherFieldsAsTheirOwnStoreWould) {
  const auto height = MakeField(u"Height", qeltFieldTypeDouble);
  height->put_DefaultValue(Variant(2.5));
  const ITablePtr lots =
      workspace_.CreateTable(u"Lots",
                             {MakeOIDField(u"OBJECTID"), MakeField(u"PKEY", qeltFieldTypeInteger),
                              MakeField(u"Name", qeltFieldTypeString, {.length = 4}), height},
                             kObjectClass);
  const ITablePtr sources =
      workspace_.CreateTable(u"Sources", {MakeOIDField(u"OBJECTID"),
                                          MakeField(u"Name", qeltFieldTypeString, {.length = 20}),
                                          MakeField(u"PKEY", qeltFieldTypeInteger)});
  HoldBuildings(workspace_, u"LotBuildings", lots, workspace_.OpenTable(u"Buildings"));
  IConnectionPointPtr point;
  ASSERT_OK(
      IConnectionPointContainerPtr(lots)->FindConnectionPoint(IObjectClassEvents::kId, &point));

  const IWorkspaceEditPtr edit(workspace_.Get());
  for (const bool listened : {true, false}) {
    uint32_t cookie = 0;
    if (listened) {
      ASSERT_OK(point->Advise(listener_, &cookie));
    }
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    BufferedInsert inserting(lots, sources);
    std::string answers;
    for (const auto& [key, name] : {std::pair{1, u"ab"}, {2, u"abcdefgh"}, {3, u"c"}}) {
      ASSERT_OK(PutValueNamed(inserting.buffer, u"Name", Variant(name)));
      answers += inserting.Insert(key) == kErrorFieldValueTooLong ? "too long," : "ok,";
    }
    ASSERT_OK(inserting.cursor->Flush());
    inserting.cursor = nullptr;
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    if (cookie) {
      ASSERT_OK(point->Unadvise(cookie));
    }
    EXPECT_EQ(answers, "ok,too long,ok,") << listened;
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(PKEY || ':' || Name || ':' || "
                                  "coalesce(Height, '-')) FROM (SELECT * FROM Lots ORDER BY "
                                  "OBJECTID)"),
              "1:ab:2.5,3:c:2.5")
        << listened;
    ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Lots"));
  }
}

// A listener of the class's cursor events hears the same of a buffered insert whether or not
// someone hears of the new rows themselves: the cursor that writes the waiting rows, and no flush
// of a cursor of its own.
TEST_P(CompositeOriginEdits, TellsTheCursorEventsOfABufferedInsertAlikeWhoeverHearsOfTheRows) {
  const auto cursorEvents = MakeObject<CursorEventLog>();
  const IConnectionPointContainerPtr points(parcels_);
  IConnectionPointPtr cursorPoint;
  ASSERT_OK(points->FindConnectionPoint(IInternalCursorEvents::kId, &cursorPoint));
  uint32_t cursorCookie = 0;
  ASSERT_OK(cursorPoint->Advise(cursorEvents, &cursorCookie));
  IConnectionPointPtr rowPoint;
  ASSERT_OK(points->FindConnectionPoint(IObjectClassEvents::kId, &rowPoint));
  const IWorkspaceEditPtr edit(workspace_.Get());
  std::vector<std::string> logs;
  for (const bool listened : {true, false}) {
    uint32_t cookie = 0;
    if (listened) {
      ASSERT_OK(rowPoint->Advise(listener_, &cookie));
    }
    cursorEvents->log.clear();
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    InsertParcels(2);
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    if (cookie) {
      ASSERT_OK(rowPoint->Unadvise(cookie));
    }
    logs.push_back(cursorEvents->log);
  }
  ASSERT_OK(cursorPoint->Unadvise(cursorCookie));
  EXPECT_EQ(logs[0], "start,insert,insert,end,");
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "4");
}

// Straight from the buffer, a row that storage refuses fails its own insert, and is not stored;
// the rows before and after it are.
TEST_P(CompositeOriginEdits, RefusesAtItsInsertABufferedRowThatNoOneHearsOfAndStorageRefuses) {
  ASSERT_OK(workspace_->ExecuteSQL(
      u"CREATE TEMP TRIGGER Refuse BEFORE INSERT ON main.Parcels WHEN NEW.PKEY = 2 "
      u"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edit->StartEditOperation());
  BufferedInsert inserting(parcels_);
  std::vector<bool> refused;
  for (int32_t key = 1; key <= 3; ++key) {
    refused.push_back(FAILED(inserting.Insert(key)));
  }
  ASSERT_OK(inserting.cursor->Flush());
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  ASSERT_OK(workspace_->ExecuteSQL(u"DROP TRIGGER temp.Refuse"));
  EXPECT_EQ(refused, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*), sum(PKEY) FROM Parcels"), "2|4");
}

// A buffered insert that outlives its edit operation goes on in the next one, which keeps what it
// inserts, as the row's own Store does.
TEST_P(CompositeOriginEdits, GoesOnInsertingFromTheBufferInTheNextEditOperation) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  std::optional<BufferedInsert> inserting;  // opened in the first operation
  for (int32_t key = 1; key <= 3; ++key) {
    ASSERT_OK(edit->StartEditOperation());
    if (!inserting) {
      inserting.emplace(parcels_);
    }
    Variant id;
    ASSERT_OK(inserting->Insert(key, &id));
    EXPECT_EQ(id.AsInt64(), key);
    ASSERT_OK(edit->StopEditOperation());
  }
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(PKEY) FROM Parcels"), "1,2");
}

// One buffer, handed to a cursor whose rows go now straight to storage, now through their own
// Store while someone listens: each row gets a global id of its own, and an aborted operation
// writes none of its rows, whichever way they went; undo and redo take back and give back both.
TEST_P(CompositeOriginEdits, KeepsRowsApartWhicheverWayEachOfThemWent) {
  const ITablePtr parcels = workspace_.CreateTable(
      u"Lots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"PKEY", qeltFieldTypeInteger)},
      kObjectClass);
  HoldBuildings(workspace_, u"LotBuildings", parcels, workspace_.OpenTable(u"Buildings"));
  IConnectionPointPtr point;
  ASSERT_OK(
      IConnectionPointContainerPtr(parcels)->FindConnectionPoint(IObjectClassEvents::kId, &point));
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  std::optional<BufferedInsert> inserting;  // opened in the first operation
  const auto insert = [&](int32_t key, bool listened) {
    uint32_t cookie = 0;
    if (listened) {
      ASSERT_OK(point->Advise(listener_, &cookie));
    }
    ASSERT_OK(inserting->Insert(key));
    if (cookie) {
      ASSERT_OK(point->Unadvise(cookie));
    }
  };
  // What the session's connection finds: the keys, and how many global ids, how many distinct.
  const auto stored = [&] {
    std::string keys;
    std::set<std::string> globalIds;
    size_t withGlobalId = 0;
    ICursorPtr found;
    EXPECT_OK(parcels->Search(nullptr, VARIANT_FALSE, &found));
    EXPECT_OK(ForEachRow(found, [&](IRow* row) {
      keys += std::to_string(ValueNamed(row, u"PKEY").AsInt64()) + ",";
      const Variant globalId = ValueNamed(row, u"GlobalID");
      if (!globalId.IsEmpty() && !globalId.IsNull()) {
        ++withGlobalId;
        globalIds.insert(ToUtf8(TextOf(globalId)));
      }
    }));
    return keys + "|" + std::to_string(globalIds.size()) + "|" + std::to_string(withGlobalId);
  };
  ASSERT_OK(edit->StartEditOperation());
  inserting.emplace(parcels);
  insert(1, false);
  insert(2, true);
  insert(3, false);
  insert(4, true);
  ASSERT_OK(edit->StopEditOperation());
  EXPECT_EQ(stored(), "1,2,3,4,|4|4");

  ASSERT_OK(edit->StartEditOperation());
  insert(5, false);
  insert(6, true);
  ASSERT_OK(edit->AbortEditOperation());
  EXPECT_EQ(stored(), "1,2,3,4,|4|4");
  ASSERT_OK(inserting->cursor->Flush());
  EXPECT_EQ(stored(), "1,2,3,4,|4|4");

  ASSERT_OK(edit->StartEditOperation());
  insert(7, true);
  insert(8, false);
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(inserting->cursor->Flush());
  EXPECT_EQ(stored(), "1,2,3,4,7,8,|6|6");
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(stored(), "1,2,3,4,|4|4");
  ASSERT_OK(edit->RedoEditOperation());
  EXPECT_EQ(stored(), "1,2,3,4,7,8,|6|6");
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  inserting->cursor = nullptr;
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(PKEY), count(DISTINCT GlobalID) FROM "
                                "(SELECT PKEY, GlobalID FROM Lots ORDER BY OBJECTID)"),
            "1,2,3,4,7,8|6");
  EXPECT_EQ(listener_->heard, 4);
}

TEST_P(CompositeOriginEdits, KeepsTheDestinationOpenOnlyWhileTheSessionLasts) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  const ITablePtr buildings = workspace_.OpenTable(u"Buildings");
  const uint32_t before = OthersHolding(buildings);

  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edit->StartEditOperation());
  InsertParcels(3);
  EXPECT_GT(OthersHolding(buildings), before);
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));

  EXPECT_EQ(OthersHolding(buildings), before);
  EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*), SUM(PKEY) FROM Parcels"), "3|303");
}

TEST_P(CompositeOriginEdits, StoresEveryRowOfTheSessionWhenTheDestinationIsHeldByNoOne) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  for (const VARIANT_BOOL save : {VARIANT_FALSE, VARIANT_TRUE}) {
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    InsertParcels(50);
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(save));
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*), SUM(PKEY) FROM Parcels"), "50|6225");
}

// A buffered row reaches storage only when the cursor or the session flushes, so the ids that it
// was given must be kept from the rows that other inserts write meanwhile.
TEST_P(CompositeOriginEdits, GivesNoIdOfABufferedRowToAnotherInsert) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edit->StartEditOperation());
  BufferedInsert buffered(parcels_);
  std::vector<int64_t> ids;
  const auto insert = [&](ICursor* cursor, int32_t key) {
    ASSERT_OK(PutValueNamed(buffered.buffer, u"PKEY", Variant(key)));
    Variant id;
    ASSERT_OK(cursor->InsertRow(buffered.buffer, &id));
    ids.push_back(id.AsInt64());
  };
  insert(buffered.cursor, 1);
  insert(buffered.cursor, 2);
  ICursorPtr direct;
  ASSERT_OK(parcels_->Insert(VARIANT_FALSE, &direct));
  insert(direct, 3);
  // A row that waits takes the id that would follow the direct cursor's last.
  insert(buffered.cursor, 4);
  insert(direct, 5);
  IRowPtr created;
  ASSERT_OK(parcels_->CreateRow(&created));
  ASSERT_OK(PutValueNamed(created, u"PKEY", Variant(6)));
  ASSERT_OK(created->Store());
  ids.push_back(ValueOf(created, &IRow::get_OID, -1));
  insert(buffered.cursor, 7);
  ASSERT_OK(buffered.cursor->Flush());
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));

  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || PKEY) FROM "
                                "(SELECT OBJECTID, PKEY FROM Parcels ORDER BY OBJECTID)"),
            "1:1,2:2,3:3,4:4,5:5,6:6,7:7");
}

// The row whose insert fills the list of waiting rows, made by its own Store as someone hears of
// it, starts their flush. When storage refuses a
// write of that flush, the insert fails, and once the next flush has written what still waits, its
// row is neither found nor in storage, whether the flush failed before it wrote the row or after.
TEST_P(CompositeOriginEdits, ARowWhoseFlushFailedIsNeverStored) {
  Listen();
  const struct {
    const char* refused;
    const char16_t* trigger;
    /// Whether the failed flush wrote the row, which then waits to be deleted.
    bool written;
  } cases[] = {
      {"a waiting row", u"BEFORE INSERT ON main.Parcels WHEN NEW.PKEY = 5000", false},
      {"a delete, written after the new rows", u"BEFORE DELETE ON main.Parcels", true},
  };
  const IWorkspaceEditPtr edit(workspace_.Get());
  for (const auto& [refused, trigger, written] : cases) {
    ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Parcels"));
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    InsertParcels(1);  // to be deleted in the next session
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    IRowPtr gone;
    ASSERT_OK(parcels_->GetRow(std::stoll(workspace_.PlainSql("SELECT max(OBJECTID) FROM Parcels")),
                               &gone));
    ASSERT_OK(workspace_->ExecuteSQL(String(u"CREATE TEMP TRIGGER Refuse ") + trigger +
                                     u" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(gone->Delete()) << refused;

    BufferedInsert inserting(parcels_);
    Variant id;
    for (int32_t key = 1; key < 10'000; ++key) {
      ASSERT_OK(inserting.Insert(key, &id));
    }
    const int64_t failedId = id.AsInt64() + 1;
    EXPECT_TRUE(FAILED(inserting.Insert(-1, &id))) << refused;

    ASSERT_OK(workspace_->ExecuteSQL(u"DROP TRIGGER temp.Refuse"));
    IRowPtr found;
    if (!written) {
      EXPECT_NE(parcels_->GetRow(failedId, &found), S_OK) << refused;
    }
    ASSERT_OK(inserting.Insert(10'000, &id));
    EXPECT_GT(id.AsInt64(), failedId) << refused;
    ASSERT_OK(inserting.cursor->Flush()) << refused;
    EXPECT_NE(parcels_->GetRow(failedId, &found), S_OK) << refused;
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*), count(DISTINCT PKEY), min(PKEY), max(PKEY), "
                                  "sum(OBJECTID = " +
                                  std::to_string(failedId) + ") FROM Parcels"),
              "10000|10000|1|10000|0")
        << refused;
  }
}

// A flush of waiting rows (whose creation someone hears of) that storage refuses, asked for by the
// cursor or by the end of an edit operation, fails and leaves every row it did not write waiting:
// asked again once storage takes them, it writes them all; an abort of the operation writes none.
TEST_P(CompositeOriginEdits, ARefusedFlushOfWaitingRowsCanBeRepeatedOrAborted) {
  Listen();
  using Step = HRESULT (*)(ICursor & cursor, IWorkspaceEdit & edit);
  const Step flushCursor = [](ICursor& cursor, IWorkspaceEdit&) { return cursor.Flush(); };
  const Step stopOperation = [](ICursor&, IWorkspaceEdit& edit) {
    return edit.StopEditOperation();
  };
  const Step abortOperation = [](ICursor&, IWorkspaceEdit& edit) {
    return edit.AbortEditOperation();
  };
  const struct {
    const char* when;
    Step refused;  ///< while storage refuses one of the rows
    Step then;     ///< once it takes them
    const char* stored;
  } cases[] = {
      {"the cursor's flush, repeated", flushCursor, flushCursor, "3|6"},
      {"the end of an operation, repeated", stopOperation, stopOperation, "3|6"},
      {"the end of an operation, then its abort", stopOperation, abortOperation, "0|NULL"},
  };
  const IWorkspaceEditPtr edit(workspace_.Get());
  for (const auto& [when, refused, then, stored] : cases) {
    ASSERT_OK(workspace_->ExecuteSQL(
        u"CREATE TEMP TRIGGER Refuse BEFORE INSERT ON main.Parcels WHEN NEW.PKEY = 2 "
        u"BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    BufferedInsert inserting(parcels_);
    for (int32_t key = 1; key <= 3; ++key) {
      ASSERT_OK(inserting.Insert(key));
    }
    EXPECT_TRUE(FAILED(refused(*inserting.cursor, *edit))) << when;
    ASSERT_OK(workspace_->ExecuteSQL(u"DROP TRIGGER temp.Refuse"));
    ASSERT_OK(then(*inserting.cursor, *edit)) << when;
    if (then == flushCursor) {
      ASSERT_OK(edit->StopEditOperation()) << when;
    }
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE)) << when;
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*), sum(PKEY) FROM Parcels"), stored) << when;
    ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Parcels"));
  }
}

// Parts that a buffered cursor still holds, and origins that one holds, are rows like any other:
// deleting an origin takes every part on it along, and a deleted origin held is not written.
TEST_P(CompositeOriginEdits, DeletingAnOriginTakesThePartsThatACursorStillHolds) {
  for (const bool heard : {false, true}) {
    SCOPED_TRACE(heard ? "someone hears of the parcels" : "no one hears of them");
    const TempWorkspace workspace(GetParam());
    const ITablePtr parcels = workspace.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"PKEY", qeltFieldTypeInteger)},
        kObjectClass);
    const ITablePtr buildings = CreateBuildings(workspace);
    HoldBuildings(workspace, u"ParcelBuildings", parcels, buildings);
    IConnectionPointPtr point;
    ASSERT_OK(IConnectionPointContainerPtr(parcels)->FindConnectionPoint(IObjectClassEvents::kId,
                                                                         &point));
    uint32_t cookie = 0;
    if (heard) {
      ASSERT_OK(point->Advise(listener_, &cookie));
    }

    const IWorkspaceEditPtr edit(workspace.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(edit->StartEditOperation());
    BufferedInsert origins(parcels);
    Variant seven, eight;
    ASSERT_OK(origins.Insert(7, &seven));
    ASSERT_OK(origins.Insert(8, &eight));
    IRowBufferPtr part;
    ASSERT_OK(buildings->CreateRowBuffer(&part));
    ICursorPtr parts;
    ASSERT_OK(buildings->Insert(VARIANT_TRUE, &parts));
    for (const int32_t parcel : {7, 7, 8}) {
      ASSERT_OK(PutValueNamed(part, u"PARCEL", Variant(parcel)));
      Variant id;
      ASSERT_OK(parts->InsertRow(part, &id));
    }
    IRowPtr origin;
    ASSERT_OK(parcels->GetRow(seven.AsInt64(), &origin));
    ASSERT_TRUE(origin);
    ASSERT_OK(origin->Delete());
    ASSERT_OK(parts->Flush());
    ASSERT_OK(origins.cursor->Flush());
    parts = nullptr;
    origins.cursor = nullptr;
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));

    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(PKEY) FROM Parcels"), "8");
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(PARCEL) FROM Buildings"), "8");
    if (cookie) {
      ASSERT_OK(point->Unadvise(cookie));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, CompositeOriginEdits, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
