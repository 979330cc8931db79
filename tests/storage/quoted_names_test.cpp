// Rows of tables whose column names must be quoted in SQL. Each fetch, store and delete touches the
// row that it names, and no other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/errors.h"
#include "support/odd_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Runs fetches, stores, updates and deletes against a small table, Odd, whose two columns take
// their names from each entry of kOddNames in turn, once per schema form. Make must come first in
// each turn: it rebuilds the table and records the names that the other helpers use. Changes go
// through the table, row and cursor objects, while Stored reads the outcome back with plain SQL,
// so a write that reached the wrong row shows up in the whole listing.
class QuotedNames : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedNames() : workspace_(GetParam()) {}

  ITablePtr Make(const OddNames& names) {
    workspace_.PlainSql("DROP TABLE IF EXISTS Odd");
    workspace_.PlainSql("CREATE TABLE Odd (" + SqlName(names.id) + " INTEGER PRIMARY KEY, " +
                        SqlName(names.column) + " INTEGER)");
    workspace_.PlainSql("INSERT INTO Odd VALUES (1, 10), (2, 20), (3, 30), (4, 40)");
    // Only the address is kept, so the names must outlive the test's use of them; the tests pass
    // elements of kOddNames, not temporaries.
    names_ = &names;
    return workspace_.OpenTable(u"Odd");
  }

  // The inner query gives the quoted columns the plain aliases id and n, so the outer one needs no
  // quoting, and sorts by id. A freshly made table gives "1:10,2:20,3:30,4:40".
  std::string Stored() const {
    return workspace_.PlainSql("SELECT group_concat(id || ':' || n) FROM (SELECT " +
                               SqlName(names_->id) + " AS id, " + SqlName(names_->column) +
                               " AS n FROM Odd ORDER BY 1)");
  }

  // Answers -1 when the fetch fails and -2 when the row fetched has another id. No test stores a
  // negative value, so a failed comparison tells which it was.
  int32_t ValueOfRow(ITable* table, int64_t id) {
    IRowPtr row;
    if (FAILED(table->GetRow(id, &row)) || !row) return -1;
    if (ValueOf(row, &IRow::get_OID, -1) != id) return -2;
    return ValueNamed(row, names_->column).AsInt32();
  }

  // Changes the row object only; the caller stores it. A failed assertion here leaves this helper,
  // not the test that called it.
  void Put(IRow* row, int32_t value) {
    ASSERT_OK(PutValueNamed(row, names_->column, Variant(value)));
  }

  TempWorkspace workspace_;
  // Null until Make runs; Stored, ValueOfRow and Put dereference it unchecked.
  const OddNames* names_ = nullptr;
};

TEST_P(QuotedNames, FetchEachRowByItsId) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const ITablePtr table = Make(names);
    ASSERT_TRUE(table);
    EXPECT_EQ(ValueOfRow(table, 3), 30);
    EXPECT_EQ(ValueOfRow(table, 1), 10);
    IRowPtr none;
    EXPECT_EQ(table->GetRow(9, &none), kErrorRowNotFound);
    const std::vector<int64_t> ids{4, 2};
    ICursorPtr cursor;
    ASSERT_OK(table->GetRows(Variant::Array(ids), VARIANT_TRUE, &cursor));
    std::vector<int32_t> seen;
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      seen.push_back(ValueNamed(row, names.column).AsInt32());
      return S_OK;
    }));
    // The ids were asked for as 4, 2, but the rows are expected in id order.
    EXPECT_EQ(seen, (std::vector<int32_t>{20, 40}));
  }
}

// Each row stored by itself: the second store of a table takes what the first one prepared.
TEST_P(QuotedNames, StoreAndDeleteOnlyTheRowThatTheyName) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const ITablePtr table = Make(names);
    ASSERT_TRUE(table);
    for (const int64_t id : {2, 4}) {
      IRowPtr row;
      ASSERT_OK(table->GetRow(id, &row));
      // Gives 22 for row 2 and 44 for row 4, so each new value differs from every value already in
      // the table.
      Put(row, static_cast<int32_t>(id * 10 + id));
      EXPECT_OK(row->Store());
    }
    EXPECT_EQ(Stored(), "1:10,2:22,3:30,4:44");
    IRowPtr row;
    ASSERT_OK(table->GetRow(3, &row));
    EXPECT_OK(row->Delete());
    EXPECT_EQ(Stored(), "1:10,2:22,4:44");
  }
}

// The caller's clause is the caller's own: here it names the columns as SQL must.
TEST_P(QuotedNames, UpdateTheRowsThatTheCallersClauseChooses) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const ITablePtr table = Make(names);
    ASSERT_TRUE(table);
    // Of 10, 20, 30 and 40, only 30 and 40 exceed 25, so rows 3 and 4 take the buffer's 7.
    const String clause = FromUtf8(SqlName(names.column) + " > 25");
    IRowBufferPtr buffer;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(PutValueNamed(buffer, names.column, Variant(7)));
    EXPECT_OK(table->UpdateSearchedRows(MakeQueryFilter(clause, FromUtf8(SqlName(names.column))),
                                        buffer));
    EXPECT_EQ(Stored(), "1:10,2:20,3:7,4:7");
    ICursorPtr cursor;
    ASSERT_OK(table->Update(MakeQueryFilter(FromUtf8(SqlName(names.id) + " = 1")), VARIANT_FALSE,
                            &cursor));
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      Put(row, 11);
      return cursor->UpdateRow(row);
    }));
    cursor = nullptr;
    EXPECT_EQ(Stored(), "1:11,2:20,3:7,4:7");
  }
}

// In a session the rows wait to be written, are counted as they will be, and the original of a
// changed row is read from storage.
TEST_P(QuotedNames, StoreAndDeleteInAnEditSession) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const ITablePtr table = Make(names);
    ASSERT_TRUE(table);
    // The session is begun with undo, which UndoEditOperation below needs. Make has already
    // rebuilt the table, outside the session.
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    IRowPtr row;
    ASSERT_OK(table->GetRow(2, &row));
    Put(row, 22);
    EXPECT_OK(row->Store());
    ASSERT_OK(table->GetRow(3, &row));
    EXPECT_OK(row->Delete());
    EXPECT_EQ(ValueOfRow(table, 2), 22);
    int64_t count = -1;
    EXPECT_OK(table->RowCount(MakeQueryFilter(FromUtf8(SqlName(names.column) + " > 15")), &count));
    // Row 2 now counts as 22 and row 4 as 40; row 3 is deleted and row 1 holds 10. Ignoring the
    // waiting deletion would give 3.
    EXPECT_EQ(count, 2);
    ASSERT_OK(edit->StopEditOperation());
    // A second operation, so that the undo takes back only the 44 of row 4 and leaves the first
    // operation's store and deletion.
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(table->GetRow(4, &row));
    Put(row, 44);
    EXPECT_OK(row->Store());
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->UndoEditOperation());

    // A row whose creation was taken back has no stored row, whatever the other rows are.
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(table->CreateRow(&row));
    Put(row, 50);
    EXPECT_OK(row->Store());
    ASSERT_OK(edit->AbortEditOperation());
    ASSERT_OK(edit->StartEditOperation());
    // The row object outlives its aborted creation, and its store must be refused rather than
    // write to some other row.
    Put(row, 51);
    EXPECT_EQ(row->Store(), kErrorObjectIsDeleted);
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Stored(), "1:10,2:22,4:40");
  }
}

// Rows fetched with some fields, written in a set, stored in update mode, and removed in a set.
TEST_P(QuotedNames, WriteAndRemoveRowsFetchedWithSomeFields) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    const ITablePtr table = Make(names);
    ASSERT_TRUE(table);
    // The filter asks for the value column alone, yet the later writes must still reach each row
    // by its id. A failed search leaves the vector empty.
    const auto fetch = [&](const std::string& where) {
      std::vector<IRowPtr> rows;
      ICursorPtr cursor;
      EXPECT_OK(table->Search(
          MakeQueryFilter(FromUtf8(SqlName(names.id) + where), FromUtf8(SqlName(names.column))),
          VARIANT_FALSE, &cursor));
      if (cursor) {
        EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
          // The rows are kept beyond the callback, because they are changed and written later.
          rows.emplace_back(row);
          return S_OK;
        }));
      }
      return rows;
    };
    std::vector<IRowPtr> rows = fetch(" IN (1, 2)");
    ASSERT_EQ(rows.size(), 2u);
    Put(rows[0], 11);
    Put(rows[1], 21);
    EXPECT_OK(ITableWritePtr(table)->WriteRows(MakeSet(rows)));
    EXPECT_EQ(Stored(), "1:11,2:21,3:30,4:40");
    rows = fetch(" = 3");
    ASSERT_EQ(rows.size(), 1u);
    Put(rows[0], 33);
    EXPECT_OK(rows[0]->Store());
    EXPECT_EQ(Stored(), "1:11,2:21,3:33,4:40");
    const ITableUpdatePtr update(table);
    ASSERT_TRUE(update);
    ASSERT_OK(update->StartUpdating());
    rows = fetch(" = 4");
    ASSERT_EQ(rows.size(), 1u);
    Put(rows[0], 44);
    EXPECT_OK(rows[0]->Store());
    // Storage is compared only after update mode ends, since a store made within it may wait until
    // then.
    ASSERT_OK(update->StopUpdating());
    EXPECT_EQ(Stored(), "1:11,2:21,3:33,4:44");
    rows = fetch(" IN (2, 3)");
    EXPECT_OK(ITableWritePtr(table)->RemoveRows(MakeSet(rows)));
    EXPECT_EQ(Stored(), "1:11,4:44");
  }
}

// The empty first argument gives the test instances no prefix.
INSTANTIATE_TEST_SUITE_P(, QuotedNames, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
