// The relational, topological and geodesic operators of a geometry.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "morvath/components/geometry/shapes/geometry_object.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/projection/geodesic.h"
#include "morvath/platform/frondel/projection/projector.h"
#include "morvath/platform/frondel/topology/overlay.h"
#include "morvath/platform/frondel/topology/simplify.h"

namespace morvath {
namespace {

using Frondel::Coordinate_system;

struct RelationDescription {
  std::string pattern;
  bool isSwapped = false;  ///< the other geometry comes first
};

/// What is not of the `RELATE` form is taken for a bare pattern, which the kernel then judges.
RelationDescription ParseRelation(TextView description) {
  // Case, white space and the kind of quote don't matter: relate(g2, g1, "T*F**F***") becomes
  // RELATE(G2,G1,'T*F**F***'), which gives the pattern T*F**F*** with isSwapped set.
  std::string text = ToUtf8(ToUpper(description));
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  std::ranges::replace(text, '"', '\'');
  for (const bool isSwapped : {false, true}) {
    const std::string_view head = isSwapped ? "RELATE(G2,G1,'" : "RELATE(G1,G2,'";
    // The size test keeps the two ends from sharing a quote: RELATE(G1,G2,') has 15 characters and
    // passes the other two tests, but the length below would be 15 - 14 - 2, which wraps round.
    if (text.starts_with(head) && text.ends_with("')") && text.size() >= head.size() + 2) {
      return {text.substr(head.size(), text.size() - head.size() - 2), isSwapped};
    }
  }
  return {text};
}

/// The pattern with the roles of the two geometries exchanged.
std::string Transposed(std::string pattern) {
  // Nine characters are the cells of a 3 by 3 matrix, row by row, so exchanging the geometries
  // mirrors it at the diagonal: T*F**F*** becomes T*****FF*. A pattern of another length goes on
  // unchanged for the kernel to judge.
  if (pattern.size() != 9) return pattern;
  for (const auto& [a, b] : {std::pair(1, 3), {2, 6}, {5, 7}}) std::swap(pattern[a], pattern[b]);
  return pattern;
}

bool IsEnvelope(const Frondel::Geometry& geometry) {
  return geometry.get_geometry_type() == Frondel::Geometry_type::envelope;
}

// Geodesic measures can't be taken in an unknown coordinate system, so a missing one is an error
// here, while the relational tests go on without it.
const Frondel::Coordinate_system_ptr& KnownSystemOf(const Frondel::Spatial_reference* reference) {
  if (!reference || !reference->horizontal) throw ResultException(kErrorNoSpatialReference);
  return reference->horizontal;
}

}  // namespace

/// The other geometry of an operation, in the subject's coordinate system. Throws when there is
/// none to be had.
class GeometryObject::Operand {
 public:
  // The operand holds on to the other object because geometry_ points into it, unless a projected
  // clone takes its place. Geometries that share one reference object skip Reconcile.
  Operand(const GeometryObject& subject, IGeometry* other)
      : other_(other), geometry_(KernelOf(other)), reference_(KernelOf(subject.reference_)) {
    if (!geometry_) throw ResultException(other ? E_INVALIDARG : E_POINTER);
    ISpatialReferencePtr own;
    ThrowIfFailed(other->get_SpatialReference(&own));
    if (own != subject.reference_) Reconcile(KernelOf(own));
  }

  const Frondel::Geometry& operator*() const { return *geometry_; }
  /// The one that holds for the operation.
  const Frondel::Spatial_reference* Reference() const { return reference_; }

 private:
  void Reconcile(const Frondel::Spatial_reference* own) {
    // A subject without a reference borrows the other's. When either side has no horizontal
    // system, the coordinates are compared as they stand. The test of own has to come first: only
    // when it isn't null is reference_ sure to be set by now.
    if (!reference_) reference_ = own;
    if (!own || !own->horizontal || !reference_->horizontal ||
        Coordinate_system::same(own->horizontal, reference_->horizontal)) {
      return;
    }
    // The other geometry belongs to the caller and must not change, so a clone is projected.
    projected_ = geometry_->clone();
    Frondel::Projector(own->horizontal, reference_->horizontal).project(*projected_);
    geometry_ = projected_.get();
  }

  IGeometryPtr other_;
  const Frondel::Geometry* geometry_;
  const Frondel::Spatial_reference* reference_;
  Frondel::Smart_ptr<Frondel::Geometry> projected_;
};

// Keeps one prepared geometry, for one tolerance, until ForgetDerived drops it. An operation with
// another tolerance replaces it, so calls that alternate between two tolerances prepare anew each
// time.
Frondel::Prepared_geometry& GeometryObject::Prepared(const Frondel::Spatial_reference* reference) {
  const double tolerance = xy_tolerance_of(reference);
  if (!prepared_ || prepared_->tolerance() != tolerance) {
    prepared_ = std::make_unique<Frondel::Prepared_geometry>(Kernel(), tolerance);
  }
  return *prepared_;
}

// Calling this is optional, since the tests prepare for themselves. It saves them work when they
// come to the tolerance of this geometry's own reference.
HRESULT GeometryObject::Prepare() {
  return CallKernel([&] { Prepared(KernelOf(reference_)); });
}

HRESULT GeometryObject::Test(Frondel::Relation relation, IGeometry* other, VARIANT_BOOL* holds) {
  return AnswerFromKernel(holds, [&] {
    const Operand operand(*this, other);
    // Two boxes are told apart by their extents, without preparing anything. One is grown by the
    // tolerance, so with a tolerance of 0.5 a gap of 0.3 doesn't make them disjoint.
    if (relation == Frondel::Relation::disjoint && IsEnvelope(Kernel()) && IsEnvelope(*operand)) {
      const double tolerance = xy_tolerance_of(operand.Reference());
      return !Kernel().get_extent().inflated(tolerance).intersects((*operand).get_extent());
    }
    return Prepared(operand.Reference()).test(relation, *operand);
  });
}

HRESULT GeometryObject::Equals(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::equals, other, holds);
}

HRESULT GeometryObject::Touches(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::touches, other, holds);
}

HRESULT GeometryObject::Contains(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::contains, other, holds);
}

HRESULT GeometryObject::Within(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::within, other, holds);
}

HRESULT GeometryObject::Disjoint(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::disjoint, other, holds);
}

HRESULT GeometryObject::Crosses(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::crosses, other, holds);
}

HRESULT GeometryObject::Overlaps(IGeometry* other, VARIANT_BOOL* holds) {
  return Test(Frondel::Relation::overlaps, other, holds);
}

HRESULT GeometryObject::Relation(IGeometry* other, TextView description, VARIANT_BOOL* holds) {
  return AnswerFromKernel(holds, [&] {
    const Operand operand(*this, other);
    const auto [pattern, isSwapped] = ParseRelation(description);
    // The prepared geometry is this one and always comes first, so for the other order the pattern
    // is transposed instead.
    return Prepared(operand.Reference())
        .relate(*operand, isSwapped ? Transposed(pattern) : pattern);
  });
}

HRESULT GeometryObject::ReturnDistance(IGeometry* other, double* distance) {
  return AnswerFromKernel(distance, [&] {
    // The temporary operand lives to the end of the full expression, so a projected clone in it
    // outlasts the call.
    return Frondel::Operator_distance::local()->execute(Kernel(), *Operand(*this, other));
  });
}

template <class Make>
HRESULT GeometryObject::HandOutMade(IGeometry** result, Make make) const {
  // The result is cleared before make runs, so a failure leaves null in it. What make returns
  // lives until HandOut has wrapped it in a new geometry with this one's reference.
  RETURN_IF_FAILED(ClearOut(result));
  return CallKernel([&] { return HandOut(*make(), result); });
}

HRESULT GeometryObject::Intersect(IGeometry* other, qeltGeometryDimension dimension,
                                  IGeometry** result) {
  return HandOutMade(result, [&] {
    const Operand operand(*this, other);
    const auto results = Frondel::Operator_intersection::local()->execute(
        Kernel(), *operand, operand.Reference(), dimension);
    // There is room for one geometry only, so a dimension that yields none or several is refused.
    if (results.size() != 1) throw ResultException(E_INVALIDARG);
    return results.front();
  });
}

HRESULT GeometryObject::Union(IGeometry* other, IGeometry** result) {
  return HandOutMade(result, [&] {
    const Operand operand(*this, other);
    return Frondel::Operator_union::local()->execute(Kernel(), *operand, operand.Reference());
  });
}

HRESULT GeometryObject::Difference(IGeometry* other, IGeometry** result) {
  return HandOutMade(result, [&] {
    const Operand operand(*this, other);
    return Frondel::Operator_difference::local()->execute(Kernel(), *operand, operand.Reference());
  });
}

HRESULT GeometryObject::Cut(IPolyline* cutter, IGeometry** left, IGeometry** right) {
  RETURN_IF_FAILED(ClearOut(left));
  RETURN_IF_FAILED(ClearOut(right));
  return CallKernel([&]() -> HRESULT {
    const Operand operand(*this, cutter);
    const auto sides =
        Frondel::Operator_cut::local()->execute(Kernel(), *operand, operand.Reference());
    if (!sides.left) return E_INVALIDARG;
    // Both sides are wrapped before either is handed out. If the second fails, the first is
    // released and the caller is left with two nulls.
    IGeometryPtr leftSide;
    IGeometryPtr rightSide;
    RETURN_IF_FAILED(HandOut(*sides.left, &leftSide));
    RETURN_IF_FAILED(HandOut(*sides.right, &rightSide));
    *left = leftSide.Detach();
    *right = rightSide.Detach();
    return S_OK;
  });
}

HRESULT GeometryObject::Buffer(double distance, IGeometry** result) {
  return HandOutMade(
      result, [&] { return Frondel::Operator_buffer::local()->execute(Kernel(), distance); });
}

HRESULT GeometryObject::get_Boundary(IGeometry** result) {
  return HandOutMade(result,
                     [&] { return Frondel::Operator_boundary::local()->execute(Kernel()); });
}

HRESULT GeometryObject::ConstructUnion(IEnumGeometry* geometries) {
  if (!geometries) return E_POINTER;
  RETURN_IF_FAILED(geometries->Reset());
  return CallKernel([&] {
    // The members point at geometries that the operands keep alive, so the operands have to
    // outlast the union. A deque leaves its elements in place as it grows.
    std::deque<Operand> operands;
    std::vector<const Frondel::Geometry*> members;
    for (IGeometryPtr member; ThrowIfFailed(geometries->Next(&member)), member;) {
      members.push_back(&*operands.emplace_back(*this, member));
    }
    if (members.empty()) {
      // A union of nothing empties the geometry and succeeds.
      EditKernel().set_empty();
      return S_OK;
    }
    // The union is finished before the old vertices go, so this geometry may itself be among the
    // members. A union of another type than this geometry's is refused by AssignKernel.
    return AssignKernel(
        *Frondel::Operator_union::local()->execute(members, operands[0].Reference()));
  });
}

HRESULT GeometryObject::get_IsSimple(VARIANT_BOOL* simple) {
  return AnswerFromKernel(simple, [&] {
    return Frondel::Operator_simplify::local()->is_simple_as_feature(Kernel(),
                                                                     KernelOf(reference_));
  });
}

HRESULT GeometryObject::Simplify() {
  return CallKernel([&] {
    // Going through AssignKernel drops the prepared geometry. A result of another type, or one
    // that CanHold turns down, fails and leaves the vertices as they were.
    return AssignKernel(
        *Frondel::Operator_simplify::local()->execute(Kernel(), KernelOf(reference_)));
  });
}

HRESULT GeometryObject::get_GeodesicLength(double* meters) {
  return AnswerFromKernel(
      meters, [&] { return geodesic_length(Kernel(), KnownSystemOf(KernelOf(reference_))); });
}

HRESULT GeometryObject::get_GeodesicArea(double* squareMeters) {
  return AnswerFromKernel(
      squareMeters, [&] { return geodesic_area(Kernel(), KnownSystemOf(KernelOf(reference_))); });
}

HRESULT GeometryObject::GeodesicDistance(IGeometry* other, double* meters) {
  return AnswerFromKernel(meters, [&] {
    const Operand operand(*this, other);
    // Here the other geometry's system serves when this one has no reference; length, area and
    // buffer insist on this geometry's own.
    return geodesic_distance(Kernel(), *operand, KnownSystemOf(operand.Reference()));
  });
}

HRESULT GeometryObject::GeodesicBuffer(double meters, IGeometry** result) {
  return HandOutMade(result, [&] {
    return geodesic_buffer(Kernel(), meters, KnownSystemOf(KernelOf(reference_)));
  });
}

}  // namespace morvath
