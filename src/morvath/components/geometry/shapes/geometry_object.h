#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "morvath/components/geometry/copyable_object.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/topology/relations.h"

namespace morvath {

class XmlFormReader;
class XmlFormWriter;

/// A geometry of the kernel with a spatial reference, and all that does not depend on its kind. A
/// geometry class derives from it through `GeometryOf`.
class GeometryObject
    : public Implements<CopyableObject, IKernelGeometry, IRelationalOperator, IShapeBuffer, IZAware,
                        IMAware, IPointIDAware, IPrepareForRelations, IProximityOperator,
                        ITopologicalOperator, IGeodesicOperator, ITransform2D> {
 public:
  HRESULT GetCLSID(GUID* classId) override;
  HRESULT AssignKernel(const Frondel::Geometry& geometry) override;
  /// Only a point hands one out.
  Frondel::Point* PointToRefill(ISpatialReference*) override { return nullptr; }

  HRESULT get_ZAware(VARIANT_BOOL* aware) override;
  HRESULT put_ZAware(VARIANT_BOOL aware) override;
  HRESULT get_ZSimple(VARIANT_BOOL* simple) override;
  HRESULT get_MAware(VARIANT_BOOL* aware) override;
  HRESULT put_MAware(VARIANT_BOOL aware) override;
  HRESULT get_PointIDAware(VARIANT_BOOL* aware) override;
  HRESULT put_PointIDAware(VARIANT_BOOL aware) override;

  HRESULT Move(double dx, double dy) override;
  HRESULT MoveVector(ILine* vector) override;
  HRESULT Rotate(IPoint* origin, double angle) override;
  HRESULT Scale(IPoint* origin, double sx, double sy) override;
  HRESULT Transform(qeltTransformDirection direction, ITransformation* transformation) override;

  // In geometry_forms.cpp.
  HRESULT get_ShapeSize(int32_t flags, int32_t* size) override;
  HRESULT ExportToShape(int32_t flags, int32_t capacity, uint8_t* buffer,
                        int32_t* written) override;
  HRESULT ImportFromShape(int32_t flags, int32_t size, const uint8_t* bytes,
                          int32_t* read) override;
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clearDirty) override;
  HRESULT Serialize(IXMLSerializeData* data) override;
  HRESULT Deserialize(IXMLSerializeData* data) override;

  // In geometry_operators.cpp.
  HRESULT Equals(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Touches(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Contains(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Within(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Crosses(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Overlaps(IGeometry* other, VARIANT_BOOL* holds) override;
  HRESULT Relation(IGeometry* other, TextView description, VARIANT_BOOL* holds) override;
  HRESULT Prepare() override;
  HRESULT ReturnDistance(IGeometry* other, double* distance) override;
  HRESULT Intersect(IGeometry* other, qeltGeometryDimension dimension, IGeometry** result) override;
  HRESULT Union(IGeometry* other, IGeometry** result) override;
  HRESULT Difference(IGeometry* other, IGeometry** result) override;
  HRESULT Buffer(double distance, IGeometry** result) override;
  HRESULT get_Boundary(IGeometry** result) override;
  HRESULT Cut(IPolyline* cutter, IGeometry** left, IGeometry** right) override;
  HRESULT ConstructUnion(IEnumGeometry* geometries) override;
  HRESULT get_IsSimple(VARIANT_BOOL* simple) override;
  HRESULT Simplify() override;
  HRESULT get_GeodesicLength(double* meters) override;
  HRESULT get_GeodesicArea(double* squareMeters) override;
  HRESULT GeodesicDistance(IGeometry* other, double* meters) override;
  HRESULT GeodesicBuffer(double meters, IGeometry** result) override;

 protected:
  explicit GeometryObject(qeltGeometryType type) : type_(type) {}

  /// The one way to change the geometry: it forgets what was worked out from it.
  virtual Frondel::Geometry& EditKernel() = 0;
  virtual void ForgetDerived() { prepared_.reset(); }
  /// Whether the base keeps anything that it worked out from the geometry, for `ForgetDerived` to
  /// forget.
  bool HoldsDerived() const { return prepared_ != nullptr; }
  /// Whether a kernel geometry of the right type is also one that this kind can be.
  virtual bool CanHold(const Frondel::Geometry&) const { return true; }
  /// The same, for the kinds below, which may keep their own answer private.
  bool MayHold(const Frondel::Geometry& geometry) const { return CanHold(geometry); }
  /// Whether moving its vertices can make it something that it can't be.
  virtual bool IsConstrained() const { return false; }

  /// The children of the XML form that hold the geometry: its shape buffer, unless overridden.
  virtual void WriteShapeAsXml(XmlFormWriter& out) const;
  virtual void ReadShapeFromXml(XmlFormReader& in);

  HRESULT WriteEnvelopeInto(IEnvelope* envelope) const;
  HRESULT ProjectInto(ISpatialReference* target, qeltTransformDirection direction,
                      IGeoTransformation* transformation);

  /// Hands out a new geometry of a type in this one's spatial reference.
  template <class Interface>
  HRESULT HandOut(qeltGeometryType type, const Frondel::Geometry& kernel, Interface** out) const {
    RETURN_IF_FAILED(ClearOut(out));
    IGeometryPtr made;
    RETURN_IF_FAILED(WrapKernel(type, kernel, reference_, &made));
    return Answer(out, made);
  }
  /// The same, of the type that goes with the kernel's.
  template <class Interface>
  HRESULT HandOut(const Frondel::Geometry& kernel, Interface** out) const {
    return HandOut(FrondelConverter::ConvertGeometryType(kernel.get_geometry_type()), kernel, out);
  }
  HRESULT HandOutEnvelope(IEnvelope** envelope) const;
  HRESULT HandOutCentroid(const Frondel::Geometry& kernel, IPoint** centroid) const;

  const qeltGeometryType type_;
  ISpatialReferencePtr reference_;

 private:
  class Operand;

  HRESULT SetAware(bool Frondel::Vertex_description::*value, VARIANT_BOOL aware);
  HRESULT ApplyAbout(IPoint* origin, const Frondel::Transformation_2D& transformation);
  HRESULT Apply(const Frondel::Transformation_2D& transformation);
  /// Lets `change` move the vertices. Throws when the result is not one that this kind can be.
  template <class Action>
  void Change(Action change);
  template <class Make>
  HRESULT HandOutMade(IGeometry** result, Make make) const;
  size_t ImportChecked(std::span<const uint8_t> shape);
  Frondel::Prepared_geometry& Prepared(const Frondel::Spatial_reference* reference);
  HRESULT Test(Frondel::Relation relation, IGeometry* other, VARIANT_BOOL* holds);

  std::unique_ptr<Frondel::Prepared_geometry> prepared_;
};

/// Gives `Base`, a `GeometryObject`, its kernel geometry and its own interface, which extends
/// `IGeometry`.
template <class Base, class Interface, class Shape>
class GeometryOf : public Implements<Base, Interface> {
 public:
  const Frondel::Geometry& Kernel() const final { return shape_; }

  HRESULT get_GeometryType(qeltGeometryType* type) final { return Answer(type, this->type_); }
  HRESULT get_Dimension(int32_t* dimension) override {
    return Answer(dimension, shape_.get_dimension());
  }

  HRESULT get_SpatialReference(ISpatialReference** reference) final {
    return Answer(reference, this->reference_);
  }
  HRESULT putref_SpatialReference(ISpatialReference* reference) final {
    if (reference != this->reference_) this->reference_ = reference;
    return S_OK;
  }

  HRESULT TakeKernel(Frondel::Geometry& geometry) final {
    auto* same = SameKind(geometry);
    if (!same || !this->MayHold(*same)) return E_INVALIDARG;
    Edit() = std::move(*same);
    return S_OK;
  }

  HRESULT get_IsEmpty(VARIANT_BOOL* empty) final { return Answer(empty, shape_.is_empty()); }
  HRESULT SetEmpty() final {
    Edit().set_empty();
    return S_OK;
  }

  HRESULT get_Envelope(IEnvelope** envelope) final { return this->HandOutEnvelope(envelope); }
  HRESULT QueryEnvelope(IEnvelope* envelope) final { return this->WriteEnvelopeInto(envelope); }
  HRESULT QueryWKSEnvelope(WKSEnvelope* extent) final {
    const auto [xMin, yMin, xMax, yMax] = shape_.get_extent();
    return Answer(extent, {xMin, yMin, xMax, yMax});
  }

  HRESULT Project(ISpatialReference* target) final {
    return this->ProjectInto(target, qeltTransformForward, nullptr);
  }
  HRESULT ProjectEx(ISpatialReference* target, qeltTransformDirection direction,
                    IGeoTransformation* transformation) final {
    return this->ProjectInto(target, direction, transformation);
  }

 protected:
  using Implements<Base, Interface>::Implements;

  const Shape& Read() const { return shape_; }
  Shape& Edit() {
    this->ForgetDerived();
    return shape_;
  }
  /// What `Edit` hands out, for a kind whose `ForgetDerived` is the base's, once `HoldsDerived`
  /// has said that there is nothing to forget.
  Shape& EditUnderived() { return shape_; }

 private:
  Frondel::Geometry& EditKernel() final { return Edit(); }

  /// The geometry as this kind's kernel; null for another kind. A kind that nothing derives from is
  /// told by its type alone, which costs far less than a cast that searches the hierarchy.
  static Shape* SameKind(Frondel::Geometry& geometry) {
    if constexpr (std::is_final_v<Shape>) {
      return typeid(geometry) == typeid(Shape) ? static_cast<Shape*>(&geometry) : nullptr;
    } else {
      return dynamic_cast<Shape*>(&geometry);
    }
  }

  Shape shape_;
};

/// The vertex of a point object. Throws for null, and for an empty point.
const Frondel::Vertex& VertexOf(IPoint* point);

/// Answers what an action that calls the kernel works out.
template <class T, class Action>
HRESULT AnswerFromKernel(T* out, Action action) {
  RETURN_IF_FAILED(ClearOut(out));
  return CallKernel([&] { return Answer(out, action()); });
}

}  // namespace morvath
