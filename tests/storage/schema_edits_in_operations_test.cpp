// Changes of the schema made inside an edit operation: undo and redo take the operation's rows
// back and forth, and leave the schema as the change made it, in the file as in the classes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/owners_and_parcels.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class SchemaEditsInOperations : public OwnersAndParcels {
 protected:
  void SetUp() override {
    CreateClasses();
    InsertRow(owners_, {{u"OKEY", Variant(u"a")}, {u"KIND", Variant(1)}});
    ASSERT_OK(ISubtypesPtr(owners_)->put_SubtypeFieldName(u"KIND"));
    ASSERT_OK(ISubtypesPtr(owners_)->AddSubtype(1, u"Private"));
    ASSERT_OK(IClassSchemaEditPtr(owners_)->AlterAliasName(u"Owners"));
    holdings_ = Create(u"Holdings", false);
    ASSERT_TRUE(holdings_);
  }

  void Reopen() {
    holdings_ = nullptr;
    owners_ = parcels_ = nullptr;
    OwnersAndParcels::Reopen();
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Holdings", &holdings_));
  }

  bool Catalog() const { return GetParam() == SchemaForm::kCatalog; }

  /// The stored definition of the item `name`, which is kept in UTF-16, as plain text: the tests
  /// read only its tags and plain names.
  std::string StoredDefinition(const char* name) const {
    const std::string hex = workspace_.PlainSql(
        std::string("SELECT hex(Definition) FROM KIV_Items WHERE Name = '") + name + "'");
    std::string text;
    for (size_t at = 0; at + 4 <= hex.size(); at += 4) {
      text += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return text;
  }

  /// The forward label, the number of rules and the owners' alias, as the file has them.
  std::string InFile() const {
    if (!Catalog()) {
      return workspace_.PlainSql(
          "SELECT (SELECT ForwardLabel FROM KIV_RelClasses WHERE Name = 'Holdings') || ' ' || "
          "(SELECT count(*) FROM KIV_RelRules) || ' ' || "
          "(SELECT AliasName FROM KIV_ObjectClasses WHERE Name = 'Owners')");
    }
    const std::string holdings = StoredDefinition("Holdings");
    const std::string owners = StoredDefinition("Owners");
    const auto between = [](const std::string& text, const std::string& tag) {
      const std::string open = "<" + tag + ">";
      const size_t from = text.find(open);
      if (from == std::string::npos) return std::string("(none)");
      const size_t start = from + open.size();
      return text.substr(start, text.find("</" + tag + ">", start) - start);
    };
    return between(holdings, "ForwardPathLabel") + ' ' +
           std::to_string(Occurrences(holdings, "<OriginMaximumCardinality>")) + ' ' +
           between(owners, "AliasName");
  }

  /// The same, as the objects answer.
  std::string InMemory() const {
    size_t rules = 0;
    IEnumRulePtr listed;
    EXPECT_OK(holdings_->get_RelationshipRules(&listed));
    for (IRulePtr rule; listed && listed->Next(&rule) == S_OK;) ++rules;
    return ToUtf8(TextOf(holdings_, &IRelationshipClass::get_ForwardPathLabel)) + ' ' +
           std::to_string(rules) + ' ' +
           ToUtf8(TextOf(IObjectClassPtr(owners_), &IObjectClass::get_AliasName));
  }

  IRelationshipClassPtr holdings_;
};

// A later edit of the schema writes the definition that the class holds: it must not bring back
// what an undo took from the file alone, nor take away what the undo left in memory.
TEST_P(SchemaEditsInOperations, UndoAndRedoLeaveTheSchemaAsTheOperationMadeIt) {
  const std::string before = InFile();
  ASSERT_EQ(before, "owns 0 Owners");
  for (const bool redone : {false, true}) {
    SCOPED_TRACE(redone ? "undone and redone" : "undone");
    const IWorkspaceEditPtr edit(workspace_.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    const int64_t parcel = InsertRow(parcels_, {{u"OWNER_KEY", Variant(u"a")}});
    const String id = u"OBJECTID = " + FromUtf8(std::to_string(parcel));
    const std::u16string label = redone ? u"holds" : u"X";
    ASSERT_OK(IRelClassSchemaEditPtr(holdings_)->AlterForwardPathLabel(label));
    ASSERT_OK(holdings_->AddRelationshipRule(MakeHoldingRule(1, redone ? 5 : 3)));
    ASSERT_OK(IClassSchemaEditPtr(owners_)->AlterAliasName(redone ? u"Holders" : u"Alias"));
    ASSERT_OK(edit->StopEditOperation());
    const std::string made = InMemory();

    ASSERT_OK(edit->UndoEditOperation());
    EXPECT_EQ(CountRows(parcels_, id), 0) << "the row is gone";
    if (redone) {
      ASSERT_OK(edit->RedoEditOperation());
      EXPECT_EQ(CountRows(parcels_, id), 1);
    }
    EXPECT_EQ(InMemory(), made);
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(InFile(), made);

    // The backward label is written with the whole definition in one form, alone in the other.
    ASSERT_OK(IRelClassSchemaEditPtr(holdings_)->AlterBackwardPathLabel(redone ? u"b2" : u"b1"));
    EXPECT_EQ(InFile(), made);
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels WHERE OBJECTID = " +
                                  std::to_string(parcel)),
              redone ? "1" : "0");
    Reopen();
    EXPECT_EQ(InMemory(), made);
    EXPECT_EQ(TextOf(holdings_, &IRelationshipClass::get_BackwardPathLabel),
              redone ? u"b2" : u"b1");
  }
}

/// The owners' fields, each with its domain, their indexes and their subtypes.
std::string Describe(ITable* table) {
  std::string text;
  ForEachField(ObjectOf(table, &ITable::get_Fields), [&](int32_t, IField* field) {
    text += ToUtf8(NameOf(field));
    if (const IDomainPtr domain = ObjectOf(field, &IField::get_Domain)) {
      text += ':' + ToUtf8(NameOf(domain));
    }
    text += ' ';
    return S_OK;
  });
  const IIndexesPtr indexes = ObjectOf(IClassPtr(table), &IClass::get_Indexes);
  for (int32_t i = 0; i < ValueOf(indexes, &IIndexes::get_IndexCount); ++i) {
    IIndexPtr index;
    EXPECT_OK(indexes->get_Index(i, &index));
    text += "index " + ToUtf8(NameOf(index)) + ' ';
  }
  IEnumSubtypePtr subtypes;
  EXPECT_OK(ISubtypesPtr(table)->get_Subtypes(&subtypes));
  int32_t code = 0;
  for (BString name; subtypes && subtypes->Next(&code, &name) == S_OK; name = BString()) {
    text += "subtype " + std::to_string(code) + ' ';
  }
  return text;
}

// The same holds for a field, an index, a domain and a subtype: through undo and redo the class
// keeps the schema that the file has, and a reopened class reads the same.
TEST_P(SchemaEditsInOperations, FieldsIndexesDomainsAndSubtypesStayThroughUndoAndRedo) {
  int32_t domainId = 0;
  ASSERT_OK(
      IWorkspaceDomainsPtr(workspace_.Get())
          ->AddDomain(MakeCodedDomain(u"Kinds", {{1, u"Private"}, {2, u"Public"}}), &domainId));
  const auto fieldNamed = [&](const char16_t* name) {
    return FieldNamed(ObjectOf(owners_, &ITable::get_Fields), name);
  };
  const struct {
    const char* change;
    std::function<HRESULT()> make;
  } changes[] = {
      {"field added",
       [&] { return IClassPtr(owners_)->AddField(MakeField(u"NOTE", qeltFieldTypeInteger)); }},
      {"index added",
       [&] { return IClassPtr(owners_)->AddIndex(MakeIndex(u"ByKey", {fieldNamed(u"OKEY")})); }},
      {"domain given",
       [&] {
         IDomainPtr kinds;
         RETURN_IF_FAILED(
             IWorkspaceDomainsPtr(workspace_.Get())->get_DomainByName(u"Kinds", &kinds));
         return IClassSchemaEditPtr(owners_)->AlterDomain(u"KIND", kinds);
       }},
      {"subtype added", [&] { return ISubtypesPtr(owners_)->AddSubtype(2, u"Public"); }},
      {"field deleted", [&] { return IClassPtr(owners_)->DeleteField(fieldNamed(u"NOTE")); }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    const std::string before = Describe(owners_);
    const IWorkspaceEditPtr edit(workspace_.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    const int64_t owner = InsertRow(owners_, {{u"OKEY", Variant(u"b")}, {u"KIND", Variant(1)}});
    ASSERT_OK(make());
    ASSERT_OK(edit->StopEditOperation());
    const std::string made = Describe(owners_);
    ASSERT_NE(made, before);
    const String id = u"OBJECTID = " + FromUtf8(std::to_string(owner));
    ASSERT_OK(edit->UndoEditOperation());
    EXPECT_EQ(CountRows(owners_, id), 0);
    EXPECT_EQ(Describe(owners_), made) << "undone";
    ASSERT_OK(edit->RedoEditOperation());
    EXPECT_EQ(CountRows(owners_, id), 1);
    EXPECT_EQ(Describe(owners_), made) << "redone";
    ASSERT_OK(edit->UndoEditOperation());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Owners WHERE " + ToUtf8(id)), "0");
    Reopen();
    EXPECT_EQ(Describe(owners_), made) << "reopened";
  }
}

// A session whose only edits are of the schema has edits: an undo leaves them, but stopping
// without saving takes them back in the file. An aborted operation took its own back already.
TEST_P(SchemaEditsInOperations, ASessionOfSchemaEditsAloneHasEdits) {
  const std::string before = InMemory() + " | " + Describe(owners_);
  const struct {
    const char* change;
    std::function<HRESULT(int32_t)> make;  // a new change for each `round`
  } changes[] = {
      {"alias altered",
       [&](int32_t round) {
         return IClassSchemaEditPtr(owners_)->AlterAliasName(u"Alias" +
                                                             FromUtf8(std::to_string(round)));
       }},
      {"subtype added",
       [&](int32_t round) { return ISubtypesPtr(owners_)->AddSubtype(round, u"Other"); }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    const IWorkspaceEditPtr edit(workspace_.Get());
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), VARIANT_FALSE) << "nothing yet";
    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(make(2));
    ASSERT_OK(edit->AbortEditOperation());
    EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), VARIANT_FALSE) << "aborted";

    ASSERT_OK(edit->StartEditOperation());
    ASSERT_OK(make(3));
    ASSERT_OK(edit->StopEditOperation());
    EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), VARIANT_TRUE);
    EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasUndos), VARIANT_TRUE);
    ASSERT_OK(edit->UndoEditOperation());
    EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), VARIANT_TRUE) << "undone";
    ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
    EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), VARIANT_FALSE) << "stopped";
    Reopen();
    EXPECT_EQ(InMemory() + " | " + Describe(owners_), before) << "taken back in the file";
  }
}

// A change of the schema that storage refuses writes nothing: the session has no edits after it,
// and saving it saves none. Storage refuses the change of the class's record, a record of a new
// class after the class's first, or the caller's own statement that would make names unique where
// they are not.
TEST_P(SchemaEditsInOperations, ASessionWhoseSchemaEditsWereAllRefusedHasNoEdits) {
  InsertRow(owners_, {{u"OKEY", Variant(u"a")}, {u"KIND", Variant(1)}});
  const auto refusing = [](const char* change, const char* table) {
    return std::string("CREATE TRIGGER Refusing BEFORE ") + change + " ON " + table +
           " BEGIN SELECT RAISE(ABORT, 'refused'); END";
  };
  const struct {
    const char* change;
    std::string refuse;  // the statement that makes storage refuse, before the session
    std::function<HRESULT()> make;
  } changes[] = {
      {"alias altered", refusing("UPDATE", Catalog() ? "KIV_Items" : "KIV_ObjectClasses"),
       [&] { return IClassSchemaEditPtr(owners_)->AlterAliasName(u"Refused"); }},
      {"class created", refusing("INSERT", Catalog() ? "KIV_ItemRelationships" : "KIV_FieldInfo"),
       [&] {
         ITablePtr made;
         return workspace_.Features()->CreateTable(
             u"Refused",
             MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)}),
             MakeUID(kObjectClass), nullptr, {}, &made);
       }},
      {"unique index by statement",
       {},
       [&] { return workspace_->ExecuteSQL(u"CREATE UNIQUE INDEX ByKey ON Owners (OKEY)"); }},
  };
  const std::string before = InFile();
  for (const auto& [change, refuse, make] : changes) {
    if (!refuse.empty()) {
      ASSERT_OK(workspace_->ExecuteSQL(FromUtf8(refuse)));
    }
    for (const bool inOperation : {false, true}) {
      SCOPED_TRACE(std::string(change) + (inOperation ? ", in an operation" : ""));
      const IWorkspaceEditPtr edit(workspace_.Get());
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      if (inOperation) {
        ASSERT_OK(edit->StartEditOperation());
      }
      EXPECT_FALSE(Succeeded(make()));
      TakeErrorText();
      if (inOperation) {
        ASSERT_OK(edit->StopEditOperation());
      }
      EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), VARIANT_FALSE);
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    }
    if (!refuse.empty()) {
      ASSERT_OK(workspace_->ExecuteSQL(u"DROP TRIGGER Refusing"));
    }
  }
  EXPECT_EQ(InFile(), before);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_schema WHERE name = 'Refused'"), "0");
}

// A field added or deleted, or an index added: a change of the table itself, which in the per-kind
// form no row of the system tables shows, counts among the session's edits all the same, made in
// an operation or outside one, and stopping without saving takes it back. An aborted operation
// takes its change back with it, and leaves the session without edits.
TEST_P(SchemaEditsInOperations, ASessionThatChangedATableAloneHasEdits) {
  const struct {
    const char* change;
    std::function<HRESULT(ITable*)> make;
  } changes[] = {
      {"field added",
       [](ITable* table) { return table->AddField(MakeField(u"Extra", qeltFieldTypeInteger)); }},
      {"field deleted",
       [](ITable* table) {
         return table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Note"));
       }},
      {"index added",
       [](ITable* table) {
         return table->AddIndex(
             MakeIndex(u"ByNote", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Note")}));
       }},
  };
  enum class Way { kOutside, kInAnOperation, kAborted };
  int made = 0;
  for (const auto& [change, make] : changes) {
    for (const Way way : {Way::kOutside, Way::kInAnOperation, Way::kAborted}) {
      SCOPED_TRACE(std::string(change) + (way == Way::kOutside         ? ", outside an operation"
                                          : way == Way::kInAnOperation ? ", in an operation"
                                                                       : ", aborted"));
      const std::string name = "Notes" + std::to_string(++made);
      const ITablePtr notes = workspace_.CreateTable(
          FromUtf8(name), {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)},
          kObjectClass);
      const std::string schema =
          "SELECT group_concat(sql, ';') FROM sqlite_master WHERE tbl_name = '" + name + "'";
      const std::string before = workspace_.PlainSql(schema);

      const IWorkspaceEditPtr edit(workspace_.Get());
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      if (way != Way::kOutside) {
        ASSERT_OK(edit->StartEditOperation());
      }
      ASSERT_OK(make(notes));
      if (way == Way::kInAnOperation) {
        ASSERT_OK(edit->StopEditOperation());
      } else if (way == Way::kAborted) {
        ASSERT_OK(edit->AbortEditOperation());
      }
      EXPECT_EQ(ValueOf(edit, &IWorkspaceEdit::HasEdits), ToVariantBool(way != Way::kAborted));
      ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
      EXPECT_EQ(workspace_.PlainSql(schema), before) << "taken back in the file";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, SchemaEditsInOperations, testing::ValuesIn(kBothSchemaForms));

// A table made inside an edit operation that is then aborted is gone, and so is the object that
// stands for it, held as it was made or opened again after that one was let go: no open of its
// name finds it, and it can be made again.
TEST(TablesMadeInOperations, OpenNoMoreOnceTheOperationIsAborted) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool openedAgain : {false, true}) {
      SCOPED_TRACE(testing::Message() << form << (openedAgain ? ", opened again" : ", as made"));
      TempWorkspace workspace(form);
      const std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                             MakeField(u"Note", qeltFieldTypeString)};
      const auto edit = workspace.As<IWorkspaceEdit2>();
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      ASSERT_OK(edit->StartEditOperation());
      ITablePtr held = workspace.CreateTable(u"Notes", fields, kObjectClass);
      if (openedAgain) {
        held = nullptr;
        ASSERT_OK(workspace.Features()->OpenTable(u"Notes", &held));
      }
      InsertRow(held, {{u"Note", Variant(u"taken back")}});
      ASSERT_OK(edit->AbortEditOperation());

      ITablePtr found;
      EXPECT_FALSE(Succeeded(workspace.Features()->OpenTable(u"Notes", &found)));
      const ITablePtr again = workspace.CreateTable(u"Notes", fields, kObjectClass);
      EXPECT_FALSE(IsSameObject(again, held));
      InsertRow(again, {{u"Note", Variant(u"kept")}});
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(workspace.PlainSql("SELECT Note FROM Notes"), "kept");
    }
  }
}

}  // namespace
}  // namespace morvath
