#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/guid_text.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class FeatureClass : public testing::TestWithParam<SchemaForm> {
 protected:
  IFeatureClassPtr Create(TextView name, qeltGeometryType type) {
    IFeatureClassPtr made;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeGeometryField(u"Shape", type, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return made;
  }

  /// "Wells", a class of points with heights and measures, with the field "Name" when `named`.
  IFeatureClassPtr CreateWellsWithHeights(bool named) {
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID")};
    if (named) fields.push_back(MakeField(u"Name", qeltFieldTypeString));
    fields.push_back(MakeGeometryField(u"Shape", qeltGeometryPoint, reference_, true, true));
    IFeatureClassPtr made;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Wells", MakeFields(fields), nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return made;
  }

  /// A point of the class's spatial reference with a height and a measure.
  IPointPtr MakePointWithHeight(double x, double y, double z, double m) const {
    const IPointPtr point = MakePoint(x, y, reference_);
    EXPECT_OK(IZAwarePtr(point)->put_ZAware(VARIANT_TRUE));
    EXPECT_OK(IMAwarePtr(point)->put_MAware(VARIANT_TRUE));
    EXPECT_OK(point->put_Z(z));
    EXPECT_OK(point->put_M(m));
    return point;
  }

  IFeatureClassPtr Open(TextView name) const {
    IFeatureClassPtr opened;
    EXPECT_OK(workspace_.Features()->OpenFeatureClass(name, &opened));
    return opened;
  }

  static IFieldPtr NamedField(IFeatureClass* featureClass, TextView name) {
    return FieldNamed(ObjectOf(featureClass, &IFeatureClass::get_Fields), name);
  }

  static HRESULT Add(IFeatureClass* featureClass, TextView name, IGeometry* shape) {
    IFeaturePtr feature;
    RETURN_IF_FAILED(featureClass->CreateFeature(&feature));
    RETURN_IF_FAILED(PutValueNamed(feature, u"Name", Variant(name)));
    RETURN_IF_FAILED(feature->putref_Shape(shape));
    return feature->Store();
  }

  /// The names of the features that the filter finds, in the order of their ids.
  static std::string Found(IFeatureClass* featureClass, IQueryFilter* filter) {
    std::string names;
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(featureClass)->Search(filter, VARIANT_FALSE, &cursor));
    for (const auto& row : ReadRows(cursor)) {
      for (const auto& value : row) {
        if (value.vt == VT_BSTR) names += (names.empty() ? "" : " ") + ToUtf8(TextOf(value));
      }
    }
    return names;
  }

  /// How a class of points describes itself and its rows, as a line.
  std::string Describe(TextView name) const {
    const IFeatureClassPtr opened = Open(name);
    if (!opened) return "not opened";
    std::string text = ToUtf8(TextOf(IObjectClassPtr(opened), &IObjectClass::get_AliasName));
    text += ValueOf(IObjectClassPtr(opened), &IObjectClass::get_ObjectClassID) > 0 ? " registered"
                                                                                   : " plain";
    text += " " + ToUtf8(TextOf(opened, &IFeatureClass::get_ShapeFieldName));
    text += ValueOf(opened, &IFeatureClass::get_ShapeType) == qeltGeometryPoint ? " points" : " ?";
    const ISpatialReferencePtr reference =
        ObjectOf(IGeoDatasetPtr(opened), &IGeoDataset::get_SpatialReference);
    text += " " + std::to_string(ValueOf(reference, &ISpatialReference::get_FactoryCode));
    const IIndexesPtr indexes = ObjectOf(ITablePtr(opened), &ITable::get_Indexes);
    for (int32_t i = 0; i < ValueOf(indexes, &IIndexes::get_IndexCount); ++i) {
      IIndexPtr index;
      indexes->get_Index(i, &index);
      text += " " + ToUtf8(NameOf(index));
    }
    text += " found: " + Found(opened, MakeSpatialFilter(MakeEnvelope({4, 4, 10, 10})));
    return text;
  }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  TempWorkspace workspace_{GetParam()};
};

// A recycling cursor's row may fill the shape that it held with the next one, but only while no one
// else holds that shape.
TEST_P(FeatureClass, HandsOutEachShapeOfARecyclingCursorWholeAndLeavesHeldOnesAlone) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_TRUE(wells);
  for (int32_t i = 1; i <= 4; ++i) ASSERT_OK(Add(wells, u"Well", MakePoint(i, 10 * i)));

  IFeatureCursorPtr cursor;
  ASSERT_OK(wells->Search(nullptr, VARIANT_TRUE, &cursor));
  const auto next = [&](IGeometryPtr& shape) {
    IFeaturePtr feature;
    ASSERT_EQ(cursor->NextFeature(&feature), S_OK);
    ASSERT_OK(feature->get_Shape(&shape));
  };
  const auto coordinates = [](IGeometry* shape) {
    double x = 0;
    double y = 0;
    EXPECT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
    return std::pair{x, y};
  };
  IGeometryPtr kept;
  next(kept);
  IGeometryPtr second;
  next(second);
  EXPECT_NE(kept.Get(), second.Get());
  EXPECT_EQ(coordinates(kept), std::pair(1.0, 10.0));
  EXPECT_EQ(coordinates(second), std::pair(2.0, 20.0));
  second = nullptr;
  for (const double x : {3.0, 4.0}) {
    IGeometryPtr shape;
    next(shape);
    EXPECT_EQ(coordinates(shape), std::pair(x, 10 * x));
    EXPECT_TRUE(ObjectOf(shape, &IGeometry::get_SpatialReference));
  }
  EXPECT_EQ(coordinates(kept), std::pair(1.0, 10.0));
}

// Each row's point is the one stored, with the class's spatial reference, whether the row fills
// the point that it held or a new one; a stream that can't be decoded fails only when the shape is
// asked for, and the values of a row that was never asked for its shape are that row's own.
TEST_P(FeatureClass, RefillsARecycledRowsPointOnlyWhileNoOneElseHoldsIt) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  for (int32_t i = 1; i <= 10; ++i) ASSERT_OK(Add(wells, u"Well", MakePoint(i, 10 + i)));
  workspace_.PlainSql("UPDATE Wells SET Shape = x'0185' WHERE OBJECTID = 6");
  // Its record held a point that no one else did, which a null must not leave behind.
  workspace_.PlainSql("UPDATE Wells SET Shape = NULL WHERE OBJECTID = 8");
  const auto expectStored = [&](IGeometry* shape, int64_t id) {
    double x = 0;
    double y = 0;
    ASSERT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
    EXPECT_EQ((std::pair(x, y)), (std::pair<double, double>(id, 10 + id))) << id;
    const ISpatialReferencePtr reference = ObjectOf(shape, &IGeometry::get_SpatialReference);
    EXPECT_EQ(ValueOf(reference, &ISpatialReference::get_FactoryCode), 4326) << id;
    EXPECT_FALSE(FlagOf(IZAwarePtr(shape), &IZAware::get_ZAware)) << id;
  };

  // A cursor that does not recycle gives each row a feature of its own, and the same values.
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    IFeatureCursorPtr cursor;
    ASSERT_OK(wells->Search(nullptr, recycling, &cursor));
    std::vector<std::pair<int64_t, IGeometryPtr>> kept;
    std::vector<int64_t> ids;
    IFeaturePtr feature;
    while (cursor->NextFeature(&feature) == S_OK) {
      const int64_t id = ValueOf(feature, &IFeature::get_OID);
      ids.push_back(id);
      IGeometryPtr shape;
      if (id == 6) {
        EXPECT_EQ(feature->get_Shape(&shape), kErrorInvalidGeometry);
        continue;
      }
      if (id == 3) {
        std::span<tagFieldValue> records;
        ASSERT_OK(IRowBufferStatePtr(feature)->GetValueRecords(&records));
        expectStored(ObjectOf<IGeometry>(records[2].value), id);
        continue;
      }
      if (id == 8) {
        ASSERT_OK(feature->get_Shape(&shape));
        EXPECT_FALSE(shape);
        std::span<tagFieldValue> records;
        ASSERT_OK(IRowBufferStatePtr(feature)->GetValueRecords(&records));
        EXPECT_EQ(records[2].value.vt, VT_NULL);
        continue;
      }
      ASSERT_OK(feature->get_Shape(&shape));
      expectStored(shape, id);
      // Set apart from its row's spatial reference, which the next row must give it again.
      if (id == 9) {
        ASSERT_OK(shape->putref_SpatialReference(MakeSpatialReference(3857)));
      }
      if (id % 2 == 0) kept.emplace_back(id, shape);
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(kept.size(), 3U);
    for (const auto& [id, shape] : kept) expectStored(shape, id);
  }
}

// A recycling cursor hands out each row's point as one that does not recycle reads it, with
// heights, measures and ids, in the output spatial reference and with subfields, through an edit
// session started between two rows, while the caller keeps points through another interface, in a
// copied value, or puts its own point into the row.
TEST_P(FeatureClass, HandsOutRecycledPointsAsAFreshCursorDoesWhateverTheCallerKeeps) {
  const IFeatureClassPtr wells = CreateWellsWithHeights(true);
  for (int32_t i = 1; i <= 9; ++i) {
    const IPointPtr point = MakePointWithHeight(
        i, 10 + i, 100 + i, i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : 1000 + i);
    ASSERT_OK(IPointIDAwarePtr(point)->put_PointIDAware(i % 2 == 0));
    ASSERT_OK(point->put_ID(i));
    ASSERT_OK(Add(wells, u"Well", point));
  }
  const auto describe = [](IGeometry* shape) {
    const IPointPtr point(shape);
    char text[160];
    std::snprintf(text, sizeof text, "%.3f %.3f %g %g %d %s%s%s %d", ValueOf(point, &IPoint::get_X),
                  ValueOf(point, &IPoint::get_Y), ValueOf(point, &IPoint::get_Z),
                  ValueOf(point, &IPoint::get_M), ValueOf(point, &IPoint::get_ID),
                  FlagOf(IZAwarePtr(point), &IZAware::get_ZAware) ? "z" : "-",
                  FlagOf(IMAwarePtr(point), &IMAware::get_MAware) ? "m" : "-",
                  FlagOf(IPointIDAwarePtr(point), &IPointIDAware::get_PointIDAware) ? "i" : "-",
                  ValueOf(ObjectOf(shape, &IGeometry::get_SpatialReference),
                          &ISpatialReference::get_FactoryCode));
    return std::string(text);
  };
  const IWorkspaceEditPtr edit(workspace_.Get());
  struct Mode {
    const char* name;
    ISpatialReferencePtr output;
    const char16_t* subFields;
  };
  const Mode modes[] = {{"plain", nullptr, nullptr},
                        {"projected", MakeSpatialReference(3857), nullptr},
                        {"subfields", nullptr, u"Shape,OBJECTID"}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const auto search = [&](VARIANT_BOOL recycling) {
      const IQueryFilterPtr filter = MakeQueryFilter();
      if (mode.output) {
        EXPECT_OK(filter->putref_OutputSpatialReference(u"Shape", mode.output));
      }
      if (mode.subFields) {
        EXPECT_OK(filter->put_SubFields(mode.subFields));
      }
      IFeatureCursorPtr cursor;
      EXPECT_OK(wells->Search(filter, recycling, &cursor));
      return cursor;
    };
    std::vector<std::string> expected;
    const IFeatureCursorPtr fresh = search(VARIANT_FALSE);
    for (IFeaturePtr feature; fresh->NextFeature(&feature) == S_OK;) {
      expected.push_back(describe(ObjectOf(feature, &IFeature::get_Shape)));
    }
    ASSERT_EQ(expected.size(), 9U);

    const IFeatureCursorPtr cursor = search(VARIANT_TRUE);
    int32_t index = -1;
    ASSERT_OK(cursor->FindField(u"Shape", &index));
    std::vector<std::pair<size_t, IPointPtr>> keptPoints;
    std::vector<std::pair<size_t, Variant>> keptValues;
    const IPointPtr own = MakePoint(-5, -5, MakeSpatialReference(3857));
    const std::string ownBefore = describe(own);
    IFeaturePtr feature;
    for (size_t row = 0; row < expected.size(); ++row) {
      ASSERT_EQ(cursor->NextFeature(&feature), S_OK);
      EXPECT_EQ(describe(ObjectOf(feature, &IFeature::get_Shape)), expected[row]) << row;
      if (row == 1)
        keptPoints.emplace_back(row, IPointPtr(ObjectOf(feature, &IFeature::get_Shape)));
      if (row == 2) {
        ASSERT_OK(feature->get_Value(index, &keptValues.emplace_back(row, Variant()).second));
      }
      // The caller's own point goes into the row, and the caller keeps it; then one it lets go of.
      if (row == 3) {
        ASSERT_OK(feature->putref_Shape(own));
      }
      if (row == 4) {
        ASSERT_OK(feature->putref_Shape(MakePoint(-6, -6, MakeSpatialReference(3857))));
      }
      if (row == 5) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      }
      if (row == 7) {
        ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
      }
    }
    EXPECT_EQ(cursor->NextFeature(&feature), S_FALSE);
    for (const auto& [row, point] : keptPoints) EXPECT_EQ(describe(point), expected[row]) << row;
    for (const auto& [row, value] : keptValues) {
      EXPECT_EQ(describe(ObjectOf<IGeometry>(value)), expected[row]) << row;
    }
    EXPECT_EQ(describe(own), ownBefore);
  }
}

// A write on the connection between two fetches lets each cursor read on as it stood; a recycling
// cursor hands out the same points as one that does not recycle, from the rows that it kept.
TEST_P(FeatureClass, HandsOutRecycledPointsAsAFreshCursorAcrossAWriteBetweenTwoFetches) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  for (int32_t i = 1; i <= 6; ++i) ASSERT_OK(Add(wells, u"Well", MakePoint(i, 10 + i)));
  const auto coordinates = [](IFeature* feature) {
    const IPointPtr point(ObjectOf(feature, &IFeature::get_Shape));
    return std::pair(ValueOf(feature, &IFeature::get_OID),
                     std::pair(ValueOf(point, &IPoint::get_X), ValueOf(point, &IPoint::get_Y)));
  };
  // No filter, a box, and a box on the web map's grid.
  const IQueryFilterPtr filters[] = {
      nullptr, MakeSpatialFilter(MakeEnvelope({0, 0, 100, 100})),
      MakeSpatialFilter(MakeEnvelope({0, 0, 1.5e6, 3e6}, MakeSpatialReference(3857)))};
  for (const IQueryFilterPtr& filter : filters) {
    IFeatureCursorPtr recycling;
    IFeatureCursorPtr fresh;
    ASSERT_OK(wells->Search(filter, VARIANT_TRUE, &recycling));
    ASSERT_OK(wells->Search(filter, VARIANT_FALSE, &fresh));
    IFeaturePtr one;
    IFeaturePtr other;
    ASSERT_EQ(recycling->NextFeature(&one), S_OK);
    ASSERT_EQ(fresh->NextFeature(&other), S_OK);
    EXPECT_EQ(coordinates(one), coordinates(other));
    // Moves a row not read yet, and adds one.
    IFeaturePtr moved;
    ASSERT_OK(wells->GetFeature(4, &moved));
    ASSERT_OK(moved->putref_Shape(MakePoint(40, 50)));
    ASSERT_OK(moved->Store());
    ASSERT_OK(Add(wells, u"Well", MakePoint(7, 17)));
    size_t read = 1;
    for (;;) {
      const HRESULT stepped = recycling->NextFeature(&one);
      ASSERT_EQ(stepped, fresh->NextFeature(&other));
      if (stepped != S_OK) break;
      ++read;
      EXPECT_EQ(coordinates(one), coordinates(other)) << read;
    }
    EXPECT_GE(read, 6U);
    ASSERT_OK(moved->putref_Shape(MakePoint(4, 14)));
    ASSERT_OK(moved->Store());
  }
}

TEST_P(FeatureClass, KeepsItsShapesTreeAndRecordThroughARenameAndInAnotherProcess) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_TRUE(wells);
  ASSERT_OK(Add(wells, u"West", MakePoint(1, 1)));
  ASSERT_OK(Add(wells, u"Middle", MakePoint(5, 5)));
  ASSERT_OK(Add(wells, u"East", MakePoint(9, 9.25)));
  ASSERT_OK(IClassSchemaEditPtr(wells)->AlterAliasName(u"Water wells"));
  ASSERT_OK(ITablePtr(wells)->AddIndex(MakeIndex(u"ByName", {NamedField(wells, u"Name")})));
  const IQueryFilterPtr box = MakeSpatialFilter(MakeEnvelope({4, 4, 10, 10}));
  EXPECT_EQ(Found(wells, box), "Middle East");
  ASSERT_OK(IDatasetPtr(wells)->Rename(u"Bores"));

  // The class searches the tree by its new name too.
  EXPECT_EQ(Found(wells, box), "Middle East");
  const std::string expected =
      "Water wells registered Shape points 4326 FDO_OBJECTID ByName found: Middle East";
  EXPECT_EQ(Describe(u"Bores"), expected);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM \"Bores$shapes\""), "3");
  // An index keeps its stored name, which a new index of a new table "Wells" steps around.
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                "name LIKE 'Wells%'"),
            "");
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    EXPECT_EQ(Describe(u"Bores"), expected);
    const IFeatureClassPtr bores = Open(u"Bores");
    EXPECT_EQ(static_cast<int>(ValueOf(bores, &IFeatureClass::get_FeatureType)),
              static_cast<int>(qeltFTSimple));
    IFeaturePtr east;
    ASSERT_OK(bores->GetFeature(3, &east));
    const IPointPtr shape(ObjectOf(east, &IFeature::get_Shape));
    ASSERT_TRUE(shape);
    EXPECT_NEAR(ValueOf(shape, &IPoint::get_Y), 9.25, 1e-6);
    EXPECT_EQ(ValueOf(ObjectOf(IGeometryPtr(shape), &IGeometry::get_SpatialReference),
                      &ISpatialReference::get_FactoryCode),
              4326);
  }));
}

TEST_P(FeatureClass, FindsByEachRelationWhatTheShapesThemselvesSay) {
  const IFeatureClassPtr parcels = Create(u"Parcels", qeltGeometryPolygon);
  ASSERT_TRUE(parcels);
  ASSERT_OK(Add(parcels, u"Inside", MakeBox({1, 1, 2, 2})));
  ASSERT_OK(Add(parcels, u"Across", MakeBox({3, 3, 6, 6})));
  ASSERT_OK(Add(parcels, u"Beside", MakeBox({4, 0, 5, 1})));
  ASSERT_OK(Add(parcels, u"Far", MakeBox({8, 8, 9, 9})));
  ASSERT_OK(Add(parcels, u"Around", MakeBox({-1, -1, 5, 5})));

  struct Case {
    qeltSpatialRelEnum relation;
    std::string found;
  };
  const Case cases[] = {
      {qeltSpatialRelIntersects, "Inside Across Beside Around"},
      {qeltSpatialRelEnvelopeIntersects, "Inside Across Beside Around"},
      {qeltSpatialRelContains, "Inside"},
      {qeltSpatialRelWithin, "Around"},
      {qeltSpatialRelTouches, "Beside"},
      {qeltSpatialRelOverlaps, "Across"},
  };
  for (const Case& test : cases) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(MakeBox({0, 0, 4, 4}), test.relation);
    EXPECT_EQ(Found(parcels, filter), test.found) << test.relation;
    int64_t count = -1;
    ASSERT_OK(parcels->FeatureCount(filter, &count));
    EXPECT_EQ(count, std::ranges::count(test.found, ' ') + 1) << test.relation;
  }

  // What is disjoint can't be found in the tree, so every shape is tested.
  const ISpatialFilterPtr disjoint =
      MakeSpatialFilter(MakeBox({0, 0, 4, 4}), qeltSpatialRelRelation);
  ASSERT_OK(disjoint->put_SpatialRelDescription(u"FF*FF****"));
  EXPECT_EQ(Found(parcels, disjoint), "Far");
  // Nor can a pattern that far shapes match as well as near ones.
  ASSERT_OK(disjoint->put_SpatialRelDescription(u"F********"));
  EXPECT_EQ(Found(parcels, disjoint), "Beside Far");
  ASSERT_OK(disjoint->put_SpatialRelDescription(u"*********"));
  EXPECT_EQ(Found(parcels, disjoint), "Inside Across Beside Far Around");

  // Deleting by a filter takes what a search finds.
  ASSERT_OK(ITablePtr(parcels)->DeleteSearchedRows(
      MakeSpatialFilter(MakeBox({0, 0, 4, 4}), qeltSpatialRelTouches)));
  EXPECT_EQ(Found(parcels, nullptr), "Inside Across Far Around");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM \"Parcels$shapes\""), "4");
}

TEST_P(FeatureClass, TestsAPointAgainstTheShapeAndNotOnlyItsEnvelope) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"Below", MakePoint(1, 0.5)));
  ASSERT_OK(Add(wells, u"Above", MakePoint(1, 3)));
  ASSERT_OK(Add(wells, u"Outside", MakePoint(7, 7)));
  // The triangle's envelope holds both the first two; only the first lies in the triangle.
  const IGeometryPtr triangle = MakePolygon({{0, 0}, {4, 4}, {4, 0}, {0, 0}}, reference_);
  EXPECT_EQ(Found(wells, MakeSpatialFilter(triangle)), "Below");
  EXPECT_EQ(Found(wells, MakeSpatialFilter(triangle, qeltSpatialRelEnvelopeIntersects)),
            "Below Above");
  EXPECT_EQ(Found(wells, MakeSpatialFilter(triangle, qeltSpatialRelIntersects, u"Name <> 'Below'")),
            "");

  // A cursor that reads the shapes tests them as it goes; the others learn the passing ids first.
  // Either way the same rows are chosen.
  const ISpatialFilterPtr inside = MakeSpatialFilter(triangle);
  ICursorPtr update;
  ASSERT_OK(ITablePtr(wells)->Update(inside, VARIANT_FALSE, &update));
  IRowPtr row;
  IRowPtr last;
  int rows = 0;
  while (update->NextRow(&row) == S_OK) ++rows, last = row;
  EXPECT_EQ(rows, 1);
  Variant name;
  ASSERT_OK(last->get_Value(1, &name));
  EXPECT_EQ(name.AsString(), u"Below");
  // After the last row none is current, not even one that was passed over.
  EXPECT_TRUE(FAILED(update->UpdateRow(last)));
  int64_t count = 0;
  ASSERT_OK(ITablePtr(wells)->RowCount(inside, &count));
  EXPECT_EQ(count, 1);
  ASSERT_OK(inside->put_SubFields(u"Name"));
  EXPECT_EQ(Found(wells, inside), "Below");
  // A page is counted among the rows that pass, not among the tree's candidates, of which the
  // first in this order does not.
  const ISpatialFilterPtr paged = MakeSpatialFilter(triangle);
  ASSERT_OK(IQueryFilterDefinitionPtr(paged)->put_PostfixClause(u"ORDER BY Name"));
  ASSERT_OK(IQueryFilterDefinition2Ptr(paged)->SetPagination(0, 1));
  EXPECT_EQ(Found(wells, paged), "Below");
}

// The shapes of the candidates that fail the test are decoded into geometries that no one sees,
// and those are filled again: never one that a caller or a row handed out still holds.
TEST_P(FeatureClass, HandsOutTheShapesThatPassAFilterWholeAndLeavesHeldOnesAlone) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  const std::vector<std::pair<double, double>> points = {
      {1, 0.5}, {1, 3}, {2, 1}, {2, 3.5}, {2.5, 3.75}, {3, 2}, {3, 3.5}, {3.5, 1}, {3.5, 3.75}};
  for (const auto& [x, y] : points) ASSERT_OK(Add(wells, u"Well", MakePoint(x, y)));
  const IGeometryPtr triangle = MakePolygon({{0, 0}, {4, 4}, {4, 0}, {0, 0}}, reference_);
  const auto coordinates = [](IGeometry* shape) {
    double x = 0;
    double y = 0;
    EXPECT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
    return std::pair{x, y};
  };
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    IFeatureCursorPtr cursor;
    ASSERT_OK(wells->Search(MakeSpatialFilter(triangle), recycling, &cursor));
    IFeaturePtr feature;
    IFeaturePtr last;
    IGeometryPtr kept;
    std::vector<std::pair<double, double>> found;
    while (cursor->NextFeature(&feature) == S_OK) {
      IGeometryPtr shape;
      ASSERT_OK(feature->get_Shape(&shape));
      found.push_back(coordinates(shape));
      if (!kept) kept = shape;
      last = feature;
    }
    EXPECT_EQ(found, (std::vector<std::pair<double, double>>{{1, 0.5}, {2, 1}, {3, 2}, {3.5, 1}}));
    EXPECT_EQ(coordinates(kept), std::pair(1.0, 0.5));
    // The candidate after the last row that passed leaves that row as it was handed out.
    EXPECT_EQ(coordinates(ObjectOf(last, &IFeature::get_Shape)), std::pair(3.5, 1.0));
  }
}

/// Each relation that a filter can ask for; the second pattern can't use the tree.
constexpr struct {
  qeltSpatialRelEnum relation;
  const char16_t* pattern;
} kRelations[] = {
    {qeltSpatialRelIntersects, u""},
    {qeltSpatialRelEnvelopeIntersects, u""},
    {qeltSpatialRelIndexIntersects, u""},
    {qeltSpatialRelTouches, u""},
    {qeltSpatialRelOverlaps, u""},
    {qeltSpatialRelCrosses, u""},
    {qeltSpatialRelWithin, u""},
    {qeltSpatialRelContains, u""},
    {qeltSpatialRelRelation, u"T********"},
    {qeltSpatialRelRelation, u"FF*FF****"},
};

/// Whether `shape` passes a filter of `relation` with `query`, tested as the relation reads: the
/// envelopes for the envelope's and the index's, the query geometry as the operation's subject.
bool PassesByHand(IGeometry* query, qeltSpatialRelEnum relation, TextView pattern,
                  IGeometry* shape) {
  if (!shape) return false;
  if (relation == qeltSpatialRelEnvelopeIntersects || relation == qeltSpatialRelIndexIntersects) {
    WKSEnvelope own;
    WKSEnvelope other;
    EXPECT_OK(query->QueryWKSEnvelope(&own));
    EXPECT_OK(shape->QueryWKSEnvelope(&other));
    return own.XMin <= other.XMax && other.XMin <= own.XMax && own.YMin <= other.YMax &&
           other.YMin <= own.YMax;
  }
  const IRelationalOperatorPtr test(query);
  VARIANT_BOOL holds = VARIANT_FALSE;
  switch (relation) {
    case qeltSpatialRelIntersects:
      EXPECT_OK(test->Disjoint(shape, &holds));
      return holds == VARIANT_FALSE;
    case qeltSpatialRelTouches:
      EXPECT_OK(test->Touches(shape, &holds));
      break;
    case qeltSpatialRelOverlaps:
      EXPECT_OK(test->Overlaps(shape, &holds));
      break;
    case qeltSpatialRelCrosses:
      EXPECT_OK(test->Crosses(shape, &holds));
      break;
    case qeltSpatialRelWithin:
      EXPECT_OK(test->Within(shape, &holds));
      break;
    case qeltSpatialRelContains:
      EXPECT_OK(test->Contains(shape, &holds));
      break;
    default:
      EXPECT_OK(test->Relation(shape, pattern, &holds));
  }
  return holds == VARIANT_TRUE;
}

// A recycling cursor fills the shape that its row let go of with a later candidate, one that makes
// a row each time never does, and one that reads no shapes learns first which rows pass: all three
// hand out the rows that a test of each stored shape passes, each with its own shape, and a shape
// that the caller holds, or put into the row, stays as it was.
TEST_P(FeatureClass, FiltersTheSameRowsOnEveryRoadAndLeavesHeldShapesAlone) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i <= 12; ++i) {
    for (int j = 0; j <= 12; ++j) points.emplace_back(i * 0.5, j * 0.5 + (i % 3) * 0.125);
  }
  for (const auto& [x, y] : points) ASSERT_OK(Add(wells, u"Well", MakePoint(x, y)));
  ASSERT_OK(Add(wells, u"Shapeless", nullptr));
  const auto coordinates = [](IGeometry* shape) {
    double x = 0;
    double y = 0;
    EXPECT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
    return std::pair{x, y};
  };

  const IGeometryPtr queries[] = {
      MakeEnvelope({1.5, 1, 4, 3.5}, reference_),
      MakePolygon({{0.5, 0.5}, {5, 1}, {2, 5}, {0.5, 0.5}}, reference_),
      MakeLine({{0, 0.5}, {3, 3.5}, {6, 0.5}}, reference_),
  };
  for (const IGeometryPtr& query : queries) {
    for (const auto& [relation, pattern] : kRelations) {
      const auto filter = [&, relation, pattern](TextView subFields) {
        ISpatialFilterPtr made = MakeSpatialFilter(query, relation);
        EXPECT_OK(made->put_SpatialRelDescription(pattern));
        EXPECT_OK(made->put_SubFields(subFields));
        return made;
      };
      const std::string what = std::to_string(relation) + " " + ToUtf8(pattern) + " on a " +
                               std::to_string(ValueOf(query, &IGeometry::get_GeometryType));
      std::vector<int64_t> expected;
      for (size_t i = 0; i < points.size(); ++i) {
        if (PassesByHand(query, relation, pattern, MakePoint(points[i].first, points[i].second))) {
          expected.push_back(static_cast<int64_t>(i) + 1);
        }
      }

      for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
        IFeatureCursorPtr cursor;
        ASSERT_OK(wells->Search(filter(u"*"), recycling, &cursor)) << what;
        std::vector<int64_t> found;
        std::vector<std::pair<IGeometryPtr, std::pair<double, double>>> held;
        IFeaturePtr feature;
        HRESULT next = S_OK;
        while ((next = cursor->NextFeature(&feature)) == S_OK) {
          const int64_t id = ValueOf(feature, &IFeature::get_OID, -1);
          found.push_back(id);
          IGeometryPtr shape;
          ASSERT_OK(feature->get_Shape(&shape));
          ASSERT_TRUE(shape) << what;
          EXPECT_EQ(coordinates(shape), points[id - 1]) << what << " id " << id;
          if (found.size() % 3 == 1) held.emplace_back(shape, points[id - 1]);
          // The caller's own shape in the row is the caller's, whatever the cursor reads next.
          if (found.size() % 4 == 2) {
            const IPointPtr own = MakePoint(-1, -1, reference_);
            ASSERT_OK(feature->putref_Shape(own));
            held.emplace_back(own, std::pair(-1.0, -1.0));
          }
        }
        EXPECT_EQ(next, S_FALSE) << what;
        EXPECT_EQ(found, expected) << what << (recycling ? " recycling" : "");
        for (const auto& [shape, where] : held) EXPECT_EQ(coordinates(shape), where) << what;
      }

      ICursorPtr unshaped;
      ASSERT_OK(ITablePtr(wells)->Search(filter(u"OBJECTID, Name"), VARIANT_TRUE, &unshaped));
      std::vector<int64_t> found;
      IRowPtr row;
      while (unshaped->NextRow(&row) == S_OK) found.push_back(ValueOf(row, &IRow::get_OID, -1));
      EXPECT_EQ(found, expected) << what << " without shapes";
    }
  }
}

// A spatial filter alone reads the candidates that the tree finds by their ids, and anything more
// reads them through a condition on the rows: both hand out the same rows, in the order of their
// ids, with their own values, whatever the relation, window, fields or spatial reference. The
// fields "id" and "source" have the names that the table of ids gives its own columns, and the
// points are stored out of the tree's order.
TEST_P(FeatureClass, ReadsTheTreesCandidatesInTheOrderOfTheirIdsAsAConditionReadsThem) {
  const IFeatureClassPtr wells = workspace_.CreatePointClass(
      u"Wells",
      {MakeOIDField(u"OBJECTID"), MakeField(u"id", qeltFieldTypeInteger),
       MakeField(u"source", qeltFieldTypeString)},
      reference_);
  constexpr int kPoints = 64;
  std::vector<std::pair<double, double>> points;
  // The row of `points[number]`, whose id is `number + 1`.
  const auto store = [&](int32_t number, IGeometry* shape) {
    IFeaturePtr feature;
    ASSERT_OK(wells->CreateFeature(&feature));
    ASSERT_OK(PutValueNamed(feature, u"id", Variant(1000 - number)));
    ASSERT_OK(PutValueNamed(feature, u"source", Variant(FromUtf8("s" + std::to_string(number)))));
    ASSERT_OK(feature->putref_Shape(shape));
    ASSERT_OK(feature->Store());
  };
  for (int k = 0; k < kPoints; ++k) {
    const int cell = (k * 23) % kPoints;
    points.emplace_back(cell % 8 + 0.5, cell / 8 + 0.5);
    store(k, MakePoint(points.back().first, points.back().second, reference_));
  }
  store(kPoints, nullptr);
  const IPointPtr empty = MakePoint(0, 0, reference_);
  ASSERT_OK(empty->SetEmpty());
  store(kPoints + 1, empty);

  // Each row as it is handed out: its id, its values and its point.
  const auto read = [](ICursor* cursor) {
    std::vector<std::string> rows;
    IRowPtr row;
    HRESULT next = S_OK;
    while ((next = cursor->NextRow(&row)) == S_OK) {
      std::string text = std::to_string(ValueOf(row, &IRow::get_OID, -1));
      for (const TextView field : {u"id", u"source"}) {
        if (!FieldNamed(ObjectOf(row, &IRow::get_Fields), field)) {
          text += " -";
          continue;
        }
        const Variant value = ValueNamed(row, field);
        text += " " + (value.vt == VT_BSTR ? ToUtf8(TextOf(value)) : std::to_string(value.lVal));
      }
      const IGeometryPtr shape = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
      double x = 0;
      double y = 0;
      if (shape) {
        EXPECT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
      }
      text += shape ? " " + std::to_string(x) + " " + std::to_string(y) : " none";
      rows.push_back(text);
    }
    EXPECT_EQ(next, S_FALSE);
    return rows;
  };
  const IGeometryPtr queries[] = {
      MakeEnvelope({1, 1, 5, 4}, reference_),
      MakePolygon({{0.5, 0.5}, {7, 1}, {2, 7}, {0.5, 0.5}}, reference_),
      MakeEnvelope({20, 20, 21, 21}, reference_),
      MakeEnvelope({-1, -1, 10, 10}, reference_),
  };
  const ISpatialReferencePtr projected = MakeSpatialReference(3857);
  for (const IGeometryPtr& query : queries) {
    for (const auto& [relation, pattern] : kRelations) {
      std::vector<int64_t> expected;
      for (int k = 0; k < kPoints; ++k) {
        if (PassesByHand(query, relation, pattern,
                         MakePoint(points[k].first, points[k].second, reference_))) {
          expected.push_back(k + 1);
        }
      }
      for (const TextView subFields : {u"*", u"source, Shape"}) {
        for (const ISpatialReferencePtr& output : {ISpatialReferencePtr(), projected}) {
          const auto filter = [&](TextView where) {
            ISpatialFilterPtr made = MakeSpatialFilter(query, relation);
            EXPECT_OK(made->put_SpatialRelDescription(pattern));
            EXPECT_OK(made->put_SubFields(subFields));
            EXPECT_OK(made->put_WhereClause(where));
            EXPECT_OK(made->putref_OutputSpatialReference(u"Shape", output));
            return made;
          };
          const std::string what = std::to_string(relation) + " " + ToUtf8(pattern) + " on " +
                                   std::to_string(&query - queries) + " for " + ToUtf8(subFields) +
                                   (output ? " projected" : "");
          for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
            ICursorPtr alone;
            ASSERT_OK(ITablePtr(wells)->Search(filter(u""), recycling, &alone)) << what;
            ICursorPtr withClause;
            ASSERT_OK(ITablePtr(wells)->Search(filter(u"1 = 1"), recycling, &withClause)) << what;
            const std::vector<std::string> found = read(alone);
            EXPECT_EQ(found, read(withClause)) << what;
            std::vector<int64_t> ids;
            for (const std::string& row : found) ids.push_back(std::stoll(row));
            EXPECT_EQ(ids, expected) << what;
          }
        }
      }
    }
  }

  // Searches by the tree alone that are open at once, each made before either reads, and read a
  // row of one and then of the other, find what each finds alone.
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    const auto search = [&](const IGeometryPtr& query) {
      ICursorPtr cursor;
      EXPECT_OK(ITablePtr(wells)->Search(MakeSpatialFilter(query), recycling, &cursor));
      return cursor;
    };
    const size_t chosen[] = {0, 3, 2};
    const ICursorPtr cursors[] = {search(queries[0]), search(queries[3]), search(queries[2])};
    std::vector<int64_t> together[3];
    for (bool more = true; more;) {
      more = false;
      for (size_t i = 0; i < std::size(cursors); ++i) {
        IRowPtr next;
        if (cursors[i]->NextRow(&next) != S_OK) continue;
        together[i].push_back(ValueOf(next, &IRow::get_OID, -1));
        more = true;
      }
    }
    for (size_t i = 0; i < std::size(cursors); ++i) {
      std::vector<int64_t> alone;
      for (const std::string& row : read(search(queries[chosen[i]]))) {
        alone.push_back(std::stoll(row));
      }
      EXPECT_EQ(together[i], alone) << i;
    }
    EXPECT_TRUE(together[2].empty());
    EXPECT_EQ(together[1].size(), static_cast<size_t>(kPoints));
  }

  // An update cursor on the tree alone writes each row that it finds once.
  const IQueryFilterPtr box = MakeSpatialFilter(queries[1]);
  ICursorPtr updating;
  ASSERT_OK(ITablePtr(wells)->Update(box, VARIANT_FALSE, &updating));
  IRowPtr row;
  std::vector<int64_t> updated;
  while (updating->NextRow(&row) == S_OK) {
    updated.push_back(ValueOf(row, &IRow::get_OID, -1));
    ASSERT_OK(PutValueNamed(row, u"id", Variant(ValueNamed(row, u"id").lVal + 10000)));
    ASSERT_OK(updating->UpdateRow(row));
  }
  updating = nullptr;
  EXPECT_TRUE(std::ranges::is_sorted(updated));
  std::string expected;
  for (int k = 0; k < kPoints + 2; ++k) {
    const bool written = std::ranges::find(updated, k + 1) != updated.end();
    expected += (expected.empty() ? "" : ",") + std::to_string(1000 - k + (written ? 10000 : 0));
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(id) FROM (SELECT id FROM Wells ORDER BY "
                                "OBJECTID)"),
            expected);
  EXPECT_FALSE(updated.empty());

  // A field added since is read by the tree's road too.
  ASSERT_OK(wells->AddField(MakeField(u"depth", qeltFieldTypeInteger)));
  workspace_.PlainSql("UPDATE Wells SET depth = 2 * OBJECTID");
  ICursorPtr widened;
  ASSERT_OK(ITablePtr(wells)->Search(box, VARIANT_TRUE, &widened));
  int found = 0;
  while (widened->NextRow(&row) == S_OK) {
    ++found;
    EXPECT_EQ(ValueNamed(row, u"depth").lVal, 2 * ValueOf(row, &IRow::get_OID, -1));
  }
  EXPECT_EQ(found, std::ssize(updated));

  // A tree that can't be read fails the search on either road, rather than find fewer rows.
  workspace_.PlainSql("UPDATE \"Wells$shapes_node\" SET data = zeroblob(8) WHERE nodeno = 1");
  for (const TextView where : {u"", u"1 = 1"}) {
    const ISpatialFilterPtr damaged = MakeSpatialFilter(queries[3]);
    ASSERT_OK(damaged->put_WhereClause(where));
    ICursorPtr cursor;
    HRESULT result = ITablePtr(wells)->Search(damaged, VARIANT_FALSE, &cursor);
    if (SUCCEEDED(result)) result = cursor->NextRow(&row);
    EXPECT_TRUE(FAILED(result)) << ToUtf8(where);
  }
}

// The tree keeps each envelope widened to single precision, so that a point just beyond a window
// is among its candidates: the test of the shapes must still leave it out, on every road.
TEST_P(FeatureClass, LeavesOutTheTreesCandidatesBeyondTheWindowByLessThanItsPrecision) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"inside", MakePoint(0.5, 0.5, reference_)));
  ASSERT_OK(Add(wells, u"beyond", MakePoint(1 + 5e-8, 0.5, reference_)));
  ASSERT_OK(Add(wells, u"edge", MakePoint(1, 0.25, reference_)));
  for (const qeltSpatialRelEnum relation :
       {qeltSpatialRelEnvelopeIntersects, qeltSpatialRelIndexIntersects,
        qeltSpatialRelIntersects}) {
    for (const TextView where : {u"", u"1 = 1"}) {
      const ISpatialFilterPtr filter =
          MakeSpatialFilter(MakeEnvelope({0, 0, 1, 1}, reference_), relation);
      ASSERT_OK(filter->put_WhereClause(where));
      EXPECT_EQ(Found(wells, filter), "inside edge") << relation << " " << ToUtf8(where);
    }
  }
}

// Whatever else the file holds, a search by the tree alone hands out the rows that the same search
// with a clause hands out, in the order of their ids: with entries of the tree that have no row and
// rows that have no entry, as files written elsewhere may have, with ids at the ends of the 64-bit
// range and below zero, and beside a table of the file's own that is named like the one that
// orders the ids.
TEST_P(FeatureClass, ReadsTheTreesCandidatesAsAConditionDoesWhateverElseTheFileHolds) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID", 8), MakeField(u"Name", qeltFieldTypeString),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  for (int k = 1; k <= 6; ++k) {
    ASSERT_OK(Add(wells, FromUtf8("w" + std::to_string(k)), MakePoint(k - 0.5, 0.5, reference_)));
  }
  workspace_.PlainSql(
      "CREATE TEMP TABLE far(id INTEGER);"
      "INSERT INTO far VALUES (9223372036854775807), (-9223372036854775807), (-5);"
      "INSERT INTO Wells (OBJECTID, Name, Shape) SELECT far.id, 'far' || far.id, Shape "
      "  FROM Wells, far WHERE OBJECTID = 2;"
      "INSERT INTO \"Wells$shapes\" SELECT far.id, minx, maxx, miny, maxy "
      "  FROM \"Wells$shapes\", far WHERE \"Wells$shapes\".id = 2;"
      "DELETE FROM Wells WHERE OBJECTID = 3;"
      "DELETE FROM \"Wells$shapes\" WHERE id = 4;");
  const auto filter = [&](TextView where) {
    const ISpatialFilterPtr made = MakeSpatialFilter(MakeEnvelope({-1, -1, 10, 10}, reference_));
    EXPECT_OK(made->put_WhereClause(where));
    return made;
  };
  // The names that an update cursor hands out, each written back as it came.
  const auto updated = [&](TextView where) {
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(wells)->Update(filter(where), VARIANT_FALSE, &cursor));
    std::string names;
    IRowPtr row;
    while (cursor && cursor->NextRow(&row) == S_OK) {
      names += (names.empty() ? "" : " ") + ToUtf8(TextOf(ValueNamed(row, u"Name")));
      EXPECT_OK(cursor->UpdateRow(row));
    }
    return names;
  };
  const std::string expected = "far-9223372036854775807 far-5 w1 w2 w5 w6 far9223372036854775807";
  EXPECT_EQ(Found(wells, filter(u"1 = 1")), expected);
  EXPECT_EQ(Found(wells, filter(u"")), expected);
  EXPECT_EQ(updated(u""), expected);
  // The aggregate that hands the tree's ids over takes only a list that the search binds: called
  // by any other SQL, it fails, and a view of the file can't call it at all.
  EXPECT_TRUE(FAILED(workspace_->ExecuteSQL(u"SELECT ids_gather(NULL, id) FROM \"Wells$shapes\"")));
  workspace_.PlainSql("CREATE VIEW gathered AS SELECT ids_gather(NULL, id) AS n FROM Wells");
  EXPECT_TRUE(FAILED(workspace_->ExecuteSQL(u"SELECT n FROM gathered")));
  EXPECT_EQ(Found(wells, filter(u"")), expected);
  for (const char* other :
       {"CREATE TABLE ids_in_order(id INTEGER)",
        "DROP TABLE ids_in_order; CREATE VIEW ids_in_order AS SELECT 1 AS id"}) {
    workspace_.PlainSql(other);
    for (const TextView where : {u"", u"1 = 1"}) {
      EXPECT_EQ(Found(wells, filter(where)), expected) << other << " " << ToUtf8(where);
      EXPECT_EQ(updated(where), expected) << other << " " << ToUtf8(where);
    }
  }
}

// What a spatial filter finds while its rows are written meanwhile, by the cursor itself and by
// stores of other rows, is the same whether the tree is the whole of the filter or a where clause
// comes with it: the rows handed out, and what is stored at the end, in the table and in its tree.
TEST_P(FeatureClass, FindsAndWritesTheSameByTheTreeAloneAsWithAClause) {
  const auto run = [&](TextView name, TextView where, bool updating, VARIANT_BOOL recycling) {
    const IFeatureClassPtr wells = Create(name, qeltGeometryPoint);
    for (int i = 0; i < 64; ++i) {
      EXPECT_OK(Add(wells, u"Well", MakePoint((i * 5) % 8 + 0.5, i / 8 + 0.5)));
    }
    const ISpatialFilterPtr filter = MakeSpatialFilter(MakeEnvelope({1, 1, 5, 4}, reference_));
    EXPECT_OK(filter->put_WhereClause(where));
    IFeatureCursorPtr cursor;
    EXPECT_OK(updating ? wells->Update(filter, recycling, &cursor)
                       : wells->Search(filter, recycling, &cursor));
    std::string trace;
    IFeaturePtr feature;
    HRESULT next = S_OK;
    int step = 0;
    while (cursor && (next = cursor->NextFeature(&feature)) == S_OK) {
      const int64_t id = ValueOf(feature, &IFeature::get_OID, -1);
      double x = 0;
      double y = 0;
      EXPECT_OK(IPointPtr(ObjectOf(feature, &IFeature::get_Shape))->QueryCoords(&x, &y));
      trace += std::to_string(id) + "@" + std::to_string(x) + "," + std::to_string(y) + " ";
      ++step;
      if (updating) {
        if (step % 3 == 0) {
          EXPECT_OK(cursor->DeleteFeature());
          continue;
        }
        // Out of the window, or to another place inside it.
        EXPECT_OK(feature->putref_Shape(step % 3 == 1 ? MakePoint(50 + step, 50, reference_)
                                                      : MakePoint(4.5, 1.5, reference_)));
        EXPECT_OK(PutValueNamed(feature, u"Name", Variant(u"moved")));
        EXPECT_OK(cursor->UpdateFeature(feature));
        continue;
      }
      // A store of a later row moves it out of the window, or one outside into it.
      IFeaturePtr other;
      EXPECT_OK(wells->GetFeature(step % 2 ? 33 - step : 40 + step, &other));
      EXPECT_OK(other->putref_Shape(step % 2 ? MakePoint(60, 60, reference_)
                                             : MakePoint(2.5, 2.5, reference_)));
      EXPECT_OK(other->Store());
    }
    EXPECT_EQ(next, S_FALSE);
    cursor = nullptr;
    const std::string table = ToUtf8(name);
    trace += "| " + workspace_.PlainSql(
                        "SELECT group_concat(OBJECTID || ' ' || Name, ',') FROM "
                        "(SELECT * FROM " +
                        table + " ORDER BY OBJECTID)");
    trace += " | " + workspace_.PlainSql(
                         "SELECT group_concat(id || ' ' || minx || ' ' || miny, "
                         "',') FROM (SELECT * FROM \"" +
                         table + "$shapes\" ORDER BY id)");
    return trace;
  };
  int made = 0;
  for (const bool updating : {true, false}) {
    for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
      SCOPED_TRACE(std::string(updating ? "updating" : "searching") +
                   (recycling ? " recycling" : ""));
      const String alone = u"W" + FromUtf8(std::to_string(made++));
      const String withClause = u"W" + FromUtf8(std::to_string(made++));
      const std::string found = run(alone, u"", updating, recycling);
      EXPECT_EQ(found, run(withClause, u"1 = 1", updating, recycling));
      EXPECT_NE(found.find('@'), std::string::npos) << found;
    }
  }
}

// A filter decodes each candidate into a point that it let go of: the heights and measures that a
// row hands out are its own, as a fetch by id reads them, and a damaged point is refused when the
// cursor reaches it, leaving the point that the caller holds as it was.
TEST_P(FeatureClass, FiltersPointsWithHeightsAndMeasuresAsFetchedAndRefusesADamagedOne) {
  const IFeatureClassPtr wells = CreateWellsWithHeights(false);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x, y, z, m;
  } points[] = {
      {1, 1, 10, 100}, {2, 2, 20, kNaN}, {3, 3, 30, 300}, {4, 4, 40, kNaN}, {5, 5, 50, 500}};
  for (const auto& [x, y, z, m] : points) {
    IFeaturePtr feature;
    ASSERT_OK(wells->CreateFeature(&feature));
    ASSERT_OK(feature->putref_Shape(MakePointWithHeight(x, y, z, m)));
    ASSERT_OK(feature->Store());
  }
  const auto values = [](IGeometry* shape) {
    const IPointPtr point(shape);
    double x = 0;
    double y = 0;
    EXPECT_OK(point->QueryCoords(&x, &y));
    const double z = ValueOf(point, &IPoint::get_Z);
    const double m = ValueOf(point, &IPoint::get_M);
    const auto text = [](double value) {
      return std::isnan(value) ? std::string("NaN") : std::to_string(value);
    };
    return text(x) + " " + text(y) + " " + text(z) + " " + text(m) +
           (FlagOf(IZAwarePtr(point), &IZAware::get_ZAware) ? " z" : "") +
           (FlagOf(IMAwarePtr(point), &IMAware::get_MAware) ? " m" : "");
  };
  const IQueryFilterPtr box = MakeSpatialFilter(MakeEnvelope({0, 0, 10, 10}, reference_));

  IFeatureCursorPtr cursor;
  ASSERT_OK(wells->Search(box, VARIANT_TRUE, &cursor));
  IFeaturePtr feature;
  int found = 0;
  while (cursor->NextFeature(&feature) == S_OK) {
    ++found;
    IFeaturePtr fetched;
    ASSERT_OK(wells->GetFeature(ValueOf(feature, &IFeature::get_OID), &fetched));
    const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
    EXPECT_EQ(values(shape), values(ObjectOf(fetched, &IFeature::get_Shape)));
    EXPECT_EQ(ObjectOf(shape, &IGeometry::get_SpatialReference),
              ObjectOf(ObjectOf(fetched, &IFeature::get_Shape), &IGeometry::get_SpatialReference));
  }
  EXPECT_EQ(found, 5);

  // By the fourth row, the cursor has a point of its own to decode into.
  const std::string stored = workspace_.PlainSql("SELECT hex(Shape) FROM Wells WHERE OBJECTID = 4");
  for (const std::string& damaged :
       {std::string("FFFFFFFF"), stored.substr(0, stored.size() - 2)}) {
    workspace_.PlainSql("UPDATE Wells SET Shape = x'" + damaged + "' WHERE OBJECTID = 4");
    ASSERT_OK(wells->Search(box, VARIANT_TRUE, &cursor));
    ASSERT_OK(cursor->NextFeature(&feature));
    const IGeometryPtr kept = ObjectOf(feature, &IFeature::get_Shape);
    const std::string first = values(kept);
    ASSERT_OK(cursor->NextFeature(&feature));
    ASSERT_OK(cursor->NextFeature(&feature));
    EXPECT_EQ(cursor->NextFeature(&feature), kErrorInvalidGeometry) << damaged;
    EXPECT_EQ(values(kept), first);
  }
}

// A spatial filter's cursor, which decodes each candidate into a point that it no longer hands out,
// hands out bit for bit what a cursor that can reuse nothing hands out: with heights, measures and
// ids, past a shapeless row and candidates that fail, with an output spatial reference or a list of
// fields, while the caller keeps some shapes, puts its own points and polygons into some rows, and
// starts an edit session between two rows.
TEST_P(FeatureClass, FiltersTheSamePointsWhileReusingThemAsWhileReusingNone) {
  const IFeatureClassPtr wells = CreateWellsWithHeights(true);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (int32_t i = 1; i <= 14; ++i) {
    IFeaturePtr feature;
    ASSERT_OK(wells->CreateFeature(&feature));
    ASSERT_OK(PutValueNamed(feature, u"Name", Variant(u"Well")));
    if (i != 5) {
      const IPointPtr point = MakePointWithHeight(
          i + 0.125, 2 * i + 0.375, i % 4 == 0 ? kNaN : -3.5 * i, i % 3 == 0 ? kNaN : 0.25 * i);
      if (i % 2 == 0) {
        ASSERT_OK(IPointIDAwarePtr(point)->put_PointIDAware(VARIANT_TRUE));
        ASSERT_OK(point->put_ID(-7 * i));
      }
      ASSERT_OK(feature->putref_Shape(point));
    }
    ASSERT_OK(feature->Store());
  }
  const auto describe = [](IGeometry* shape) {
    if (!shape) return std::string("none");
    const IPointPtr point(shape);
    if (!point) return std::string("not a point");
    double x = 0;
    double y = 0;
    EXPECT_OK(point->QueryCoords(&x, &y));
    std::string text;
    for (const double value :
         {x, y, ValueOf(point, &IPoint::get_Z), ValueOf(point, &IPoint::get_M)})
      text += std::to_string(std::bit_cast<uint64_t>(value)) + " ";
    text += std::to_string(ValueOf(point, &IPoint::get_ID));
    text += FlagOf(IZAwarePtr(point), &IZAware::get_ZAware) ? " z" : "";
    text += FlagOf(IMAwarePtr(point), &IMAware::get_MAware) ? " m" : "";
    text += FlagOf(IPointIDAwarePtr(point), &IPointIDAware::get_PointIDAware) ? " id" : "";
    const ISpatialReferencePtr reference = ObjectOf(shape, &IGeometry::get_SpatialReference);
    return text + " " + std::to_string(ValueOf(reference, &ISpatialReference::get_FactoryCode));
  };
  // A box that the tree answers alone, and a triangle that some of the tree's candidates fail.
  const auto filterOf = [&](int kind) -> IQueryFilterPtr {
    const ISpatialFilterPtr filter = MakeSpatialFilter(
        kind < 3 ? IGeometryPtr(MakeEnvelope({3, 0, 11.5, 30}, reference_))
                 : IGeometryPtr(MakePolygon({{3, 0}, {12, 30}, {12, 0}, {3, 0}}, reference_)));
    if (kind == 1) {
      EXPECT_OK(filter->put_SubFields(u"Shape"));
    }
    if (kind == 2) {
      EXPECT_OK(filter->putref_OutputSpatialReference(u"Shape", MakeSpatialReference(3857)));
    }
    return filter;
  };
  const IWorkspaceEditPtr edit(workspace_.Get());
  for (int kind = 0; kind <= 3; ++kind) {
    // The general way: a cursor that makes a row for each, while every row is still held.
    std::vector<std::pair<int64_t, std::string>> expected;
    std::vector<IFeaturePtr> all;
    IFeatureCursorPtr cursor;
    ASSERT_OK(wells->Search(filterOf(kind), VARIANT_FALSE, &cursor));
    for (IFeaturePtr feature; cursor->NextFeature(&feature) == S_OK;) {
      expected.emplace_back(ValueOf(feature, &IFeature::get_OID),
                            describe(ObjectOf(feature, &IFeature::get_Shape)));
      all.push_back(feature);
    }
    all.clear();
    ASSERT_EQ(expected.size(), kind < 3 ? 8U : 4U) << kind;
    for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
      for (const bool editing : {false, true}) {
        SCOPED_TRACE(testing::Message() << kind << " " << recycling << " " << editing);
        std::vector<std::pair<IGeometryPtr, std::string>> kept;
        std::vector<std::pair<int64_t, std::string>> found;
        ASSERT_OK(wells->Search(filterOf(kind), recycling, &cursor));
        for (IFeaturePtr feature; cursor->NextFeature(&feature) == S_OK;) {
          if (editing && found.size() == 3) {
            ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
          }
          const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
          found.emplace_back(ValueOf(feature, &IFeature::get_OID), describe(shape));
          if (found.size() % 3 == 0 && shape) kept.emplace_back(shape, describe(shape));
          if (found.size() % 4 == 0) {
            ASSERT_OK(feature->putref_Shape(MakePoint(6, 6, reference_)));
          }
          // A shape of another kind, which the row lets go of, can't take the next point.
          if (found.size() % 3 == 0) {
            ASSERT_OK(feature->putref_Shape(MakeBox({0, 0, 1, 1}, reference_)));
          }
        }
        EXPECT_EQ(found, expected);
        for (const auto& [shape, was] : kept) EXPECT_EQ(describe(shape), was);
        cursor = nullptr;
        if (editing) {
          ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
        }
      }
    }
  }
}

TEST_P(FeatureClass, RefusesAShapeOfAnotherTypeOrOutsideTheDomainAndKeepsNothingOfIt) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  EXPECT_EQ(Add(wells, u"Line", MakeLine({{0, 0}, {1, 1}}, reference_)),
            kErrorGeometryTypeNotSupported);
  EXPECT_EQ(Add(wells, u"Beyond", MakePoint(-1000, 0, reference_)), kErrorInvalidGeometry);
  EXPECT_EQ(Found(wells, nullptr), "");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM \"Wells$shapes\""), "0");
}

// A stored shape damaged outside the library is refused when it is read, and never read past.
TEST_P(FeatureClass, RefusesAStoredShapeThatIsCutShortOrForged) {
  const IFeatureClassPtr parcels = Create(u"Parcels", qeltGeometryPolygon);
  ASSERT_OK(Add(parcels, u"Damaged", MakeBox({1, 1, 2, 2})));
  ASSERT_OK(Add(parcels, u"Sound", MakeBox({1, 1, 3, 3})));
  const std::string stored =
      workspace_.PlainSql("SELECT hex(Shape) FROM Parcels WHERE OBJECTID = 1");
  ASSERT_GT(stored.size(), 40U);
  for (const std::string& damaged :
       {std::string("FFFFFFFF"), stored.substr(0, 4), stored.substr(0, 10),
        stored.substr(0, stored.size() / 4 * 2), std::string("03FFFFFF7F")}) {
    workspace_.PlainSql("UPDATE Parcels SET Shape = x'" + damaged + "' WHERE OBJECTID = 1");
    IFeaturePtr feature;
    ASSERT_OK(parcels->GetFeature(1, &feature));
    IGeometryPtr shape;
    EXPECT_EQ(feature->get_Shape(&shape), kErrorInvalidGeometry) << damaged;
    ICursorPtr cursor;
    ASSERT_OK(ITablePtr(parcels)->Search(MakeSpatialFilter(MakeBox({0, 0, 4, 4})), VARIANT_FALSE,
                                         &cursor));
    IRowPtr row;
    EXPECT_EQ(cursor->NextRow(&row), kErrorInvalidGeometry) << damaged;
  }
  workspace_.PlainSql("UPDATE Parcels SET Shape = x'" + stored + "' WHERE OBJECTID = 1");
  EXPECT_EQ(Found(parcels, MakeSpatialFilter(MakeBox({0, 0, 4, 4}))), "Damaged Sound");
}

TEST_P(FeatureClass, KeepsTheTreeInStepWhenAShapeMovesOrGoes) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"Moving", MakePoint(1, 1)));
  ASSERT_OK(Add(wells, u"Going", MakePoint(2, 2)));
  IFeaturePtr moving;
  ASSERT_OK(wells->GetFeature(1, &moving));
  ASSERT_OK(moving->putref_Shape(MakePoint(8, 8)));
  ASSERT_OK(moving->Store());
  IFeaturePtr going;
  ASSERT_OK(wells->GetFeature(2, &going));
  ASSERT_OK(going->Delete());
  EXPECT_EQ(Found(wells, MakeSpatialFilter(MakeEnvelope({0, 0, 3, 3}))), "");
  EXPECT_EQ(Found(wells, MakeSpatialFilter(MakeEnvelope({7, 7, 9, 9}))), "Moving");
  EXPECT_EQ(workspace_.PlainSql("SELECT id FROM \"Wells$shapes\""), "1");
}

/// "xmin ymin xmax ymax" of the class's extent.
std::string ExtentOf(IFeatureClass* featureClass) {
  IEnvelopePtr extent;
  EXPECT_OK(IGeoDatasetPtr(featureClass)->get_Extent(&extent));
  WKSEnvelope bounds;
  if (extent) IGeometryPtr(extent)->QueryWKSEnvelope(&bounds);
  char text[100];
  std::snprintf(text, sizeof text, "%g %g %g %g", bounds.XMin, bounds.YMin, bounds.XMax,
                bounds.YMax);
  return text;
}

/// The same, reopened from the file.
std::string StoredExtent(TempWorkspace& workspace, TextView name) {
  workspace.Reopen();
  IFeatureClassPtr opened;
  EXPECT_OK(workspace.Features()->OpenFeatureClass(name, &opened));
  return ExtentOf(opened);
}

TEST_P(FeatureClass, StoresTheExtentThatItMeasuresOrIsGiven) {
  {
    const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
    ASSERT_OK(Add(wells, u"a", MakePoint(1, 2)));
    ASSERT_OK(Add(wells, u"b", MakePoint(7.5, 3)));
    ASSERT_OK(Add(wells, u"none", nullptr));
    ASSERT_OK(IFeatureClassManagePtr(wells)->UpdateExtent());
  }
  EXPECT_EQ(StoredExtent(workspace_, u"Wells"), "1 2 7.5 3");
  ASSERT_OK(IFeatureClassImpl3Ptr(Open(u"Wells"))
                ->AlterExtent(MakeEnvelope({-5, -5, 20, 20}, reference_)));
  EXPECT_EQ(StoredExtent(workspace_, u"Wells"), "-5 -5 20 20");
}

TEST_P(FeatureClass, AnExtentThatCanNotBeStoredLeavesTheOneThatItHad) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"south-west", MakePoint(1, 1)));
  ASSERT_OK(Add(wells, u"north-east", MakePoint(9, 9)));
  IFeaturePtr going;
  ASSERT_OK(wells->GetFeature(2, &going));
  ASSERT_OK(going->Delete());
  const auto refuse = [&](const char* table) {
    workspace_.PlainSql(std::string("CREATE TRIGGER refuse BEFORE UPDATE ON ") + table +
                        " BEGIN SELECT RAISE(ABORT, 'no'); END");
  };

  refuse("KIV_ShapeColumns");
  EXPECT_TRUE(FAILED(IFeatureClassManagePtr(wells)->UpdateExtent()));
  EXPECT_EQ(ExtentOf(wells), "1 1 9 9");
  workspace_.PlainSql("DROP TRIGGER refuse");
  if (GetParam() == SchemaForm::kCatalog) {
    refuse("KIV_Items");
    EXPECT_TRUE(FAILED(IFeatureClassImpl3Ptr(wells)->AlterExtent(MakeEnvelope({4, 4, 5, 5}))));
    EXPECT_EQ(ExtentOf(wells), "1 1 9 9");
    workspace_.PlainSql("DROP TRIGGER refuse");
  }
  // The extent in the file grows from the one that it had.
  ASSERT_OK(Add(wells, u"east", MakePoint(50, 5)));
  EXPECT_EQ(StoredExtent(workspace_, u"Wells"), "1 1 50 9");
}

TEST_P(FeatureClass, WidensItsStoredExtentForEachShapeThatACursorInsertsOutsideIt) {
  {
    const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
    IFeatureCursorPtr cursor;
    ASSERT_OK(wells->Insert(VARIANT_TRUE, &cursor));
    IFeatureBufferPtr buffer;
    ASSERT_OK(wells->CreateFeatureBuffer(&buffer));
    for (const auto& [x, y] : {std::pair{3.0, 4.0}, {-2.0, 9.0}, {1.0, 1.0}}) {
      ASSERT_OK(buffer->putref_Shape(MakePoint(x, y)));
      Variant id;
      ASSERT_OK(cursor->InsertFeature(buffer, &id));
    }
    ASSERT_OK(cursor->Flush());
  }
  EXPECT_EQ(StoredExtent(workspace_, u"Wells"), "-2 1 3 9");
}

TEST_P(FeatureClass, AnExtentWidenedInATransactionThatIsRolledBackGrowsAgainLater) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"home", MakePoint(1, 1)));
  const auto transactions = workspace_.As<ITransactions>();
  for (const bool byCursor : {false, true}) {
    ASSERT_OK(transactions->StartTransaction());
    if (byCursor) {
      IFeatureCursorPtr cursor;
      ASSERT_OK(wells->Insert(VARIANT_TRUE, &cursor));
      IFeatureBufferPtr buffer;
      ASSERT_OK(wells->CreateFeatureBuffer(&buffer));
      Variant id;
      ASSERT_OK(buffer->putref_Shape(MakePoint(-40, -40)));
      ASSERT_OK(cursor->InsertFeature(buffer, &id));
      ASSERT_OK(transactions->AbortTransaction());
      // The same cursor writes again once the transaction is gone.
      ASSERT_OK(buffer->putref_Shape(MakePoint(-30, -30)));
      ASSERT_OK(cursor->InsertFeature(buffer, &id));
      ASSERT_OK(cursor->Flush());
    } else {
      ASSERT_OK(Add(wells, u"far", MakePoint(100, 100)));
      ASSERT_OK(transactions->AbortTransaction());
      EXPECT_EQ(ExtentOf(wells), "1 1 1 1");
      ASSERT_OK(Add(wells, u"near", MakePoint(50, 50)));
    }
  }
  EXPECT_EQ(StoredExtent(workspace_, u"Wells"), "-30 -30 50 50");
}

TEST_P(FeatureClass, KeepsInItsStoredExtentWhatAnotherConnectionWidenedItBy) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"home", MakePoint(1, 1)));
  IFeatureClassPtr other;
  ASSERT_OK(IFeatureWorkspacePtr(workspace_.OpenAnother())->OpenFeatureClass(u"Wells", &other));
  ASSERT_OK(Add(other, u"far", MakePoint(100, 100)));
  ASSERT_OK(Add(wells, u"near", MakePoint(-5, 5)));
  other = nullptr;
  EXPECT_EQ(StoredExtent(workspace_, u"Wells"), "-5 1 100 100");
}

TEST_P(FeatureClass, ARowWhoseExtentCanNotBeStoredLeavesTheRestOfItsBatch) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"south-west", MakePoint(1, 1)));
  ASSERT_OK(Add(wells, u"north-east", MakePoint(9, 9)));
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_ShapeColumns BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  IFeatureCursorPtr cursor;
  ASSERT_OK(wells->Insert(VARIANT_TRUE, &cursor));
  IFeatureBufferPtr buffer;
  ASSERT_OK(wells->CreateFeatureBuffer(&buffer));
  const auto insert = [&](double x) {
    buffer->putref_Shape(MakePoint(x, 5));
    Variant id;
    return cursor->InsertFeature(buffer, &id);
  };
  EXPECT_OK(insert(5));
  EXPECT_TRUE(FAILED(insert(50)));  // outside the extent, which can't grow
  EXPECT_OK(insert(4));
  ASSERT_OK(cursor->Flush());
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID) FROM Wells"), "1,2,3,5");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(id) FROM \"Wells$shapes\""), "1,2,3,5");
}

TEST_P(FeatureClass, KeepsTheLengthAndAreaOfEachShapeInFieldsOfItsOwn) {
  const IFeatureClassPtr parcels = Create(u"Parcels", qeltGeometryPolygon);
  const IFeatureClassPtr roads = Create(u"Roads", qeltGeometryPolyline);
  ASSERT_OK(Add(parcels, u"Square", MakeBox({0, 0, 2, 2})));
  ASSERT_OK(Add(roads, u"Bend", MakeLine({{0, 0}, {3, 0}, {3, 4}})));
  ASSERT_OK(Add(parcels, u"Nothing", nullptr));
  EXPECT_FALSE(NamedField(roads, u"Shape_Area"));
  const IFieldPtr area = ObjectOf(parcels, &IFeatureClass::get_AreaField);
  EXPECT_EQ(NameOf(area), u"Shape_Area");
  EXPECT_FALSE(FlagOf(area, &IField::get_Editable));
  // Only a name that carries an owner finds the measures where the lookup passes them over.
  int32_t areaIndex = -1;
  ASSERT_OK(parcels->FindField(u"Shape_Area", &areaIndex));
  ASSERT_GE(areaIndex, 0);
  for (const auto& [name, found] : {std::pair{u"Shape_Area", -1},
                                    {u"Parcels.Shape_Length", -1},
                                    {u"main.Parcels.Shape_Area", areaIndex}}) {
    int32_t index = -2;
    EXPECT_OK(IClassImplPtr(parcels)->FindFieldEx(name, &index));
    EXPECT_EQ(index, found) << ToUtf8(name);
  }
  ASSERT_OK(IDatasetPtr(parcels)->Rename(u"Lots"));
  EXPECT_EQ(ITablePtr(parcels)->DeleteField(area), kErrorFieldRequired);

  // A moved shape is measured again.
  IFeaturePtr bend;
  ASSERT_OK(roads->GetFeature(1, &bend));
  ASSERT_OK(bend->putref_Shape(MakeLine({{0, 0}, {0, 5}})));
  ASSERT_OK(bend->Store());
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    EXPECT_EQ(workspace_.PlainSql("SELECT Shape_Area, Shape_Length FROM Lots"),
              "4.0|8.0\nNULL|NULL");
    EXPECT_EQ(workspace_.PlainSql("SELECT Shape_Length FROM Roads"), "5.0");
    EXPECT_TRUE(ObjectOf(Open(u"Lots"), &IFeatureClass::get_AreaField));
  }));
}

TEST_P(FeatureClass, StoresAndReadsShapesOfAnotherSpatialReferenceInItsOwn) {
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  // About 10 degrees east and 20 north, given on the web map's grid.
  const IPointPtr given = MakePoint(1113194.9, 2273030.9, mercator);
  ASSERT_OK(Add(wells, u"North", given));
  EXPECT_NEAR(ValueOf(given, &IPoint::get_X), 1113194.9, 1e-6);  // the caller's is left alone

  const auto pointOf = [&](ISpatialReference* output) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(MakeEnvelope({9, 19, 11, 21}, reference_));
    if (output) filter->putref_OutputSpatialReference(u"Shape", output);
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(wells)->Search(filter, VARIANT_FALSE, &cursor));
    IRowPtr row;
    EXPECT_EQ(cursor->NextRow(&row), S_OK);
    const IPointPtr shape(ObjectOf(IFeaturePtr(row), &IFeature::get_Shape));
    return std::pair{ValueOf(shape, &IPoint::get_X), ValueOf(shape, &IPoint::get_Y)};
  };
  const auto [longitude, latitude] = pointOf(nullptr);
  EXPECT_NEAR(longitude, 10, 1e-5);
  EXPECT_NEAR(latitude, 20, 1e-5);
  const auto [x, y] = pointOf(mercator);
  EXPECT_NEAR(x, 1113194.9, 0.5);
  EXPECT_NEAR(y, 2273030.9, 0.5);

  // Read on the web map's grid and stored again, the shape comes back where it was.
  const IQueryFilterPtr all = MakeQueryFilter();
  all->putref_OutputSpatialReference(u"Shape", mercator);
  ICursorPtr update;
  ASSERT_OK(ITablePtr(wells)->Update(all, VARIANT_FALSE, &update));
  IRowPtr row;
  ASSERT_EQ(update->NextRow(&row), S_OK);
  ASSERT_OK(update->UpdateRow(row));
  update = nullptr;
  const auto [again, _] = pointOf(nullptr);
  EXPECT_NEAR(again, 10, 1e-5);
}

// A fetch by id or by global id that finds nothing says so, naming the class and the id where it
// is asked for a feature; a shape asked for in another spatial reference leaves the row that an
// edit session hands out alone.
TEST_P(FeatureClass, FetchesFeaturesByIdAndByGlobalIdOrSaysWhyNot) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"Name", qeltFieldTypeString),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  ASSERT_OK(Add(wells, u"North", MakePoint(10, 20, reference_)));
  const GUID stored = *ParseGuid(FromUtf8(workspace_.PlainSql("SELECT GlobalID FROM Wells")));

  IFeaturePtr feature;
  TakeErrorDescriptions();
  EXPECT_EQ(wells->GetFeature(9, &feature), kErrorFeatureNotFound);
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"class name: Wells, oid: 9"});
  EXPECT_FALSE(feature);
  const IFeatureClassImplPtr byGlobalId(wells);
  ASSERT_OK(byGlobalId->GetFeature(stored, &feature));
  EXPECT_EQ(ValueOf(feature, &IRow::get_OID), 1);
  EXPECT_EQ(byGlobalId->GetFeature(NewGuid(), &feature), kErrorFeatureNotFound);
  IRowPtr row;
  EXPECT_EQ(ITableImplPtr(wells)->GetRow(NewGuid(), &row), kErrorRowNotFound);
  const ITablePtr plain =
      workspace_.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  EXPECT_EQ(ITableImplPtr(plain)->GetRow(stored, &row), kErrorTableNoGlobalIdField);

  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  IFeaturePtr pooled;
  ASSERT_OK(wells->GetFeature(1, &pooled));
  IFeaturePtr projected;
  ASSERT_OK(IFeatureClassUtilPtr(wells)->GetFeature(1, MakeSpatialReference(3857), &projected));
  EXPECT_NEAR(ValueOf(IPointPtr(ObjectOf(projected, &IFeature::get_Shape)), &IPoint::get_X),
              1113194.9, 0.5);
  EXPECT_NEAR(ValueOf(IPointPtr(ObjectOf(pooled, &IFeature::get_Shape)), &IPoint::get_X), 10, 1e-9);
  IFeaturePtr again;
  ASSERT_OK(wells->GetFeature(1, &again));
  EXPECT_TRUE(IsSameObject(again, pooled));
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

// A fetch by id reads the stored row as a search for the same id does, whatever the fields hold,
// and hands out the row that an edit session's pool holds.
TEST_P(FeatureClass, FetchesEachFeatureByIdAsASearchForItReadsIt) {
  IFeatureClassPtr roads;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Roads",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeField(u"Name", qeltFieldTypeString), MakeField(u"Km", qeltFieldTypeDouble),
                  MakeField(u"Lanes", qeltFieldTypeInteger),
                  MakeField(u"Opened", qeltFieldTypeDate),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &roads));
  const ITablePtr table(roads);
  const auto add = [&](const Variant& name, const Variant& km, IGeometry* shape) {
    IFeaturePtr feature;
    ASSERT_OK(roads->CreateFeature(&feature));
    ASSERT_OK(PutValueNamed(feature, u"Name", name));
    ASSERT_OK(PutValueNamed(feature, u"Km", km));
    ASSERT_OK(PutValueNamed(feature, u"Lanes", Variant(int32_t{3})));
    ASSERT_OK(PutValueNamed(feature, u"Opened", Variant::Date(45000.5)));
    if (shape) {
      ASSERT_OK(feature->putref_Shape(shape));
    }
    ASSERT_OK(feature->Store());
  };
  add(Variant(u"Ringstra\u00dfe \U0001F6E3"), Variant(2.5), MakeLine({{1, 2}, {3, 4}, {5, 1}}));
  add(Variant(u""), Variant(-0.0), MakeLines({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}));
  add(Variant(), Variant(), nullptr);
  workspace_.PlainSql("UPDATE Roads SET Lanes = NULL, Opened = NULL WHERE OBJECTID = 3");

  const auto compare = [&](int64_t id) {
    IRowPtr fetched;
    ASSERT_OK(table->GetRow(id, &fetched));
    ICursorPtr cursor;
    ASSERT_OK(table->Search(MakeQueryFilter(u"OBJECTID = " + FromUtf8(std::to_string(id))),
                            VARIANT_FALSE, &cursor));
    IRowPtr searched;
    ASSERT_OK(cursor->NextRow(&searched));
    const int32_t count = ValueOf(ObjectOf(table, &ITable::get_Fields), &IFields::get_FieldCount);
    for (int32_t i = 0; i < count; ++i) {
      Variant byId;
      Variant bySearch;
      ASSERT_OK(fetched->get_Value(i, &byId));
      ASSERT_OK(searched->get_Value(i, &bySearch));
      ASSERT_EQ(byId.vt, bySearch.vt) << "row " << id << ", field " << i;
      if (byId.vt == VT_UNKNOWN) {
        EXPECT_EQ(VerticesOf(ObjectOf<IGeometry>(byId)), VerticesOf(ObjectOf<IGeometry>(bySearch)));
      } else {
        EXPECT_TRUE(byId == bySearch) << "row " << id << ", field " << i;
      }
    }
  };
  for (int64_t id = 1; id <= 3; ++id) compare(id);
  IRowPtr missing;
  EXPECT_EQ(table->GetRow(4, &missing), kErrorRowNotFound);
  EXPECT_FALSE(missing);
  // Found again after a miss, and after the row changed in storage.
  workspace_.PlainSql("UPDATE Roads SET Km = 7 WHERE OBJECTID = 2");
  compare(2);
  IRowPtr second;
  ASSERT_OK(table->GetRow(2, &second));
  EXPECT_EQ(ValueNamed(second, u"Km").AsDouble(), 7);
  ASSERT_OK(second->Delete());
  EXPECT_EQ(table->GetRow(2, &second), kErrorRowNotFound);

  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  IRowPtr pooled;
  ASSERT_OK(table->GetRow(1, &pooled));
  ASSERT_OK(PutValueNamed(pooled, u"Lanes", Variant(int32_t{4})));
  IRowPtr again;
  ASSERT_OK(table->GetRow(1, &again));
  EXPECT_TRUE(IsSameObject(again, pooled));
  EXPECT_EQ(ValueNamed(again, u"Lanes").AsInt32(), 4);
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
  compare(1);
}

TEST_P(FeatureClass, DeletingItLeavesNoTableIndexTreeOrRecord) {
  {
    const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
    ASSERT_OK(ITablePtr(wells)->AddIndex(MakeIndex(u"ByName", {NamedField(wells, u"Name")})));
    ASSERT_OK(IDatasetPtr(wells)->Delete());
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name LIKE '%Wells%'"), "");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ShapeColumns WHERE TableName = 'Wells'"),
            "0");
  const char* records = GetParam() == SchemaForm::kCatalog
                            ? "SELECT count(*) FROM KIV_Items WHERE PhysicalName LIKE '%Wells'"
                            : "SELECT (SELECT count(*) FROM KIV_ObjectClasses) + "
                              "(SELECT count(*) FROM KIV_FeatureClasses)";
  EXPECT_EQ(workspace_.PlainSql(records), "0");
  IFeatureClassPtr gone;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenFeatureClass(u"Wells", &gone)));
  EXPECT_TRUE(Create(u"Wells", qeltGeometryPoint));
}

TEST_P(FeatureClass, HeldByOneConnectionCanNotBeLockedExclusivelyByAnother) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  const IWorkspacePtr other = workspace_.OpenAnother(0);
  IFeatureClassPtr seen;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenFeatureClass(u"Wells", &seen));
  EXPECT_TRUE(FAILED(ISchemaLockPtr(seen)->ChangeSchemaLock(qeltExclusiveSchemaLock)));
  EXPECT_TRUE(FAILED(ISchemaLockPtr(wells)->ChangeSchemaLock(qeltExclusiveSchemaLock)));
  seen = nullptr;
  EXPECT_OK(ISchemaLockPtr(wells)->ChangeSchemaLock(qeltExclusiveSchemaLock));
  EXPECT_OK(ISchemaLockPtr(wells)->ChangeSchemaLock(qeltSharedSchemaLock));
}

TEST_P(FeatureClass, KeepsTheFieldsThatItCanNotDoWithout) {
  const IFeatureClassPtr pipes = Create(u"Pipes", qeltGeometryPolyline);
  const ITablePtr table(pipes);
  ASSERT_OK(table->AddField(MakeField(u"Kind", qeltFieldTypeInteger)));
  ASSERT_OK(ISubtypesPtr(pipes)->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(Add(pipes, u"Main", MakeLine({{0, 0}, {3, 4}})));
  const struct {
    const char16_t* name;
    HRESULT refusal;
  } cases[] = {
      {u"OBJECTID", kErrorFieldNotEditable},
      {u"Shape", kErrorFieldNotEditable},
      {u"Kind", kErrorFieldIsSubtypeField},
      {u"Shape_Length", kErrorFieldRequired},  // kept up by the class itself
  };
  const std::string columns = workspace_.PlainSql("SELECT name FROM pragma_table_info('Pipes')");
  for (const auto& [name, refusal] : cases) {
    EXPECT_EQ(table->DeleteField(NamedField(pipes, name)), refusal) << ToUtf8(name);
  }
  EXPECT_EQ(FieldCountOf(ObjectOf(pipes, &IFeatureClass::get_Fields)), 5);
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM pragma_table_info('Pipes')"), columns);
  EXPECT_EQ(Found(pipes, MakeSpatialFilter(MakeEnvelope({0, 0, 5, 5}))), "Main");
}

// A feature class whose rows become objects of a class of their own needs each of them stored
// through its own Store at once, and no longer once they are plain features again.
TEST_P(FeatureClass, NeedsWhatItsNewRowClassDemandsOnceItsTypeChanges) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  const auto needsStore = [&] {
    return !FlagOf(IObjectClassInfoPtr(wells), &IObjectClassInfo::CanBypassStoreMethod);
  };
  ASSERT_FALSE(needsStore());
  const IFeatureClassImplPtr internals(wells);
  constexpr GUID kOwnFeatures = "{3C7B1E52-6A0D-4F38-9B14-D2E85A0F6C41}"_guid;
  ASSERT_OK(internals->ChangeFeatureType(MakeUID(kOwnFeatures), qeltFTSimple));
  EXPECT_TRUE(needsStore());
  ASSERT_OK(internals->ChangeFeatureType(MakeUID(kFeatureClass), qeltFTSimple));
  EXPECT_FALSE(needsStore());
}

TEST_P(FeatureClass, TakesItsFeatureTypeBackWithARolledBackTransaction) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  const auto describe = [&] {
    return std::tuple(GuidOf(ObjectOf(IClassPtr(wells), &IClass::get_CLSID)),
                      ValueOf(wells, &IFeatureClass::get_FeatureType, qeltFTSimple),
                      FlagOf(IObjectClassInfoPtr(wells), &IObjectClassInfo::CanBypassStoreMethod));
  };
  const auto before = describe();
  constexpr GUID kOwnFeatures = "{3C7B1E52-6A0D-4F38-9B14-D2E85A0F6C41}"_guid;
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(
      IFeatureClassImplPtr(wells)->ChangeFeatureType(MakeUID(kOwnFeatures), qeltFTSimpleJunction));
  ASSERT_NE(describe(), before);
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(describe(), before);
}

TEST_P(FeatureClass, TracksItsEditorsAndAltersAFieldOnlyInTheCatalogForm) {
  const IFeatureClassPtr wells = Create(u"Wells", qeltGeometryPoint);
  ASSERT_OK(Add(wells, u"Deep well", MakePoint(5, 5)));
  ASSERT_OK(
      ITablePtr(wells)->AddField(MakeField(u"Creator", qeltFieldTypeString, {.length = 255})));
  const HRESULT tracked = IClassSchemaEdit4Ptr(wells)->put_CreatorFieldName(u"Creator");
  const HRESULT renamed = IClassSchemaEdit4Ptr(wells)->AlterFieldName(u"Name", u"Title");
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(tracked, kErrorRequiresCatalogSchema);
    EXPECT_EQ(renamed, kErrorRequiresCatalogSchema);
    EXPECT_TRUE(NamedField(wells, u"Name"));
    return;
  }
  ASSERT_OK(tracked);
  ASSERT_OK(renamed);
  // A text of any length can't be given a length while rows hold text that it would cut.
  EXPECT_EQ(IClassSchemaEditImplPtr(wells)->AlterFieldLength(u"Title", 4), kErrorTableNotEmpty);
  ASSERT_OK(ITablePtr(wells)->AddField(MakeField(u"Remark", qeltFieldTypeString, {.length = 20})));
  ASSERT_OK(IClassSchemaEditImplPtr(wells)->AlterFieldLength(u"Remark", 40));
  // The table was built anew; its shapes and tree came with it.
  EXPECT_EQ(Describe(u"Wells"), "Wells registered Shape points 4326 FDO_OBJECTID found: Deep well");
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    const IFeatureClassPtr stored = Open(u"Wells");
    const IDEEditorTrackingPtr tracking(
        ObjectOf(IDatasetImplPtr(stored), &IDatasetImpl::get_CatalogDefinition));
    EXPECT_EQ(TextOf(tracking, &IDEEditorTracking::get_CreatorFieldName), u"Creator");
    EXPECT_EQ(ValueOf(NamedField(stored, u"Remark"), &IField::get_Length), 40);
    EXPECT_EQ(Found(stored, MakeSpatialFilter(MakeEnvelope({4, 4, 6, 6}))), "Deep well");
  }));
}

TEST_P(FeatureClass, StoresItsSplitModelOnlyInTheCatalogForm) {
  const IFeatureClassImpl3Ptr pipes(Create(u"Pipes", qeltGeometryPolyline));
  const auto model = [](IFeatureClassImpl3* featureClass) {
    qeltSplitModel value{};
    EXPECT_OK(featureClass->get_SplitModel(&value));
    return value;
  };
  const qeltSplitModel before = model(pipes);
  const qeltSplitModel other =
      before == qeltSMDeleteInsert ? qeltSMUpdateInsert : qeltSMDeleteInsert;
  const HRESULT put = pipes->put_SplitModel(other);
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(put, kErrorRequiresCatalogSchema);
    EXPECT_EQ(model(pipes), before);
    return;
  }
  ASSERT_OK(put);
  workspace_.Reopen();
  EXPECT_EQ(model(IFeatureClassImpl3Ptr(Open(u"Pipes"))), other);
}

TEST_P(FeatureClass, MadeFromADataElementKeepsWhatTheElementSays) {
  const auto fields = [&](qeltGeometryType type) {
    return MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                       MakeGeometryField(u"Shape", type, reference_)});
  };
  IDEFeatureClassPtr parcels;
  ASSERT_OK(KivCoreUtil::DEFeatureClassFromArgumentList(
      u"\\", u"Parcels", fields(qeltGeometryPolygon), nullptr, nullptr, qeltFTSimple, u"Shape", {},
      &parcels));
  ASSERT_OK(IDEKivTablePtr(parcels)->put_AliasName(u"Land parcels"));
  IDETablePtr notes;
  ASSERT_OK(KivCoreUtil::DETableFromArgumentList(
      u"\\", u"Notes",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}), nullptr,
      nullptr, {}, &notes));
  const ICatalogWorkspaceImplPtr catalog(workspace_.Get());
  ASSERT_TRUE(catalog);
  IFeatureClassPtr made;
  const HRESULT madeClass = catalog->CreateFeatureClassFromElement(
      IDataElementPtr(parcels), u"Lots", VARIANT_TRUE, {}, &made);
  ITablePtr table;
  const HRESULT madeTable =
      catalog->CreateTableFromElement(IDataElementPtr(notes), u"Remarks", VARIANT_TRUE, &table);
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(madeClass, kErrorRequiresCatalogSchema);
    EXPECT_EQ(madeTable, kErrorRequiresCatalogSchema);
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name IN ('Lots', "
                                  "'Remarks')"),
              "0");
    return;
  }
  ASSERT_OK(madeClass);
  ASSERT_OK(madeTable);
  ASSERT_OK(Add(made, u"Square", MakeBox({0, 0, 2, 2}, reference_)));
  EXPECT_EQ(InsertRow(table, {{u"Text", u"seen"}}), 1);
  IFeatureClassPtr elsewhere;
  EXPECT_EQ(catalog->CreateFeatureClassFromElement(IDataElementPtr(parcels), u"Inside",
                                                   VARIANT_TRUE, NewGuid(), &elsewhere),
            kErrorItemNotFound);  // a parent that the catalog does not hold
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    const IFeatureClassPtr lots = Open(u"Lots");
    EXPECT_EQ(TextOf(IObjectClassPtr(lots), &IObjectClass::get_AliasName), u"Land parcels");
    EXPECT_EQ(Found(lots, MakeSpatialFilter(MakeEnvelope({1, 1, 3, 3}))), "Square");
    EXPECT_EQ(workspace_.PlainSql("SELECT Shape_Area FROM Lots"), "4.0");
    EXPECT_GT(ValueOf(IObjectClassPtr(workspace_.OpenTable(u"Remarks")),
                      &IObjectClass::get_ObjectClassID),
              0);
    EXPECT_EQ(ReadRows(workspace_.OpenTable(u"Remarks"), u"Text"), (ValueRows{{u"seen"}}));
  }));
}

TEST_P(FeatureClass, OpensOnlyAFeatureClassAsOne) {
  workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")});
  IFeatureClassPtr notes;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenFeatureClass(u"Notes", &notes)));
  IFeatureClassPtr made;
  EXPECT_TRUE(FAILED(workspace_.Features()->CreateFeatureClass(
      u"Unplaced",
      MakeFields(
          {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made)));
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name LIKE 'Unplaced%'"), "");
}

TEST_P(FeatureClass, MadeThroughAnotherConnectionOpensAsOne) {
  workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  ASSERT_TRUE(workspace_.OpenTable(u"Notes"));  // before the file has any feature class
  const IFeatureWorkspacePtr other(workspace_.OpenAnother());
  IFeatureClassPtr made;
  ASSERT_OK(other->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
  ASSERT_OK(Add(made, u"Deep well", MakePoint(5, 5)));
  const IFeatureClassPtr opened = Open(u"Wells");
  ASSERT_TRUE(opened);
  EXPECT_EQ(ValueOf(opened, &IFeatureClass::get_ShapeType), qeltGeometryPoint);
  EXPECT_EQ(Found(opened, MakeSpatialFilter(MakeEnvelope({4, 4, 6, 6}))), "Deep well");
}

INSTANTIATE_TEST_SUITE_P(Forms, FeatureClass, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
