/*
 * Checks how a feature looks after its shape: measures, original shape, late decoding, edits of
 * whole sets and projection. Parcels supplies the rows, with the object id at index 0, the shape
 * at 1, the area at 2 and the length at 3, and the tests read values by these positions.
 * SquareDecoder stands in for stored shapes and counts its calls, which makes visible when a shape
 * is really decoded.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/required_fields.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// Takes the write-backs of geometric edits as plain writes.
class Parcels final : public StubClass {
 public:
  Parcels() : StubClass(ParcelFields()) {
    // These positions rest on ParcelFields, where the required fields take 0 and 1 and the two
    // measures are appended after them. A field added before the measures would have to move both
    // indexes.
    Fields().areaIndex = 2;
    Fields().lengthIndex = 3;
  }

  // The line is ignored, so the features in the set must already carry their moved shapes when
  // they arrive here; the same holds for rotation below.
  HRESULT WriteMovedRows(ISet* features, ILine*) override { return WriteRowsEx(features); }
  HRESULT WriteRotatedRows(ISet* features, IPoint*, double) override {
    return WriteRowsEx(features);
  }

 private:
  static IFieldsPtr ParcelFields() {
    IFieldsPtr fields;
    EXPECT_OK(FdaCoreUtil::GetRequiredFields(qeltGeometryPolygon, &fields));
    for (const TextView name : {u"Area", u"Length"}) {
      IFieldsEditPtr(fields)->AddField(MakeField(name, qeltFieldTypeDouble, {.editable = false}));
    }
    return fields;
  }
};

WKSEnvelope ShapeExtent(IFeature* feature) {
  return ExtentOf(ObjectOf(feature, &IFeature::get_Shape));
}

TEST(Feature, KeepsItsMeasuresAndItsOriginalShape) {
  const IFeaturePtr feature(MakeObject<Parcels>()->Fetch(1));
  EXPECT_TRUE(ExtentOf(ObjectOf(feature, &IFeature::get_Extent)).IsEmpty());
  ASSERT_OK(feature->putref_Shape(MakeBox({0, 0, 1, 1})));
  ASSERT_OK(feature->Store());

  const IFeatureChangesPtr changes(feature);
  EXPECT_FALSE(FlagOf(changes, &IFeatureChanges::get_ShapeChanged));
  // Setting the shape by field index has to update the measures as putref_Shape would: a box of 3
  // by 2 has area 6 and length 2 * (3 + 2) = 10. The original shape remains the one last stored,
  // the box of side 1.
  ASSERT_OK(feature->put_Value(1, Variant(MakeBox({0, 0, 3, 2}))));
  EXPECT_EQ(ValueAt(feature, 2), Variant(6.0));
  EXPECT_EQ(ValueAt(feature, 3), Variant(10.0));
  EXPECT_TRUE(FlagOf(changes, &IFeatureChanges::get_ShapeChanged));
  EXPECT_EQ(ExtentOf(ObjectOf(changes, &IFeatureChanges::get_OriginalShape)),
            (WKSEnvelope{0, 0, 1, 1}));

  ASSERT_OK(feature->putref_Shape(nullptr));
  EXPECT_TRUE(ValueAt(feature, 1).IsNull());
}

/// The one stored byte is the side of a square; 0 is corrupt.
class SquareDecoder final : public Implements<IShapeDecoder> {
 public:
  HRESULT DecodeShape(std::span<const uint8_t> stored, IGeometry** shape) override {
    ++calls;
    const double side = stored[0];
    return side == 0 ? kErrorRowBadValue : Answer(shape, MakeBox({0, 0, side, side}));
  }
  // The geometry offered for reuse is ignored, and going through DecodeShape keeps both ways of
  // decoding in one count.
  HRESULT DecodeShapeInto(std::span<const uint8_t> stored, IGeometry*, IGeometry** shape) override {
    return DecodeShape(stored, shape);
  }

  int calls = 0;
};

TEST(Feature, DecodesItsShapeOnlyWhenAsked) {
  const IFeaturePtr feature(MakeObject<Parcels>()->Fetch(1));
  const IRowBufferStatePtr state(feature);
  const auto decoder = MakeObject<SquareDecoder>();
  // The span covers a parameter that is gone once the lambda returns, while decoding comes later,
  // so the row has to keep the byte itself.
  const auto fetch = [&](uint8_t side) {
    state->Recycle();
    ASSERT_OK(state->DeferShape(1, decoder, {&side, 1}));
  };

  // The second fetch replaces a shape that was never asked for, so side 1 is never decoded.
  // Reading the object id decodes nothing, and two reads of the shape share one decoding of side
  // 2.
  fetch(1);
  fetch(2);
  EXPECT_EQ(ValueAt(feature, 0), Variant(1));
  EXPECT_EQ(decoder->calls, 0);
  EXPECT_EQ(ShapeExtent(feature).XMax, 2);
  EXPECT_EQ(ShapeExtent(feature).XMax, 2);
  EXPECT_EQ(decoder->calls, 1);

  // Deferring a corrupt shape succeeds, and the error comes when the shape is read. A new shape
  // then takes the place of the pending one, so the row is usable again.
  fetch(0);
  IGeometryPtr shape;
  EXPECT_EQ(feature->get_Shape(&shape), kErrorRowBadValue);
  ASSERT_OK(feature->putref_Shape(MakeBox({0, 0, 4, 4})));
  EXPECT_EQ(ShapeExtent(feature).XMax, 4);
}

TEST(Feature, MovesAndRotatesASetAcrossClasses) {
  const auto west = MakeObject<Parcels>(), east = MakeObject<Parcels>();
  const IFeaturePtr first(west->Fetch(1)), second(east->Fetch(1)), shapeless(west->Fetch(2));
  // Both features get the same geometry object. Moving it in place for each would shift it twice,
  // to 20 instead of 10, so each feature needs a shape of its own and the shared one must stay as
  // it was. The feature without a shape must not make the edit fail.
  const IGeometryPtr shared = MakeBox({0, 0, 2, 1});
  ASSERT_OK(first->putref_Shape(shared));
  ASSERT_OK(second->putref_Shape(shared));
  const ISetPtr features = MakeSet(std::vector{first, second, shapeless});

  const auto offset = CreateObject<ILine>(kLineClass);
  ASSERT_OK(offset->PutCoords(MakePoint(0, 0), MakePoint(10, 0)));
  ASSERT_OK(IFeatureSetEditPtr(first)->MoveSet(features, offset));
  EXPECT_EQ(ShapeExtent(IFeaturePtr(east->Fetch(1))), (WKSEnvelope{10, 0, 12, 1}));

  // A quarter turn about the origin takes (x, y) to (-y, x), so the largest x of 12 becomes the
  // largest y. The tolerance is there because the cosine of a rounded pi / 2 is not exactly 0.
  ASSERT_OK(IFeatureSetEditPtr(first)->RotateSet(features, MakePoint(0, 0), std::numbers::pi / 2));
  EXPECT_NEAR(ShapeExtent(IFeaturePtr(west->Fetch(1))).YMax, 12, 1e-9);
  EXPECT_EQ(ExtentOf(shared).XMax, 2);
}

TEST(Feature, IsNotChangedByProjection) {
  const IFeaturePtr feature(MakeObject<Parcels>()->Fetch(1));
  ASSERT_OK(feature->putref_Shape(MakeBox({0, 0, 1, 1}, MakeSpatialReference(4326))));
  // Storing first clears the change made by setting the shape, so a change seen at the end could
  // come from the projection alone.
  ASSERT_OK(feature->Store());
  ASSERT_OK(IFeatureProjectPtr(feature)->Project(MakeSpatialReference(3857)));
  // One degree along the equator is 6378137 * pi / 180 = 111319.49 metres in the target reference.
  EXPECT_NEAR(ShapeExtent(feature).XMax, 111319.49, 0.01);
  EXPECT_FALSE(FlagOf(IRowChangeStatePtr(feature), &IRowChangeState::get_HasChanges));
}

}  // namespace
}  // namespace morvath
