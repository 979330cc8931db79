/*
 * Checks how StatisticsSession chooses where statistics run and what it sends there, with stub
 * tables and databases that control each answer. A table reaches the session with its workspace
 * attached; GetStatisticsSupport picks a route from both, and QueryStatistics then takes the
 * table's own result or runs a query definition. The stubs keep the requests and filters they
 * receive in public fields, which the tests read after the call, so most cases build new objects.
 * Where real rows matter, a TempWorkspace holds them and the stub merely points to it. The last
 * tests compare the SQL text written for different databases and the JSON of a REST request.
 */
#include <gtest/gtest.h>

#include <optional>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "support/geometries.h"
#include "support/mock_workspace.h"
#include "support/record_sets.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A table whose storage computes statistics itself, and keeps what it was asked.
class StatisticsTable : public Implements<StubClass, ITableStatistics> {
 public:
  StatisticsTable() : Implements(MakeFields({MakeOIDField(u"OBJECTID")})) {}

  // Kind 0 gets `capability`; another kind fails outright, so a caller that passes the wrong kind
  // can't mistake the result for support.
  HRESULT CanComputeStatistics(int32_t kind) override { return kind == 0 ? capability : E_FAIL; }
  HRESULT QueryStatistics(IStatisticsRequestDescription* request, IQueryFilter*,
                          IRecordSet** recordSet) override {
    // The request is kept so that the test can read back what the session put into it once the
    // query has returned.
    asked = request;
    *recordSet = answer.Detach();
    // Detach has handed the reference in `answer` to the caller and left the field null. A second
    // query on the same table would therefore succeed with a null record set.
    return S_OK;
  }

  // S_OK means that the table computes statistics and S_FALSE that it doesn't. The test switches
  // it halfway to see both answers from one table.
  HRESULT capability = S_OK;
  IStatisticsRequestDescriptionPtr asked;
  // One row whose values have nothing to do with the request. They needn't fit, because the test
  // compares the record set's identity and not its contents.
  IRecordSetPtr answer = MakeRecords(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"n", qeltFieldTypeInteger)}), {{1, 3}});
};

TEST(StatisticsService, AnswersWhatTheTableComputesItself) {
  const auto table = MakeObject<StatisticsTable>();
  EXPECT_EQ(StatisticsSession::GetStatisticsSupport(table, StatisticsQueryAttribute),
            StatisticsSupportQueryClass);
  StatisticsRequest request;
  // The first part fills in each member, the second just a field and a type, so that the JSON
  // below shows what happens to a missing output name.
  request.parts = {{u"Pop", kStatisticSum, u"total", 0.5, u"DESC"}, {u"Pop", kStatisticVar}};
  request.groupByFields = u"Zone";
  request.distinctValues = true;
  // Taken before the query, which empties `table->answer`. Reading the field afterwards would
  // compare the result with null.
  const IRecordSetPtr expected = table->answer;
  IRecordSetPtr records;
  ASSERT_EQ(StatisticsSession().QueryStatistics(table, request, nullptr, nullptr, &records), S_OK);
  // Pointer equality: the session must pass on the table's own record set, not a copy or a
  // recomputed one.
  EXPECT_EQ(records, expected);

  const IJSONArrayPtr json = StatisticsSession::ToRESTOutStatistics(
      ObjectOf(table->asked, &IStatisticsRequestDescription::get_Statistics));
  // The 0.5 and DESC of the sum don't appear in the text, and the second part, which has no output
  // name, lacks that key altogether. Key order counts too, since whole strings are compared.
  EXPECT_EQ(
      TextOf(json, &IJSONArray::ToJSONString),
      u"[{\"onStatisticField\":\"Pop\",\"outStatisticFieldName\":\"total\","
      u"\"statisticType\":\"sum\"},{\"onStatisticField\":\"Pop\",\"statisticType\":\"var\"}]");
  EXPECT_EQ(TextOf(table->asked, &IStatisticsRequestDescription::get_GroupByFields), u"Zone");
  // Starts as false so that the check below can pass only if the getter has written true.
  VARIANT_BOOL distinct = VARIANT_FALSE;
  table->asked->get_DistinctValues(&distinct);
  EXPECT_EQ(distinct, VARIANT_TRUE);

  // Computing plain statistics doesn't extend to analytic ones: the same table that has just
  // answered a sum yields E_NOTIMPL for a rank.
  AnalyticRequest analytic;
  analytic.parts = {{u"", kStatisticRank}};
  EXPECT_EQ(StatisticsSession().QueryAnalytic(table, analytic, request, nullptr, nullptr, &records),
            E_NOTIMPL);
  // S_FALSE is a success code in COM, so a support check that used SUCCEEDED alone would still
  // report support here.
  table->capability = S_FALSE;
  EXPECT_EQ(StatisticsSession::GetStatisticsSupport(table, StatisticsQueryAttribute),
            StatisticsSupportNone);
}

/// A table whose statistics run as query definitions of its workspace.
class BranchTable : public Implements<StubClass, IBranchTable> {
 public:
  explicit BranchTable(IWorkspace* owner)
      : Implements(
            MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)})) {
    // `workspace` is inherited, so it can't stand in the initializer list and is set in the body.
    // The session reaches the database through it.
    workspace = owner;
  }

  // The tests expect a table that says yes here to have its statistics run as query definitions.
  HRESULT get_IsBranchVersioned(VARIANT_BOOL* value) override { return Answer(value, true); }
};

TEST(StatisticsQueryDefinitions, RunTheStatisticsInTheWorkspace) {
  TempWorkspace workspace;
  const ITablePtr things = workspace.CreateTable(
      u"Things", {MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)});
  // The rows go into the real table Things, not into the stub that the session is given. The sums
  // below match these rows, which shows that the query ran in the workspace.
  for (const int32_t pop : {10, 20, 30}) InsertRow(things, {{u"Pop", pop}});
  const auto table = MakeObject<BranchTable>(workspace.Get());
  ASSERT_EQ(StatisticsSession::GetStatisticsSupport(table, StatisticsQueryAttribute),
            StatisticsSupportQueryDef);

  // A query that fails is recorded with EXPECT, since the fatal ASSERT macros can't be used in a
  // lambda that returns a value. The caller then gets empty rows, and its own comparison fails as
  // well.
  const auto rowsOf = [&](const StatisticsRequest& request, TextView where) {
    IRecordSetPtr records;
    // Accepts each column name, so that permissions play no part in the results.
    const StatisticsValidator any = [](const char16_t*) { return true; };
    EXPECT_EQ(
        StatisticsSession().QueryStatistics(table, request, MakeQueryFilter(where), any, &records),
        S_OK);
    ICursorPtr cursor;
    if (records) records->get_Cursor(VARIANT_FALSE, &cursor);
    return cursor ? ReadRows(cursor) : ValueRows();
  };
  StatisticsRequest request;
  request.parts = {{u"Pop", kStatisticSum, u"total"}, {u"Pop", kStatisticCount, u"n"}};
  // `Pop > 10` leaves 20 and 30: the sum is 50 and the count 2, both as 32-bit integers.
  EXPECT_EQ(rowsOf(request, u"Pop > 10"), (ValueRows{{int32_t{50}, int32_t{2}}}));
  // Exceeding the limit is answered by one row holding 1 or 0, not by the presence of a row. Over
  // 25 there is the 30, so 1; over 35 there is nothing, and a row with 0 still comes back.
  request.parts = {{u"Pop", kStatisticExceedsLimit, u"exceeds"}};
  EXPECT_EQ(rowsOf(request, u"Pop > 25"), (ValueRows{{int32_t{1}}}));
  EXPECT_EQ(rowsOf(request, u"Pop > 35"), (ValueRows{{int32_t{0}}}));

  IRecordSetPtr records;
  // The request is the one that has just run, now with neither filter nor validator, and it is
  // refused. The table that computes its own statistics accepted null for both.
  EXPECT_EQ(StatisticsSession().QueryStatistics(table, request, nullptr, nullptr, &records),
            E_FAIL);
}

/// A selection that the database holds, to which its query definitions refer by a text.
class HeldSelection : public Implements<ISelectionSet, ISelectionText> {
 public:
  // Names rows 1 and 3, whatever was asked to be selected. In Things these are the populations 10
  // and 30, on which the expected totals below rest.
  HRESULT get_SelectionText(BSTR* text) override { return Answer(text, u"OBJECTID IN (1, 3)"); }

  // From here on each method refuses. A session that counted the selection or listed its ids
  // instead of using the text would get an error, not a plausible result.
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_Target(ITable**) override { return E_NOTIMPL; }
  HRESULT MakePermanent() override { return E_NOTIMPL; }
  HRESULT get_Count(int64_t*) override { return E_NOTIMPL; }
  HRESULT Add(int64_t) override { return E_NOTIMPL; }
  HRESULT AddList(int64_t, const int64_t*) override { return E_NOTIMPL; }
  HRESULT RemoveList(int64_t, const int64_t*) override { return E_NOTIMPL; }
  HRESULT Combine(ISelectionSet*, qeltSetOperation, ISelectionSet**) override { return E_NOTIMPL; }
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT Select(IQueryFilter*, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                 ISelectionSet**) override {
    return E_NOTIMPL;
  }
  HRESULT Refresh() override { return E_NOTIMPL; }
  HRESULT get_IDs(IEnumIDs**) override { return E_NOTIMPL; }
};

/// Features whose statistics run as query definitions, and whose database holds their selections.
class HeldFeatures : public Implements<StubClass, IBranchTable> {
 public:
  explicit HeldFeatures(IWorkspace* owner)
      : Implements(MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger),
                               MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)})) {
    workspace = owner;
  }

  HRESULT get_IsBranchVersioned(VARIANT_BOOL* value) override { return Answer(value, true); }
  // Keeps the filter and returns a new held selection without looking at the geometry. The box in
  // the tests thus has no influence on which rows are chosen; the selection's text decides.
  HRESULT Select(IQueryFilter* filter, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                 ISelectionSet** selection) override {
    selectedBy = filter;
    return Answer(selection, MakeObject<HeldSelection>());
  }
  // Reports the number set by the test and notes the filter. The number needn't match any rows,
  // which lets a test tell this count from one made by a query.
  HRESULT FeatureCount(IQueryFilter* filter, int64_t* count) override {
    countedBy = filter;
    return Answer(count, featureCount);
  }

  // Both stay null until the matching method is called, so null also means that the session didn't
  // call it.
  IQueryFilterPtr selectedBy, countedBy;
  int64_t featureCount = 0;
};

/// A query definition of a real workspace that also takes a held selection, as a condition.
class SelectionQueryDef : public Implements<IQueryDef, IQueryDefSelection> {
 public:
  // Wraps the workspace's own query definition, which knows nothing of held selections. Tables and
  // subfields go straight through; the condition is held back until Evaluate.
  explicit SelectionQueryDef(IQueryDef* inner) : inner_(inner) {}

  HRESULT get_Tables(BSTR* tables) override { return inner_->get_Tables(tables); }
  HRESULT put_Tables(TextView tables) override { return inner_->put_Tables(tables); }
  HRESULT get_SubFields(BSTR* subFields) override { return inner_->get_SubFields(subFields); }
  HRESULT put_SubFields(TextView subFields) override { return inner_->put_SubFields(subFields); }
  // Returns the clause as it was put, without the selection, because the two are joined only when
  // the query runs.
  HRESULT get_WhereClause(BSTR* where) override { return Answer(where, where_); }
  HRESULT put_WhereClause(TextView where) override {
    where_ = where;
    return S_OK;
  }
  HRESULT put_SelectionText(TextView text) override {
    selection_ = text;
    return S_OK;
  }
  HRESULT Evaluate(ICursor** cursor) override {
    // With `Pop > 10` and `OBJECTID IN (1, 3)` this gives `(Pop > 10) AND (OBJECTID IN (1, 3))`.
    // If either is empty, plain concatenation yields the other without a dangling AND, and two
    // empty texts give no condition. The parentheses keep an OR inside the clause from escaping
    // the AND.
    const String where = where_.empty() || selection_.empty()
                             ? where_ + selection_
                             : u"(" + where_ + u") AND (" + selection_ + u")";
    // The joined text goes to the inner query alone. `where_` and `selection_` stay as they were,
    // so evaluating twice doesn't add the selection twice.
    RETURN_IF_FAILED(inner_->put_WhereClause(where));
    return inner_->Evaluate(cursor);
  }

 private:
  const IQueryDefPtr inner_;
  String where_, selection_;
};

/// A database whose query definitions run in `workspace`, which holds the rows of Things (10, 20
/// and 30), and take held selections.
ComPtr<testing::NiceMock<MockWorkspace>> MakeSelectionDatabase(TempWorkspace& workspace) {
  const ITablePtr things = workspace.CreateTable(
      u"Things", {MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)});
  // The order matters: the held selection names rows by id, and ids 1 and 3 have to fall on 10 and
  // 30.
  for (const int32_t pop : {10, 20, 30}) InsertRow(things, {{u"Pop", pop}});
  const auto database = MakeObject<testing::NiceMock<MockWorkspace>>();
  // Function names come from the parser's own table, so the SQL that the session writes is made of
  // names that the workspace's parser knows.
  ON_CALL(*database, GetFunctionName).WillByDefault([](qeltSQLFunctionName function, BSTR* name) {
    String text;
    SqlParse::GetFunctionName(function, text);
    return Answer(name, text);
  });
  // Captures `workspace` by reference, so it must outlive the database. The tests keep to this by
  // declaring the workspace first, which destroys it last.
  ON_CALL(*database, CreateQueryDef).WillByDefault([&workspace](IQueryDef** query) {
    IQueryDefPtr inner;
    // A failure to create the inner query is returned as it is, before anything is wrapped around
    // a null pointer.
    RETURN_IF_FAILED(workspace.Features()->CreateQueryDef(&inner));
    return Answer(query, MakeObject<SelectionQueryDef>(inner));
  });
  return database;
}

TEST(StatisticsQueryDefinitions, TakeTheSpatialSelectionThatTheDatabaseHolds) {
  TempWorkspace workspace;
  const auto database = MakeSelectionDatabase(workspace);

  StatisticsRequest request;
  request.parts = {{u"Pop", kStatisticSum, u"total"}};
  const StatisticsValidator any = [](const char16_t*) { return true; };
  // The selection holds 10 and 30. Without a clause both count, which makes 40; `Pop > 10` drops
  // the 10 and leaves 30. A total of 50 would mean that the selection was ignored.
  const struct {
    const char16_t* where;
    int32_t total;
  } cases[] = {{u"", 10 + 30}, {u"Pop > 10", 30}};
  for (const auto& [where, total] : cases) {
    // New features for each case, so that `selectedBy` can't be left over from the case before.
    const auto features = MakeObject<HeldFeatures>(database);
    const ISpatialFilterPtr filter =
        MakeSpatialFilter(MakeBox({0, 0, 1, 1}, nullptr), qeltSpatialRelIntersects, where);
    IRecordSetPtr records;
    ASSERT_EQ(StatisticsSession().QueryStatistics(features, request, filter, any, &records), S_OK)
        << ToUtf8(where);
    ICursorPtr cursor;
    ASSERT_EQ(records->get_Cursor(VARIANT_FALSE, &cursor), S_OK);
    EXPECT_EQ(ReadRows(cursor), (ValueRows{{total}})) << ToUtf8(where);
    // Only the spatial condition selects.
    EXPECT_EQ(TextOf(features->selectedBy, &IQueryFilter::get_WhereClause), u"");
  }

  // A query definition that can't take the selection can't answer.
  IRecordSetPtr records;
  // These features belong to the plain workspace, whose query definitions come without the
  // SelectionQueryDef wrapper and so offer no way to put the selection's text.
  EXPECT_EQ(StatisticsSession().QueryStatistics(MakeObject<HeldFeatures>(workspace.Get()), request,
                                                MakeSpatialFilter(MakeBox({0, 0, 1, 1}, nullptr)),
                                                any, &records),
            E_UNEXPECTED);
}

TEST(StatisticsQueryDefinitions, CountTheFeaturesOfASpatialFilterWithTheFeatureClass) {
  TempWorkspace workspace;
  const auto database = MakeSelectionDatabase(workspace);
  StatisticsRequest request;
  request.parts = {{u"Pop", kStatisticCount, u"n"}};
  const StatisticsValidator any = [](const char16_t*) { return true; };
  // A count that fits comes back as a 32-bit integer, a larger one as 64-bit: 3,000,000,000 is
  // beyond 2,147,483,647. In the last case the selection's 10 and 30 meet `Pop > 10`, and just the
  // 30 remains, hence 1.
  const struct {
    int64_t featureCount;
    const char16_t* where;
    Variant count;
    bool counted;
  } cases[] = {
      {7, u"", Variant(int32_t{7}), true},
      {3'000'000'000, u"", Variant(int64_t{3'000'000'000}), true},
      // A where clause is no business of the feature class's count: the query counts the rows
      // of the selection, 1 and 3, that it holds.
      {7, u"Pop > 10", Variant(int32_t{1}), false},
  };
  for (const auto& test : cases) {
    const auto features = MakeObject<HeldFeatures>(database);
    // Things has three rows, so 7 or three billion can come only from FeatureCount. The result
    // itself shows which way the session counted.
    features->featureCount = test.featureCount;
    const ISpatialFilterPtr filter =
        MakeSpatialFilter(MakeBox({0, 0, 1, 1}, nullptr), qeltSpatialRelIntersects, test.where);
    IRecordSetPtr records;
    ASSERT_EQ(StatisticsSession().QueryStatistics(features, request, filter, any, &records), S_OK);
    IFieldsPtr fields;
    // The output name must hold on the short way too, where the number comes from the feature
    // class and not from a column named in SQL.
    ASSERT_EQ(records->get_Fields(&fields), S_OK);
    IFieldPtr field;
    ASSERT_EQ(fields->get_Field(0, &field), S_OK);
    EXPECT_EQ(TextOf(field, &IField::get_Name), u"n");
    ICursorPtr cursor;
    ASSERT_EQ(records->get_Cursor(VARIANT_FALSE, &cursor), S_OK);
    EXPECT_EQ(ReadRows(cursor), (ValueRows{{test.count}})) << ToUtf8(test.where);
    // Confirms the route and not just the number: with a where clause, FeatureCount mustn't be
    // called at all.
    EXPECT_EQ(features->countedBy != nullptr, test.counted);
    if (test.counted) {
      EXPECT_EQ(TextOf(features->countedBy, &IQueryFilter::get_WhereClause), u"");
    }
  }
}

/// Features whose search breaks after the first one.
class BrokenFeatures : public StubClass {
 public:
  BrokenFeatures()
      : StubClass(MakeFields({MakeOIDField(u"OBJECTID"),
                              MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)})) {}

  using StubClass::Search;
  // Search itself succeeds. The cursor gives one row and then an error code where the end of the
  // rows would be, so the caller meets the failure while it is reading. The using-declaration
  // above keeps the inherited overloads of Search from being hidden by this one.
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor** cursor) override {
    // As a connection that breaks would.
    return Answer(cursor, MakeObject<ListCursor>(std::vector<IRowPtr>{Fetch(1)},
                                                 kErrorCursorInvalidOperation));
  }
};

TEST(StatisticsQueryDefinitions, KeepTheWhereClauseWhenTheSpatialSearchBreaks) {
  const auto features = MakeObject<BrokenFeatures>();
  // The clause is both input and output. It would normally be joined with the ids found, so a
  // search that stops halfway must not leave a condition with part of them.
  BString where(u"Pop > 10");
  // The cursor's own error has to come out unchanged, and not be taken for the end of the rows.
  EXPECT_EQ(
      BuildObjectIdWhereClause(MakeSpatialFilter(MakeBox({0, 0, 1, 1}, nullptr)), features, where),
      kErrorCursorInvalidOperation);
  EXPECT_EQ(where.View(), u"Pop > 10");
}

/// An enterprise database whose query classes may or may not apply spatial filters themselves, and
/// which may ask for statistics as query definitions.
class QueryClassDatabase : public Implements<StubWorkspace, IQueryClassWorkspace,
                                             IEnterpriseWorkspaceImpl, IWorkspaceEdit> {
 public:
  HRESULT GetQueryDescription(TextView, IUnknown**) override { return E_NOTIMPL; }
  HRESULT CheckDatasetName(TextView, IUnknown*, BSTR*) override { return E_NOTIMPL; }
  HRESULT OpenQueryClass(TextView, IUnknown*, ITable**) override { return E_NOTIMPL; }
  HRESULT GetColumns(TextView, IStringArray**, IStringArray**, IVariantArray**, ILongArray**,
                     ILongArray**, ILongArray**) override {
    return E_NOTIMPL;
  }
  HRESULT get_IsAdministrator(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsBarredFromFeatureDatasets(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetQueryVersion(TextView) override { return E_NOTIMPL; }
  HRESULT GetServerRelease(int32_t*, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  // Three states: yes, no, and, while `filtersShapes` is unset, an error as from a database that
  // can't tell.
  HRESULT get_QueryClassesFilterShapes(VARIANT_BOOL* filters) override {
    return filtersShapes ? Answer(filters, *filtersShapes) : E_NOTIMPL;
  }
  // Unlike the shape question, this one has an answer in each state, and it is no unless a test
  // asks for query definitions.
  HRESULT get_RunsStatisticsAsQueryDefinitions(VARIANT_BOOL* queryDefinitions) override {
    return Answer(queryDefinitions, asksForQueryDefinitions);
  }

  HRESULT StartEditing(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopEditing(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT IsBeingEdited(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT StartEditOperation() override { return E_NOTIMPL; }
  HRESULT StopEditOperation() override { return E_NOTIMPL; }
  HRESULT AbortEditOperation() override { return E_NOTIMPL; }
  HRESULT HasUndos(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT UndoEditOperation() override { return E_NOTIMPL; }
  HRESULT HasRedos(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RedoEditOperation() override { return E_NOTIMPL; }
  HRESULT EnableUndoRedo() override { return E_NOTIMPL; }
  HRESULT DisableUndoRedo() override { return E_NOTIMPL; }
  HRESULT HasEdits(VARIANT_BOOL*) override { return E_NOTIMPL; }

  std::optional<bool> filtersShapes;
  bool asksForQueryDefinitions = false;
};

/// A table of the database that tells its storage code, when it has one.
class StoredTable : public Implements<StubClass, ITableStorageCode> {
 public:
  // An empty `code` makes a table that implements the interface but fails when asked for its
  // storage code.
  StoredTable(IWorkspace* owner, std::optional<int32_t> code)
      : Implements(MakeFields({MakeOIDField(u"OBJECTID")})), code_(code) {
    workspace = owner;
  }

  HRESULT get_StorageCode(int32_t* code) override { return code_ ? Answer(code, *code_) : E_FAIL; }

 private:
  std::optional<int32_t> code_;
};

TEST(StatisticsSupport, RunsAsQueryDefinitionsWhereTheStorageAsksForThem) {
  // The fifth row, code 3 with a spatial query and no shape filtering, gives query definitions.
  // Changing one input turns it to a query class: another code (5 or none), an attribute query, or
  // shape filtering that is supported or unread. Code 0 gives query definitions even with shape
  // filtering, and a database that asks for them gets them whatever the code in these rows.
  const struct {
    std::optional<int32_t> code;
    StatisticsQueryType type;
    std::optional<bool> filtersShapes;
    bool asksForQueryDefinitions;
    StatisticsSupportLevel expected;
  } cases[] = {
      {std::nullopt, StatisticsQuerySpatial, false, false, StatisticsSupportQueryClass},
      {std::nullopt, StatisticsQueryAttribute, true, true, StatisticsSupportQueryDef},
      {0, StatisticsQueryAttribute, true, false, StatisticsSupportQueryDef},
      {0, StatisticsQuerySpatial, true, false, StatisticsSupportQueryDef},
      {3, StatisticsQuerySpatial, false, false, StatisticsSupportQueryDef},
      {3, StatisticsQuerySpatial, true, false, StatisticsSupportQueryClass},
      {3, StatisticsQuerySpatial, true, true, StatisticsSupportQueryDef},
      {3, StatisticsQuerySpatial, std::nullopt, false, StatisticsSupportQueryClass},  // unread
      {3, StatisticsQueryAttribute, false, false, StatisticsSupportQueryClass},
      {5, StatisticsQuerySpatial, false, false, StatisticsSupportQueryClass},
  };
  for (const auto& test : cases) {
    const auto database = MakeObject<QueryClassDatabase>();
    database->filtersShapes = test.filtersShapes;
    database->asksForQueryDefinitions = test.asksForQueryDefinitions;
    const auto table = MakeObject<StoredTable>(database, test.code);
    // A table without a code is printed as -1 when a case fails, which keeps it apart from code 0.
    EXPECT_EQ(StatisticsSession::GetStatisticsSupport(table, test.type), test.expected)
        << test.code.value_or(-1) << " " << test.type;
  }
}

/// An Oracle database, whose functions have the parser's names.
class OracleWorkspace : public Implements<MockWorkspace, IDatabaseConnectionInfo> {
 public:
  // The mock's answers are set up here, so a test needs nothing more than the flag.
  explicit OracleWorkspace(bool percentilesNeedOver) {
    ON_CALL(*this, GetFunctionName).WillByDefault([](qeltSQLFunctionName function, BSTR* name) {
      String text;
      SqlParse::GetFunctionName(function, text);
      return Answer(name, text);
    });
    // The flag is captured by value because the lambda runs long after the constructor's parameter
    // is gone. A question other than the one on percentiles gets a plain no with S_OK, not an
    // error.
    ON_CALL(*this, GetSQLInfo)
        .WillByDefault([percentilesNeedOver](qeltSQLInfo info, VARIANT* answer) {
          const bool yes = info == qeltSQLInfoNeedsOverForPercentile && percentilesNeedOver;
          answer->vt = VT_BOOL;
          answer->boolVal = yes ? VARIANT_TRUE : VARIANT_FALSE;
          return S_OK;
        });
  }

  HRESULT get_ConnectedDatabase(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ConnectionDBMS(int32_t* code) override { return Answer(code, kDbmsCodeOracle); }
};

/// What the session writes for `request` on a table of zones and their population in `database`.
struct StatisticsSql {
  // Starts as a failure, so that a result that was not filled in can't pass for success.
  HRESULT result = E_FAIL;
  String selectList, groupBy;
};
StatisticsSql WriteStatisticsSql(IWorkspace* database, const StatisticsRequest& request) {
  const auto table = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Zone", qeltFieldTypeString),
                  MakeField(u"Pop", qeltFieldTypeInteger)}));
  // The session isn't given the database directly. It learns the dialect from the table's
  // workspace, so this has to be set before the SQL is built.
  table->workspace = database;
  StatisticsSql sql;
  String having, orderBy, outputName;
  KivCoreUtil::StringMap referenced;
  bool countOnly = false, exceedsLimit = false;
  // Validation is switched off, which is why a null validator will do here and why column names
  // come out in parentheses, as in `SUM((Pop))`. The other outputs are required by the call but
  // not compared.
  sql.result = StatisticsSession(false).BuildStatisticsSQL(table, request, nullptr, sql.selectList,
                                                           sql.groupBy, having, orderBy, referenced,
                                                           countOnly, exceedsLimit, outputName);
  return sql;
}

TEST(StatisticsSql, IsWrittenForAnOracleDatabase) {
  // Leaves the output name empty so that the generated names show. The 0.5 and ASC given to
  // statistics that aren't percentiles must leave no trace in the SQL.
  const auto part = [](TextView field, int32_t type) {
    return StatisticsRequestPart{String(field), type, {}, 0.5, u"ASC"};
  };
  // The group column precedes the statistics in the select list. In the last case the database
  // wants windows for percentiles, but a lone minimum has no percentile beside it and stays a
  // plain aggregate.
  const struct {
    bool percentilesNeedOver;
    std::vector<StatisticsRequestPart> parts;
    const char16_t* groupBy;
    const char16_t* selectList;
    const char16_t* groupByClause;
  } cases[] = {
      {false,
       {part(u"Pop", kStatisticCount)},
       u"",
       u"CAST(COUNT(*) AS INTEGER) AS COUNT_EXPR0",
       u""},
      {false,
       {part(u"Pop", kStatisticSum)},
       u"Zone",
       u"(Zone), SUM((Pop)) AS SUM_EXPR0",
       u"GROUP BY  (Zone)"},
      {true, {part(u"Pop", kStatisticMin)}, u"", u"MIN((Pop)) AS MIN_EXPR0", u""},
  };
  for (const auto& test : cases) {
    StatisticsRequest request;
    request.parts = test.parts;
    request.groupByFields = test.groupBy;
    const StatisticsSql sql = WriteStatisticsSql(
        MakeObject<testing::NiceMock<OracleWorkspace>>(test.percentilesNeedOver), request);
    ASSERT_EQ(sql.result, S_OK);
    EXPECT_EQ(ToUtf8(sql.selectList), ToUtf8(test.selectList));
    EXPECT_EQ(ToUtf8(sql.groupBy), ToUtf8(test.groupByClause));
  }
}

/// A database whose percentiles are window functions, and whose functions have the parser's names.
class WindowDatabase : public Implements<StubWorkspace, ISQLSyntax5> {
 public:
  HRESULT GetFunctionName(qeltSQLFunctionName function, BSTR* name) override {
    String text;
    SqlParse::GetFunctionName(function, text);
    return Answer(name, text);
  }
  // Answers the one question on percentiles and refuses the rest, so the session must also cope
  // with a database that fails to describe itself.
  HRESULT GetSQLInfo(qeltSQLInfo info, VARIANT* answer) override {
    if (info != qeltSQLInfoNeedsOverForPercentile) return E_NOTIMPL;
    answer->vt = VT_BOOL;
    answer->boolVal = VARIANT_TRUE;
    return S_OK;
  }

  // The remaining syntax questions go unanswered; names of functions and the window flag are
  // enough for the SQL expected below.
  HRESULT QualifyTableName(TextView, TextView, TextView, BSTR*) override { return E_NOTIMPL; }
  HRESULT QualifyColumnName(TextView, TextView, BSTR*) override { return E_NOTIMPL; }
  HRESULT ParseTableName(TextView, BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT ParseColumnName(TextView, BSTR*, BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetSpecialCharacter(qeltSQLSpecialCharacters, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetSupportedPredicates(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetSupportedClauses(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetIdentifierCase(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetStringComparisonCase(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetKeywords(IEnumBSTR**) override { return E_NOTIMPL; }
  HRESULT GetInvalidCharacters(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetInvalidStartingCharacters(BSTR*) override { return E_NOTIMPL; }
  HRESULT FormatDatetime(const VARIANT&, qeltSQLDatetimeType, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetOperator(qeltSQLOperator, BSTR*) override { return E_NOTIMPL; }
  HRESULT TruncateToLimit(qeltIdentifierType, TextView, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetFunctionFormat(qeltSQLFunctionName, qeltGeometryStorage, int32_t, BSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT FormatVariantAsDatetime(const VARIANT&, qeltSQLDatetimeType, BSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT NeedCustomizedExtract(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT BuildCustomizedExtract(TextView, TextView, BSTR*) override { return E_NOTIMPL; }
};

TEST(StatisticsSql, MakesEveryStatisticAWindowAfterAPercentileWhereTheDatabaseAsks) {
  // A window function gives a value for each input row, so DISTINCT is needed to bring a zone back
  // to one row. With a group the windows are partitioned by it; without one, `over ()` spans the
  // whole table. The sum must be a window as well, since a plain aggregate can't stand beside
  // ungrouped window columns.
  const struct {
    const char16_t* groupBy;
    const char16_t* selectList;
  } cases[] = {
      // The percentile is as the checker writes it again.
      {u"Zone",
       u"DISTINCT (Zone), PERCENTILE_DISC(0.500000) WITHIN GROUP ( ORDER BY Pop DESC)  over "
       u"(Partition by  (Zone)) AS PERCENTILE_DISC_EXPR0, SUM((Pop)) over (Partition by  (Zone)) "
       u"AS SUM_EXPR1"},
      {u"",
       u"DISTINCT PERCENTILE_DISC(0.500000) WITHIN GROUP ( ORDER BY Pop DESC)  over () AS "
       u"PERCENTILE_DISC_EXPR0, SUM((Pop)) over () AS SUM_EXPR1"},
  };
  for (const auto& test : cases) {
    StatisticsRequest request;
    // The percentile comes first on purpose, as the sum that follows it is the one to be turned
    // into a window. The suffixes 0 and 1 are the positions in this list.
    request.parts = {{u"Pop", kStatisticPercentileDisc, {}, 0.5, u"DESC"}, {u"Pop", kStatisticSum}};
    request.groupByFields = test.groupBy;
    const StatisticsSql sql = WriteStatisticsSql(MakeObject<WindowDatabase>(), request);
    ASSERT_EQ(sql.result, S_OK);
    EXPECT_EQ(ToUtf8(sql.selectList), ToUtf8(test.selectList));
    EXPECT_EQ(sql.groupBy, u"");  // the windows group the rows
  }
}

TEST(StatisticsService, WritesTheOutputStatisticsOfARestRequest) {
  // No list gives no array, whereas an empty list gives an empty array. Callers can tell the two
  // apart.
  EXPECT_EQ(StatisticsSession::ToRESTOutStatistics(nullptr), nullptr);
  const auto list = CreateObject<IStatisticDescriptions>(kStatisticDescriptionsClass);
  EXPECT_EQ(TextOf(StatisticsSession::ToRESTOutStatistics(list), &IJSONArray::ToJSONString), u"[]");
  const auto percentile = CreateObject<IStatisticDescription>(kStatisticDescriptionClass);
  // Only field and type are put; as no output name is set, its key is missing from the JSON below.
  percentile->put_OnStatisticField(u"Pop");
  percentile->put_StatisticType(kStatisticPercentileCont);
  list->Add(percentile);
  EXPECT_EQ(TextOf(StatisticsSession::ToRESTOutStatistics(list), &IJSONArray::ToJSONString),
            u"[{\"onStatisticField\":\"Pop\",\"statisticType\":\"\"}]");
}

}  // namespace
}  // namespace morvath
