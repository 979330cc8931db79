/*
 * Tests how a class keeps its field groups and contingent values when they are edited, exported,
 * imported, rolled back or refused by storage. Small helpers build detached groups and values and
 * turn what a class holds into sorted lines of text, so a whole state can be compared with one
 * taken earlier. The fixture's Plant gives a table a known set of two groups and three values, and
 * Export and Run move such sets through two text files in the workspace's folder. Many tests look
 * twice: at the open table, for what is held in memory, and again after Reopen, for what was
 * really stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/field_groups.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The group belongs to no class until it is handed to an edit such as AddFieldGroup. The order of
// the fields counts, because a value's entries are matched to them by position.
IFieldGroupPtr NewGroup(TextView name, const std::vector<String>& fields, bool restrictive = true) {
  const auto group = CreateObject<IFieldGroupEdit>(kFieldGroupClass);
  group->put_Name(name);
  for (const String& field : fields) group->AddField(field);
  group->put_IsEditingRestricted(ToVariantBool(restrictive));
  return group;
}

/// A value of a group, from cells as the files write them: "1", "2", a code, or "min#max".
IContingentValuePtr NewValue(IFieldGroup* group, const std::vector<std::string>& entries) {
  const auto value = CreateObject<IContingentValueEdit>(kContingentValueClass);
  value->putref_FieldGroup(group);
  for (int32_t i = 0; i < std::ssize(entries); ++i) {
    const std::string& entry = entries[i];
    // The order of these checks matters: "100#300" also starts with a digit, so the search for the
    // mark has to come before the digit check, or the entry would become the code 100.
    if (entry == "*") {
      value->SetAny(i);
    } else if (entry == "-") {
      value->SetNull(i);
    } else if (const size_t mark = entry.find('#'); mark != std::string::npos) {
      // For "100#300" the mark is at 3, so the minimum is read from "100" and the maximum from
      // "300".
      value->SetRange(i, std::stod(entry.substr(0, mark)), std::stod(entry.substr(mark + 1)));
    } else if (std::isdigit(static_cast<unsigned char>(entry[0]))) {
      // An entry that starts with a digit becomes an integer code, which suits Material and
      // Diameter. A text code for Colour therefore must not start with a digit here, and "-5"
      // would become text, as its first character is no digit. The cast keeps isdigit defined for
      // UTF-8 bytes above 127.
      value->SetCode(i, Variant(std::stoi(entry)));
    } else {
      value->SetCode(i, Variant(FromUtf8(entry)));
    }
  }
  return value;
}

/// A value as a line: group, then each entry; the id is left out.
std::string Describe(IContingentValue* value) {
  // The entries follow in the order of the group's fields, so a changed field order shows in the
  // line. Ranges go through std::to_string, which writes six decimals: 100 to 300 reads
  // "100.000000#300.000000".
  std::string text = ToUtf8(TextOf(value, &IContingentValue::get_FieldGroupName));
  for (int32_t i = 0; i < ValueOf(value, &IContingentValue::get_ValueCount); ++i) {
    qeltContingentValueType type = qeltContingentValueAny;
    value->get_ValueType(i, &type);
    if (type == qeltContingentValueAny) text += " *";
    if (type == qeltContingentValueNull) text += " -";
    if (type == qeltContingentValueCode) {
      Variant code;
      value->get_Code(i, &code);
      text += " " + ToUtf8(code.AsString());
    }
    if (type == qeltContingentValueRange) {
      double minimum = 0, maximum = 0;
      value->GetRange(i, &minimum, &maximum);
      text += " " + std::to_string(minimum) + "#" + std::to_string(maximum);
    }
  }
  return text;
}

// Sorting makes the comparison independent of the order in which the class hands its values out,
// so expected lists have to be written in sorted order. Repeated values stay as repeated lines,
// and a count can reveal them.
std::vector<std::string> ValuesOf(IContingentValues* table) {
  std::vector<std::string> lines;
  IEnumContingentValuePtr values;
  EXPECT_OK(table->get_ContingentValues(&values));
  ForEach(values, [&](IContingentValue* value) { lines.push_back(Describe(value)); });
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines are sorted but the fields within a line are not, since their order is part of the
// group. Plant's first group reads "Build restrictive Material Diameter".
std::vector<std::string> GroupsOf(IContingentValues* table) {
  std::vector<std::string> lines;
  IEnumFieldGroupPtr groups;
  EXPECT_OK(table->get_FieldGroups(&groups));
  ForEach(groups, [&](IFieldGroup* group) {
    std::string line = ToUtf8(NameOf(group));
    line += FlagOf(group, &IFieldGroup::get_IsEditingRestricted) ? " restrictive" : "";
    ForEach(ObjectOf(group, &IFieldGroup::get_FieldNames),
            [&](TextView field) { line += " " + ToUtf8(field); });
    lines.push_back(line);
  });
  std::sort(lines.begin(), lines.end());
  return lines;
}

/// A class's field groups and contingent values, as lines.
struct Contents {
  std::vector<std::string> groups;
  std::vector<std::string> values;
};

// The result is plain text with no tie to the table, so it stays as it was while the class is
// edited afterwards.
Contents ContentsOf(IUnknown* table) {
  const IContingentValuesPtr contingent(table);
  return {GroupsOf(contingent), ValuesOf(contingent)};
}

/// Checks the groups and the values apart, so that a failure tells which of them differ.
void ExpectContents(IUnknown* table, const Contents& expected) {
  const IContingentValuesPtr contingent(table);
  EXPECT_EQ(GroupsOf(contingent), expected.groups);
  EXPECT_EQ(ValuesOf(contingent), expected.values);
}

// The messages keep the order in which they were reported, so tests can address them by index.
std::vector<std::string> MessagesOf(IStringArray* messages) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < ValueOf(messages, &IStringArray::get_Count); ++i) {
    BString line;
    messages->get_Element(i, &line);
    lines.push_back(ToUtf8(line));
  }
  return lines;
}

/// Pipes, whose material and diameter depend on each other, and whose colour is chosen alone.
class ContingentValues : public testing::Test {
 protected:
  // Colour is the one text field besides integer Material and Diameter, which lets tests use codes
  // such as "01" that a number could not hold. A fatal assertion cannot be used in a function that
  // returns a value, so a failure here is recorded and the test runs on.
  ITablePtr CreatePipes(TextView name) {
    ITablePtr table;
    EXPECT_OK(workspace_.Features()->CreateTable(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Material", qeltFieldTypeInteger),
                    MakeField(u"Diameter", qeltFieldTypeInteger),
                    MakeField(u"Colour", qeltFieldTypeString)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    return table;
  }

  // Leaves the values "Build 1 100#300", "Build 2 *" and "Look red". Material gets a domain, which
  // supplies the descriptions Steel and Clay in the export; Colour gets none. A failed assertion
  // leaves this function but not the test that called it.
  void Plant(const ITablePtr& table) {
    int32_t id = -1;
    workspace_.As<IWorkspaceDomains>()->AddDomain(
        MakeCodedDomain(u"Materials", {{1, u"Steel"}, {2, u"Clay"}}), &id);
    IDomainPtr materials;
    workspace_.As<IWorkspaceDomains>()->get_DomainByName(u"Materials", &materials);
    ASSERT_OK(IClassSchemaEditPtr(table)->AlterDomain(u"Material", materials));
    const IContingentValuesEditPtr edit(table);
    const IFieldGroupPtr build = NewGroup(u"Build", {u"Material", u"Diameter"});
    const IFieldGroupPtr look = NewGroup(u"Look", {u"Colour"}, false);
    ASSERT_OK(edit->AddFieldGroup(build));
    ASSERT_OK(edit->AddFieldGroup(look));
    ASSERT_OK(edit->AlterContingentValues(
        MakeSet(std::vector{NewValue(build, {"1", "100#300"}), NewValue(build, {"2", "*"}),
                            NewValue(look, {"red"})}),
        nullptr));
  }

  String PathOf(TextView file) const { return workspace_.Folder().Path() + u"/" + String(file); }

  std::string FileText(TextView file) const {
    std::string text;
    FileSystemUtil::ReadWholeFile(PathOf(file), &text);
    return text;
  }

  /// The value of Look, whose field has no coded-value domain, gets a message.
  void Export(const ITablePtr& table) {
    // The two file names are the defaults of Run, so an Export followed by a Run is a full round
    // trip.
    const IContingentValuesImplPtr impl(table);
    ASSERT_OK(impl->ExportFieldGroupValues(PathOf(u"groups.csv")));
    IStringArrayPtr messages;
    ASSERT_OK(impl->ExportContingentValues(PathOf(u"values.csv"), &messages));
    const std::vector<std::string> said = MessagesOf(messages);
    // The "3: " is the row of the value in the file: Look's "red" is the third that Plant adds,
    // after the two of Build.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with("3: ")) << said[0];
  }

  using Import = HRESULT (IContingentValuesImpl::*)(TextView, TextView, IEnumFieldGroup**,
                                                    IContingentValueSet**, IStringArray**);

  // The import modes share one signature, so a test picks one by member pointer. The groups and
  // values that the import hands back are released here; a test that needs them has to call the
  // method itself.
  HRESULT Run(const ITablePtr& table, Import import, std::vector<std::string>* messages = nullptr,
              TextView groups = u"groups.csv", TextView values = u"values.csv") {
    IEnumFieldGroupPtr keptGroups;
    IContingentValueSetPtr keptValues;
    IStringArrayPtr said;
    // The temporary smart pointer lives until the end of the full expression, so the raw pointer
    // taken from it stays valid throughout the call.
    const HRESULT result = (IContingentValuesImplPtr(table).Get()->*import)(
        PathOf(groups), PathOf(values), &keptGroups, &keptValues, &said);
    // Read whatever the result is, because a failed import also explains itself in its messages.
    if (messages) *messages = MessagesOf(said);
    return result;
  }

  void Write(TextView file, const std::string& text) const {
    ASSERT_TRUE(FileSystemUtil::WriteWholeFile(PathOf(file), text));
  }

  /// Makes every change to a stored item fail, until AllowItemUpdates.
  void RefuseItemUpdates() {
    // RAISE(ABORT) makes the statement fail and undoes what that statement did. The trigger covers
    // updates, not inserts or deletes. A test has to plant its groups first, since the edits in
    // Plant would fail too.
    workspace_.PlainSql(
        "CREATE TRIGGER Refuse BEFORE UPDATE ON KIV_Items BEGIN SELECT RAISE(ABORT, 'no'); END");
  }
  void AllowItemUpdates() { workspace_.PlainSql("DROP TRIGGER Refuse"); }

  // GoogleTest builds a new fixture for each test, so each starts with its own workspace and no
  // test sees the tables or triggers of another.
  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(ContingentValues, ARolledBackTransactionOfTheCallersTakesTheirEditsBackWithStorage) {
  const ITablePtr table = CreatePipes(u"Pipes");
  Plant(table);
  const Contents before = ContentsOf(table);
  const IContingentValuesEditPtr edit(table);
  IFieldGroupPtr build;
  ASSERT_OK(edit->FindFieldGroup(u"Build", &build));
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  // One transaction holds an edit of the values and one of a group, so the abort has to restore
  // both kinds together.
  ASSERT_OK(
      edit->AlterContingentValues(MakeSet(std::vector{NewValue(build, {"2", "5#6"})}), nullptr));
  ASSERT_OK(edit->FieldGroupAltered(u"Look", NewGroup(u"Looks", {u"Colour"}, false)));
  ASSERT_OK(transactions->AbortTransaction());
  ExpectContents(table, before);
  // The edits of the groups alone, each.
  for (const auto& change : std::vector<std::function<HRESULT()>>{
           [&] { return edit->AddFieldToFieldGroup(u"Build", u"Colour", -1); },
           [&] { return edit->RemoveFieldFromFieldGroup(u"Build", u"Diameter"); },
           [&] { return edit->DeleteFieldGroup(u"Look"); },
           [&] { return edit->AddFieldGroup(NewGroup(u"Size", {u"Diameter"})); }}) {
    // Each change gets its own transaction and is undone before the next, so all four start from
    // the planted contents. Deleting Look, for instance, does not meet a Build that still has the
    // added Colour.
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(change());
    ASSERT_OK(transactions->AbortTransaction());
    ExpectContents(table, before);
  }
  // The checks so far read the table that made the edits. Opening it anew shows that storage
  // agrees with it.
  workspace_.Reopen();
  ExpectContents(workspace_.OpenTable(u"Pipes"), before);
}

TEST_F(ContingentValues, ExportAsTwoTablesOfText) {
  Plant(CreatePipes(u"Pipes"));
  Export(workspace_.OpenTable(u"Pipes"));
  // There are as many FIELD columns as the largest group has fields. Look has one of two, so its
  // row ends in an empty cell.
  EXPECT_EQ(FileText(u"groups.csv"),
            "NAME,IS_RESTRICTIVE,FIELD1,FIELD2\r\n"
            "Build,true,Material,Diameter\r\n"
            "Look,false,Colour,\r\n");
  // Build's first value shows the pattern: type 3 with code 1 and its description Steel, then type
  // 4 with the range and no description. Type 1 is the "*" entry and has an empty value cell. The
  // code "red" has no description, as Colour has no domain.
  EXPECT_EQ(FileText(u"values.csv"),
            "CAV_ID,IS_RETIRED,FIELD_GROUP,SUBTYPE,SUBTYPE_NAME,CV_TYPE1,CV_VALUE1,DESCRIPTION1,"
            "CV_TYPE2,CV_VALUE2,DESCRIPTION2\r\n"
            "1,false,Build,0,,3,1,Steel,4,100.000000#300.000000,\r\n"
            "2,false,Build,0,,3,2,Clay,1,,\r\n"
            "3,false,Look,0,,3,red,,,,\r\n");
}

TEST_F(ContingentValues, ImportIntoAnotherClassByReplaceOrUnion) {
  Plant(CreatePipes(u"Pipes"));
  const ITablePtr pipes = workspace_.OpenTable(u"Pipes");
  Export(pipes);
  const Contents planted = ContentsOf(pipes);

  // The two modes that only read leave the class untouched.
  const ITablePtr other = CreatePipes(u"Others");
  ASSERT_OK(Run(other, &IContingentValuesImpl::ImportContingentValues));
  ASSERT_OK(Run(other, &IContingentValuesImpl::ImportContingentValuesWithoutDuplicates));
  ExpectContents(other, {});

  // Others and Unions have no domain on Material, and the codes 1 and 2 have to arrive all the
  // same.
  ASSERT_OK(Run(other, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting));
  ASSERT_OK(
      Run(CreatePipes(u"Unions"), &IContingentValuesImpl::ImportContingentValuesAndUnionExisting));
  // Here the class already holds what the files contain, so the union must recognise each group
  // and value and not double it.
  ASSERT_OK(Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndUnionExisting));
  workspace_.Reopen();
  for (TextView name : {u"Others", u"Unions", u"Pipes"}) {
    SCOPED_TRACE(ToUtf8(name));
    ExpectContents(workspace_.OpenTable(name), planted);
  }

  // A second union adds nothing.
  const ITablePtr again = workspace_.OpenTable(u"Others");
  // This table was read back from storage, so the union compares the file's values with stored
  // ones rather than with those of an import just made.
  ASSERT_OK(Run(again, &IContingentValuesImpl::ImportContingentValuesAndUnionExisting));
  ExpectContents(again, planted);
}

TEST_F(ContingentValues, CodesThatLookLikeNumbersKeepTheirText) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Write(u"groups.csv", "NAME,IS_RESTRICTIVE,FIELD1\r\nLook,false,Colour\r\n");
  // Read as numbers, these would turn into 1, 2 and 1.5. Colour is a text field, so the exact
  // characters are the code. The file also shows that the id, subtype and description columns may
  // be left out.
  Write(u"values.csv",
        "IS_RETIRED,FIELD_GROUP,CV_TYPE1,CV_VALUE1\r\n"
        "false,Look,3,01\r\n"
        "false,Look,3,+2\r\n"
        "false,Look,3,1.50\r\n");
  ASSERT_OK(Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting));
  workspace_.Reopen();
  // In sorted order "+2" comes first, because '+' precedes the digits.
  EXPECT_EQ(ValuesOf(IContingentValuesPtr(workspace_.OpenTable(u"Pipes"))),
            (std::vector<std::string>{"Look +2", "Look 01", "Look 1.50"}));
}

TEST_F(ContingentValues, DropABadRowWithItsMessage) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  // The first row leaves IS_RESTRICTIVE blank, which is accepted and read as true. The second has
  // no name and is dropped.
  Write(u"groups.csv", "NAME,IS_RESTRICTIVE,FIELD1\r\nLook,,Colour\r\n,true,Colour\r\n");
  // The second row names a group that does not exist; the third claims a range, type 4, but its
  // cell "5" has no "#".
  Write(u"values.csv",
        "IS_RETIRED,FIELD_GROUP,CV_TYPE1,CV_VALUE1\r\n"
        "false,Look,3,red\r\n"
        "false,Nope,3,blue\r\n"
        "false,Look,4,5\r\n");
  std::vector<std::string> messages;
  ASSERT_OK(
      Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting, &messages));
  // Messages about the groups come before those about the values. Rows are counted from 1 in each
  // file separately, without the header, so "2: " appears once for either file. Dropped rows do
  // not make the import fail.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(messages[0].starts_with("2: ") && messages[0].ends_with("\"NAME\"")) << messages[0];
  EXPECT_TRUE(messages[1].starts_with("2: ") && messages[1].ends_with("\"Nope\"")) << messages[1];
  EXPECT_TRUE(messages[2].starts_with("3: ") && messages[2].ends_with("\"5\"")) << messages[2];
  EXPECT_EQ(GroupsOf(IContingentValuesPtr(pipes)),
            std::vector<std::string>{"Look restrictive Colour"});
  EXPECT_EQ(ValuesOf(IContingentValuesPtr(pipes)), std::vector<std::string>{"Look red"});
}

TEST_F(ContingentValues, ASubtypeCellThatIsNoNumberDropsOnlyItsRow) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  // With subtypes defined, each row has to name one by number. The first row's 1 is the subtype
  // added here; "one" and the blank cell are both refused.
  ASSERT_OK(ISubtypesPtr(pipes)->put_SubtypeFieldName(u"Material"));
  ASSERT_OK(ISubtypesPtr(pipes)->AddSubtype(1, u"Steel"));
  Write(u"groups.csv", "NAME,IS_RESTRICTIVE,FIELD1\r\nLook,false,Colour\r\n");
  // One cell of text makes the whole column text, which must not cost the other rows.
  Write(u"values.csv",
        "IS_RETIRED,FIELD_GROUP,SUBTYPE,CV_TYPE1,CV_VALUE1\r\n"
        "false,Look,1,3,red\r\n"
        "false,Look,one,3,blue\r\n"
        "false,Look,,3,green\r\n");
  std::vector<std::string> messages;
  ASSERT_OK(
      Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting, &messages));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].starts_with("2: ") && messages[0].ends_with("\"SUBTYPE\""))
      << messages[0];
  EXPECT_TRUE(messages[1].starts_with("3: ") && messages[1].ends_with("\"SUBTYPE\""))
      << messages[1];
  EXPECT_NE(messages[0], messages[1]);  // not numeric, then no value
  EXPECT_EQ(ValuesOf(IContingentValuesPtr(pipes)), std::vector<std::string>{"Look red"});
}

TEST_F(ContingentValues, AMissingColumnEndsTheImportAndChangesNothing) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Plant(pipes);
  const std::vector<std::string> values = ValuesOf(IContingentValuesPtr(pipes));
  // A column that is absent is treated differently from a blank cell: there is no default for it,
  // and the import ends with an error before the replace touches what the class holds.
  Write(u"groups.csv", "NAME,FIELD1\r\nLook,Colour\r\n");
  Write(u"values.csv", "IS_RETIRED,FIELD_GROUP,CV_TYPE1,CV_VALUE1\r\nfalse,Look,3,red\r\n");
  std::vector<std::string> messages;
  EXPECT_EQ(Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting, &messages),
            kErrorFieldNotFound);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].ends_with("\"IS_RESTRICTIVE\"")) << messages[0];
  EXPECT_EQ(ValuesOf(IContingentValuesPtr(pipes)), values);
  EXPECT_EQ(GroupsOf(IContingentValuesPtr(pipes)).size(), 2u);
}

TEST_F(ContingentValues, ValuesThatReadAlikeTogetherStayApart) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Write(u"groups.csv", "NAME,IS_RESTRICTIVE,FIELD1,FIELD2\r\nBuild,true,Material,Diameter\r\n");
  // Without separators, 1#23 and 12#3 would both read "123", and the codes 1, 32 and 13, 2 would
  // both read "132". A 5 in the first field also differs from a 5 in the second. Seven rows less
  // one repeat leave six. The range 12#3 is kept although its minimum is above its maximum.
  Write(u"values.csv",
        "IS_RETIRED,FIELD_GROUP,CV_TYPE1,CV_VALUE1,CV_TYPE2,CV_VALUE2\r\n"
        "false,Build,4,1#23,,\r\n"
        "false,Build,4,12#3,,\r\n"
        "false,Build,3,1,3,32\r\n"
        "false,Build,3,13,3,2\r\n"
        "false,Build,,,3,5\r\n"
        "false,Build,3,5,,\r\n"
        "false,Build,3,5,,\r\n");  // the one true repeat
  ASSERT_OK(Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting));
  EXPECT_EQ(ValuesOf(IContingentValuesPtr(pipes)).size(), 6u);
}

TEST_F(ContingentValues, WithoutDuplicatesAGroupOfOtherFieldsComesWhole) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Plant(pipes);
  // The class has a Build of Material and Diameter; this one has the same name but three fields.
  // It therefore does not count as a duplicate and has to come back with all three, not just with
  // the added Colour.
  Write(u"groups.csv",
        "NAME,IS_RESTRICTIVE,FIELD1,FIELD2,FIELD3\r\nBuild,true,Material,Colour,Diameter\r\n");
  // A header with no rows is a valid file that brings no values and no message.
  Write(u"values.csv", "IS_RETIRED,FIELD_GROUP,CV_TYPE1,CV_VALUE1\r\n");
  IEnumFieldGroupPtr groups;
  IContingentValueSetPtr values;
  IStringArrayPtr messages;
  ASSERT_OK(IContingentValuesImplPtr(pipes)->ImportContingentValuesWithoutDuplicates(
      PathOf(u"groups.csv"), PathOf(u"values.csv"), &groups, &values, &messages));
  IFieldGroupPtr kept;
  ASSERT_EQ(groups->Next(&kept), S_OK);
  EXPECT_EQ(ValueOf(kept, &IFieldGroup::get_FieldCount), 3);
  EXPECT_EQ(MessagesOf(messages), std::vector<std::string>{});
}

TEST_F(ContingentValues, AReplaceThatCanNotBeStoredLeavesTheOldGroupsAndValues) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Plant(pipes);
  const Contents planted = ContentsOf(pipes);
  Write(u"groups.csv", "NAME,IS_RESTRICTIVE,FIELD1\r\nShade,true,Colour\r\n");
  Write(u"values.csv", "IS_RETIRED,FIELD_GROUP,CV_TYPE1,CV_VALUE1\r\nfalse,Shade,3,blue\r\n");
  RefuseItemUpdates();
  EXPECT_TRUE(FAILED(Run(pipes, &IContingentValuesImpl::ImportContingentValuesAndReplaceExisting)));
  // Checked while updates are still refused: the open table must have gone back to the old groups
  // itself, not just left storage unchanged.
  ExpectContents(pipes, planted);
  AllowItemUpdates();
  workspace_.Reopen();
  ExpectContents(workspace_.OpenTable(u"Pipes"), planted);
}

TEST_F(ContingentValues, AFieldGroupEditThatCanNotBeStoredLeavesTheGroupsAsTheyWere) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Plant(pipes);
  const Contents planted = ContentsOf(pipes);
  RefuseItemUpdates();
  const IContingentValuesEditPtr edit(pipes);
  // Other tests make these same edits of groups successfully, so the failures here come from the
  // refused update and not from the arguments. After each one the class has to be back at the
  // planted state, or the next would start from a half-made edit.
  EXPECT_TRUE(FAILED(edit->AddFieldGroup(NewGroup(u"Size", {u"Diameter"}))));
  EXPECT_TRUE(FAILED(edit->AddFieldToFieldGroup(u"Look", u"Material", -1)));
  EXPECT_TRUE(FAILED(edit->RemoveFieldFromFieldGroup(u"Build", u"Diameter")));
  EXPECT_TRUE(FAILED(edit->DeleteFieldGroup(u"Look")));
  EXPECT_TRUE(
      FAILED(edit->FieldGroupAltered(u"Build", NewGroup(u"Make", {u"Diameter", u"Material"}))));
  EXPECT_TRUE(FAILED(edit->AlterContingentValues(
      MakeSet(std::vector{NewValue(NewGroup(u"Look", {u"Colour"}, false), {"blue"})}), nullptr)));
  // SetContingentValueSet replaces the set by another path than AlterContingentValues, and must
  // undo itself in the same way.
  const auto other = CreateObject<IContingentValueSet>(kContingentValueSetClass);
  ASSERT_OK(other->Add(NewValue(NewGroup(u"Look", {u"Colour"}, false), {"green"})));
  EXPECT_TRUE(FAILED(IContingentValuesImplPtr(pipes)->SetContingentValueSet(other)));
  ExpectContents(pipes, planted);

  // The next edits that are stored take none of them along.
  AllowItemUpdates();
  // If a failed edit had stayed in memory, storing the class for a harmless change would write it
  // out as well. The alias and an edit with nothing in it give it that chance before the table is
  // reopened.
  ASSERT_OK(IClassSchemaEditPtr(pipes)->AlterAliasName(u"Water pipes"));
  ASSERT_OK(edit->AlterContingentValues(nullptr, nullptr));
  workspace_.Reopen();
  ExpectContents(workspace_.OpenTable(u"Pipes"), planted);
}

TEST_F(ContingentValues, RefusesGroupsThatTheClassCanNotHoldAndKeepsACopyOfEachThatItTakes) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Plant(pipes);
  const std::vector<std::string> groups = GroupsOf(IContingentValuesPtr(pipes));
  const IContingentValuesEditPtr edit(pipes);
  // Each case has a single thing wrong, so the code names its cause: "Build" is taken but Colour
  // exists, while "Size" is a good name and Weight is no field. An empty name gives E_INVALIDARG,
  // not the error for a malformed one.
  const struct {
    const char16_t* name;
    const char16_t* field;
    HRESULT refusal;
  } cases[] = {
      {u"Build", u"Colour", kErrorNameAlreadyExists},
      {u"Size ", u"Diameter", kErrorInvalidName},
      {u" Size", u"Diameter", kErrorInvalidName},
      {u"2Size", u"Diameter", kErrorInvalidName},
      {u"Size-1", u"Diameter", kErrorInvalidName},
      {u"Size", u"Weight", kErrorFieldNotFound},
      {u"", u"Diameter", E_INVALIDARG},
  };
  for (const auto& [name, field, refusal] : cases) {
    EXPECT_EQ(edit->AddFieldGroup(NewGroup(name, {field})), refusal) << ToUtf8(name);
  }
  EXPECT_EQ(edit->AddFieldToFieldGroup(u"Look", u"Weight", -1), kErrorFieldNotFound);
  // The field exists in both calls, so the unknown group alone is what is refused.
  EXPECT_EQ(edit->AddFieldToFieldGroup(u"Nope", u"Colour", -1), E_INVALIDARG);
  EXPECT_EQ(edit->RemoveFieldFromFieldGroup(u"Nope", u"Colour"), E_INVALIDARG);
  EXPECT_EQ(GroupsOf(IContingentValuesPtr(pipes)), groups);

  // A blank inside a name is allowed; the class keeps its own copy of the group.
  const IFieldGroupPtr size = NewGroup(u"Pipe size", {u"Diameter"});
  ASSERT_OK(edit->AddFieldGroup(size));
  // The caller's group grows to two fields after it was added. The class must still report one,
  // which shows that it does not share the object.
  ASSERT_OK(IFieldGroupEditPtr(size)->AddField(u"Colour"));
  IFieldGroupPtr held;
  ASSERT_OK(edit->FindFieldGroup(u"Pipe size", &held));
  EXPECT_EQ(ValueOf(held, &IFieldGroup::get_FieldCount), 1);

  // Inside the caller's transaction an edit is the caller's to commit.
  ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
  // S_FALSE counts as success for SUCCEEDED, so a caller who needs to know that the edit still
  // awaits a commit has to compare the result itself. The abort then brings the group back.
  EXPECT_EQ(edit->DeleteFieldGroup(u"Pipe size"), S_FALSE);
  ASSERT_OK(workspace_.As<ITransactions>()->AbortTransaction());
  workspace_.Reopen();
  IFieldGroupPtr kept;
  ASSERT_OK(IContingentValuesEditPtr(workspace_.OpenTable(u"Pipes"))
                ->FindFieldGroup(u"Pipe size", &kept));
  EXPECT_TRUE(kept);
}

TEST_F(ContingentValues, FollowTheirGroupWhenItIsAltered) {
  const ITablePtr pipes = CreatePipes(u"Pipes");
  Plant(pipes);
  const IContingentValuesEditPtr edit(pipes);
  // The new group swaps the two fields, and the entries move with their fields by name: 1, 100#300
  // becomes 100#300, 1, and 2, * becomes *, 2.
  ASSERT_OK(edit->FieldGroupAltered(u"Build", NewGroup(u"Make", {u"Diameter", u"Material"})));
  // The position -1 appends the field. Existing values have no entry for it and get "any", so
  // "red" becomes "red *".
  ASSERT_OK(edit->AddFieldToFieldGroup(u"Look", u"Material", -1));
  workspace_.Reopen();
  const IContingentValuesPtr reopened(workspace_.OpenTable(u"Pipes"));
  EXPECT_EQ(GroupsOf(reopened), (std::vector<std::string>{"Look Colour Material",
                                                          "Make restrictive Diameter Material"}));
  EXPECT_EQ(ValuesOf(reopened),
            (std::vector<std::string>{"Look red *", "Make * 2", "Make 100.000000#300.000000 1"}));
  EXPECT_EQ(edit->FieldGroupAltered(u"Nope", NewGroup(u"Other", {u"Colour"})), E_INVALIDARG);
}

// Uses its own workspace instead of the fixture, whose schema form does store these edits. In this
// form both edits are refused with kErrorNotSupported, and the open table must not show them
// either.
TEST(ContingentValuesInOlderTables, AnEditThatCanNotBeStoredIsNotKept) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  ITablePtr table;
  ASSERT_OK(workspace.Features()->CreateTable(
      u"Pipes", MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Colour", qeltFieldTypeString)}),
      MakeUID(kObjectClass), nullptr, {}, &table));
  const IFieldGroupPtr look = NewGroup(u"Look", {u"Colour"});
  EXPECT_EQ(IContingentValuesEditPtr(table)->AddFieldGroup(look), kErrorNotSupported);
  EXPECT_EQ(IContingentValuesEditPtr(table)->AlterContingentValues(
                MakeSet(std::vector{NewValue(look, {"red"})}), nullptr),
            kErrorNotSupported);
  EXPECT_EQ(ValuesOf(IContingentValuesPtr(table)), std::vector<std::string>{});
  IContingentValueSetPtr held;
  // Asking for the set succeeds but yields null, not an empty set, so a caller has to check the
  // pointer as well as the result.
  ASSERT_OK(IContingentValuesImplPtr(table)->GetContingentValueSet(&held));
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace morvath
