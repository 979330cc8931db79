/*
 * Checks how the COGO dimensions of a line or arc are shared out when it is split in two, on both
 * schema forms. A test stores a feature, cuts it with the fixture's Split, hands the pieces to
 * COGOUtil and reads the stored rows back through Dimensions. SplitCOGOAttributes takes a set of
 * pieces and stores its results itself, while the two-step form records shares in a
 * COGOProportionMap, writes them into a piece and leaves Store to the caller. The helpers work on
 * the class in lines_, which UseNewClass replaces when a test needs another field or shape type.
 */
#include "morvath/datasets/splitting/cogo_apportioning.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/services/event_log.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using std::numbers::pi;

/// The catalog definition of a class that keeps COGO dimensions.
class COGODefinition final : public Implements<IDataElement, IDECOGOEnabled> {
 public:
  explicit COGODefinition(bool enabled) : enabled_(enabled) {}

  HRESULT get_IsCOGOEnabled(VARIANT_BOOL* enabled) override { return Answer(enabled, enabled_); }

  // The properties that answer E_NOTIMPL hold nothing here, so code that came to depend on one
  // would get a failure instead of a made-up value.
  HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  // The path is the one property that can be written: what put_CatalogPath was given is kept and
  // handed back.
  HRESULT get_CatalogPath(BSTR* path) override { return Answer(path, path_); }
  HRESULT put_CatalogPath(TextView path) override {
    path_ = String(path);
    return S_OK;
  }
  HRESULT get_ChildrenExpanded(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_ChildrenExpanded(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Children(IArray**) override { return E_NOTIMPL; }
  HRESULT putref_Children(IArray*) override { return E_NOTIMPL; }
  HRESULT get_Metadata(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_Metadata(IPropertySet*) override { return E_NOTIMPL; }

 private:
  bool enabled_;
  String path_;
};

// Throws because GoogleTest's fatal assertions need a function that returns void, and helpers such
// as Add and Fetch return a value. The exception ends the test as failed, so no later step runs on
// a half-made fixture. Only failure codes throw; a success code such as S_FALSE passes.
void Check(HRESULT result) {
  if (FAILED(result)) throw std::runtime_error("failed: " + TakeErrorText());
}

/// A clockwise or counter-clockwise half circle from (0, 0) to (20, 0) about (10, 0).
IPolylinePtr HalfCircle(bool counterClockwise, ISpatialReference* reference) {
  // The middle point picks the side: through (10, 10) the arc runs clockwise over the north,
  // through (10, -10) counter-clockwise under the south. Both have radius 10, length 10 pi and a
  // whole chord that points due east, which is the Direction of 90 the tests store.
  const auto arc = CreateObject<ISegment>(kCircularArcClass);
  Check(IConstructCircularArcPtr(arc)->ConstructThreePoints(
      MakePoint(0, 0), MakePoint(10, counterClockwise ? -10 : 10), MakePoint(20, 0)));
  const auto line = CreateObject<IPolyline>(kPolylineClass);
  Check(ISegmentCollectionPtr(line)->AddSegment(arc));
  Check(line->putref_SpatialReference(reference));
  return line;
}

// VARIANT_TRUE makes from and to shares of the length instead of distances. On a line of 100
// units, 0 to 0.3 gives the first 30 units and 0.3 to 1 the other 70.
IPolylinePtr Stretch(IPolyline* whole, double from, double to) {
  ICurvePtr stretch;
  Check(whole->GetSubcurve(from, to, VARIANT_TRUE, &stretch));
  return IPolylinePtr(stretch);
}

/// A class of survey lines with a tolerance of 0.01, COGO-enabled unless it is told otherwise,
/// and controlled by a parcel dataset.
class COGOLines : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    // The tolerance has to be on the reference before the class is made, because the shape field
    // is built from that reference. The shared lengths expected below, such as 10.47 for 10 pi /
    // 3, have the same two decimals.
    Check(ISpatialReferenceToleranceInfoPtr(reference_)->put_XYTolerance(0.01));
    UseNewClass(u"Lines", qeltFieldTypeDouble);
  }

  /// Makes the class that the fixture works on.
  void UseNewClass(TextView name, qeltFieldType distanceType,
                   qeltGeometryType shapeType = qeltGeometryPolyline) {
    // Lets go of the earlier class before the pointer receives the next one; a test may call this
    // again after SetUp.
    lines_ = nullptr;
    Check(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Distance", distanceType),
                    MakeField(u"ArcLength", qeltFieldTypeDouble),
                    MakeField(u"Radius", qeltFieldTypeDouble),
                    MakeField(u"Direction", qeltFieldTypeDouble),
                    MakeField(u"COGOType", qeltFieldTypeInteger),
                    MakeGeometryField(u"Shape", shapeType, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &lines_));
    // Both settings belong to the class just made, so they are repeated for each new one. Without
    // the first, nothing is apportioned; without the second, the pieces keep their COGOType
    // instead of getting 3.
    EnableCOGO(true);
    Check(ITableImplPtr(lines_)->put_SecondaryControllerDatasetType(qeltDTParcelDataset));
  }

  // Replaces the whole catalog definition, so a test can switch COGO off and on again for a class
  // that already has rows.
  void EnableCOGO(bool enabled) {
    Check(IDatasetImplPtr(lines_)->put_CatalogDefinition(
        IDataElementPtr(MakeObject<COGODefinition>(enabled))));
  }

  // Stores a new row and gives it back freshly fetched, so that callers start from what the table
  // holds. A null shape is skipped and leaves the feature without one, and fields that are not
  // named in values are not touched.
  IFeaturePtr Add(IGeometry* shape, const std::vector<NamedValue>& values) {
    IFeaturePtr feature;
    Check(lines_->CreateFeature(&feature));
    if (shape) Check(feature->putref_Shape(shape));
    for (const auto& [name, value] : values) Check(PutValueNamed(feature, name, value));
    Check(feature->Store());
    return Fetch(ValueOf(feature, &IFeature::get_OID));
  }

  IFeaturePtr Fetch(int64_t id) {
    IFeaturePtr feature;
    Check(lines_->GetFeature(id, &feature));
    return feature;
  }

  /// Splits the stored line into a piece that keeps its row and a new one with the same values;
  /// gives the pieces in the order of the line.
  std::pair<IFeaturePtr, IFeaturePtr> Split(IFeature* line, double ratio) {
    // The shape is copied before the row is cut, since the second piece is taken from the whole
    // line as well. Ratios count along that whole: 0.3 of a 100-unit line leaves 30 units in the
    // old row and puts 70 in the new one.
    const IPolylinePtr whole(ObjectOf(line, &IFeature::get_ShapeCopy));
    const IFeaturePtr kept = Fetch(ValueOf(line, &IFeature::get_OID));
    Check(kept->putref_Shape(Stretch(whole, 0, ratio)));
    Check(kept->Store());
    std::vector<NamedValue> values;
    // Both pieces start with the undivided values, 100 and 100 for a line of 100, which is the
    // state that COGOUtil is asked to correct. The values come from the caller's feature, not from
    // the row that was just stored.
    for (const char16_t* name : kDimensions) values.push_back({name, ValueNamed(line, name)});
    const IFeaturePtr added = Add(Stretch(whole, ratio, 1), values);
    return {Fetch(ValueOf(kept.Get(), &IFeature::get_OID)), added};
  }

  /// The dimensions of a stored feature, in the order of `kDimensions`.
  std::vector<Variant> Dimensions(IFeature* feature) {
    // Reads the row again instead of trusting the object at hand, so a value that was put but not
    // stored does not show up.
    const IFeaturePtr stored = Fetch(ValueOf(feature, &IFeature::get_OID));
    std::vector<Variant> values;
    for (const char16_t* name : kDimensions) values.push_back(ValueNamed(stored, name));
    return values;
  }

  // The tests pick values by position in this order: 0 is Distance, 1 ArcLength, 2 Radius, 3
  // Direction and 4 COGOType. A change of order changes what those indexes and the expected lists
  // mean.
  static constexpr const char16_t* kDimensions[] = {u"Distance", u"ArcLength", u"Radius",
                                                    u"Direction", u"COGOType"};

  // Declared before lines_ and therefore destroyed after it, so the class is released while its
  // workspace still exists.
  TempWorkspace workspace_{GetParam()};
  ISpatialReferencePtr reference_ = MakeUnknownSpatialReference();
  IFeatureClassPtr lines_;
};

// The type is checked first because dblVal holds a value only in a VT_R8 variant. The assertion
// leaves just this helper, so the calling test goes on.
void ExpectNear(const Variant& value, double expected) {
  ASSERT_EQ(value.vt, VT_R8);
  EXPECT_NEAR(value.dblVal, expected, 0.005);  // the stored shapes are on a grid
}

TEST_P(COGOLines, ASplitLineSharesItsDistanceByLength) {
  const IFeaturePtr line = Add(MakeLine({{0, 0}, {100, 0}}, reference_),
                               {{u"Distance", 100.0}, {u"COGOType", int32_t{1}}});
  const auto [first, second] = Split(line, 0.3);
  // This line shares no end with the pieces and is added to the set last. It keeps its distance of
  // 5 and its null COGOType, which shows that it was passed over.
  const IFeaturePtr other = Add(MakeLine({{0, 10}, {5, 10}}, reference_), {{u"Distance", 5.0}});
  // Given in the other order, the pieces are still put in the order of the line; a member after
  // the first two takes no part.
  ASSERT_OK(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{second, first, other})));

  const Variant null = Variant::Null();
  // The lengths 30 and 70 out of 100 give 0.3 * 100 = 30 and 0.7 * 100 = 70. Dimensions that were
  // null stay null, and the type goes from 1 to 3.
  EXPECT_EQ(Dimensions(first), (std::vector<Variant>{30.0, null, null, null, int32_t{3}}));
  EXPECT_EQ(Dimensions(second), (std::vector<Variant>{70.0, null, null, null, int32_t{3}}));
  EXPECT_EQ(Dimensions(other), (std::vector<Variant>{5.0, null, null, null, null}));
}

TEST_P(COGOLines, OnlyAParcelDatasetsLinesAreMarkedApportioned) {
  // Undoes what UseNewClass set, so the class is still COGO-enabled but has no controlling parcel
  // dataset. The distances are shared as before, and only the change of type from 1 to 3 is gone.
  Check(ITableImplPtr(lines_)->put_SecondaryControllerDatasetType(qeltDTNone));
  const IFeaturePtr line = Add(MakeLine({{0, 0}, {100, 0}}, reference_),
                               {{u"Distance", 100.0}, {u"COGOType", int32_t{1}}});
  const auto [first, second] = Split(line, 0.3);
  ASSERT_OK(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{first, second})));

  const Variant null = Variant::Null();
  EXPECT_EQ(Dimensions(first), (std::vector<Variant>{30.0, null, null, null, int32_t{1}}));
  EXPECT_EQ(Dimensions(second), (std::vector<Variant>{70.0, null, null, null, int32_t{1}}));
}

TEST_P(COGOLines, ASplitArcSharesItsLengthAndTakesItsChordsOnTheWholeArc) {
  // A third of the half circle is 10 pi / 3 long; its chords point 30 and 120 degrees from north
  // when the arc bulges north, and 150 and 60 degrees when it bulges south.
  const struct {
    // A negative radius goes with the counter-clockwise arc. The last case has the same shape but
    // no radius, and still expects 150 and 60, so the side to which the arc bulges can't depend on
    // a stored radius.
    bool counterClockwise;
    Variant radius;
    double directions[2];
  } cases[] = {
      {false, 10.0, {30, 120}}, {true, -10.0, {150, 60}}, {true, Variant::Null(), {150, 60}}};
  for (const auto& [counterClockwise, radius, directions] : cases) {
    SCOPED_TRACE(counterClockwise);
    const IFeaturePtr arc =
        Add(HalfCircle(counterClockwise, reference_),
            {{u"ArcLength", 10 * pi}, {u"Radius", radius}, {u"Direction", 90.0}});
    // For the northern arc the cut lies 60 degrees along, at (5, 8.66). The first chord runs 5
    // east and 8.66 north, which is 30 degrees from north; the second runs 15 east and 8.66 south,
    // which is 120.
    const auto [first, second] = Split(arc, 1.0 / 3);
    ASSERT_OK(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{first, second})));

    const std::vector<Variant> firstValues = Dimensions(first), secondValues = Dimensions(second);
    // 10 pi / 3 = 10.472 and 20 pi / 3 = 20.944, both rounded to two decimals. They are compared
    // exactly, unlike the directions, which follow from stored coordinates.
    EXPECT_EQ(firstValues[1], Variant(10.47));
    EXPECT_EQ(secondValues[1], Variant(20.94));
    ExpectNear(firstValues[3], directions[0]);
    ExpectNear(secondValues[3], directions[1]);
    EXPECT_EQ(firstValues[2], radius);  // the radius is never changed
    EXPECT_EQ(secondValues[4], Variant(int32_t{3}));
  }
}

TEST_P(COGOLines, AnArcWithoutDirectionSharesOnlyItsLength) {
  // The shape would allow a chord direction to be worked out, but the source row has none, so none
  // is filled in. The length is halved: 10 pi / 2 = 15.708 becomes 15.71.
  const IFeaturePtr arc = Add(HalfCircle(false, reference_), {{u"ArcLength", 10 * pi}});
  const auto [first, second] = Split(arc, 0.5);
  ASSERT_OK(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{first, second})));
  const Variant null = Variant::Null();
  EXPECT_EQ(Dimensions(first), (std::vector<Variant>{null, 15.71, null, null, int32_t{3}}));

  // With no dimension to share, not even the COGOType is written, although the class belongs to a
  // parcel dataset.
  const IFeaturePtr bare = Add(HalfCircle(false, reference_), {});
  const auto [left, right] = Split(bare, 0.5);
  ASSERT_OK(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{left, right})));
  EXPECT_EQ(Dimensions(left), (std::vector<Variant>{null, null, null, null, null}));
}

TEST_P(COGOLines, WhatCanNotBeApportionedIsLeftAsItIs) {
  const IFeaturePtr line = Add(MakeLine({{0, 0}, {100, 0}}, reference_),
                               {{u"Distance", 100.0}, {u"COGOType", int32_t{1}}});
  const auto [first, second] = Split(line, 0.3);
  const ISetPtr pieces = MakeSet(std::vector{first, second});
  // Holds the undivided values, a distance of 100 and type 1, because Split copies them and
  // nothing has been apportioned yet.
  const std::vector<Variant> before = Dimensions(first);

  // One piece is not a split and is refused as an argument, while a class without COGO, a missing
  // distance and polygon shapes further down succeed and change nothing.
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{first})), E_INVALIDARG);
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(nullptr), E_POINTER);
  EnableCOGO(false);
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(pieces), S_OK);
  EXPECT_EQ(Dimensions(first), before);

  EnableCOGO(true);
  // The null is put into the object that the set holds but is not stored. Had the call stored this
  // piece, the row would have lost its distance, and the comparison with the earlier values would
  // fail.
  ASSERT_OK(PutValueNamed(first, u"Distance", Variant::Null()));
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(pieces), S_OK);
  EXPECT_EQ(Dimensions(first), before);  // nothing was stored

  UseNewClass(u"Areas", qeltFieldTypeDouble, qeltGeometryPolygon);
  const IFeaturePtr areas[] = {Add(MakeBox({0, 0, 1, 1}, reference_), {{u"Distance", 2.0}}),
                               Add(MakeBox({1, 0, 2, 1}, reference_), {{u"Distance", 2.0}})};
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(MakeSet(areas)), S_OK);
  EXPECT_EQ(Dimensions(areas[0])[0], Variant(2.0));

  // Here the distance is text, which can't be shared by length, so the call fails instead of
  // passing the pieces over.
  UseNewClass(u"Worded", qeltFieldTypeString);
  const IFeaturePtr worded = Add(MakeLine({{0, 0}, {100, 0}}, reference_), {{u"Distance", u"100"}});
  const auto [left, right] = Split(worded, 0.5);
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(MakeSet(std::vector{left, right})), E_UNEXPECTED);
}

TEST_P(COGOLines, TheTwoStepFormRecordsAndThenWritesThePiecesValues) {
  const IFeaturePtr line = Add(MakeLine({{0, 0}, {100, 0}}, reference_),
                               {{u"Distance", 100.0}, {u"COGOType", int32_t{1}}});
  const IFeaturePtr arc = Add(HalfCircle(false, reference_),
                              {{u"ArcLength", 10 * pi}, {u"Radius", 10.0}, {u"Direction", 90.0}});
  COGOProportionMap proportions;
  std::vector<IFeaturePtr> pieces;
  // The source must still stand for the undivided feature after Split has shortened its row, since
  // the shares are taken against it: 30 of 100, not 30 of 30.
  for (const IFeaturePtr& source : {line, arc}) {
    const auto [first, second] = Split(source, source == line ? 0.3 : 1.0 / 3);
    for (const IFeaturePtr& piece : {first, second}) {
      COGOUtil::ProportionCOGOAttributes(source, piece, proportions);
      // The update only puts the values into the piece, so the test stores it before Dimensions
      // reads the row back.
      ASSERT_OK(COGOUtil::UpdateProportionCOGOAttributes(piece, proportions));
      ASSERT_OK(piece->Store());
      pieces.push_back(piece);
    }
  }
  // There is one record for each piece, keyed by the piece's object id, and its first part is the
  // id of the source. The first piece has the same id as its source because it kept the row.
  ASSERT_EQ(proportions.size(), 4u);
  EXPECT_EQ(proportions.at(ValueOf(pieces[1].Get(), &IFeature::get_OID)).first,
            ValueOf(line.Get(), &IFeature::get_OID));

  const Variant null = Variant::Null();
  EXPECT_EQ(Dimensions(pieces[0]), (std::vector<Variant>{30.0, null, null, null, int32_t{3}}));
  EXPECT_EQ(Dimensions(pieces[1]), (std::vector<Variant>{70.0, null, null, null, int32_t{3}}));
  const double directions[] = {30, 120};
  for (int piece : {0, 1}) {
    // The line's pieces come first in the list, at 0 and 1, so the arc's are at 2 and 3.
    const std::vector<Variant> values = Dimensions(pieces[2 + piece]);
    EXPECT_EQ(values[1], Variant(piece == 0 ? 10.47 : 20.94));
    ExpectNear(values[3], directions[piece]);
    EXPECT_EQ(values[4], Variant(int32_t{3}));
  }
}

TEST_P(COGOLines, AWholeLengthPieceKeepsItsValuesAndCopiedType) {
  const IFeaturePtr line = Add(MakeLine({{0, 0}, {100, 0}}, reference_),
                               {{u"Distance", 100.0}, {u"COGOType", int32_t{1}}});
  // The copy is as long as its source, so its share is 1: the distance stays 100 and the type
  // stays 1, although a real piece would get 3 in this class.
  const IFeaturePtr copy = Add(MakeLine({{0, 0}, {100, 0}}, reference_), {});
  COGOProportionMap proportions;
  COGOUtil::ProportionCOGOAttributes(line, copy, proportions);
  const COGOProportionAttributes& record =
      proportions.at(ValueOf(copy.Get(), &IFeature::get_OID)).second;
  EXPECT_EQ(record.distance, 100);
  EXPECT_EQ(record.cogoType, Variant(int32_t{1}));
  // NaN marks a dimension that was not worked out; the source has no direction.
  EXPECT_TRUE(std::isnan(record.direction));
  EXPECT_EQ(ValueNamed(copy, u"COGOType"), Variant(int32_t{1}));  // copied at once

  EnableCOGO(false);
  COGOProportionMap none;
  COGOUtil::ProportionCOGOAttributes(line, copy, none);
  EXPECT_TRUE(none.empty());
}

TEST_P(COGOLines, AnUpdateWritesOnlyWhatWasWorkedOut) {
  const IFeaturePtr piece =
      Add(MakeLine({{0, 0}, {10, 0}}, reference_), {{u"Distance", 1.0}, {u"COGOType", int32_t{1}}});
  // A piece without a record is no error and is left alone, but a null piece is refused.
  EXPECT_EQ(COGOUtil::UpdateProportionCOGOAttributes(piece, {}), S_OK);
  EXPECT_EQ(COGOUtil::UpdateProportionCOGOAttributes(nullptr, {}), E_INVALIDARG);

  COGOProportionMap proportions;
  COGOProportionAttributes record;
  record.cogoType = Variant(int16_t{3});  // only a 32-bit type is written
  record.distance = 12.5;
  // The record is found by the piece's own id, which is the key; the 7 is merely the source id
  // kept beside it. Only the distance is set to a usable value, so ArcLength stays null and
  // COGOType keeps its 1.
  proportions.insert({ValueOf(piece.Get(), &IFeature::get_OID), {7, record}});
  ASSERT_OK(COGOUtil::UpdateProportionCOGOAttributes(piece, proportions));
  EXPECT_EQ(ValueNamed(piece, u"Distance"), Variant(12.5));
  EXPECT_EQ(ValueNamed(piece, u"COGOType"), Variant(int32_t{1}));
  EXPECT_EQ(ValueNamed(piece, u"ArcLength"), Variant::Null());
}

TEST_P(COGOLines, TellTheTypeOfTheFirstSegment) {
  qeltGeometryType type = qeltGeometryAny;
  ASSERT_OK(COGOUtil::GetGeometryType(Add(HalfCircle(true, reference_), {}), &type));
  EXPECT_EQ(type, qeltGeometryCircularArc);
  ASSERT_OK(COGOUtil::GetGeometryType(Add(MakeLine({{0, 0}, {1, 1}}, reference_), {}), &type));
  EXPECT_EQ(type, qeltGeometryLine);
  // A feature without a shape has no first segment, which is a failure and not an answer. The
  // missing out pointer below is reported as such even though that feature has no shape either.
  EXPECT_EQ(COGOUtil::GetGeometryType(Add(nullptr, {}), &type), E_UNEXPECTED);
  EXPECT_EQ(COGOUtil::GetGeometryType(nullptr, &type), E_INVALIDARG);
  EXPECT_EQ(COGOUtil::GetGeometryType(Add(nullptr, {}), nullptr), E_POINTER);
}

/// A piece whose shape can't be copied, with the values it is given.
class PieceWithoutShape final : public Implements<IFeature> {
 public:
  explicit PieceWithoutShape(std::vector<Variant> values) : values_(std::move(values)) {}

  HRESULT get_ShapeCopy(IGeometry**) override { return E_FAIL; }
  // Values are found by position, so they must be in the field order of the class whose features
  // this piece is compared with. Positions outside the list are refused, in reading and in
  // writing.
  HRESULT get_Value(int32_t index, VARIANT* value) override {
    return index >= 0 && index < std::ssize(values_) ? Answer(value, values_[index]) : E_INVALIDARG;
  }
  HRESULT put_Value(int32_t index, const VARIANT& value) override {
    if (index < 0 || index >= std::ssize(values_)) return E_INVALIDARG;
    values_[index] = value;
    return S_OK;
  }
  HRESULT get_OID(int64_t* oid) override { return Answer(oid, int64_t{99}); }
  HRESULT get_Shape(IGeometry**) override { return E_FAIL; }
  HRESULT putref_Shape(IGeometry*) override { return E_NOTIMPL; }
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
  HRESULT get_FeatureType(qeltFeatureType*) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Table(ITable**) override { return E_NOTIMPL; }
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT get_Class(IObjectClass**) override { return E_NOTIMPL; }

 private:
  std::vector<Variant> values_;
};

TEST_P(COGOLines, AShapeThatCanNotBeReadIsLoggedAndNothingIsRecorded) {
  const IFeaturePtr arc = Add(HalfCircle(false, reference_),
                              {{u"ArcLength", 10 * pi}, {u"Radius", 10.0}, {u"Direction", 90.0}});
  std::vector<Variant> values;
  const IFieldsPtr fields = ObjectOf(lines_, &IFeatureClass::get_Fields);
  // Copies the arc's values in field order, so the piece answers for the same positions as a real
  // row and only its shape can fail.
  for (int32_t index = 0; index < ValueOf(fields, &IFields::get_FieldCount); ++index) {
    values.push_back(ValueAt(arc, index));
  }
  std::vector<std::string> messages;
  // Listens only once the arc is stored, so the messages come from the call under test. The list
  // is declared first and so outlives the listener that writes to it.
  const EventLog::Listener listener(EventLog::kDebug, [&](const EventLog::Event& event) {
    messages.push_back(ToUtf8(event.message));
  });

  COGOProportionMap proportions;
  const auto piece = MakeObject<PieceWithoutShape>(std::move(values));
  COGOUtil::ProportionCOGOAttributes(arc, IFeaturePtr(piece), proportions);
  EXPECT_TRUE(proportions.empty());
  // -2147467259 is 0x80004005, the E_FAIL that get_ShapeCopy returned. Comparing the whole list
  // also shows that the failure is logged once.
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Editing HRESULT encountered in COMReadImpl.: Interface = "
                          "{D4803EE9-79F4-11D0-97FC-0080C7F79481} HRESULT = -2147467259"});
}

// Runs each COGOLines test once for every schema form in the list; the form reaches the workspace
// through GetParam.
INSTANTIATE_TEST_SUITE_P(BothForms, COGOLines, testing::ValuesIn(kBothSchemaForms));

TEST(COGORounding, KeepsTheDecimalsOrThePowerOfTenOfThePrecision) {
  const struct {
    // The result is not the nearest multiple of the precision: 123 at 5 stays 123 and does not
    // become 125, and 123 at 50 is rounded to tens, giving 120. A negative value and a precision
    // as fine as 1e-17 leave the number as it was.
    double value, precision, rounded;
  } cases[] = {
      {1.23456, 0.001, 1.235},     {1.23456, 0.005, 1.235},   {123, 5, 123},         {123, 50, 120},
      {-1.23456, 0.001, -1.23456}, {1.23456, 1e-17, 1.23456}, {29.999999, 0.01, 30},
  };
  for (const auto& [value, precision, rounded] : cases) {
    EXPECT_DOUBLE_EQ(COGOUtil::RoundToPrecision(value, precision), rounded)
        << value << " at " << precision;
  }
}

}  // namespace
}  // namespace morvath
