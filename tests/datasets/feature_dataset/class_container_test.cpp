/*
 * Checks how a feature dataset finds, opens and adopts its member classes, using a DatasetDouble
 * that counts openings and can supply class objects by name. The ClassContainer fixture writes the
 * records first and then opens the dataset, because Open reads the members from them. The other
 * two tests set up a dataset over a single unregistered table and one in a catalog workspace.
 */
#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A feature dataset "Water" of the older system tables, with Roads and Rivers in it and Lakes
/// outside it.
class ClassContainer : public testing::Test {
 protected:
  // The order matters: the dataset's record needs the spatial reference id, the class records need
  // the dataset id, and Open comes last so that it finds both members.
  void SetUp() override {
    const IFeatureWorkspaceImplPtr registry(workspace_.Get());
    int32_t srid = -1;
    ASSERT_OK(registry->CreateSpatialReference(reference_, &srid));
    ASSERT_OK(KivCoreUtil::WriteFeatureDatasetsRecord(workspace_, u"Water", srid, &datasetId_));
    for (const char16_t* name : {u"Roads", u"Rivers"}) {
      // The class is made outside the dataset and becomes a member only through the dataset id in
      // its record. Lakes skips this step and so stays outside.
      ASSERT_OK(AlterObjectClassesRecord_DatasetID(ClassId(CreateClass(name)), datasetId_));
    }
    lakesId_ = ClassId(CreateClass(u"Lakes"));
    // Open looks the name up in this workspace, so it has to be set first.
    dataset_->Identity().workspace = workspace_.Features();
    ASSERT_OK(dataset_->Open(u"Water"));
  }

  IFeatureClassPtr CreateClass(TextView name) {
    IFeatureClassPtr created;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"Shape", qeltGeometryPolyline, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &created));
    return created;
  }

  // The last argument is the id given when none can be read.
  static int32_t ClassId(const IFeatureClassPtr& featureClass) {
    return ValueOf(IObjectClassPtr(featureClass), &IObjectClass::get_ObjectClassID, -1);
  }

  HRESULT AlterObjectClassesRecord_DatasetID(int32_t classId, int32_t datasetId) {
    return KivCoreUtil::AlterObjectClassesRecord_DatasetID(workspace_, classId, datasetId);
  }

  static String NameOf(IUnknown* dataset) {
    return TextOf(IDatasetPtr(dataset), &IDataset::get_Name);
  }

  TempWorkspace workspace_{SchemaForm::kPerKind};
  ISpatialReferencePtr reference_ = MakeSpatialReference(3857);
  ComPtr<DatasetDouble> dataset_ = MakeObject<DatasetDouble>();
  int32_t datasetId_ = -1;
  int32_t lakesId_ = -1;
};

TEST_F(ClassContainer, ListsItsMembersWithoutOpeningThem) {
  EXPECT_EQ(dataset_->Identity().id, datasetId_);
  EXPECT_EQ(dataset_->initialized, 1);
  EXPECT_EQ(dataset_->Members().classNames, (std::vector<String>{u"Roads", u"Rivers"}));
  int32_t count = 0;
  ASSERT_OK(dataset_->get_ObjectClassCount(&count));
  EXPECT_EQ(count, 2);
  ITablePtr table;
  // S_FALSE says that Roads is a member whose table has not been opened yet; asking for it does
  // not open it.
  EXPECT_EQ(dataset_->QueryOpenedTables(u"Roads", &table), S_FALSE);
  EXPECT_EQ(dataset_->opened, 0);

  // Counting feature classes opens both members, while counting object classes above opened none.
  // After that Roads is found among the opened tables, whatever the case of the name.
  ASSERT_OK(dataset_->get_ClassCount(&count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(dataset_->opened, 2);
  EXPECT_EQ(dataset_->QueryOpenedTables(u"ROADS", &table), S_OK);
}

TEST_F(ClassContainer, FindsAMemberByPositionIdAndName) {
  IFeatureClassPtr first, again, byName, byId;
  ASSERT_OK(dataset_->get_Class(0, &first));
  // The second request must give the same object and leave the count of openings at 1.
  ASSERT_OK(dataset_->get_Class(0, &again));
  EXPECT_EQ(first, again);
  EXPECT_EQ(dataset_->opened, 1) << "a class is made once";
  // With two members the valid positions are 0 and 1.
  EXPECT_EQ(dataset_->get_Class(2, &again), E_INVALIDARG);

  ASSERT_OK(dataset_->get_ClassByName(u"rivers", &byName));
  EXPECT_EQ(NameOf(byName), u"Rivers");
  // The id is taken from the class found by name, so both ways must lead to the same object.
  ASSERT_OK(dataset_->get_ClassByID(ClassId(byName), &byId));
  EXPECT_EQ(byId, byName);
  // Lakes exists in the workspace but is no member. The three lookups report that differently: by
  // name as a dataset not found, by id as E_FAIL, and for the name alone as S_FALSE, which is not
  // a failure.
  EXPECT_EQ(dataset_->get_ClassByName(u"Lakes", &byName), kErrorDatasetNotFound);
  EXPECT_EQ(dataset_->get_ClassByID(lakesId_, &byId), E_FAIL);

  BString name;
  ASSERT_OK(dataset_->get_ClassNameByID(ClassId(first), &name));
  EXPECT_EQ(name, u"Roads");
  EXPECT_EQ(dataset_->get_ClassNameByID(lakesId_, &name), S_FALSE);
}

TEST_F(ClassContainer, EnumeratesItsMembersInOrder) {
  IEnumFeatureClassPtr features;
  ASSERT_OK(dataset_->get_Classes(&features));
  std::vector<String> names;
  IFeatureClassPtr featureClass;
  while (features->Next(&featureClass) == S_OK) names.push_back(NameOf(featureClass));
  EXPECT_EQ(names, (std::vector<String>{u"Roads", u"Rivers"}));

  IEnumObjectClassPtr objects;
  ASSERT_OK(dataset_->get_ObjectClasses(&objects));
  // Both enumerators are collected in the same list, so the first one's names must go before the
  // second is read.
  names.clear();
  IObjectClassPtr objectClass;
  while (objects->Next(&objectClass) == S_OK) names.push_back(NameOf(objectClass));
  EXPECT_EQ(names, (std::vector<String>{u"Roads", u"Rivers"}));
}

TEST_F(ClassContainer, TakesInOnlyALaterClassOfItsOwn) {
  const int32_t canalsId = ClassId(CreateClass(u"Canals"));
  // The dataset is already open and read its members before Canals existed, so only the record now
  // ties the class to it.
  ASSERT_OK(AlterObjectClassesRecord_DatasetID(canalsId, datasetId_));

  // The class object comes from the double, so that its kind is the one the record gives.
  auto canals = MakeObject<StubClass>(MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPolyline, reference_)}));
  canals->SetName(u"Canals");
  // The double hands out this object when the dataset opens a class by that name.
  dataset_->objects[u"Canals"] = canals;

  IObjectClassPtr found;
  // The lookup finds that the record names this dataset and adds Canals to the members, after
  // which its id can be looked up too.
  ASSERT_OK(dataset_->get_ClassByNameRefreshSchemaEx(u"Canals", VARIANT_FALSE, &found));
  EXPECT_EQ(NameOf(found), u"Canals");
  BString name;
  ASSERT_OK(dataset_->get_ClassNameByID(canalsId, &name));
  EXPECT_EQ(name, u"Canals");
  EXPECT_EQ(dataset_->get_ClassByNameRefreshSchemaEx(u"Lakes", VARIANT_FALSE, &found),
            kErrorDatasetNotFound);
  // Roads, Rivers and Canals; the refused Lakes left no entry behind.
  EXPECT_EQ(dataset_->Members().classNames.size(), 3u);
}

TEST(SingleTableDataset, HasOneMemberWithoutAnId) {
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = TempWorkspace(SchemaForm::kPerKind).Features();
  auto lines = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPolyline,
                                                               MakeUnknownSpatialReference())}));
  dataset->objects[u"Query"] = lines;
  EXPECT_EQ(dataset->Open(u"Query"), E_FAIL) << "a vornast opens only what it registered";

  // With the flag off the dataset takes the name as that of a table and becomes a dataset with
  // just this member. No record exists, so the member has no id.
  dataset->vornast = false;
  ASSERT_OK(dataset->Open(u"Query"));
  EXPECT_TRUE(dataset->Identity().singleTableDataset);
  EXPECT_EQ(dataset->Members().classNames, std::vector<String>{u"Query"});
  // Ids that no member has find nothing, even that of an unregistered class.
  BString name;
  // The member has no id of its own, and -1 must not match it by accident.
  EXPECT_EQ(dataset->get_ClassNameByID(-1, &name), S_FALSE);
  EXPECT_TRUE(name.empty());
  IFeatureClassPtr byId;
  EXPECT_EQ(dataset->get_ClassByID(-1, &byId), E_FAIL);
  IFeatureClassPtr first;
  ASSERT_OK(dataset->get_Class(0, &first));
  EXPECT_EQ(first, IFeatureClassPtr(lines));
}

TEST(CatalogDataset, RefusesToAdoptAClassOfAnotherContainer) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  IFeatureClassPtr lakes;
  ASSERT_OK(workspace.Features()->CreateFeatureClass(
      u"Lakes",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPolygon, MakeSpatialReference(3857))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &lakes));
  // This dataset is never opened; it gets only a workspace and a catalog id, and Lakes was created
  // without any tie to it.
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = workspace.Features();
  dataset->Identity().catalogId = "{6B7C1E4A-0D2F-4E1B-9A3C-5F8E7D6C4B2A}"_guid;

  IObjectClassPtr found;
  EXPECT_EQ(dataset->get_ClassByNameRefreshSchemaEx(u"Lakes", VARIANT_FALSE, &found),
            kErrorDatasetNotFound);
  EXPECT_TRUE(dataset->Members().classNames.empty()) << "deleting the dataset would take it along";
}

}  // namespace
}  // namespace morvath
