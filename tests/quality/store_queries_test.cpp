/*
 * Runs the SQL that VettorDataManagerRecord generates against a real SQLite store and compares the
 * object ids that come back with the rows planted to break a rule. Each test fills records by hand
 * with table names, domains, subtypes or relationship classes, asks for queries, and passes them
 * to Ids or Where, which read a cursor into a set. The queries are thus judged mainly by the rows
 * they find, not by their text. The fixture stages its tables anew for each test, but rows
 * inserted within a test change what its later expectations must list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "morvath/quality/store/local_store.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using Kind = VettorRelationshipRuleValidationErrorType;

/// A local store with staged tables whose names are keywords or hold "-", blanks and quotes, and
/// with planted bad rows.
class StoreQueries : public testing::Test {
 protected:
  StoreQueries() {
    // EXPECT is used because the ASSERT macros of GoogleTest return from the function and can't be
    // used in a constructor. A failing statement is printed and the next ones still run.
    EXPECT_OK(store_.OpenDatabase(folder_ / u"store.kiv"));
    // Each CREATE TABLE must come before the INSERT that fills it. The inserts name no columns, so
    // a column added to a table needs a value in every row here and in the inserts that the tests
    // add later.
    for (const char16_t* sql : {
             u"CREATE TABLE \"roads_main-st\" (objectid INTEGER PRIMARY KEY, GlobalID TEXT, "
             u"\"order\" INTEGER, \"kind's\" TEXT, \"height m\" REAL, \"group\" INTEGER)",
             u"INSERT INTO \"roads_main-st\" VALUES (1, 'g1', 1, 'a', 5, 1), (2, 'g2', 3, 'a', 5, "
             u"2),"
             u" (3, 'g3', 2, 'x', 5, 3), (4, 'g4', 1, 'O''Brien', 101, 1),"
             u" (5, 'g5', NULL, 'a', 100, NULL), (6, 'g6', 2, 'x', 0, 2)",
             u"CREATE TABLE \"owners-x\" (objectid INTEGER PRIMARY KEY, GlobalID TEXT, \"key\" "
             u"TEXT,"
             u" \"group\" INTEGER)",
             u"INSERT INTO \"owners-x\" VALUES (1, 'o1', 'k1', 1), (2, 'o2', 'k2', 1),"
             u" (3, 'o3', NULL, 1), (4, 'o4', 'k2', 3), (5, 'o5', 'k5', 1)",
             u"CREATE TABLE \"parcels main\" (objectid INTEGER PRIMARY KEY, GlobalID TEXT,"
             u" \"owner key\" TEXT, \"select\" INTEGER)",
             u"INSERT INTO \"parcels main\" VALUES (10, 'p10', 'k1', 1), (11, 'p11', 'k1', 1),"
             u" (12, 'p12', 'k9', 1), (13, 'p13', NULL, 1), (14, 'p14', 'k2', 2)",
         }) {
      EXPECT_OK(store_.ExecuteSQL(sql)) << ToUtf8(sql);
    }
  }

  /// The object ids of the rows of a query, from its column "objectid".
  std::set<int64_t> Ids(const String& sql) {
    std::shared_ptr<VettorSelectCursor> cursor;
    const HRESULT prepared = store_.Select(sql, cursor);
    EXPECT_OK(prepared) << ToUtf8(sql);
    std::set<int64_t> ids;
    // A helper that returns a value can't use ASSERT either, so a query that doesn't compile is
    // recorded as a failure and yields the empty set, without touching the cursor.
    if (FAILED(prepared)) return ids;
    std::vector<String> names;
    cursor->GetColumnNames(names);
    // The queries under test choose their own column lists, so the position of the id is looked up
    // by name, in any case, instead of being fixed.
    const auto column =
        std::find_if(names.begin(), names.end(),
                     [](const String& name) { return EqualsNoCase(name, u"objectid"); }) -
        names.begin();
    while (cursor->Next() == S_OK) {
      int64_t id = 0;
      cursor->GetInteger64(static_cast<int32_t>(column), &id);
      // The set drops order and repeats: a join that returns a row twice compares equal to one
      // that returns it once.
      ids.insert(id);
    }
    return ids;
  }
  // The table name goes into the statement as it is, so a name with "-" or a blank must arrive
  // already quoted. The clause must not be empty, or the statement would end in a bare WHERE; an
  // empty query is therefore compared as text.
  std::set<int64_t> Where(TextView table, const BString& clause) {
    return Ids(u"SELECT objectid FROM " + String(table) + u" WHERE " + String(clause.View()));
  }

  // Declared before store_, so that it exists when the constructor builds the database path and is
  // destroyed only after the store.
  TempFolder folder_;
  VettorSQLiteWrapper store_;
};

TEST_F(StoreQueries, DomainSubtypeAndDuplicateQueriesFindThePlantedRows) {
  VettorDataManagerRecord record;
  record.m_SQLiteTableName = u"roads_main-st";
  record.m_SubtypeFieldName = u"group";
  using Entry = VettorDataManagerRecord::FieldDomainEntry;
  // The outer key is the subtype, with -1 for a domain that holds whatever the subtype. The inner
  // key tells how the values are read: under 2 they are a list of allowed values, under 1 the
  // lower and upper bound of a range.
  record.m_DomainCache[u"order"] =
      Entry{qeltFieldTypeInteger, {{-1, {{2, {Variant(1), Variant(2)}}}}}};
  record.m_DomainCache[u"kind's"] =
      Entry{qeltFieldTypeString, {{-1, {{2, {Variant(u"a"), Variant(u"O'Brien")}}}}}};
  record.m_DomainCache[u"height m"] =
      Entry{qeltFieldTypeDouble, {{-1, {{1, {Variant(0.0), Variant(100.0)}}}}}};
  // The field "nowhere" has no entry in the domain cache, so it must add nothing to the query; a
  // condition on it would name a column that the table lacks.
  std::vector<String> fields{u"order", u"kind's", u"height m", u"nowhere"};
  const String table = u"\"roads_main-st\"";
  // Row 2 has order 3, rows 3 and 6 have kind x, and row 4 has height 101. Rows 5 and 6 show that
  // heights of exactly 100 and 0 pass, and row 4 isn't reported for O'Brien but for its height.
  // The NULL order of row 5 counts only when the flag is true, as in the next call.
  EXPECT_EQ(Where(table, record.GetDomainQuery(fields, false)), (std::set<int64_t>{2, 3, 4, 6}))
      << "a bound is valid, a quote is doubled";
  EXPECT_EQ(Where(table, record.GetDomainQuery(fields, true)), (std::set<int64_t>{2, 3, 4, 5, 6}));
  std::vector<String> none{u"ORDER"};
  EXPECT_EQ(record.GetDomainQuery(none, true), u"") << "names are looked up in lower case";

  // Per subtype: group 1 allows order 1 only, group 2 order 2 and 3.
  record.m_DomainCache[u"order"] =
      Entry{qeltFieldTypeInteger, {{1, {{2, {Variant(1)}}}}, {2, {{2, {Variant(2), Variant(3)}}}}}};
  std::vector<String> order{u"order"};
  // Rows 1 and 4 of group 1 have order 1, and rows 2 and 6 of group 2 have orders 3 and 2, so all
  // keep to their domains. Row 3 is of group 3, which has no domain, and is left alone.
  EXPECT_EQ(Where(table, record.GetDomainQuery(order, false)), (std::set<int64_t>{}));
  // Now group 1 allows order 2 only, which turns rows 1 and 4 into errors while group 2 stays as
  // it was.
  record.m_DomainCache[u"order"].domainsBySubtype[1][2] = {Variant(2)};
  EXPECT_EQ(Where(table, record.GetDomainQuery(order, false)), (std::set<int64_t>{1, 4}));

  // Fractions are written as the very numbers that the store holds: a third at the bound of its
  // domain is within it.
  ASSERT_OK(store_.ExecuteSQL(u"CREATE TABLE shares (objectid INTEGER PRIMARY KEY, share REAL)"));
  ASSERT_OK(store_.ExecuteSQL(u"INSERT INTO shares VALUES (1, 1.0 / 3), (2, 0.34), (3, 0.0)"));
  VettorDataManagerRecord shares;
  shares.m_DomainCache[u"share"] =
      Entry{qeltFieldTypeDouble, {{-1, {{1, {Variant(0.0), Variant(1.0 / 3)}}}}}};
  std::vector<String> share{u"share"};
  EXPECT_EQ(Where(u"shares", shares.GetDomainQuery(share, false)), (std::set<int64_t>{2}));
  // The same third as a listed value: row 1 must equal it to the last bit to stay out of the
  // result. A bound written with fewer digits would report it, as 0.333 differs from 1.0 / 3.
  shares.m_DomainCache[u"share"] = Entry{qeltFieldTypeDouble, {{-1, {{2, {Variant(1.0 / 3)}}}}}};
  EXPECT_EQ(Where(u"shares", shares.GetDomainQuery(share, false)), (std::set<int64_t>{2, 3}));

  record.m_SubtypeCache = {{1, u"One"}, {2, u"Two"}};
  // Group 3 of row 3 isn't in the subtype cache. Row 5 has no group at all, which counts only with
  // the flag set.
  EXPECT_EQ(Where(table, record.GetSubtypeQuery(false)), (std::set<int64_t>{3}));
  EXPECT_EQ(Where(table, record.GetSubtypeQuery(true)), (std::set<int64_t>{3, 5}));

  // The value a stands in rows 1, 2 and 5 and x in rows 3 and 6; O'Brien of row 4 occurs once. The
  // first holder of a value is reported along with the later ones.
  EXPECT_EQ(Where(table, BString(record.GetDuplicateValueQuery(u"kind's"))),
            (std::set<int64_t>{1, 2, 3, 5, 6}))
      << "every row whose value another row has";
}

TEST_F(StoreQueries, RelationshipQueriesFindThePlantedRowsAtEitherEnd) {
  VettorRelationshipClassInfo holdings;
  holdings.OriginClassName = u"Owners";
  holdings.DestinationClassName = u"Parcels";
  holdings.OriginPrimaryKey = u"key";
  // The origin's foreign key is a column of the destination table: "owner key" in the parcels
  // refers to "key" in the owners.
  holdings.OriginForeignKey = u"owner key";
  holdings.Cardinality = qeltRelCardinalityOneToMany;
  holdings.OriginHasSubtype = true;
  holdings.OriginSubtypeFieldName = u"group";
  holdings.DestinationHasSubtype = true;
  holdings.DestinationSubtypeFieldName = u"select";
  // An owner of group 1 may hold one parcel of kind 1, and none of another kind.
  VettorRelationshipRuleInfo rule;
  rule.OriginSubtype = 1;
  rule.DestinationSubtype = 1;
  // A limit of -1 means that there is none, so the owners' end gets no query for too few parcels.
  // The origin minimum of 1 below does give the parcels' end such a query.
  rule.DestinationMinimumCardinality = -1;
  rule.DestinationMaximumCardinality = 1;
  rule.OriginMinimumCardinality = 1;
  rule.OriginMaximumCardinality = 1;
  holdings.Rules = {rule};

  auto owners = std::make_shared<VettorDataManagerRecord>();
  owners->m_SQLiteTableName = u"owners-x";
  owners->m_GlobalIDFieldName = u"GlobalID";
  auto parcels = std::make_shared<VettorDataManagerRecord>();
  parcels->m_SQLiteTableName = u"parcels main";
  parcels->m_GlobalIDFieldName = u"GlobalID";
  const std::map<String, std::shared_ptr<VettorDataManagerRecord>> records{{u"Owners", owners},
                                                                           {u"Parcels", parcels}};
  // The role says which end the record stands for. Each cache entry is a copy, so the same info is
  // stored once per end with the role switched in between; the copy made for "Plain" below
  // inherits the destination role.
  holdings.Role = qeltRelRoleOrigin;
  owners->m_RelationshipClassCache[u"Holdings"] = holdings;
  holdings.Role = qeltRelRoleDestination;
  parcels->m_RelationshipClassCache[u"Holdings"] = holdings;
  // A class without rules, of which only the keys are checked.
  VettorRelationshipClassInfo plain = holdings;
  plain.Rules.clear();
  parcels->m_RelationshipClassCache[u"Plain"] = plain;

  const auto run = [&](VettorDataManagerRecord& record, TextView name) {
    std::map<Kind, std::set<int64_t>> found;
    const auto result =
        record.GetRelationshipQueryExpression(BString(name), true, true, true, true, records);
    EXPECT_EQ(result.size(), 1u);
    // A kind enters the map as soon as a query for it exists, even if the query finds no rows. An
    // empty set in an expectation thus means "asked, nothing found", and a missing kind means that
    // no query was made.
    for (const auto& [kind, query] : result.at(String(name))) found[kind] = Ids(query);
    return found;
  };
  // Owner 3 has no key and so is an orphan too; the k5 of owner 5 is in no parcel. Owner 1 holds
  // parcels 10 and 11, two where the rule permits one. Owners 2 and 4 share k2 and so parcel 14 of
  // kind 2, which no rule allows for either.
  EXPECT_EQ(run(*owners, u"Holdings"),
            (std::map<Kind, std::set<int64_t>>{{Kind::OriginKeyNull, {3}},
                                               {Kind::OriginKeyOrphan, {3, 5}},
                                               {Kind::DestinationTooManyOnCardinality, {1}},
                                               {Kind::OriginSubtypeNoRelatedOnRules, {2, 4}},
                                               {Kind::DestinationTooManyKeysOnRules, {1}}}));
  // Parcel 12 refers to k9, which no owner has, and parcel 13 to nothing. Parcel 14 has the two
  // owners 2 and 4. Parcels 12 and 13 have no owner at all, yet don't show up under the minimum of
  // 1: they are found by the orphan query.
  EXPECT_EQ(run(*parcels, u"Holdings"),
            (std::map<Kind, std::set<int64_t>>{{Kind::DestinationKeyNull, {13}},
                                               {Kind::DestinationKeyOrphan, {12, 13}},
                                               {Kind::OriginTooManyOnCardinality, {14}},
                                               {Kind::DestinationSubtypeNoRelatedOnRules, {14}},
                                               {Kind::OriginTooManyKeysOnRules, {}},
                                               {Kind::OriginTooLessKeysOnRules, {}}}));
  // Each part of a key-count query names the limit of the rule that it tests.
  const auto tagged = owners->GetRelationshipQueryExpression(BString(u"Holdings"), false, false,
                                                             false, true, records);
  for (const auto& [kind, query] : tagged.at(u"Holdings")) {
    if (kind != Kind::DestinationTooManyKeysOnRules) continue;
    std::shared_ptr<VettorSelectCursor> cursor;
    ASSERT_OK(store_.Select(query, cursor)) << ToUtf8(query);
    ASSERT_EQ(cursor->Next(), S_OK);
    std::vector<String> names;
    cursor->GetColumnNames(names);
    ASSERT_EQ(names.size(), 4u);
    // The limit comes fourth, after three other columns, and here carries the destination maximum
    // of 1 from the rule.
    EXPECT_EQ(names[3], kVettorRelationshipLimitColumn);
    int32_t limit = 0;
    EXPECT_OK(cursor->GetInteger(3, &limit));
    EXPECT_EQ(limit, 1);
  }
  const auto keysOnly = run(*parcels, u"Plain");
  EXPECT_FALSE(keysOnly.contains(Kind::DestinationSubtypeNoRelatedOnRules))
      << "without rules no subtype is allowed, so none is checked";
  EXPECT_EQ(keysOnly.at(Kind::DestinationKeyOrphan), (std::set<int64_t>{12, 13}));
  EXPECT_EQ(run(*parcels, u"holdings"), run(*parcels, u"Holdings"))
      << "a rule may spell the class in another case";
  // An unknown class still gives one entry under the name asked for, holding no queries; otherwise
  // the lookup in run would throw.
  EXPECT_TRUE(run(*parcels, u"Leases").empty()) << "a class the dataset takes no part in";

  // Two owners of one key: the parcel that refers to them has two owners where the rule permits
  // one. Each parcel is counted on its own, so the two parcels of k1 stay within the rule; and the
  // rule is one for parcels of kind 1, so a parcel of kind 2 with the same two owners keeps to it.
  ASSERT_OK(
      store_.ExecuteSQL(u"INSERT INTO \"owners-x\" VALUES (6, 'o6', 'k6', 1), (7, 'o7', 'k6', 1)"));
  ASSERT_OK(store_.ExecuteSQL(
      u"INSERT INTO \"parcels main\" VALUES (15, 'p15', 'k6', 1), (16, 'p16', 'k6', 2)"));
  const auto shared = run(*parcels, u"Holdings");
  EXPECT_EQ(shared.at(Kind::OriginTooManyKeysOnRules), (std::set<int64_t>{15}));
  EXPECT_EQ(shared.at(Kind::OriginTooManyOnCardinality), (std::set<int64_t>{14, 15, 16}))
      << "each parcel whose key two owners hold, also when another parcel has that key";
  EXPECT_EQ(run(*owners, u"Holdings").at(Kind::DestinationTooManyOnCardinality),
            (std::set<int64_t>{1, 6, 7}))
      << "each owner of more than one parcel, also when another owner has its key";

  // The parcels are left out of the records, so the table to join for the other end can't be
  // found.
  const std::map<String, std::shared_ptr<VettorDataManagerRecord>> partial{{u"Owners", owners}};
  EXPECT_TRUE(
      owners->GetRelationshipQueryExpression(BString(u"Holdings"), true, true, true, true, partial)
          .at(u"Holdings")
          .empty())
      << "a class whose other end is not staged gives no queries";
}

TEST_F(StoreQueries, ManyToManyQueriesFollowTheRelationshipTable) {
  for (const char16_t* sql : {
           u"CREATE TABLE clubs (objectid INTEGER PRIMARY KEY, GlobalID TEXT, \"club id\" TEXT,"
           u" kind INTEGER)",
           u"INSERT INTO clubs VALUES (20, 'c20', 'c1', 1), (21, 'c21', 'c2', 1),"
           u" (22, 'c22', 'c3', 2), (23, 'c23', NULL, 1), (24, 'c24', 'c4', 1)",
           u"CREATE TABLE \"member ship\" (objectid INTEGER PRIMARY KEY, \"owner key\" TEXT,"
           u" \"club key\" TEXT)",
           u"INSERT INTO \"member ship\" VALUES (1, 'k1', 'c1'), (2, 'k1', 'c2'), (3, 'k1', 'c3'),"
           u" (4, 'k5', 'c9'), (5, 'k2', 'c2'), (6, 'k9', 'c4')",
       }) {
    ASSERT_OK(store_.ExecuteSQL(sql)) << ToUtf8(sql);
  }
  VettorRelationshipClassInfo membership;
  membership.OriginClassName = u"Owners";
  membership.DestinationClassName = u"Clubs";
  membership.OriginPrimaryKey = u"key";
  membership.OriginForeignKey = u"owner key";
  // Here each end has a primary key of its own, and both foreign keys are columns of the
  // relationship table "member ship", which joins the two.
  membership.DestinationPrimaryKey = u"club id";
  membership.DestinationForeignKey = u"club key";
  membership.Cardinality = qeltRelCardinalityManyToMany;
  membership.OriginHasSubtype = true;
  membership.OriginSubtypeFieldName = u"group";
  membership.DestinationHasSubtype = true;
  membership.DestinationSubtypeFieldName = u"kind";
  // An owner of group 1 may belong to one club of kind 1, and such a club may have one such owner.
  VettorRelationshipRuleInfo rule;
  rule.OriginSubtype = 1;
  rule.DestinationSubtype = 1;
  rule.OriginMinimumCardinality = -1;
  rule.OriginMaximumCardinality = 1;
  rule.DestinationMinimumCardinality = -1;
  rule.DestinationMaximumCardinality = 1;
  membership.Rules = {rule};

  auto owners = std::make_shared<VettorDataManagerRecord>();
  owners->m_SQLiteTableName = u"owners-x";
  owners->m_GlobalIDFieldName = u"GlobalID";
  auto clubs = std::make_shared<VettorDataManagerRecord>();
  clubs->m_SQLiteTableName = u"clubs";
  clubs->m_GlobalIDFieldName = u"GlobalID";
  auto links = std::make_shared<VettorDataManagerRecord>();
  links->m_SQLiteTableName = u"member ship";
  auto parcels = std::make_shared<VettorDataManagerRecord>();
  parcels->m_SQLiteTableName = u"parcels main";
  // The relationship table is passed under the name of the relationship class, next to the
  // datasets of its two ends.
  const std::map<String, std::shared_ptr<VettorDataManagerRecord>> records{
      {u"Owners", owners}, {u"Clubs", clubs}, {u"Membership", links}, {u"Parcels", parcels}};
  membership.Role = qeltRelRoleOrigin;
  owners->m_RelationshipClassCache[u"Membership"] = membership;
  // The owners take part in a second class with rules, whose queries are made first on the same
  // record: each class's queries still join the tables of that class.
  VettorRelationshipClassInfo holdings = membership;
  holdings.DestinationClassName = u"Parcels";
  // In a one-to-many class the parcels carry "owner key" themselves, so the destination keys are
  // cleared. The origin keys copied from the membership fit both classes.
  holdings.DestinationPrimaryKey.clear();
  holdings.DestinationForeignKey.clear();
  holdings.DestinationSubtypeFieldName = u"select";
  holdings.Cardinality = qeltRelCardinalityOneToMany;
  owners->m_RelationshipClassCache[u"Holdings"] = holdings;
  const auto first =
      owners->GetRelationshipQueryExpression(BString(u"Holdings"), true, true, true, true, records);
  // The assertion makes sure that the first class really produced queries, without which the order
  // of the calls would test nothing.
  ASSERT_FALSE(first.at(u"Holdings").empty());
  membership.Role = qeltRelRoleDestination;
  clubs->m_RelationshipClassCache[u"Membership"] = membership;

  const auto run = [&](VettorDataManagerRecord& record) {
    std::map<Kind, std::set<int64_t>> found;
    const auto result = record.GetRelationshipQueryExpression(BString(u"Membership"), true, true,
                                                              true, true, records);
    for (const auto& [kind, query] : result.at(u"Membership")) found[kind] = Ids(query);
    return found;
  };
  // Owner 1 is in clubs c1 and c2 of kind 1 and in c3 of kind 2; owner 4 of group 3 is in c2.
  EXPECT_EQ(run(*owners), (std::map<Kind, std::set<int64_t>>{
                              {Kind::OriginKeyNull, {3}},
                              {Kind::OriginKeyOrphan, {3}},
                              {Kind::OriginSubtypeNoRelatedOnRules, {1, 4}},
                              {Kind::DestinationTooManyKeysOnRules, {1}},
                          }));
  // Club c2 has owners 1 and 2 of group 1 and owner 4 of group 3; c4 is listed for an owner
  // that does not exist, so it relates to nothing but is no orphan of the relationship table.
  EXPECT_EQ(run(*clubs), (std::map<Kind, std::set<int64_t>>{
                             {Kind::DestinationKeyNull, {23}},
                             {Kind::DestinationKeyOrphan, {23}},
                             {Kind::DestinationSubtypeNoRelatedOnRules, {21, 22}},
                             {Kind::OriginTooManyKeysOnRules, {21}},
                         }));
}

}  // namespace
}  // namespace morvath
