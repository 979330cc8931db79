/*
 * Turns geometries, spatial references, geographic transformations and units into JSON and back,
 * handles GeoJSON geometries and reference systems, and writes affine transformations as matrices.
 * Methods that take a reader or writer work on a stream, while the Query and To methods work on a
 * JSON object that the caller holds. ReadObject and WriteThrough join the two, so both routes
 * mostly end in the same conversion functions. The write options live in `form_`, so
 * InitSerializer and put_Precision have to run before the writes that they are to affect.
 */
#include <array>

#include "morvath/components/json/geojson_forms.h"
#include "morvath/components/json/geometry_json.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

/// The option keys of `InitSerializer`.
constexpr char16_t kWriteCurves[] = u"writeCurves";
constexpr char16_t kWriteDeltaEncoded[] = u"writeDeltaEncoded104";
// Looked at only when the delta flag above is set; given alone, it has no effect.
constexpr char16_t kDeltaTransformation[] = u"deltaTransformation2D";

/// Writes and reads through JSON objects, so the text is the one that the objects write.
class JsonGeometryConverter final
    : public Implements<IJSONConverterGeometry, IJSONConverterOptions, IJSONConverterPrecision,
                        IJSONConverterUnits, IJSONConverterGeoJSON, IJSONConverterTransformations> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kJSONConverterGeometryClass); }

  HRESULT WriteGeometry(IJSONWriter* writer, TextView name, IGeometry* geometry,
                        VARIANT_BOOL skipSpatialReference) override {
    if (!writer || !geometry) return E_POINTER;
    // S_FALSE is the one answer that leads on to the object route; any other, success or failure,
    // is final. The fallback writes the whole value again under the same name, so it relies on
    // S_FALSE meaning that nothing has reached the writer yet.
    const HRESULT direct =
        WriteGeometryJson(*geometry, !skipSpatialReference, form_, name, *writer);
    if (direct != S_FALSE) return direct;
    return WriteThrough(writer, name, [&](IJSONObject& object) {
      return GeometryToJson(*geometry, !skipSpatialReference, form_, object);
    });
  }

  HRESULT QueryJSONGeometry(IGeometry* geometry, VARIANT_BOOL skipSpatialReference,
                            IJSONObject* target) override {
    if (!geometry || !target) return E_POINTER;
    return GeometryToJson(*geometry, !skipSpatialReference, form_, *target);
  }

  HRESULT ReadGeometry(IJSONReader* reader, qeltGeometryType type, VARIANT_BOOL hasZ,
                       VARIANT_BOOL hasM, IGeometry** geometry) override {
    RETURN_IF_FAILED(ClearOut(geometry));
    IJSONObjectPtr object;
    RETURN_IF_FAILED(ReadObject(reader, &object));
    // A JSON null gives S_FALSE and no geometry, which lets a caller tell an absent value from a
    // failure. ToGeometry, by contrast, answers a null source with E_POINTER.
    return object ? GeometryFromJson(*object, type, hasZ, hasM, geometry) : S_FALSE;
  }

  HRESULT ToGeometry(IJSONObject* source, qeltGeometryType type, VARIANT_BOOL hasZ,
                     VARIANT_BOOL hasM, IGeometry** geometry) override {
    RETURN_IF_FAILED(ClearOut(geometry));
    return source ? GeometryFromJson(*source, type, hasZ, hasM, geometry) : E_POINTER;
  }

  /// A null reference is written as null.
  HRESULT WriteSpatialReference(IJSONWriter* writer, TextView name,
                                ISpatialReference* reference) override {
    if (!writer) return E_POINTER;
    if (!reference) return writer->WriteNull(name);
    return WriteThrough(writer, name,
                        [&](IJSONObject& object) { return ReferenceToJson(*reference, object); });
  }

  HRESULT QueryJSONSpatialReference(ISpatialReference* reference, IJSONObject* target) override {
    if (!reference || !target) return E_POINTER;
    return ReferenceToJson(*reference, *target);
  }

  HRESULT ReadSpatialReference(IJSONReader* reader, ISpatialReference** reference) override {
    RETURN_IF_FAILED(ClearOut(reference));
    IJSONObjectPtr object;
    RETURN_IF_FAILED(ReadObject(reader, &object));
    return object ? ReferenceFromJson(*object, reference) : S_FALSE;
  }

  HRESULT ToSpatialReference(IJSONObject* source, ISpatialReference** reference) override {
    RETURN_IF_FAILED(ClearOut(reference));
    return source ? ReferenceFromJson(*source, reference) : E_POINTER;
  }

  HRESULT QueryJSONGeoTransformation(IGeoTransformation* transformation,
                                     IJSONObject* target) override {
    if (!transformation || !target) return E_POINTER;
    return GeoTransformationToJson(*transformation, *target);
  }

  HRESULT ToGeoTransformation(IJSONObject* source, IGeoTransformation** transformation) override {
    RETURN_IF_FAILED(ClearOut(transformation));
    return source ? GeoTransformationFromJson(*source, transformation) : E_POINTER;
  }

  /// Options not given take their defaults again. The writer says nothing that matters here.
  HRESULT InitSerializer(IJSONWriter*, IPropertySet* options) override {
    form_.writeCurves = PropertyOf(options, kWriteCurves).AsBool();
    // Cleared first, so that a transformation from an earlier call does not outlive a call that no
    // longer asks for delta encoding. The precision is not among these options: `form_.decimals`
    // keeps what put_Precision set.
    form_.quantization = nullptr;
    if (PropertyOf(options, kWriteDeltaEncoded).AsBool()) {
      form_.quantization = ObjectOf<ITransformation>(PropertyOf(options, kDeltaTransformation));
    }
    return S_OK;
  }

  /// The precision is in effect from `put_Precision` on, so there is nothing left to do.
  HRESULT ApplyPrecision() override { return S_OK; }

  // The value is stored unchecked and stays in effect for later writes, GeoJSON included, until it
  // is set again.
  HRESULT put_Precision(int32_t decimals) override {
    form_.decimals = decimals;
    return S_OK;
  }

  HRESULT QueryJSONAffineTransformation(IAffineTransformation2D* transformation,
                                        IJSONObject* target) override {
    if (!transformation || !target) return E_POINTER;
    // The coefficients are where the origin and the two unit points go.
    std::array<WKSPoint, 3> points = {{{0, 0}, {1, 0}, {0, 1}}};
    // The points are transformed in place. For x' = 2x + 10 and y' = 3y + 20 they become (10, 20),
    // (12, 20) and (10, 23).
    RETURN_IF_FAILED(transformation->TransformPoints(qeltTransformForward, points));
    const auto [origin, xUnit, yUnit] = points;
    // Taking the origin away from each unit point leaves the linear part, and the origin itself is
    // the shift. The example gives the rows {2, 0, 10} and {0, 3, 20}, so each row holds the x
    // factor, the y factor and the offset of one output coordinate.
    const std::array<std::array<double, 3>, 2> rows = {
        {{xUnit.X - origin.X, yUnit.X - origin.X, origin.X},
         {xUnit.Y - origin.Y, yUnit.Y - origin.Y, origin.Y}}};
    IJSONArrayPtr matrix;
    // The matrix is an array of two row arrays, [[2, 0, 10], [0, 3, 20]] in the example. The rows
    // are filled one at a time, so a failure part of the way can leave an incomplete matrix in the
    // target.
    RETURN_IF_FAILED(target->CreateMemberArray(u"matrix", &matrix));
    for (const auto& row : rows) {
      IJSONArrayPtr numbers;
      RETURN_IF_FAILED(matrix->CreateMemberArray(&numbers));
      for (const double number : row) RETURN_IF_FAILED(numbers->AddDouble(number));
    }
    return S_OK;
  }

  HRESULT QueryJSONUnit(IUnit* unit, IJSONObject* target) override {
    if (!unit || !target) return E_POINTER;
    return UnitToJson(*unit, *target);
  }

  HRESULT ToUnit(IJSONObject* source, IUnit** unit) override {
    RETURN_IF_FAILED(ClearOut(unit));
    return source ? UnitFromJson(*source, unit) : E_POINTER;
  }

  /// A null geometry is written as null.
  HRESULT WriteGeoJSONGeometry(IJSONWriter* writer, TextView name, IGeometry* geometry,
                               int32_t options) override {
    if (!writer) return E_POINTER;
    if (!geometry) return writer->WriteNull(name);
    // Goes straight to the writer, without a JSON object in between. Of `form_` only the decimals
    // count here; the curve and quantization options have no bearing on GeoJSON.
    return WriteGeoJson(*geometry, options, form_.decimals, name, *writer);
  }

  HRESULT WriteGeoJSONCrs(IJSONWriter* writer, ISpatialReference* reference) override {
    if (!writer) return E_POINTER;
    // The member name is fixed, and a null reference still writes it, as "crs": null, rather than
    // leaving it out.
    if (!reference) return writer->WriteNull(u"crs");
    return WriteThrough(writer, u"crs", [&](IJSONObject& object) {
      return GeoJsonOfReference(*reference, object);
    });
  }

  // `dimensions` is a set of bits: a geometry whose type has its bit missing is refused. With
  // kGeoJsonPoints alone, a "MultiPoint" is read and a "LineString" fails. Heights are kept only
  // when `options` has kGeoJsonReadZ.
  HRESULT ReadGeoJSONGeometry(IJSONReader* reader, int32_t options, int32_t dimensions,
                              IGeometry** geometry) override {
    RETURN_IF_FAILED(ClearOut(geometry));
    IJSONObjectPtr object;
    RETURN_IF_FAILED(ReadObject(reader, &object));
    return object ? GeometryOfGeoJson(*object, options, dimensions, geometry) : S_FALSE;
  }

  HRESULT ToGeoJSONGeometry(IJSONObject* source, int32_t options, int32_t dimensions,
                            IGeometry** geometry) override {
    RETURN_IF_FAILED(ClearOut(geometry));
    return source ? GeometryOfGeoJson(*source, options, dimensions, geometry) : E_POINTER;
  }

  HRESULT ReadGeoJSONCrs(IJSONReader* reader, ISpatialReference** reference) override {
    RETURN_IF_FAILED(ClearOut(reference));
    IJSONObjectPtr object;
    RETURN_IF_FAILED(ReadObject(reader, &object));
    // S_FALSE has two sources here: a JSON null, and an object whose "properties" are absent or
    // hold neither a "name" nor a "wkt" string. The reference is null in both cases.
    return object ? ReferenceOfGeoJson(*object, reference) : S_FALSE;
  }

 private:
  // Fills a fresh object completely before writing it, so when `fill` fails the writer has not
  // been touched and no half-written member is left in its output. `fill` takes an IJSONObject&
  // and returns an HRESULT.
  template <class Fill>
  static HRESULT WriteThrough(IJSONWriter* writer, TextView name, Fill fill) {
    IJSONObjectPtr object;
    RETURN_IF_FAILED(CreateObject(kJSONObjectClass, &object));
    RETURN_IF_FAILED(fill(*object));
    return object->ToJSON(name, writer);
  }

  /// The object at which the reader stands; null, with S_OK, for a JSON null, past which the
  /// reader steps.
  static HRESULT ReadObject(IJSONReader* reader, IJSONObject** object) {
    if (!reader) return E_POINTER;
    JSONToken token = JSONToken::kEnd;
    RETURN_IF_FAILED(reader->get_CurrentToken(&token));
    // On the null path `object` is not assigned, so callers pass an empty pointer and test it
    // afterwards. Without the step past the null, the caller's next read would meet the same token
    // again.
    if (token != JSONToken::kNull) return reader->ReadObject(object);
    reader->Read();
    return S_OK;
  }

  // Shared by the writing methods and kept between calls; the reading methods do not use it.
  CoordinateForm form_;
};

// Initialised when the module loads, which registers the class under the same id that GetCLSID
// reports. The two have to stay equal, or an object would name a class other than the one it was
// created from.
const auto kRegistered = RegisterClass<JsonGeometryConverter>(kJSONConverterGeometryClass);

}  // namespace
}  // namespace morvath
