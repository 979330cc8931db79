/*
 * Checks how the pieces of a split feature are brought in line with the dataset that controls
 * their class. The parcel tests split rows of a stub line class and look at the values stored
 * afterwards, or at the error for input that can't be handled. The location referencing test uses
 * a fake network that counts the splits it receives and refuses unbalanced opening and closing, so
 * the lifetimes of the helper objects decide the outcome.
 */
#include "morvath/datasets/splitting/split_handling.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/splitting/cogo_apportioning.h"
#include "morvath/model/rows/feature.h"
#include "support/controlled_class.h"
#include "support/errors.h"
#include "support/failing_set.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

// A class that names a parcel dataset as its controller. The field order is fixed, with ParcelID
// at 1 and the record field at 2, and Split writes by those positions. The tests choose the shape
// type and the record field's name to reach the different answers.
class ParcelLines : public StubClass {
 public:
  ParcelLines(qeltGeometryType shapeType, TextView recordField)
      : StubClass(
            MakeFields({MakeOIDField(u"ID"), MakeField(u"ParcelID", qeltFieldTypeInteger),
                        MakeField(recordField, qeltFieldTypeInteger),
                        MakeGeometryField(u"Shape", shapeType, MakeUnknownSpatialReference())})),
        shapeType_(shapeType) {}

  HRESULT get_ShapeType(qeltGeometryType* type) override { return Answer(type, shapeType_); }
  HRESULT get_ControllerDatasetType(qeltDatasetType* type) override {
    return Answer(type, qeltDTParcelDataset);
  }

  /// Splits into a piece that has only a record, and one that has only a parcel.
  HRESULT Split() {
    const IRowPtr pieces[] = {Fetch(1), Fetch(2)};
    pieces[0]->put_Value(1, Variant::Null());
    pieces[0]->put_Value(2, Variant(30));
    pieces[1]->put_Value(1, Variant(20));
    pieces[1]->put_Value(2, Variant::Null());
    return ParcelDatasetUtil::SplitForParcelDataset(MakeSet(pieces));
  }

 private:
  qeltGeometryType shapeType_;
};

TEST(ParcelSplits, ThePiecesOfALineShareTheirParcelAndRecord) {
  const auto lines = MakeObject<ParcelLines>(qeltGeometryPolyline, u"CreatedByRecord");
  ASSERT_OK(lines->Split());
  // Row 1 started without a parcel and takes 20 from row 2; row 2 started without a record and
  // takes 30 from row 1.
  EXPECT_EQ(lines->stored[1][1], Variant(20));
  EXPECT_EQ(lines->stored[2][2], Variant(30));

  // A missing CreatedByRecord field is an error for lines only; polygons with the same fields
  // succeed. An empty set is refused as a bad argument.
  EXPECT_EQ(MakeObject<ParcelLines>(qeltGeometryPolyline, u"Other")->Split(), E_UNEXPECTED);
  EXPECT_EQ(MakeObject<ParcelLines>(qeltGeometryPolygon, u"Other")->Split(), S_OK);
  EXPECT_EQ(ParcelDatasetUtil::SplitForParcelDataset(MakeSet()), E_INVALIDARG);
}

TEST(ParcelSplits, AndCOGOSplitsAnswerASetThatCanNotBeReadEachInItsOwnWay) {
  // A set of two pieces whose members can't be read. The parcel split passes the set's failure
  // on; the COGO split answers any failure alike.
  const ISetPtr pieces(MakeObject<FailingSet>(std::vector<IUnknownPtr>{}, E_ACCESSDENIED, 2));
  EXPECT_EQ(ParcelDatasetUtil::SplitForParcelDataset(pieces), E_ACCESSDENIED);
  EXPECT_EQ(COGOUtil::SplitCOGOAttributes(pieces), E_UNEXPECTED);
}

// Opening while open and closing while closed both fail: std::exchange stores the new state and
// hands back the old one, which picks the answer.
class RouteNetwork : public Implements<ControllingDataset, ILocationReferencingSplitHandler> {
 public:
  RouteNetwork() { servedType = qeltDTLocationReferencing; }

  HRESULT get_IsSplitHandlingOpen(VARIANT_BOOL* answer) override { return Answer(answer, isOpen); }
  HRESULT OpenSplitHandling() override { return std::exchange(isOpen, true) ? E_UNEXPECTED : S_OK; }
  HRESULT CloseSplitHandling() override {
    return std::exchange(isOpen, false) ? S_OK : E_UNEXPECTED;
  }
  HRESULT HandleSplit(IGeometry*, IFeature*, ISet*) override {
    ++splits;
    return S_OK;
  }

  bool isOpen = false;
  int splits = 0;
};

TEST(LocationReferencingSplits, ArePassedOnOnlyByWhoeverOpenedTheHandling) {
  const auto routes = MakeObject<RouteNetwork>();
  const auto lines = MakeObject<ControlledLines>();
  // The line reaches the network through the feature dataset of its class.
  lines->featureDataset = routes;
  const IFeaturePtr line(lines->Fetch(1));
  const auto split = [&](LocationReferencingDatasetUtil& edit) {
    return edit.SplitForLocationReferencingDataset(IGeometryPtr(MakePoint(0, 0)), line,
                                                   MakeSet(std::vector{line}));
  };
  {
    // The first split through this object opens the handling, which then stays open until the
    // object is destroyed at the end of its scope.
    LocationReferencingDatasetUtil outer;
    ASSERT_OK(split(outer));
    {
      // Finds the handling already open, so its split succeeds without being passed on, and its
      // destruction must leave the handling open for the outer object.
      LocationReferencingDatasetUtil inner;
      ASSERT_OK(split(inner));
    }
    EXPECT_TRUE(routes->isOpen);
    ASSERT_OK(split(outer));
  }
  EXPECT_FALSE(routes->isOpen);
  // Both splits of the outer object arrived; the inner one did not.
  EXPECT_EQ(routes->splits, 2);
}

}  // namespace
}  // namespace morvath
