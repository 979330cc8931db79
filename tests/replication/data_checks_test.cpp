#include "morvath/replication/data_checks.h"

#include <optional>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/errors.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A class that tells whether it can bypass its Store, and whether it needs a high-isolation edit
/// session, when those are given.
class Class final
    : public RefusesDataset<Implements<IDataset, IObjectClassInfo, IFeatureClassImpl2>> {
 public:
  Class(std::optional<bool> bypasses, std::optional<bool> isolates)
      : bypasses_(bypasses), isolates_(isolates) {}

  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTFeatureClass); }
  HRESULT get_Workspace(IWorkspace** workspace) override { return ClearOut(workspace); }
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* can) override {
    return bypasses_ ? Answer(can, *bypasses_) : E_NOTIMPL;
  }
  HRESULT get_RequiresHighIsolationEditSession(VARIANT_BOOL* required) override {
    return isolates_ ? Answer(required, *isolates_) : E_NOTIMPL;
  }
  HRESULT put_RequiresHighIsolationEditSession(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ExternClientSelectable(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_ExternClientSelectable(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_EditingSupervisedByDatasetComponent(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_EditingSupervisedByDatasetComponent(VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  std::optional<bool> bypasses_;
  std::optional<bool> isolates_;
};

TEST(ReplicaDataChecks, AnswerForOneDataset) {
  EXPECT_FALSE(KIVReplicationUtil::IsSimple(nullptr));
  EXPECT_TRUE(KIVReplicationUtil::IsSimple(MakeObject<Class>(true, std::nullopt)));
  EXPECT_FALSE(KIVReplicationUtil::IsSimple(MakeObject<Class>(false, std::nullopt)));
  // The answer is the negation of the class's property.
  EXPECT_FALSE(
      KIVReplicationUtil::RequiresHighIsolationEditSession(MakeObject<Class>(std::nullopt, true)));
  EXPECT_TRUE(
      KIVReplicationUtil::RequiresHighIsolationEditSession(MakeObject<Class>(std::nullopt, false)));
  EXPECT_TRUE(KIVReplicationUtil::RequiresHighIsolationEditSession(
      MakeObject<Class>(std::nullopt, std::nullopt)));
  EXPECT_FALSE(KIVReplicationUtil::RequiresHighIsolationEditSession(nullptr));
}

TEST(ReplicaDataChecks, ASourceThatDoesNotOpenIsTheFailure) {
  TempWorkspace workspace;
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  const auto name = CreateObject<IDatasetName>(kTableNameClass);
  name->put_Name(u"Nowhere");
  mapping->putref_SourceObject(name);
  ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
  VARIANT_BOOL simple = VARIANT_FALSE;
  EXPECT_FALSE(Succeeded(KIVReplicationUtil::IsSimpleData(mappings, workspace, &simple)));
  EXPECT_EQ(KIVReplicationUtil::IsSimpleData(mappings, workspace, nullptr), E_POINTER);
}

TEST(ReplicaDataChecks, ArchivingAReplicaNeedsAVersion) {
  TempWorkspace workspace;
  const auto replica = CreateObject<IReplica>(kReplicaClass);
  EXPECT_EQ(KIVReplicationUtil::EnableArchiving(replica, workspace, qeltReplicaParentReadOnly),
            E_NOTIMPL);
}

}  // namespace
}  // namespace morvath
