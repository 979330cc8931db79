/*
 * Checks that a workspace's in-memory table of domains stays in step with what SQLite stores while
 * domains are added, altered, replaced, deleted, refreshed or rolled back, and that the classes
 * using a domain are found and protect it from deletion. Most cases run once per schema form on a
 * fixture that owns one temporary workspace: they act through the domain interface, then reopen so
 * that the answer comes from storage and not from objects still in memory. Checks of object
 * identity therefore come before a reopen. The last fixture is fixed to the per-kind form and
 * changes its KIV_ tables with plain SQL, to get refused writes and unreadable records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Read through the domain's binding interface. The tests take a null result to mean that no
// workspace holds the domain.
IWorkspacePtr BoundWorkspaceOf(IDomain* domain) {
  return ObjectOf(IDomainBindingPtr(domain), &IDomainBinding::get_Workspace);
}

// Runs the enumerator to its end, so the caller can't read the same one again without resetting
// it.
std::vector<String> NamesOf(IEnumDomain* domains) {
  std::vector<String> names;
  IDomainPtr domain;
  while (domains->Next(&domain) == S_OK) names.push_back(NameOf(domain));
  // Sorted because the tests compare whole lists and don't want to depend on the order of
  // enumeration.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own temporary workspace in the schema form of the parameter. The helpers are
// const where they only ask the workspace; Stored is not, since it swaps the connection under the
// test.
class WorkspaceDomains : public testing::TestWithParam<SchemaForm> {
 protected:
  // Asked for on every call and not kept, so that a test that reopens goes on with whatever temp_
  // holds by then.
  IWorkspaceDomainsImplPtr Domains() const { return temp_.As<IWorkspaceDomainsImpl>(); }
  // Gives the methods that the tests call on the class itself, such as ReplaceDomain and
  // RefreshDomains. The cast is unchecked, so it relies on the object in temp_ deriving from
  // FdbWorkspace.
  FdbWorkspace& Workspace() const { return static_cast<FdbWorkspace&>(*temp_.Get()); }

  // A failure is recorded without ending the test; the id returned is then -1 unless the call
  // wrote another.
  int32_t Add(IDomain* domain) const {
    int32_t id = -1;
    EXPECT_OK(Domains()->AddDomain(domain, &id));
    return id;
  }

  /// The domain as a fresh connection reads it, or null.
  IDomainPtr Stored(TextView name) {
    // Reopening comes first, so the lookup can't be answered from the table that the earlier
    // connection had read. It also means that the rest of the test runs on the new connection.
    temp_.Reopen();
    IDomainPtr domain;
    // An absent name gives S_FALSE and a null domain. Tests that expect a domain to be gone rely
    // on this not counting as a failure.
    EXPECT_OK(Domains()->get_DomainByName(name, &domain));
    return domain;
  }

  /// A class whose field Kind has the domain.
  void CreateUser(TextView table, IDomain* domain) const {
    // The field gets its domain before the table is made, so the class is linked to the domain by
    // its creation and not by a later change.
    const auto kind = MakeField(u"Kind", qeltFieldTypeInteger);
    kind->putref_Domain(domain);
    temp_.CreateTable(table, {MakeOIDField(u"OBJECTID"), kind}, kObjectClass);
  }

  /// The classes that use the domain, in upper case and sorted.
  std::vector<String> Users(TextView domainName) {
    // Starts as TRUE so that the FALSE expected below shows that the call wrote it.
    VARIANT_BOOL someUnlisted = VARIANT_TRUE;
    IEnumDatasetNamePtr users;
    EXPECT_OK(Workspace().GetDatasetsUsingDomain(domainName, &someUnlisted, &users));
    EXPECT_EQ(someUnlisted, VARIANT_FALSE);
    std::vector<String> names;
    // A failed call is only recorded above and may leave the enumerator null, hence the test of it
    // before Next. Folding the case and sorting make the result independent of how names are
    // spelled and enumerated.
    IDatasetNamePtr user;
    while (users && users->Next(&user) == S_OK) names.push_back(ToUpper(NameOf(user)));
    std::sort(names.begin(), names.end());
    return names;
  }

  // GetParam can be used in a member initializer because googletest sets the parameter before it
  // constructs the fixture.
  TempWorkspace temp_{GetParam()};
};

// Follows the list of users through each way it can change: classes made with the domain, a class
// that gains it by added fields, the loss of those fields, and the deletion of the classes.
TEST_P(WorkspaceDomains, AClassUsesTheDomainsOfTheFieldsThatItIsMadeWithOrGainsUntilTheyGo) {
  const auto material = MakeCodedDomain(u"Material", {{1, u"Steel"}, {2, u"Wood"}});
  Add(material);
  Add(MakeRangeDomain(u"Height", 0, 100));
  CreateUser(u"Pipes", material);
  CreateUser(u"Valves", material);
  temp_.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")}, kObjectClass);

  // The links are looked up after a reopen, so they have to be in storage.
  temp_.Reopen();
  EXPECT_EQ(Users(u"Material"), (std::vector<String>{u"PIPES", u"VALVES"}));
  EXPECT_TRUE(Users(u"Height").empty());
  const IFieldPtr kind =
      FieldNamed(ObjectOf(temp_.OpenTable(u"Pipes"), &ITable::get_Fields), u"Kind");
  EXPECT_EQ(NameOf(ObjectOf(kind, &IField::get_Domain)), u"Material");
  // Two classes use the domain here, so the deletion is refused. The same call succeeds at the end
  // of the test, once the list of users is empty.
  EXPECT_EQ(Domains()->DeleteDomain(u"Material"), kErrorDomainUsedByField);

  // A field added with the domain links the class too, until the last such field goes.
  for (const TextView name : {u"Body", u"Seat"}) {
    const auto field = MakeField(name, qeltFieldTypeInteger);
    field->putref_Domain(material);
    ASSERT_OK(temp_.OpenTable(u"Plain")->AddField(field));
  }
  temp_.Reopen();
  EXPECT_EQ(Users(u"Material"), (std::vector<String>{u"PIPES", u"PLAIN", u"VALVES"}));
  const ITablePtr plain = temp_.OpenTable(u"Plain");
  // Three users are expected before each deletion: on the first pass Body and Seat both have the
  // domain, on the second only Seat does, and one field is enough to keep PLAIN listed. After the
  // second deletion the list is back to two.
  for (const TextView name : {u"Body", u"Seat"}) {
    EXPECT_EQ(Users(u"Material").size(), 3u);
    // The field is looked up anew on each pass, because the first deletion changes the table's set
    // of fields.
    ASSERT_OK(plain->DeleteField(FieldNamed(ObjectOf(plain, &ITable::get_Fields), name)));
  }
  EXPECT_EQ(Users(u"Material"), (std::vector<String>{u"PIPES", u"VALVES"}));

  // Deleting a class takes its link along, without its fields being deleted first: the list goes
  // from two users to one and then to none.
  ASSERT_OK(IDatasetPtr(temp_.OpenTable(u"Pipes"))->Delete());
  EXPECT_EQ(Users(u"Material"), (std::vector<String>{u"VALVES"}));
  ASSERT_OK(IDatasetPtr(temp_.OpenTable(u"Valves"))->Delete());
  EXPECT_TRUE(Users(u"Material").empty());
  EXPECT_EQ(Domains()->DeleteDomain(u"Material"), S_OK);
}

TEST_P(WorkspaceDomains, AddStoresWhatAFreshConnectionReadsBack) {
  const auto range = MakeRangeDomain(u"Height", 0, 100);
  const auto coded = MakeCodedDomain(u"Material", {{1, u"Steel"}, {2, u"Wood"}});
  Add(range);
  Add(coded);
  // Both sides are turned into IUnknown first, since COM defines object identity only for that
  // interface; other interface pointers to one object may differ.
  EXPECT_EQ(IUnknownPtr(BoundWorkspaceOf(range)), IUnknownPtr(temp_.Get()));

  IDomainPtr found;
  // The lookup ignores case and, before a reopen, gives back the very object that was added, not a
  // copy.
  ASSERT_EQ(Domains()->get_DomainByName(u"MATERIAL", &found), S_OK);
  EXPECT_EQ(found.Get(), coded.Get());

  temp_.Reopen();
  IEnumDomainPtr all;
  ASSERT_OK(Domains()->get_Domains(&all));
  EXPECT_EQ(NamesOf(all), (std::vector<String>{u"Height", u"Material"}));
  // Both domains were made with numbers, so the listing for string fields is empty even though the
  // workspace has two domains.
  ASSERT_OK(Domains()->get_DomainsByFieldType(qeltFieldTypeString, &all));
  EXPECT_TRUE(NamesOf(all).empty());

  ASSERT_EQ(Domains()->get_DomainByName(u"height", &found), S_OK);
  EXPECT_EQ(ValueOf(found, &IDomain::get_Type), qeltDTRange);
  EXPECT_EQ(IUnknownPtr(BoundWorkspaceOf(found)), IUnknownPtr(temp_.Get()));
  Variant maximum;
  ASSERT_OK(IRangeDomainPtr(found)->get_MaxValue(&maximum));
  // Comparing as text leaves open which numeric type the stored value comes back as.
  EXPECT_EQ(maximum.AsString(), u"100");

  ASSERT_EQ(Domains()->get_DomainByName(u"Material", &found), S_OK);
  const ICodedValueDomainPtr codes(found);
  ASSERT_TRUE(codes);
  EXPECT_EQ(ValueOf(codes, &ICodedValueDomain::get_CodeCount), 2);
  BString label;
  // Codes are counted from zero, so index 1 is the second pair, {2, Wood}.
  ASSERT_OK(codes->get_Name(1, &label));
  EXPECT_EQ(String(label), u"Wood");

  // A missing name is S_FALSE, which is a success code, so a caller has to look at the exact code
  // or at the pointer, which is null.
  EXPECT_EQ(Domains()->get_DomainByName(u"Absent", &found), S_FALSE);
  EXPECT_FALSE(found);
}

TEST_P(WorkspaceDomains, AddRefusesWhatCannotBeStored) {
  Add(MakeRangeDomain(u"Height", 0, 100));
  int32_t id = 0;
  // HEIGHT collides with the stored Height, so names are unique without regard to case. A name
  // that is empty, only blanks, or contains an apostrophe or a back quote is invalid.
  const struct {
    const char16_t* name;
    HRESULT code;
  } cases[] = {
      {u"HEIGHT", kErrorDomainAlreadyExists},   {u"", kErrorDomainInvalidName},
      {u"   ", kErrorDomainInvalidName},        {u"it's", kErrorDomainInvalidName},
      {u"back`quote", kErrorDomainInvalidName},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(Domains()->AddDomain(MakeRangeDomain(name, 0, 1), &id), code) << ToUtf8(name);
  }
  EXPECT_EQ(Domains()->AddDomain(nullptr, &id), E_INVALIDARG);
  // The id is a required output: a domain that could be added is still refused when there is
  // nowhere to put it.
  EXPECT_EQ(Domains()->AddDomain(MakeRangeDomain(u"Other", 0, 1), nullptr), E_POINTER);

  // A domain that another workspace holds is not taken over.
  TempWorkspace other(GetParam());
  const auto foreign = MakeRangeDomain(u"Foreign", 0, 1);
  ASSERT_OK(other.As<IWorkspaceDomains>()->AddDomain(foreign, &id));
  // The owner is set after the other workspace has taken the domain, so that a change made by the
  // refused call below would show.
  ASSERT_OK(foreign->put_Owner(u"Alice"));
  EXPECT_EQ(Domains()->AddDomain(foreign, &id), kErrorDomainOwnedByWorkspace);
  EXPECT_EQ(TextOf(foreign, &IDomain::get_Owner), u"Alice");  // nor given this one's user
  EXPECT_FALSE(Stored(u"Foreign"));
  EXPECT_TRUE(Stored(u"Height"));
}

TEST_P(WorkspaceDomains, DeleteRemovesTheStoredDomainAndUnbindsIt) {
  const auto range = MakeRangeDomain(u"Height", 0, 100);
  Add(range);
  ASSERT_EQ(Domains()->DeleteDomain(u"Height"), S_OK);
  // The test still holds a reference, so the object outlives its deletion; only its tie to the
  // workspace is cut.
  EXPECT_FALSE(BoundWorkspaceOf(range));
  IDomainPtr found;
  EXPECT_EQ(Domains()->get_DomainByName(u"Height", &found), S_FALSE);
  EXPECT_FALSE(Stored(u"Height"));
  // Asked after the reopen, so it is the freshly read table that no longer knows the name. Unlike
  // a lookup, deleting an absent domain is a failure.
  EXPECT_TRUE(FAILED(Domains()->DeleteDomain(u"Height")));
}

TEST_P(WorkspaceDomains, DeleteKnowsOnlyTheDomainsThatTheTableRead) {
  Add(MakeRangeDomain(u"Height", 0, 100));
  // Another connection adds a domain after this one has read its table.
  const IWorkspacePtr second = temp_.OpenAnother();
  int32_t id = 0;
  ASSERT_OK(IWorkspaceDomainsPtr(second)->AddDomain(MakeRangeDomain(u"Width", 0, 9), &id));
  // Width is already in storage, but the deletion goes by the table that this connection read
  // earlier, and that has only Height. After the refresh the same call finds it.
  EXPECT_EQ(Domains()->DeleteDomain(u"Width"), kErrorDomainNotFound);

  ASSERT_OK(Workspace().RefreshDomains());
  ASSERT_EQ(Domains()->DeleteDomain(u"Width"), S_OK);
  EXPECT_FALSE(Stored(u"Width"));
  EXPECT_TRUE(Stored(u"Height"));
}

/// A connection whose commits can be made to fail after every write has succeeded.
class RefusingCommits : public sqlite::SqliteWorkspace {
 public:
  // The refusal comes before the base class is called, so the transaction is still open when the
  // error is returned and has to be aborted by whoever asked for the commit.
  HRESULT CommitTransaction() override {
    return refuse ? E_ACCESSDENIED : SqliteWorkspace::CommitTransaction();
  }

  // Starts off so that the connection and the first domain can be set up normally.
  bool refuse = false;
};

TEST_P(WorkspaceDomains, AFailedCommitLeavesTheTableAsStorageHasIt) {
  const auto refusing = MakeObject<RefusingCommits>();
  // This is a second connection to the file of temp_. Keeping the two apart lets the test compare
  // the table of the refusing connection with what was really committed.
  ASSERT_OK(refusing->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, temp_.Path()}})));
  refusing->put_PathName(temp_.Path());
  ASSERT_OK(refusing->Connect());
  const IWorkspaceDomainsPtr domains(refusing);
  const auto height = MakeRangeDomain(u"Height", 0, 100);
  int32_t id = 0;
  ASSERT_OK(domains->AddDomain(height, &id));

  refusing->refuse = true;
  const auto width = MakeRangeDomain(u"Width", 0, 9);
  // The error of the commit is passed on unchanged.
  EXPECT_EQ(domains->AddDomain(width, &id), E_ACCESSDENIED);
  EXPECT_EQ(domains->DeleteDomain(u"Height"), E_ACCESSDENIED);
  // The failed edits have ended their own transactions. One left open would swallow the next edit.
  EXPECT_FALSE(FlagOf(ITransactionsPtr(refusing), &ITransactions::get_InTransaction));
  IDomainPtr found;
  // Both edits are undone in memory as well: Width is neither listed nor bound, and Height is back
  // as the same object, bound as before.
  EXPECT_EQ(domains->get_DomainByName(u"Width", &found), S_FALSE);
  EXPECT_FALSE(BoundWorkspaceOf(width));
  ASSERT_EQ(domains->get_DomainByName(u"Height", &found), S_OK);
  EXPECT_EQ(found.Get(), height.Get());
  EXPECT_TRUE(BoundWorkspaceOf(height));

  refusing->refuse = false;
  // Stored asks through temp_, the other connection, so it sees only committed records.
  EXPECT_FALSE(Stored(u"Width"));
  EXPECT_TRUE(Stored(u"Height"));
  EXPECT_OK(domains->AddDomain(width, &id));  // free to be added once more
}

TEST_P(WorkspaceDomains, ARolledBackTransactionOfTheCallersTakesTheTableBackWithStorage) {
  Add(MakeRangeDomain(u"Height", 0, 100));
  Add(MakeRangeDomain(u"Lanes", 0, 4));
  // Kept from before the transaction, to show afterwards that the rollback brings back the same
  // objects and not new ones with equal content.
  IDomainPtr height, lanes;
  ASSERT_OK(Domains()->get_DomainByName(u"Height", &height));
  ASSERT_OK(Domains()->get_DomainByName(u"Lanes", &lanes));
  const IDomainPtr width = MakeRangeDomain(u"Width", 0, 1);
  const ITransactionsPtr transactions(temp_.Get());
  ASSERT_OK(transactions->StartTransaction());
  int32_t id = -1;
  // Inside a transaction that the caller opened, a successful add answers S_FALSE. The domain is
  // in the table, but whether it stays depends on how the caller ends the transaction.
  EXPECT_EQ(Domains()->AddDomain(width, &id), S_FALSE);
  EXPECT_OK(Domains()->DeleteDomain(u"Height"));
  // Changes both the name and the range of Lanes, from 0 to 4 into 0 to 9, so a rollback has to
  // restore the key in the table and the contents of the object.
  EXPECT_OK(Domains()->AlterDomainWithName(MakeRangeDomain(u"Roads", 0, 9), u"Lanes"));
  ASSERT_OK(transactions->AbortTransaction());

  // The table answers as storage does.
  IDomainPtr found;
  EXPECT_EQ(Domains()->get_DomainByName(u"Width", &found), S_FALSE);
  EXPECT_FALSE(BoundWorkspaceOf(width));
  EXPECT_EQ(Domains()->get_DomainByName(u"Roads", &found), S_FALSE);
  ASSERT_OK(Domains()->get_DomainByName(u"Lanes", &found));
  EXPECT_EQ(found.Get(), lanes.Get());
  Variant maximum;
  ASSERT_OK(IRangeDomainPtr(found)->get_MaxValue(&maximum));
  // The maximum is 4 again and not the 9 of the abandoned change, read from the same object as
  // before.
  EXPECT_EQ(maximum.AsInt32(), 4);
  ASSERT_OK(Domains()->get_DomainByName(u"Height", &found));
  EXPECT_EQ(found.Get(), height.Get());
  EXPECT_TRUE(BoundWorkspaceOf(height));
  // So what is stored can be added or deleted again.
  EXPECT_OK(Domains()->AddDomain(MakeRangeDomain(u"Width", 0, 1), &id));
  EXPECT_OK(Domains()->DeleteDomain(u"Height"));

  // A discarded edit session is rolled back too.
  const IWorkspaceEditPtr edit(temp_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_EQ(Domains()->AddDomain(MakeRangeDomain(u"Speed", 0, 1), &id), S_FALSE);
  // Stops the session without saving, so the domain that was added in it must leave the table too.
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
  EXPECT_EQ(Domains()->get_DomainByName(u"Speed", &found), S_FALSE);

  // What a committed transaction of the caller's changed stays.
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_EQ(Domains()->AddDomain(MakeRangeDomain(u"Depth", 0, 1), &id), S_FALSE);
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(Domains()->get_DomainByName(u"Depth", &found), S_OK);
  // After a reopen, storage has Depth from the committed transaction, Width from the add made
  // outside any transaction, and Lanes under its old name.
  EXPECT_TRUE(Stored(u"Depth"));
  EXPECT_TRUE(Stored(u"Width"));
  EXPECT_TRUE(Stored(u"Lanes"));
}

TEST_P(WorkspaceDomains, ReplaceTakesTheEnteredDomainAndLetsTheRemovedOneGo) {
  const auto old = MakeRangeDomain(u"Height", 0, 100);
  Add(old);
  {
    const auto replacement = MakeRangeDomain(u"Elevation", 0, 9);
    // The entry is found by the old name without regard to case, and afterwards it is listed under
    // the replacement's own name.
    ASSERT_EQ(Workspace().ReplaceDomain(u"HEIGHT", replacement), S_OK);
    EXPECT_EQ(IUnknownPtr(BoundWorkspaceOf(replacement)), IUnknownPtr(temp_.Get()));
  }
  EXPECT_FALSE(BoundWorkspaceOf(old));
  IDomainPtr found;
  ASSERT_EQ(Domains()->get_DomainByName(u"Elevation", &found), S_OK);
  EXPECT_EQ(NameOf(found), u"Elevation");  // still alive after the caller let go of it
  IDomainPtr gone;
  EXPECT_EQ(Domains()->get_DomainByName(u"Height", &gone), S_FALSE);

  // The same object is only re-keyed.
  found->put_Name(u"Level");
  ASSERT_EQ(Workspace().ReplaceDomain(u"Elevation", found), S_OK);
  IDomainPtr again;
  ASSERT_EQ(Domains()->get_DomainByName(u"level", &again), S_OK);
  EXPECT_EQ(again.Get(), found.Get());
  EXPECT_TRUE(BoundWorkspaceOf(found));

  // An unknown name is only S_FALSE, with nothing replaced, while an empty name or a null domain
  // is an invalid argument.
  EXPECT_EQ(Workspace().ReplaceDomain(u"Absent", found), S_FALSE);
  EXPECT_EQ(Workspace().ReplaceDomain(u"", found), E_INVALIDARG);
  EXPECT_EQ(Workspace().ReplaceDomain(u"Level", nullptr), E_INVALIDARG);
}

// In the older tables a rename leaves the records of the classes that use the domain as they are,
// so this holds for the item catalog only.
class CatalogDomains : public WorkspaceDomains {};

TEST_P(CatalogDomains, ARenamedDomainInUseKeepsItsNewNameAndCannotBeDeleted) {
  const auto coded = MakeCodedDomain(u"Material", {{1, u"Steel"}, {2, u"Wood"}});
  Add(coded);
  CreateUser(u"Pipes", coded);

  // This is the workspace's own object, changed in place before the workspace is told.
  // AlterDomainWithName therefore needs the name under which the domain is still stored.
  coded->put_Name(u"PipeMaterial");
  coded->put_Description(u"what a pipe is made of");
  ASSERT_OK(Domains()->AlterDomainWithName(coded, u"Material"));
  IDomainPtr found;
  ASSERT_EQ(Domains()->get_DomainByName(u"PipeMaterial", &found), S_OK);
  EXPECT_EQ(found.Get(), coded.Get());

  const auto renamed = Stored(u"PipeMaterial");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(TextOf(renamed, &IDomain::get_Description), u"what a pipe is made of");
  EXPECT_EQ(Domains()->get_DomainByName(u"Material", &found), S_FALSE);

  // The class was linked to the domain under its earlier name and is found under the new one,
  // again without regard to case.
  EXPECT_EQ(Users(u"pipematerial"), (std::vector<String>{u"PIPES"}));

  // Since the link followed the rename, it still protects the domain from deletion.
  EXPECT_EQ(Domains()->DeleteDomain(u"PipeMaterial"), kErrorDomainUsedByField);
  EXPECT_TRUE(Stored(u"PipeMaterial"));
}

TEST_P(WorkspaceDomains, AlterRefusesAnUnknownNameAndATakenOne) {
  Add(MakeRangeDomain(u"Height", 0, 100));
  Add(MakeRangeDomain(u"Width", 0, 100));
  const auto stranger = MakeRangeDomain(u"Depth", 0, 1);
  // Without a separate name the domain's own is looked up, and Depth is not in the table.
  EXPECT_EQ(Domains()->AlterDomain(stranger), kErrorDomainNotFound);

  IDomainPtr width;
  ASSERT_EQ(Domains()->get_DomainByName(u"Width", &width), S_OK);
  // The name is changed on the object itself and the old one passed along, so the refusals are
  // about the new name: HEIGHT is taken by Height, and the next one is invalid.
  width->put_Name(u"HEIGHT");
  EXPECT_EQ(Domains()->AlterDomainWithName(width, u"Width"), kErrorDomainAlreadyExists);
  width->put_Name(u"it's");
  EXPECT_EQ(Domains()->AlterDomainWithName(width, u"Width"), kErrorDomainInvalidName);
  // The test renamed the workspace's own object, so it puts the name back before Width is altered
  // again.
  width->put_Name(u"Width");

  // A definition given as a new object is copied into the workspace's own.
  const auto wider = MakeRangeDomain(u"Width", 0, 500);
  EXPECT_EQ(Domains()->AlterDomain(wider), S_FALSE);  // it was not bound before
  Variant maximum;
  // Read from width although wider was passed in: the new maximum of 500 was copied into the
  // object that callers already hold.
  ASSERT_OK(IRangeDomainPtr(width)->get_MaxValue(&maximum));
  EXPECT_EQ(maximum.AsString(), u"500");
  const auto stored = Stored(u"Width");
  ASSERT_TRUE(stored);
  ASSERT_OK(IRangeDomainPtr(stored)->get_MaxValue(&maximum));
  EXPECT_EQ(maximum.AsString(), u"500");
}

TEST_P(WorkspaceDomains, RefreshReadsWhatAnotherConnectionAdded) {
  const auto height = MakeRangeDomain(u"Height", 0, 100);
  Add(height);
  const IWorkspacePtr second = temp_.OpenAnother();
  int32_t id = 0;
  ASSERT_OK(IWorkspaceDomainsPtr(second)->AddDomain(MakeRangeDomain(u"Width", 0, 9), &id));

  ASSERT_OK(Workspace().RefreshDomains());
  // A refresh lets go of the objects it had and reads new ones, even for domains that did not
  // change. Pointers kept across a refresh no longer belong to the workspace.
  EXPECT_FALSE(BoundWorkspaceOf(height));
  IDomainPtr found;
  EXPECT_EQ(Domains()->get_DomainByName(u"Width", &found), S_OK);
  EXPECT_EQ(Domains()->get_DomainByName(u"Height", &found), S_OK);
  EXPECT_NE(found.Get(), height.Get());
}

// Tests belong to the fixture they name, so the derived fixture needs its own instantiation, and
// the tests of WorkspaceDomains are not repeated for it.
INSTANTIATE_TEST_SUITE_P(BothForms, WorkspaceDomains, testing::ValuesIn(kBothSchemaForms));
INSTANTIATE_TEST_SUITE_P(ItemCatalog, CatalogDomains, testing::Values(SchemaForm::kCatalog));

// ---- The older tables, damaged on purpose with plain SQL

class OlderDomainTables : public testing::Test {
 protected:
  IWorkspaceDomainsImplPtr Domains() const { return temp_.As<IWorkspaceDomainsImpl>(); }

  // One domain of each kind, so that the tables for ranges and for coded values both have a record
  // that a test can damage or block.
  void SetUp() override {
    int32_t id = 0;
    ASSERT_OK(Domains()->AddDomain(MakeRangeDomain(u"Height", 0, 100), &id));
    ASSERT_OK(Domains()->AddDomain(MakeCodedDomain(u"Material", {{1, u"Steel"}}), &id));
  }

  TempWorkspace temp_{SchemaForm::kPerKind};
};

// A domain's records are written, and deleted, one after the other. Inside a caller's transaction
// too, one that can't follow takes back those before it, and the transaction goes on.
TEST_F(OlderDomainTables, ARefusedRecordInsideACallersTransactionLeavesItNothingToCommit) {
  // Both counts in one text. With the two domains of SetUp, one of them a range, it is "2 1".
  const auto rows = [&] {
    return temp_.PlainSql(
        "SELECT (SELECT count(*) FROM KIV_Domains) || ' ' || "
        "(SELECT count(*) FROM KIV_RangeDomains)");
  };
  const auto transactions = temp_.As<ITransactions>();
  // Blocks one kind of statement with a trigger, runs the edit in a transaction of the caller's,
  // and commits. The edit must fail but leave the transaction open, and the commit must change
  // neither count.
  const auto refused = [&](const std::string& refusal, const std::function<HRESULT()>& edit) {
    SCOPED_TRACE(refusal);
    // RAISE(ABORT) undoes only the statement that set off the trigger and keeps the transaction
    // open. Records written before it stay unless the edit itself takes them back, which is what
    // the counts show.
    temp_.PlainSql("CREATE TRIGGER refuse BEFORE " + refusal +
                   " BEGIN SELECT RAISE(ABORT, 'no'); END");
    const std::string before = rows();
    ASSERT_OK(transactions->StartTransaction());
    EXPECT_TRUE(FAILED(edit()));
    EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
    ASSERT_OK(transactions->CommitTransaction());
    EXPECT_EQ(rows(), before);
    // The trigger has a fixed name, so it has to go before the next call creates it again.
    temp_.PlainSql("DROP TRIGGER refuse");
  };
  int32_t id = 0;
  refused("INSERT ON KIV_RangeDomains",
          [&] { return Domains()->AddDomain(MakeRangeDomain(u"Width", 0, 9), &id); });
  // Blocking each table in turn means that, whichever record is deleted first, one of the passes
  // fails with the other record already gone.
  for (const char* table : {"KIV_Domains", "KIV_RangeDomains"}) {
    refused("DELETE ON " + std::string(table), [&] { return Domains()->DeleteDomain(u"Height"); });
  }
}

TEST_F(OlderDomainTables, AFailedReadLeavesNothingThatCountsAsRead) {
  // Closed before the change, so that the connection opened afterwards has not read any domains
  // yet.
  temp_.Close();
  temp_.PlainSql("ALTER TABLE KIV_CodedDomains RENAME TO Aside");
  temp_.Reopen();

  // The range domains were read before the coded-value table failed; they don't stay.
  IDomainPtr found;
  // Height's own records are intact, but the read is taken as a whole: if one table can't be read,
  // no domain is known.
  EXPECT_TRUE(FAILED(Domains()->get_DomainByName(u"Height", &found)));
  EXPECT_TRUE(FAILED(Domains()->get_DomainByName(u"Material", &found)));

  // Repaired while the connection stays open. The next lookup succeeds without a reopen because
  // the failed read was not remembered as done.
  temp_.PlainSql("ALTER TABLE Aside RENAME TO KIV_CodedDomains");
  EXPECT_EQ(Domains()->get_DomainByName(u"Material", &found), S_OK);
  EXPECT_EQ(Domains()->get_DomainByName(u"Height", &found), S_OK);
}

TEST_F(OlderDomainTables, AListOfCodesThatDoesNotDecodeKeepsTheDomainsBeforeIt) {
  temp_.Close();
  // Here the table can be read and only the contents of a row are bad. Unlike a missing table,
  // that fails just the first lookup and keeps what was read before it.
  temp_.PlainSql("UPDATE KIV_CodedDomains SET CodedValues = X'0500'");
  temp_.Reopen();

  IDomainPtr found;
  EXPECT_TRUE(FAILED(Domains()->get_DomainByName(u"Material", &found)));
  EXPECT_EQ(Domains()->get_DomainByName(u"Height", &found), S_OK);
  // The table counts as read, so the damaged domain now seems absent.
  EXPECT_EQ(Domains()->get_DomainByName(u"Material", &found), S_FALSE);
}

TEST_F(OlderDomainTables, ADomainWhoseCodesCanNotBeReadIsStillDeleted) {
  temp_.CreateTable(u"Pipes", {MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeInteger)},
                    kObjectClass);
  const struct {
    const char* codes;
    HRESULT read;
  } cases[] = {
      {"X'0500'", kErrorCodedValueListTruncated},              // not even a whole count
      {"X'0300000003000100'", kErrorCodedValueListTruncated},  // three codes, half of one
      {"X'0100000063000100000041000000'", kErrorCodedValueListInvalidType},  // no such type
  };
  for (const auto& [codes, read] : cases) {
    int32_t id = 0;
    IDomainPtr material;
    // The previous pass deleted Material, so each later pass puts a sound one back before damaging
    // it.
    if (Domains()->get_DomainByName(u"Material", &material) != S_OK) {
      ASSERT_OK(Domains()->AddDomain(MakeCodedDomain(u"Material", {{1, u"Steel"}}), &id));
    }
    // Links the field to the domain by hand, so there is a reference for the deletion to clear.
    temp_.PlainSql(
        "INSERT INTO KIV_FieldInfo (ClassID, FieldName, DefaultDomainName) SELECT ID, 'Kind', "
        "'Material' FROM KIV_ObjectClasses WHERE Name = 'Pipes'");
    temp_.Close();
    temp_.PlainSql(std::string("UPDATE KIV_CodedDomains SET CodedValues = ") + codes);
    temp_.Reopen();

    EXPECT_EQ(Domains()->get_DomainByName(u"Material", &material), read) << codes;
    // Reopened because the failed lookup has left a table that counts as read and lacks Material.
    // On a fresh connection the deletion meets the damaged record itself.
    temp_.Reopen();
    // Its records go, and so do the fields' references to it; the other domains stay.
    EXPECT_OK(Domains()->DeleteDomain(u"Material")) << codes;
    EXPECT_EQ(temp_.PlainSql("SELECT DomainName FROM KIV_Domains"), "Height") << codes;
    EXPECT_EQ(temp_.PlainSql("SELECT count(*) FROM KIV_CodedDomains"), "0") << codes;
    // quote() writes the value as an SQL literal, so empty text and NULL would give different
    // results.
    EXPECT_EQ(temp_.PlainSql("SELECT quote(DefaultDomainName) FROM KIV_FieldInfo WHERE FieldName "
                             "= 'Kind'"),
              "''")
        << codes;
    // Otherwise the next pass would add a second row for the same field, and the query above would
    // return two.
    temp_.PlainSql("DELETE FROM KIV_FieldInfo WHERE FieldName = 'Kind'");
  }
}

TEST_F(OlderDomainTables, AClassWhoseFieldHasTheDomainUsesIt) {
  temp_.CreateTable(u"Pipes", {MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeInteger)},
                    kObjectClass);
  temp_.CreateTable(u"Wells", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  // What a class's own schema operations write when a field takes the domain.
  temp_.PlainSql(
      "INSERT INTO KIV_FieldInfo (ClassID, FieldName, DefaultDomainName) SELECT ID, 'Kind', "
      "'Material' FROM KIV_ObjectClasses WHERE Name = 'Pipes'");

  VARIANT_BOOL someUnlisted = VARIANT_TRUE;
  IEnumDatasetNamePtr users;
  ASSERT_OK(
      temp_.As<IWorkspaceSchemaImpl>()->GetDatasetsUsingDomain(u"MATERIAL", &someUnlisted, &users));
  // The domain was asked for in capitals and the user is compared without regard to case, so the
  // test doesn't depend on how either name is stored.
  IDatasetNamePtr user;
  ASSERT_EQ(users->Next(&user), S_OK);
  EXPECT_TRUE(EqualsNoCase(NameOf(user), u"Pipes"));
  EXPECT_EQ(users->Next(&user), S_FALSE);
  EXPECT_EQ(someUnlisted, VARIANT_FALSE);

  ASSERT_OK(
      temp_.As<IWorkspaceSchemaImpl>()->GetDatasetsUsingDomain(u"Height", &someUnlisted, &users));
  // An unused domain still gives an enumerator, which is at its end at once. Height can then be
  // deleted, while Material can't.
  EXPECT_EQ(users->Next(&user), S_FALSE);
  EXPECT_EQ(Domains()->DeleteDomain(u"Material"), kErrorDomainUsedByField);
  EXPECT_EQ(Domains()->DeleteDomain(u"Height"), S_OK);
}

TEST_F(OlderDomainTables, AClassWhoseSubtypeHasTheDomainUsesIt) {
  // Wells' subtype rows come first, so their own ids are the codes that Pipes uses.
  const ITablePtr wells = temp_.CreateTable(
      u"Wells", {MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeInteger)},
      kObjectClass);
  const ITablePtr pipes =
      temp_.CreateTable(u"Pipes",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeInteger),
                         MakeField(u"Stuff", qeltFieldTypeInteger)},
                        kObjectClass);
  // Wells takes codes 7 and 8 and Pipes takes code 1. A search that mistook a subtype's row id for
  // its code would match the first row of Wells with code 1 and list the wrong class.
  for (const auto& [table, codes] :
       {std::pair{wells, std::vector{7, 8}}, std::pair{pipes, std::vector{1}}}) {
    const ISubtypesPtr subtypes(table);
    ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
    for (const int32_t code : codes) ASSERT_OK(subtypes->AddSubtype(code, u"Some"));
  }
  IDomainPtr material;
  ASSERT_OK(Domains()->get_DomainByName(u"Material", &material));
  // The domain is set for Stuff in subtype 1 only, not on the field itself, so the class counts as
  // a user through its subtype alone.
  ASSERT_OK(ISubtypesPtr(pipes)->putref_Domain(1, u"Stuff", material));

  VARIANT_BOOL someUnlisted = VARIANT_TRUE;
  IEnumDatasetNamePtr users;
  ASSERT_OK(
      temp_.As<IWorkspaceSchemaImpl>()->GetDatasetsUsingDomain(u"Material", &someUnlisted, &users));
  std::vector<String> names;
  IDatasetNamePtr user;
  while (users->Next(&user) == S_OK) names.push_back(NameOf(user));
  EXPECT_EQ(names, std::vector<String>{u"Pipes"});
  EXPECT_EQ(someUnlisted, VARIANT_FALSE);
}

}  // namespace
}  // namespace morvath
