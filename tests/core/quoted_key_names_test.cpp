// The queries on keys, global ids and extreme ids of tables whose columns must be quoted in SQL.
// Each finds the rows that its keys name, and no other.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/global_id_conversion.h"
#include "morvath/core/queries/related_queries.h"
#include "morvath/core/queries/table_probes.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/odd_names.h"
#include "support/relationship_class_double.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

/// Relates the key of the origin to the same-named key of the destination.
class OddKeys : public RelationshipClassDouble {
 public:
  HRESULT get_OriginPrimaryKey(BSTR* answer) override { return Answer(answer, key); }
  HRESULT get_OriginForeignKey(BSTR* answer) override { return Answer(answer, key); }
  HRESULT get_OriginClass(IObjectClass** answer) override { return Answer(answer, origin); }
  HRESULT get_DestinationClass(IObjectClass** answer) override {
    return Answer(answer, destination);
  }

  String key;
  ITablePtr origin, destination;
};

// A GUID in braces has 38 characters, and the terminating zero makes 39.
constexpr char kGuids[][39] = {"{6C1D2F66-1A52-4A0E-9B4C-0A4F3B2C1D01}",
                               "{6C1D2F66-1A52-4A0E-9B4C-0A4F3B2C1D02}",
                               "{6C1D2F66-1A52-4A0E-9B4C-0A4F3B2C1D03}"};

using Ids = std::vector<int64_t>;

// Resets the set first, as it may have been read before, and sorts the ids so that tests need not
// depend on the order in which the set yields them.
Ids Members(IFIDSet* ids) {
  Ids members;
  ids->Reset();
  int64_t id = 0;
  while (ids->Next(&id) == S_OK) members.push_back(id);
  std::ranges::sort(members);
  return members;
}

class QuotedKeyNames : public testing::TestWithParam<SchemaForm> {
 protected:
  QuotedKeyNames() : workspace_(GetParam()) {}

  /// Origin rows 1 to 3 keyed 'a', 'b', 'c' and holding a global id each; destination rows 5 to 8
  /// keyed 'a', 'b', 'b', 'x'.
  void Make(const OddNames& names) {
    // The table names use the plain label, so that the columns alone carry the odd names. The
    // label also keeps the tables of one round apart from those of the next, since all rounds of a
    // test share one workspace.
    const std::string roads = std::string("Roads_") + names.label;
    const std::string lanes = std::string("Lanes_") + names.label;
    const std::string columns =
        " (" + SqlName(names.id) + " INTEGER PRIMARY KEY, " + SqlName(names.column) + " TEXT)";
    workspace_.PlainSql("CREATE TABLE " + roads + columns + "; CREATE TABLE " + lanes + columns);
    // The single text column holds the global ids at first. The test that follows keys overwrites
    // them with letters.
    workspace_.PlainSql("INSERT INTO " + roads + " VALUES (1, '" + kGuids[0] + "'), (2, '" +
                        kGuids[1] + "'), (3, '" + kGuids[2] + "')");
    workspace_.PlainSql("INSERT INTO " + lanes + " VALUES (5, 'a'), (6, 'b'), (7, 'b'), (8, 'x')");
    roadsName_ = roads;
    roads_ = workspace_.OpenTable(FromUtf8(roads));
    lanes_ = workspace_.OpenTable(FromUtf8(lanes));
    ASSERT_TRUE(roads_ && lanes_);
  }

  TempWorkspace workspace_;
  std::string roadsName_;
  ITablePtr roads_, lanes_;
};

TEST_P(QuotedKeyNames, FindTheExtremeIds) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    // No row has the id 0, and the two answers differ, so each call must really write its result.
    int64_t oid = 0;
    EXPECT_OK(GetExtremeOID(roads_, true, &oid));
    EXPECT_EQ(oid, 3);
    EXPECT_OK(GetExtremeOID(roads_, false, &oid));
    EXPECT_EQ(oid, 1);
  }
}

TEST_P(QuotedKeyNames, TurnGlobalIdsIntoObjectIdsAndBack) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    auto guids = CreateObject<IGUIDSet>(kGUIDSetClass);
    // The ids go in as the third and then the first, leaving out the second, so a query that
    // ignored the set would also return row 2.
    for (const char* text : {kGuids[2], kGuids[0]}) {
      GUID guid;
      ASSERT_OK(QELT_CLSIDFromString(FromUtf8(text), &guid));
      guids->Add(guid);
    }
    // The lookup must give the same rows with bind off and on. Each pass gets a new result set;
    // otherwise the ids of the first would hide a second that finds nothing.
    for (const bool bind : {false, true}) {
      const IFIDSetPtr found = MakeFIDSet({});
      EXPECT_OK(QueryObjectIDsUsingGlobalIDs(roads_, nullptr, names.column, guids, found, bind, 1));
      EXPECT_EQ(Members(found), (Ids{1, 3}));
    }
    auto back = CreateObject<IGUIDSet>(kGUIDSetClass);
    // The way back starts from row 2, which the lookup above left out. The count shows that
    // nothing else came along, and the comparison below shows that it is the right id.
    ASSERT_OK(QueryGlobalIDsUsingObjectIDs(roads_, nullptr, names.column, MakeFIDSet({2}), back));
    int32_t count = 0;
    back->Count(&count);
    EXPECT_EQ(count, 1);
    GUID guid, second;
    ASSERT_OK(QELT_CLSIDFromString(FromUtf8(kGuids[1]), &second));
    // Reading starts at the first element only after a reset.
    back->Reset();
    ASSERT_EQ(back->Next(&guid), S_OK);
    EXPECT_TRUE(guid == second);
  }
}

TEST_P(QuotedKeyNames, FollowTheKeysEitherWay) {
  for (const OddNames& names : kOddNames) {
    SCOPED_TRACE(names.label);
    Make(names);
    // The letters come from the ids: 96 + 1 is 97, the code of a, so rows 1 to 3 get a, b and c in
    // place of their global ids.
    workspace_.PlainSql("UPDATE " + roadsName_ + " SET " + SqlName(names.column) + " = char(96 + " +
                        SqlName(names.id) + ")");
    const ComPtr<OddKeys> related = MakeObject<OddKeys>();
    related->key = names.column;
    related->origin = roads_;
    related->destination = lanes_;
    ICursorPtr cursor;
    // Origin rows 2 and 3 have the keys b and c. Two lanes, 6 and 7, hold b and none holds c, so
    // the expected ids are 6 and 7, while 5 (a) and 8 (x) stay out.
    ASSERT_OK(QueryRelatedUsingObjectIDs(related, MakeFIDSet({2, 3}), qeltRelRoleOrigin, nullptr,
                                         VARIANT_FALSE, &cursor));
    Ids seen;
    IRowPtr row;
    // The loop needs both conditions: a successful call that hands back no row must end it too,
    // before row is used.
    while (cursor->NextRow(&row) == S_OK && row) {
      int64_t oid = 0;
      row->get_OID(&oid);
      seen.push_back(oid);
    }
    std::ranges::sort(seen);
    EXPECT_EQ(seen, (Ids{6, 7}));

    // A range on the id, a list of keys and one key of the attachments.
    IQueryFilterPtr forRoads, forLanes;
    // The conditions narrow the lanes in turn. The range 6 to 8 leaves out 5, the list b and x
    // keeps 6, 7 and 8, and the single key b drops 8. The numbers 0, 1, 1 are field positions: the
    // id for the range, then the text column for both the list and the single key.
    ASSERT_OK(BuildQueryAttachmentsFilters(related, MakeFIDSet({2}), MakeStringArray(), {}, {},
                                           MakeStringArray(std::vector<TextView>{u"b", u"x"}), u"6",
                                           u"8", u"b", 0, 1, 1, &forRoads, &forLanes));
    ASSERT_OK(lanes_->Search(forLanes, VARIANT_FALSE, &cursor));
    // The list still holds the ids of the first query, which are the same ones expected here, so
    // they must go before reading on.
    seen.clear();
    while (cursor->NextRow(&row) == S_OK && row) {
      int64_t oid = 0;
      row->get_OID(&oid);
      seen.push_back(oid);
    }
    std::ranges::sort(seen);
    EXPECT_EQ(seen, (Ids{6, 7})) << TextOf(forLanes, &IQueryFilter::get_WhereClause);
  }
}

// Runs each test once for each schema form. The empty first argument leaves the instances without
// a prefix.
INSTANTIATE_TEST_SUITE_P(, QuotedKeyNames, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
