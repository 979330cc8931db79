// The schema locks that several objects of one connection hold on a class's name: a class, the
// feature dataset that it belongs to and the relationship classes that relate it. Each changes and
// frees only its own, which a second connection to the file shows.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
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

}  // namespace
}  // namespace morvath
