// The aliases and model names of classes and of their fields, in both forms of the system tables.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/workspace/transactions.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The tests change aliases and model names of two small classes, "Parcels" and "Roads", and read
// them back twice: from the open objects, and again after `Reopen`, when they have to come from
// the file. A test lets go of its tables before it reopens the workspace and then opens them anew.
// Where the two schema forms differ in limits or in what must be unique, the test branches on its
// parameter.
class ClassNames : public testing::TestWithParam<SchemaForm> {
 protected:
  ClassNames() {
    for (const char16_t* name : {u"Parcels", u"Roads"}) {
      // Declared inside the loop, each table is released at the end of its turn, so a test starts
      // with no class held.
      ITablePtr table;
      EXPECT_OK(workspace_.Features()->CreateTable(
          name, MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)}),
          MakeUID(kObjectClass), nullptr, {}, &table));
    }
  }

  ITablePtr Open(TextView name) const { return workspace_.OpenTable(name); }
  static IClassSchemaEditPtr Edit(ITable* table) { return IClassSchemaEditPtr(table); }

  // Taking any object that has an IModelInfo, it serves classes and fields alike.
  static String ModelName(IUnknown* named) {
    return TextOf(IModelInfoPtr(named), &IModelInfo::get_ModelName);
  }
  // The fields are asked for anew on each call, so a test sees the alias or model name as it is
  // after its last change.
  static IFieldPtr Field(ITable* table, TextView name) {
    return FieldNamed(ObjectOf(table, &ITable::get_Fields), name);
  }

  void Reopen() { workspace_.Reopen(); }

  TempWorkspace workspace_{GetParam()};
};

// The older tables match model names as they are written; the catalog ignores their case.
TEST_P(ClassNames, AModelNameBelongsToOneClass) {
  ITablePtr parcels = Open(u"Parcels");
  ITablePtr roads = Open(u"Roads");
  ASSERT_OK(Edit(parcels)->AlterModelName(u"Land"));
  EXPECT_EQ(Edit(roads)->AlterModelName(u"Land"), kErrorModelNameNotUnique);
  if (GetParam() == SchemaForm::kCatalog) {
    EXPECT_EQ(Edit(roads)->AlterModelName(u"LAND"), kErrorModelNameNotUnique);
  }
  // A refused name leaves the class with the one it had, which is empty for a new class.
  EXPECT_EQ(ModelName(roads), u"");
  // A class does not clash with itself when it is given the name it already has.
  EXPECT_OK(Edit(parcels)->AlterModelName(u"Land"));
  // Empty means no model name and is not held to be unique: further down both classes have it at
  // once.
  EXPECT_OK(Edit(roads)->AlterModelName(u""));

  parcels = roads = nullptr;
  Reopen();
  EXPECT_EQ(ModelName(Open(u"Parcels")), u"Land");
  EXPECT_EQ(ModelName(Open(u"Roads")), u"");
  // Let go of, its name is free for another.
  ASSERT_OK(Edit(Open(u"Parcels"))->AlterModelName(u""));
  EXPECT_OK(Edit(Open(u"Roads"))->AlterModelName(u"Land"));
}

// The older tables hold an alias of up to 160 characters.
TEST_P(ClassNames, AFieldAliasIsKeptAsGivenUpToItsLongest) {
  ITablePtr table = Open(u"Parcels");
  const String longest(255, u'a');
  // Two limits meet here. At 256 characters the alias is too long in either form; at 255 the
  // catalog takes it, while the older form refuses it with another error and takes 160.
  EXPECT_EQ(Edit(table)->AlterFieldAliasName(u"Name", longest + u"a"), kErrorFieldAliasTooLong);
  if (GetParam() == SchemaForm::kCatalog) {
    ASSERT_OK(Edit(table)->AlterFieldAliasName(u"Name", longest));
  } else {
    EXPECT_EQ(Edit(table)->AlterFieldAliasName(u"Name", longest), kErrorFieldValueTooLong);
    // The refusal left the alias as it was, and a field given none answers with its own name.
    EXPECT_EQ(TextOf(Field(table, u"Name"), &IField::get_AliasName), u"Name");
    ASSERT_OK(Edit(table)->AlterFieldAliasName(u"Name", String(160, u'a')));
  }
  // The apostrophe would end a text in SQL early if the alias were put into a statement unescaped.
  ASSERT_OK(Edit(table)->AlterFieldAliasName(u"Name", u"Owner's name"));
  EXPECT_EQ(Edit(table)->AlterFieldAliasName(u"Missing", u"Anything"), kErrorFieldNotFound);
  ASSERT_OK(Edit(table)->AlterFieldModelName(u"Name", u"OwnerName"));

  table = nullptr;
  Reopen();
  table = Open(u"Parcels");
  EXPECT_EQ(TextOf(Field(table, u"Name"), &IField::get_AliasName), u"Owner's name");
  EXPECT_EQ(ModelName(Field(table, u"Name")), u"OwnerName");
}

// The older tables find a field by its model name within its class; the catalog does not.
TEST_P(ClassNames, AFieldModelNameIsUniqueInItsClassInTheOlderForm) {
  const ITablePtr table = Open(u"Parcels");
  // A second field in the same class is needed to contest the model name.
  ASSERT_OK(table->AddField(MakeField(u"Owner", qeltFieldTypeString)));
  ASSERT_OK(Edit(table)->AlterFieldModelName(u"Name", u"Title"));
  const HRESULT again = Edit(table)->AlterFieldModelName(u"Owner", u"Title");
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(again, kErrorFieldModelNameNotUnique);
    // Unlike a class, a field that was given no model name answers with its own name, so the
    // refused change leaves "Owner".
    EXPECT_EQ(ModelName(Field(table, u"Owner")), u"Owner");
  } else {
    EXPECT_OK(again);
  }
  // Another class may use it.
  EXPECT_OK(Edit(Open(u"Roads"))->AlterFieldModelName(u"Name", u"Title"));
}

TEST_P(ClassNames, AnAliasChangedInsideTheCallersTransactionIsTheCallersToKeep) {
  ITablePtr table = Open(u"Parcels");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  // S_FALSE still means that the alias was changed, but inside a transaction that the caller has
  // yet to commit. The same call after the commit returns S_OK.
  EXPECT_EQ(Edit(table)->AlterAliasName(u"Lots"), S_FALSE);
  // The object shows the new alias at once, before the commit.
  EXPECT_EQ(TextOf(IObjectClassPtr(table), &IObjectClass::get_AliasName), u"Lots");
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(Edit(table)->AlterAliasName(u"Owner's lots"), S_OK);

  table = nullptr;
  Reopen();
  EXPECT_EQ(TextOf(IObjectClassPtr(Open(u"Parcels")), &IObjectClass::get_AliasName),
            u"Owner's lots");
}

// A caller may run its transactions and savepoints as statements too. The alias in memory then
// follows the file through each of them, and no later rollback puts back what was committed.
TEST_P(ClassNames, AnAliasFollowsTheTransactionStatementsThatTheCallerRuns) {
  // In SQLite a SAVEPOINT outside a transaction begins one, and releasing it commits. ROLLBACK TO
  // undoes the changes but keeps the savepoint, so those cases still need a RELEASE or an END.
  // Savepoint names match whatever their case or quotes, as "Edit" and edit do.
  const struct {
    const char* what;
    // `before` runs ahead of the change of alias and `after` behind it. In the last case the
    // savepoint is made after the change, so rolling back to it does not reach the alias, and the
    // COMMIT keeps "Lots".
    std::vector<const char16_t*> before, after;
    bool kept;
  } cases[] = {
      {"rolled back", {u"BEGIN"}, {u"ROLLBACK"}, false},
      {"committed", {u"BEGIN DEFERRED TRANSACTION"}, {u"COMMIT;"}, true},
      {"rolled back to a savepoint",
       {u"BEGIN", u"SAVEPOINT edit"},
       {u"ROLLBACK TO edit", u"END"},
       false},
      {"released", {u"BEGIN", u"SAVEPOINT edit"}, {u"RELEASE edit", u"COMMIT"}, true},
      {"rolled back to the savepoint that began it",
       {u"SAVEPOINT \"Edit\""},
       {u"ROLLBACK TRANSACTION TO SAVEPOINT edit", u"RELEASE edit"},
       false},
      {"released with the savepoint that began it",
       {u"SAVEPOINT edit"},
       {u"RELEASE SAVEPOINT edit"},
       true},
      {"rolled back beyond a savepoint",
       {u"SAVEPOINT outer", u"SAVEPOINT inner"},
       {u"ROLLBACK TO outer", u"RELEASE outer"},
       false},
      // A savepoint may be named by a text as well, which SQLite matches as the name.
      {"rolled back to a savepoint made after it",
       {u"BEGIN TRANSACTION 'mine'"},
       {u"SAVEPOINT 'it''s'", u"ROLLBACK TO \"IT'S\"", u"COMMIT TRANSACTION 'mine'"},
       true},
  };
  const auto transactions = workspace_.As<ITransactions>();
  const auto alias = [](ITable* table) {
    return TextOf(IObjectClassPtr(table), &IObjectClass::get_AliasName);
  };
  // Read once before the first case, it is both what a rollback must bring back and what each case
  // restores at its end.
  const String original = alias(Open(u"Parcels"));
  for (const auto& [what, before, after, kept] : cases) {
    SCOPED_TRACE(what);
    ITablePtr table = Open(u"Parcels");
    for (const char16_t* statement : before) ASSERT_OK(workspace_->ExecuteSQL(statement));
    // Success is all that is asked, since a change inside an open transaction may answer S_FALSE.
    EXPECT_TRUE(SUCCEEDED(Edit(table)->AlterAliasName(u"Lots")));
    for (const char16_t* statement : after) ASSERT_OK(workspace_->ExecuteSQL(statement));
    // Every case has to close what it opened, or the StartTransaction below would not begin a
    // transaction of its own.
    EXPECT_FALSE(FlagOf(transactions, &ITransactions::get_InTransaction));
    const String expected = kept ? u"Lots" : original;
    EXPECT_EQ(alias(table), expected);
    // The empty transaction is a probe: an old alias still remembered from the statements above
    // would be put back by this abort, and a kept "Lots" would be lost.
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_EQ(alias(table), expected) << "a later rollback puts back nothing committed";
    table = nullptr;
    Reopen();
    table = Open(u"Parcels");
    // Now the alias comes from the file, which must agree with what memory said before the
    // workspace was reopened.
    EXPECT_EQ(alias(table), expected);
    // Without this a case that keeps "Lots" would hand it on, and the next one that rolls back
    // would not find `original`.
    ASSERT_TRUE(SUCCEEDED(Edit(table)->AlterAliasName(original)));
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, ClassNames, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
