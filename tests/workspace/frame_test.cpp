/*
 * Checks what a workspace without a catalog schema does by itself: its register of tables, its
 * connection properties, its refusals, its notification context and the interface ids it answers.
 * The tests call it through queried interfaces or through `workspace_`, a view of the object that
 * `temp_` holds. Many output variables start with a wrong value, so a passing check shows that the
 * call really wrote them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

uint32_t ReferencesTo(IUnknown* object) {
  // Release returns the count after its decrement, so adding first leaves the count unchanged and
  // reports it: 2 goes to 3 and back to 2.
  object->AddRef();
  return object->Release();
}

class WorkspaceFrame : public testing::Test {
 protected:
  const TempWorkspace temp_{SchemaForm::kNone};
  FdbWorkspace& workspace_ = static_cast<FdbWorkspace&>(*temp_.Get());
};

TEST_F(WorkspaceFrame, KeepsTheFirstTableOfANameInAnyCase) {
  const ITablePtr first = temp_.CreateTable(u"Évry", {MakeOIDField(u"ID")});
  ITablePtr second = temp_.CreateTable(u"Other", {MakeOIDField(u"ID")});
  EXPECT_EQ(workspace_.RegisterTable(u"évry", second), S_FALSE);
  ITablePtr found;
  EXPECT_EQ(workspace_.FindTable(u"ÉVRY", &found), S_OK);
  EXPECT_EQ(found, first);

  // Drops the test's last reference to Other. The lookup then finds nothing, which shows that the
  // register does not keep a table alive.
  second = nullptr;
  EXPECT_EQ(workspace_.FindTable(u"Other", &found), S_FALSE);
  EXPECT_EQ(workspace_.UnregisterTable(u"Other"), S_FALSE);
}

TEST_F(WorkspaceFrame, ALookupBehindThePrefixTakesNoReference) {
  const ITablePtr table = temp_.CreateTable(u"T", {MakeOIDField(u"ID")});
  const uint32_t before = ReferencesTo(table);
  const String marked = String(kUncountedLookupPrefix) + u"T";
  // A raw pointer, because a smart pointer would later release a reference the lookup never took.
  // `table` keeps the object alive meanwhile.
  ITable* found = nullptr;
  EXPECT_EQ(workspace_.FindTable(marked, &found), S_OK);
  EXPECT_EQ(found, table.Get());
  EXPECT_EQ(ReferencesTo(table), before);
  // The prefix works only at the very start of the text, and only for lookups: UnregisterTable
  // takes the marked text as a plain name.
  EXPECT_EQ(workspace_.FindTable(u"x" + marked, &found), S_FALSE);
  EXPECT_EQ(workspace_.UnregisterTable(marked), S_FALSE);
}

TEST_F(WorkspaceFrame, HandsOutCopiesOfItsConnectionProperties) {
  const IPropertySetPtr properties = ObjectOf(temp_.Get(), &IWorkspace::get_ConnectionProperties);
  ASSERT_OK(properties->SetProperty(u"DATABASE", Variant(u"elsewhere")));
  EXPECT_EQ(PropertyOf(ObjectOf(temp_.Get(), &IWorkspace::get_ConnectionProperties), u"DATABASE"),
            Variant(temp_.Path()));
  ASSERT_OK(workspace_.put_PathName(u""));
  EXPECT_EQ(TextOf(temp_.Get(), &IWorkspace::get_PathName), temp_.Path());
}

TEST_F(WorkspaceFrame, KnowsWhatItLacks) {
  VARIANT_BOOL registered = VARIANT_TRUE;
  EXPECT_EQ(workspace_.IsRegisteredAsObjectClass(u"Unknown", &registered), S_OK);
  EXPECT_FALSE(registered);
  EXPECT_EQ(workspace_.put_User(u"someone"), kErrorRequiresCatalogSchema);
  EXPECT_NE(TakeErrorText(), "");

  // Without a storage of its own the field is held as it is; the caller's variable is cleared.
  const IFieldPtr field = MakeOIDField(u"ID");
  // This copy owns no reference, so ValidateField must overwrite it without releasing what it
  // pointed to.
  IField* stored = field.Get();
  EXPECT_EQ(workspace_.ValidateField(field, &stored), E_NOTIMPL);
  EXPECT_EQ(stored, nullptr);
}

TEST_F(WorkspaceFrame, HandsOutNothingFromTheAreasItLacks) {
  // Whatever the caller's variables held before, they hold nothing after the refusal.
  char16_t text[] = u"stale";
  // Non-null but no real object or allocated string, so the calls must overwrite these values
  // without using or freeing them.
  IReplica* replica = reinterpret_cast<IReplica*>(text);
  int32_t count = 7, id = 7;
  VARIANT_BOOL referenced = VARIANT_TRUE;
  BSTR name = text, owner = text;
  ITable* joined = reinterpret_cast<ITable*>(text);

  EXPECT_EQ(IWorkspaceReplicas2Ptr(temp_.Get())->get_ReplicaByName(u"r", &replica), S_FALSE);
  EXPECT_EQ(IWorkspaceReplicasImplPtr(temp_.Get())->GetReplicaCount(u"r", VARIANT_FALSE, &count),
            S_OK);
  EXPECT_EQ(IWorkspaceReplicasAdminImplPtr(temp_.Get())
                ->IsVersionReferencedByReplica(u"v", &referenced, &name, &owner, &id),
            E_NOTIMPL);
  EXPECT_EQ(IFeatureWorkspacePtr(temp_.Get())
                ->OpenRelationshipQuery(nullptr, VARIANT_TRUE, nullptr, nullptr, u"", &joined),
            E_NOTIMPL);
  EXPECT_THAT(TakeErrorText(), testing::HasSubstr("Not built yet"));

  EXPECT_EQ(replica, nullptr);
  EXPECT_EQ(joined, nullptr);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(referenced);
}

TEST_F(WorkspaceFrame, OnlyTheOutermostNotificationContextOpens) {
  VARIANT_BOOL opened = VARIANT_FALSE;
  EXPECT_EQ(workspace_.CreateNotificationContext(nullptr, &opened), S_OK);
  EXPECT_TRUE(opened);
  EXPECT_EQ(workspace_.CreateNotificationContext(MakeSet(), &opened), S_FALSE);
  EXPECT_FALSE(opened);
  // One clear is enough after two create calls, so the refused inner call adds no level that needs
  // its own clear.
  ASSERT_OK(workspace_.ClearNotificationContext());
  EXPECT_EQ(workspace_.CreateNotificationContext(nullptr, &opened), S_OK);
}

TEST_F(WorkspaceFrame, AnswersTheReplicationToolsUnderTheIdsTheyAsk) {
  // The ids as the replication tools write them: the replica-name check and the registration.
  const struct {
    GUID id;
    // Compared as a raw address, since the interfaces of one object can have different addresses.
    // The pointers stay valid because `temp_` holds the workspace.
    void* expected;
  } cases[] = {
      {"{8BC38DAB-6EE4-4E32-9E0B-3A005F8479EC}"_guid, IWorkspaceReplicasImplPtr(temp_.Get()).Get()},
      {"{67D031CA-9D11-4343-BD4E-D8A3AEBCF97D}"_guid,
       IWorkspaceReplicasAdminImplPtr(temp_.Get()).Get()},
  };
  for (const auto& [id, expected] : cases) {
    IUnknownPtr answered;
    EXPECT_EQ(temp_.Get()->QueryInterface(id, answered.PutVoid()), S_OK) << GuidToText(id);
    EXPECT_EQ(static_cast<void*>(answered.Get()), expected) << GuidToText(id);
    // Two null pointers would pass the comparison above.
    EXPECT_NE(expected, nullptr);
  }
}

}  // namespace
}  // namespace morvath
