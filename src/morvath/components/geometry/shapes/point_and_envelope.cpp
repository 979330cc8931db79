/*
 * Implements points and envelopes on top of their kernel shapes, together with their XML form.
 * Getters read the kernel through Read, and changes go through Edit, except for the quick way to
 * refill a point, which first makes sure that nothing derived is held. In XML a missing number has
 * no element, and the awareness flags decide whether Z, M and ID are written. Reading gathers the
 * values in local variables before it changes the object.
 */
#include <array>
#include <optional>

#include "morvath/components/geometry/shapes/geometry_object.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/point.h"

namespace morvath {
namespace {

using Frondel::Interval;
using Frondel::Vertex_description;

/// A number that is missing has no element.
void WriteNumber(XmlFormWriter& out, TextView name, double value) {
  if (!std::isnan(value)) out.Write(name, value);
}

// Writes only the flags that are set, so a plain XY shape has none of these elements.
void WriteAwareness(XmlFormWriter& out, Vertex_description description) {
  if (description.has_z) out.Write(u"HasZ", true);
  if (description.has_m) out.Write(u"HasM", true);
  if (description.has_id) out.Write(u"HasID", true);
}

Vertex_description ReadAwareness(XmlFormReader& in) {
  Vertex_description description;
  in.Read(u"HasZ", description.has_z).Read(u"HasM", description.has_m);
  in.Read(u"HasID", description.has_id);
  return description;
}

class PointObject final : public GeometryOf<GeometryObject, IPoint, Frondel::Point> {
 public:
  PointObject() : GeometryOf(qeltGeometryPoint) {}

  // Stops at X if that fails, and then leaves Y unwritten.
  [[gnu::hot, gnu::aligned(64)]] HRESULT QueryCoords(double* x, double* y) override {
    RETURN_IF_FAILED(get_X(x));
    return get_Y(y);
  }
  HRESULT PutCoords(double x, double y) override { return Set(&Frondel::Vertex::xy, {x, y}); }
  HRESULT get_X(double* x) override { return Answer(x, Read().get_x()); }
  HRESULT get_Y(double* y) override { return Answer(y, Read().get_y()); }
  HRESULT get_Z(double* z) override { return Answer(z, Read().get_z()); }
  // Sets the number alone. Whether Z goes into the XML depends on has_z in the description, not on
  // whether a value was put here; M and ID work likewise.
  HRESULT put_Z(double z) override { return Set(&Frondel::Vertex::z, z); }
  HRESULT get_M(double* m) override { return Answer(m, Read().get_m()); }
  HRESULT put_M(double m) override { return Set(&Frondel::Vertex::m, m); }
  HRESULT get_ID(int32_t* id) override { return Answer(id, Read().vertex().id); }
  HRESULT put_ID(int32_t id) override { return Set(&Frondel::Vertex::id, id); }

  // What putref_SpatialReference does, and the kernel as Edit hands it out, with the calls between
  // them told at compile time, as the class is final: a recycling reader fills one point for every
  // row, and writes it where it lies. The reference seldom changes from one row to the next, and
  // nothing has been worked out from a point that only the reader holds: both are seen to out of
  // line.
  [[gnu::hot, gnu::aligned(64)]] Frondel::Point* PointToRefill(
      ISpatialReference* reference) override {
    if (reference != reference_ || HoldsDerived()) [[unlikely]]
      return PointToRefillAfresh(reference);
    // Reached only when the reference is the same and nothing derived is held, so there is nothing
    // for Edit to drop.
    return &EditUnderived();
  }

 private:
  // Kept out of line so that the hot caller stays small. It is entered for a new reference, for
  // derived state, or for both.
  [[gnu::noinline]] Frondel::Point* PointToRefillAfresh(ISpatialReference* reference) {
    // The reference may well be the same here, when only derived state led to this call.
    if (reference != reference_) reference_ = reference;
    return &Edit();
  }

  // T comes from the member pointer alone, which is why PutCoords can pass a braced pair for xy.
  template <class T>
  HRESULT Set(T Frondel::Vertex::*member, T value) {
    Edit().vertex().*member = value;
    return S_OK;
  }

  void WriteShapeAsXml(XmlFormWriter& out) const override {
    // The names are bound by position, so they must follow the order of the fields in
    // Frondel::Vertex.
    const auto& [xy, z, m, id] = Read().vertex();
    const Vertex_description description = Read().get_description();
    WriteAwareness(out, description);
    WriteNumber(out, u"X", xy.x);
    WriteNumber(out, u"Y", xy.y);
    if (description.has_z) WriteNumber(out, u"Z", z);
    if (description.has_m) WriteNumber(out, u"M", m);
    // An ID is a whole number and has no NaN to mark it as missing, so it is written whenever the
    // flag is set.
    if (description.has_id) out.Write(u"ID", id);
  }

  void ReadShapeFromXml(XmlFormReader& in) override {
    // Starts from a fresh vertex, so no value of the old point lives on.
    Frondel::Vertex vertex;
    in.Read(u"X", vertex.xy.x).Read(u"Y", vertex.xy.y);
    in.Read(u"Z", vertex.z).Read(u"M", vertex.m).Read(u"ID", vertex.id);
    // Replaces vertex and description together. The description comes from the flags, not from
    // which numbers were found.
    Edit() = {vertex, ReadAwareness(in)};
  }
};

class EnvelopeObject final
    : public Implements<GeometryOf<GeometryObject, IEnvelope, Frondel::Envelope>, IEnvelopeZ,
                        IArea> {
 public:
  EnvelopeObject() : Implements(qeltGeometryEnvelope) {}

  HRESULT QueryCoords(double* xMin, double* yMin, double* xMax, double* yMax) override {
    // Deals with all four outputs before the first bound is written; the plain writes below have
    // no check of their own.
    RETURN_IF_FAILED(ClearOut(xMin, yMin, xMax, yMax));
    const Frondel::Envelope_2D box = Box();
    *xMin = box.xmin;
    *yMin = box.ymin;
    *xMax = box.xmax;
    *yMax = box.ymax;
    return S_OK;
  }
  HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) override {
    Edit().set_extent({xMin, yMin, xMax, yMax});
    return S_OK;
  }
  HRESULT QueryWKSCoords(WKSEnvelope* bounds) override { return QueryWKSEnvelope(bounds); }
  HRESULT PutWKSCoords(const WKSEnvelope& bounds) override {
    return PutCoords(bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax);
  }

  HRESULT get_XMin(double* value) override { return Answer(value, Box().xmin); }
  HRESULT get_YMin(double* value) override { return Answer(value, Box().ymin); }
  HRESULT get_XMax(double* value) override { return Answer(value, Box().xmax); }
  HRESULT get_YMax(double* value) override { return Answer(value, Box().ymax); }
  HRESULT get_Width(double* width) override { return Answer(width, Box().width()); }
  HRESULT get_Height(double* height) override { return Answer(height, Box().height()); }

  HRESULT get_ZMin(double* value) override { return Answer(value, Read().get_z_range().min); }
  HRESULT get_ZMax(double* value) override { return Answer(value, Read().get_z_range().max); }
  HRESULT PutZRange(double zMin, double zMax) override {
    Edit().set_z_range(Interval::of(std::array{zMin, zMax}));
    return S_OK;
  }
  HRESULT get_MMin(double* value) override { return Answer(value, Read().get_m_range().min); }
  HRESULT get_MMax(double* value) override { return Answer(value, Read().get_m_range().max); }
  HRESULT PutMRange(double mMin, double mMax) override {
    Edit().set_m_range(Interval::of(std::array{mMin, mMax}));
    return S_OK;
  }

  using GeometryObject::Union;
  HRESULT Union(IEnvelope* other) override {
    const auto* envelope = dynamic_cast<const Frondel::Envelope*>(KernelOf(other));
    // The cast yields nothing both for a null argument and for another kind of geometry, so the
    // argument itself tells which error to answer.
    if (!envelope) return other ? E_INVALIDARG : E_POINTER;
    Edit().merge(*envelope);
    return S_OK;
  }

  // The distances apply to each side, so a width of 10 with dx 2 becomes 14. Negative distances
  // shrink the box.
  HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) override {
    const Frondel::Envelope_2D box = Box();
    if (asRatio) {
      // Turns a ratio into a distance per side: width 10 and ratio 1.5 give 10 * 0.5 / 2 = 2.5,
      // and so a width of 15. A ratio of 1 changes nothing.
      dx = box.width() * (dx - 1) / 2;
      dy = box.height() * (dy - 1) / 2;
    }
    // A box shrunk past nothing becomes empty instead of turning inside out. With width 10, dx -5
    // still leaves a box of width 0, while dx -6 would give -2 and empties it.
    if (box.width() + 2 * dx < 0 || box.height() + 2 * dy < 0) return SetEmpty();
    return PutCoords(box.xmin - dx, box.ymin - dy, box.xmax + dx, box.ymax + dy);
  }

  HRESULT QueryWKSCoordsZ(WKSEnvelopeZ* bounds) override {
    const auto [xMin, yMin, xMax, yMax] = Box();
    const Interval z = Read().get_z_range();
    // Filled by position: the three minimums come first, then the three maximums.
    return Answer(bounds, {xMin, yMin, z.min, xMax, yMax, z.max});
  }

  HRESULT QueryCorners(std::span<WKSPointZ> corners) override {
    const auto [xMin, yMin, xMax, yMax] = Box();
    const double z = Read().get_z_range().min;
    // Goes round from the lower left corner by way of the upper left, with every corner at the
    // lowest Z.
    const WKSPointZ round[] = {{xMin, yMin, z}, {xMin, yMax, z}, {xMax, yMax, z}, {xMax, yMin, z}};
    // The span sets how many corners are given, and the index wraps round: with five, the last
    // repeats the first and closes the ring. An empty span gets none.
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = round[i % std::size(round)];
    return S_OK;
  }

  HRESULT get_Area(double* area) override { return Answer(area, Read().calculate_area_2D()); }
  HRESULT get_Centroid(IPoint** centroid) override { return HandOutCentroid(Read(), centroid); }

 private:
  Frondel::Envelope_2D Box() const { return Read().get_extent(); }

  void WriteShapeAsXml(XmlFormWriter& out) const override {
    // Joins axis and ending to names such as XMin, which are the names ReadShapeFromXml looks for.
    const auto writeRange = [&](TextView axis, Interval range) {
      WriteNumber(out, axis + u"Min", range.min);
      WriteNumber(out, axis + u"Max", range.max);
    };
    WriteAwareness(out, Read().get_description());
    // X and Y are written without a flag, but WriteNumber still leaves out a bound that is NaN.
    writeRange(u"X", {Box().xmin, Box().xmax});
    writeRange(u"Y", {Box().ymin, Box().ymax});
    if (Read().get_description().has_z) writeRange(u"Z", Read().get_z_range());
    if (Read().get_description().has_m) writeRange(u"M", Read().get_m_range());
  }

  void ReadShapeFromXml(XmlFormReader& in) override {
    // All bounds are read before any is put, and then go in through the same methods that callers
    // use.
    Interval x, y, z, m;
    in.Read(u"XMin", x.min).Read(u"XMax", x.max).Read(u"YMin", y.min).Read(u"YMax", y.max);
    in.Read(u"ZMin", z.min).Read(u"ZMax", z.max).Read(u"MMin", m.min).Read(u"MMax", m.max);
    Edit().set_description(ReadAwareness(in));
    PutCoords(x.min, y.min, x.max, y.max);
    PutZRange(z.min, z.max);
    PutMRange(m.min, m.max);
  }
};

// The registrations run as initializers of static objects, before any of these constants is used.
const auto kPointRegistered = RegisterClass<PointObject>(kPointClass);
const auto kEnvelopeRegistered = RegisterClass<EnvelopeObject>(kEnvelopeClass);

}  // namespace
}  // namespace morvath
