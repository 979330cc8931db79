/*
 * Converts geometries, spatial references, units and transformations to JSON objects and back.
 * Geometries are written along two routes: GeometryToJson fills an object in memory, while
 * WriteGeometryJson streams the plainer cases to a writer and answers S_FALSE, with nothing
 * written, for the rest. Both round with RoundedTo, and both order the numbers of a vertex by a
 * Layout. Reading settles the kind first, then the layout, then gathers parts or bounds, builds
 * the geometry and attaches its spatial reference last. Malformed input ends in RefuseJson, whose
 * result the readers pass up unchanged.
 */
#include "morvath/components/json/geometry_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/geometry_parts.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// From this magnitude on a double has no fractional bits, so rounding can change nothing. Below
// it, whole numbers are exact, as is the difference of two of them, and both fit an int64_t.
constexpr double kLargestRounded = 0x1p52;

// Tells which numbers follow X and Y in a vertex. Z comes before M, so M is the fourth number when
// both are present and the third when Z is absent; writers and readers must agree on this.
struct Layout {
  bool z = false;
  bool m = false;
};

// Makes a new factory on each call. The result can be null when the object cannot be created, so
// callers test it before use.
ISpatialReferenceFactoryPtr Factory() {
  return CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass);
}

// Writing.

/// Adds the vertices of one geometry, each part after `StartPart`.
class VertexWriter {
 public:
  // Keeps a reference to the form, not a copy, so the form must outlive the writer.
  VertexWriter(const CoordinateForm& form, Layout layout) : form_(form), layout_(layout) {}

  // Makes the next quantized vertex absolute again, because a difference from (0, 0) is the
  // position itself. Without quantization it has no effect.
  void StartPart() { previous_ = {0, 0}; }

  // Appends one array of two to four numbers. Only X and Y can be quantized; Z and M are rounded
  // to decimals in either case.
  HRESULT Add(IJSONArray& into, const Vertex& vertex) {
    IJSONArrayPtr numbers;
    RETURN_IF_FAILED(into.CreateMemberArray(&numbers));
    RETURN_IF_FAILED(AddXY(*numbers, vertex));
    if (layout_.z) RETURN_IF_FAILED(numbers->AddDouble(RoundedTo(vertex.z, form_.decimals)));
    if (layout_.m) RETURN_IF_FAILED(numbers->AddDouble(RoundedTo(vertex.m, form_.decimals)));
    return S_OK;
  }

 private:
  // With quantization, writes the grid position as a difference from the vertex added before. Grid
  // positions (100, 200), (103, 198) and (103, 205) come out as [100, 200], [3, -2] and [0, 7].
  HRESULT AddXY(IJSONArray& numbers, const Vertex& vertex) {
    if (!form_.quantization) {
      RETURN_IF_FAILED(numbers.AddDouble(RoundedTo(vertex.x, form_.decimals)));
      return numbers.AddDouble(RoundedTo(vertex.y, form_.decimals));
    }
    // The transformation works in place, so it gets a copy and the caller's vertex stays in map
    // units.
    WKSPoint step{vertex.x, vertex.y};
    RETURN_IF_FAILED(form_.quantization->TransformPoints(qeltTransformForward, {&step, 1}));
    // Must come before the casts below: converting a double that is not finite or does not fit
    // into int64_t is undefined behaviour. The bound also keeps the differences exact.
    if (!std::isfinite(step.X) || !std::isfinite(step.Y) ||
        !(std::abs(step.X) < kLargestRounded && std::abs(step.Y) < kLargestRounded)) {
      return RefuseJson(u"A vertex lies outside the grid of the quantization.");
    }
    // Rounds the position before taking the difference. Rounding the differences instead would let
    // the errors add up along a part, and a reader summing them would drift off the grid.
    const WKSPoint grid{std::round(step.X), std::round(step.Y)};
    RETURN_IF_FAILED(numbers.AddInt64(static_cast<int64_t>(grid.X - previous_.X)));
    RETURN_IF_FAILED(numbers.AddInt64(static_cast<int64_t>(grid.Y - previous_.Y)));
    // Keeps the rounded position, which is the one a reader arrives at by summing the differences.
    previous_ = grid;
    return S_OK;
  }

  const CoordinateForm& form_;
  Layout layout_;
  WKSPoint previous_{0, 0};
};

// A straight step becomes a bare vertex array and an arc an object whose "c" holds two vertices.
// The end comes first and the interior vertex second, the order ReadStep expects; quantized
// differences follow this written order too.
HRESULT AddStep(IJSONArray& into, const PathStep& step, VertexWriter& vertices) {
  if (!step.through) return vertices.Add(into, step.end);
  IJSONObjectPtr arc;
  IJSONArrayPtr ends;
  RETURN_IF_FAILED(into.CreateMemberObject(&arc));
  RETURN_IF_FAILED(arc->CreateMemberArray(u"c", &ends));
  RETURN_IF_FAILED(vertices.Add(*ends, step.end));
  return vertices.Add(*ends, *step.through);
}

// Adds a flag only when it is true. LayoutOf reads an absent flag as false once the other one is
// there, so {"hasZ": true} alone means Z without M.
HRESULT AddAwareness(IJSONObject& target, Layout layout) {
  if (layout.z) RETURN_IF_FAILED(target.AddBoolean(u"hasZ", VARIANT_TRUE));
  if (layout.m) RETURN_IF_FAILED(target.AddBoolean(u"hasM", VARIANT_TRUE));
  return S_OK;
}

HRESULT WritePoint(IGeometry& geometry, const CoordinateForm& form, Layout layout,
                   IJSONObject& target) {
  std::vector<Part> parts;
  RETURN_IF_FAILED(PartsOf(geometry, false, parts));
  // An empty point has no parts and is written from a default Vertex, so "x" and "y" are present
  // even then. Otherwise the first step of the first part is the point.
  const Vertex vertex = parts.empty() ? Vertex() : parts[0][0].end;
  if (form.quantization && !parts.empty()) {
    // VertexWriter can only append to an array, so the grid position goes into a scratch array
    // first and its two numbers are then copied out under their names. This keeps the range check
    // and the rounding in one place.
    const auto scratch = CreateObject<IJSONArray>(kJSONArrayClass);
    if (!scratch) return E_FAIL;
    // The empty layout keeps Z and M out of the scratch array; they are added below as members of
    // their own. As the writer is new, the position is absolute.
    VertexWriter vertices(form, {});
    RETURN_IF_FAILED(vertices.Add(*scratch, vertex));
    IJSONArrayPtr steps;
    RETURN_IF_FAILED(scratch->TryGetArray(0, &steps));
    const auto copy = [&](int32_t index, TextView name) {
      Variant value;
      RETURN_IF_FAILED(steps->get_Value(index, &value));
      return target.Add(name, value);
    };
    RETURN_IF_FAILED(copy(0, u"x"));
    RETURN_IF_FAILED(copy(1, u"y"));
  } else {
    RETURN_IF_FAILED(target.AddDouble(u"x", RoundedTo(vertex.x, form.decimals)));
    RETURN_IF_FAILED(target.AddDouble(u"y", RoundedTo(vertex.y, form.decimals)));
  }
  if (layout.z) RETURN_IF_FAILED(target.AddDouble(u"z", RoundedTo(vertex.z, form.decimals)));
  if (layout.m) RETURN_IF_FAILED(target.AddDouble(u"m", RoundedTo(vertex.m, form.decimals)));
  return S_OK;
}

HRESULT WriteMultipoint(IGeometry& geometry, const CoordinateForm& form, Layout layout,
                        IJSONObject& target) {
  std::vector<Part> parts;
  RETURN_IF_FAILED(PartsOf(geometry, false, parts));
  RETURN_IF_FAILED(AddAwareness(target, layout));
  IJSONArrayPtr points;
  RETURN_IF_FAILED(target.CreateMemberArray(u"points", &points));
  // One writer serves all points and StartPart is not called between parts, because the output is
  // a single flat array: quantized differences run from the first point to the last.
  VertexWriter vertices(form, layout);
  for (const Part& part : parts) {
    for (const PathStep& step : part) RETURN_IF_FAILED(vertices.Add(*points, step.end));
  }
  return S_OK;
}

// Writes a polyline or, with areRings, a polygon. The parts are read before anything is added,
// since the name of the member depends on whether any step is an arc.
HRESULT WritePaths(IGeometry& geometry, const CoordinateForm& form, Layout layout, bool areRings,
                   IJSONObject& target) {
  std::vector<Part> parts;
  RETURN_IF_FAILED(PartsOf(geometry, form.writeCurves, parts));
  // One arc anywhere moves all parts under the curve name. Straight steps stay plain vertex arrays
  // there, so a "curvePaths" part may mix arrays and objects.
  const bool curved = std::ranges::any_of(parts, [](const Part& part) {
    return std::ranges::any_of(part, [](const PathStep& step) { return step.through.has_value(); });
  });
  const char16_t* member =
      areRings ? (curved ? u"curveRings" : u"rings") : (curved ? u"curvePaths" : u"paths");
  RETURN_IF_FAILED(AddAwareness(target, layout));
  IJSONArrayPtr paths;
  RETURN_IF_FAILED(target.CreateMemberArray(member, &paths));
  VertexWriter vertices(form, layout);
  for (const Part& part : parts) {
    IJSONArrayPtr steps;
    RETURN_IF_FAILED(paths->CreateMemberArray(&steps));
    // Each part starts with an absolute position, so a reader can decode it without the parts
    // before it.
    vertices.StartPart();
    for (const PathStep& step : part) RETURN_IF_FAILED(AddStep(*steps, step, vertices));
  }
  return S_OK;
}

// Writes the bounds in map units rounded to decimals; a quantization in the form is not applied to
// envelopes.
HRESULT WriteEnvelope(IGeometry& geometry, const CoordinateForm& form, Layout layout,
                      IJSONObject& target) {
  const IEnvelopePtr envelope(&geometry);
  if (!envelope) return E_NOINTERFACE;
  WKSEnvelope bounds;
  RETURN_IF_FAILED(envelope->QueryWKSCoords(&bounds));
  const std::pair<const char16_t*, double> members[] = {{u"xmin", bounds.XMin},
                                                        {u"ymin", bounds.YMin},
                                                        {u"xmax", bounds.XMax},
                                                        {u"ymax", bounds.YMax}};
  for (const auto& [name, value] : members) {
    RETURN_IF_FAILED(target.AddDouble(name, RoundedTo(value, form.decimals)));
  }
  using Getter = HRESULT (IEnvelope::*)(double*);
  // Pairs each optional bound with its awareness flag and getter, so the loop below handles Z and
  // M alike and leaves out the members of a dimension the envelope lacks.
  const struct {
    bool aware;
    const char16_t* name;
    Getter get;
  } ranges[] = {{layout.z, u"zmin", &IEnvelope::get_ZMin},
                {layout.z, u"zmax", &IEnvelope::get_ZMax},
                {layout.m, u"mmin", &IEnvelope::get_MMin},
                {layout.m, u"mmax", &IEnvelope::get_MMax}};
  for (const auto& [aware, name, get] : ranges) {
    if (!aware) continue;
    double value = kEmptyCoordinate;
    RETURN_IF_FAILED((envelope.Get()->*get)(&value));
    RETURN_IF_FAILED(target.AddDouble(name, RoundedTo(value, form.decimals)));
  }
  return S_OK;
}

// Reading.

double NumberOf(const Variant& value) {
  return value.IsNumeric() ? value.AsDouble() : kEmptyCoordinate;
}

bool IsNumberOrNull(const Variant& value) { return value.IsNumeric() || value.vt == VT_NULL; }

// Reads two to four numbers by position. With both Z and M, [1, 2, 3] gives x 1, y 2, z 3 and an
// empty m; with M alone the 3 becomes m.
HRESULT ReadVertex(IJSONArray* numbers, Layout layout, Vertex& vertex) {
  if (!numbers) return RefuseJson(u"A vertex is not an array of numbers.");
  int32_t count = 0;
  RETURN_IF_FAILED(numbers->get_Count(&count));
  double read[4] = {kEmptyCoordinate, kEmptyCoordinate, kEmptyCoordinate, kEmptyCoordinate};
  if (count < 2) return RefuseJson(u"A vertex has fewer than two coordinates.");
  // Looks at no more than four elements, the size of the buffer. Further elements are ignored,
  // whatever their type.
  for (int32_t i = 0; i < std::min(count, 4); ++i) {
    Variant value;
    RETURN_IF_FAILED(numbers->get_Value(i, &value));
    if (!IsNumberOrNull(value)) return RefuseJson(u"A vertex is not an array of numbers.");
    read[i] = NumberOf(value);
  }
  // Replaces the whole vertex, so a dimension outside the layout has its default value even if the
  // array holds a number for it.
  vertex = {.x = read[0], .y = read[1]};
  if (layout.z) vertex.z = read[2];
  if (layout.m) vertex.m = read[layout.z ? 3 : 2];
  return S_OK;
}

// Tells the two forms apart by the interface of the element: an array is a vertex, an object must
// be an arc with "c". Other elements, null among them, are refused.
HRESULT ReadStep(const Variant& element, Layout layout, PathStep& step) {
  if (const auto numbers = ObjectOf<IJSONArray>(element)) {
    return ReadVertex(numbers, layout, step.end);
  }
  const auto arc = ObjectOf<IJSONObject>(element);
  IJSONArrayPtr ends;
  if (!arc || arc->TryGetArray(u"c", &ends) != S_OK) {
    return RefuseJson(u"A step of a curve is neither a vertex nor a circular arc.");
  }
  IJSONArrayPtr end, through;
  if (ends->TryGetArray(0, &end) != S_OK || ends->TryGetArray(1, &through) != S_OK) {
    return RefuseJson(u"A circular arc lacks its end or its interior vertex.");
  }
  // The optional has to hold a vertex before ReadVertex can fill it by reference below.
  step.through = Vertex();
  RETURN_IF_FAILED(ReadVertex(end, layout, step.end));
  return ReadVertex(through, layout, *step.through);
}

// Reads one part, or all points of a multipoint. When curved is false, an arc object is refused
// here before ReadStep could accept it, so arcs appear only under the curve names.
HRESULT ReadSteps(IJSONArray& elements, Layout layout, bool curved, Part& part) {
  int32_t count = 0;
  RETURN_IF_FAILED(elements.get_Count(&count));
  part.resize(count);
  for (int32_t i = 0; i < count; ++i) {
    Variant element;
    RETURN_IF_FAILED(elements.get_Value(i, &element));
    if (!curved && !Supports<IJSONArray>(ObjectOf(element))) {
      return RefuseJson(u"A vertex is not an array of numbers.");
    }
    RETURN_IF_FAILED(ReadStep(element, layout, part[i]));
    // An arc gives its end and an interior vertex but no start, which is the end of the step
    // before. The first step has none before it and so must be a vertex.
    if (i == 0 && part[i].through) return RefuseJson(u"A curve begins with an arc.");
  }
  return S_OK;
}

// Reads an array of arrays, one for each part. An empty outer array is valid and gives no parts,
// and an empty inner one gives a part without steps.
HRESULT ReadParts(IJSONArray& paths, Layout layout, bool curved, std::vector<Part>& parts) {
  int32_t count = 0;
  RETURN_IF_FAILED(paths.get_Count(&count));
  parts.resize(count);
  for (int32_t i = 0; i < count; ++i) {
    IJSONArrayPtr steps;
    if (paths.TryGetArray(i, &steps) != S_OK) return RefuseJson(u"A part is not an array.");
    RETURN_IF_FAILED(ReadSteps(*steps, layout, curved, parts[i]));
  }
  return S_OK;
}

// A failed lookup counts as an absent member, so callers need not handle an error.
bool Has(IJSONObject& source, TextView name) {
  VARIANT_BOOL exists = VARIANT_FALSE;
  return SUCCEEDED(source.MemberExists(name, &exists)) && exists;
}

/// The kind that the members of an object show.
qeltGeometryType KindOf(IJSONObject& source) {
  // The order matters, as the first name found decides. An object with both "points" and "rings"
  // is read as a multipoint.
  const std::pair<const char16_t*, qeltGeometryType> kinds[] = {
      {u"x", qeltGeometryPoint},        {u"points", qeltGeometryMultipoint},
      {u"paths", qeltGeometryPolyline}, {u"curvePaths", qeltGeometryPolyline},
      {u"rings", qeltGeometryPolygon},  {u"curveRings", qeltGeometryPolygon},
      {u"xmin", qeltGeometryEnvelope}};
  for (const auto& [name, kind] : kinds) {
    if (Has(source, name)) return kind;
  }
  return qeltGeometryNull;
}

// Points and envelopes show their dimensions by their own members. The other kinds use "hasZ" and
// "hasM", and the caller's wish counts only if neither is there: with {"hasZ": true} and both
// asked for, the layout is Z alone.
Layout LayoutOf(IJSONObject& source, qeltGeometryType kind, Layout asked) {
  if (kind == qeltGeometryPoint) return {Has(source, u"z"), Has(source, u"m")};
  if (kind == qeltGeometryEnvelope) return {Has(source, u"zmin"), Has(source, u"mmin")};
  if (!Has(source, u"hasZ") && !Has(source, u"hasM")) return asked;
  VARIANT_BOOL z = VARIANT_FALSE, m = VARIANT_FALSE;
  source.TryGetBoolean(u"hasZ", &z);
  source.TryGetBoolean(u"hasM", &m);
  // VARIANT_TRUE is -1, so the flags are compared with zero and not with 1.
  return {z != 0, m != 0};
}

/// The coordinate that a member of a point or an envelope gives: a number, or none (empty) for a
/// missing member, a null or the text "NaN". Anything else is no coordinate, and is refused as a
/// vertex that is not an array of numbers is, rather than read as an empty geometry.
HRESULT Member(IJSONObject& source, TextView name, double& value) {
  value = kEmptyCoordinate;
  if (source.TryGetDouble(name, &value) == S_OK) return S_OK;
  // Reset again, so that whatever the failed call left in value cannot pass for a coordinate.
  value = kEmptyCoordinate;
  Variant given;
  if (source.TryGetValue(name, &given) != S_OK || given.IsNullOrEmpty()) return S_OK;
  if (EqualsNoCase(TextOf(given), u"NaN")) return S_OK;
  return RefuseJson(u"A coordinate is not a number.");
}

/// The coordinates that the members named give, in their order.
template <size_t kCount>
HRESULT Members(IJSONObject& source, const std::array<const char16_t*, kCount>& names,
                std::array<double, kCount>& values) {
  for (size_t i = 0; i < kCount; ++i) RETURN_IF_FAILED(Member(source, names[i], values[i]));
  return S_OK;
}

// Collects all bounds before changing the envelope, so a bad coordinate is refused early. Missing
// bounds are not an error: they read as empty coordinates.
HRESULT ReadEnvelope(IJSONObject& source, Layout layout, Awareness awareness,
                     IGeometry** geometry) {
  const IEnvelopePtr envelope = MakeEnvelope({});
  if (!envelope) return E_FAIL;
  std::array<double, 4> xy{};
  RETURN_IF_FAILED(Members(source, {u"xmin", u"ymin", u"xmax", u"ymax"}, xy));
  std::array<double, 2> z{}, m{};
  // The layout follows the lower bound alone. With "zmin" but no "zmax" the upper value is the
  // empty coordinate; with "zmax" alone the Z range is skipped.
  if (layout.z) RETURN_IF_FAILED(Members(source, {u"zmin", u"zmax"}, z));
  if (layout.m) RETURN_IF_FAILED(Members(source, {u"mmin", u"mmax"}, m));
  const WKSEnvelope bounds{xy[0], xy[1], xy[2], xy[3]};
  // Bounds that count as empty are not put, so the envelope stays as MakeEnvelope gave it.
  if (!bounds.IsEmpty()) RETURN_IF_FAILED(envelope->PutWKSCoords(bounds));
  // Awareness can be wider than the layout: when the caller asks for Z and the JSON has no "zmin",
  // the envelope becomes Z aware without a range being put.
  RETURN_IF_FAILED(IZAwarePtr(envelope)->put_ZAware(awareness.z));
  RETURN_IF_FAILED(IMAwarePtr(envelope)->put_MAware(awareness.m));
  if (layout.z) RETURN_IF_FAILED(envelope->PutZRange(z[0], z[1]));
  if (layout.m) RETURN_IF_FAILED(envelope->PutMRange(m[0], m[1]));
  return Answer(geometry, IGeometryPtr(envelope));
}

// Fills parts for every kind but the envelope. A point becomes one part of one step, and a
// multipoint one part with a step for each point.
HRESULT ReadPartsOf(IJSONObject& source, qeltGeometryType kind, Layout layout,
                    std::vector<Part>& parts) {
  if (kind == qeltGeometryPoint) {
    std::array<double, 4> xyzm{};
    // All four members are read whatever the layout says, so a "z" or "m" that is not a coordinate
    // is refused here as well.
    RETURN_IF_FAILED(Members(source, {u"x", u"y", u"z", u"m"}, xyzm));
    PathStep& step = parts.emplace_back().emplace_back();
    step.end = {xyzm[0], xyzm[1], xyzm[2], xyzm[3]};
    // A point lacking X or Y is empty and is passed on as no parts, the same form WritePoint takes
    // for an empty point.
    if (std::isnan(step.end.x) || std::isnan(step.end.y)) parts.clear();
    return S_OK;
  }
  const bool isRings = kind == qeltGeometryPolygon;
  const char16_t* plain = kind == qeltGeometryMultipoint ? u"points"
                          : isRings                      ? u"rings"
                                                         : u"paths";
  const char16_t* curved = isRings ? u"curveRings" : u"curvePaths";
  IJSONArrayPtr elements;
  // The plain name wins when both forms are present, so "curveRings" is looked at only if "rings"
  // is not an array.
  if (source.TryGetArray(plain, &elements) == S_OK) {
    if (kind != qeltGeometryMultipoint) return ReadParts(*elements, layout, false, parts);
    return ReadSteps(*elements, layout, false, parts.emplace_back());
  }
  if (kind != qeltGeometryMultipoint && source.TryGetArray(curved, &elements) == S_OK) {
    return ReadParts(*elements, layout, true, parts);
  }
  return RefuseJson(u"The JSON holds no geometry of the kind asked for.");
}

// Sets the grid of each dimension only when its whole group of numbers is there; an incomplete
// group is skipped without an error and leaves the reference as it was. The variable falseX also
// carries the Z and M origins.
HRESULT ReadGrids(IJSONObject& source, ISpatialReference& reference) {
  double falseX = 0, falseY = 0, units = 0;
  if (source.TryGetDouble(u"falseX", &falseX) == S_OK &&
      source.TryGetDouble(u"falseY", &falseY) == S_OK &&
      source.TryGetDouble(u"xyUnits", &units) == S_OK) {
    RETURN_IF_FAILED(reference.SetFalseOriginAndUnits(falseX, falseY, units));
  }
  if (source.TryGetDouble(u"falseZ", &falseX) == S_OK &&
      source.TryGetDouble(u"zUnits", &units) == S_OK) {
    RETURN_IF_FAILED(reference.SetZFalseOriginAndUnits(falseX, units));
  }
  if (source.TryGetDouble(u"falseM", &falseX) == S_OK &&
      source.TryGetDouble(u"mUnits", &units) == S_OK) {
    RETURN_IF_FAILED(reference.SetMFalseOriginAndUnits(falseX, units));
  }
  return S_OK;
}

using ToleranceSetter = HRESULT (ISpatialReferenceToleranceInfo::*)(double);
using ToleranceGetter = HRESULT (ISpatialReferenceToleranceInfo::*)(double*);

// Ties a JSON name to its getter and setter, so ReadTolerances and WriteGrids work from one table
// and cannot disagree on the names.
struct Tolerance {
  const char16_t* name;
  ToleranceGetter get;
  ToleranceSetter put;
};

constexpr Tolerance kTolerances[] = {
    {u"xyTolerance", &ISpatialReferenceToleranceInfo::get_XYTolerance,
     &ISpatialReferenceToleranceInfo::put_XYTolerance},
    {u"zTolerance", &ISpatialReferenceToleranceInfo::get_ZTolerance,
     &ISpatialReferenceToleranceInfo::put_ZTolerance},
    {u"mTolerance", &ISpatialReferenceToleranceInfo::get_MTolerance,
     &ISpatialReferenceToleranceInfo::put_MTolerance}};

// Missing tolerances keep the values the reference already has, and a reference without the
// tolerance interface is left alone. A value that the setter rejects fails the whole read.
HRESULT ReadTolerances(IJSONObject& source, ISpatialReference& reference) {
  const ISpatialReferenceToleranceInfoPtr tolerances(&reference);
  if (!tolerances) return S_OK;
  for (const Tolerance& tolerance : kTolerances) {
    double value = 0;
    if (source.TryGetDouble(tolerance.name, &value) != S_OK) continue;
    RETURN_IF_FAILED((tolerances.Get()->*tolerance.put)(value));
  }
  return S_OK;
}

// Writes the grids and then the tolerances, under the names that ReadGrids and ReadTolerances look
// for. A value that cannot be obtained is left out; only a failure to add a member is returned.
HRESULT WriteGrids(ISpatialReference& reference, IJSONObject& target) {
  double falseX = 0, falseY = 0, units = 0;
  if (FlagOf(&reference, &ISpatialReference::HasXYPrecision) &&
      SUCCEEDED(reference.GetFalseOriginAndUnits(&falseX, &falseY, &units))) {
    RETURN_IF_FAILED(target.AddDouble(u"falseX", falseX));
    RETURN_IF_FAILED(target.AddDouble(u"falseY", falseY));
    RETURN_IF_FAILED(target.AddDouble(u"xyUnits", units));
  }
  if (FlagOf(&reference, &ISpatialReference::HasZPrecision) &&
      SUCCEEDED(reference.GetZFalseOriginAndUnits(&falseX, &units))) {
    RETURN_IF_FAILED(target.AddDouble(u"falseZ", falseX));
    RETURN_IF_FAILED(target.AddDouble(u"zUnits", units));
  }
  if (FlagOf(&reference, &ISpatialReference::HasMPrecision) &&
      SUCCEEDED(reference.GetMFalseOriginAndUnits(&falseX, &units))) {
    RETURN_IF_FAILED(target.AddDouble(u"falseM", falseX));
    RETURN_IF_FAILED(target.AddDouble(u"mUnits", units));
  }
  const ISpatialReferenceToleranceInfoPtr tolerances(&reference);
  for (const Tolerance& tolerance : kTolerances) {
    double value = 0;
    if (tolerances && SUCCEEDED((tolerances.Get()->*tolerance.get)(&value))) {
      RETURN_IF_FAILED(target.AddDouble(tolerance.name, value));
    }
  }
  return S_OK;
}

/// A spatial reference or a transformation: "wkid" when it has a well-known id, else "wkt".
template <class Object, class Interface>
HRESULT WriteIdOrText(Object& object, HRESULT (Interface::*factoryCode)(int32_t*),
                      IJSONObject& target) {
  // Zero and negative codes count as no id, and the object is then written as text.
  const int32_t code = ValueOf(&object, factoryCode);
  if (code > 0) return target.AddInteger(u"wkid", code);
  const IWellKnownTextPtr text(&object);
  if (!text) return E_NOINTERFACE;
  BString wkt;
  RETURN_IF_FAILED(text->ExportToText(&wkt, nullptr));
  return target.AddString(u"wkt", wkt);
}

HRESULT WriteSystem(ISpatialReference& reference, IJSONObject& target) {
  return WriteIdOrText(reference, &ISpatialReferenceInfo::get_FactoryCode, target);
}

// A vertical system is written by its id alone. Without one, or without a positive code, nothing
// is added and the call still succeeds.
HRESULT WriteVerticalSystem(ISpatialReference& reference, IJSONObject& target) {
  const IVerticalCoordinateSystemPtr vertical =
      ObjectOf(ISpatialReferenceExtensionsPtr(&reference),
               &ISpatialReferenceExtensions::get_VerticalCoordinateSystem);
  const int32_t code = ValueOf(vertical, &ISpatialReferenceInfo::get_FactoryCode);
  return code > 0 ? target.AddInteger(u"vcsWkid", code) : S_OK;
}

// Tries "wkid", then "latestWkid", then "wkt", and the first one that can be read decides. An id
// the factory rejects is a failure; the text is not tried after it.
HRESULT ReadSystem(IJSONObject& source, ISpatialReferenceFactory& factory,
                   ISpatialReference** reference) {
  int32_t code = 0;
  if (source.TryGetInteger(u"wkid", &code) == S_OK ||
      source.TryGetInteger(u"latestWkid", &code) == S_OK) {
    return factory.CreateSpatialReference(code, reference);
  }
  BString wkt;
  if (source.TryGetString(u"wkt", &wkt) == S_OK) {
    return factory.CreateSpatialReferenceFromText(wkt, reference);
  }
  return RefuseJson(u"A spatial reference has neither a well-known id nor a well-known text.");
}

// Changes the reference that ReadSystem made, so it must run after it. No "vcsWkid" means no
// vertical system and is not an error.
HRESULT ReadVerticalSystem(IJSONObject& source, ISpatialReferenceFactory& factory,
                           ISpatialReference& reference) {
  int32_t code = 0;
  if (source.TryGetInteger(u"vcsWkid", &code) != S_OK) return S_OK;
  const ISpatialReferenceExtensionsPtr extensions(&reference);
  if (!extensions) return E_NOINTERFACE;
  IVerticalCoordinateSystemPtr vertical;
  RETURN_IF_FAILED(factory.CreateVerticalCoordinateSystem(code, &vertical));
  return extensions->putref_VerticalCoordinateSystem(vertical);
}

}  // namespace

// Rounds to a number of decimals, halves away from zero: 2.345678 with 3 decimals is scaled to
// 2345.678, rounded to 2346 and returned as 2.346. Decimals outside 0 to 15 switch rounding off,
// and NaN and infinities come back unchanged.
double RoundedTo(double value, int32_t decimals) {
  if (decimals < 0 || decimals > 15 || !std::isfinite(value)) return value;
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  // A scaled value at or past the limit has no fraction left to round, so the original is
  // returned: 1e14 with 3 decimals scales to 1e17. A product that overflows to infinity takes the
  // same way out.
  return std::abs(scaled) < kLargestRounded ? std::round(scaled) / scale : value;
}

HRESULT RefuseJson(TextView problem) {
  return ReportError(kErrorInvalidJson, IJSONConverterGeometry::kId, problem);
}

// Adds members straight to target, so a failure midway can leave some of them behind. The spatial
// reference is added last and is left out when it is not asked for or the geometry has none.
HRESULT GeometryToJson(IGeometry& geometry, bool withReference, const CoordinateForm& form,
                       IJSONObject& target) {
  const Awareness awareness = AwarenessOf(geometry);
  const Layout layout{awareness.z, awareness.m};
  switch (ValueOf(&geometry, &IGeometry::get_GeometryType)) {
    case qeltGeometryPoint:
      RETURN_IF_FAILED(WritePoint(geometry, form, layout, target));
      break;
    case qeltGeometryMultipoint:
      RETURN_IF_FAILED(WriteMultipoint(geometry, form, layout, target));
      break;
    case qeltGeometryPolyline:
      RETURN_IF_FAILED(WritePaths(geometry, form, layout, false, target));
      break;
    case qeltGeometryPolygon:
      RETURN_IF_FAILED(WritePaths(geometry, form, layout, true, target));
      break;
    case qeltGeometryEnvelope:
      RETURN_IF_FAILED(WriteEnvelope(geometry, form, layout, target));
      break;
    default:
      return RefuseJson(u"Geometries of this kind have no JSON form.");
  }
  const ISpatialReferencePtr reference =
      withReference ? ObjectOf(&geometry, &IGeometry::get_SpatialReference) : nullptr;
  if (!reference) return S_OK;
  IJSONObjectPtr member;
  RETURN_IF_FAILED(target.CreateMemberObject(u"spatialReference", &member));
  return ReferenceToJson(*reference, *member);
}

namespace {

/// One vertex as a JSON array of numbers, as `VertexWriter` without quantization adds it.
HRESULT WriteVertex(IJSONWriter& writer, const Vertex& vertex, const CoordinateForm& form,
                    Layout layout) {
  double numbers[4] = {RoundedTo(vertex.x, form.decimals), RoundedTo(vertex.y, form.decimals)};
  size_t count = 2;
  // Counting up instead of using fixed places puts M third when there is no Z, as ReadVertex
  // expects.
  if (layout.z) numbers[count++] = RoundedTo(vertex.z, form.decimals);
  if (layout.m) numbers[count++] = RoundedTo(vertex.m, form.decimals);
  return writer.WriteNumbers(u"", std::span<const double>(numbers, count), -1);
}

HRESULT WriteAwareness(IJSONWriter& writer, Layout layout) {
  if (layout.z) RETURN_IF_FAILED(writer.WriteBoolean(u"hasZ", VARIANT_TRUE));
  if (layout.m) RETURN_IF_FAILED(writer.WriteBoolean(u"hasM", VARIANT_TRUE));
  return S_OK;
}

// Writes only the end of each step, which would lose an arc's interior vertex. The caller must
// rule out arcs first, as WriteGeometryJson does.
HRESULT WriteVertices(IJSONWriter& writer, TextView name, const Part& part,
                      const CoordinateForm& form, Layout layout) {
  RETURN_IF_FAILED(writer.StartArray(name));
  for (const PathStep& step : part) RETURN_IF_FAILED(WriteVertex(writer, step.end, form, layout));
  return writer.EndArray();
}

/// The vertices of a polyline or polygon of one straight part without Z and M, which is what most
/// shapes are; false for any other geometry.
bool ReadSimplePart(IGeometry& geometry, std::vector<WKSPoint>& vertices) {
  const IGeometryCollectionPtr parts(&geometry);
  const ISegmentCollectionPtr segments(&geometry);
  const IPointCollectionPtr points(&geometry);
  if (!parts || !segments || !points) return false;
  // These tests come before the vertices are copied, so a geometry that does not qualify costs
  // little. PartsOf then reads it instead.
  if (ValueOf(parts, &IGeometryCollection::get_GeometryCount) != 1 ||
      FlagOf(segments, &ISegmentCollection::HasNonLinearSegments))
    return false;
  const Awareness awareness = AwarenessOf(geometry);
  if (awareness.z || awareness.m) return false;
  // The vector has to have its full size beforehand, because the query fills the elements it is
  // given. If the query fails, the contents mean nothing and the caller must go by the result.
  vertices.resize(ValueOf(points, &IPointCollection::get_PointCount));
  return SUCCEEDED(points->QueryWKSPoints(0, vertices));
}

HRESULT WriteSimplePart(IJSONWriter& writer, std::span<const WKSPoint> vertices,
                        const CoordinateForm& form) {
  // A writer that offers the extra interface gets all coordinates in one flat run, x0, y0, x1, y1
  // and so on, which saves a call for each vertex. Other writers get the same part vertex by
  // vertex below.
  if (const IJSONVertexWriterPtr inOneCall(&writer); inOneCall) {
    std::vector<double> numbers;
    numbers.reserve(vertices.size() * 2);
    for (const WKSPoint& vertex : vertices) {
      numbers.push_back(RoundedTo(vertex.X, form.decimals));
      numbers.push_back(RoundedTo(vertex.Y, form.decimals));
    }
    return inOneCall->WriteVertices(u"", numbers, 2, -1);
  }
  RETURN_IF_FAILED(writer.StartArray(u""));
  for (const WKSPoint& vertex : vertices) {
    const double numbers[2] = {RoundedTo(vertex.X, form.decimals),
                               RoundedTo(vertex.Y, form.decimals)};
    RETURN_IF_FAILED(writer.WriteNumbers(u"", numbers, -1));
  }
  return writer.EndArray();
}

}  // namespace

// S_FALSE means that nothing was written and another route, such as GeometryToJson, is needed. It
// is a success code, so a caller has to compare for it; a test for failure alone would miss it.
HRESULT WriteGeometryJson(IGeometry& geometry, bool withReference, const CoordinateForm& form,
                          TextView name, IJSONWriter& writer) {
  if (form.quantization) return S_FALSE;
  const auto type = ValueOf(&geometry, &IGeometry::get_GeometryType);
  if (type != qeltGeometryPoint && type != qeltGeometryMultipoint && type != qeltGeometryPolyline &&
      type != qeltGeometryPolygon)
    return S_FALSE;
  std::vector<WKSPoint> simple;
  std::vector<Part> parts;
  // Empty geometries skip the short route and are written through PartsOf, which also keeps their
  // Z and M awareness.
  const bool isSimple = (type == qeltGeometryPolyline || type == qeltGeometryPolygon) &&
                        !FlagOf(&geometry, &IGeometry::get_IsEmpty) &&
                        ReadSimplePart(geometry, simple);
  if (!isSimple) RETURN_IF_FAILED(PartsOf(geometry, form.writeCurves, parts));
  const bool curved = std::ranges::any_of(parts, [](const Part& part) {
    return std::ranges::any_of(part, [](const PathStep& step) { return step.through.has_value(); });
  });
  // The last point at which the geometry can be declined. Once StartObject has run, the output
  // cannot be taken back, so all such decisions stay above it.
  if (curved) return S_FALSE;
  // ReadSimplePart accepts only geometries without Z and M, so there is no need to ask for their
  // awareness again.
  const Awareness awareness = isSimple ? Awareness() : AwarenessOf(geometry);
  const Layout layout{awareness.z, awareness.m};

  RETURN_IF_FAILED(writer.StartObject(name));
  if (isSimple) {
    RETURN_IF_FAILED(writer.StartArray(type == qeltGeometryPolygon ? u"rings" : u"paths"));
    RETURN_IF_FAILED(WriteSimplePart(writer, simple, form));
    RETURN_IF_FAILED(writer.EndArray());
  } else if (type == qeltGeometryPoint) {
    // A point without a vertex still gets its "x" and "y", from a default Vertex.
    const Vertex vertex = parts.empty() || parts[0].empty() ? Vertex() : parts[0][0].end;
    RETURN_IF_FAILED(writer.WriteDouble(u"x", RoundedTo(vertex.x, form.decimals)));
    RETURN_IF_FAILED(writer.WriteDouble(u"y", RoundedTo(vertex.y, form.decimals)));
    if (layout.z) RETURN_IF_FAILED(writer.WriteDouble(u"z", RoundedTo(vertex.z, form.decimals)));
    if (layout.m) RETURN_IF_FAILED(writer.WriteDouble(u"m", RoundedTo(vertex.m, form.decimals)));
  } else if (type == qeltGeometryMultipoint) {
    RETURN_IF_FAILED(WriteAwareness(writer, layout));
    RETURN_IF_FAILED(
        WriteVertices(writer, u"points", parts.empty() ? Part() : parts[0], form, layout));
  } else {
    RETURN_IF_FAILED(WriteAwareness(writer, layout));
    RETURN_IF_FAILED(writer.StartArray(type == qeltGeometryPolygon ? u"rings" : u"paths"));
    for (const Part& part : parts) RETURN_IF_FAILED(WriteVertices(writer, u"", part, form, layout));
    RETURN_IF_FAILED(writer.EndArray());
  }
  const ISpatialReferencePtr reference =
      withReference ? ObjectOf(&geometry, &IGeometry::get_SpatialReference) : nullptr;
  if (reference) {
    // The reference is built as an object in memory and then copied to the writer, so both routes
    // share ReferenceToJson and give the same members.
    const auto member = CreateObject<IJSONObject>(kJSONObjectClass);
    if (!member) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(ReferenceToJson(*reference, *member));
    RETURN_IF_FAILED(member->ToJSON(u"spatialReference", &writer));
  }
  return writer.EndObject();
}

// A type of null or any lets the members decide the kind; another type is taken as given. Asking
// for a point from an object without "x" gives an empty point, while a polyline without its paths
// is refused.
HRESULT GeometryFromJson(IJSONObject& source, qeltGeometryType type, bool hasZ, bool hasM,
                         IGeometry** geometry) {
  RETURN_IF_FAILED(ClearOut(geometry));
  const qeltGeometryType kind =
      type == qeltGeometryNull || type == qeltGeometryAny ? KindOf(source) : type;
  if (kind == qeltGeometryNull) return RefuseJson(u"The JSON holds no geometry.");
  const Layout layout = LayoutOf(source, kind, {hasZ, hasM});
  // The layout says which numbers the JSON holds, the awareness what the geometry will support.
  // With hasM asked for and only "hasZ" in the JSON, no M is read, yet the geometry is made M
  // aware.
  const Awareness awareness{layout.z || hasZ, layout.m || hasM};

  IGeometryPtr made;
  if (kind == qeltGeometryEnvelope) {
    RETURN_IF_FAILED(ReadEnvelope(source, layout, awareness, &made));
  } else if (kind == qeltGeometryPoint || kind == qeltGeometryMultipoint ||
             kind == qeltGeometryPolyline || kind == qeltGeometryPolygon) {
    std::vector<Part> parts;
    RETURN_IF_FAILED(ReadPartsOf(source, kind, layout, parts));
    RETURN_IF_FAILED(MakeGeometry(kind, awareness, parts, &made));
  } else {
    return RefuseJson(u"Geometries of this kind have no JSON form.");
  }

  IJSONObjectPtr member;
  // A member that is not an object is passed over and the geometry gets no reference. An object
  // that cannot be read as one fails the whole call, and the geometry already made is not handed
  // out.
  if (source.TryGetObject(u"spatialReference", &member) == S_OK) {
    ISpatialReferencePtr reference;
    RETURN_IF_FAILED(ReferenceFromJson(*member, &reference));
    RETURN_IF_FAILED(made->putref_SpatialReference(reference));
  }
  return Answer(geometry, made);
}

// The system comes first, as an id or a text, then the vertical system, then grids and tolerances.
HRESULT ReferenceToJson(ISpatialReference& reference, IJSONObject& target) {
  RETURN_IF_FAILED(WriteSystem(reference, target));
  RETURN_IF_FAILED(WriteVerticalSystem(reference, target));
  return WriteGrids(reference, target);
}

// The system has to be made first, because the later steps only adjust it. The caller receives the
// reference once all of them have succeeded.
HRESULT ReferenceFromJson(IJSONObject& source, ISpatialReference** reference) {
  RETURN_IF_FAILED(ClearOut(reference));
  const ISpatialReferenceFactoryPtr factory = Factory();
  if (!factory) return E_FAIL;
  ISpatialReferencePtr made;
  RETURN_IF_FAILED(ReadSystem(source, *factory, &made));
  // Guards the dereferences below against a factory that reports success without giving an object.
  if (!made) return E_FAIL;
  RETURN_IF_FAILED(ReadVerticalSystem(source, *factory, *made));
  RETURN_IF_FAILED(ReadGrids(source, *made));
  RETURN_IF_FAILED(ReadTolerances(source, *made));
  return Answer(reference, made);
}

// Units have no text form here, unlike systems and transformations, so one without a positive id
// is refused.
HRESULT UnitToJson(IUnit& unit, IJSONObject& target) {
  const int32_t code = ValueOf(&unit, &ISpatialReferenceInfo::get_FactoryCode);
  if (code <= 0) return RefuseJson(u"A unit without a well-known id has no JSON form.");
  return target.AddInteger(u"uwkid", code);
}

// The id is handed to the factory unchecked, and the factory's result is the answer for an unknown
// one.
HRESULT UnitFromJson(IJSONObject& source, IUnit** unit) {
  RETURN_IF_FAILED(ClearOut(unit));
  int32_t code = 0;
  if (source.TryGetInteger(u"uwkid", &code) != S_OK) {
    return RefuseJson(u"A unit has no well-known id.");
  }
  const ISpatialReferenceFactoryPtr factory = Factory();
  return factory ? factory->CreateUnit(code, unit) : E_FAIL;
}

HRESULT GeoTransformationToJson(IGeoTransformation& transformation, IJSONObject& target) {
  return WriteIdOrText(transformation, &IGeoTransformation::get_FactoryCode, target);
}

// Mirrors WriteIdOrText: the id is preferred and the text is read only when "wkid" is not an
// integer. Unlike ReadSystem, it does not look for "latestWkid".
HRESULT GeoTransformationFromJson(IJSONObject& source, IGeoTransformation** transformation) {
  RETURN_IF_FAILED(ClearOut(transformation));
  const ISpatialReferenceFactoryPtr factory = Factory();
  if (!factory) return E_FAIL;
  int32_t code = 0;
  if (source.TryGetInteger(u"wkid", &code) == S_OK) {
    return factory->CreateGeoTransformation(code, transformation);
  }
  BString wkt;
  if (source.TryGetString(u"wkt", &wkt) == S_OK) {
    return factory->CreateGeoTransformationFromText(wkt, transformation);
  }
  return RefuseJson(u"A transformation has neither a well-known id nor a well-known text.");
}

}  // namespace morvath
