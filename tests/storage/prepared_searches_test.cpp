// Searches that a table compiles once and runs again for each set of values bound to them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/queries/bind_cursor.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "support/read_only_filter.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Values = std::vector<std::pair<String, Variant>>;

class PreparedSearches : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) {
      InsertRow(table_, {{u"Kind", i % 3}, {u"Name", i % 2 ? u"odd" : u"even"}});
    }
    for (const auto& row : ReadRows(table_, u"OBJECTID,Key")) keys_.push_back(row[1].AsString());
  }

  IBindCursorImplPtr Prepare(TextView where, HRESULT expected = S_OK) {
    IUnknownPtr prepared;
    EXPECT_EQ(ITableBindCursorPtr(table_)->PrepareBindCursor(MakeQueryFilter(where), VARIANT_TRUE,
                                                             &prepared),
              expected)
        << ToUtf8(where);
    return IBindCursorImplPtr(prepared);
  }

  /// The object ids that one run with these values finds; the statement is reset after it.
  std::vector<int64_t> Run(IBindCursorImpl* statement, const Values& values) {
    for (const auto& [name, value] : values) EXPECT_EQ(statement->Bind(name, value), S_OK);
    EXPECT_EQ(statement->Execute(), S_OK);
    ICursorPtr cursor;
    EXPECT_EQ(statement->get_Cursor(&cursor), S_OK);
    std::vector<int64_t> ids;
    for (const auto& row : ReadRows(cursor)) ids.push_back(row[0].AsInt64());
    EXPECT_EQ(statement->Reset(), S_OK);
    return ids;
  }

  std::vector<int64_t> Select(TextView where) {
    std::vector<int64_t> ids;
    for (const auto& row : ReadRows(table_, u"OBJECTID", where)) ids.push_back(row[0].AsInt64());
    return ids;
  }

  TempWorkspace workspace_;
  const ITablePtr table_ = workspace_.CreateTable(
      u"Things",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Key", qeltFieldTypeGlobalID),
       MakeField(u"Kind", qeltFieldTypeInteger), MakeField(u"Name", qeltFieldTypeString)});
  std::vector<String> keys_;
};

TEST_F(PreparedSearches, RunOneStatementForEachSetOfValues) {
  String key = keys_[3];
  for (char16_t& c : key) c = AsciiLower(c);
  const struct {
    const char16_t* where;
    std::vector<Values> runs;
    std::vector<const char16_t*> literal;  // the same searches written out
  } cases[] = {
      {u"Kind = ?", {{{u"1", 1}}, {{u"1", 2}}}, {u"Kind = 1", u"Kind = 2"}},
      {u"Kind = :kind AND Name = :name",
       {{{u":kind", 0}, {u":name", u"even"}}, {{u":name", u"odd"}, {u":kind", 0}}},
       {u"Kind = 0 AND Name = 'even'", u"Kind = 0 AND Name = 'odd'"}},
      // A name that comes twice is one parameter; so is a numbered place.
      {u"Kind = :k OR Kind + 1 = :k", {{{u":k", 1}}}, {u"Kind = 1 OR Kind = 0"}},
      {u"Kind > ?2 AND Kind <= ?1 ORDER BY OBJECTID DESC",
       {{{u"1", 2}, {u"2", 0}}},
       {u"Kind > 0 AND Kind <= 2 ORDER BY OBJECTID DESC"}},
      // A value compared with a field is bound as the field stores its values: a global id in
      // lower case finds its row.
      {u"Key = ?", {{{u"1", key}}}, {u"OBJECTID = 4"}},
  };
  for (const auto& [where, runs, literal] : cases) {
    SCOPED_TRACE(ToUtf8(where));
    const IBindCursorImplPtr statement = Prepare(where);
    ASSERT_TRUE(statement);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(Run(statement, runs[i]), Select(literal[i])) << i;
      EXPECT_FALSE(Select(literal[i]).empty());
    }
  }
}

TEST_F(PreparedSearches, FindRowsWrittenAfterTheyWerePrepared) {
  const IBindCursorImplPtr statement = Prepare(u"Kind = ?");
  ASSERT_TRUE(statement);
  EXPECT_EQ(Run(statement, {{u"1", 7}}), std::vector<int64_t>{});
  const int64_t id = InsertRow(table_, {{u"Kind", 7}});
  EXPECT_EQ(Run(statement, {{u"1", 7}}), std::vector<int64_t>{id});
}

// A search prepared before a field of its table was added or deleted runs with the fields as they
// are now: each value it reads is in the field of its name.
TEST_F(PreparedSearches, ReadEachValueIntoItsFieldOnceTheFieldsChanged) {
  // The item catalog's form, which renames fields too.
  TempWorkspace workspace(SchemaForm::kCatalog);
  const ITablePtr zones = workspace.CreateTable(
      u"Zones",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString),
       MakeField(u"Kind", qeltFieldTypeInteger), MakeField(u"Name", qeltFieldTypeString)},
      kObjectClass);
  InsertRow(zones, {{u"Note", u"n1"}, {u"Kind", 1}, {u"Name", u"one"}});
  InsertRow(zones, {{u"Note", u"n2"}, {u"Kind", 2}, {u"Name", u"two"}});
  const auto prepare = [&](TextView subFields) {
    IUnknownPtr prepared;
    EXPECT_EQ(ITableBindCursorPtr(zones)->PrepareBindCursor(MakeQueryFilter(u"Kind = ?", subFields),
                                                            VARIANT_FALSE, &prepared),
              S_OK);
    return IBindCursorImplPtr(prepared);
  };
  const auto names = [&](IBindCursorImpl* statement, int kind, TextView field = u"Name") {
    EXPECT_EQ(statement->Bind(u"1", Variant(kind)), S_OK);
    EXPECT_EQ(statement->Execute(), S_OK);
    ICursorPtr cursor;
    EXPECT_EQ(statement->get_Cursor(&cursor), S_OK);
    std::string found;
    IRowPtr row;
    while (cursor && cursor->NextRow(&row) == S_OK) found += ToUtf8(TextOf(ValueNamed(row, field)));
    EXPECT_EQ(statement->Reset(), S_OK);
    return found;
  };
  const IBindCursorImplPtr some = prepare(u"OBJECTID, Name");
  const IBindCursorImplPtr all = prepare(u"*");
  ASSERT_TRUE(some && all);
  EXPECT_EQ(names(some, 2), "two");
  ASSERT_EQ(zones->DeleteField(FieldNamed(ObjectOf(zones, &ITable::get_Fields), u"Note")), S_OK);
  EXPECT_EQ(names(some, 2), "two");
  EXPECT_EQ(names(all, 1), "one");
  ASSERT_EQ(zones->AddField(MakeField(u"Zone", qeltFieldTypeString)), S_OK);
  EXPECT_EQ(names(some, 1), "one");
  EXPECT_EQ(names(all, 2), "two");
  // A field renamed is read by its new name, and one given the old name by that.
  ASSERT_EQ(IClassSchemaEdit4Ptr(zones)->AlterFieldName(u"Name", u"Title"), S_OK);
  ASSERT_EQ(IClassSchemaEdit4Ptr(zones)->AlterFieldName(u"Zone", u"Name"), S_OK);
  EXPECT_EQ(names(all, 2, u"Title"), "two");
  EXPECT_EQ(names(some, 1, u"Name"), "");
}

// A search prepared on a table that was deleted since finds nothing of the table made under its
// name.
TEST_F(PreparedSearches, RefuseToRunOnceTheirTableIsDeleted) {
  const IBindCursorImplPtr statement = Prepare(u"Kind = ?");
  ASSERT_TRUE(statement);
  ASSERT_EQ(IDatasetPtr(table_)->Delete(), S_OK);
  const ITablePtr again = workspace_.CreateTable(
      u"Things",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Key", qeltFieldTypeGlobalID),
       MakeField(u"Kind", qeltFieldTypeInteger), MakeField(u"Name", qeltFieldTypeString)});
  InsertRow(again, {{u"Kind", 1}});
  ASSERT_EQ(statement->Bind(u"1", Variant(1)), S_OK);
  EXPECT_EQ(statement->Execute(), kErrorObjectIsDeleted);
  ICursorPtr cursor;
  EXPECT_EQ(statement->get_Cursor(&cursor), E_UNEXPECTED);
}

TEST_F(PreparedSearches, RefuseConditionsThatReachBeyondThemselves) {
  for (const char16_t* where :
       {u"Kind = ?; DELETE FROM Things", u"Kind = ? AND Name = :name", u"Kind = ?0",
        u"Kind = ?1000", u"Kind = (SELECT ? ", u"Kind = ? /* and the rest"}) {
    EXPECT_FALSE(Prepare(where, kErrorInvalidSql));
  }
  // A search that is not prepared takes no parameters at all.
  ICursorPtr cursor;
  EXPECT_EQ(table_->Search(MakeQueryFilter(u"Kind = ?"), VARIANT_TRUE, &cursor), kErrorInvalidSql);
  EXPECT_EQ(Select(u"1 = 1").size(), 6u);
}

TEST_F(PreparedSearches, RefuseAFilterThatCantBeCopied) {
  IUnknownPtr prepared;
  EXPECT_EQ(ITableBindCursorPtr(table_)->PrepareBindCursor(MakeObject<ReadOnlyFilter>(u"Kind = ?"),
                                                           VARIANT_TRUE, &prepared),
            E_NOINTERFACE);
  EXPECT_FALSE(prepared);
}

TEST_F(PreparedSearches, TellAValueThatCantBeBound) {
  const IBindCursorImplPtr statement = Prepare(u"Key = :key AND Kind = :kind");
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->Bind(u"1", Variant(1)), kErrorParameterBindFailed);
  EXPECT_EQ(statement->Bind(u":other", Variant(1)), kErrorParameterBindFailed);
  ASSERT_EQ(statement->Bind(u":kind", Variant(1)), S_OK);
  EXPECT_EQ(statement->Execute(), kErrorParameterBindFailed);  // the key has no value
  ASSERT_EQ(statement->Bind(u":key", Variant(u"not a global id")), S_OK);
  EXPECT_EQ(statement->Execute(), kErrorParameterBindFailed);
  ICursorPtr cursor;
  EXPECT_EQ(statement->get_Cursor(&cursor), E_UNEXPECTED);

  // Resetting forgets the values.
  ASSERT_EQ(statement->Bind(u":key", Variant(keys_[0])), S_OK);
  ASSERT_EQ(statement->Reset(), S_OK);
  ASSERT_EQ(statement->Bind(u":kind", Variant(0)), S_OK);
  EXPECT_EQ(statement->Execute(), kErrorParameterBindFailed);
  EXPECT_EQ(Run(statement, {{u":key", keys_[0]}, {u":kind", 0}}), Select(u"OBJECTID = 1"));
}

}  // namespace
}  // namespace morvath
