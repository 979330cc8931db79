/*
 * Supplies the curve operations that geometries made of paths have in common. `CurveOf` looks at
 * its paths through `Read`, changes them through `Edit`, and leaves the details to the functions
 * in `curves`. Positions arrive as distances or as ratios of the whole length, and `DistanceOf`
 * turns both into distances before the kernel gets them.
 */
#pragma once

#include "morvath/components/geometry/shapes/geometry_object.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/frondel/algorithms/positions.h"
#include "morvath/platform/frondel/multi_path.h"

namespace morvath {

// What `CurveOf` does with its paths. These throw.
namespace curves {

// With several paths, `kFrom` stands for the start of the first and `kTo` for the end of the last.
enum class End { kFrom, kTo };

Frondel::Point EndOf(const Frondel::Multi_path& paths, End end);
/// The two ends of a closed ring of a polygon move together.
void MoveEnd(Frondel::Multi_path& paths, End end, IPoint* point);
bool AreClosed(const Frondel::Multi_path& paths);
/// The distance along the paths that a position stands for.
double DistanceOf(const Frondel::Multi_path& paths, double position, bool asRatio);
/// Gives a point object a vertex of the paths, their awareness and a reference.
void WriteVertex(const Frondel::Multi_path& paths, const Frondel::Vertex& vertex,
                 ISpatialReference* reference, IPoint* point);

}  // namespace curves

/// A geometry whose own interface extends `ICurve`.
template <class Base, class Interface, class Paths = Frondel::Polyline>
class CurveOf : public GeometryOf<Base, Interface, Paths> {
 public:
  // Measured in the plane. Ratios are taken of this same length, so a ratio of 1 is the end of the
  // curve.
  HRESULT get_Length(double* length) final { return Answer(length, Read().calculate_length_2D()); }

  HRESULT get_FromPoint(IPoint** point) final {
    // `EndOf` needs no `curves::` in front, because its `End` argument brings that namespace into
    // the lookup.
    return this->HandOut(EndOf(Read(), curves::End::kFrom), point);
  }
  HRESULT put_FromPoint(IPoint* point) final {
    return CallKernel([&] { MoveEnd(Edit(), curves::End::kFrom, point); });
  }
  HRESULT get_ToPoint(IPoint** point) final {
    return this->HandOut(EndOf(Read(), curves::End::kTo), point);
  }
  HRESULT put_ToPoint(IPoint* point) final {
    return CallKernel([&] { MoveEnd(Edit(), curves::End::kTo, point); });
  }

  HRESULT get_IsClosed(VARIANT_BOOL* closed) final {
    return Answer(closed, curves::AreClosed(Read()));
  }
  HRESULT ReverseOrientation() final {
    return CallKernel([&] { Edit().reverse(); });
  }

  HRESULT QueryPoint(qeltSegmentExtension extension, double position, VARIANT_BOOL asRatio,
                     IPoint* point) final {
    return CallKernel([&] {
      // The extension is a set of bits, one for each end, so going beyond the start and beyond the
      // end are allowed separately.
      const Frondel::Vertex vertex =
          vertex_at_position(Read(), curves::DistanceOf(Read(), position, asRatio),
                             extension & qeltExtendAtStart, extension & qeltExtendAtEnd);
      curves::WriteVertex(Read(), vertex, this->reference_, point);
    });
  }

  HRESULT QueryPointAndDistance(IPoint* point, VARIANT_BOOL asRatio, IPoint* nearest,
                                double* position, double* distance,
                                VARIANT_BOOL* onRightSide) final {
    return CallKernel([&] {
      const Frondel::Nearest_place place = find_nearest_place(Read(), VertexOf(point).xy);
      // The whole as a position: the length for ratios, plain 1 for distances. Dividing by it
      // serves both cases: on a length of 80, a place at 20 is answered as 0.25 or as 20. Curves
      // without length answer a ratio of 0 instead of dividing by zero.
      const double whole = curves::DistanceOf(Read(), 1, asRatio);
      // `nearest` may be null. It may also be the same object as `point`, which has been read by
      // now.
      if (nearest) curves::WriteVertex(Read(), place.vertex, this->reference_, nearest);
      Answer(position, whole > 0 ? place.position / whole : 0);
      Answer(distance, place.distance);
      Answer(onRightSide, place.is_on_right);
    });
  }

  HRESULT GetSubcurve(double from, double to, VARIANT_BOOL asRatio, ICurve** stretch) final {
    RETURN_IF_FAILED(ClearOut(stretch));
    return CallKernel([&] {
      // Each bound is converted by itself: on a length of 80, the ratios 0.25 and 0.75 cut out the
      // stretch from 20 to 60.
      return this->HandOut(cut_between_positions(Read(), curves::DistanceOf(Read(), from, asRatio),
                                                 curves::DistanceOf(Read(), to, asRatio)),
                           stretch);
    });
  }

 protected:
  using GeometryOf<Base, Interface, Paths>::GeometryOf;
  using GeometryOf<Base, Interface, Paths>::Edit;
  using GeometryOf<Base, Interface, Paths>::Read;
};

}  // namespace morvath
