#include <gtest/gtest.h>

#include <string>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// A feature class whose storage keeps the one index it is given.
class IndexedClass final : public StubClass {
 public:
  IndexedClass()
      : StubClass(MakeFields(
            {MakeOIDField(u"ID"), MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)})) {}

  HRESULT get_Indexes(IIndexes** indexes) override {
    return Answer(indexes, index ? MakeIndexes({index}) : MakeIndexes({}));
  }
  HRESULT AddIndex(IIndex* added) override {
    index = added;
    return S_OK;
  }
  HRESULT DeleteIndex(IIndex*) override {
    index = nullptr;
    return S_OK;
  }

  static IIndexesPtr MakeIndexes(const std::vector<IIndexPtr>& held) {
    IIndexesEditPtr indexes;
    EXPECT_OK(CreateObject(kIndexesClass, &indexes));
    for (const IIndexPtr& each : held) indexes->AddIndex(each);
    return indexes;
  }

  IIndexPtr index;
};

/// "name: size size ..." of the grids of the class's spatial index.
std::string Grids(IIndex* index) {
  const IGeometryDefPtr grids =
      ObjectOf(FieldAt(ObjectOf(index, &IIndex::get_Fields), 0), &IField::get_GeometryDef);
  std::string text = ToUtf8(NameOf(index)) + ":";
  for (int32_t level = 0; level < ValueOf(grids, &IGeometryDef::get_GridCount); ++level) {
    double size = 0;
    grids->get_GridSize(level, &size);
    text += " " + std::to_string(static_cast<int>(size));
  }
  return text;
}

TEST(SpatialIndex, HasAGridForEachLeadingSizeAboveNaught) {
  const struct {
    const char16_t* name;
    double sizes[3];
    const char* grids;
  } cases[] = {
      {u"", {100, 200, 300}, "Shape_INDEX: 100 200 300"},
      {u"", {100, 0, 300}, "Shape_INDEX: 100"},  // the name of the index it replaces
      {u"Fine", {50, 400, -1}, "Fine: 50 400"},
      {u"", {0, 200, 300}, "Fine:"},
  };
  const auto features = MakeObject<IndexedClass>();
  const IFeatureClassSpatialIndexPtr spatial(features);
  ASSERT_TRUE(spatial);
  for (const auto& [name, sizes, grids] : cases) {
    ASSERT_OK(spatial->RecreateSpatialIndex(name, sizes[0], sizes[1], sizes[2]));
    IIndexPtr found;
    ASSERT_OK(spatial->FindSpatialIndex(&found));
    EXPECT_EQ(Grids(found), grids);
  }
  ASSERT_OK(spatial->DeleteSpatialIndex());
  IIndexPtr none;
  EXPECT_EQ(spatial->FindSpatialIndex(&none), S_FALSE);
  EXPECT_EQ(spatial->DeleteSpatialIndex(), S_FALSE);
}

}  // namespace
}  // namespace morvath
