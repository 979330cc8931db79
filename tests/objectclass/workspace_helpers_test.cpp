/*
 * Checks opening a class by its id and reading the user name from a workspace's connection
 * properties, both against a stub workspace. The stub builds a new one-item enumerator whenever
 * datasets are asked for, and the class inside answers with the requested type as its id. A test
 * can therefore predict which id a search will meet, and sets the user value directly on the stub.
 */
#include <gtest/gtest.h>

#include "morvath/core/connections/connected_user.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/classes_by_id.h"
#include "morvath/model/errors/general.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath::KivCoreUtil {
namespace {

struct NumberedClass : StubClass {
  explicit NumberedClass(int32_t classId)
      : StubClass(MakeFields({MakeOIDField(u"ID")})), id(classId) {}
  HRESULT get_ObjectClassID(int32_t* answer) override { return Answer(answer, id); }
  int32_t id;
};

struct OneDataset : Implements<IEnumDataset> {
  explicit OneDataset(IDataset* only) : dataset(only) {}
  HRESULT Next(IDataset** next) override {
    // std::exchange returns the earlier value of done while setting it, so the first call hands
    // out the dataset and later ones return S_FALSE without touching next.
    return std::exchange(done, true) ? S_FALSE : Answer(next, dataset);
  }
  // Succeeds without rewinding, so a second pass needs a new enumerator from get_Datasets.
  HRESULT Reset() override { return S_OK; }
  IDatasetPtr dataset;
  bool done = false;
};

/// Has one dataset of each type, whose class id is the type's number.
struct SmallWorkspace : StubWorkspace {
  HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) override {
    return Answer(datasets, MakeObject<OneDataset>(IDatasetPtr(MakeObject<NumberedClass>(type))));
  }
  HRESULT get_ConnectionProperties(IPropertySet** properties) override {
    return Answer(properties, MakePropertySet({{u"USER", user}}));
  }
  Variant user;
};

TEST(ClassesById, AreSoughtAmongAllDatasetsWhenNoNameCanBeHad) {
  const auto workspace = MakeObject<SmallWorkspace>();
  IObjectClassPtr found;
  int32_t id = -1;
  ASSERT_OK(OpenClassByID(workspace, qeltDTFeatureClass, &found));
  ASSERT_OK(found->get_ObjectClassID(&id));
  EXPECT_EQ(id, qeltDTFeatureClass);
  // The stub gives the id 99 only to a class requested as type 99, so the search ends without a
  // match.
  EXPECT_EQ(GetClassFromID(workspace, 99, &found), E_FAIL);
}

TEST(UserProperty, MustNameSomeone) {
  const auto workspace = MakeObject<SmallWorkspace>();
  BString user;
  // The property is present both times, but an empty string and a number name no one, so both
  // count as not found.
  for (const Variant& unusable : {Variant(u""), Variant(5)}) {
    workspace->user = unusable;
    EXPECT_EQ(GetUserProperty(workspace, &user), kErrorPropertyNotFound);
  }
  workspace->user = u"ann";
  ASSERT_OK(GetUserProperty(workspace, &user));
  EXPECT_EQ(String(user), u"ann");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
