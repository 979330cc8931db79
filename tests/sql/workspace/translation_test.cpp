// Pieces of SQL made ready for a workspace's database, and what is refused on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/names/shape_attributes.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/sql/workspace/kiv_format_helper.h"
#include "morvath/sql/workspace/translation.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using KivCoreUtil::TranslateSelectList;
using KivCoreUtil::TranslateWhereClause;

// Reads the array into a vector, keeping its order, so that column lists can be compared directly.
// A failed read is recorded without ending the test.
std::vector<String> Names(IStringArray* array) {
  std::vector<String> names;
  EXPECT_EQ(ReadAll(array, names), S_OK);
  return names;
}

/// Parcels, stored in SQLite, and a feature class of the same fields whose area field is
/// "Shape_Area" rather than the standard name.
class Translation : public testing::Test {
 protected:
  // Only parcels_ holds rows. The stub in class_ serves translation alone, and the text translated
  // for it can run against parcels_ because the field names match.
  void SetUp() override {
    parcels_ = workspace_.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER", qeltFieldTypeString, {.length = 40}),
         MakeField(u"BUILT", qeltFieldTypeDate), MakeField(u"Shape_Area", qeltFieldTypeDouble)});
    // Only the first row meets all the conditions of the selection test. Each other row fails
    // exactly one: the second is built too early, the third is too small, and the last two have
    // other owners, one of them with two real quotes in the name.
    const struct {
      const char16_t* owner;
      // Days as a number with the time of day as the fraction, so .5 is noon. Variant::Date marks
      // the number as a date when the row is inserted.
      double built;
      double area;
    } rows[] = {
        {u"O'Brien", 43831.5, 250},  // 2020-01-01 12:00
        {u"O'Brien", 43466, 250},    // 2019-01-01
        {u"O'Brien", 44000, 50},    {u"Smith", 44000, 500}, {u"O''Brien", 44000, 500},
    };
    // Insertion order matters, since the selection test expects the first row to have object ID 1.
    for (const auto& row : rows) {
      InsertRow(
          parcels_,
          {{u"OWNER", row.owner}, {u"BUILT", Variant::Date(row.built)}, {u"Shape_Area", row.area}});
    }

    const auto fields = MakeFields(
        {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr),
         MakeField(u"OWNER", qeltFieldTypeString, {.length = 40}),
         MakeField(u"BUILT", qeltFieldTypeDate), MakeField(u"Shape_Area", qeltFieldTypeDouble)});
    auto featureClass = MakeObject<StubClass>(fields);
    IFieldPtr area;
    // Counted from zero after OBJECTID, Shape, OWNER and BUILT, index 4 is Shape_Area. A field
    // inserted before it would make the stub name the wrong area field.
    fields->get_Field(4, &area);
    featureClass->Fields().areaField = area;
    class_ = ITablePtr(featureClass.Get());
  }

  TempWorkspace workspace_;
  ITablePtr parcels_;
  ITablePtr class_;
};

TEST_F(Translation, SelectsOnSqliteWhatTheClauseSays) {
  String text;
  IStringArrayPtr columns;
  // One clause covers three things at once: the standard area name becomes the class's own, the
  // date literal takes the form SQLite compares with, and the doubled quote stays a single quote
  // of the value.
  ASSERT_EQ(TranslateWhereClause(workspace_, class_,
                                 u"Shape__Area > 100 AND BUILT >= date '2020-01-01' AND "
                                 u"OWNER = 'O''Brien'",
                                 text, &columns),
            S_OK);
  // Columns are listed in the order in which the clause first uses them, with the area under the
  // name that the class gives it.
  EXPECT_EQ(Names(columns), (std::vector<String>{u"Shape_Area", u"BUILT", u"OWNER"}));
  EXPECT_EQ(ReadRows(parcels_, u"OBJECTID", text), (ValueRows{{1}})) << ToUtf8(text);
}

TEST_F(Translation, AppendsToTheResultExceptForHaving) {
  String text = u"kept ";
  // A null table is accepted, and the text goes after what the string already holds. Only the
  // beginning is compared, so the spacing of the rest is left open.
  ASSERT_EQ(TranslateWhereClause(workspace_, nullptr, u"OWNER = 'a'", text, nullptr), S_OK);
  EXPECT_TRUE(text.starts_with(u"kept OWNER")) << ToUtf8(text);

  // Unlike the other two translations here, this one replaces the earlier content, so a caller
  // cannot build a statement by passing the same string through it.
  String having = u"dropped";
  ASSERT_EQ(
      KivCoreUtil::TranslateHaving(workspace_, parcels_, u"HAVING COUNT(*) > 1", having, nullptr),
      S_OK);
  EXPECT_TRUE(having.starts_with(u"HAVING ")) << ToUtf8(having);

  String order = u"x";
  ASSERT_EQ(
      KivCoreUtil::TranslateOrderBy(workspace_, parcels_, u"ORDER BY OWNER DESC", order, nullptr),
      S_OK);
  EXPECT_TRUE(order.starts_with(u"x")) << ToUtf8(order);
  EXPECT_NE(order.find(u"ORDER BY"), String::npos);
}

TEST_F(Translation, AColumnTheTableLacksIsWrittenAndListed) {
  String text;
  IStringArrayPtr columns;
  // Success does not mean that the column exists. The translation writes the name as it stands,
  // and the column list is where a caller can find it and compare it with the table.
  ASSERT_EQ(TranslateWhereClause(workspace_, parcels_, u"MISSING = 3", text, &columns), S_OK);
  EXPECT_EQ(Names(columns), (std::vector<String>{u"MISSING"}));
}

TEST_F(Translation, RefusesSubqueriesAndTheSessionUser) {
  // The forbidden parts stand at the top level, in function arguments, in arithmetic and in CASE,
  // since a search of the outermost comparison alone would miss most of them. The last entry is
  // simply incomplete SQL, which gets the same error code.
  const char16_t* refused[] = {
      u"EXISTS (SELECT * FROM Parcels)",
      u"OWNER = (SELECT MAX(OWNER) FROM Parcels)",
      u"OBJECTID IN (SELECT OBJECTID FROM Parcels)",
      u"USER = 'x'",
      u"OWNER = 'x' OR system_user = 'x'",
      u"OWNER = CURRENT_USER",
      u"UPPER(CURRENT_USER) = OWNER",
      u"OWNER || CURRENT_USER = 'x'",  // inside arithmetic
      u"CASE WHEN OWNER = CURRENT_USER THEN 1 ELSE 0 END = 1",
      u"OWNER = 'a' AND (",
  };
  for (const char16_t* clause : refused) {
    // Run with and without a table, because the refusal must not depend on looking up fields.
    for (ITable* table : {parcels_.Get(), static_cast<ITable*>(nullptr)}) {
      String text;
      IStringArrayPtr columns;
      EXPECT_EQ(TranslateWhereClause(workspace_, table, clause, text, &columns), kErrorInvalidSql)
          << ToUtf8(clause);
      // A refused clause hands out no column list, not even a partial one.
      EXPECT_FALSE(columns);
    }
  }
  // The window of a function is searched too.
  for (const char16_t* list :
       {u"OWNER, ROW_NUMBER() OVER (ORDER BY CURRENT_USER)",
        u"SUM(OBJECTID) OVER (PARTITION BY OWNER ORDER BY CURRENT_USER DESC)",
        u"OWNER, ROW_NUMBER() OVER (ORDER BY (SELECT MAX(OWNER) FROM Parcels))",
        u"PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY (SELECT MAX(OBJECTID) FROM Parcels))"}) {
    for (ITable* table : {parcels_.Get(), static_cast<ITable*>(nullptr)}) {
      String text;
      EXPECT_EQ(TranslateSelectList(workspace_, table, list, text, nullptr), kErrorInvalidSql)
          << ToUtf8(list);
    }
  }
  String where;
  EXPECT_EQ(TranslateWhereClause(workspace_, nullptr,
                                 u"OWNER = SUM(OBJECTID) OVER (ORDER BY (SELECT MAX(OWNER) FROM "
                                 u"Parcels))",
                                 where, nullptr),
            kErrorInvalidSql);
  String text;
  // The counterpart to the refusals above: a window ordered by a plain column passes, so those
  // come from what stands inside the window and not from the window itself.
  EXPECT_EQ(TranslateSelectList(workspace_, nullptr, u"SUM(OBJECTID) OVER (ORDER BY OWNER)", text,
                                nullptr),
            S_OK);
  // The workspace is required even when the clause is empty and there is nothing to translate.
  EXPECT_EQ(TranslateWhereClause(nullptr, parcels_, u"", text, nullptr), E_POINTER);
}

TEST_F(Translation, RefusesAFieldThatBearsASessionName) {
  const auto table = workspace_.CreateTable(
      u"Logins", {MakeOIDField(u"OBJECTID"), MakeField(u"USER", qeltFieldTypeString),
                  MakeField(u"SESSION_USER", qeltFieldTypeString)});
  String text;
  // Neither the quotes nor a real field of that name makes USER usable as a column, so such a
  // field cannot be queried through this translation.
  EXPECT_EQ(TranslateWhereClause(workspace_, table, u"\"USER\" = 'x'", text, nullptr),
            kErrorInvalidSql);

  // Four names are the session's; any other is a column, whether the table has it or not.
  const struct {
    const char16_t* clause;
    bool refused;
  } cases[] = {
      {u"user = 'x'", true},           {u"System_User = 'x'", true},
      {u"current_schema = 'x'", true}, {u"CURRENT_CATALOG = 'x'", true},
      {u"SESSION_USER = 'x'", false},  {u"OBJECTID = 1 OR session_user = 'x'", false},
  };
  for (const auto& [clause, refused] : cases) {
    // The tables are one with a SESSION_USER field, one without it, and none. The outcome has to
    // be the same for each, in whatever case the name is written.
    for (ITable* on : {table.Get(), parcels_.Get(), static_cast<ITable*>(nullptr)}) {
      String written;
      IStringArrayPtr columns;
      EXPECT_EQ(TranslateWhereClause(workspace_, on, clause, written, &columns),
                refused ? kErrorInvalidSql : S_OK)
          << ToUtf8(clause);
      if (refused) continue;
      const std::vector<String> names = Names(columns);
      // One clause also uses OBJECTID, so the list may hold more than the name sought, and the
      // comparison ignores case.
      EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const String& name) {
        return EqualsNoCase(name, u"SESSION_USER");
      })) << ToUtf8(clause);
    }
  }
}

TEST_F(Translation, RefusesOperandsThatDoNotFit) {
  String text;
  // The table tells the translation that BUILT is a date, and a date plus a text has no meaning to
  // compare with 3.
  EXPECT_EQ(TranslateWhereClause(workspace_, parcels_, u"BUILT + 'x' > 3", text, nullptr),
            kErrorInvalidSql);
}

TEST_F(Translation, SelectListsNameEachColumnOnce) {
  String text;
  IStringArrayPtr columns;
  // Four items give three names: OWNER is listed once although selected twice, and the area
  // appears twice because the product and the plain column are listed under different names.
  ASSERT_EQ(KivCoreUtil::TranslateSelectList(
                workspace_, class_, u"OWNER, Shape__Area * 2, Shape__Area, OWNER", text, &columns),
            S_OK);
  std::vector<String> names = Names(columns);
  // Sorting makes the comparison independent of list order. Shape_Area comes before Shape__Area,
  // because a capital A sorts before an underscore.
  std::sort(names.begin(), names.end());
  // The expression reads the standard name; the item that is a plain column is listed under the
  // class's own area field.
  EXPECT_EQ(names, (std::vector<String>{u"OWNER", u"Shape_Area", u"Shape__Area"}));
}

TEST(KivSqlFormatHelper, MapsTheStandardNamesToTheClassFields) {
  const auto fields = MakeFields({MakeOIDField(u"OBJECTID"),
                                  MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr),
                                  MakeField(u"AREA_OF_SHAPE", qeltFieldTypeDouble)});
  auto featureClass = MakeObject<StubClass>(fields);
  IFieldPtr area;
  fields->get_Field(2, &area);
  featureClass->Fields().areaField = area;

  // Mapping names needs only the class, so the helper works here without a workspace.
  KivSqlFormatHelper helper(nullptr, ITablePtr(featureClass.Get()));
  String alternate;
  // The standard name is matched whatever its case, while the alternate comes back exactly as the
  // field spells it.
  EXPECT_TRUE(helper.GetAlternateColumnName(u"SHAPE__AREA", alternate));
  EXPECT_EQ(alternate, u"AREA_OF_SHAPE");
  // The stub was given no length field, so the standard length name has no alternate, and neither
  // does an ordinary column.
  EXPECT_FALSE(helper.GetAlternateColumnName(DEConstants::c_StandardLengthFieldName, alternate));
  EXPECT_FALSE(helper.GetAlternateColumnName(u"OBJECTID", alternate));
  // The opposite direction: given the class's own field name, the lookup recognises it as a
  // geometry attribute, again ignoring case.
  EXPECT_TRUE(
      KivCoreUtil::IsGeometryAttributeOfClass(ITablePtr(featureClass.Get()), u"area_of_shape"));
}

TEST(KivSqlFormatHelper, TakesTheDefaultsOfTheDialectQuestions) {
  TempWorkspace workspace;
  KivSqlFormatHelper bound(workspace, nullptr);
  KivSqlFormatHelper unbound(nullptr, nullptr);
  // These answers are the same with and without a workspace, so they do not depend on asking the
  // database.
  for (KivSqlFormatHelper* helper : {&bound, &unbound}) {
    EXPECT_TRUE(helper->CorrelationNameAllowsASKeyword());
    EXPECT_TRUE(helper->NeedsWithinGroupForPercentile());
    EXPECT_FALSE(helper->SupportsInterval());
    EXPECT_FALSE(helper->CurrentDateRequiresParentheses());
    String prefix;
    EXPECT_FALSE(helper->NationalStringPrefix(prefix));
  }
  String literal;
  EXPECT_TRUE(bound.FormatDatetime(43831, qeltSQLDatetimeDate, literal));
  EXPECT_FALSE(literal.empty());
  // Writing a date needs the database's dialect, so the unbound helper declines. The literal still
  // holds text from the call before, which is why only the return value is checked.
  EXPECT_FALSE(unbound.FormatDatetime(43831, qeltSQLDatetimeDate, literal));
}

TEST(SQLSyntaxImpl, AnswersTheNewestOperationsForSqlite) {
  TempWorkspace workspace;
  const auto syntax = workspace.As<ISQLSyntax5>();
  ASSERT_TRUE(syntax);
  BString literal;
  // A text that is no date is refused as a bad argument; the same call with a real date gives an
  // SQLite JULIANDAY expression.
  EXPECT_EQ(syntax->FormatVariantAsDatetime(Variant(u"not a date"), qeltSQLDatetimeDate, &literal),
            E_INVALIDARG);
  EXPECT_EQ(syntax->FormatVariantAsDatetime(Variant::Date(43831), qeltSQLDatetimeDate, &literal),
            S_OK);
  EXPECT_EQ(literal.View(), u"JULIANDAY('2020-01-01')");
  // Starts as true, so the false read below must have been written by the call.
  VARIANT_BOOL needed = VARIANT_TRUE;
  EXPECT_EQ(syntax->NeedCustomizedExtract(u"", &needed), E_INVALIDARG);
  EXPECT_EQ(syntax->NeedCustomizedExtract(u"YEAR", &needed), S_OK);
  EXPECT_EQ(needed, VARIANT_FALSE);
  EXPECT_EQ(syntax->BuildCustomizedExtract(u"YEAR", u"", &literal), E_INVALIDARG);
  EXPECT_EQ(syntax->BuildCustomizedExtract(u"YEAR", u"(d)", &literal), S_OK);
  // As no customised form is needed for YEAR, only the part's name comes back and the operand (d)
  // is not in it. An empty operand is refused all the same.
  EXPECT_EQ(literal.View(), u"YEAR");
}

}  // namespace
}  // namespace morvath
