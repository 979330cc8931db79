/*
 * Checks the spatial tests that cursors apply to rows, in two forms: the test of a single row in
 * CursorBase and the batch filtering of SpatialFilterCursor. Both must select the same rows as
 * plain coordinate comparisons against one fixed window. The fixture keeps the rows, the class
 * they come from and the last batch cursor, so a test can go on to read that cursor's statistics
 * or call it again after its end. Further tests cover relation patterns, null shapes, the choice
 * of whether filtering is needed, and projection of the query geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>

#include "morvath/core/cursors/cursor_base.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/cursors/spatial_filter_cursor.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

// Its x range must equal its y range, because the comparison for segments uses one set of formulas
// for vertical and horizontal ones.
constexpr WKSEnvelope kWindow{10, 10, 16, 16};

/// The relation of the window to a rectangle, by comparing their sides.
bool Holds(qeltSpatialRelEnum relation, const WKSEnvelope& box) {
  // Equal sides count as covered, so a box identical to the window is both within it and
  // containing it, and doesn't overlap it.
  const auto covers = [](const WKSEnvelope& a, const WKSEnvelope& b) {
    return a.XMin <= b.XMin && a.YMin <= b.YMin && a.XMax >= b.XMax && a.YMax >= b.YMax;
  };
  // The comparisons are strict: a box from x = 16 to 20 shares only an edge with the window, so it
  // touches without sharing area.
  const bool sharesArea = box.XMin < kWindow.XMax && kWindow.XMin < box.XMax &&
                          box.YMin < kWindow.YMax && kWindow.YMin < box.YMax;
  switch (relation) {
    case qeltSpatialRelTouches:
      return kWindow.Intersects(box) && !sharesArea;
    case qeltSpatialRelOverlaps:
      return sharesArea && !covers(kWindow, box) && !covers(box, kWindow);
    case qeltSpatialRelCrosses:
      return false;
    case qeltSpatialRelWithin:
      return covers(box, kWindow);
    case qeltSpatialRelContains:
      return covers(kWindow, box);
    default:
      // For axis-parallel rectangles the shape is its own envelope, so the plain, envelope and
      // index relations all come to the same comparison.
      return kWindow.Intersects(box);
  }
}

/// An axis-parallel segment from `from` to `to` along `at`, `from` < `to`.
struct Segment {
  bool isVertical;
  double at, from, to;
};

/// The relation of the window to a segment, by comparing coordinates.
bool Holds(qeltSpatialRelEnum relation, const Segment& segment) {
  const auto& [isVertical, at, from, to] = segment;
  const bool meets = at >= kWindow.YMin && at <= kWindow.YMax && to >= kWindow.XMin &&
                     from <= kWindow.XMax;  // the window is a square, so either axis will do
  // A segment along the edge, such as at = 10 from 12 to 14, meets the window but not its
  // interior, so it touches and is not contained. The same holds for at = 12 from 6 to 10, which
  // just ends at the edge.
  const bool interiorsMeet =
      at > kWindow.YMin && at < kWindow.YMax && from < kWindow.XMax && to > kWindow.XMin;
  // Ends that lie on the edge don't leave: at = 12 from 10 to 16 counts as contained.
  const bool leaves = from < kWindow.XMin || to > kWindow.XMax;
  switch (relation) {
    case qeltSpatialRelTouches:
      return meets && !interiorsMeet;
    case qeltSpatialRelCrosses:
      return interiorsMeet && leaves;
    case qeltSpatialRelContains:
      return interiorsMeet && !leaves;
    case qeltSpatialRelOverlaps:
    case qeltSpatialRelWithin:
      return false;  // a line never overlaps an area nor holds one
    default:
      return meets;
  }
}

class RowTester final : public CursorBase {
 public:
  RowTester(IQueryFilter* filter, IFeatureClass* features) {
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // doesn't allow.
    EXPECT_OK(SetupSpatialReference(filter, features));
    EXPECT_OK(SetupSpatialFilter(filter, true));
  }
  using CursorBase::RowPassesFilter;
};

class SpatialFiltering : public testing::Test {
 protected:
  // NeedToFilter depends on the shape type, so tests with other shapes change it. Each test has
  // its own fixture and class, so the change doesn't carry over.
  SpatialFiltering() { class_->put_ShapeType(qeltGeometryPolygon); }

  void Add(IGeometry* shape) {
    // A row's object ID is its position in `rows_`, which lets the results be compared with
    // indexes into the shapes. A null shape is allowed.
    rows_.push_back(class_->Fetch(std::ssize(rows_)));
    EXPECT_OK(IFeaturePtr(rows_.back())->putref_Shape(shape));
  }

  /// What the batch cursor lets through.
  std::vector<int64_t> Filtered(ISpatialFilter* filter) {
    cursor_ = MakeObject<SpatialFilterCursor>();
    // PrepareFilter hands back a looser filter for the storage to run, with the index relation,
    // and the cursor does the exact test itself. ListCursor stands in for the storage and returns
    // all rows regardless, so whatever is dropped here was dropped by the cursor under test.
    ISpatialFilterPtr forStorage;
    EXPECT_OK(cursor_->PrepareFilter(class_, filter, &forStorage));
    EXPECT_EQ(ValueOf(forStorage, &ISpatialFilter::get_SpatialRel), qeltSpatialRelIndexIntersects);
    EXPECT_OK(cursor_->BindToCursor(MakeObject<ListCursor>(rows_)));
    std::vector<int64_t> ids;
    EXPECT_OK(ForEachFeature(cursor_,
                             [&](IFeature* row) { ids.push_back(ValueOf(row, &IRow::get_OID)); }));
    return ids;
  }

  /// What passes the test of single rows.
  std::vector<int64_t> Tested(ISpatialFilter* filter) {
    const RowTester tester(filter, class_);
    std::vector<int64_t> ids;
    for (int64_t id = 0; id < std::ssize(rows_); ++id) {
      if (tester.RowPassesFilter(IFeaturePtr(rows_[id]))) ids.push_back(id);
    }
    return ids;
  }

  /// For each relation, the rows whose shapes `Holds` it, as the test of single rows and the batch
  /// cursor find them. Only the `impossible` relations hold for none.
  template <class Shape>
  void ExpectBruteForce(const std::vector<Shape>& shapes,
                        std::initializer_list<qeltSpatialRelEnum> impossible) {
    // Counts through the enumerators, so it needs them to be consecutive from Intersects to
    // Contains.
    for (int32_t code = qeltSpatialRelIntersects; code <= qeltSpatialRelContains; ++code) {
      const auto relation = static_cast<qeltSpatialRelEnum>(code);
      SCOPED_TRACE(relation);
      std::vector<int64_t> expected;
      for (int64_t id = 0; id < std::ssize(shapes); ++id) {
        if (Holds(relation, shapes[id])) expected.push_back(id);
      }
      // Keeps the comparison from being empty: if no random shape satisfied a relation, a filter
      // that rejects everything would pass unnoticed.
      EXPECT_EQ(expected.empty(), std::ranges::count(impossible, relation) > 0);

      const ISpatialFilterPtr filter = MakeSpatialFilter(MakeBox(kWindow), relation);
      EXPECT_EQ(Tested(filter), expected);
      // The envelope and index relations are compared for single rows only.
      if (relation == qeltSpatialRelEnvelopeIntersects || relation == qeltSpatialRelIndexIntersects)
        continue;
      EXPECT_EQ(Filtered(filter), expected);
      VARIANT_BOOL needed = VARIANT_FALSE;
      ASSERT_OK(SpatialFilterCursor::NeedToFilter(class_, filter, &needed));
      // Of the relations that get this far, Intersects alone needs no filtering cursor.
      EXPECT_EQ(needed != 0, relation != qeltSpatialRelIntersects);
    }
  }

  const ComPtr<StubClass> class_ = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"ID"), MakeGeometryField(u"Shape", qeltGeometryPolygon, nullptr)}));
  std::vector<IRowPtr> rows_;
  ComPtr<SpatialFilterCursor> cursor_;
};

TEST_F(SpatialFiltering, AgreesWithBruteForceOnEveryRelation) {
  std::mt19937 random(7);
  std::vector<WKSEnvelope> boxes;
  for (int i = 0; i < 2500; ++i) {
    // The second batch lies far away, and every hundredth row has no shape.
    const double x = random() % 20 + (i / 1000 == 1 ? 100 : 0), y = random() % 20;
    // A row without a shape is entered as a box of zeros, which satisfies no relation with the
    // window, so the brute force also rejects it.
    boxes.push_back(i % 100 ? WKSEnvelope{x, y, x + 1 + random() % 12, y + 1 + random() % 12}
                            : WKSEnvelope{});
    Add(i % 100 ? MakeBox(boxes.back()) : nullptr);
  }

  ExpectBruteForce(boxes, {qeltSpatialRelCrosses});
  Variant read;
  // `cursor_` is the one made for the last relation. It counts each row taken from the source,
  // including those rejected and those without a shape.
  ASSERT_OK(cursor_->GetCursorStat(kCursorStatRowsRead, &read));
  EXPECT_EQ(read, Variant(2500));
}

/// A cursor base bound to one filter, for a class without a spatial reference.
class Probe final : public CursorBase {
 public:
  Probe(IQueryFilter* filter, bool testIndexRelation) {
    // With no class given there is no target reference, so the geometry is used as it stands.
    EXPECT_OK(SetupSpatialReference(filter, nullptr));
    EXPECT_OK(SetupSpatialFilter(filter, testIndexRelation));
  }
  using CursorBase::CanUseSpatialFilter;
  using CursorBase::RowPassesFilter;
  using CursorBase::ShapePassesFilter;
  using CursorBase::testShapes_;
};

// The pattern has nine characters, for the interior, boundary and exterior of one shape against
// those of the other. FF*FF**** forbids contact between interiors and boundaries, which means
// disjoint. The default box is made anew for each call.
ISpatialFilterPtr Relating(TextView pattern, IGeometry* geometry = MakeBox(kWindow)) {
  const ISpatialFilterPtr filter = MakeSpatialFilter(geometry, qeltSpatialRelRelation);
  filter->put_SpatialRelDescription(pattern);
  return filter;
}

TEST_F(SpatialFiltering, BindsOnlyAFilterThatHasAGeometryAndARelation) {
  const IGeometryPtr near = MakeBox({15, 15, 20, 20}), far = MakeBox({30, 30, 31, 31});
  // Envelopes that meet, of shapes that do not.
  const IGeometryPtr corner = MakeLine({{17.5, 15}, {15, 17.5}});
  const struct {
    IQueryFilterPtr filter;
    bool testIndexRelation, testsShapes, passesNull, passesNear, passesFar, passesCorner;
  } cases[] = {
      {MakeQueryFilter(u"a = 1"), true, false, true, true, true, true},
      {IQueryFilterPtr(MakeSpatialFilter(nullptr, qeltSpatialRelIntersects)), true, false, true,
       true, true, true},
      {IQueryFilterPtr(Relating(u"")), true, false, true, true, true, true},
      {IQueryFilterPtr(MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelUndefined)), true, false,
       false, true, true, true},
      {IQueryFilterPtr(MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelIndexIntersects)), false,
       false, false, true, false, true},
      {IQueryFilterPtr(MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelIndexIntersects)), true,
       true, false, true, false, true},
      {IQueryFilterPtr(MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelIntersects)), true, true,
       false, true, false, false},
      {IQueryFilterPtr(Relating(u"FF*FF****")), true, true, false, false, true, true},
  };
  for (int i = 0; const auto& c : cases) {
    SCOPED_TRACE(i++);
    // The index relation compares envelopes, so it passes the corner line, whether or not shapes
    // are tested; Intersects looks at the shape and rejects it. The undefined relation passes any
    // shape but not a null one.
    const Probe probe(c.filter, c.testIndexRelation);
    EXPECT_EQ(probe.testShapes_, c.testsShapes);
    EXPECT_EQ(probe.ShapePassesFilter(nullptr), c.passesNull);
    EXPECT_EQ(probe.ShapePassesFilter(near), c.passesNear);
    EXPECT_EQ(probe.ShapePassesFilter(far), c.passesFar);
    EXPECT_EQ(probe.ShapePassesFilter(corner), c.passesCorner);
    // A row without a shape fails in every case, even where ShapePassesFilter lets a null geometry
    // through because the filter has no spatial part.
    EXPECT_FALSE(probe.RowPassesFilter(IFeaturePtr(class_->Fetch(1))));  // it has no shape
  }
}

TEST(CursorBase, CannotSearchAnIndexForWhatIsDisjoint) {
  // An index finds shapes near the query, so it can't serve a pattern that shapes far away also
  // satisfy. What counts are characters 1, 2, 4 and 5: all F, in either case, means disjoint.
  // FT*FF**** asks for contact by its second character and is usable.
  const struct {
    ISpatialFilterPtr filter;
    bool usable;
  } cases[] = {
      {nullptr, false},
      {MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelTouches), true},
      {Relating(u""), false},
      {Relating(u"FF*FF****"), false},
      {Relating(u"ffTfF****"), false},
      {Relating(u"FT*FF****"), true},
      {Relating(u"T********"), true},
  };
  for (int i = 0; const auto& [filter, usable] : cases) {
    EXPECT_EQ(Probe::CanUseSpatialFilter(filter), usable) << i++;
  }
}

TEST_F(SpatialFiltering, EndsForGoodAfterTheLastRow) {
  Add(MakeBox({11, 11, 12, 12}));
  Add(MakeBox({40, 40, 41, 41}));
  Add(MakeBox({12, 12, 13, 13}));
  EXPECT_EQ(Filtered(MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelContains)),
            (std::vector<int64_t>{0, 2}));
  for (int call = 0; call < 2; ++call) {
    // The variable starts with a row in it, so the check below shows that NextRow clears it at the
    // end, on the second call as on the first.
    IRowPtr row = class_->Fetch(9);
    EXPECT_EQ(cursor_->NextRow(&row), S_FALSE);
    EXPECT_FALSE(row);
  }
  Variant moved;
  ASSERT_OK(cursor_->GetCursorStat(kCursorStatRowsMoved, &moved));
  EXPECT_EQ(moved, Variant(1));  // the third row took the place of the second

  VARIANT_BOOL needed = VARIANT_TRUE;
  // A box against polygons needs the filtering cursor for Touches, as ExpectBruteForce shows. A
  // line against polygons, or a box against points, does not.
  const ISpatialFilterPtr byLine =
      MakeSpatialFilter(MakeLine({{0, 0}, {1, 1}}), qeltSpatialRelTouches);
  ASSERT_OK(SpatialFilterCursor::NeedToFilter(class_, byLine, &needed));
  EXPECT_FALSE(needed);
  const ISpatialFilterPtr byBox = MakeSpatialFilter(MakeBox(kWindow), qeltSpatialRelTouches);
  class_->put_ShapeType(qeltGeometryPoint);
  ASSERT_OK(SpatialFilterCursor::NeedToFilter(class_, byBox, &needed));
  EXPECT_FALSE(needed);
  EXPECT_EQ(SpatialFilterCursor::NeedToFilter(class_, nullptr, &needed), E_POINTER);
}

TEST_F(SpatialFiltering, AgreesWithBruteForceOnLines) {
  class_->put_ShapeType(qeltGeometryPolyline);
  std::mt19937 random(11);
  std::vector<Segment> segments;
  for (int i = 0; i < 1200; ++i) {
    // Whole coordinates from 6 to 19 make many segments end on or run along the window's edges at
    // 10 and 16, the cases that tell the relations apart.
    const double from = 6 + random() % 14;
    segments.push_back({random() % 2 == 0, 6.0 + random() % 14, from, from + 1 + random() % 7});
    const auto& [isVertical, at, start, end] = segments.back();
    Add(isVertical ? MakeLine({{at, start}, {at, end}}) : MakeLine({{start, at}, {end, at}}));
  }

  ExpectBruteForce(segments, {qeltSpatialRelOverlaps, qeltSpatialRelWithin});
}

TEST_F(SpatialFiltering, GivesALineThatCrossesTwoPartsOnce) {
  // The first line stays inside the first box and so doesn't cross it. The second passes through
  // both boxes, and must be given once, not once per part.
  Add(MakeLine({{0.2, 0.5}, {0.8, 0.5}}));
  Add(MakeLine({{-1, 0.5}, {9, 0.5}}));
  const auto parts = CreateObject<IGeometryCollection>(kGeometryBagClass);
  ASSERT_OK(parts->AddGeometry(MakeBox({0, 0, 1, 1})));
  ASSERT_OK(parts->AddGeometry(MakeBox({5, 0, 6, 1})));
  EXPECT_EQ(Filtered(MakeSpatialFilter(IGeometryPtr(parts), qeltSpatialRelCrosses)),
            std::vector<int64_t>{1});
}

TEST_F(SpatialFiltering, ProjectsACopyOfTheQueryGeometry) {
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  class_->Spatial().spatialReference = mercator;
  // In Web Mercator a degree at the equator is about 111,320 metres, so the query box spans
  // roughly 111,000 to 223,000. The second row lies inside it. The first would match only if
  // degrees were compared with metres directly.
  Add(MakeBox({1.2, 1.2, 1.4, 1.4}, mercator));
  Add(MakeBox({150000, 150000, 160000, 160000}, mercator));
  const IGeometryPtr degrees = MakeBox({1, 1, 2, 2}, MakeSpatialReference(4326));
  const ISpatialFilterPtr filter = MakeSpatialFilter(degrees, qeltSpatialRelContains);
  EXPECT_EQ(Filtered(filter), std::vector<int64_t>{1});
  EXPECT_EQ(Tested(filter), std::vector<int64_t>{1});
  // The caller's geometry still has its bounds in degrees, so the projection was done on a copy.
  EXPECT_EQ(ExtentOf(degrees).XMax, 2);

  // Under the disjoint pattern the answer is reversed, which shows that patterns too are tested
  // against the projected geometry.
  filter->put_SpatialRel(qeltSpatialRelRelation);
  filter->put_SpatialRelDescription(u"FF*FF****");
  EXPECT_EQ(Tested(filter), std::vector<int64_t>{0});
}

}  // namespace
}  // namespace morvath
