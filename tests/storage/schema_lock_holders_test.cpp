// The schema locks that several objects of one connection hold on a class's name: a class, the
// feature dataset that it belongs to and the relationship classes that relate it. Each changes and
// frees only its own, which a second connection to the file shows.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class SchemaLockHolders : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    Must(
        workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water_));
    pipes_ = CreateClass(u"Pipes");
    valves_ = CreateClass(u"Valves");
    other_ = workspace_.OpenAnother(0);
  }

  /// A class of points in the dataset, with the key that a simple relationship class relates by.
  IFeatureClassPtr CreateClass(TextView name) const {
    IFeatureClassPtr made;
    Must(water_->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"PipeID", qeltFieldTypeInteger),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return made;
  }

  /// Relates the pipes to the valves, by a table of its own when `attributed`.
  IRelationshipClassPtr Relate(TextView name, bool attributed) const {
    IRelationshipClassPtr made;
    Must(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(pipes_), IObjectClassPtr(valves_), u"feeds", u"fed by",
        attributed ? qeltRelCardinalityManyToMany : qeltRelCardinalityOneToMany,
        qeltRelNotificationNone, VARIANT_FALSE, ToVariantBool(attributed),
        attributed ? MakeFields({MakeField(u"Share", qeltFieldTypeDouble)}) : nullptr, u"OBJECTID",
        attributed ? u"OBJECTID" : u"", u"PipeID", attributed ? u"ValveID" : u"", &made));
    return made;
  }

  /// Whether this connection holds a lock on the name: the other one can't have it exclusively.
  bool HeldBesides(TextView name) const {
    const IWorkspaceSchemaLockImplPtr locks(other_);
    const HRESULT taken = locks->AcquireSchemaLock(name, qeltExclusiveSchemaLock);
    if (SUCCEEDED(taken)) locks->FreeSchemaLock(name);
    return FAILED(taken);
  }

  /// Whether this connection holds the name exclusively: the other one can't even share it.
  bool HeldExclusively(TextView name) const {
    const IWorkspaceSchemaLockImplPtr locks(other_);
    const HRESULT shared = locks->AcquireSchemaLock(name, qeltSharedSchemaLock);
    if (SUCCEEDED(shared)) locks->FreeSchemaLock(name);
    return FAILED(shared);
  }

  TempWorkspace workspace_{GetParam()};
  IFeatureDatasetPtr water_;
  IFeatureClassPtr pipes_;
  IFeatureClassPtr valves_;
  IWorkspacePtr other_;
};

INSTANTIATE_TEST_SUITE_P(BothForms, SchemaLockHolders, testing::ValuesIn(kBothSchemaForms));

// A change of the lock on a class's name by one holder leaves those of the others as they were: the
// class made exclusive stays so whatever its dataset or a relationship class asks for, and what
// they made exclusive stays so whatever the class asks for, until the one that asked changes back.
TEST_P(SchemaLockHolders, EachChangesOnlyItsOwnLockOnAClass) {
  const IRelationshipClassPtr simple = Relate(u"PipeValves", false);
  const IRelationshipClassPtr attributed = Relate(u"PipeValveShares", true);
  const struct {
    const char* holder;
    ISchemaLockPtr locks;
    bool takesExclusive;  // an attributed class holds its classes shared whatever it is asked
  } holders[] = {
      {"the dataset", ISchemaLockPtr(water_), true},
      {"a simple relationship class", ISchemaLockPtr(simple), true},
      {"an attributed relationship class", ISchemaLockPtr(attributed), false},
  };
  const ISchemaLockPtr pipes(pipes_);
  for (const auto& [holder, locks, takesExclusive] : holders) {
    SCOPED_TRACE(holder);
    ASSERT_FALSE(HeldExclusively(u"Pipes"));
    ASSERT_OK(pipes->ChangeSchemaLock(qeltExclusiveSchemaLock));
    ASSERT_TRUE(HeldExclusively(u"Pipes"));
    for (const qeltSchemaLock asked : {qeltSharedSchemaLock, qeltExclusiveSchemaLock}) {
      EXPECT_OK(locks->ChangeSchemaLock(asked));
      EXPECT_OK(locks->ChangeSchemaLock(qeltSharedSchemaLock));
      EXPECT_TRUE(HeldExclusively(u"Pipes")) << "after " << asked;
    }
    ASSERT_OK(pipes->ChangeSchemaLock(qeltSharedSchemaLock));
    EXPECT_FALSE(HeldExclusively(u"Pipes"));

    ASSERT_OK(locks->ChangeSchemaLock(qeltExclusiveSchemaLock));
    EXPECT_EQ(HeldExclusively(u"Pipes"), takesExclusive);
    EXPECT_EQ(HeldExclusively(u"Valves"), takesExclusive);
    EXPECT_OK(pipes->ChangeSchemaLock(qeltExclusiveSchemaLock));
    EXPECT_OK(pipes->ChangeSchemaLock(qeltSharedSchemaLock));
    EXPECT_EQ(HeldExclusively(u"Pipes"), takesExclusive);
    ASSERT_OK(locks->ChangeSchemaLock(qeltSharedSchemaLock));
    EXPECT_FALSE(HeldExclusively(u"Pipes"));
    EXPECT_FALSE(HeldExclusively(u"Valves"));
  }
}

// A class deleted by name inside a transaction and made again there under its name leaves no lock
// here once the transaction is rolled back and everything is let go of: not one owed to its feature
// dataset from before the deletion, which the dataset holds beside the one it took for the new
// class, nor the new class's own, which its object, retired by the rollback, can't free.
TEST_P(SchemaLockHolders, NothingHoldsAClassMadeAgainInARolledBackTransactionOnceLetGo) {
  const struct {
    const char* what;
    bool inDataset;
    bool letGoFirst;
  } cases[] = {
      {"in the dataset, let go of first", true, true},
      {"at the root, let go of first", false, true},
      {"at the root, let go of after", false, false},
  };
  for (const auto& [what, inDataset, letGoFirst] : cases) {
    SCOPED_TRACE(what);
    const ITransactionsPtr transactions(workspace_.Get());
    const auto manage = workspace_.As<IFeatureWorkspaceManageImpl>();
    ASSERT_TRUE(HeldBesides(u"Pipes"));
    pipes_ = nullptr;
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(manage->DeleteByName(u"Pipes", qeltDTFeatureClass));
    IUnknownPtr made = inDataset ? IUnknownPtr(CreateClass(u"Pipes"))
                                 : IUnknownPtr(workspace_.CreateTable(
                                       u"Pipes", {MakeOIDField(u"OBJECTID")}, kObjectClass));
    const auto letGo = [&] {
      made = nullptr;
      valves_ = nullptr;
      water_ = nullptr;
    };
    if (letGoFirst) letGo();
    ASSERT_OK(transactions->AbortTransaction());
    letGo();
    EXPECT_FALSE(HeldBesides(u"Pipes"));
    EXPECT_FALSE(HeldBesides(u"Valves"));

    // A lock left behind would last as long as the connection.
    workspace_.Reopen();
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water_));
    const IFeatureClassContainerPtr members(water_);
    ASSERT_OK(members->get_ClassByName(u"Pipes", &pipes_));
    ASSERT_OK(members->get_ClassByName(u"Valves", &valves_));
  }
}

// A class that another connection made in the dataset after this one opened it, and that the
// dataset then found by name, is locked with the rest: made exclusive, and shared again.
TEST_P(SchemaLockHolders, ADatasetLocksAClassThatItFoundOnceOpen) {
  {
    IFeatureDatasetPtr theirs;
    ASSERT_OK(IFeatureWorkspacePtr(other_)->OpenFeatureDataset(u"Water", &theirs));
    IFeatureClassPtr made;
    ASSERT_OK(theirs->CreateFeatureClass(
        u"Hydrants",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
  }
  ASSERT_FALSE(HeldBesides(u"Hydrants"));
  IFeatureClassPtr hydrants;
  ASSERT_OK(IFeatureDatasetImplPtr(water_)->get_ClassByNameRefreshSchema(u"Hydrants", VARIANT_TRUE,
                                                                         &hydrants));
  ASSERT_TRUE(hydrants);
  const ISchemaLockPtr locks(water_);
  ASSERT_OK(locks->ChangeSchemaLock(qeltExclusiveSchemaLock));
  for (const char16_t* name : {u"Pipes", u"Valves", u"Hydrants"}) {
    EXPECT_TRUE(HeldExclusively(name)) << ToUtf8(name);
  }
  ASSERT_OK(locks->ChangeSchemaLock(qeltSharedSchemaLock));
  for (const char16_t* name : {u"Pipes", u"Valves", u"Hydrants"}) {
    EXPECT_FALSE(HeldExclusively(name)) << ToUtf8(name);
  }
}

// A class deleted by name inside a transaction and made again there in its open feature dataset is
// listed by the dataset again once the transaction is rolled back, whether or not the caller still
// holds the object of the class deleted: the dataset hands it out, and locks it with the rest.
TEST_P(SchemaLockHolders, ADatasetListsAClassMadeAgainInARolledBackTransactionAgain) {
  for (const bool holdDeleted : {true, false}) {
    SCOPED_TRACE(holdDeleted ? "the deleted class held" : "the deleted class let go of");
    if (!holdDeleted) pipes_ = nullptr;
    const ITransactionsPtr transactions(workspace_.Get());
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(
        workspace_.As<IFeatureWorkspaceManageImpl>()->DeleteByName(u"Pipes", qeltDTFeatureClass));
    ASSERT_TRUE(CreateClass(u"Pipes"));
    ASSERT_OK(transactions->AbortTransaction());

    const IFeatureClassContainerPtr members(water_);
    EXPECT_EQ(ValueOf(members, &IFeatureClassContainer::get_ClassCount, -1), 2);
    IFeatureClassPtr found;
    ASSERT_OK(members->get_ClassByName(u"Pipes", &found));
    EXPECT_FALSE(FlagOf(IDatasetImplPtr(found), &IDatasetImpl::get_IsDeleted));
    if (holdDeleted) {
      EXPECT_EQ(found, pipes_);
    }
    EXPECT_EQ(ObjectOf(found, &IFeatureClass::get_FeatureDataset), water_);
    InsertRow(ITablePtr(found), {{u"PipeID", Variant(7)}});
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Pipes WHERE PipeID = 7"),
              holdDeleted ? "1" : "2");
    found = nullptr;

    const ISchemaLockPtr locks(water_);
    ASSERT_OK(locks->ChangeSchemaLock(qeltExclusiveSchemaLock));
    EXPECT_TRUE(HeldExclusively(u"Pipes"));
    ASSERT_OK(locks->ChangeSchemaLock(qeltSharedSchemaLock));
    EXPECT_FALSE(HeldExclusively(u"Pipes"));
  }
  pipes_ = nullptr;
  valves_ = nullptr;
  water_ = nullptr;
  EXPECT_FALSE(HeldBesides(u"Pipes"));
  EXPECT_FALSE(HeldBesides(u"Valves"));
}

// A feature dataset holds its classes shared while it is open, also before any of them is opened:
// a reconnection, which ends every lock of the connection, has it hold them again, so that no other
// connection changes them meanwhile and the dataset can still make them exclusive.
TEST_P(SchemaLockHolders, ADatasetOpenAloneHoldsItsClassesAgainOnceConnectedAgain) {
  for (const bool memberOpen : {false, true}) {
    SCOPED_TRACE(memberOpen ? "one member open" : "no member open");
    pipes_ = nullptr;
    valves_ = nullptr;
    water_ = nullptr;
    workspace_.Reopen();
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water_));
    if (memberOpen) {
      IFeatureClassPtr opened;
      ASSERT_OK(IFeatureClassContainerPtr(water_)->get_ClassByName(u"Pipes", &opened));
    }
    ASSERT_TRUE(HeldBesides(u"Valves"));
    const IWorkspaceConnectionPtr connection(workspace_.Get());
    ASSERT_OK(connection->Disconnect());
    ASSERT_OK(connection->Connect());

    EXPECT_TRUE(HeldBesides(u"Pipes"));
    EXPECT_TRUE(HeldBesides(u"Valves"));
    EXPECT_OK(ISchemaLockPtr(water_)->ChangeSchemaLock(qeltExclusiveSchemaLock));
    EXPECT_TRUE(HeldExclusively(u"Pipes"));
    EXPECT_TRUE(HeldExclusively(u"Valves"));
    EXPECT_OK(ISchemaLockPtr(water_)->ChangeSchemaLock(qeltSharedSchemaLock));
    EXPECT_FALSE(HeldExclusively(u"Pipes"));
    EXPECT_FALSE(HeldExclusively(u"Valves"));
  }
}

}  // namespace
}  // namespace morvath
