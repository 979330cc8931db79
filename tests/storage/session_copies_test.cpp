// The copies that an edit session keeps of a row: one as the session found it, for the session's
// changes and its reading of the rows as they were, and one as each operation found it, for undo
// and redo. A row copied at both times answers each question from its own copy.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/edit_session.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class SessionCopies : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    parcels_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
        kObjectClass);
    for (const int32_t value : {10, 20, 30}) Create(value);
    edit_ = workspace_.As<IWorkspaceEdit>();
  }

  int64_t Create(int32_t value) {
    IRowPtr row;
    Must(parcels_->CreateRow(&row));
    Must(PutValueNamed(row, u"Value", value));
    Must(row->Store());
    return ValueOf(row, &IRow::get_OID);
  }

  void Change(int64_t oid, int32_t value) {
    IRowPtr row;
    Must(parcels_->GetRow(oid, &row));
    Must(PutValueNamed(row, u"Value", value));
    Must(row->Store());
  }

  void Delete(int64_t oid) {
    IRowPtr row;
    Must(parcels_->GetRow(oid, &row));
    Must(row->Delete());
  }

  void Operation(const std::function<void()>& edits) {
    ASSERT_OK(edit_->StartEditOperation());
    edits();
    ASSERT_OK(edit_->StopEditOperation());
  }

  /// "id:value" of each row, in the order of the ids.
  static std::string Text(const ValueRows& rows) {
    std::map<int64_t, std::string> byId;
    for (const auto& row : rows) {
      byId[row[0].AsInt64()] = row[1].IsNull() ? "NULL" : std::to_string(row[1].AsInt32());
    }
    std::string text;
    for (const auto& [id, value] : byId) {
      if (!text.empty()) text += ' ';
      text += std::to_string(id) + ':' + value;
    }
    return text;
  }

  /// The rows as the class reads them now.
  std::string Read() const { return Text(ReadRows(parcels_, u"OBJECTID,Value")); }

  /// The rows as the session found them, with the values of `field`.
  std::string AsFound(TextView field = u"Value") const {
    ICursorPtr cursor;
    Must(IEditSessionChangesPtr(parcels_)->SearchBaseTableUnPooled(
        MakeQueryFilter({}, Format(u"OBJECTID,%s", field)), VARIANT_FALSE, &cursor));
    ValueRows rows;
    for (IRowPtr row; cursor->NextRow(&row) == S_OK;) {
      rows.push_back({ValueOf(row, &IRow::get_OID), ValueNamed(row, field)});
    }
    return Text(rows);
  }

  /// The ids that the session, or the open operation, inserted, updated and deleted.
  using ChangedIds = std::array<std::vector<int64_t>, 3>;
  ChangedIds Changes(qeltEditDataChangesType type) const {
    IPropertySetPtr idSets;
    Must(IEditSessionChangesPtr(parcels_)->GetChangedRowsFIDs(type, VARIANT_TRUE, VARIANT_TRUE,
                                                              VARIANT_TRUE, &idSets));
    ChangedIds ids;
    const TextView kinds[] = {u"INSERT", u"UPDATE", u"DELETE"};
    for (size_t i = 0; i < ids.size(); ++i) {
      Must(ReadAll(IFIDSetPtr(ObjectOf<IUnknown>(PropertyOf(idSets, kinds[i]))), ids[i]));
    }
    return ids;
  }

  std::string Stored() const {
    return workspace_.PlainSql(
        "SELECT group_concat(OBJECTID || ':' || Value, ' ') FROM "
        "(SELECT * FROM Parcels ORDER BY OBJECTID)");
  }

  TempWorkspace workspace_{GetParam()};
  ITablePtr parcels_;
  IWorkspaceEditPtr edit_;
};

// The triggers of an operation's row write a table too wide for the session to copy, one of more
// than 1,996 columns, and then a row of the class: the operation can't be undone, but the session
// still knows the class's row as it found it, and that it changed.
TEST_P(SessionCopies, KnowARowThatATriggerWroteAfterATableTooWideToCopyAsItWasFound) {
  std::string wide = "CREATE TABLE Beside (Value";
  for (int column = 2; column <= 1998; ++column) wide += ", c" + std::to_string(column);
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  IRowPtr note;
  ASSERT_OK(notes->CreateRow(&note));
  ASSERT_OK(note->Store());
  workspace_.PlainSql(wide +
                      "); CREATE TRIGGER Writes AFTER UPDATE ON Notes BEGIN "
                      "INSERT INTO Beside (Value) VALUES (NEW.Value); "
                      "UPDATE Parcels SET Value = 11 WHERE OBJECTID = 1; END");
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Operation([&] {
    ASSERT_OK(PutValueNamed(note, u"Value", 2));
    ASSERT_OK(note->Store());
  });
  EXPECT_EQ(Read(), "1:11 2:20 3:30");
  EXPECT_EQ(AsFound(), "1:10 2:20 3:30");
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{}, {1}, {}}}));
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasUndos));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored(), "1:11 2:20 3:30");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Value) FROM Beside"), "2");
}

// Rows 1 and 2 are first written outside any operation, so that the session's copy of them is
// older than the operations' copies; rows 3 and 4 are first written inside operations.
TEST_P(SessionCopies, AnUndoPutsBackEachRowAsItsOperationFoundIt) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(1, 11);
  Change(2, 21);
  ASSERT_EQ(Read(), "1:11 2:21 3:30");
  ASSERT_OK(edit_->StartEditOperation());
  EXPECT_EQ(Changes(qeltEditDataChangesWithinOperation), ChangedIds{});
  Change(1, 12);
  Delete(2);
  Change(3, 31);
  const int64_t made = Create(40);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinOperation), (ChangedIds{{{made}, {1, 3}, {2}}}));
  ASSERT_OK(edit_->StopEditOperation());
  Operation([&] {
    Change(1, 13);
    Change(3, 32);
    Change(made, 41);
  });
  const std::string found = "1:10 2:20 3:30";
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{made}, {1, 3}, {2}}}));

  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(), "1:12 3:31 4:40");
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(), "1:11 2:21 3:30");
  EXPECT_EQ(AsFound(), found);
  // Every row written and still there counts as updated, even one written back as it was.
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{}, {1, 2, 3}, {}}}));
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(), "1:12 3:31 4:40");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(), "1:13 3:32 4:41");
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{made}, {1, 3}, {2}}}));
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored(), "1:13 3:32 4:41");
}

// Rows written in runs of following ids and in scattered ones, a row written before any operation
// and again in each, one deleted and one inserted: each undo and redo puts back what its operation
// found or left, and the session's changes and edits follow, with the rows as the session found
// them kept throughout.
TEST_P(SessionCopies, UndoAndRedoOfFollowingAndScatteredWritesKeepTheSessionsStart) {
  for (const int32_t value : {40, 50, 60}) Create(value);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  for (const int64_t oid : {2, 3, 4}) Change(oid, static_cast<int32_t>(oid * 10 + 1));
  ASSERT_EQ(Read(), "1:10 2:21 3:31 4:41 5:50 6:60");
  int64_t made = 0;
  Operation([&] {
    for (const int64_t oid : {1, 3, 6}) Change(oid, static_cast<int32_t>(oid * 10 + 2));
    Delete(4);
    made = Create(70);
  });
  ASSERT_EQ(Read(), "1:12 2:21 3:32 5:50 6:62 7:70");
  Operation([&] {
    for (const int64_t oid : {1, 2, 3, 5, 6, 7}) Change(oid, static_cast<int32_t>(oid * 10 + 3));
  });
  ASSERT_EQ(Read(), "1:13 2:23 3:33 5:53 6:63 7:73");
  const std::string found = "1:10 2:20 3:30 4:40 5:50 6:60";
  const ChangedIds afterAll{{{made}, {1, 2, 3, 5, 6}, {4}}};
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), afterAll);

  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(), "1:12 2:21 3:32 5:50 6:62 7:70");
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), afterAll);
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(), "1:10 2:21 3:31 4:41 5:50 6:60");
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{}, {1, 2, 3, 4, 5, 6}, {}}}));
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(), "1:12 2:21 3:32 5:50 6:62 7:70");
  ASSERT_OK(edit_->RedoEditOperation());
  EXPECT_EQ(Read(), "1:13 2:23 3:33 5:53 6:63 7:73");
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), afterAll);

  // A new operation after two undos forgets them; the session's start stays as it was.
  ASSERT_OK(edit_->UndoEditOperation());
  ASSERT_OK(edit_->UndoEditOperation());
  Operation([&] {
    for (const int64_t oid : {4, 5}) Change(oid, static_cast<int32_t>(oid * 10 + 4));
  });
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasRedos));
  EXPECT_EQ(Read(), "1:10 2:21 3:31 4:44 5:54 6:60");
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{}, {1, 2, 3, 4, 5, 6}, {}}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(), "1:10 2:21 3:31 4:41 5:50 6:60");
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(Stored(), "1:10 2:20 3:30 4:40 5:50 6:60");
}

// Rows written as one run of following ids are read as the session found them, an operation that
// wrote them and was aborted takes back that it did, and a field added later leaves them so.
TEST_P(SessionCopies, RowsWrittenInRunsAreFoundAsTheSessionFoundThem) {
  for (const int32_t value : {40, 50, 60}) Create(value);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit_->StartEditOperation());
  for (const int64_t oid : {1, 2, 3}) Change(oid, 0);
  ASSERT_EQ(Read(), "1:0 2:0 3:0 4:40 5:50 6:60");
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), ChangedIds{});
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));

  for (int64_t oid = 1; oid <= 6; ++oid) Change(oid, static_cast<int32_t>(oid * 10 + 1));
  ASSERT_EQ(Read(), "1:11 2:21 3:31 4:41 5:51 6:61");
  Delete(5);
  ASSERT_EQ(Read(), "1:11 2:21 3:31 4:41 6:61");
  const std::string found = "1:10 2:20 3:30 4:40 5:50 6:60";
  const ChangedIds changed{{{}, {1, 2, 3, 4, 6}, {5}}};
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), changed);
  EXPECT_TRUE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeInteger)));
  Change(2, 22);
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), changed);
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(Stored(), found);
}

// A field added, renamed or deleted during the session is so in the copies too, also once the rows
// as the session found them have been read: they have the fields of the class, an added one
// holding what each row was given with it. Only a workspace with an item catalog renames a field.
TEST_P(SessionCopies, TheRowsAsTheSessionFoundThemFollowTheFields) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  Change(1, 11);
  Operation([&] { Change(2, 21); });
  const std::string found = "1:10 2:20 3:30";
  ASSERT_EQ(AsFound(), found);
  const IFieldEditPtr note = MakeField(u"Note", qeltFieldTypeInteger);
  ASSERT_OK(note->put_DefaultValue(Variant(7)));
  ASSERT_OK(IClassPtr(parcels_)->AddField(note));
  EXPECT_EQ(AsFound(), found);
  EXPECT_EQ(AsFound(u"Note"), Text(ReadRows(parcels_, u"OBJECTID,Note")));
  const bool renames = GetParam() == SchemaForm::kCatalog;
  const TextView value = renames ? u"Worth" : u"Value";
  if (renames) {
    ASSERT_OK(IClassSchemaEdit4Ptr(parcels_)->AlterFieldName(u"Value", value));
  }
  Operation([&] {
    IRowPtr row;
    Must(parcels_->GetRow(3, &row));
    Must(PutValueNamed(row, value, 33));
    Must(row->Store());
  });
  EXPECT_EQ(AsFound(value), found);
  ASSERT_OK(IClassPtr(parcels_)->DeleteField(
      FieldNamed(ObjectOf(parcels_, &ITable::get_Fields), u"Note")));
  EXPECT_EQ(AsFound(value), found);
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), (ChangedIds{{{}, {1, 2, 3}, {}}}));
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Text(ReadRows(parcels_, Format(u"OBJECTID,%s", value))), "1:11 2:21 3:30");
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
}

// Rows first written after a field was added are found as the session found them, as are those
// written before it, without the field that the file did not have then.
TEST_P(SessionCopies, RowsFirstWrittenAfterAFieldWasAddedAreFoundAsTheSessionFoundThem) {
  for (const int32_t value : {40, 50, 60}) Create(value);
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  for (const int64_t oid : {1, 2}) Change(oid, 0);
  ASSERT_OK(IClassPtr(parcels_)->AddField(MakeField(u"Note", qeltFieldTypeInteger)));
  for (const int64_t oid : {4, 5, 6}) Change(oid, 1);
  const std::string found = "1:10 2:20 3:30 4:40 5:50 6:60";
  EXPECT_EQ(AsFound(), found);
  const ChangedIds changed{{{}, {1, 2, 4, 5, 6}, {}}};
  EXPECT_EQ(Changes(qeltEditDataChangesWithinSession), changed);
  ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(Stored(), found);
}

// The rows as the session found them are neither the open operation's, nor those of rows first
// written after an operation was aborted, nor current in a session without undo; and a row whose
// delete is pending is handed out as a copy of its own, not as the object that the class holds.
// With the journal's runs of ids and without them, where the file keeps no write-ahead log.
TEST_P(SessionCopies, RowsAsTheSessionFoundThemShowNoneOfItsChanges) {
  for (const bool runs : {true, false}) {
    SCOPED_TRACE(runs ? "with runs" : "without runs");
    if (!runs) {
      ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA journal_mode = DELETE"));
    }
    const std::string found = "1:10 2:20 3:30";
    for (const bool undo : {true, false}) {
      SCOPED_TRACE(undo ? "with undo" : "without undo");
      ASSERT_OK(edit_->StartEditing(ToVariantBool(undo)));
      Change(3, 31);
      EXPECT_EQ(AsFound(), found);
      ASSERT_OK(edit_->StartEditOperation());
      Change(1, 11);
      EXPECT_EQ(AsFound(), found);
      ASSERT_OK(edit_->AbortEditOperation());
      Change(1, 12);
      Change(2, 21);
      EXPECT_EQ(AsFound(), found);
      IRowPtr held;
      ASSERT_OK(parcels_->GetRow(2, &held));
      ASSERT_OK(held->Delete());
      ICursorPtr cursor;
      ASSERT_OK(IEditSessionChangesPtr(parcels_)->SearchBaseTableUnPooled(
          MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
      IRowPtr original;
      ASSERT_OK(cursor->NextRow(&original));
      EXPECT_NE(IUnknownPtr(original).Get(), IUnknownPtr(held).Get());
      EXPECT_EQ(ValueNamed(original, u"Value").AsInt32(), 20);
      EXPECT_EQ(AsFound(), found);
      ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
      EXPECT_EQ(Stored(), found);
    }
  }
}

// A spatial filter chooses the rows as the session found them by their shapes then, which the
// spatial index no longer knows once they moved, and hands the shapes back in the filter's output
// reference. With the journal's runs of ids and without them.
TEST_P(SessionCopies, RowsAsTheSessionFoundThemAreChosenByTheirShapesThen) {
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  const IFeatureClassPtr wells =
      workspace_.CreatePointClass(u"Wells", {MakeOIDField(u"OBJECTID")}, mercator);
  const Place berlin = WebMercatorOf(13.4, 52.5);
  const auto place = [&](IFeature* feature, double x, double y) {
    Must(feature->putref_Shape(MakePoint(x, y, mercator)));
    Must(IRowPtr(feature)->Store());
  };
  for (const Place at : {Place{0, 0}, berlin, Place{20, 20}}) {
    IFeaturePtr feature;
    Must(wells->CreateFeature(&feature));
    place(feature, at.x, at.y);
  }
  const auto move = [&](int64_t oid, double x, double y) {
    IFeaturePtr feature;
    Must(wells->GetFeature(oid, &feature));
    place(feature, x, y);
  };
  const auto found = [&](const WKSEnvelope& window, ISpatialReference* output = nullptr) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(MakeEnvelope(window, mercator));
    if (output) Must(filter->putref_OutputSpatialReference(u"Shape", output));
    ICursorPtr cursor;
    Must(IEditSessionChangesPtr(wells)->SearchBaseTableUnPooled(filter, VARIANT_FALSE, &cursor));
    std::vector<std::pair<int64_t, Points>> rows;
    for (IRowPtr row; cursor->NextRow(&row) == S_OK;) {
      rows.emplace_back(ValueOf(row, &IRow::get_OID),
                        VerticesOf(ObjectOf(IFeaturePtr(row), &IFeature::get_Shape)));
    }
    return rows;
  };
  for (const bool runs : {true, false}) {
    SCOPED_TRACE(runs ? "with runs" : "without runs");
    if (!runs) {
      ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA journal_mode = DELETE"));
    }
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    move(1, 100, 100);
    move(2, 50, 50);
    move(3, 1, 1);
    const auto near = found({-1, -1, 5, 5});
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].first, 1);
    ASSERT_EQ(near[0].second.size(), 1u);
    EXPECT_EQ(near[0].second[0].X, 0);

    const auto far = found({berlin.x - 10, berlin.y - 10, berlin.x + 10, berlin.y + 10},
                           MakeSpatialReference(4326));
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].first, 2);
    ASSERT_EQ(far[0].second.size(), 1u);
    EXPECT_NEAR(far[0].second[0].X, 13.4, 1e-6);
    EXPECT_NEAR(far[0].second[0].Y, 52.5, 1e-6);
    ASSERT_OK(edit_->StopEditing(VARIANT_FALSE));
  }
}

// A session is saved while a caller's search of the class is still being read; SQLite drops no
// table while a statement runs, so the search is read to its end first, and the tables of the
// session's copies and its marks go with the session. The next session on the workspace finds none
// of them: its first operation's undo puts back what that operation found, not what an operation
// of the session before found, and it has no edits after an aborted operation, though the session
// before wrote beside its copies.
TEST_P(SessionCopies, ASessionSavedWhileACallersSearchRunsLeavesTheNextOneNothing) {
  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Parcels SET Value = Value"));
  Operation([&] { Change(1, 11); });
  {
    ICursorPtr reading;
    ASSERT_OK(parcels_->Search(nullptr, VARIANT_TRUE, &reading));
    IRowPtr row;
    ASSERT_OK(reading->NextRow(&row));
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    int rest = 0;
    while (reading->NextRow(&row) == S_OK) ++rest;
    EXPECT_EQ(rest, 2);
  }
  EXPECT_EQ(Stored(), "1:11 2:20 3:30");

  ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  ASSERT_OK(edit_->StartEditOperation());
  Change(2, 21);
  ASSERT_OK(edit_->AbortEditOperation());
  EXPECT_FALSE(FlagOf(edit_, &IWorkspaceEdit::HasEdits));
  Operation([&] { Change(1, 12); });
  ASSERT_OK(edit_->UndoEditOperation());
  EXPECT_EQ(Read(), "1:11 2:20 3:30");
  EXPECT_EQ(AsFound(), "1:11 2:20 3:30");
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored(), "1:11 2:20 3:30");
}

INSTANTIATE_TEST_SUITE_P(BothForms, SessionCopies, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
