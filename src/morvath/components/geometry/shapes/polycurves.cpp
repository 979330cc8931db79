// Paths and rings, and the polylines and polygons that are made of them.

#include <algorithm>
#include <vector>

#include "morvath/components/geometry/shapes/curve_object.h"
#include "morvath/components/geometry/shapes/vertex_object.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/frondel/algorithms/measures.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"

namespace morvath {
namespace {

using Frondel::Multi_path;
using Frondel::Segment_type;

// Anything that is not one of the three curve types, a straight segment included, counts as a
// line.
qeltGeometryType TypeOf(const Frondel::Segment& segment) {
  switch (segment.get_curve().type) {
    case Segment_type::circular_arc:
      return qeltGeometryCircularArc;
    case Segment_type::bezier:
      return qeltGeometryBezier3Curve;
    case Segment_type::elliptic_arc:
      return qeltGeometryEllipticArc;
    default:
      return qeltGeometryLine;
  }
}

/// Throws for anything but a curve.
const Multi_path& PathsOf(IGeometry* curve) {
  // A null argument and a geometry without paths both end up null here; they are told apart only
  // for the error code.
  const auto* paths = dynamic_cast<const Multi_path*>(KernelOf(curve));
  if (!paths) throw ResultException(curve ? E_INVALIDARG : E_POINTER);
  return *paths;
}

/// A geometry of segments in one path, or in any number.
class SegmentsObject : public Implements<VertexObject, ISegmentCollection> {
 public:
  HRESULT get_SegmentCount(int32_t* count) override {
    return Answer(count, Paths().get_segment_count());
  }

  HRESULT get_Segment(int32_t index, ISegment** segment) override {
    RETURN_IF_FAILED(ClearOut(segment));
    if (!IsWithin(index, 1, Paths().get_segment_count())) return E_INVALIDARG;
    // Segments are counted without gaps, but an open path has one vertex more than it has
    // segments. With two open paths of three vertices, segment 2 starts at vertex 3, as vertex 2
    // only ends the first path.
    const Frondel::Segment found = Paths().get_segment(Paths().get_segment_start(index));
    Frondel::Polyline alone;
    alone.set_description(Paths().get_description());
    // The flag starts a new path, which a polyline that is still empty needs for its first
    // segment.
    alone.add_segment(found, true);
    // The segment travels as a polyline of its own, so later changes to it don't reach this
    // geometry.
    return HandOut(TypeOf(found), alone, segment);
  }

  // Takes only the first segment of the argument, whatever else that holds.
  HRESULT AddSegment(ISegment* segment) override {
    return CallKernel([&] {
      const Multi_path& added = PathsOf(segment);
      // Must come before get_xy(0) and get_segment(0), which need something to read.
      if (added.is_empty()) return E_INVALIDARG;
      // A path or ring takes every segment into its one path, wherever that segment starts.
      // Otherwise the start must equal the last vertex exactly: after an end at (5, 5), a segment
      // from (5, 5) goes on with the path and one from (6, 5) begins another. The test for
      // emptiness stands before back(), which needs a vertex.
      const bool joins =
          IsOnePath() || Paths().is_empty() || Paths().xy().back() == added.get_xy(0);
      EditPaths().add_segment(added.get_segment(0), !joins);
      return S_OK;
    });
  }

  HRESULT HasNonLinearSegments(VARIANT_BOOL* curved) override {
    return Answer(curved, Paths().has_non_linear_segments());
  }

 protected:
  using Implements::Implements;

  // The cast is not checked at run time, so a class may build on this one only if its kernel is a
  // Multi_path.
  const Multi_path& Paths() const { return static_cast<const Multi_path&>(Kernel()); }
  Multi_path& EditPaths() { return static_cast<Multi_path&>(EditKernel()); }

  HRESULT CloseAll() {
    return CallKernel([&] { EditPaths().close_all_paths(); });
  }

 private:
  // Goes by the geometry type, as the kernel's own type doesn't limit the number of paths.
  bool IsOnePath() const { return type_ == qeltGeometryPath || type_ == qeltGeometryRing; }

  bool CanHold(const Frondel::Geometry& geometry) const override {
    // An empty geometry has no path and is allowed. Polylines and polygons have no limit.
    return !IsOnePath() || static_cast<const Multi_path&>(geometry).get_path_count() <= 1;
  }
};

class PathObject final : public CurveOf<SegmentsObject, IPath> {
 public:
  PathObject() : CurveOf(qeltGeometryPath) {}
};

class RingObject final : public Implements<CurveOf<SegmentsObject, IRing>, IArea> {
 public:
  RingObject() : Implements(qeltGeometryRing) {}

  // The sign of the area decides, so a ring that is empty or encloses nothing is not exterior.
  HRESULT get_IsExterior(VARIANT_BOOL* exterior) override { return Answer(exterior, Area() > 0); }
  HRESULT Close() override { return CloseAll(); }

  HRESULT get_Area(double* area) override { return Answer(area, Area()); }
  HRESULT get_Centroid(IPoint** centroid) override {
    // The ring goes into a polygon first, so that the centroid is that of the area inside and not
    // of the line round it.
    Frondel::Polygon inside;
    inside.add(Read());
    return HandOutCentroid(inside, centroid);
  }

 private:
  // An empty ring has no path 0 to measure. The sign is kept, as get_IsExterior depends on it.
  double Area() const { return Read().is_empty() ? 0 : Read().calculate_ring_area_2D(0); }
};

/// A geometry of any number of paths.
class PartsObject : public Implements<SegmentsObject, IGeometryCollection, IGeneralize> {
 public:
  HRESULT get_GeometryCount(int32_t* count) override {
    return Answer(count, Paths().get_path_count());
  }

  HRESULT get_Geometry(int32_t index, IGeometry** part) override {
    RETURN_IF_FAILED(ClearOut(part));
    if (!IsWithin(index, 1, Paths().get_path_count())) return E_INVALIDARG;
    Frondel::Polyline alone;
    alone.add_path(Paths(), index);
    // The parts of a polygon are rings, and those of any other geometry are paths, though both
    // travel as a polyline.
    return HandOut(type_ == qeltGeometryPolygon ? qeltGeometryRing : qeltGeometryPath, alone, part);
  }

  HRESULT AddGeometry(IGeometry* part) override {
    return CallKernel([&] {
      // Copied before the edit and put back after it, so the added part can't change which of Z, M
      // and ID this geometry has.
      const Frondel::Vertex_description own = Paths().get_description();
      EditPaths().add(PathsOf(part));
      EditPaths().set_description(own);
    });
  }

  HRESULT RemoveGeometries(int32_t index, int32_t count) override {
    return RemoveParts(index, count);
  }

  HRESULT GeneralizeEx(double maxOffset, VARIANT_BOOL keepCurves) override {
    return CallKernel([&] { generalize(EditPaths(), maxOffset, keepCurves); });
  }

 protected:
  using Implements::Implements;
};

template <class Interface, class Paths>
class PolycurveOf : public CurveOf<PartsObject, Interface, Paths> {
 public:
  HRESULT Densify(double maxSegmentLength, double maxDeviation) final {
    // The kernel is edited in place. A template's base is not searched for plain names, hence the
    // this.
    return CallKernel([&] { densify(this->Edit(), maxSegmentLength, maxDeviation); });
  }

  HRESULT Generalize(double maxOffset) final {
    // The short form is the same work with curves not kept.
    return this->GeneralizeEx(maxOffset, VARIANT_FALSE);
  }

 protected:
  using CurveOf<PartsObject, Interface, Paths>::CurveOf;
};

class PolylineObject final
    : public Implements<PolycurveOf<IPolyline, Frondel::Polyline>, IVertexInterpolation,
                        IMeasuredCurve, IMeasureRange> {
 public:
  PolylineObject() : Implements(qeltGeometryPolyline) {}

  // For either bound, -1 stands for the end of the range on its side: with four paths, 1 and -1
  // cover paths 1 to 3.
  HRESULT InterpolateMissing(int32_t values, int32_t firstPath, int32_t lastPath) override {
    const int32_t first = firstPath == -1 ? 0 : firstPath;
    // Widened to 64 bits before 1 is added, as the largest int32_t would overflow. The end is
    // exclusive.
    const int64_t end = lastPath == -1 ? Read().get_path_count() : int64_t{lastPath} + 1;
    if (!IsWithin(first, end - first, Read().get_path_count())) return E_INVALIDARG;
    return CallKernel([&, &line = Edit()] {
      for (int32_t path = first; path < end; ++path) {
        // The values are bits, so one call can fill in Z, M or both.
        if (values & kZValues) interpolate_missing(line, path, line.edit_z());
        if (values & kMValues) interpolate_missing(line, path, line.edit_m());
      }
    });
  }

  HRESULT GetPointsAtM(double m, double offset, IGeometry** points) override {
    RETURN_IF_FAILED(ClearOut(points));
    // An empty line is answered with an empty geometry and not with null, and the kernel is not
    // asked.
    if (Read().is_empty()) return HandOut(Frondel::Multi_point(), points);
    return CallKernel([&] { return HandOut(points_at_measure(Read(), m, offset), points); });
  }

  HRESULT GetSubcurveBetweenMs(double fromM, double toM, IGeometry** stretches) override {
    RETURN_IF_FAILED(ClearOut(stretches));
    // As for points at a measure, an empty line gives an empty result of the usual type.
    if (Read().is_empty()) return HandOut(Frondel::Polyline(), stretches);
    return CallKernel([&] { return HandOut(cut_between_measures(Read(), fromM, toM), stretches); });
  }

  HRESULT get_MMin(double* m) override { return Answer(m, Read().get_m_range().min); }
  HRESULT get_MMax(double* m) override { return Answer(m, Read().get_m_range().max); }

  HRESULT GetDistancesAtM(VARIANT_BOOL asRatio, double m, VARIANT* distances) override {
    RETURN_IF_FAILED(ClearOut(distances));
    std::vector<double> found;
    // An empty line has no positions, so the answer is an array without elements.
    if (!Read().is_empty()) {
      RETURN_IF_FAILED(CallKernel([&] { found = positions_at_measure(Read(), m); }));
    }
    if (asRatio) {
      const double length = Read().calculate_length_2D();
      // Distance 50 on a line of length 200 becomes 0.25. A line without length gives 0 for each
      // position, as dividing would not yield a usable number.
      for (double& distance : found) distance = length > 0 ? distance / length : 0;
    }
    return Answer(distances, Variant::Array(found));
  }
};

class PolygonObject final : public Implements<PolycurveOf<IPolygon, Frondel::Polygon>, IArea> {
 public:
  PolygonObject() : Implements(qeltGeometryPolygon) {}

  HRESULT Close() override { return CloseAll(); }

  HRESULT SetRectangle(IEnvelope* envelope) override {
    const auto* box = dynamic_cast<const Frondel::Envelope*>(KernelOf(envelope));
    // The argument is checked before anything is emptied, so a refused call leaves the polygon as
    // it was.
    if (!box) return envelope ? E_INVALIDARG : E_POINTER;
    Edit().set_empty();
    Edit().add_envelope(*box);
    return S_OK;
  }

  HRESULT get_ConnectedComponentBag(IGeometryBag** components) override {
    RETURN_IF_FAILED(ClearOut(components));
    IGeometryPtr bag;
    // The bag gets this polygon's spatial reference, since the areas put into it are in its
    // coordinates.
    RETURN_IF_FAILED(CreateGeometry(qeltGeometryBag, reference_, &bag));
    return CallKernel([&] {
      for (const auto& area :
           Frondel::Operator_multi_part_to_single_part::local()->execute(Read())) {
        IGeometryPtr component;
        // A failure on any component leaves the lambda with that result; the output was cleared
        // above and is filled only once the bag is complete.
        RETURN_IF_FAILED(HandOut(*area, &component));
        RETURN_IF_FAILED(IGeometryCollectionPtr(bag)->AddGeometry(component));
      }
      return Answer(components, bag);
    });
  }

  HRESULT get_Area(double* area) override { return Answer(area, Read().calculate_area_2D()); }
  HRESULT get_Centroid(IPoint** centroid) override { return HandOutCentroid(Read(), centroid); }
};

// Only these four concrete classes can be created by class id; the classes they build on are not
// registered.
const auto kPathRegistered = RegisterClass<PathObject>(kPathClass);
const auto kRingRegistered = RegisterClass<RingObject>(kRingClass);
const auto kPolylineRegistered = RegisterClass<PolylineObject>(kPolylineClass);
const auto kPolygonRegistered = RegisterClass<PolygonObject>(kPolygonClass);

}  // namespace
}  // namespace morvath
