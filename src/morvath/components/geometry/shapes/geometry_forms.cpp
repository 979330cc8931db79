// A geometry as a shape buffer, as a copy, in a stream and in XML.

#include <algorithm>
#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

#include "morvath/components/geometry/shapes/geometry_object.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"

namespace morvath {
namespace {

constexpr int16_t kStreamVersion = 1;

/// The geometry object behind `source`, or null. A search of the class hierarchy costs thousands of
/// instructions, and copies are made in long runs of one class, so the last place found is kept:
/// where the geometry object lies in an object depends only on the object's class and on the
/// interface that the pointer is. An aggregated geometry lies in another object, and is looked for
/// every time.
const GeometryObject* GeometryBehind(IClone* source) {
  if (!source) return nullptr;
  struct Place {
    const std::type_info* type = nullptr;
    std::ptrdiff_t from = 0;
    std::ptrdiff_t to = 0;
  };
  // One for each thread, so it needs no lock.
  thread_local Place last;
  // The cast to `void` gives the start of the complete object, whichever interface `source` is. If
  // `source` lies 24 bytes into it, `from` is 24.
  const auto* whole = static_cast<const char*>(dynamic_cast<const void*>(source));
  const std::ptrdiff_t from = reinterpret_cast<const char*>(source) - whole;
  const std::type_info& type = typeid(*source);
  // Both parts must match, as one class may hold the same interface at more than one offset. On a
  // hit the geometry object is `to` bytes from the start, without a search.
  if (last.type == &type && last.from == from)
    return reinterpret_cast<const GeometryObject*>(whole + last.to);
  const auto* found = ImplementationOf<GeometryObject>(source);
  // The distance is kept only if both pointers lie in the same complete object; between two
  // separate objects it would hold for that pair alone. A search that found nothing isn't kept
  // either.
  if (found && dynamic_cast<const void*>(found) == whole)
    last = {&type, from, reinterpret_cast<const char*>(found) - whole};
  return found;
}

using TypeName = std::pair<qeltGeometryType, const char16_t*>;

// `Serialize` uses the entry that it finds without a check, so a type that is to be written as XML
// needs one here. Each type listed must also have a class, since its id is dereferenced at
// start-up.
constexpr TypeName kTypeNames[] = {
    {qeltGeometryPoint, u"Point"},
    {qeltGeometryMultipoint, u"Multipoint"},
    {qeltGeometryPolyline, u"Polyline"},
    {qeltGeometryPolygon, u"Polygon"},
    {qeltGeometryEnvelope, u"Envelope"},
    {qeltGeometryPath, u"Path"},
    {qeltGeometryMultiPatch, u"MultiPatch"},
    {qeltGeometryRing, u"Ring"},
    {qeltGeometryLine, u"Line"},
    {qeltGeometryCircularArc, u"CircularArc"},
    {qeltGeometryBezier3Curve, u"BezierCurve"},
    {qeltGeometryEllipticArc, u"EllipticArc"},
    {qeltGeometryTriangleStrip, u"TriangleStrip"},
    {qeltGeometryTriangleFan, u"TriangleFan"},
    {qeltGeometryTriangles, u"Triangles"},
};

// `all_of` is used for its calls: it registers the names in turn and would stop at the first one
// refused.
const bool kNamed = std::ranges::all_of(kTypeNames, [](const TypeName& entry) {
  return RegisterTypeName(entry.second, *ClassOfGeometryType(entry.first));
});

Frondel::Byte_buffer ShapeOf(const Frondel::Geometry& geometry) {
  return Frondel::Operator_export_to_qelt_shape::local()->execute(geometry);
}

}  // namespace

HRESULT GeometryObject::get_ShapeSize(int32_t, int32_t* size) {
  const size_t needed = Frondel::shape_size(Kernel());
  // The interface counts in 32 bits, so a shape of 3,000,000,000 bytes is reported as an error
  // instead of a wrapped, negative size.
  return std::in_range<int32_t>(needed) ? Answer(size, needed) : kErrorInvalidGeometry;
}

HRESULT GeometryObject::ExportToShape(int32_t, int32_t capacity, uint8_t* buffer,
                                      int32_t* written) {
  ClearOut(written);
  if (!buffer) return E_POINTER;
  // As the size of a span, a negative capacity would turn into a huge one.
  if (capacity < 0) return E_INVALIDARG;
  return CallKernel(
      [&] { Answer(written, Frondel::export_shape(Kernel(), std::span(buffer, capacity))); });
}

// The shape can be judged only once it has been read, and by then the former one is gone. A shape
// of the wrong kind therefore leaves the geometry empty, not restored. It throws, so callers run
// it inside `CallKernel`.
size_t GeometryObject::ImportChecked(std::span<const uint8_t> shape) {
  const size_t read = Frondel::import_shape(shape, EditKernel());
  if (CanHold(Kernel())) return read;
  EditKernel().set_empty();
  throw ResultException(kErrorGeometryTypeNotSupported);
}

HRESULT GeometryObject::ImportFromShape(int32_t, int32_t size, const uint8_t* bytes,
                                        int32_t* read) {
  ClearOut(read);
  // Null bytes are accepted only with a size of 0. With real bytes, a negative size is read as an
  // empty shape.
  if (!bytes && size != 0) return E_POINTER;
  return CallKernel([&] { Answer(read, ImportChecked(std::span(bytes, std::max(size, 0)))); });
}

HRESULT GeometryObject::Assign(IClone* source) {
  const auto* other = GeometryBehind(source);
  // The types must be the same: a polyline can't be assigned to a polygon. `E_POINTER` is kept for
  // a null source.
  if (!other || other->type_ != type_) return source ? E_INVALIDARG : E_POINTER;
  reference_ = other->reference_;
  return AssignKernel(other->Kernel());
}

HRESULT GeometryObject::IsEqual(IClone* other, VARIANT_BOOL* equal) {
  const auto* geometry = GeometryBehind(other);
  // The spatial reference plays no part: points with the same coordinates and different references
  // are equal.
  return Answer(equal, geometry && geometry->type_ == type_ && Kernel().equals(geometry->Kernel()));
}

HRESULT GeometryObject::Save(IStream* stream, bool clearDirty) {
  return CallKernel([&] {
    // `Load` depends on this order: version, shape, reference.
    return StreamWriter(stream, clearDirty)
        .Write(kStreamVersion, ShapeOf(Kernel()).bytes(), reference_)
        .Result();
  });
}

HRESULT GeometryObject::Load(IStream* stream) {
  StreamReader in(stream);
  in.ReadVersion(kStreamVersion);
  std::vector<uint8_t> shape;
  RETURN_IF_FAILED(in.Read(shape, reference_).Result());
  // The stored bytes go through the same check as a caller's buffer, so a stream that holds
  // another kind of shape is refused.
  return CallKernel([&] { ImportChecked(shape); });
}

void GeometryObject::WriteShapeAsXml(XmlFormWriter& out) const {
  out.Write(u"Shape", Variant::Bytes(ShapeOf(Kernel()).bytes()));
}

void GeometryObject::ReadShapeFromXml(XmlFormReader& in) {
  Variant shape;
  // The shape is required, while `Deserialize` treats the reference as something that may be
  // absent.
  ThrowIfFailed(in.Require(u"Shape", shape).Result());
  ImportChecked(BytesOf(shape));
}

HRESULT GeometryObject::Serialize(IXMLSerializeData* data) {
  XmlFormWriter out(data, std::ranges::find(kTypeNames, type_, &TypeName::first)->second);
  RETURN_IF_FAILED(CallKernel([&] { WriteShapeAsXml(out); }));
  // Without a reference the element is left out altogether.
  if (reference_) out.Write(u"SpatialReference", reference_);
  return out.Result();
}

HRESULT GeometryObject::Deserialize(IXMLSerializeData* data) {
  XmlFormReader in(data);
  RETURN_IF_FAILED(CallKernel([&] { ReadShapeFromXml(in); }));
  // Cleared first, so that a reference from before can't outlast the reading of a form that has
  // none.
  reference_ = nullptr;
  return in.Read(u"SpatialReference", reference_).Result();
}

}  // namespace morvath
