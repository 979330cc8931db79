// Reading the association table of a utility network into records, and the cursors on it.

#include "morvath/networks/associations/association_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "morvath/core/values/lists.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/guid_text.h"
#include "support/association_tables.h"

namespace morvath {
namespace {

using namespace UtilityNetworkAssociationsUtil;

// Checks how rows of an association table are found by query and turned into records. Rows go in
// through InsertAssociation under small numbers, which come back as the matching TestGuid values.
// The queries hand out cursors, and Pairs boils a cursor down to its from and to numbers by way of
// GetAssociationTableFields and GetAssociationRecord. Pairs reads the cursor to its end, so a
// cursor serves for one comparison. Tests on the fixture get a new workspace and table, so no rows
// carry over and object IDs start at 1.
constexpr auto kJunctionJunction = qeltUNATJunctionJunctionConnectivity;
constexpr auto kContainment = qeltUNATContainment;
constexpr auto kJunctionEdgeFrom = qeltUNATJunctionEdgeFromConnectivity;

/// The "from>to" of each row of the cursor, sorted.
std::set<std::pair<uint32_t, uint32_t>> Pairs(ICursor* cursor) {
  // A set drops repeats, so two rows with the same ends count as one and a comparison can't show
  // that a row came back twice.
  std::set<std::pair<uint32_t, uint32_t>> pairs;
  ITablePtr table;
  AssociationFieldMap fields;
  // The walk stops on a null cursor, on a return other than S_OK or on a null row. A fetch that
  // fails midway therefore looks like a shorter result, not an error.
  for (IRowPtr row; cursor && cursor->NextRow(&row) == S_OK && row;) {
    // The column positions are looked up once, from the table of the first row, and reused for the
    // rows after it. A cursor without rows never gets this far.
    if (fields.empty()) {
      row->get_Table(&table);
      fields = GetAssociationTableFields(table);
    }
    const AssociationRecord record = GetAssociationRecord(row, fields);
    pairs.emplace(record.fromFeature.globalID.Data1, record.toFeature.globalID.Data1);
  }
  return pairs;
}

// The table is made from the workspace in its initializer, so workspace must stay declared first;
// it is then also destroyed last.
class AssociationTable : public testing::Test {
 protected:
  TempWorkspace workspace;
  ITablePtr table = CreateAssociationTable(workspace);
};

TEST(AssociationInClause, WritesOneComparisonOrAList) {
  BString clause;
  // An empty list is answered with S_FALSE and empty text. S_FALSE is a success code, so a caller
  // that only tests for failure would go on with an empty clause.
  EXPECT_EQ(GetInClause(u"F", {}, &clause), S_FALSE);
  EXPECT_EQ(clause, u"");
  // The missing output is reported even though the list is empty too, so the pointer check wins
  // over the S_FALSE answer.
  EXPECT_EQ(GetInClause(u"F", {}, nullptr), E_POINTER);
  EXPECT_EQ(GetInClause(u"F", {TestGuid(1)}, &clause), S_OK);
  EXPECT_EQ(clause, u"F = '" + GuidToText(TestGuid(1)) + u"'");
  EXPECT_EQ(GetInClause(u"F", {TestGuid(1), TestGuid(2)}, &clause), S_OK);
  // Two or more values switch from "F = '...'" to an IN list, whose trailing space is part of the
  // expected text.
  EXPECT_EQ(clause,
            u"F IN ( '" + GuidToText(TestGuid(1)) + u"', '" + GuidToText(TestGuid(2)) + u"' ) ");
}

TEST(FeatureAssociations, OrderBySourceThenTerminalThenGuid) {
  const FeatureAssociation a(3, TestGuid(2), 0);
  const FeatureAssociation b(3, TestGuid(1), 1);
  const FeatureAssociation c(4, TestGuid(0), -1);
  const FeatureAssociation order;
  // GUID number 2 in a against 1 in b would put b first; terminal 0 before 1 decides instead. In
  // the next line source 3 before 4 outweighs terminal 1 against -1.
  EXPECT_TRUE(order(a, b));
  EXPECT_TRUE(order(b, c));
  // A strict order must not put a value before itself, or a map keyed by it would break.
  EXPECT_FALSE(order(a, a));
  EXPECT_EQ(a(), GuidToText(TestGuid(2)));
  EXPECT_NE(a, FeatureAssociation(3, TestGuid(2), 1));
  // FeatureAssociation is also its own comparator, hence the third template argument. The second
  // key equals a and overwrites its value; terminal 5 makes the third a new key, which leaves two.
  std::map<FeatureAssociation, int, FeatureAssociation> keys;
  keys[a] = 1;
  keys[FeatureAssociation(3, TestGuid(2), 0)] = 2;
  keys[FeatureAssociation(3, TestGuid(2), 5)] = 3;
  EXPECT_EQ(keys.size(), 2u);
}

TEST_F(AssociationTable, ReadsRowsIntoRecords) {
  // The from terminal and the content visibility are left out here, and are expected to read back
  // as 0 and true.
  const GUID id = InsertAssociation(table, {.type = kContainment,
                                            .from = 1,
                                            .to = 2,
                                            .fromSource = 3,
                                            .toSource = 4,
                                            .status = 6,
                                            .toTerminal = 2});
  ICursorPtr cursor;
  ASSERT_EQ(GetCursor(table, u"", &cursor), S_OK);
  AssociationFieldMap fields = GetAssociationTableFields(table);
  EXPECT_EQ(fields.size(), 13u);
  IRowPtr row;
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  const AssociationRecord record = GetAssociationRecord(row, fields);
  EXPECT_EQ(record.associationType, kContainment);
  EXPECT_EQ(record.globalID, id);
  EXPECT_EQ(record.fromFeature, FeatureAssociation(3, TestGuid(1), 0));
  EXPECT_EQ(record.toFeature, FeatureAssociation(4, TestGuid(2), 2));
  EXPECT_TRUE(record.isContentVisible);
  EXPECT_EQ(record.status, 6);
  EXPECT_EQ(record.objectID, 1);

  // The same row is read again through a set instead of a cursor. BuildAssociationsArray gets no
  // field map here, and a null set gives an empty array, not an error.
  const ISetPtr set = MakeSet(std::vector<IUnknownPtr>{row});
  const std::vector<AssociationRecord> records = BuildAssociationsArray(set);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].globalID, id);
  EXPECT_TRUE(BuildAssociationsArray(nullptr).empty());
}

TEST(AssociationTableOfAnEarlyGeneration, ReadsNoStatusAndRefusesTheFilter) {
  TempWorkspace workspace;
  const ITablePtr table = CreateAssociationTable(workspace, 3);
  InsertAssociation(table, {kJunctionJunction, 1, 2});
  ICursorPtr cursor;
  // The last argument asks for the status filter. This table has no STATUS column to filter on, so
  // the call is refused before a cursor is made.
  EXPECT_EQ(GetAssociationsTableCursor(table, TestGuid(1), false, &cursor, true), E_INVALIDARG);
  EXPECT_EQ(cursor, nullptr);
  ASSERT_EQ(GetAssociationsTableCursor(table, TestGuid(1), false, &cursor, false), S_OK);
  AssociationFieldMap fields = GetAssociationTableFields(table);
  // -1 stands for a column the table lacks, since 0 is a valid column position.
  // GetAssociationRecord then leaves the record's status at 0.
  EXPECT_EQ(fields[u"STATUS"], -1);
  IRowPtr row;
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  const AssociationRecord record = GetAssociationRecord(row, fields);
  EXPECT_EQ(record.status, 0);
  EXPECT_EQ(record.percentAlong, 0);
}

TEST_F(AssociationTable, FindsRowsByEitherSideTypeAndStatus) {
  // This row takes the default status and passes the filter, as does status 2 below. Statuses 1
  // and 3 are odd and are filtered out.
  InsertAssociation(table, {kContainment, 1, 2});
  InsertAssociation(table, {.type = kContainment, .from = 3, .to = 1, .status = 2});
  InsertAssociation(table, {.type = kContainment, .from = 1, .to = 4, .status = 1});
  InsertAssociation(table, {.type = kJunctionJunction, .from = 1, .to = 5, .status = 3});
  InsertAssociation(table, {kJunctionEdgeFrom, 6, 1});
  InsertAssociation(
      table,
      {.type = kContainment, .from = 1, .to = 7, .status = 65});  // above 63: passes the filter

  using Pairs = std::set<std::pair<uint32_t, uint32_t>>;
  // Takes the search arguments as they come, so one lambda reaches the different overloads with
  // the status filter on; searchAll does the same with it off. The local alias hides the function
  // Pairs, which is why it is called as morvath::Pairs.
  const auto search = [&](auto&&... arguments) {
    ICursorPtr cursor;
    EXPECT_EQ(GetAssociationsTableCursor(table, arguments..., &cursor, true), S_OK);
    return Pairs(morvath::Pairs(cursor));
  };
  const auto searchAll = [&](auto&&... arguments) {
    ICursorPtr cursor;
    EXPECT_EQ(GetAssociationsTableCursor(table, arguments..., &cursor, false), S_OK);
    return Pairs(morvath::Pairs(cursor));
  };
  // The flag false accepts the GUID at either end, which brings in 3>1; true, as in the next
  // search, accepts it at the from end only.
  EXPECT_EQ(search(TestGuid(1), false, kContainment), (Pairs{{1, 2}, {3, 1}, {1, 7}}));
  EXPECT_EQ(search(TestGuid(1), true, kContainment), (Pairs{{1, 2}, {1, 7}}));
  EXPECT_EQ(searchAll(TestGuid(1), true), (Pairs{{1, 2}, {1, 4}, {1, 5}, {1, 7}}));
  EXPECT_EQ(search(TestGuid(1), false), (Pairs{{1, 2}, {3, 1}, {6, 1}, {1, 7}}));
  // The row 1>4 also has a listed end, but its status 1 is odd and the filter drops it.
  EXPECT_EQ(search(std::vector<GUID>{TestGuid(2), TestGuid(4)}, kContainment), (Pairs{{1, 2}}));
  // One GUID with a list needs both ends to match: 1>2 ends in a listed GUID but does not start at
  // 3, so it stays out.
  EXPECT_EQ(search(TestGuid(3), std::vector<GUID>{TestGuid(1), TestGuid(2)}, kContainment),
            (Pairs{{3, 1}}));
  EXPECT_EQ(search(std::vector<GUID>{TestGuid(6), TestGuid(3)}), (Pairs{{3, 1}, {6, 1}}));
  // Two lists are joined by "or", unlike the GUID and list above: 3>1 matches by its from end
  // alone and 1>2 by its to end alone. An empty second list simply adds no rows.
  EXPECT_EQ(search(std::vector<GUID>{TestGuid(3)}, std::vector<GUID>{TestGuid(2)}, kContainment),
            (Pairs{{3, 1}, {1, 2}}));
  EXPECT_EQ(search(std::vector<GUID>{TestGuid(3)}, std::vector<GUID>{}, kContainment),
            (Pairs{{3, 1}}));
  ICursorPtr child;
  // The child search looks at the to end only, so the rows that start at 1 are left out, and 6>1
  // falls away by its type.
  ASSERT_EQ(GetAssociationsTableCursorForAChild(table, TestGuid(1), kContainment, &child, false),
            S_OK);
  EXPECT_EQ(Pairs(morvath::Pairs(child)), (Pairs{{3, 1}}));
}

TEST_F(AssociationTable, MatchesEndsByTerminalAndOnlyJunctionJunctionConnectivity) {
  InsertAssociation(
      table, {.type = kJunctionJunction, .from = 1, .to = 2, .fromSource = 3, .fromTerminal = 1});
  InsertAssociation(
      table, {.type = kJunctionJunction, .from = 3, .to = 1, .fromSource = 3, .toSource = 3});
  InsertAssociation(table, {.type = kJunctionEdgeFrom, .from = 1, .to = 4, .fromSource = 3});
  const auto connected = [&](int32_t terminal) {
    ICursorPtr cursor;
    EXPECT_EQ(
        GetConnectivityAssociationsTableCursor(table, {3, TestGuid(1), terminal}, &cursor, true),
        S_OK);
    return morvath::Pairs(cursor);
  };
  using Pairs = std::set<std::pair<uint32_t, uint32_t>>;
  // Terminal -1 matches any terminal. Otherwise the terminal is compared at the end where feature
  // 1 sits: 0 at the to end of 3>1, and 1 at the from end of 1>2.
  EXPECT_EQ(connected(-1), (Pairs{{1, 2}, {3, 1}}));
  EXPECT_EQ(connected(0), (Pairs{{3, 1}}));
  EXPECT_EQ(connected(1), (Pairs{{1, 2}}));

  const std::vector<AssociationRecord> records =
      BuildConnectivityAssociationsArray(table, {3, TestGuid(1), -1}, true);
  ASSERT_EQ(records.size(), 2u);
  for (const AssociationRecord& record : records) {
    // The feature asked for is always put on the from side. The row 3>1 is turned round for that,
    // and its record carries object ID -1 instead of the row's own.
    EXPECT_EQ(record.fromFeature.globalID, TestGuid(1));
    EXPECT_EQ(record.objectID, record.toFeature.globalID == TestGuid(2) ? 1 : -1);
  }
  ICursorPtr cursor;
  ASSERT_EQ(GetAssociationsTableCursor(table, FeatureAssociation(3, TestGuid(1), 1),
                                       kJunctionJunction, &cursor, true),
            S_OK);
  EXPECT_EQ(morvath::Pairs(cursor), (Pairs{{1, 2}}));
}

TEST_F(AssociationTable, RefusesWhatItCantAsk) {
  ICursorPtr cursor;
  EXPECT_EQ(GetAssociationsTableCursor(nullptr, TestGuid(1), false, &cursor, false), E_INVALIDARG);
  EXPECT_EQ(GetAssociationsTableCursor(table, GUID{}, false, &cursor, false), E_INVALIDARG);
  EXPECT_EQ(GetAssociationsTableCursor(table, TestGuid(1), false, nullptr, false), E_POINTER);
  EXPECT_EQ(GetConnectivityAssociationsTableCursor(table, {}, &cursor, false), E_INVALIDARG);
  // A list searched together with a type may hold at most 1000 GUIDs: 1001 are refused, and the
  // same list less one is accepted. Without a type the longer list passes.
  std::vector<GUID> many(1001);
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = TestGuid(i + 1);
  EXPECT_EQ(GetAssociationsTableCursor(table, many, kContainment, &cursor, false), E_INVALIDARG);
  EXPECT_EQ(GetAssociationsTableCursor(table, many, &cursor, false), S_OK)
      << "either side of a list of any length";
  many.pop_back();
  EXPECT_EQ(GetAssociationsTableCursor(table, many, kContainment, &cursor, false), S_OK);
  EXPECT_EQ(GetAssociationsTableCursor(table, std::vector<GUID>{}, kContainment, &cursor, false),
            E_INVALIDARG);
  EXPECT_EQ(GetAssociationsTableCursor(table, std::vector<GUID>{}, &cursor, false), E_INVALIDARG);
  EXPECT_EQ(GetCursor(nullptr, u"", &cursor), E_INVALIDARG);
  // Only failure is required here, not a certain code. Earlier searches succeeded into the same
  // cursor, so the null below shows that a failed call leaves no old result behind.
  EXPECT_EQ(GetCursor(table, u"NOSUCHFIELD = 1", &cursor) < 0, true);
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace
}  // namespace morvath
