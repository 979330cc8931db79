/*
 * Runs the queries that lead from rows to their related rows through a text key, on two small real
 * tables and a relationship that answers only for its keys and classes. The fixture fills the
 * tables with keys that include an apostrophe and a NULL, and its helpers turn cursors into lists
 * of ids. The tests cover both directions, a cursor that fails, and the filters for attachments.
 */
#include "morvath/core/queries/related_queries.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "support/errors.h"
#include "support/relationship_class_double.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

/// Relates "Code" of one table to "Parent" of another, and can do nothing else.
class KeysOnly : public RelationshipClassDouble {
 public:
  HRESULT get_OriginPrimaryKey(BSTR* key) override { return Answer(key, u"Code"); }
  HRESULT get_OriginForeignKey(BSTR* key) override { return Answer(key, u"Parent"); }
  HRESULT get_OriginClass(IObjectClass** answer) override { return Answer(answer, origin); }
  HRESULT get_DestinationClass(IObjectClass** answer) override {
    return Answer(answer, destination);
  }

  ITablePtr origin, destination;
};

using Ids = std::vector<int32_t>;

class RelatedQueries : public testing::Test {
 protected:
  RelatedQueries() {
    related_->origin = workspace_.CreateTable(
        u"Inns", {MakeOIDField(u"ID"), MakeField(u"Code", qeltFieldTypeString)});
    related_->destination = workspace_.CreateTable(
        u"Files",
        {MakeOIDField(u"ID"), MakeField(u"Parent", qeltFieldTypeString),
         MakeField(u"Size", qeltFieldTypeInteger), MakeField(u"Kind", qeltFieldTypeString)});
    // Files 1 and 3 belong to O'Hara, the first inn, and file 2 to Bell, the second. The doubled
    // apostrophes are SQL's way to write one inside a text. The third inn has no key at all.
    workspace_.PlainSql(
        "INSERT INTO Inns VALUES (1, 'O''Hara'), (2, 'Bell'), (3, NULL);"
        "INSERT INTO Files VALUES (1, 'O''Hara', 10, 'png'), (2, 'Bell', 20, 'it''s'), (3, "
        "'O''Hara', 30, 'pdf')");
  }

  // Takes the first column, which is the id in both tables, and keeps the order of the cursor, so
  // the expected lists depend on that order.
  static Ids IdsOf(ICursor* cursor) {
    Ids ids;
    for (const auto& row : ReadRows(cursor)) ids.push_back(row[0].AsInt32());
    return ids;
  }

  static Ids Search(ITable* table, IQueryFilter* filter) {
    ICursorPtr cursor;
    // An ASSERT would not compile here, since it returns without a value and this function must
    // give one.
    EXPECT_OK(table->Search(filter, VARIANT_TRUE, &cursor));
    return IdsOf(cursor);
  }

  HRESULT Query(std::initializer_list<int64_t> ids, qeltRelRole role) {
    return QueryRelatedUsingObjectIDs(related_, MakeFIDSet(ids), role, nullptr, VARIANT_FALSE,
                                      &cursor_);
  }

  // Members are destroyed in reverse, so the cursor and the tables are released before the
  // workspace they come from.
  TempWorkspace workspace_{SchemaForm::kNone};
  ComPtr<KeysOnly> related_ = MakeObject<KeysOnly>();
  ICursorPtr cursor_;
};

TEST_F(RelatedQueries, FollowTheKeysEitherWay) {
  ASSERT_OK(Query({1}, qeltRelRoleOrigin));
  EXPECT_EQ(IdsOf(cursor_), (Ids{1, 3}));
  // Files 1 and 3 share one key, yet the first inn comes back once.
  ASSERT_OK(Query({1, 2, 3}, qeltRelRoleDestination));
  EXPECT_EQ(IdsOf(cursor_), (Ids{1, 2}));
  // An id that no row has is not an error: the query succeeds with an empty cursor.
  ASSERT_OK(Query({99}, qeltRelRoleOrigin));
  EXPECT_EQ(IdsOf(cursor_), Ids{});
  // The key of this inn is NULL and cannot be read as text, so the query fails instead of
  // returning no rows.
  EXPECT_EQ(Query({3}, qeltRelRoleOrigin), DISP_E_TYPEMISMATCH);
}

TEST_F(RelatedQueries, AFailingCursorIsNoEndOfTheRows) {
  struct Failing : StubClass {
    using StubClass::StubClass;
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override {
      // The cursor has no rows and ends with E_ABORT. A query that took any result but S_OK for
      // the end would report success with nothing found.
      return Answer(cursor, MakeObject<ListCursor>(std::vector<IRowPtr>{}, E_ABORT));
    }
    using StubClass::Search;
  };
  related_->origin = MakeObject<Failing>(MakeFields({MakeField(u"Code", qeltFieldTypeString)}));
  EXPECT_EQ(Query({1}, qeltRelRoleOrigin), E_ABORT);
}

TEST_F(RelatedQueries, AttachmentFiltersCombineTheirConditions) {
  // The files have the sizes 10, 20 and 30. A maximum without a minimum has no effect, and the
  // texts -1 and 0 OR 1 = 1 leave the range open above. Pasted into the clause as it stands, the
  // latter would let in file 1 as well. A kind listed twice still gives its file once.
  const struct {
    TextView where, minimum, maximum, parent;
    std::vector<TextView> kinds;
    Ids files;
  } cases[] = {
      {{}, {}, u"15", {}, {}, {1, 2, 3}},
      {{}, u"15", u"25", {}, {}, {2}},
      {{}, u"15", u"-1", {}, {}, {2, 3}},
      {{}, u"15", u"0 OR 1 = 1", {}, {}, {2, 3}},
      {{}, {}, {}, {}, {u"it's", u"pdf", u"pdf"}, {2, 3}},
      {u"ID = 1 OR ID = 2", {}, {}, u"O'Hara", {}, {1}},
      {u"ID = 1 OR ID = 2", {}, {}, u"Bell", {}, {2}},  // each condition stands whole
  };
  IQueryFilterPtr inns, files;
  for (const auto& c : cases) {
    // The numbers 2, 3 and 1 are the positions of Size, Kind and Parent in Files. The id set names
    // the second inn, so the first filter finds that one whatever the conditions on the files are.
    ASSERT_OK(BuildQueryAttachmentsFilters(related_, MakeFIDSet({2}), MakeStringArray(), {},
                                           c.where, MakeStringArray(c.kinds), c.minimum, c.maximum,
                                           c.parent, 2, 3, 1, &inns, &files));
    EXPECT_EQ(Search(related_->origin, inns), Ids{2});
    // Each condition needs its own parentheses, because AND binds tighter than OR. Without them,
    // ID = 1 OR ID = 2 joined with the parent Bell would also let in file 1.
    EXPECT_EQ(Search(related_->destination, files), c.files)
        << TextOf(files, &IQueryFilter::get_WhereClause);
  }

  const IStringArrayPtr one = MakeStringArray(std::vector<TextView>{u"x"});
  EXPECT_EQ(BuildQueryAttachmentsFilters(related_, MakeFIDSet(), one, {}, {}, one, {}, {}, {}, 2, 3,
                                         -1, &inns, &files),
            kErrorTableNoGlobalIdField);
  // Both pointers held the last filters of the loop, so they must come back empty and not with an
  // earlier or half-made answer.
  EXPECT_FALSE(inns || files);
}

}  // namespace
}  // namespace morvath
