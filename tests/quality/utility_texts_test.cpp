/*
 * Pins the exact results of small helpers that the quality code uses for evaluation goals, message
 * templates, name lists, SQLite texts, common fields, domain fields and line networks. Most tests
 * call a helper on literals and compare the whole result, so a change in case, order or spacing
 * shows at once. The domain test alone builds a temporary workspace, because domains and subtypes
 * have to live on a real table. The messages looked up by id are registered during static
 * initialization, ahead of the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "morvath/core/fields/field_makers.h"
#include "morvath/linearref/definition/lrs_network.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/quality/utilities/common_fields.h"
#include "morvath/quality/utilities/evaluation_goals.h"
#include "morvath/quality/utilities/local_store_text.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/text_helpers.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace VettorUtilities;

// A phrase matches only letter for letter: a capital or a trailing blank yields -1, the code for
// no goal. The codes are those that ValueMeetsEvaluationGoal takes in the next test.
TEST(EvaluationGoals, PhrasesNameTheirCodesExactly) {
  EXPECT_EQ(GetEvaluationGoalFromString(u"is between (excluding bounds)"), 7);
  EXPECT_EQ(GetEvaluationGoalFromString(u"is not between (including bounds)"), 8);
  EXPECT_EQ(GetEvaluationGoalFromString(u"is less than"), 0);
  EXPECT_EQ(GetEvaluationGoalFromString(u"Is less than"), -1);
  EXPECT_EQ(GetEvaluationGoalFromString(u"is less than "), -1);
}

TEST(EvaluationGoals, ToleranceWidensEveryGoalButNotEqual) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first limit serves the goals with one limit, the second and third are the lower and upper
  // bound of the between goals. With tolerance 0.5, "less than 10" becomes value < 10.5, so 10.4
  // meets it and 10.5 does not. "Not equal" narrows instead: 10.5 still counts as equal to 10 and
  // 10.6 is the first case to differ. Unknown codes and a value that is not a number meet nothing.
  const double limits[] = {10, 2, 8};
  const struct {
    double value;
    int32_t code;
    double tolerance;
    bool meets;
  } cases[] = {
      {10.4, 0, 0.5, true},  {10.5, 0, 0.5, false}, {10.5, 1, 0.5, true}, {9.6, 2, 0.5, true},
      {9.5, 2, 0.5, false},  {9.5, 3, 0.5, true},   {10.5, 4, 0.5, true}, {10.6, 4, 0.5, false},
      {10.5, 5, 0.5, false}, {10.6, 5, 0.5, true},  {1.5, 6, 0.5, true},  {8.5, 6, 0.5, true},
      {1.5, 7, 0.5, false},  {1.6, 7, 0.5, true},   {2.4, 8, 0.5, true},  {2.5, 8, 0.5, false},
      {2.5, 9, 0.5, true},   {7.5, 9, 0.5, true},   {5, 9, 0.5, false},   {5, 10, 0, false},
      {5, -1, 0, false},     {nan, 0, 0, false},    {nan, 5, 0, false},   {nan, 8, 0, false},
  };
  for (const auto& [value, code, tolerance, meets] : cases) {
    EXPECT_EQ(ValueMeetsEvaluationGoal(value, limits, code, tolerance), meets)
        << value << " code " << code;
  }
  // For "not between", 1 lies below the lower bound 2, which is enough although the upper bound is
  // not a number. Goal 0 reads the first limit, and a comparison with NaN is false.
  const double open[] = {nan, 2, nan};
  EXPECT_TRUE(ValueMeetsEvaluationGoal(1, open, 8, 0)) << "the other alternative still holds";
  EXPECT_FALSE(ValueMeetsEvaluationGoal(1, open, 0, 0));
}

constexpr Message kTestMessages[] = {
    {990001, u"Attribute value(s) match query (%0)."},
    {990002, u"Invalid Subtype value:%0"},
};
const bool kRegistered = RegisterMessages(kTestMessages);

// Returns the filled text and reports the mismatch flag through the reference. The flag starts as
// true, so a call that forgets to clear it shows up as a mismatch. The function returns a value,
// so it has to use EXPECT_OK, as ASSERT macros need a void function.
String Filled(TextView messageTemplate, std::map<int32_t, BString> values, bool& mismatch) {
  BString text;
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_OK(FormatIndexedMessage(messageTemplate, std::move(values), &text, &flag));
  mismatch = flag == VARIANT_TRUE;
  return String(text);
}

TEST(IndexedMessages, FillNumberedPlaceholdersAndTellMismatches) {
  bool mismatch = false;
  EXPECT_EQ(Filled(u"Invalid Subtype value:%0", {{0, BString(u"<null>")}}, mismatch),
            u"Invalid Subtype value:Null");
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(Filled(u"Invalid Subtype value:%0", {}, mismatch), u"Invalid Subtype value:%0");
  EXPECT_TRUE(mismatch);
  EXPECT_EQ(Filled(u"Route %0", {{0, BString(u"R1")}, {1, BString(u"x")}}, mismatch), u"Route R1");
  EXPECT_TRUE(mismatch) << "one % for two values";
  // Values are given for 0 and 2 only. Index 1 has none and reads Null, while %2 stays as it is
  // although a value was passed for it, so indexes should run from 0 without gaps.
  EXPECT_EQ(Filled(u"%0 %1 %2", {{0, BString(u"a")}, {2, BString(u"c")}}, mismatch), u"a Null %2");
  EXPECT_TRUE(mismatch);
  EXPECT_EQ(Filled(u"%0 and %0", {{0, BString(u"%0")}}, mismatch), u"%0 and %0")
      << "a value is not searched again";
}

TEST(IndexedMessages, RegisteredTextsAreFoundById) {
  BString text;
  EXPECT_OK(LoadStringResource(990001, &text));
  EXPECT_EQ(text.View(), u"Attribute value(s) match query (%0).");
  // An id that nobody registered is no failure: the call succeeds and empties the text left from
  // the call before. Callers have to test the text, not the result.
  EXPECT_OK(LoadStringResource(990099, &text));
  EXPECT_TRUE(text.empty());
  VARIANT_BOOL mismatch = VARIANT_TRUE;
  EXPECT_OK(FormatIndexedMessage(990001, {{0, BString(u"Height > 3")}}, &text, &mismatch));
  EXPECT_EQ(text.View(), u"Attribute value(s) match query (Height > 3).");
  EXPECT_EQ(mismatch, VARIANT_FALSE);
}

// Blanks around a name go, the empty entry after a trailing comma is dropped, and the rest is
// upper-cased and sorted. Two lists that differ only in order, case or spacing therefore compare
// equal as texts.
TEST(NameLists, NormalizeToOneSortedUpperCaseText) {
  EXPECT_EQ(NormalizeDelimitedList(u"b,A,c"), u"A,B,C");
  EXPECT_EQ(NormalizeDelimitedList(u"C, a ,B,"), u"A,B,C");
  EXPECT_EQ(NormalizeDelimitedList(u""), u"");
  EXPECT_TRUE(ContainsNoCase(u"Routes", u"OUT"));
  EXPECT_TRUE(ContainsNoCase(u"Routes", u""));
  EXPECT_TRUE(EqualsNoCase(u"GLOBALID", u"GlobalID"));
  String name(u"Parcel");
  ToUpper(name);
  EXPECT_EQ(name, u"PARCEL");
}

TEST(LocalStoreText, TypesNamesAndDates) {
  EXPECT_EQ(GetSQLiteTypeName(qeltFieldTypeSmallInteger), u"SMALLINT");
  EXPECT_EQ(GetSQLiteTypeName(qeltFieldTypeOID), u"INTEGER");
  EXPECT_EQ(GetSQLiteTypeName(qeltFieldTypeDate), u"TEXT");
  EXPECT_EQ(GetSQLiteTypeName(qeltFieldTypeGlobalID), u"VARCHAR");
  EXPECT_EQ(GetSQLiteTypeName(qeltFieldTypeXML), u"MEDIUMTEXT");
  EXPECT_EQ(GetSQLiteTypeName(qeltFieldTypeBigInteger), u"");

  BString local;
  // The dot becomes an underscore and the blank a hyphen, which leaves one name without a
  // qualifier.
  EXPECT_OK(MakeLocalTableName(u"owner.Parcel Lines", &local));
  EXPECT_EQ(local.View(), u"owner_Parcel-Lines");
  EXPECT_EQ(MakeLocalTableName(u"", &local), E_INVALIDARG);
  EXPECT_EQ(MakeLocalTableName(u"a", nullptr), E_POINTER);

  SYSTEMTIME fields{.wYear = 2021, .wMonth = 3, .wDay = 1, .wHour = 13, .wMinute = 4, .wSecond = 5};
  DATE date = 0;
  ASSERT_TRUE(JoinDate(fields, &date));
  EXPECT_EQ(DateVariantToSqliteDateString(Variant::Date(date)), u"2021-03-01 13:04:05");
  // The fraction is written only when there is one: the same time gives "13:04:05" with 0
  // milliseconds and "13:04:05.007" with 7.
  fields.wMilliseconds = 7;
  ASSERT_TRUE(JoinDate(fields, &date));
  EXPECT_EQ(DateToSqliteDateString(date), u"2021-03-01 13:04:05.007");
  EXPECT_EQ(GetSqlOperatorString(7), u"");
  EXPECT_EQ(GetSqlOperatorString(3), u"<=");
}

TEST(CommonFields, PairTheNamesThatBothListsHold) {
  std::vector<String> primary{u"NAME", u"Id", u"Shape"};
  std::vector<String> secondary{u"name", u"ID", u"Owner"};
  std::vector<VettorAttributeComparisonHelper> helpers;
  // Both calls append one helper to the same vector. NAME meets name and Id meets ID without
  // regard to case, and the pairs come out in lower case and sorted, id before name. Shape and
  // Owner have no partner and drop out.
  AppendToAttributeComparisonHelperCollection(u"P", primary, u"S", secondary, helpers);
  GetCommonFieldNames(u"P", u"a", primary, u"S", u"b", secondary, helpers);
  const VettorAttributeComparisonHelper::FieldPairs shared{{u"id", u"id"}, {u"name", u"name"}};
  ASSERT_EQ(helpers.size(), 2u);
  EXPECT_EQ(helpers[0], VettorAttributeComparisonHelper(u"P", u"S", shared));
  EXPECT_EQ(helpers[1], VettorAttributeComparisonHelper(u"P", u"a", u"S", u"b", shared));
  EXPECT_EQ(helpers[1].secondaryTable, u"S") << "the alias follows its table in the arguments";

  std::vector<String> first{u"B", u"a"}, second{u"a", u"c"};
  VettorCommonFieldsMap map;
  AppendToCommonFieldsMap(u"key", first, u"text", second, map);
  EXPECT_EQ(map[u"key"].first, u"text");
  EXPECT_EQ(map[u"key"].second, (VettorAttributeComparisonHelper::FieldPairs{{u"a", u"a"}}));
  // By code unit B (66) precedes a (97); a sort that ignores case would put a first.
  EXPECT_EQ(first, (std::vector<String>{u"B", u"a"})) << "sorted by code unit";
}

TEST(CommonFields, DomainFieldsOnceEachFromTheFieldOrItsSubtypes) {
  TempWorkspace workspace;
  const IWorkspaceDomainsPtr domains(workspace.Get());
  int32_t id = -1;
  ASSERT_OK(domains->AddDomain(MakeRangeDomain(u"Heights", 0, 100), &id));
  IDomainPtr heights;
  ASSERT_OK(domains->get_DomainByName(u"Heights", &heights));
  const ITablePtr owners = workspace.CreateTable(
      u"Owners",
      {MakeOIDField(u"OBJECTID"), MakeField(u"KIND", qeltFieldTypeInteger),
       MakeField(u"Height", qeltFieldTypeInteger), MakeField(u"Depth", qeltFieldTypeInteger),
       MakeField(u"Plain", qeltFieldTypeInteger)},
      kObjectClass);
  ASSERT_OK(IClassSchemaEditPtr(owners)->AlterDomain(u"Height", heights));
  const ISubtypesPtr subtypes(owners);
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(subtypes->AddSubtype(1, u"Steel"));
  ASSERT_OK(subtypes->AddSubtype(2, u"Wood"));
  // Depth has its domain only through the subtypes, and through two of them, so a walk over the
  // subtypes meets it twice. The list passed in below already holds "depth" too, yet the result
  // must name it once.
  ASSERT_OK(subtypes->putref_Domain(1, u"Depth", heights));
  ASSERT_OK(subtypes->putref_Domain(2, u"Depth", heights));

  std::vector<String> names{u"depth"};
  ASSERT_OK(GetDomainFieldNames(owners, names));
  EXPECT_EQ(names, (std::vector<String>{u"depth", u"height"}));
  EXPECT_EQ(GetDomainFieldNames(nullptr, names), E_INVALIDARG);
}

// Line id and line order are both required. Beyond them either a line name is set, or the route
// name is empty and at least two route fields compose the id: two parts pass, one part fails, and
// two parts beside a route name fail as well.
TEST(LrsNetwork, IsALineNetworkWithLineIdOrderAndANameOrAComposedRouteId) {
  using VettorLocationReferencing::VettorLrsNetwork;
  using VettorLocationReferencing::VettorLrsNetworkFieldName;
  const auto network = [](TextView lineId, TextView lineName, TextView lineOrder,
                          TextView routeName, size_t parts) {
    auto made = std::make_unique<VettorLrsNetwork>();
    made->LineIdFieldName = lineId;
    made->LineNameFieldName = lineName;
    made->LineOrderFieldName = lineOrder;
    made->RouteNameFieldName = routeName;
    for (size_t i = 0; i < parts; ++i) {
      made->RouteFieldNames.push_back(std::make_unique<VettorLrsNetworkFieldName>());
    }
    return made;
  };
  EXPECT_TRUE(network(u"LineId", u"LineName", u"LineOrder", u"RouteName", 0)->IsLineNetwork());
  EXPECT_TRUE(network(u"LineId", u"", u"LineOrder", u"", 2)->IsLineNetwork());
  EXPECT_FALSE(network(u"LineId", u"", u"LineOrder", u"", 1)->IsLineNetwork());
  EXPECT_FALSE(network(u"LineId", u"", u"LineOrder", u"RouteName", 2)->IsLineNetwork());
  EXPECT_FALSE(network(u"LineId", u"LineName", u"", u"", 2)->IsLineNetwork());
  EXPECT_FALSE(network(u"", u"LineName", u"LineOrder", u"", 2)->IsLineNetwork());
  EXPECT_EQ(VettorLrsNetwork().UnitsOfMeasure, 5);
}

}  // namespace
}  // namespace morvath
