/*
 * Builds multipatches, the loose triangle patches that can go into them, and the vectors that give
 * a plane its directions. One table of patch kinds serves both ways: a patch that is read is
 * looked up by its kernel type, and a part that is added by its geometry type. The outline on a
 * plane is made from a flattened copy of the vertices and kept with its plane until either the
 * plane differs or the derived state is dropped. The helpers for vectors and planes report bad
 * input by throwing, so they are used inside CallKernel.
 */
#include <algorithm>
#include <optional>
#include <utility>

#include "morvath/components/geometry/geometry_settings.h"
#include "morvath/components/geometry/shapes/vertex_object.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/frondel/topology/overlay.h"

namespace morvath {
namespace {

using Frondel::Patch_type;
using PatchKind = std::pair<qeltGeometryType, Patch_type>;

/// The patches that are not listed are rings too.
constexpr PatchKind kPatchKinds[] = {
    {qeltGeometryTriangleStrip, Patch_type::triangle_strip},
    {qeltGeometryTriangleFan, Patch_type::triangle_fan},
    {qeltGeometryTriangles, Patch_type::triangles},
    {qeltGeometryRing, Patch_type::outer_ring},
};

struct Vector {
  double x = 0;
  double y = 0;
  double z = 0;

  // Compares exactly, without a tolerance, and a NaN component makes a vector unequal even to
  // itself.
  bool operator==(const Vector&) const = default;
  double Dot(const Vector& other) const { return x * other.x + y * other.y + z * other.z; }
  // The right-handed product: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and the reverse order
  // flips the sign.
  Vector Cross(const Vector& other) const {
    return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
  }
  /// Throws for a vector without a direction.
  Vector Unit() const {
    const double size = std::sqrt(Dot(*this));
    // One test turns away zero, subnormal, infinite and NaN lengths. The squares count too: a
    // component of 1e-200 underflows to length 0, and one of 1e200 overflows to infinity.
    if (!std::isnormal(size)) throw ResultException(E_INVALIDARG);
    return {x / size, y / size, z / size};
  }
};

class Vector3DObject final : public Implements<IVector3D> {
 public:
  // Stops at the first output that fails, so the later ones are then left unwritten.
  HRESULT QueryComponents(double* x, double* y, double* z) override {
    RETURN_IF_FAILED(Answer(x, vector_.x));
    RETURN_IF_FAILED(Answer(y, vector_.y));
    return Answer(z, vector_.z);
  }

  HRESULT SetComponents(double x, double y, double z) override {
    vector_ = {x, y, z};
    return S_OK;
  }

 private:
  Vector vector_;
};

Vector ComponentsOf(IVector3D* object) {
  Vector vector;
  ThrowIfFailed(object ? object->QueryComponents(&vector.x, &vector.y, &vector.z) : E_POINTER);
  return vector;
}

/// A missing Z counts as 0.
Vector PlaceOf(const Frondel::Vertex& vertex) {
  return {vertex.xy.x, vertex.xy.y, std::isnan(vertex.z) ? 0 : vertex.z};
}

struct Plane {
  Vector origin;
  Vector xAxis;
  Vector yAxis;

  bool operator==(const Plane&) const = default;

  static Plane Of(IPoint* origin, IVector3D* xAxis, IVector3D* normal) {
    // Only the normal's direction is kept exactly. The given x axis may lean out of the plane and
    // is straightened: normal (0, 0, 2) and x axis (1, 0, 1) give up (0, 0, 1), y axis (0, 1, 0)
    // and x axis (1, 0, 0). An x axis parallel to the normal has a zero cross product, for which
    // Unit throws.
    const Vector up = ComponentsOf(normal).Unit();
    const Vector yAxis = up.Cross(ComponentsOf(xAxis)).Unit();
    // Both factors are perpendicular unit vectors, so this product needs no Unit of its own.
    return {PlaceOf(VertexOf(origin)), yAxis.Cross(up), yAxis};
  }

  // Gives coordinates in the plane's own axes, with the origin at (0, 0). The distance along the
  // normal is lost.
  Frondel::Point_2D Shadow(const Vector& place) const {
    const Vector way{place.x - origin.x, place.y - origin.y, place.z - origin.z};
    return {way.Dot(xAxis), way.Dot(yAxis)};
  }
};

/// A triangle strip, a triangle fan or separate triangles.
template <qeltGeometryType kType>
class PatchObject final : public GeometryOf<VertexObject, IGeometry, Frondel::Multi_point> {
 public:
  PatchObject() : GeometryOf(kType) { put_ZAware(VARIANT_TRUE); }

  // The kernel is a bare set of points, but what the corners span is a surface.
  HRESULT get_Dimension(int32_t* dimension) override { return Answer(dimension, 2); }
};

class MultiPatchObject final
    : public Implements<GeometryOf<VertexObject, IMultiPatch, Frondel::Multi_patch>,
                        IGeometryCollection, IPlanarOutline, IArea> {
 public:
  MultiPatchObject() : Implements(qeltGeometryMultiPatch) {}

  HRESULT get_GeometryCount(int32_t* count) override {
    return Answer(count, Read().get_path_count());
  }

  HRESULT get_Geometry(int32_t index, IGeometry** part) override {
    RETURN_IF_FAILED(ClearOut(part));
    if (!IsWithin(index, 1, Read().get_path_count())) return E_INVALIDARG;
    // A patch type that is not in the table comes out as a ring, and adding that ring back stores
    // it as outer_ring.
    const auto* kind =
        std::ranges::find(kPatchKinds, Read().get_patch_type(index), &PatchKind::second);
    const qeltGeometryType type = kind == std::end(kPatchKinds) ? qeltGeometryRing : kind->first;

    Frondel::Polyline ring;
    Frondel::Multi_point corners;
    // Triangle patches are kept as points and rings as a polyline. The cast gives both branches
    // one base type, so the copying below is shared.
    auto& patch =
        type == qeltGeometryRing ? static_cast<Frondel::Multi_vertex_geometry&>(ring) : corners;
    patch.set_description(Read().get_description());
    for (int32_t i = Read().get_path_start(index); i < Read().get_path_end(index); ++i) {
      patch.add_vertex(Read().get_vertex(i));
    }
    // The type goes along because a Multi_point alone can't tell a strip from a fan or from
    // triangles.
    return HandOut(type, patch, part);
  }

  HRESULT AddGeometry(IGeometry* part) override {
    if (!part) return E_POINTER;
    qeltGeometryType type = qeltGeometryNull;
    RETURN_IF_FAILED(part->get_GeometryType(&type));
    const auto* kind = std::ranges::find(kPatchKinds, type, &PatchKind::first);
    const auto* vertices = dynamic_cast<const Frondel::Multi_vertex_geometry*>(KernelOf(part));
    // The table also keeps out a multipatch, so one can't be added to itself or to another.
    if (kind == std::end(kPatchKinds) || !vertices) return E_INVALIDARG;
    return CallKernel([&] { Edit().add_patch(kind->second, *vertices); });
  }

  HRESULT RemoveGeometries(int32_t index, int32_t count) override {
    return RemoveParts(index, count);
  }

  // The kept outline is matched by plane alone, so after a change of useEnvelopeAsFootprint it
  // must be dropped here for the new setting to show.
  HRESULT InvalidateFootprint() override {
    outline_.reset();
    return S_OK;
  }

  HRESULT GetOutline(IPoint* origin, IVector3D* xAxis, IVector3D* normal,
                     IGeometry** outline) override {
    RETURN_IF_FAILED(ClearOut(outline));
    return CallKernel([&] {
      const Plane plane = Plane::Of(origin, xAxis, normal);
      // Planes are compared exactly, so the slightest change of origin or axis works the outline
      // out anew.
      if (!outline_ || outline_->first != plane) outline_.emplace(plane, OutlineOn(plane));
      return HandOut(outline_->second, outline);
    });
  }

  HRESULT get_Area(double* area) override {
    // Measures the footprint in XY, not the sloping surface, and neither reads nor fills the kept
    // outline.
    return AnswerFromKernel(area, [&] { return footprint(Read()).calculate_area_2D(); });
  }
  HRESULT get_Centroid(IPoint** centroid) override { return HandOutCentroid(Read(), centroid); }

 private:
  void ForgetDerived() override {
    GeometryObject::ForgetDerived();
    outline_.reset();
  }

  Frondel::Polygon OutlineOn(const Plane& plane) const {
    // Works on a copy, as flattening overwrites the XY of each vertex. A vertex is read before its
    // own XY is replaced, so no result feeds into another.
    Frondel::Multi_patch flat = Read();
    for (int32_t i = 0; i < flat.get_point_count(); ++i) {
      flat.edit_xy()[i] = plane.Shadow(PlaceOf(flat.get_vertex(i)));
    }
    if (!GeometrySettings::OfThisThread().useEnvelopeAsFootprint) return footprint(flat);
    Frondel::Polygon rectangle;
    // The rectangle lies along the plane's axes, not along those of the original coordinates.
    rectangle.add_envelope(Frondel::Envelope(flat.get_extent()));
    return rectangle;
  }

  // The last outline with the plane it was made for; empty until GetOutline is called and after
  // every reset.
  std::optional<std::pair<Plane, Frondel::Polygon>> outline_;
};

const auto kVectorRegistered = RegisterClass<Vector3DObject>(kVector3DClass);
const auto kStripRegistered =
    RegisterClass<PatchObject<qeltGeometryTriangleStrip>>(kTriangleStripClass);
const auto kFanRegistered = RegisterClass<PatchObject<qeltGeometryTriangleFan>>(kTriangleFanClass);
const auto kTrianglesRegistered =
    RegisterClass<PatchObject<qeltGeometryTriangles>>(kTrianglesClass);
const auto kMultiPatchRegistered = RegisterClass<MultiPatchObject>(kMultiPatchClass);

}  // namespace
}  // namespace morvath
