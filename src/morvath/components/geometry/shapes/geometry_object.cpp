/*
 * Implements what a geometry does whatever its kind: replacing its vertices, switching z, m and
 * id, handing out envelopes and centroids, projecting and transforming. Affine moves end in Apply,
 * which, like ProjectInto, edits through Change; other mappings work on a clone that AssignKernel
 * then copies in. Changes reach the vertices through EditKernel, so the prepared geometry is
 * dropped with them. Helpers such as VertexOf and Change throw, so they have to run inside
 * CallKernel.
 */
#include "morvath/components/geometry/shapes/geometry_object.h"

#include <vector>

#include "morvath/components/geometry/geometry_settings.h"
#include "morvath/components/geometry/references/transformations.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "morvath/platform/frondel/projection/projector.h"
#include "morvath/platform/frondel/topology/simplify.h"

namespace morvath {
namespace {

using Frondel::Coordinate_system;
using Frondel::Transformation_2D;
using Frondel::Vertex_description;

bool ConvertsZ(const Frondel::Spatial_reference& from, ISpatialReference& target) {
  const Frondel::Spatial_reference& to = *KernelOf(&target);
  if (!from.vertical || !to.vertical || !GeometrySettings::OfThisThread().transformZsInProject) {
    return false;
  }
  // Stays true for a target that lacks the extensions interface, so such a reference does convert
  // heights. Only the target is asked, not the source.
  VARIANT_BOOL applies = VARIANT_TRUE;
  if (const ISpatialReferenceExtensionsPtr extensions{&target}) {
    extensions->get_ApplyVerticalProjection(&applies);
  }
  return applies && !Coordinate_system::same(from.vertical, to.vertical);
}

void MapPoints(std::span<Frondel::Point_2D> points, qeltTransformDirection direction,
               ITransformation& transformation) {
  ThrowIfFailed(WithPointsAs<WKSPoint>(points, [&](std::span<WKSPoint> copies) {
    return transformation.TransformPoints(direction, copies);
  }));
}

/// Any mapping at all, vertex by vertex.
void MapVertices(Frondel::Geometry& geometry, qeltTransformDirection direction,
                 ITransformation& transformation) {
  if (auto* point = dynamic_cast<Frondel::Point*>(&geometry)) {
    MapPoints({&point->vertex().xy, 1}, direction, transformation);
  } else if (auto* envelope = dynamic_cast<Frondel::Envelope*>(&geometry)) {
    // An envelope has to stay parallel to the axes, so it becomes the box around its mapped
    // corners: corners sent to (1,0), (0,11), (10,12) and (12,1) give the extent 0, 0, 12, 12.
    Frondel::Polygon corners;
    corners.add_envelope(*envelope);
    MapPoints(corners.edit_xy(), direction, transformation);
    envelope->set_extent(corners.get_extent());
  } else {
    // Only vertices go through the transformation, so a path gets more of them first, to let the
    // stretches between them follow the mapping.
    if (auto* paths = dynamic_cast<Frondel::Multi_path*>(&geometry)) Frondel::densify(*paths);
    MapPoints(static_cast<Frondel::Multi_vertex_geometry&>(geometry).edit_xy(), direction,
              transformation);
  }
}

}  // namespace

const Frondel::Vertex& VertexOf(IPoint* point) {
  const auto* kernel = dynamic_cast<const Frondel::Point*>(KernelOf(point));
  if (!kernel || kernel->is_empty()) throw ResultException(point ? E_INVALIDARG : E_POINTER);
  return kernel->vertex();
}

template <class Action>
void GeometryObject::Change(Action change) {
  // An unconstrained kind is edited in place, which saves a clone. A constrained one is changed on
  // a clone that AssignKernel may refuse through CanHold, so the object keeps its old vertices
  // when this throws.
  if (!IsConstrained()) return change(EditKernel());
  const auto changed = Kernel().clone();
  change(*changed);
  ThrowIfFailed(AssignKernel(*changed));
}

HRESULT GeometryObject::GetCLSID(GUID* classId) {
  return Answer(classId, *ClassOfGeometryType(type_));
}

HRESULT GeometryObject::AssignKernel(const Frondel::Geometry& geometry) {
  // Both tests come before EditKernel, so a refused geometry leaves the object and its prepared
  // geometry alone. The type has to match exactly; nothing is converted.
  if (geometry.get_geometry_type() != Kernel().get_geometry_type() || !CanHold(geometry)) {
    return E_INVALIDARG;
  }
  return CallKernel([&] { geometry.copy_to(EditKernel()); });
}

HRESULT GeometryObject::SetAware(bool Vertex_description::*value, VARIANT_BOOL aware) {
  Vertex_description description = Kernel().get_description();
  description.*value = aware;
  // EditKernel forgets the prepared geometry, so setting a flag to the value it already has must
  // not reach it.
  if (description != Kernel().get_description()) EditKernel().set_description(description);
  return S_OK;
}

HRESULT GeometryObject::get_ZAware(VARIANT_BOOL* aware) {
  return Answer(aware, Kernel().get_description().has_z);
}

HRESULT GeometryObject::put_ZAware(VARIANT_BOOL aware) {
  return SetAware(&Vertex_description::has_z, aware);
}

HRESULT GeometryObject::get_ZSimple(VARIANT_BOOL* simple) {
  return Answer(simple, Kernel().get_description().has_z && !Frondel::lacks_z(Kernel()));
}

HRESULT GeometryObject::get_MAware(VARIANT_BOOL* aware) {
  return Answer(aware, Kernel().get_description().has_m);
}

HRESULT GeometryObject::put_MAware(VARIANT_BOOL aware) {
  return SetAware(&Vertex_description::has_m, aware);
}

HRESULT GeometryObject::get_PointIDAware(VARIANT_BOOL* aware) {
  return Answer(aware, Kernel().get_description().has_id);
}

HRESULT GeometryObject::put_PointIDAware(VARIANT_BOOL aware) {
  return SetAware(&Vertex_description::has_id, aware);
}

HRESULT GeometryObject::WriteEnvelopeInto(IEnvelope* envelope) const {
  const IKernelGeometryPtr target(envelope);
  if (!target) return envelope ? E_INVALIDARG : E_POINTER;
  Frondel::Envelope ranges;
  Kernel().query_envelope(ranges);
  RETURN_IF_FAILED(target->AssignKernel(ranges));
  return envelope->putref_SpatialReference(reference_);
}

HRESULT GeometryObject::HandOutEnvelope(IEnvelope** envelope) const {
  Frondel::Envelope ranges;
  Kernel().query_envelope(ranges);
  return HandOut(ranges, envelope);
}

HRESULT GeometryObject::HandOutCentroid(const Frondel::Geometry& kernel, IPoint** centroid) const {
  RETURN_IF_FAILED(ClearOut(centroid));
  return CallKernel(
      [&] { return HandOut(Frondel::Point({calculate_centroid_2D(kernel)}, {}), centroid); });
}

HRESULT GeometryObject::ProjectInto(ISpatialReference* target, qeltTransformDirection direction,
                                    IGeoTransformation* transformation) {
  if (target == reference_) return S_OK;
  const Frondel::Geographic_transformation* shift = KernelOf(transformation);
  if (transformation && !shift) return E_INVALIDARG;

  const Frondel::Spatial_reference* from = KernelOf(reference_);
  const Frondel::Spatial_reference* to = KernelOf(target);
  // Without a horizontal system on both sides no vertex moves, and the geometry just takes on the
  // new reference. That is set last, so a failed projection keeps the old one.
  if (from && to && from->horizontal && to->horizontal) {
    RETURN_IF_FAILED(CallKernel([&] {
      // Between equal horizontal systems a geographic transformation would still shift the points,
      // so it is dropped.
      if (Coordinate_system::same(from->horizontal, to->horizontal)) shift = nullptr;
      Frondel::Projector projector(from->horizontal, to->horizontal, shift,
                                   direction == qeltTransformReverse);
      if (ConvertsZ(*from, *target)) projector.set_vertical_systems(*from->vertical, *to->vertical);
      // The vertical systems are set before this test, so that a change of heights alone counts
      // too. Returning here spares the vertices and the prepared geometry, and the new reference
      // is still taken.
      if (projector.is_identity()) return;
      Change([&](Frondel::Geometry& geometry) { projector.project(geometry); });
    }));
  }
  reference_ = target;
  return S_OK;
}

HRESULT GeometryObject::Apply(const Transformation_2D& transformation) {
  const auto& [xAxis, yAxis, offset] = transformation;
  // A NaN or infinite term, as from Move(NaN, 0), is refused before any vertex is touched.
  if (!xAxis.is_finite() || !yAxis.is_finite() || !offset.is_finite()) return E_INVALIDARG;
  return CallKernel([&] {
    Change([&](Frondel::Geometry& geometry) { geometry.apply_transformation(transformation); });
  });
}

HRESULT GeometryObject::ApplyAbout(IPoint* origin, const Transformation_2D& transformation) {
  return CallKernel([&] { return Apply(transformation.about(VertexOf(origin).xy)); });
}

HRESULT GeometryObject::Move(double dx, double dy) {
  return Apply(Transformation_2D::shift({dx, dy}));
}

HRESULT GeometryObject::MoveVector(ILine* vector) {
  const auto* line = dynamic_cast<const Frondel::Polyline*>(KernelOf(vector));
  if (!line || line->is_empty()) return vector ? E_INVALIDARG : E_POINTER;
  // Only the ends count: a line from (1,1) to (4,5) moves the geometry by (3,4).
  return Apply(Transformation_2D::shift(line->xy().back() - line->xy().front()));
}

HRESULT GeometryObject::Rotate(IPoint* origin, double angle) {
  return ApplyAbout(origin, Transformation_2D::rotation(angle));
}

HRESULT GeometryObject::Scale(IPoint* origin, double sx, double sy) {
  return ApplyAbout(origin, Transformation_2D::scale(sx, sy));
}

HRESULT GeometryObject::Transform(qeltTransformDirection direction,
                                  ITransformation* transformation) {
  if (!transformation) return E_POINTER;
  return CallKernel([&] {
    if (const Transformation_2D* affine = AffineOf(transformation)) {
      // Apply knows no direction, so a reverse transformation is inverted first.
      return Apply(direction == qeltTransformReverse ? affine->inverse() : *affine);
    }
    // The mapping may fail part of the way, so it works on a clone, and the geometry changes only
    // once all vertices are through and CanHold agrees.
    const auto mapped = Kernel().clone();
    MapVertices(*mapped, direction, *transformation);
    return AssignKernel(*mapped);
  });
}

}  // namespace morvath
