// Update cursors on a where clause that names one row by its id, which is how a row stored by
// itself is written, beside clauses that only look like one.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "support/cursor_listener.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class UpdateById : public testing::TestWithParam<SchemaForm> {
 protected:
  UpdateById() : workspace_(GetParam()) {
    table_ = workspace_.CreateTable(
        u"Roads", {MakeOIDField(u"OBJECTID"), MakeField(u"Lanes", qeltFieldTypeInteger)});
    for (int32_t i = 1; i <= 4; ++i) InsertRow(table_, {{u"Lanes", Variant(i)}});
  }

  /// Adds ten lanes to every row that the clause chooses, through an update cursor.
  void Widen(TextView clause) {
    ICursorPtr cursor;
    ASSERT_OK(table_->Update(MakeQueryFilter(clause), VARIANT_FALSE, &cursor));
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      EXPECT_OK(PutValueNamed(row, u"Lanes", Variant(ValueNamed(row, u"Lanes").lVal + 10)));
      EXPECT_OK(cursor->UpdateRow(row));
    }));
  }

  /// Fetches the row of `id` and stores it by itself with ten lanes more.
  void StoreWidened(int64_t id) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(ValueNamed(row, u"Lanes").lVal + 10)));
    ASSERT_OK(row->Store());
  }

  /// Puts every row back to as many lanes as its id.
  void Narrow() {
    ICursorPtr cursor;
    ASSERT_OK(table_->Update(nullptr, VARIANT_FALSE, &cursor));
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      EXPECT_OK(PutValueNamed(row, u"Lanes", ValueNamed(row, u"OBJECTID")));
      EXPECT_OK(cursor->UpdateRow(row));
    }));
  }

  std::string Lanes() const {
    return workspace_.PlainSql(
        "SELECT group_concat(Lanes) FROM (SELECT Lanes FROM Roads "
        "ORDER BY OBJECTID)");
  }

  TempWorkspace workspace_;
  ITablePtr table_;
};

TEST_P(UpdateById, ChoosesWhatTheClauseChooses) {
  const struct {
    const char16_t* clause;
    const char* lanes;
  } cases[] = {
      {u"OBJECTID = 2", "1,12,3,4"},
      {u"objectid=3", "1,2,13,4"},
      {u"OBJECTID = 9", "1,2,3,4"},
      {u"OBJECTID = 2 OR OBJECTID = 4", "1,12,3,14"},
      {u"Lanes = 2", "1,12,3,4"},
      {u"OBJECTID = 99999999999999999999", "1,2,3,4"},  // past the largest id: the general road
      {u"OBJECTID = 0x2", "1,12,3,4"},
  };
  for (const auto& [clause, lanes] : cases) {
    Widen(clause);
    EXPECT_EQ(Lanes(), lanes) << ToUtf8(clause);
    Narrow();
  }
}

TEST_P(UpdateById, StoresEachFetchedRowByItself) {
  for (const int64_t id : {3, 1, 3}) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(ValueNamed(row, u"Lanes").lVal + 10)));
    ASSERT_OK(row->Store());
  }
  EXPECT_EQ(Lanes(), "11,2,23,4");
}

// The row object that one store's cursor leaves for the next is kept with the table's writer, and
// so it must hold no reference to the table, which would then never go.
TEST_P(UpdateById, LeavesTheRowForTheNextStoreWithoutAHoldOnTheTable) {
  const auto othersHolding = [&] {
    table_->AddRef();
    return table_->Release() - 1;
  };
  const uint32_t before = othersHolding();
  for (const int64_t id : {2, 4, 2}) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(ValueNamed(row, u"Lanes").lVal + 10)));
    ASSERT_OK(row->Store());
  }
  EXPECT_EQ(othersHolding(), before);
  EXPECT_EQ(Lanes(), "1,22,3,14");
}

// Each store of a row by itself writes through an update cursor of its own, whose start and end the
// class's listeners hear. A listener may store another row as one ends, or change the table's
// columns, and the stores after it write their rows.
TEST_P(UpdateById, TellsTheStartAndEndOfTheCursorOfEachStore) {
  const auto listener = MakeObject<CursorListener>();
  ASSERT_OK(listener->ListenTo(table_));
  listener->onEnd = [&] {
    if (listener->ends == 2) StoreWidened(4);
    if (listener->ends == 4) return table_->AddField(MakeField(u"Surface", qeltFieldTypeString));
    return S_OK;
  };
  for (const int64_t id : {1, 2, 3, 1}) {
    StoreWidened(id);
    EXPECT_EQ(listener->starts, listener->ends);
  }
  EXPECT_EQ(listener->ends, 5);
  EXPECT_EQ(listener->updates, (std::vector<int64_t>{1, 2, 4, 3, 1}));
  EXPECT_EQ(Lanes(), "21,12,13,14");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_table_info('Roads') "
                                "WHERE name = 'Surface'"),
            "1");
}

// A row whose stored row has gone is neither written nor deleted, and each says so in its own way.
TEST_P(UpdateById, WritesNothingForARowThatStorageNoLongerHolds) {
  const ITableWritePtr writer(table_);
  IRowPtr first, row;
  ASSERT_OK(table_->GetRow(1, &first));
  ASSERT_OK(table_->GetRow(2, &row));
  ASSERT_OK(PutValueNamed(first, u"Lanes", Variant(11)));
  ASSERT_OK(writer->WriteRow(first));  // and the next store by id takes the same road
  workspace_.PlainSql("DELETE FROM Roads WHERE OBJECTID = 2");
  ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(12)));
  EXPECT_EQ(writer->WriteRow(row), E_FAIL);
  EXPECT_EQ(writer->RemoveRow(row), kErrorRowNotFound);
  EXPECT_EQ(Lanes(), "11,3,4");
}

// The statements that one store prepared serve the next, but not once the connection has closed.
// A store that changes nothing prepares no write, and leaves only its read for the next.
TEST_P(UpdateById, StoresRowsOfATableThatStayedOpenOverADisconnection) {
  const IWorkspaceConnectionPtr connection(workspace_.Get());
  const auto reconnect = [&] {
    ASSERT_OK(connection->Disconnect());
    ASSERT_OK(connection->Connect());
  };
  IRowPtr unchanged;
  ASSERT_OK(table_->GetRow(3, &unchanged));
  ASSERT_OK(unchanged->Store());
  reconnect();
  StoreWidened(1);
  reconnect();
  StoreWidened(2);
  StoreWidened(1);
  EXPECT_EQ(Lanes(), "21,12,3,4");
}

// Each store reads its row with the statement that the store before it ran. Another connection
// may change the schema in between: the trigger and the index that it adds take part in the next
// stores, and the column that it adds keeps what it was given.
TEST_P(UpdateById, StoresRowsByThemselvesAcrossSchemaChangesOfAnotherConnection) {
  StoreWidened(1);
  workspace_.PlainSql(
      "CREATE TABLE Log (Id INTEGER, Lanes INTEGER); CREATE TRIGGER Logged AFTER UPDATE OF Lanes "
      "ON Roads BEGIN INSERT INTO Log VALUES (NEW.OBJECTID, NEW.Lanes); END");
  StoreWidened(2);
  workspace_.PlainSql(
      "CREATE INDEX RoadsByLanes ON Roads (Lanes); "
      "ALTER TABLE Roads ADD COLUMN Note TEXT DEFAULT 'none'");
  StoreWidened(1);
  StoreWidened(3);
  EXPECT_EQ(Lanes(), "21,12,13,4");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Id || ':' || Lanes) FROM Log"),
            "2:12,1:21,3:13");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Note) FROM Roads"), "none,none,none,none");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Roads INDEXED BY RoadsByLanes "
                                "WHERE Lanes > 10"),
            "3");
}

// An update cursor of the caller's on one row by its id, with the fields that a store reads, runs
// the query of the stores by id. Stores made while it is open, before and after it writes and once
// it has ended, write their own rows, and so does the cursor.
TEST_P(UpdateById, StoresRowsByThemselvesWhileAnUpdateCursorOnOneRowIsOpen) {
  StoreWidened(1);
  ICursorPtr cursor;
  ASSERT_OK(
      table_->Update(MakeQueryFilter(u"OBJECTID = 3", u"OBJECTID, Lanes"), VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_TRUE(row);
  StoreWidened(2);
  ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(33)));
  ASSERT_OK(cursor->UpdateRow(row));
  StoreWidened(4);
  IRowPtr next;
  EXPECT_EQ(cursor->NextRow(&next), S_FALSE);
  StoreWidened(2);
  cursor = nullptr;
  row = nullptr;
  StoreWidened(1);
  EXPECT_EQ(Lanes(), "21,22,33,14");
}

// Each store reads the row by its id with the fields that the row carries, which change with the
// table's columns.
TEST_P(UpdateById, StoresRowsByThemselvesAsTheColumnsChange) {
  const auto store = [&](int64_t id, TextView field, const Variant& value) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, field, value));
    ASSERT_OK(row->Store());
  };
  store(1, u"Lanes", Variant(11));
  ASSERT_OK(table_->AddField(MakeField(u"Surface", qeltFieldTypeString)));
  store(2, u"Surface", Variant(u"gravel"));
  store(3, u"Lanes", Variant(13));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(coalesce(Surface, '-')) FROM "
                                "(SELECT Surface FROM Roads ORDER BY OBJECTID)"),
            "-,gravel,-,-");
  int32_t surface = -1;
  ASSERT_OK(table_->FindField(u"Surface", &surface));
  IFieldPtr field;
  ASSERT_OK(ObjectOf(table_, &ITable::get_Fields)->get_Field(surface, &field));
  ASSERT_OK(table_->DeleteField(field));
  store(2, u"Lanes", Variant(12));
  store(4, u"Lanes", Variant(14));

  EXPECT_EQ(Lanes(), "11,12,13,14");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_table_info('Roads') "
                                "WHERE name = 'Surface'"),
            "0");
}

// A row that carries every field and one that carries some are stored each by the fields that it
// carries, whatever was stored before it and however the fields were renamed meanwhile.
TEST_P(UpdateById, StoresRowsOfAnyFieldsByThemselvesAsTheFieldsAreRenamed) {
  ITablePtr streets;
  ASSERT_OK(workspace_.Features()->CreateTable(
      u"Streets",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Lanes", qeltFieldTypeInteger),
                  MakeField(u"Surface", qeltFieldTypeString)}),
      MakeUID(kObjectClass), nullptr, {}, &streets));
  for (int32_t i = 1; i <= 4; ++i) InsertRow(streets, {{u"Lanes", Variant(i)}});
  const auto store = [&](int64_t id, TextView subFields, TextView field, const Variant& value) {
    IRowPtr row;
    if (subFields.empty()) {
      ASSERT_OK(streets->GetRow(id, &row));
    } else {
      ICursorPtr cursor;
      ASSERT_OK(
          streets->Search(MakeQueryFilter(u"OBJECTID = " + FromUtf8(std::to_string(id)), subFields),
                          VARIANT_FALSE, &cursor));
      ASSERT_OK(cursor->NextRow(&row));
    }
    ASSERT_TRUE(row);
    ASSERT_OK(PutValueNamed(row, field, value));
    ASSERT_OK(row->Store());
  };
  const auto stored = [&](const char* surface) {
    return workspace_.PlainSql("SELECT group_concat(coalesce(Lanes, '-') || ':' || coalesce(" +
                               std::string(surface) +
                               ", '-')) FROM (SELECT * FROM Streets ORDER BY OBJECTID)");
  };
  store(1, u"", u"Lanes", Variant(11));
  store(2, u"Surface", u"Surface", Variant(u"gravel"));
  store(3, u"", u"Surface", Variant(u"sand"));
  store(4, u"OBJECTID, Lanes", u"Lanes", Variant(14));
  store(1, u"", u"Surface", Variant(u"clay"));
  EXPECT_EQ(stored("Surface"), "11:clay,2:gravel,3:sand,14:-");

  // Only the item catalog renames fields.
  if (GetParam() != SchemaForm::kCatalog) return;
  ASSERT_OK(IClassSchemaEdit4Ptr(streets)->AlterFieldName(u"Surface", u"Cover"));
  store(2, u"", u"Cover", Variant(u"tar"));
  store(3, u"Cover", u"Cover", Variant(u"loam"));
  store(4, u"", u"Lanes", Variant(24));
  EXPECT_EQ(stored("Cover"), "11:clay,2:tar,3:loam,24:-");
}

// The names that a store reads its row by are kept while the class's fields stay the objects they
// were. A caller may put another object in one's place in the class's own collection, and the next
// store then reads by the new one's name: here one that no column has, so the store fails.
TEST_P(UpdateById, StoresByTheFieldsThatTheClassHoldsOnceOneIsPutInAnothersPlace) {
  IRowPtr first, second;
  ASSERT_OK(table_->GetRow(1, &first));
  ASSERT_OK(table_->GetRow(2, &second));
  ASSERT_OK(PutValueNamed(first, u"Lanes", Variant(11)));
  ASSERT_OK(first->Store());

  const IFieldsEditPtr fields(ObjectOf(table_, &ITable::get_Fields));
  ASSERT_TRUE(fields);
  int32_t lanes = -1;
  ASSERT_OK(fields->FindField(u"Lanes", &lanes));
  const IFieldPtr kept = FieldAt(fields, lanes);
  ASSERT_OK(fields->putref_Field(lanes, MakeField(u"Width", qeltFieldTypeInteger)));
  ASSERT_OK(PutValueNamed(second, u"Width", Variant(12)));
  EXPECT_TRUE(FAILED(second->Store()));
  EXPECT_EQ(Lanes(), "11,2,3,4");

  // The field put back, the names are those of the columns again.
  ASSERT_OK(fields->putref_Field(lanes, kept));
  ASSERT_OK(PutValueNamed(second, u"Lanes", Variant(22)));
  ASSERT_OK(second->Store());
  EXPECT_EQ(Lanes(), "11,22,3,4");
}

// The row object that one store's cursor leaves for the next cursor keeps what it learnt of the
// fields while none of them is edited. Once a field is made read-only in place, the row that the
// next cursor hands out refuses a value for it, as a row set up afresh does.
TEST_P(UpdateById, HandsOutRowsThatKnowTheFieldsAsTheyAreOnceOneIsEditedInPlace) {
  const IFieldsPtr fields = ObjectOf(table_, &ITable::get_Fields);
  int32_t lanes = -1;
  ASSERT_OK(fields->FindField(u"Lanes", &lanes));
  const IFieldEditPtr lanesField(FieldAt(fields, lanes));
  ASSERT_TRUE(lanesField);
  const auto store = [&](int64_t id) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(row->put_Value(lanes, Variant(ValueNamed(row, u"Lanes").lVal + 10)));
    ASSERT_OK(row->Store());
  };
  const auto widenThroughCursor = [&](int64_t id) {
    ICursorPtr cursor;
    EXPECT_OK(table_->Update(MakeQueryFilter(u"OBJECTID = " + FromUtf8(std::to_string(id))),
                             VARIANT_FALSE, &cursor));
    IRowPtr row;
    EXPECT_OK(cursor->NextRow(&row));
    if (!row) return E_FAIL;
    RETURN_IF_FAILED(row->put_Value(lanes, Variant(ValueNamed(row, u"Lanes").lVal + 10)));
    return cursor->UpdateRow(row);
  };
  store(1);
  ASSERT_OK(lanesField->put_Editable(VARIANT_FALSE));
  EXPECT_EQ(widenThroughCursor(2), kErrorFieldNotEditable);
  ASSERT_OK(lanesField->put_Editable(VARIANT_TRUE));
  EXPECT_OK(widenThroughCursor(3));
  store(4);
  EXPECT_EQ(Lanes(), "11,2,13,14");
}

// A clause on the table's key chooses one row at most, so the cursor ends its query once that row
// is written, on a table whose key is its row id, one whose key is a column of its own, and one
// whose trigger writes another of its rows. Views and tables without row ids are not written.
TEST_P(UpdateById, EndsItsQueryOnceItsOneRowIsWrittenOnEveryKindOfTable) {
  workspace_.PlainSql("CREATE TABLE Plain (OBJECTID INTEGER PRIMARY KEY, N INTEGER)");
  workspace_.PlainSql("CREATE TABLE Down (OBJECTID INTEGER PRIMARY KEY DESC, N INTEGER)");
  workspace_.PlainSql("CREATE TABLE Echoed (OBJECTID INTEGER PRIMARY KEY, N INTEGER)");
  workspace_.PlainSql(
      "CREATE TRIGGER Echo AFTER UPDATE OF N ON Echoed WHEN NEW.OBJECTID < 3 BEGIN "
      "UPDATE Echoed SET N = N + 100 WHERE OBJECTID = NEW.OBJECTID + 1; END");
  workspace_.PlainSql("CREATE TABLE Keyed (OBJECTID INTEGER PRIMARY KEY, N INTEGER) WITHOUT ROWID");
  for (const char* name : {"Plain", "Down", "Echoed", "Keyed"}) {
    workspace_.PlainSql("INSERT INTO " + std::string(name) + " VALUES (1, 1), (2, 2), (3, 3)");
  }
  workspace_.PlainSql("CREATE VIEW Seen AS SELECT * FROM Plain");

  const struct {
    const char16_t* table;
    const char* stored;  ///< empty when rows of it can't be written
  } cases[] = {{u"Plain", "1,22,13"},
               {u"Down", "1,22,13"},
               {u"Echoed", "1,22,213"},
               {u"Keyed", ""},
               {u"Seen", ""}};
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(ToUtf8(name));
    const ITablePtr table = workspace_.OpenTable(name);
    ASSERT_TRUE(table);
    const auto all = [&] {
      return workspace_.PlainSql("SELECT group_concat(N) FROM (SELECT N FROM " + ToUtf8(name) +
                                 " ORDER BY OBJECTID)");
    };
    const std::string before = all();
    ICursorPtr cursor;
    const auto openCursor = [&] {
      return table->Update(MakeQueryFilter(u"OBJECTID = 3"), VARIANT_FALSE, &cursor);
    };
    if (!*stored) {
      EXPECT_TRUE(FAILED(openCursor()));
      IRowPtr row;
      if (SUCCEEDED(table->GetRow(2, &row)) && row) {
        PutValueNamed(row, u"N", Variant(12));
        EXPECT_TRUE(FAILED(row->Store()));
      }
      EXPECT_EQ(all(), before);
      continue;
    }
    for (int store = 0; store < 2; ++store) {
      IRowPtr row;
      ASSERT_OK(table->GetRow(2, &row));
      ASSERT_OK(PutValueNamed(row, u"N", Variant(ValueNamed(row, u"N").AsInt32() + 10)));
      ASSERT_OK(row->Store());
    }
    ASSERT_OK(openCursor());
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_TRUE(row);
    ASSERT_OK(PutValueNamed(row, u"N", Variant(ValueNamed(row, u"N").AsInt32() + 10)));
    ASSERT_OK(cursor->UpdateRow(row));
    IRowPtr next;
    EXPECT_EQ(cursor->NextRow(&next), S_FALSE);
    EXPECT_FALSE(next);
    cursor = nullptr;
    EXPECT_EQ(all(), stored);
  }
}

// Rows stored by themselves while a search of the same table is half read, and one whose id a
// trigger changes as it is written: the search hands out the rest of its rows, and every store,
// and the ones after it, write the row they name.
TEST_P(UpdateById, StoresByIdBesideAnotherReaderAndATriggerThatMovesTheRow) {
  ICursorPtr search;
  ASSERT_OK(table_->Search(nullptr, VARIANT_FALSE, &search));
  IRowPtr first;
  ASSERT_OK(search->NextRow(&first));
  ASSERT_EQ(ValueOf(first, &IRow::get_OID, -1), 1);
  for (const int64_t id : {2, 3}) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(static_cast<int32_t>(id * 10))));
    ASSERT_OK(row->Store());
  }
  std::vector<int64_t> rest;
  ASSERT_OK(ForEachRow(search, [&](IRow* row) {
    rest.push_back(ValueOf(row, &IRow::get_OID, -1));
    return S_OK;
  }));
  EXPECT_EQ(rest, (std::vector<int64_t>{2, 3, 4}));
  search = nullptr;
  first = nullptr;

  workspace_.PlainSql(
      "CREATE TRIGGER Moves AFTER UPDATE OF Lanes ON Roads WHEN NEW.Lanes = 44 BEGIN "
      "UPDATE Roads SET OBJECTID = 14 WHERE OBJECTID = NEW.OBJECTID; END");
  for (const auto& [id, lanes] : {std::pair{4, 44}, std::pair{1, 11}, std::pair{2, 22}}) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(lanes)));
    ASSERT_OK(row->Store());
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || Lanes) FROM (SELECT * FROM "
                                "Roads ORDER BY OBJECTID)"),
            "1:11,2:22,3:30,14:44");
}

// A row fetched by its id carries the table's columns as they are when it is fetched.
TEST_P(UpdateById, FetchesEachRowWithTheColumnsAsTheyAre) {
  const auto lanesOf = [&](int64_t id) {
    IRowPtr row;
    EXPECT_OK(table_->GetRow(id, &row));
    return row ? ValueNamed(row, u"Lanes").AsInt32() : -1;
  };
  EXPECT_EQ(lanesOf(1), 1);
  ASSERT_OK(table_->AddField(MakeField(u"Surface", qeltFieldTypeString)));
  {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(2, &row));
    ASSERT_OK(PutValueNamed(row, u"Surface", Variant(u"gravel")));
    ASSERT_OK(row->Store());
  }
  IRowPtr again;
  ASSERT_OK(table_->GetRow(2, &again));
  EXPECT_EQ(ToUtf8(ValueNamed(again, u"Surface").AsString()), "gravel");
  again = nullptr;

  int32_t lanes = -1;
  ASSERT_OK(table_->FindField(u"Lanes", &lanes));
  IFieldPtr field;
  ASSERT_OK(ObjectOf(table_, &ITable::get_Fields)->get_Field(lanes, &field));
  ASSERT_OK(table_->DeleteField(field));
  IRowPtr last;
  ASSERT_OK(table_->GetRow(3, &last));
  EXPECT_EQ(ValueNamed(last, u"Surface").vt, VT_NULL);
  EXPECT_EQ(table_->GetRow(9, &last), kErrorRowNotFound);
}

// Rows are fetched and stored by themselves under the table's new name once it is renamed.
TEST_P(UpdateById, FetchesAndStoresRowsOfARenamedTable) {
  const auto widen = [&](int64_t id) {
    IRowPtr row;
    ASSERT_OK(table_->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, u"Lanes", Variant(ValueNamed(row, u"Lanes").AsInt32() + 10)));
    ASSERT_OK(row->Store());
  };
  widen(1);
  ASSERT_OK(IDatasetPtr(table_)->Rename(u"Streets"));
  widen(2);
  widen(3);
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Lanes) FROM "
                                "(SELECT Lanes FROM Streets ORDER BY OBJECTID)"),
            "11,12,13,4");
}

// Stores by id go on after one that the table's trigger refuses, while a search of the same table
// is still open, inside a transaction of the caller's and outside one; the search hands out every
// row.
TEST_P(UpdateById, StoresOnAfterAFailedStoreWhileASearchOfTheTableReads) {
  workspace_.PlainSql(
      "CREATE TRIGGER NoThirtyThree BEFORE UPDATE OF Lanes ON Roads WHEN NEW.Lanes = 33 BEGIN "
      "SELECT RAISE(ABORT, 'no'); END");
  const auto store = [&](int64_t id, const Variant& lanes) {
    IRowPtr row;
    EXPECT_OK(table_->GetRow(id, &row));
    EXPECT_OK(PutValueNamed(row, u"Lanes", lanes));
    return row->Store();
  };
  const auto transactions = workspace_.As<ITransactions>();
  enum class Ending { kNoTransaction, kCommit, kAbort };
  for (const Ending ending : {Ending::kNoTransaction, Ending::kCommit, Ending::kAbort}) {
    SCOPED_TRACE(static_cast<int>(ending));
    Narrow();
    if (ending != Ending::kNoTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    }
    for (const VARIANT_BOOL recycling : {VARIANT_FALSE, VARIANT_TRUE}) {
      ICursorPtr search;
      ASSERT_OK(table_->Search(nullptr, recycling, &search));
      IRowPtr seen;
      ASSERT_OK(search->NextRow(&seen));
      EXPECT_OK(store(2, Variant(12)));
      EXPECT_TRUE(FAILED(store(3, Variant(33))));
      EXPECT_OK(store(4, Variant(14)));
      int32_t handedOut = 1;
      while (search->NextRow(&seen) == S_OK) ++handedOut;
      EXPECT_EQ(handedOut, 4);
    }
    EXPECT_OK(store(3, Variant(13)));
    if (ending == Ending::kCommit) {
      ASSERT_OK(transactions->CommitTransaction());
    } else if (ending == Ending::kAbort) {
      ASSERT_OK(transactions->AbortTransaction());
    }
    EXPECT_EQ(Lanes(), ending == Ending::kAbort ? "1,2,3,4" : "1,12,13,14");
  }
}

// A row fetched before a field is added or deleted, and stored by itself after, writes what was
// given to the fields that it carries and that the table still has.
TEST_P(UpdateById, StoresARowFetchedBeforeTheColumnsChanged) {
  ASSERT_OK(table_->AddField(MakeField(u"Width", qeltFieldTypeInteger)));
  IRowPtr beforeAdding, beforeDeleting;
  ASSERT_OK(table_->GetRow(1, &beforeAdding));
  ASSERT_OK(table_->GetRow(2, &beforeDeleting));
  ASSERT_OK(PutValueNamed(beforeAdding, u"Lanes", Variant(11)));
  ASSERT_OK(table_->AddField(MakeField(u"Surface", qeltFieldTypeString)));
  ASSERT_OK(beforeAdding->Store());
  ASSERT_OK(PutValueNamed(beforeDeleting, u"Lanes", Variant(12)));
  int32_t width = -1;
  ASSERT_OK(table_->FindField(u"Width", &width));
  IFieldPtr field;
  ASSERT_OK(ObjectOf(table_, &ITable::get_Fields)->get_Field(width, &field));
  ASSERT_OK(table_->DeleteField(field));
  ASSERT_OK(beforeDeleting->Store());
  ASSERT_OK(beforeAdding->Store());
  EXPECT_EQ(Lanes(), "11,12,3,4");
}

// SQLite holds no NaN: one given to a field is stored as the null that stands for no number, as a
// double or as a single, and a field that must hold a number refuses it and keeps what it had.
TEST_P(UpdateById, StoresANaNAsNoNumber) {
  workspace_.PlainSql(
      "CREATE TABLE Gauges (OBJECTID INTEGER PRIMARY KEY, D REAL, R REAL NOT NULL)");
  workspace_.PlainSql("INSERT INTO Gauges VALUES (1, 1.5, 2.5), (2, 1.5, 2.5)");
  const ITablePtr gauges = workspace_.OpenTable(u"Gauges");
  ASSERT_TRUE(gauges);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int64_t id;
    const char16_t* field;
    Variant value;
    bool stored;
    const char* row;
  } cases[] = {
      {1, u"D", Variant(nan), true, "1|NULL|2.5"},
      {2, u"D", Variant(static_cast<float>(nan)), true, "2|NULL|2.5"},
      {1, u"R", Variant(nan), false, "1|NULL|2.5"},
  };
  for (const auto& [id, field, value, stored, expected] : cases) {
    SCOPED_TRACE(id);
    IRowPtr row;
    ASSERT_OK(gauges->GetRow(id, &row));
    ASSERT_OK(PutValueNamed(row, field, value));
    EXPECT_EQ(SUCCEEDED(row->Store()), stored);
    EXPECT_EQ(workspace_.PlainSql("SELECT * FROM Gauges WHERE OBJECTID = " + std::to_string(id)),
              expected);
    IRowPtr again;
    ASSERT_OK(gauges->GetRow(id, &again));
    EXPECT_EQ(ValueNamed(again, u"D").vt, VT_NULL);
  }
}

INSTANTIATE_TEST_SUITE_P(, UpdateById, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
