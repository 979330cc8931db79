/*
 * Tests the feature dataset as an object in its own right: its state before it has an identity,
 * its transactions, the spatial reference and extent it gives, the release of its children,
 * changes to its spatial reference and its deletion. A DatasetDouble stands on a mock or temporary
 * workspace, and its storage hooks are steered through its fields. The tests of one group share
 * the fixture SpatialReferenceEdit, whose dataset and members lie on different grids. After a call
 * the tests look both at the dataset and at its members, since a change has to reach all of them
 * or none.
 */
#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/values/property_set.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Gives the reference both to the Shape field and to the class itself, so that the two tell the
// same one.
ComPtr<StubClass> MakeLines(TextView name, ISpatialReference* reference) {
  auto lines = MakeObject<StubClass>(MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPolyline, reference)}));
  lines->SetName(name);
  lines->AlterSpatialReferenceVars(reference);
  return lines;
}

// Serves the dataset and its members alike, because both answer to IGeoDataset.
template <class Dataset>
ISpatialReferencePtr ReferenceOf(const ComPtr<Dataset>& dataset) {
  return ObjectOf(IGeoDatasetPtr(dataset), &IGeoDataset::get_SpatialReference);
}

// A missing catalog definition is a success with a null pointer, while the property set of such a
// dataset is a failure. Callers therefore have to check the pointer as well as the result.
TEST(FeatureDataset, StartsWithoutIdentity) {
  auto dataset = MakeObject<DatasetDouble>();
  EXPECT_EQ(ValueOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_ID, 0), -1);
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(ValueOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_CatalogID), GUID{});
  EXPECT_EQ(ValueOf(IDatasetPtr(dataset), &IDataset::get_Type), qeltDTFeatureDataset);

  IDataElementPtr definition;
  EXPECT_EQ(dataset->get_CatalogDefinition(&definition), S_OK);
  EXPECT_FALSE(definition);
  EXPECT_OK(dataset->put_CatalogDefinition(nullptr));
  IPropertySetPtr properties;
  EXPECT_EQ(dataset->get_PropertySet(&properties), E_FAIL);
  EXPECT_EQ(dataset->get_Type(nullptr), E_POINTER);
}

TEST(FeatureDataset, WithoutTransactionsStartsNone) {
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = MakeObject<testing::NiceMock<MockWorkspace>>();
  // Starts as true, so the check below shows that StartTransaction itself writes false. The flag
  // then goes back to commit and abort, which answer S_FALSE as no transaction was started.
  bool started = true;
  EXPECT_EQ(dataset->StartTransaction(&started), S_FALSE);
  EXPECT_FALSE(started);
  EXPECT_EQ(dataset->CommitTransaction(started), S_FALSE);
  EXPECT_EQ(dataset->AbortTransaction(started), S_FALSE);
}

TEST(FeatureDataset, BorrowsTheReferenceOfItsFirstGeoMember) {
  auto dataset = MakeObject<DatasetDouble>();
  ISpatialReferencePtr none;
  // A dataset with neither a reference nor members is no error: the call succeeds and gives null.
  EXPECT_EQ(dataset->get_SpatialReference(&none), S_OK);
  EXPECT_FALSE(none);

  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  // Listed first and impossible to open, since the double fails for a null object. The search for
  // a reference has to pass over it and go on to Roads.
  dataset->AddMember(u"Broken", nullptr);
  dataset->AddMember(u"Roads", MakeLines(u"Roads", reference));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(dataset), reference));
}

TEST(FeatureDataset, GivesItsExtentTheReferenceItsMembersShare) {
  auto dataset = MakeObject<DatasetDouble>();
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  dataset->AddMember(u"Roads", MakeLines(u"Roads", reference));
  // The envelope is made without a reference, and the dataset has none of its own, so the one read
  // back below can come from Roads alone.
  dataset->extentToGive = MakeEnvelope({0, 0, 10, 10});
  const IEnvelopePtr extent = ObjectOf(IGeoDatasetPtr(dataset), &IGeoDataset::get_Extent);
  ASSERT_TRUE(extent);
  EXPECT_TRUE(
      HaveSameCoordinateSystem(ObjectOf(extent, &IGeometry::get_SpatialReference), reference))
      << "as for a dataset opened by its record, which has not read its own yet";
}

TEST(FeatureDataset, ReleasingTheChildrenKeepsTheirNames) {
  auto dataset = MakeObject<DatasetDouble>();
  dataset->AddMember(u"Roads", MakeLines(u"Roads", MakeUnknownSpatialReference()));
  IObjectClassPtr roads;
  ASSERT_OK(dataset->OpenClassAt(0, &roads));
  // The second round finds no open classes left. It still has to succeed, keep the name and reach
  // the storage hook, hence the two releases counted below.
  for (int time = 0; time < 2; ++time) {
    EXPECT_OK(dataset->ReleaseChildren());
    EXPECT_TRUE(dataset->Members().classes.empty());
    EXPECT_EQ(dataset->Members().classNames, std::vector<String>{u"Roads"});
  }
  EXPECT_EQ(dataset->storageReleases, 2);
}

// The dataset lies on a grid of 0.001 and its two members on one of 0.01, all in the same
// coordinate system, so a test can tell whose grid a changed reference has kept. The SRID starts
// at 1, while the double gives 7 for a stored reference.
class SpatialReferenceEdit : public testing::Test {
 protected:
  SpatialReferenceEdit() {
    dataset->Identity().workspace = MakeObject<testing::NiceMock<MockWorkspace>>();
    dataset->Identity().spatialReference = Precise(MakeSpatialReference(3857), 0.001);
    dataset->Identity().srid = 1;
    for (const char16_t* name : {u"Roads", u"Rivers"}) {
      members.push_back(MakeLines(name, Precise(MakeSpatialReference(3857), 0.01)));
      dataset->AddMember(name, members.back());
    }
  }

  // The scale is the inverse of the resolution: 0.001 gives 1000 units and 0.01 gives 100. The
  // reference is changed in place and returned, so pass one that nothing else uses.
  static ISpatialReferencePtr Precise(ISpatialReferencePtr reference, double resolution) {
    IPrecisionControlPtr(reference)->put_IsHighPrecision(VARIANT_TRUE);
    reference->SetFalseOriginAndUnits(-20037700, -30241100, 1 / resolution);
    return reference;
  }

  static double UnitsOf(ISpatialReference* reference) {
    double x = 0, y = 0, units = 0;
    reference->GetFalseOriginAndUnits(&x, &y, &units);
    return units;
  }

  ComPtr<DatasetDouble> dataset = MakeObject<DatasetDouble>();
  std::vector<ComPtr<StubClass>> members;
};

// The coordinate system is replaced while the grids stay: the dataset keeps its 1000 units and
// each member its 100, although the reference handed in has a grid of its own.
TEST_F(SpatialReferenceEdit, GivesEveryMemberTheNewSystemOnItsOwnGrid) {
  const ISpatialReferencePtr wanted = MakeSpatialReference(3395);
  ASSERT_OK(dataset->AlterSpatialReference(wanted));

  ASSERT_EQ(dataset->stored.size(), 1u);
  // Compares the pointers and not the contents, so that a later change to the caller's reference
  // cannot reach the one stored.
  EXPECT_NE(dataset->stored[0], wanted) << "the dataset keeps a copy";
  EXPECT_EQ(dataset->Identity().srid, 7);
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(dataset), wanted));
  EXPECT_DOUBLE_EQ(UnitsOf(ReferenceOf(dataset)), 1000);
  for (const auto& member : members) {
    EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(member), wanted));
    EXPECT_DOUBLE_EQ(UnitsOf(ReferenceOf(member)), 100);
  }
}

TEST_F(SpatialReferenceEdit, KeepsTheGridOfADatasetOpenedByItsRecord) {
  dataset->Identity().spatialReference = nullptr;  // as a record leaves it, until it is read
  ASSERT_OK(dataset->AlterSpatialReference(MakeSpatialReference(3395)));
  // The dataset's own 1000 units went away with its reference, so the members at 0.01 supply the
  // scale: 1 / 0.01 = 100.
  EXPECT_DOUBLE_EQ(UnitsOf(ReferenceOf(dataset)), 100) << "the grid its members share";
}

// A caller that gets the failure has to find things as they were: the SRID at 1 and not 7, and
// both members still on 3857 and not on 3395.
TEST_F(SpatialReferenceEdit, AFailedStoreChangesNothing) {
  dataset->storeResult = E_FAIL;
  EXPECT_EQ(dataset->AlterSpatialReference(MakeSpatialReference(3395)), E_FAIL);
  EXPECT_EQ(dataset->Identity().srid, 1);
  for (const auto& member : members) {
    EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(member), MakeSpatialReference(3857)));
  }
}

// The refusal has to come before the storage hook is reached. The empty list proves it, since the
// double records a reference even when its store fails.
TEST_F(SpatialReferenceEdit, OnlyTheOwnerMayChangeIt) {
  dataset->owner = false;
  EXPECT_EQ(dataset->AlterSpatialReference(MakeSpatialReference(3395)),
            kErrorCannotAlterSpatialReference);
  EXPECT_EQ(dataset->AlterResolution(1, -1, -1), kErrorCannotAlterSpatialReference)
      << "-1 stands for the coarsest resolution";
  EXPECT_TRUE(dataset->stored.empty());
}

TEST_F(SpatialReferenceEdit, RefusesResolutionsThatAreNotPositive) {
  // Each row has one bad value, so the check of each argument is shown by itself. A value of -2 is
  // refused although -1 has a meaning of its own.
  const double cases[][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, -2}};
  for (const auto& [xy, z, m] : cases) {
    EXPECT_EQ(dataset->AlterResolution(xy, z, m), kErrorInvalidResolution) << xy << z << m;
  }
}

// Asks for 0.0001 on a dataset at 0.001, ten times finer. The owner flag is still set, so the
// refusal comes from the resolution, although the code is the one that a missing privilege gives.
TEST_F(SpatialReferenceEdit, AHighPrecisionDatasetHasNoFinerResolution) {
  EXPECT_EQ(dataset->AlterResolution(0.0001, -1, -1), kErrorCannotAlterSpatialReference);
  EXPECT_TRUE(dataset->stored.empty());
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

/// A class of the item catalog that must do something before it is deleted with its dataset.
class PreparedClass final : public Implements<StubClass, IClassDeletionPreparation> {
 public:
  using Implements::Implements;
  /// The workspace of the stub keeps no locks.
  HRESULT ChangeSchemaLock(qeltSchemaLock) override { return S_OK; }
  HRESULT get_NeedsPreparation(VARIANT_BOOL* value) override { return Answer(value, needs); }
  HRESULT PrepareForDeletion() override {
    // Counted before the result is returned, so a preparation that fails counts as well.
    ++prepared;
    return preparation;
  }

  bool needs = true;
  int prepared = 0;
  HRESULT preparation = S_OK;
};

TEST(FeatureDatasetDeletion, LetsEachClassOfTheCatalogPrepareAndStopsAtOneThatFails) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = workspace.Features();
  dataset->Identity().name = u"Water";
  const auto make = [] {
    return MakeObject<PreparedClass>(
        MakeFields({MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint,
                                                                 MakeUnknownSpatialReference())}));
  };
  // Three separate objects, so each keeps its own count. Failing is added last, which puts Ready
  // and Idle before it in the list; Delete then passes on its E_ACCESSDENIED unchanged.
  auto ready = make(), idle = make(), failing = make();
  idle->needs = false;
  failing->preparation = E_ACCESSDENIED;
  dataset->AddMember(u"Ready", ready);
  dataset->AddMember(u"Idle", idle);
  dataset->AddMember(u"Failing", failing);

  EXPECT_EQ(dataset->Delete(), E_ACCESSDENIED);
  EXPECT_EQ(ready->prepared, 1);
  EXPECT_EQ(idle->prepared, 0) << "a class that needs nothing is left alone";
  EXPECT_EQ(failing->prepared, 1);
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(dataset.Get()), &IDatasetImpl::get_IsDeleted))
      << "nothing was deleted";
}

}  // namespace
}  // namespace morvath
