// Rows that a buffered insert cursor has taken are rows of the table for everything that runs on
// the connection after them, and a row that storage refuses is told of without taking the rows
// before it along.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/framework/text/string.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class BufferedInserts : public testing::Test {
 protected:
  void SetUp() override { Make(); }

  /// A table of its own for each case of a test, made afresh, with a buffered cursor on it.
  void Make() {
    name_ = "T" + std::to_string(++made_);
    const IFieldPtr name = MakeField(u"Name", qeltFieldTypeString, {.length = 8});
    table_ = workspace_.CreateTable(
        FromUtf8(name_), {MakeOIDField(u"OBJECTID"), name, MakeField(u"N", qeltFieldTypeInteger)});
    ASSERT_OK(table_->AddIndex(MakeIndex(u"ByName", {name}, true)));
    ASSERT_OK(table_->CreateRowBuffer(&buffer_));
    ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  }

  HRESULT Insert(const char16_t* name, int32_t n = 0) {
    RETURN_IF_FAILED(PutValueNamed(buffer_, u"Name", Variant(name)));
    RETURN_IF_FAILED(PutValueNamed(buffer_, u"N", Variant(n)));
    Variant id;
    return cursor_->InsertRow(buffer_, &id);
  }

  /// "id:name:n" of each stored row, by plain SQL once the cursor is gone.
  std::string Stored() {
    cursor_ = nullptr;
    return workspace_.PlainSql(
        "SELECT coalesce(group_concat(OBJECTID || ':' || Name || ':' || N, ' '), '') FROM "
        "(SELECT * FROM " +
        name_ + " ORDER BY OBJECTID)");
  }

  int64_t Count(ITable* table) {
    int64_t count = -1;
    EXPECT_OK(table->RowCount(nullptr, &count));
    return count;
  }

  TempWorkspace workspace_;
  int made_ = 0;
  std::string name_;
  ITablePtr table_;
  IRowBufferPtr buffer_;
  ICursorPtr cursor_;
};

TEST_F(BufferedInserts, EveryReadAndWriteAfterThemMeetsTheRows) {
  const struct {
    const char* what;
    std::function<void()> run;
    const char* stored;
  } cases[] = {
      {"a count", [&] { EXPECT_EQ(Count(table_), 3); }, "1:a:1 2:b:2 3:c:3"},
      {"a fetch by id",
       [&] {
         IRowPtr row;
         ASSERT_OK(table_->GetRow(3, &row));
         EXPECT_EQ(ValueNamed(row, u"Name"), Variant(u"c"));
       },
       "1:a:1 2:b:2 3:c:3"},
      {"a search", [&] { EXPECT_EQ(ReadRows(table_, u"Name", u"N >= 2").size(), 2u); },
       "1:a:1 2:b:2 3:c:3"},
      {"plain SQL",
       [&] {
         ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE " + FromUtf8(name_) + u" SET N = N * 10"));
       },
       "1:a:10 2:b:20 3:c:30"},
      {"an update cursor",
       [&] {
         ICursorPtr updating;
         ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &updating));
         for (IRowPtr row; updating->NextRow(&row) == S_OK && row;) {
           ASSERT_OK(PutValueNamed(row, u"N", Variant(ValueNamed(row, u"N").lVal + 100)));
           ASSERT_OK(updating->UpdateRow(row));
         }
       },
       "1:a:101 2:b:102 3:c:103"},
      {"a row stored",
       [&] {
         IRowPtr row;
         ASSERT_OK(table_->CreateRow(&row));
         ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"d")));
         ASSERT_OK(PutValueNamed(row, u"N", Variant(4)));
         ASSERT_OK(row->Store());
         EXPECT_EQ(ValueOf(row, &IRow::get_OID), 4);
       },
       "1:a:1 2:b:2 3:c:3 4:d:4"},
      {"another insert cursor",
       [&] {
         ICursorPtr other;
         ASSERT_OK(table_->Insert(VARIANT_FALSE, &other));
         ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"e")));
         Variant id;
         ASSERT_OK(other->InsertRow(buffer_, &id));
         EXPECT_EQ(id.AsInt64(), 4);
       },
       "1:a:1 2:b:2 3:c:3 4:e:3"},
      {"a delete of them all", [&] { ASSERT_OK(table_->DeleteSearchedRows(nullptr)); }, ""},
  };
  for (const auto& [what, run, stored] : cases) {
    SCOPED_TRACE(what);
    Make();
    ASSERT_OK(Insert(u"a", 1));
    ASSERT_OK(Insert(u"b", 2));
    ASSERT_OK(Insert(u"c", 3));
    run();
    ASSERT_OK(cursor_->Flush());
    EXPECT_EQ(Stored(), stored);
  }
}

// A row that breaks a unique index, or that a trigger refuses, is told of by the insert or by the
// flush after it; the rows before it are stored, and the cursor goes on with the rows after it.
TEST_F(BufferedInserts, ARefusedRowKeepsTheRowsBeforeItAndTheCursorGoesOn) {
  for (const auto& [name, n] : {std::pair{u"a", 1}, {u"z", 13}}) {
    SCOPED_TRACE(n);
    Make();
    workspace_.PlainSql("CREATE TRIGGER NoThirteen" + name_ + " BEFORE INSERT ON " + name_ +
                        " WHEN new.N = 13 BEGIN SELECT RAISE(ABORT, 'thirteen'); END");
    ASSERT_OK(Insert(u"a", 1));
    ASSERT_OK(Insert(u"b", 2));
    const HRESULT refused = Insert(name, n);
    const HRESULT flushed = cursor_->Flush();
    EXPECT_TRUE(FAILED(refused) || FAILED(flushed));
    ASSERT_OK(Insert(u"c", 3));
    ASSERT_OK(cursor_->Flush());
    EXPECT_EQ(Stored(), "1:a:1 2:b:2 3:c:3");
  }
}

// Rows inserted in an edit operation and still waiting when it stops are taken back by its undo
// and put back by its redo.
TEST_F(BufferedInserts, AnUndoTakesBackTheRowsThatWaitedAtTheEndOfTheOperation) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  ASSERT_OK(Insert(u"a", 1));
  ASSERT_OK(Insert(u"b", 2));
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(Insert(u"c", 3));
  ASSERT_OK(cursor_->Flush());
  cursor_ = nullptr;
  EXPECT_EQ(Count(table_), 3);
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(ReadRows(table_, u"Name"), (ValueRows{{u"c"}}));
  ASSERT_OK(edit->RedoEditOperation());
  EXPECT_EQ(Count(table_), 3);
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored(), "1:a:1 2:b:2 3:c:3");
}

}  // namespace
}  // namespace morvath
