/*
 * Checks the questions asked of data before it is replicated: whether a class is simple, whether
 * it needs a high-isolation edit session, and whether precision is low or would be lowered by
 * reusing a schema. Small fakes answer only what a question needs. For precision, the way leads
 * from a description to the name objects in it, whose Open yields a dataset with a spatial
 * reference; so the names given to Describe must be able to open their datasets, unless the
 * failure is what is tested.
 */
#include "morvath/replication/data_checks.h"

#include <optional>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/mock_workspace.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A class that tells whether it can bypass its Store, and whether it needs a high-isolation edit
/// session, when those are given.
class Class final
    : public RefusesDataset<Implements<IDataset, IObjectClassInfo, IFeatureClassImpl2>> {
 public:
  // An empty optional makes the matching property answer E_NOTIMPL, which is different from
  // answering false.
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
  // IsSimple follows the class's own answer to whether it can bypass its Store method; no class at
  // all counts as not simple.
  EXPECT_FALSE(KIVReplicationUtil::IsSimple(nullptr));
  EXPECT_TRUE(KIVReplicationUtil::IsSimple(MakeObject<Class>(true, std::nullopt)));
  EXPECT_FALSE(KIVReplicationUtil::IsSimple(MakeObject<Class>(false, std::nullopt)));
  // The answer is the negation of the class's property.
  EXPECT_FALSE(
      KIVReplicationUtil::RequiresHighIsolationEditSession(MakeObject<Class>(std::nullopt, true)));
  EXPECT_TRUE(
      KIVReplicationUtil::RequiresHighIsolationEditSession(MakeObject<Class>(std::nullopt, false)));
  // A class that does not answer counts like one that answered false, so the result is true.
  // Without a class the result is false.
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
  // The name carries no workspace and no table Nowhere was created, so it has nothing to open.
  mapping->putref_SourceObject(name);
  ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
  VARIANT_BOOL simple = VARIANT_FALSE;
  // The exact code is left open; what matters is that the failure reaches the caller and is not
  // reported as data that is not simple.
  EXPECT_FALSE(Succeeded(KIVReplicationUtil::IsSimpleData(mappings, workspace, &simple)));
  EXPECT_EQ(KIVReplicationUtil::IsSimpleData(mappings, workspace, nullptr), E_POINTER);
}

TEST(ReplicaDataChecks, ArchivingAReplicaNeedsAVersion) {
  TempWorkspace workspace;
  const auto replica = CreateObject<IReplica>(kReplicaClass);
  // The new replica has been given no version, and the call must fail with E_NOTIMPL rather than
  // appear to have worked.
  EXPECT_EQ(KIVReplicationUtil::EnableArchiving(replica, workspace, qeltReplicaParentReadOnly),
            E_NOTIMPL);
}

/// A feature dataset of a storage module that does not exist here, with a spatial reference of the
/// precision a test gives.
class Town final : public RefusesDataset<Implements<IFeatureDataset, IGeoDataset>> {
 public:
  // The precision is set once, before anyone can read the reference; get_SpatialReference then
  // hands out this same object.
  explicit Town(bool high) : reference_(MakeSpatialReference(4326)) {
    IPrecisionControlPtr(reference_)->put_IsHighPrecision(ToVariantBool(high));
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, u"Town"); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTFeatureDataset); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return Answer(reference, reference_);
  }
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
  HRESULT CreateFeatureClass(TextView, IFields*, IUID*, IUID*, qeltFeatureType, TextView, TextView,
                             IFeatureClass**) override {
    return E_NOTIMPL;
  }

 private:
  ISpatialReferencePtr reference_;
};

/// The name of such a dataset, which opens it.
class TownName final : public Implements<IName, IDatasetName> {
 public:
  // The name may differ from that of the dataset it opens, whose own answer is Town. A description
  // can thus hold two of them under different names, such as Town and Village.
  TownName(IFeatureDataset* town, TextView name) : town_(town), name_(name) {}

  // Gives the dataset it was built with and needs no workspace for that.
  HRESULT Open(IUnknown** object) override { return Answer(object, town_); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTFeatureDataset); }
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Category(TextView) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceName(IWorkspaceName**) override { return E_NOTIMPL; }
  HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
  HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }

 private:
  IFeatureDatasetPtr town_;
  String name_;
};

/// A description of the named datasets, each added by its own name object.
IReplicaDescriptionPtr Describe(std::initializer_list<IDatasetName*> names) {
  const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
  for (IDatasetName* name : names) {
    int32_t index = -1;
    EXPECT_OK(description->AddDataset(name, nullptr, &index));
  }
  return IReplicaDescriptionPtr(description);
}

IDatasetNamePtr NameOfTown(bool high, TextView name = u"Town") {
  return MakeObject<TownName>(MakeObject<Town>(high), name);
}

// Takes the name from an open dataset, so unlike a name made from text alone it knows its
// workspace and can be opened again.
IDatasetNamePtr FullNameOf(IUnknown* dataset) {
  return IDatasetNamePtr(ObjectOf(IDatasetPtr(dataset), &IDataset::get_FullName));
}

TEST(ReplicaDataChecks, FindLowPrecisionDataAmongTheDescribedDatasets) {
  TempWorkspace workspace;
  IFeatureClassPtr roads;
  ASSERT_OK(workspace.Features()->CreateFeatureClass(
      u"Roads",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"SHAPE", qeltGeometryPolyline, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &roads));
  const ITablePtr owners = workspace.CreateTable(u"Owners", {MakeOIDField(u"OBJECTID")});

  // The table has no spatial reference and must be passed over. The low dataset comes last on
  // purpose: a search that stopped at the first table or the first high dataset would miss it.
  const struct {
    const char* what;
    IReplicaDescriptionPtr description;
    VARIANT_BOOL low;
  } cases[] = {
      {"a stored class and a table", Describe({FullNameOf(roads), FullNameOf(owners)}),
       VARIANT_FALSE},
      {"high precision only", Describe({NameOfTown(true), FullNameOf(roads)}), VARIANT_FALSE},
      {"one of low precision after others",
       Describe({FullNameOf(owners), NameOfTown(true), NameOfTown(false, u"Village")}),
       VARIANT_TRUE},
      {"nothing described", Describe({}), VARIANT_FALSE},
  };
  for (const auto& c : cases) {
    // 7 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0, so the comparison
    // also shows that the answer was written.
    VARIANT_BOOL low = 7;
    EXPECT_OK(KIVReplicationUtil::HasLowPrecisionData(c.description, &low)) << c.what;
    EXPECT_EQ(low, c.low) << c.what;
  }

  // A dataset that can't be opened is never taken as high precision: a description read back
  // from storage names its datasets without their workspace.
  const auto stored = CreateObject<IDatasetName>(kFeatureClassNameClass);
  ASSERT_OK(stored->put_Name(u"Roads"));
  VARIANT_BOOL low = 7;
  EXPECT_FALSE(Succeeded(KIVReplicationUtil::HasLowPrecisionData(Describe({stored}), &low)));
  // The answer reads false on failure too, so a caller must look at the HRESULT before using it.
  EXPECT_EQ(low, VARIANT_FALSE);
  EXPECT_EQ(KIVReplicationUtil::HasLowPrecisionData(Describe({}), nullptr), E_POINTER);
}

/// A target workspace whose feature dataset "Town" has the precision a test gives, and which has
/// nothing else.
class TargetWorkspace final : public testing::NiceMock<MockWorkspace> {
 public:
  HRESULT OpenFeatureDataset(TextView name, IFeatureDataset** dataset) override {
    RETURN_IF_FAILED(ClearOut(dataset));
    // The pointer is cleared by now, so a failed open leaves null. A null town makes even Town
    // fail to open, which is the case of a target without a counterpart.
    return town && name == u"Town" ? Answer(dataset, town) : E_FAIL;
  }
  IFeatureDatasetPtr town;
};

TEST(ReplicaDataChecks, FindHighPrecisionDataThatAReusedSchemaWouldMakeLow) {
  TempWorkspace names;
  // Without a value the target has no town, which is not the same as one of low precision.
  const auto withTown = [](std::optional<bool> high) {
    const auto target = MakeObject<TargetWorkspace>();
    if (high) target->town = MakeObject<Town>(*high);
    return target;
  };
  const ITablePtr owners = names.CreateTable(u"Owners", {MakeOIDField(u"OBJECTID")});

  // Only high data that would go into an existing low dataset is reported. With no counterpart the
  // town can't be opened in the target, and that must be read as nothing to reuse, so the call
  // succeeds and answers false. Owners, a plain table, is described in each row and must not
  // change the answer.
  const struct {
    const char* what;
    bool sourceHigh;
    std::optional<bool> targetHigh;
    VARIANT_BOOL answer;
  } cases[] = {
      {"high into low", true, false, VARIANT_TRUE},
      {"high into high", true, true, VARIANT_FALSE},
      {"low into low", false, false, VARIANT_FALSE},
      {"no counterpart", true, std::nullopt, VARIANT_FALSE},
  };
  for (const auto& c : cases) {
    VARIANT_BOOL answer = 7;
    const auto description = Describe({FullNameOf(owners), NameOfTown(c.sourceHigh)});
    EXPECT_OK(KIVReplicationUtil::IsHighToLowPrecisionReuse(description, names,
                                                            withTown(c.targetHigh), &answer))
        << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
  }
  VARIANT_BOOL answer = 7;
  EXPECT_EQ(KIVReplicationUtil::IsHighToLowPrecisionReuse(Describe({}), names, nullptr, &answer),
            E_POINTER);
  // The out value was 7 and must be cleared even though the null target is refused.
  EXPECT_EQ(answer, VARIANT_FALSE);
}

}  // namespace
}  // namespace morvath
