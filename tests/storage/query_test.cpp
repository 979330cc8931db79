/*
 * Runs SQL queries against a temporary workspace and checks the rows, field names, field types and
 * error texts that come back. One fixture holds two towns and three roads; its evaluation helper
 * leaves its result in a shared cursor, which the name lookup and the row reader then use, so a
 * query has to be evaluated before either of them. The other fixture stores one point with a Z
 * value, reads it through several query routes and boils each cursor down to a short text, so that
 * one expected string covers them all. Clauses that are malformed or carry a second statement are
 * sent through searching, deleting and query definitions alike, and the tables are counted
 * afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/engine/statement_rewriting.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::HasSubstr;

class Query : public testing::Test {
 protected:
  // The expected rows rely on ids being given in order of insertion: towns 1 and 2, then roads 1
  // and 2 in town 1 (2 and 3 km) and road 3 in town 2 (4 km).
  void SetUp() override {
    // 36526.75 is 2000-01-01 18:00, the fraction being three quarters of a day.
    InsertRow(towns_, {{u"Name", u"Évry"}, {u"Founded", Variant::Date(36526.75)}});
    // In an OLE date the fraction counts forward even when the day is negative, so -1.25 is
    // 1899-12-29 06:00. The semicolon in the name lets a later test tell a separator from text
    // inside a literal.
    InsertRow(towns_, {{u"Name", u"a;b"}, {u"Founded", Variant::Date(-1.25)}});
    workspace_.CreateTable(u"Roads", {MakeOIDField(u"ID"), MakeField(u"Town", qeltFieldTypeInteger),
                                      MakeField(u"Km", qeltFieldTypeDouble)});
    ASSERT_OK(
        workspace_->ExecuteSQL(u"INSERT INTO Roads (Town, Km) VALUES (1, 2), (1, 3), (2, 4)"));
  }

  // Only the result of the evaluation itself is returned; those of the setters are dropped, so a
  // bad clause has to show up there. The cursor goes to the fixture's member for Find and ReadRows
  // to use.
  HRESULT Evaluate(TextView tables, TextView subFields, TextView where = {},
                   TextView postfix = {}) {
    const IQueryDef2Ptr query(ObjectOf(workspace_.Features(), &IFeatureWorkspace::CreateQueryDef));
    query->put_Tables(tables);
    query->put_SubFields(subFields);
    query->put_WhereClause(where);
    query->put_PostfixClause(postfix);
    return query->Evaluate(&cursor_);
  }

  int32_t Find(TextView name) {
    // Starts at -2 so that a call which leaves the index unset can't pass for -1, the answer for
    // an unknown name.
    int32_t index = -2;
    cursor_->FindField(name, &index);
    return index;
  }

  // Declared before the table and the cursor because members are built in this order and destroyed
  // in reverse: the table needs the workspace to be created in, and both references are released
  // before it goes.
  TempWorkspace workspace_{SchemaForm::kNone};
  const ITablePtr towns_ = workspace_.CreateTable(
      u"Towns", {MakeOIDField(u"ID"), MakeField(u"Name", qeltFieldTypeString),
                 MakeField(u"Founded", qeltFieldTypeDate)});
  ICursorPtr cursor_;
};

TEST_F(Query, JoinsKeepTheTypesAndQualifiersOfTheirFields) {
  // Only road 2 has Km = 3, and its town is 1, so one row is left. Both tables have an ID field,
  // which only the qualifier tells apart.
  ASSERT_OK(Evaluate(u"Towns T1, Roads T2", u"T1.ID, T2.ID, Founded, T2.Km AS Length",
                     u"T1.ID = T2.Town AND Km = 3"));
  EXPECT_EQ(Find(u"T1.ID"), 0);
  // The qualifier and the name are found in another case than the query used.
  EXPECT_EQ(Find(u"t2.id"), 1);
  EXPECT_EQ(Find(u"Length"), 3);
  EXPECT_EQ(Find(u"Other"), -1);
  // The date has to come back as a date variant, not as the plain number or text that a joined
  // column might yield.
  EXPECT_EQ(ReadRows(cursor_), (ValueRows{{1, 2, Variant::Date(36526.75), 3.0}}));

  ASSERT_OK(Evaluate(u"Towns LEFT JOIN Roads ON Towns.ID = Town", u"*"));
  // The three fields of Towns take places 0 to 2, so the first field of Roads is at 3.
  EXPECT_EQ(Find(u"Roads.ID"), 3);
  // Town 1 joins two roads and town 2 one, which makes three rows.
  EXPECT_EQ(ReadRows(cursor_).size(), 3);
}

TEST_F(Query, Aggregates) {
  // Town 1 has two roads of 2 + 3 = 5 km, town 2 one of 4 km. Ordering by the first column fixes
  // the order of the groups for the comparison.
  ASSERT_OK(Evaluate(u"Roads", u"Town, COUNT(*), SUM(Km) total", {}, u"GROUP BY Town ORDER BY 1"));
  EXPECT_EQ(Find(u"total"), 2);
  EXPECT_EQ(ReadRows(cursor_), (ValueRows{{1, 2, 5.0}, {2, 1, 4.0}}));
  // An aggregate over a date field keeps the date type as well.
  ASSERT_OK(Evaluate(u"Towns", u"MAX(Founded)"));
  EXPECT_EQ(ReadRows(cursor_), (ValueRows{{Variant::Date(36526.75)}}));
}

TEST_F(Query, SaysWhatIsMissing) {
  EXPECT_EQ(Evaluate(u"Rivers", u"*"), kErrorTableNotFound);
  EXPECT_THAT(TakeErrorText(), HasSubstr("Rivers"));
  // SQLite by itself may take a double-quoted name that matches no column for a string literal,
  // which would make this condition merely false; here it has to be reported as a missing field.
  EXPECT_EQ(Evaluate(u"Towns", u"*", u"\"Mayor\" = 'x'"), kErrorFieldNotFound);
  EXPECT_EQ(Evaluate(u"Towns", u"*", u"ID = = 1"), kErrorInvalidSql);
}

// The names that the workspace gives for queries must be ones that its SQL reads as that table and
// that field, a reserved word before a dot and after one too.
TEST_F(Query, QueryNamesOfReservedWordsChooseTheirTablesAndColumns) {
  workspace_.PlainSql(
      "CREATE TABLE Parcels (ID INTEGER PRIMARY KEY, \"Select\" INTEGER, \"Order\" INTEGER, "
      "\"Group\" INTEGER, \"From\" INTEGER, Plain INTEGER)");
  // In every column the second row is one greater than the first, so a condition of "greater than
  // the second value less one" keeps the second row alone.
  workspace_.PlainSql(
      "INSERT INTO Parcels VALUES (1, 10, 20, 30, 40, 50), (2, 11, 21, 31, 41, 51)");
  workspace_.PlainSql("CREATE TABLE \"Order\" (ID INTEGER PRIMARY KEY, \"Select\" INTEGER)");
  workspace_.PlainSql("INSERT INTO \"Order\" VALUES (1, 6), (2, 7)");
  const ISQLSyntaxImplPtr syntax(workspace_.Get());
  ASSERT_TRUE(syntax);
  // The query name keeps the caller's spelling (parcels.group stays in lower case), quotes just
  // the reserved parts, and leaves a part that is already quoted as it is.
  const struct {
    const char16_t* table;
    const char16_t* tableQueryName;
    const char16_t* field;
    const char16_t* fieldQueryName;
    int64_t second;  ///< its value in the second row
  } cases[] = {
      {u"Parcels", u"Parcels", u"Parcels.Select", u"Parcels.\"Select\"", 11},
      {u"Parcels", u"Parcels", u"Parcels.Order", u"Parcels.\"Order\"", 21},
      {u"Parcels", u"Parcels", u"parcels.group", u"parcels.\"group\"", 31},
      {u"Parcels", u"Parcels", u"From", u"\"From\"", 41},
      {u"Parcels", u"Parcels", u"Parcels.Plain", u"Parcels.Plain", 51},
      {u"Parcels", u"Parcels", u"Parcels.\"Select\"", u"Parcels.\"Select\"", 11},
      {u"Order", u"\"Order\"", u"Order.Select", u"\"Order\".\"Select\"", 7},
  };
  for (const auto& [table, tableQueryName, field, fieldQueryName, second] : cases) {
    SCOPED_TRACE(ToUtf8(field));
    BString tableName, fieldName;
    ASSERT_OK(FdaCoreUtil::GetQueryTableName(workspace_, table, &tableName));
    EXPECT_EQ(ToUtf8(tableName.View()), ToUtf8(tableQueryName));
    ASSERT_OK(syntax->GetQueryFieldName(field, &fieldName));
    EXPECT_EQ(ToUtf8(fieldName.View()), ToUtf8(fieldQueryName));
    // For the first case this gives Parcels."Select" > 10, which 11 meets and 10 does not. Were
    // the quoted name read as a string, SQLite would rank that text above the number in both rows
    // and the result would differ.
    const String where = fieldName.View() + u" > " + FromUtf8(std::to_string(second - 1));
    const HRESULT evaluated = Evaluate(tableName.View(), fieldName.View(), where);
    EXPECT_OK(evaluated);
    // After a failure there is no result of this case to read, so the loop goes on to the next
    // one.
    if (SUCCEEDED(evaluated)) {
      EXPECT_EQ(ReadRows(cursor_), (ValueRows{{second}}));
    }
  }
}

// A fault is told in the where clause as the caller gave it, without the parentheses around it in
// the statement or the file's path; the text after a comment at its start is counted too.
TEST_F(Query, TellsWhereAWhereClauseBreaksOff) {
  // Places count characters from one, not bytes: in "Name = = 'a'" the second equals sign is the
  // 8th. In the clause with the comment, "é" takes two bytes in UTF-8 but counts once, which puts
  // the last "Name" at 29.
  const struct {
    const char16_t* clause;
    const char* text;
  } cases[] = {
      {u"Name LIKE", "The where clause \"Name LIKE\" ends before it is complete.\n"},
      {u"Name = 'a' AND", "The where clause \"Name = 'a' AND\" ends before it is complete.\n"},
      {u"Name = = 'a'",
       "Syntax error at character 8 of the where clause \"Name = = 'a'\": \"= 'a'\"\n"},
      {u"/* é */ Name IN ('a') ORDER Name",
       "Syntax error at character 29 of the where clause \"/* é */ Name IN ('a') ORDER Name\": "
       "\"Name\"\n"},
      // Rewritten for SQLite, so the place is told by what SQLite says of it.
      {u"EXTRACT(YEAR FROM Founded) = 2000 AND",
       "The where clause \"EXTRACT(YEAR FROM Founded) = 2000 AND\" ends before it is complete.\n"},
      {u"EXTRACT(YEAR FROM Founded) = = 2000",
       "The where clause \"EXTRACT(YEAR FROM Founded) = = 2000\" can't be read: near \"=\": "
       "syntax error\n"},
  };
  // Searching, counting, deleting and a query definition must all refuse the clause with the same
  // code and the same text, whatever statement each builds around it.
  for (const auto& [clause, text] : cases) {
    SCOPED_TRACE(ToUtf8(clause));
    ICursorPtr cursor;
    EXPECT_EQ(towns_->Search(MakeQueryFilter(clause), VARIANT_FALSE, &cursor), kErrorInvalidSql);
    EXPECT_EQ(TakeErrorText(), text);
    int64_t count = -1;
    EXPECT_EQ(towns_->RowCount(MakeQueryFilter(clause), &count), kErrorInvalidSql);
    EXPECT_EQ(TakeErrorText(), text);
    EXPECT_EQ(towns_->DeleteSearchedRows(MakeQueryFilter(clause)), kErrorInvalidSql);
    EXPECT_EQ(TakeErrorText(), text);
    EXPECT_EQ(Evaluate(u"Towns", u"*", clause), kErrorInvalidSql);
    EXPECT_EQ(TakeErrorText(), text);
  }
  // The refused deletions must have left both towns in place.
  EXPECT_EQ(CountRows(towns_, {}), 2);

  ICursorPtr cursor;
  // An unknown column is no syntax error: it has its own code, and its text names the column
  // without quoting the clause.
  EXPECT_EQ(towns_->Search(MakeQueryFilter(u"Nome = 'a'"), VARIANT_FALSE, &cursor),
            kErrorFieldNotFound);
  EXPECT_EQ(TakeErrorText(), "no such column: Nome\n");
}

TEST_F(Query, NoClauseSmugglesAStatement) {
  // The second clause closes a parenthesis set around it, adds its own statement and hides the
  // rest behind a comment. Each is tried as the where clause, the postfix clause and the field
  // list, and in a deletion.
  for (const auto clause : {u"1 = 1; DROP TABLE Roads", u"1 = 1); DROP TABLE Roads; --"}) {
    EXPECT_EQ(Evaluate(u"Towns", u"*", clause), kErrorInvalidSql);
    EXPECT_EQ(Evaluate(u"Towns", u"*", {}, clause), kErrorInvalidSql);
    EXPECT_EQ(Evaluate(u"Towns", clause), kErrorInvalidSql);
    EXPECT_EQ(towns_->DeleteSearchedRows(MakeQueryFilter(clause)), kErrorInvalidSql);
  }
  EXPECT_EQ(workspace_->ExecuteSQL(u"DELETE FROM Towns; DROP TABLE Roads"), kErrorInvalidSql);
  // Pairing three roads with two towns gives 6, so this one number shows that neither table was
  // dropped or emptied.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Roads, Towns"), "6");
  // Refusing must not go too far: a semicolon inside a literal and a comment at the end are still
  // accepted, and the comment must not swallow what the statement puts after the clause.
  EXPECT_EQ(CountRows(towns_, u"Name = 'a;b' -- a comment"), 1);
}

TEST_F(Query, DateLiteralsMatchStoredDates) {
  // One date on either side of day zero, as the fraction of a negative date is easily taken in the
  // wrong direction.
  for (const DATE date : {36526.75, -1.25}) {
    BString literal;
    ASSERT_OK(workspace_.As<ISQLSyntax3>()->FormatDatetime(Variant::Date(date),
                                                           qeltSQLDatetimeTimestamp, &literal));
    // The literal that the workspace formats has to equal the stored value exactly, or the search
    // finds no row.
    EXPECT_EQ(ReadRows(towns_, u"Founded", u"Founded = " + String(literal)),
              (ValueRows{{Variant::Date(date)}}));
  }
  EXPECT_EQ(CountRows(towns_, u"Founded = TIMESTAMP '2000-01-01 18:00:00'"), 1);
  // The literal means midnight, 36526.0, so the town at 36526.75 is later and counts; the one at
  // -1.25 does not.
  EXPECT_EQ(CountRows(towns_, u"Founded > DATE '2000-01-01'"), 1);
  // Every spelling that the language reads as a date, not only the one that SQLite reads.
  EXPECT_EQ(CountRows(towns_, u"Founded > DATE '2000/01/01'"), 1);
  EXPECT_EQ(CountRows(towns_, u"Founded = TIMESTAMP '1 Jan 2000 18:00'"), 1);
  EXPECT_EQ(CountRows(towns_, u"EXTRACT(YEAR FROM Founded) = 1899"), 1);
}

TEST_F(Query, CaseMattersUnlessFoldedAndThenInEveryScript) {
  // SQLite's own LIKE ignores the case of ASCII letters and would find "a;b" here.
  EXPECT_EQ(CountRows(towns_, u"Name LIKE 'A%'"), 0);
  // The underscore stands for one character, which "É" is despite its two bytes.
  EXPECT_EQ(CountRows(towns_, u"Name LIKE '_vry'"), 1);
  // SQLite's built-in LOWER and UPPER fold ASCII letters only, so "É" would stay as it is with
  // them.
  EXPECT_EQ(CountRows(towns_, u"LOWER(Name) = 'évry' AND UPPER(Name) = UPPER('évry')"), 1);
}

TEST_F(Query, SystemTablesFindNamesInAnyCaseAndKeepThemUnique) {
  const IFieldPtr name = MakeField(u"Name", qeltFieldTypeString);
  const IFieldPtr owner = MakeField(u"Owner", qeltFieldTypeString);
  const ITablePtr items = workspace_.CreateTable(u"KIV_Things", {MakeOIDField(u"ID"), name, owner});
  ASSERT_OK(items->AddIndex(MakeIndex(u"ByName", {name, owner}, true)));
  // The unique index accepts all three, so accents keep names apart. The owner is left null in
  // each.
  for (const auto text : {u"évry", u"èvry", u"Evry"}) InsertRow(items, {{u"Name", text}});

  EXPECT_EQ(ReadRows(items, u"Name", u"UPPER(Name) = 'ÉVRY'"), (ValueRows{{u"évry"}}));
  // This repeats the third name with a null owner. A plain unique index in SQLite treats nulls as
  // different from each other and would let it in, so the refusal shows that the index counts a
  // null owner as equal.
  EXPECT_EQ(workspace_->ExecuteSQL(u"INSERT INTO KIV_Things (Name) VALUES ('Evry')"),
            kErrorRowBadValue);
  // The check also compares indexes with their tables, so it would tell of entries that don't
  // match the rows.
  EXPECT_EQ(workspace_.PlainSql("PRAGMA integrity_check"), "ok");

  // The plan is read through a second connection to the same file. The statement goes through the
  // rewriting first, since the index can serve only a condition that matches its expressions.
  sqlite::Database database;
  ASSERT_OK(database.Open(workspace_.Path()));
  sqlite::Statement plan;
  const std::string lookup =
      "SELECT * FROM KIV_Things WHERE UPPER(Name) = 'ÉVRY' AND Owner IS NULL";
  ASSERT_OK(database.Prepare("EXPLAIN QUERY PLAN " + sqlite::RewriteStatement(lookup), plan));
  ASSERT_EQ(plan.Step(), S_OK);
  // Column 3 of a query plan row is its description; SEARCH with an index means a lookup, where
  // SCAN would mean reading the whole table.
  EXPECT_THAT(std::string(plan.Column(3).Text()), HasSubstr("SEARCH KIV_Things USING INDEX"));
}

/// Every way of asking a query for the shapes of a feature class: each must read them on the
/// class's grids and hand them out, and describe its field, in the class's spatial reference and
/// with its Z values.
class QueryShapes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        u"Places",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, reference_, true)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &places_));
    IFeaturePtr feature;
    ASSERT_OK(places_->CreateFeature(&feature));
    ASSERT_OK(PutValueNamed(feature, u"Name", Variant(u"Quay")));
    // The coordinates have more decimals than a coarse grid could hold, so a shape read on the
    // wrong grid would come out moved.
    const IPointPtr point = MakePoint(2.123456789123, 48.987654321987, reference_);
    ASSERT_OK(IZAwarePtr(point)->put_ZAware(VARIANT_TRUE));
    ASSERT_OK(point->put_Z(7.25));
    ASSERT_OK(feature->putref_Shape(point));
    ASSERT_OK(feature->Store());
    IFeaturePtr stored;
    // The yardstick is the shape as read back, not the point made above, because storing may round
    // it to the class's grid.
    ASSERT_OK(places_->GetFeature(1, &stored));
    ASSERT_OK(stored->get_Shape(&storedShape_));
  }

  // A failed step is reported but does not stop the helper, so the cursor can come back null;
  // Describe turns that into text.
  ICursorPtr EvaluateQueryDef(TextView tables, TextView subFields, TextView where = {}) const {
    const IQueryDefPtr query(ObjectOf(workspace_.Features(), &IFeatureWorkspace::CreateQueryDef));
    EXPECT_OK(query->put_Tables(tables));
    EXPECT_OK(query->put_SubFields(subFields));
    EXPECT_OK(query->put_WhereClause(where));
    ICursorPtr cursor;
    EXPECT_OK(query->Evaluate(&cursor));
    return cursor;
  }

  // Opens the statement as a table of its own, in three steps: describe it, name its id column,
  // open the class from that description. Without a table the cursor stays null.
  ICursorPtr SearchQueryClass(TextView statement) const {
    const IQueryClassWorkspacePtr queries(workspace_.Get());
    IUnknownPtr described;
    EXPECT_OK(queries->GetQueryDescription(statement, &described));
    const IQueryDescriptionPtr description(described);
    EXPECT_OK(description->put_ObjectIdColumn(u"OBJECTID"));
    ITablePtr table;
    EXPECT_OK(queries->OpenQueryClass(u"Q_places", description, &table));
    ICursorPtr cursor;
    if (table) {
      EXPECT_OK(table->Search(nullptr, VARIANT_FALSE, &cursor));
    }
    return cursor;
  }

  /// What the cursor says of its first geometry field, and of the shape of its first row there.
  std::string Describe(ICursor* cursor) const {
    // Each step that finds nothing ends the text there, so a failed comparison names the point
    // where the reading stopped.
    if (!cursor) return "no cursor";
    const IFieldsPtr fields = ObjectOf(cursor, &ICursor::get_Fields);
    const int32_t index = IndexOfFirstField(fields, qeltFieldTypeGeometry);
    if (index < 0) return "no geometry field";
    const IGeometryDefPtr definition = ObjectOf(FieldAt(fields, index), &IField::get_GeometryDef);
    std::string text =
        "field " + FactoryCodeOf(ObjectOf(definition, &IGeometryDef::get_SpatialReference));
    if (FlagOf(definition, &IGeometryDef::get_HasZ)) text += " with z";
    IRowPtr row;
    if (FAILED(cursor->NextRow(&row)) || !row) return text + ", no row";
    Variant value;
    if (FAILED(row->get_Value(index, &value))) return text + ", no value";
    // Only a variant of this type holds an object pointer; for another one the shape is null, and
    // the text says so.
    const IGeometryPtr shape(value.vt == VT_UNKNOWN ? value.punkVal : nullptr);
    if (!shape) return text + ", no shape";
    text += ", shape " + FactoryCodeOf(ObjectOf(shape, &IGeometry::get_SpatialReference));
    // The Z value is compared separately, with the 7.25 set in SetUp; a shape that has lost it
    // yields another value and counts as moved.
    const bool asStored = VerticesOf(shape) == VerticesOf(storedShape_) &&
                          ValueOf(IPointPtr(shape), &IPoint::get_Z, 0.0) == 7.25;
    return text + (asStored ? " as stored" : " moved");
  }

  static std::string FactoryCodeOf(ISpatialReference* reference) {
    return reference ? std::to_string(ValueOf(reference, &ISpatialReference::get_FactoryCode))
                     : "none";
  }

  TempWorkspace workspace_;
  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  IFeatureClassPtr places_;
  IGeometryPtr storedShape_;
};

TEST_F(QueryShapes, ReadTheShapesOfAFeatureClassInItsSpatialReference) {
  constexpr char kExpected[] = "field 4326 with z, shape 4326 as stored";
  EXPECT_EQ(Describe(EvaluateQueryDef(u"Places", u"OBJECTID, Shape")), kExpected);
  // Here the shape comes from one alias and follows a field of the other, so its spatial reference
  // has to be traced through the alias.
  EXPECT_EQ(Describe(EvaluateQueryDef(u"Places A, Places B", u"B.Name, A.Shape",
                                      u"A.OBJECTID = B.OBJECTID")),
            kExpected);
  ICursorPtr searched;
  // A computed field beside the shape must not cost the shape field its description.
  ASSERT_OK(ITablePtr(places_)->Search(MakeQueryFilter({}, u"Shape, UPPER(Name) AS Loud"),
                                       VARIANT_FALSE, &searched));
  EXPECT_EQ(Describe(searched), kExpected);
  EXPECT_EQ(Describe(SearchQueryClass(u"SELECT OBJECTID, Shape FROM Places")), kExpected);
}

// A table made with shapes and no class id opens as a feature class from then on, so it stores
// them as one does: a query and a reopening read them as they were stored.
TEST_F(QueryShapes, ReadTheShapesOfATableMadeWithThemAsTheyWereStored) {
  ITablePtr stops;
  ASSERT_OK(workspace_.Features()->CreateTable(
      u"Stops",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, reference_, true)}),
      nullptr, nullptr, {}, &stops));
  IRowPtr row;
  ASSERT_OK(stops->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Shape", Variant(storedShape_)));
  ASSERT_OK(row->Store());
  constexpr char kExpected[] = "field 4326 with z, shape 4326 as stored";
  EXPECT_EQ(Describe(EvaluateQueryDef(u"Stops", u"Shape")), kExpected);

  // The row and both tables are let go before the workspace is reopened, so that the rereading
  // goes through newly opened objects. The stored shape is kept, as Describe compares with it.
  row = nullptr;
  stops = nullptr;
  places_ = nullptr;
  workspace_.Reopen();
  ICursorPtr reread;
  ASSERT_OK(workspace_.OpenTable(u"Stops")->Search(nullptr, VARIANT_FALSE, &reread));
  EXPECT_EQ(Describe(reread), kExpected);
}

}  // namespace
}  // namespace morvath
