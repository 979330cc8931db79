// An update cursor's query runs on across the cursor's own writes where they can't change what it
// has yet to read; everywhere else the rows left are noted and read again by their ids. Either way
// each row comes once, with what storage holds for it then.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/implements.h"
#include "support/calculation_rules.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Notes each write that a cursor tells of, as "u", "i" or "d" and the id, and answers `answer`.
class CursorListener final : public Implements<IInternalCursorEvents> {
 public:
  HRESULT OnCursorStart() override { return S_OK; }
  HRESULT OnCursorEnd() override { return S_OK; }
  HRESULT OnCursorFlush() override { return S_OK; }
  HRESULT OnCursorInsert(IRowBuffer*, ITable*, int64_t oid) override { return Heard("i", oid); }
  HRESULT OnCursorDelete(IEnvelope*, ITable*, int64_t oid) override { return Heard("d", oid); }
  HRESULT OnCursorUpdate(IRowBuffer*, ITable*, int64_t oid) override { return Heard("u", oid); }

  std::string heard;
  HRESULT answer = S_OK;

 private:
  HRESULT Heard(const char* what, int64_t oid) {
    heard += (heard.empty() ? "" : " ") + (what + std::to_string(oid));
    return answer;
  }
};

class UpdateCursor : public testing::Test {
 protected:
  /// Rows 1 to `count`, whose N are their ids and whose names are "n" and the id.
  void Fill(int32_t count) {
    for (int32_t n = 1; n <= count; ++n) {
      ASSERT_EQ(InsertRow(table_, {{u"N", n}, {u"Name", u"n" + ToText(n)}}), n);
    }
  }

  static String ToText(int32_t n) { return FromUtf8(std::to_string(n)); }

  /// Adds `add` to the N of each row that `filter` finds, and answers the ids and the N as each
  /// row was handed out, "id:N", in the order of the rows. `between(id)` runs after each write.
  template <class Between>
  std::string AddToEach(IQueryFilter* filter, int32_t add, Between between) {
    ICursorPtr cursor;
    EXPECT_OK(table_->Update(filter, VARIANT_TRUE, &cursor));
    if (!cursor) return "no cursor";
    std::string seen;
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      const int64_t id = ValueOf(row, &IRow::get_OID, -1);
      const int32_t n = ValueNamed(row, u"N").lVal;
      seen += (seen.empty() ? "" : " ") + std::to_string(id) + ":" + std::to_string(n);
      if (std::ranges::count(seen, ' ') > 100) return E_FAIL;  // a row that comes again and again
      RETURN_IF_FAILED(PutValueNamed(row, u"N", n + add));
      RETURN_IF_FAILED(cursor->UpdateRow(row));
      return between(cursor, id);
    }));
    return seen;
  }
  std::string AddToEach(IQueryFilter* filter, int32_t add) {
    return AddToEach(filter, add, [](ICursor*, int64_t) { return S_OK; });
  }

  /// Rows 1 to 5, a second connection to the file, and an update cursor of all rows standing on
  /// the first.
  struct Opened {
    IWorkspacePtr other;
    ICursorPtr cursor;
    IRowPtr row;
  };
  Opened FirstOfFiveBesideAnother() {
    Fill(5);
    Opened opened{workspace_.OpenAnother(100), nullptr, nullptr};
    EXPECT_OK(table_->Update(nullptr, VARIANT_TRUE, &opened.cursor));
    if (opened.cursor) {
      EXPECT_OK(opened.cursor->NextRow(&opened.row));
    }
    return opened;
  }

  /// A class of `type` in web-map coordinates with a feature for each of `shapes`, in turn.
  IFeatureClassPtr MakeFeatures(TextView name, qeltGeometryType type,
                                const std::vector<IGeometryPtr>& shapes) {
    IFeatureClassPtr features;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"Shape", type, MakeSpatialReference(3857))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
    for (const IGeometryPtr& shape : shapes) {
      IFeaturePtr feature;
      EXPECT_OK(features->CreateFeature(&feature));
      if (!feature) return nullptr;
      EXPECT_OK(feature->putref_Shape(shape));
      EXPECT_OK(feature->Store());
    }
    return features;
  }

  std::string StoredN(TextView table = u"T") const {
    return workspace_.PlainSql("SELECT group_concat(N, ' ') FROM (SELECT N FROM " + ToUtf8(table) +
                               " ORDER BY OBJECTID)");
  }

  TempWorkspace workspace_;
  ITablePtr table_ = workspace_.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger),
             MakeField(u"Name", qeltFieldTypeString, {.length = 8})});
};

TEST_F(UpdateCursor, WritesEachRowOnceWhateverWayTheQueryWalks) {
  const struct {
    const char* what;
    const char16_t* index;  // the field of an attribute index, if any
    const char16_t* where;
    const char16_t* postfix;
    const char* seen;
    const char* stored;
  } cases[] = {
      {"every row", nullptr, u"", u"", "1:1 2:2 3:3 4:4 5:5", "1001 1002 1003 1004 1005"},
      {"by a clause on the written field", nullptr, u"N >= 2", u"", "2:2 3:3 4:4 5:5",
       "1 1002 1003 1004 1005"},
      {"sorted", nullptr, u"", u"ORDER BY N DESC", "5:5 4:4 3:3 2:2 1:1",
       "1001 1002 1003 1004 1005"},
      {"along an index of the written field", u"N", u"N >= 2", u"", "2:2 3:3 4:4 5:5",
       "1 1002 1003 1004 1005"},
      {"sorted along that index", u"N", u"", u"ORDER BY N", "1:1 2:2 3:3 4:4 5:5",
       "1001 1002 1003 1004 1005"},
      {"along an index of another field", u"Name", u"Name >= 'n2'", u"ORDER BY Name",
       "2:2 3:3 4:4 5:5", "1 1002 1003 1004 1005"},
      {"with a query inside", nullptr, u"OBJECTID IN (SELECT OBJECTID FROM T7 WHERE N > 3)", u"",
       "4:4 5:5", "1 2 3 1004 1005"},
      // Each row is chosen by the one two before it, as the rows were when the query began.
      {"with a query inside that reads other rows", nullptr,
       u"EXISTS (SELECT 1 FROM T8 AS o WHERE o.OBJECTID = T8.OBJECTID - 2 AND o.N < 1000)", u"",
       "3:3 4:4 5:5", "1 2 1003 1004 1005"},
  };
  int made = 0;
  for (const auto& [what, index, where, postfix, seen, stored] : cases) {
    SCOPED_TRACE(what);
    const IFieldPtr n = MakeField(u"N", qeltFieldTypeInteger);
    const IFieldPtr name = MakeField(u"Name", qeltFieldTypeString, {.length = 8});
    table_ = workspace_.CreateTable(u"T" + ToText(++made), {MakeOIDField(u"OBJECTID"), n, name});
    if (index) {
      ASSERT_OK(table_->AddIndex(MakeIndex(u"ByField", {TextView(index) == u"N" ? n : name})));
    }
    Fill(5);
    const IQueryFilterPtr filter = MakeQueryFilter(where);
    ASSERT_OK(IQueryFilterDefinitionPtr(filter)->put_PostfixClause(postfix));
    EXPECT_EQ(AddToEach(filter, 1000), seen);
    EXPECT_EQ(StoredN(u"T" + ToText(made)), stored);
  }
}

// Another connection may write while the cursor reads: the first write then reads what is left
// again, and so meets that write.
TEST_F(UpdateCursor, ReadsWhatAnotherConnectionWroteBeforeTheFirstWrite) {
  const auto [other, cursor, row] = FirstOfFiveBesideAnother();
  ASSERT_TRUE(row);
  ASSERT_OK(other->ExecuteSQL(u"UPDATE T SET N = 40 WHERE OBJECTID = 4"));
  ASSERT_OK(PutValueNamed(row, u"N", 1001));
  ASSERT_OK(cursor->UpdateRow(row));
  EXPECT_EQ(ReadRows(cursor),
            (ValueRows{{2, 2, u"n2"}, {3, 3, u"n3"}, {4, 40, u"n4"}, {5, 5, u"n5"}}));
  EXPECT_EQ(StoredN(), "1001 2 3 40 5");
}

// Once the cursor's writes are committed, others may write the rows that it has yet to hand out.
TEST_F(UpdateCursor, ReadsWhatAnotherConnectionWroteAfterAFlush) {
  auto [other, cursor, row] = FirstOfFiveBesideAnother();
  ASSERT_TRUE(row);
  ASSERT_OK(PutValueNamed(row, u"N", 1001));
  ASSERT_OK(cursor->UpdateRow(row));
  EXPECT_TRUE(FAILED(other->ExecuteSQL(u"UPDATE T SET N = 20 WHERE OBJECTID = 2")))
      << "the cursor's writes wait for its flush";
  TakeErrorText();
  ASSERT_OK(cursor->Flush());
  ASSERT_OK(other->ExecuteSQL(u"UPDATE T SET N = 30 WHERE OBJECTID = 3"));
  ASSERT_OK(cursor->NextRow(&row));
  EXPECT_EQ(ValueNamed(row, u"N"), Variant(2));
  ASSERT_OK(cursor->NextRow(&row));
  EXPECT_EQ(ValueNamed(row, u"N"), Variant(30));
  ASSERT_OK(PutValueNamed(row, u"N", 1030));
  ASSERT_OK(cursor->UpdateRow(row));
  EXPECT_EQ(ReadRows(cursor), (ValueRows{{4, 4, u"n4"}, {5, 5, u"n5"}}));
  EXPECT_EQ(StoredN(), "1001 2 1030 4 5");
}

// Another write of the table, through the same connection, may add rows that the query would
// reach: the rows left are settled before it.
TEST_F(UpdateCursor, HandsOutNoRowThatAnotherWriteAdds) {
  Fill(3);
  const std::string seen = AddToEach(nullptr, 1000, [&](ICursor*, int64_t id) -> HRESULT {
    if (id == 1) InsertRow(table_, {{u"N", 4}});
    return S_OK;
  });
  EXPECT_EQ(seen, "1:1 2:2 3:3");
  EXPECT_EQ(StoredN(), "1001 1002 1003 4");
}

// SQLite takes back a refused statement alone, and the query goes on from where it stood.
TEST_F(UpdateCursor, GoesOnAfterARefusedUpdate) {
  table_ = workspace_.CreateTable(
      u"Kept", {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger),
                MakeField(u"Name", qeltFieldTypeString, {.length = 8, .nullable = false})});
  Fill(4);
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  std::string refused;
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const int64_t id = ValueOf(row, &IRow::get_OID, 0);
    RETURN_IF_FAILED(PutValueNamed(row, u"N", ValueNamed(row, u"N").lVal + 1000));
    if (id == 2) RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant::Null()));
    if (FAILED(cursor->UpdateRow(row))) refused += std::to_string(id) + " " + TakeErrorText();
    return S_OK;
  }));
  EXPECT_THAT(refused, testing::StartsWith("2 "));
  EXPECT_THAT(refused, testing::HasSubstr("NOT NULL"));
  EXPECT_EQ(StoredN(u"Kept"), "1001 2 1003 1004");
}

// The statement that sets the columns of one row is kept for the next that changes the same ones,
// and made again when a row changes others, more, fewer or none.
TEST_F(UpdateCursor, WritesTheColumnsThatEachRowChanged) {
  Fill(7);
  const struct {
    bool n;
    const char* name;  // nullptr when unchanged
  } changes[] = {
      {true, nullptr}, {true, nullptr},  {true, "c3"},  {true, nullptr},
      {false, "c5"},   {false, nullptr}, {false, "c7"},
  };
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const auto& change = changes[ValueOf(row, &IRow::get_OID, 0) - 1];
    if (change.n) RETURN_IF_FAILED(PutValueNamed(row, u"N", ValueNamed(row, u"N").lVal + 100));
    if (change.name) RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(FromUtf8(change.name))));
    return cursor->UpdateRow(row);
  }));
  cursor = nullptr;
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(N || ' ' || Name, ',') FROM "
                                "(SELECT N, Name FROM T ORDER BY OBJECTID)"),
            "101 n1,102 n2,103 c3,104 n4,5 c5,6 n6,7 c7");
}

// A number is stored as its field's type has it, whichever type it is given in: a double or a
// 32-bit integer given to a field of its own type is bound as it stands, any other is converted.
/// A currency value of `units` ten-thousandths.
Variant Currency(int64_t units) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_CY;
  value.cyVal.int64 = units;
  return Variant(value);
}

TEST_F(UpdateCursor, StoresEachNumberAsItsFieldsTypeHasIt) {
  const ITablePtr numbers = workspace_.CreateTable(
      u"Numbers",
      {MakeOIDField(u"OBJECTID"), MakeField(u"D", qeltFieldTypeDouble),
       MakeField(u"F", qeltFieldTypeSingle), MakeField(u"I", qeltFieldTypeInteger),
       MakeField(u"S", qeltFieldTypeSmallInteger), MakeField(u"B", qeltFieldTypeBigInteger)});
  const struct {
    const char16_t* field;
    Variant value;
    const char* type;    // as plain SQL reads it
    const char* stored;  // a literal of the very value stored
  } cases[] = {
      {u"D", Variant(0.1), "real", "0.1"},
      {u"D", Variant(-1e308), "real", "-1e308"},
      {u"D", Variant(9007199254740993.0), "real", "9007199254740992.0"},
      {u"D", Variant(int32_t{7}), "real", "7.0"},
      {u"D", Variant(u"2.5"), "real", "2.5"},
      {u"F", Variant(0.1), "real", "0.10000000149011612"},
      {u"I", Variant(int32_t{INT32_MIN}), "integer", "-2147483648"},
      {u"I", Variant(int32_t{INT32_MAX}), "integer", "2147483647"},
      {u"I", Variant(3.0), "integer", "3"},
      {u"S", Variant(int32_t{-32768}), "integer", "-32768"},
      {u"D", Variant::Null(), "null", "NULL"},
      {u"I", Variant::Null(), "null", "NULL"},
      {u"D", Variant(std::numeric_limits<double>::infinity()), "real", "9e999"},
      {u"D", Variant(-std::numeric_limits<double>::infinity()), "real", "-9e999"},
      {u"D", Variant(-0.0), "real", "0.0"},
      {u"D", Variant(0.1F), "real", "0.10000000149011612"},
      {u"D", Variant(int64_t{INT64_MAX}), "real", "9223372036854775807.0"},
      {u"I", Variant(int16_t{-5}), "integer", "-5"},
      {u"I", Variant(int64_t{INT32_MIN}), "integer", "-2147483648"},
      {u"I", Variant(u"12"), "integer", "12"},
      {u"B", Variant(int32_t{-1}), "integer", "-1"},
      {u"B", Variant(int64_t{INT64_MIN}), "integer", "-9223372036854775808"},
      {u"B", Variant(2.0), "integer", "2"},
      {u"S", Variant(int32_t{32767}), "integer", "32767"},
      {u"D", Variant(std::numeric_limits<double>::quiet_NaN()), "null", "NULL"},
      {u"D", Currency(25000), "real", "2.5"},
      {u"I", Variant(true), "integer", "-1"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) ASSERT_EQ(InsertRow(numbers, {}), int64_t(i) + 1);
  ICursorPtr cursor;
  ASSERT_OK(numbers->Update(nullptr, VARIANT_TRUE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const auto& written = cases[ValueOf(row, &IRow::get_OID, 0) - 1];
    RETURN_IF_FAILED(PutValueNamed(row, written.field, written.value));
    return cursor->UpdateRow(row);
  }));
  cursor = nullptr;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string column = ToUtf8(cases[i].field);
    EXPECT_EQ(workspace_.PlainSql("SELECT typeof(" + column + ") || ' ' || (" + column + " IS " +
                                  cases[i].stored +
                                  ") FROM Numbers WHERE OBJECTID = " + std::to_string(i + 1)),
              std::string(cases[i].type) + " 1")
        << column << " of row " << i + 1;
  }
  // A buffered insert cursor binds its values the same way.
  ICursorPtr inserts;
  ASSERT_OK(numbers->Insert(VARIANT_TRUE, &inserts));
  IRowBufferPtr buffer;
  ASSERT_OK(numbers->CreateRowBuffer(&buffer));
  for (const auto& written : cases) {
    VARIANT id;
    VariantInit(&id);
    ASSERT_OK(PutValueNamed(buffer, written.field, written.value));
    ASSERT_OK(inserts->InsertRow(buffer, &id));
    ASSERT_OK(PutValueNamed(buffer, written.field, Variant::Null()));
  }
  ASSERT_OK(inserts->Flush());
  inserts = nullptr;
  const size_t first = std::size(cases) + 1;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string column = ToUtf8(cases[i].field);
    EXPECT_EQ(workspace_.PlainSql("SELECT typeof(" + column + ") || ' ' || (" + column + " IS " +
                                  cases[i].stored +
                                  ") FROM Numbers WHERE OBJECTID = " + std::to_string(first + i)),
              std::string(cases[i].type) + " 1")
        << column << " of inserted row " << i + 1;
  }
}

// A null is a value like any other to the kept statement, and a field added while the cursor reads
// on leaves the statement of the fields that the rows still give.
TEST_F(UpdateCursor, WritesNullsAndGoesOnAcrossAFieldAdded) {
  Fill(6);
  const struct {
    bool nullN;
    bool nullName;
  } changes[] = {{true, false}, {false, false}, {true, true},
                 {false, true}, {false, true},  {true, false}};
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const int64_t id = ValueOf(row, &IRow::get_OID, 0);
    const auto& change = changes[id - 1];
    RETURN_IF_FAILED(
        PutValueNamed(row, u"N", change.nullN ? Variant::Null() : Variant(int32_t(id + 100))));
    if (change.nullName) RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant::Null()));
    RETURN_IF_FAILED(cursor->UpdateRow(row));
    return id == 3 ? table_->AddField(MakeField(u"Extra", qeltFieldTypeInteger)) : S_OK;
  }));
  cursor = nullptr;
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(ifnull(N, '-') || ' ' || ifnull(Name, '-') || "
                                "' ' || ifnull(Extra, '-'), ',') FROM (SELECT * FROM T ORDER BY "
                                "OBJECTID)"),
            "- n1 -,102 n2 -,- - -,104 - -,105 - -,- n6 -");
}

// The cursor's own row is read in place, any other object through its interfaces; either way only
// the fields that changed are written of the current row, and every field of an object for another.
TEST_F(UpdateCursor, WritesWhatChangedWhicheverObjectItIsHanded) {
  Fill(2);
  const ITablePtr other = workspace_.CreateTable(
      u"U", {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger),
             MakeField(u"Name", qeltFieldTypeString, {.length = 8})});
  InsertRow(other, {{u"N", 500}, {u"Name", u"u"}});
  enum class Handed {
    kOwnRow,
    kOwnRowNotRecycled,
    kOwnRowWithAMarkTakenBack,
    kFetched,
    kOfAnother
  };
  const struct {
    Handed handed;
    const char* stored;  // N and Name of row 1
  } cases[] = {
      {Handed::kOwnRow, "77 x"},
      {Handed::kOwnRowNotRecycled, "77 x"},
      {Handed::kOwnRowWithAMarkTakenBack, "77 n1"},
      {Handed::kFetched, "77 x"},
      {Handed::kOfAnother, "500 x"},
  };
  for (const auto& [handed, stored] : cases) {
    SCOPED_TRACE(static_cast<int>(handed));
    workspace_.PlainSql("UPDATE T SET N = OBJECTID, Name = 'n' || OBJECTID");
    ICursorPtr cursor;
    ASSERT_OK(table_->Update(
        nullptr, handed == Handed::kOwnRowNotRecycled ? VARIANT_FALSE : VARIANT_TRUE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    // Written meanwhile: a field that did not change keeps it.
    ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE T SET N = 77 WHERE OBJECTID = 1"));
    if (handed == Handed::kFetched) {
      ASSERT_OK(table_->GetRow(1, &row));
    } else if (handed == Handed::kOfAnother) {
      ASSERT_OK(other->GetRow(1, &row));
    }
    ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"x")));
    if (handed == Handed::kOwnRowWithAMarkTakenBack) {
      const int32_t name = IndexOfField(ObjectOf(row, &IRow::get_Fields), u"Name");
      ASSERT_OK(IRowBufferChangeMarksPtr(row)->put_FieldChanged(name, VARIANT_FALSE));
    }
    ASSERT_OK(cursor->UpdateRow(row));
    cursor = nullptr;
    EXPECT_EQ(workspace_.PlainSql("SELECT N || ' ' || Name FROM T WHERE OBJECTID = 1"), stored);
    EXPECT_EQ(workspace_.PlainSql("SELECT N || ' ' || Name FROM T WHERE OBJECTID = 2"), "2 n2");
  }
}

// Before each write the cursor steps its query past the row. When that step fails, the update goes
// on, the caller's error information stays as it was, with or without some, and the failure comes
// with its own description at the next row.
TEST_F(UpdateCursor, TellsOfAFailureOfItsQueryAtTheRowThatMeetsIt) {
  Fill(3);
  // SQLite's abs() refuses the one integer whose magnitude it can't hold.
  workspace_.PlainSql("UPDATE T SET N = -9223372036854775807 - 1 WHERE OBJECTID = 2");
  for (const bool callerHadSome : {false, true}) {
    SCOPED_TRACE(callerHadSome ? "with the caller's" : "without any");
    ICursorPtr cursor;
    ASSERT_OK(table_->Update(MakeQueryFilter(u"abs(N) >= 0"), VARIANT_TRUE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_EQ(ValueOf(row, &IRow::get_OID, -1), 1);
    ASSERT_OK(PutValueNamed(row, u"N", ValueNamed(row, u"N").lVal + 1));
    TakeErrorDescriptions();
    if (callerHadSome) ReportError(E_FAIL, IRow::kId, u"the caller's");

    ASSERT_OK(cursor->UpdateRow(row));
    EXPECT_EQ(TakeErrorDescriptions(), callerHadSome ? std::vector<std::string>{"the caller's"}
                                                     : std::vector<std::string>{});
    IRowPtr next;
    EXPECT_TRUE(FAILED(cursor->NextRow(&next)));
    EXPECT_THAT(TakeErrorText(), testing::HasSubstr("integer overflow"));
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT N FROM T WHERE OBJECTID = 1"), "3");
}

TEST_F(UpdateCursor, ReadsAgainTheRowsThatATriggerWrites) {
  Fill(3);
  workspace_.PlainSql(
      "CREATE TRIGGER Bump AFTER UPDATE OF N ON T BEGIN "
      "UPDATE T SET N = N + 100 WHERE OBJECTID = new.OBJECTID + 1; END");
  EXPECT_EQ(AddToEach(nullptr, 1000), "1:1 2:102 3:103");
  EXPECT_EQ(StoredN(), "1001 1102 1103");
}

TEST_F(UpdateCursor, ReadsAgainTheRowsThatATemporaryTriggerWrites) {
  Fill(3);
  ASSERT_OK(
      workspace_->ExecuteSQL(u"CREATE TEMP TRIGGER Bump AFTER UPDATE OF N ON main.T BEGIN "
                             u"UPDATE T SET N = N + 100 WHERE OBJECTID = new.OBJECTID + 1; END"));
  EXPECT_EQ(AddToEach(nullptr, 1000), "1:1 2:102 3:103");
  EXPECT_EQ(StoredN(), "1001 1102 1103");
}

TEST_F(UpdateCursor, WritesInsideATransactionAsAlone) {
  Fill(4);
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_EQ(AddToEach(MakeQueryFilter(u"N > 1"), 10), "2:2 3:3 4:4");
  EXPECT_EQ(AddToEach(MakeQueryFilter(u"N > 10"), 100), "2:12 3:13 4:14");
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(StoredN(), "1 112 113 114");

  ASSERT_OK(transactions->StartTransaction());
  EXPECT_EQ(AddToEach(nullptr, 1), "1:1 2:112 3:113 4:114");
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(StoredN(), "1 112 113 114");
}

// Moving a shape writes the spatial index too, which a spatial filter's query walks.
TEST_F(UpdateCursor, MovesEachShapeOnceWithOrWithoutASpatialFilter) {
  std::vector<IGeometryPtr> points;
  for (int i = 0; i < 30; ++i) points.push_back(MakePoint(i, i));
  const IFeatureClassPtr features = MakeFeatures(u"Wells", qeltGeometryPoint, points);
  ASSERT_TRUE(features);
  const IQueryFilterPtr filters[] = {
      nullptr, MakeSpatialFilter(MakeBox({.XMin = -1, .YMin = -1, .XMax = 1000, .YMax = 1000}))};
  for (const IQueryFilterPtr& filter : filters) {
    IFeatureCursorPtr cursor;
    ASSERT_OK(features->Update(filter, VARIANT_FALSE, &cursor));
    int moved = 0;
    ASSERT_OK(ForEachRow(ICursorPtr(cursor), [&](IRow* row) -> HRESULT {
      const IFeaturePtr feature(row);
      const WKSEnvelope at = ExtentOf(ObjectOf(feature, &IFeature::get_Shape));
      if (++moved > 30) return E_FAIL;
      RETURN_IF_FAILED(feature->putref_Shape(MakePoint(at.XMin + 500, at.YMin)));
      return cursor->UpdateFeature(feature);
    }));
    EXPECT_EQ(moved, 30);
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM \"Wells$shapes\" WHERE minx >= 1000"), "30");
}

// The row object that one update cursor handed out may be filled again by the next, once nobody
// holds it: a shape that the caller kept of it stays as it was read.
TEST_F(UpdateCursor, LeavesTheShapeKeptOfARowOfAnEarlierCursorAsItWas) {
  const IFeatureClassPtr features =
      MakeFeatures(u"Wells", qeltGeometryPoint, {MakePoint(1, 10), MakePoint(2, 20)});
  ASSERT_TRUE(features);
  const auto firstShape = [&](TextView where) {
    IFeatureCursorPtr cursor;
    EXPECT_OK(features->Update(MakeQueryFilter(where), VARIANT_FALSE, &cursor));
    IFeaturePtr feature;
    EXPECT_OK(cursor->NextFeature(&feature));
    return ObjectOf(feature, &IFeature::get_Shape);
  };
  const IGeometryPtr kept = firstShape(u"OBJECTID = 1");
  ASSERT_TRUE(kept);
  const IGeometryPtr next = firstShape(u"OBJECTID = 2");
  ASSERT_TRUE(next);
  EXPECT_EQ(ExtentOf(next).YMax, 20);
  EXPECT_EQ(ExtentOf(kept).XMin, 1);
  EXPECT_EQ(ExtentOf(kept).YMax, 10);
}

// Walked feature by feature, the cursor takes the same steps as row by row: each feature handed
// out is the current row that an update writes, at the end of the rows what it wrote is committed,
// so that another connection may write at once, and there is no current row left to write.
TEST_F(UpdateCursor, WritesFeatureByFeatureAsRowByRow) {
  const IFeatureClassPtr features = MakeFeatures(
      u"Wells", qeltGeometryPoint, {MakePoint(1, 10), MakePoint(2, 20), MakePoint(3, 30)});
  ASSERT_TRUE(features);
  const IWorkspacePtr other = workspace_.OpenAnother(100);
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    SCOPED_TRACE(recycling ? "recycling" : "fresh rows");
    IFeatureCursorPtr cursor;
    ASSERT_OK(features->Update(nullptr, recycling, &cursor));
    std::vector<int64_t> ids;
    IFeaturePtr feature;
    IFeaturePtr last;
    while (cursor->NextFeature(&feature) == S_OK) {
      last = feature;
      ids.push_back(ValueOf(feature, &IFeature::get_OID, -1));
      if (ids.back() == 3) continue;  // so that the last write is not the one that commits
      const WKSEnvelope at = ExtentOf(ObjectOf(feature, &IFeature::get_Shape));
      ASSERT_OK(feature->putref_Shape(MakePoint(at.XMin + 100, at.YMin)));
      ASSERT_OK(cursor->UpdateFeature(feature));
    }
    EXPECT_FALSE(feature);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_OK(other->ExecuteSQL(u"UPDATE Wells SET OBJECTID = OBJECTID WHERE OBJECTID = 3"))
        << "the cursor's writes are committed at the end of its rows";
    ASSERT_TRUE(last);
    ASSERT_OK(last->putref_Shape(MakePoint(1000, 1000)));
    EXPECT_EQ(cursor->UpdateFeature(last), kErrorCursorInvalidOperation);
    TakeErrorText();
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(minx, ' ') FROM (SELECT minx FROM "
                                "\"Wells$shapes\" ORDER BY id)"),
            "201.0 202.0 3.0");
}

// A moved shape is measured again, and the measure's own index then moves the row.
TEST_F(UpdateCursor, LengthensEachLineOnceAlongAnIndexOfItsLength) {
  std::vector<IGeometryPtr> lines;
  for (int i = 1; i <= 5; ++i) lines.push_back(MakeLine({{0, 0}, {double(i), 0}}));
  const IFeatureClassPtr roads = MakeFeatures(u"Roads", qeltGeometryPolyline, lines);
  ASSERT_TRUE(roads);
  const IFieldPtr length = ObjectOf(roads, &IFeatureClass::get_LengthField);
  ASSERT_TRUE(length);
  ASSERT_OK(ITablePtr(roads)->AddIndex(MakeIndex(u"ByLength", {length})));
  IFeatureCursorPtr cursor;
  const IQueryFilterPtr filter = MakeQueryFilter(u"Shape_Length > 0");
  ASSERT_OK(filter->put_SubFields(u"Shape"));
  ASSERT_OK(roads->Update(filter, VARIANT_FALSE, &cursor));
  int lengthened = 0;
  ASSERT_OK(ForEachRow(ICursorPtr(cursor), [&](IRow* row) -> HRESULT {
    const IFeaturePtr road(row);
    const WKSEnvelope at = ExtentOf(ObjectOf(road, &IFeature::get_Shape));
    if (++lengthened > 5) return E_FAIL;
    RETURN_IF_FAILED(road->putref_Shape(MakeLine({{0, 0}, {at.XMax + 100, 0}})));
    return cursor->UpdateFeature(road);
  }));
  EXPECT_EQ(lengthened, 5);
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Shape_Length, ' ') FROM Roads"),
            "101.0 102.0 103.0 104.0 105.0");
}

// Each write between two of the cursor's own, of the rows that it has yet to hand out or of the
// state of the whole, is met as the row comes.
TEST_F(UpdateCursor, MeetsWhatIsWrittenBetweenItsOwnUpdates) {
  const ITransactionsPtr transactions(workspace_.Get());
  const IWorkspaceEditPtr edit(workspace_.Get());
  String name;
  const auto sql = [&](const std::u16string& before, const std::u16string& after) {
    return workspace_->ExecuteSQL(before + name + after);
  };
  const struct {
    const char* what;
    std::function<HRESULT()> before;
    std::function<HRESULT()> between;  // after the update of row 2
    std::function<HRESULT()> after;
    const char* seen;
    const char* stored;
  } cases[] = {
      {"another row stored",
       {},
       [&] {
         IRowPtr row;
         RETURN_IF_FAILED(table_->GetRow(4, &row));
         RETURN_IF_FAILED(PutValueNamed(row, u"N", 40));
         return row->Store();
       },
       {},
       "1:1 2:2 3:3 4:40 5:5",
       "1001 1002 1003 1040 1005"},
      {"the rows left written by plain SQL",
       {},
       [&] { return sql(u"UPDATE ", u" SET N = N + 100 WHERE OBJECTID > 2"); },
       {},
       "1:1 2:2 3:103 4:104 5:105",
       "1001 1002 1103 1104 1105"},
      {"a row left deleted by plain SQL",
       {},
       [&] { return sql(u"DELETE FROM ", u" WHERE OBJECTID = 3"); },
       {},
       "1:1 2:2 4:4 5:5",
       "1001 1002 1004 1005"},
      {"an index on the written field made by plain SQL",
       {},
       [&] { return sql(u"CREATE INDEX ByN ON ", u" (N)"); },
       {},
       "1:1 2:2 3:3 4:4 5:5",
       "1001 1002 1003 1004 1005"},
      {"a trigger made by plain SQL that writes the next row",
       {},
       [&] {
         return sql(u"CREATE TRIGGER Bump AFTER UPDATE OF N ON ",
                    u" BEGIN UPDATE " + std::u16string(name) +
                        u" SET N = N + 100 WHERE OBJECTID = new.OBJECTID + 1; END");
       },
       {},
       "1:1 2:2 3:3 4:104 5:105",
       "1001 1002 1003 1104 1105"},
      {"the rows left written by another update cursor",
       {},
       [&] {
         ICursorPtr other;
         RETURN_IF_FAILED(table_->Update(MakeQueryFilter(u"OBJECTID > 2"), VARIANT_TRUE, &other));
         return ForEachRow(other, [&](IRow* row) -> HRESULT {
           RETURN_IF_FAILED(PutValueNamed(row, u"N", ValueNamed(row, u"N").lVal + 100));
           return other->UpdateRow(row);
         });
       },
       {},
       "1:1 2:2 3:103 4:104 5:105",
       "1001 1002 1103 1104 1105"},
      {"the transaction taken back",
       [&] { return transactions->StartTransaction(); },
       [&] { return transactions->AbortTransaction(); },
       {},
       "1:1 2:2 3:3 4:4 5:5",
       "1 2 1003 1004 1005"},
      {"the transaction committed",
       [&] { return transactions->StartTransaction(); },
       [&] { return transactions->CommitTransaction(); },
       {},
       "1:1 2:2 3:3 4:4 5:5",
       "1001 1002 1003 1004 1005"},
      {"an edit operation undone after",
       [&] {
         RETURN_IF_FAILED(edit->StartEditing(VARIANT_TRUE));
         return edit->StartEditOperation();
       },
       {},
       [&] {
         RETURN_IF_FAILED(edit->StopEditOperation());
         RETURN_IF_FAILED(edit->UndoEditOperation());
         return edit->StopEditing(VARIANT_TRUE);
       },
       "1:1 2:2 3:3 4:4 5:5",
       "1 2 3 4 5"},
  };
  int made = 0;
  for (const auto& [what, before, between, after, seen, stored] : cases) {
    SCOPED_TRACE(what);
    name = u"T" + ToText(++made);
    table_ = workspace_.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger),
               MakeField(u"Name", qeltFieldTypeString, {.length = 8})});
    Fill(5);
    if (before) {
      ASSERT_OK(before());
    }
    EXPECT_EQ(
        AddToEach(nullptr, 1000,
                  [&](ICursor*, int64_t id) { return id == 2 && between ? between() : S_OK; }),
        seen);
    if (after) {
      ASSERT_OK(after());
    }
    EXPECT_EQ(StoredN(name), stored);
  }
}

// The cursor reads on once its edit operation is taken back, though it may write no more.
TEST_F(UpdateCursor, ReadsTheRowsLeftAsTheyWereOnceItsEditOperationIsTakenBack) {
  Fill(4);
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  for (int i = 0; i < 2; ++i) {
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(PutValueNamed(row, u"N", 1000));
    ASSERT_OK(cursor->UpdateRow(row));
  }
  ASSERT_OK(edit->AbortEditOperation());
  EXPECT_EQ(ReadRows(cursor), (ValueRows{{3, 3, u"n3"}, {4, 4, u"n4"}}));
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(StoredN(), "1 2 3 4");
}

TEST_F(UpdateCursor, WritesAndDeletesInTurn) {
  Fill(6);
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  std::string seen;
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const int64_t id = ValueOf(row, &IRow::get_OID, -1);
    seen += std::to_string(id);
    if (id % 2 == 0) return cursor->DeleteRow();
    RETURN_IF_FAILED(PutValueNamed(row, u"N", ValueNamed(row, u"N").lVal + 1000));
    return cursor->UpdateRow(row);
  }));
  EXPECT_EQ(seen, "123456");
  EXPECT_EQ(StoredN(), "1001 1003 1005");
}

TEST_F(UpdateCursor, TellsAListenerOfTheWritesMadeWhileItListens) {
  Fill(4);
  IConnectionPointPtr point;
  ASSERT_OK(IConnectionPointContainerPtr(table_)->FindConnectionPoint(IInternalCursorEvents::kId,
                                                                      &point));
  const auto listener = MakeObject<CursorListener>();
  uint32_t cookie = 0;
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const int64_t id = ValueOf(row, &IRow::get_OID, -1);
    if (id == 2) RETURN_IF_FAILED(point->Advise(listener, &cookie));
    if (id == 4) RETURN_IF_FAILED(point->Unadvise(cookie));
    RETURN_IF_FAILED(PutValueNamed(row, u"N", id + 10));
    return cursor->UpdateRow(row);
  }));
  EXPECT_EQ(listener->heard, "u2 u3");
  EXPECT_EQ(StoredN(), "11 12 13 14");

  // The same for the rows of an insert cursor, buffered or not.
  for (const VARIANT_BOOL buffered : {VARIANT_FALSE, VARIANT_TRUE}) {
    listener->heard.clear();
    ICursorPtr inserting;
    ASSERT_OK(table_->Insert(buffered, &inserting));
    IRowBufferPtr buffer;
    ASSERT_OK(table_->CreateRowBuffer(&buffer));
    for (int32_t n = 0; n < 3; ++n) {
      if (n == 1) {
        ASSERT_OK(point->Advise(listener, &cookie));
      } else if (n == 2) {
        ASSERT_OK(point->Unadvise(cookie));
      }
      ASSERT_OK(PutValueNamed(buffer, u"N", 20 + n));
      Variant id;
      ASSERT_OK(inserting->InsertRow(buffer, &id));
    }
    ASSERT_OK(inserting->Flush());
    const int64_t second = buffered ? 9 : 6;
    EXPECT_EQ(listener->heard, "i" + std::to_string(second)) << "buffered: " << buffered;
  }
  EXPECT_EQ(StoredN(), "11 12 13 14 20 21 22 20 21 22");
}

TEST_F(UpdateCursor, LetsGoOfTheRowThatItsClassKeepsOnceAnEditSessionHasBegun) {
  Fill(3);
  ICursorPtr cursor;
  ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &cursor));
  IRowPtr row;
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  ASSERT_OK(PutValueNamed(row, u"N", 11));
  ASSERT_OK(cursor->UpdateRow(row));

  // From here the class hands out one object for each row, and keeps it.
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  IRowPtr kept;
  ASSERT_OK(table_->GetRow(2, &kept));
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  ASSERT_FALSE(IsSameObject(row, kept));
  ASSERT_OK(PutValueNamed(row, u"N", 12));
  ASSERT_OK(cursor->UpdateRow(row));
  IRowPtr fetched;
  ASSERT_OK(table_->GetRow(2, &fetched));
  EXPECT_EQ(ValueNamed(fetched, u"N"), Variant(12));
  EXPECT_FALSE(IsSameObject(fetched, kept));
  cursor = nullptr;
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(StoredN(), "11 12 3");
}

// Where a row is written: outside an edit session, in a session outside an operation, in an
// operation of a session that can undo, or while the class is updated.
enum class Mode { kOutside, kSession, kOperation, kUpdating };

HRESULT Enter(Mode mode, TempWorkspace& workspace, ITable* table) {
  const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
  switch (mode) {
    case Mode::kOutside:
      return S_OK;
    case Mode::kSession:
      return edit->StartEditing(VARIANT_FALSE);
    case Mode::kOperation:
      RETURN_IF_FAILED(edit->StartEditing(VARIANT_TRUE));
      return edit->StartEditOperation();
    case Mode::kUpdating:
      return ITableUpdatePtr(table)->StartUpdating();
  }
  return E_INVALIDARG;
}

/// Leaves what Enter entered, saving the session's edits.
HRESULT Leave(Mode mode, TempWorkspace& workspace, ITable* table) {
  const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
  switch (mode) {
    case Mode::kOutside:
      return S_OK;
    case Mode::kSession:
      return edit->StopEditing(VARIANT_TRUE);
    case Mode::kOperation:
      RETURN_IF_FAILED(edit->StopEditOperation());
      return edit->StopEditing(VARIANT_TRUE);
    case Mode::kUpdating:
      return ITableUpdatePtr(table)->StopUpdating();
  }
  return E_INVALIDARG;
}

// A row deleted while the cursor stands on it is gone for its class in every mode: outside a
// session storage holds it no more, and in an edit session, or while the class is updated, its
// delete may still wait to be written but the class fetches the row no more. The cursor neither
// updates nor deletes it then, and goes on to the next row; so with rules and without, in either
// schema form.
TEST(CursorWrites, RefuseARowDeletedWhileTheCursorStandsOnIt) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool ruled : {false, true}) {
      // Attribute rules are kept only in the catalog form.
      if (ruled && form != SchemaForm::kCatalog) continue;
      for (const Mode mode : {Mode::kOutside, Mode::kSession, Mode::kOperation, Mode::kUpdating}) {
        for (const bool deleting : {false, true}) {
          SCOPED_TRACE(std::string(form == SchemaForm::kCatalog ? "catalog" : "per kind") +
                       (ruled ? ", ruled, mode " : ", mode ") +
                       std::to_string(static_cast<int>(mode)) +
                       (deleting ? ", deleting" : ", updating"));
          TempWorkspace workspace(form);
          const ITablePtr table = workspace.CreateTable(
              u"T",
              {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
               MakeField(u"N", qeltFieldTypeInteger), MakeField(u"Note", qeltFieldTypeString)},
              kObjectClass);
          for (int32_t n = 1; n <= 3; ++n) InsertRow(table, {{u"N", n}});
          if (ruled) {
            AddCalculationRule(table, u"Note", u"return 'n' + $feature.N", {qeltARTEUpdate});
          }
          ASSERT_OK(Enter(mode, workspace, table));

          ICursorPtr cursor;
          ASSERT_OK(table->Update(nullptr, VARIANT_TRUE, &cursor));
          IRowPtr row;
          ASSERT_OK(cursor->NextRow(&row));
          IRowPtr deleted;
          ASSERT_OK(table->GetRow(1, &deleted));
          ASSERT_OK(deleted->Delete());
          ASSERT_OK(PutValueNamed(row, u"N", 10));
          EXPECT_TRUE(FAILED(deleting ? cursor->DeleteRow() : cursor->UpdateRow(row)));
          ASSERT_OK(cursor->NextRow(&row));
          ASSERT_OK(PutValueNamed(row, u"N", 20));
          EXPECT_OK(cursor->UpdateRow(row));
          cursor = nullptr;
          row = deleted = nullptr;

          ASSERT_OK(Leave(mode, workspace, table));
          EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || N, ' ') FROM T"),
                    "2:20 3:3");
        }
      }
    }
  }
}

// A listener of the class's cursors that fails as it is told of a write, which storage has made,
// has its failure answered, and the write stands, as a row's after event does: the row inserted,
// updated or deleted, and the rows that a trigger of the file deleted with it, stay stored, in
// every mode, and the class fetches the row as storage holds it.
TEST(CursorWrites, AnswerTheFailureOfAListenerToldOfAWriteThatStands) {
  for (const Mode mode : {Mode::kOutside, Mode::kSession, Mode::kOperation, Mode::kUpdating}) {
    for (const std::string write : {"insert", "update", "delete"}) {
      SCOPED_TRACE(write + ", mode " + std::to_string(static_cast<int>(mode)));
      TempWorkspace workspace;
      const ITablePtr table = workspace.CreateTable(
          u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger)}, kObjectClass);
      for (int32_t n = 1; n <= 2; ++n) InsertRow(table, {{u"N", n}});
      const IWorkspacePtr files = workspace.As<IWorkspace>();
      ASSERT_OK(files->ExecuteSQL(u"CREATE TABLE Tags (N INTEGER)"));
      ASSERT_OK(files->ExecuteSQL(u"INSERT INTO Tags VALUES (1), (2)"));
      ASSERT_OK(files->ExecuteSQL(
          u"CREATE TRIGGER TagsGo AFTER DELETE ON T BEGIN DELETE FROM Tags WHERE N = OLD.N; END"));
      ASSERT_OK(Enter(mode, workspace, table));
      const auto listener = MakeObject<CursorListener>();
      IConnectionPointPtr point;
      ASSERT_OK(IConnectionPointContainerPtr(table)->FindConnectionPoint(IInternalCursorEvents::kId,
                                                                         &point));
      uint32_t cookie = 0;
      ASSERT_OK(point->Advise(listener, &cookie));
      listener->answer = E_ACCESSDENIED;

      ICursorPtr cursor;
      if (write == "insert") {
        ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
        IRowBufferPtr buffer;
        ASSERT_OK(table->CreateRowBuffer(&buffer));
        ASSERT_OK(PutValueNamed(buffer, u"N", 3));
        Variant id;
        EXPECT_EQ(cursor->InsertRow(buffer, &id), E_ACCESSDENIED);
      } else {
        ASSERT_OK(
            table->Update(MakeQueryFilter(write == "update" ? u"OBJECTID = 1" : u"OBJECTID = 2"),
                          VARIANT_FALSE, &cursor));
        IRowPtr row;
        ASSERT_OK(cursor->NextRow(&row));
        if (write == "update") {
          ASSERT_OK(PutValueNamed(row, u"N", 10));
        }
        EXPECT_EQ(write == "update" ? cursor->UpdateRow(row) : cursor->DeleteRow(), E_ACCESSDENIED);
      }
      cursor = nullptr;
      listener->answer = S_OK;
      EXPECT_EQ(listener->heard, write == "insert" ? "i3" : write == "update" ? "u1" : "d2");

      const int64_t id = write == "insert" ? 3 : write == "update" ? 1 : 2;
      IRowPtr fetched;
      if (write == "delete") {
        EXPECT_EQ(table->GetRow(id, &fetched), kErrorRowNotFound);
        TakeErrorText();
      } else {
        ASSERT_OK(table->GetRow(id, &fetched));
        EXPECT_EQ(ValueNamed(fetched, u"N").lVal, write == "insert" ? 3 : 10);
      }
      fetched = nullptr;
      ASSERT_OK(point->Unadvise(cookie));
      ASSERT_OK(Leave(mode, workspace, table));
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || N, ' ') FROM T"),
                write == "insert"   ? "1:1 2:2 3:3"
                : write == "update" ? "1:10 2:2"
                                    : "1:1");
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(N, ' ') FROM Tags"),
                write == "delete" ? "1" : "1 2");
    }
  }
}

// So is a store of a row that a search handed out before another object of it was deleted: outside
// a session storage holds the row no more, and in an edit session, or while the class is updated,
// the delete may wait, but the class fetches the row no more. The delete stands.
TEST(CursorWrites, RefuseAStoreOfARowThatASearchHandedOutBeforeItsDelete) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const Mode mode : {Mode::kOutside, Mode::kSession, Mode::kOperation, Mode::kUpdating}) {
      SCOPED_TRACE(
          std::string(form == SchemaForm::kCatalog ? "catalog, mode " : "per kind, mode ") +
          std::to_string(static_cast<int>(mode)));
      TempWorkspace workspace(form);
      const ITablePtr table = workspace.CreateTable(
          u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger)}, kObjectClass);
      for (int32_t n = 1; n <= 2; ++n) InsertRow(table, {{u"N", n}});
      ASSERT_OK(Enter(mode, workspace, table));

      ICursorPtr cursor;
      ASSERT_OK(table->Search(nullptr, VARIANT_TRUE, &cursor));
      IRowPtr handed;
      ASSERT_OK(cursor->NextRow(&handed));
      ASSERT_EQ(ValueOf(handed, &IRow::get_OID), 1);
      IRowPtr deleted;
      ASSERT_OK(table->GetRow(1, &deleted));
      ASSERT_FALSE(IsSameObject(deleted, handed));
      ASSERT_OK(deleted->Delete());
      ASSERT_OK(PutValueNamed(handed, u"N", 10));
      EXPECT_TRUE(FAILED(handed->Store()));
      cursor = nullptr;
      handed = deleted = nullptr;

      ASSERT_OK(Leave(mode, workspace, table));
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || N, ' ') FROM T"), "2:2");
    }
  }
}

}  // namespace
}  // namespace morvath
