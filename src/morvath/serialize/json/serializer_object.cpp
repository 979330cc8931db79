/*
 * Sets up the serializer and offers its entry points for geometries, rows, record sets and errors.
 * Init comes first: it keeps the writer in writer_, fills params_ from the property set, works out
 * the quantization and creates converter_, on which the later calls rely. Quantization has two
 * results that must agree: an affine transformation, put back into the property set, that turns
 * map coordinates into grid coordinates, and the JSON object in transform_ that tells a reader how
 * to turn them back. GetErrorObject is the exception to the order, since it brings its own writer.
 */
#include <cmath>

#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_result_options.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

// Holds both directions of the grid. The four doubles feed the transformation, as in (x +
// translateX) * scaleX; the two vectors are the opposite way, written to JSON as cell size and
// origin in map units.
struct Quantization {
  String origin = u"upperLeft";
  double translateX = 0, translateY = 0, scaleX = 0, scaleY = 0;
  std::vector<double> scale, translate;
  // Stays false when a view asks for an origin that is neither upperLeft nor lowerLeft; then no
  // Move or Scale is applied.
  bool transformed = false;
};

// Takes the grid of the output spatial reference itself. With x0 = -400 and units = 1000, x =
// -399.5 becomes (-399.5 + 400) * 1000 = 500, and a reader gets it back as 500 * 0.001 - 400.
HRESULT EditQuantization(IPropertySet* properties, IJSONObject* parameters, Quantization& grid) {
  const auto reference =
      ObjectOf<ISpatialReference>(PropertyOf(properties, u"outputSpatialReference"));
  if (!reference) return E_INVALIDARG;
  double x0 = 0, y0 = 0, units = 0;
  RETURN_IF_FAILED(reference->GetFalseOriginAndUnits(&x0, &y0, &units));
  // Written as !(units > 0) so that NaN is refused along with zero and negatives; 1 / units below
  // depends on it.
  if (!(units > 0) || !std::isfinite(units)) return E_FAIL;
  BString origin;
  if (parameters->TryGetString(u"originPosition", &origin) == S_OK) grid.origin = origin;
  grid.translateX = -x0;
  grid.translateY = -y0;
  grid.scaleX = units;
  // Any origin other than lowerLeft, including the default when none is given, turns the y axis
  // round.
  grid.scaleY = EqualsNoCase(grid.origin, u"lowerLeft") ? units : -units;
  grid.transformed = true;
  grid.translate = {x0, y0};
  grid.scale = {1 / units, 1 / units};
  return S_OK;
}

// Lays the grid over the requested extent, which is required: a missing or unreadable one is
// E_FAIL.
HRESULT ViewQuantization(IJSONConverterGeometry* converter, IJSONObject* parameters,
                         int32_t maximumOffset, Quantization& grid) {
  IJSONObjectPtr extentObject;
  IGeometryPtr geometry;
  if (parameters->TryGetObject(u"extent", &extentObject) != S_OK || !extentObject ||
      FAILED(converter->ToGeometry(extentObject, qeltGeometryEnvelope, VARIANT_FALSE, VARIANT_FALSE,
                                   &geometry)))
    return E_FAIL;
  const IEnvelopePtr extent(geometry);
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  if (!extent || FAILED(extent->QueryCoords(&xMin, &yMin, &xMax, &yMax))) return E_FAIL;
  BString origin;
  if (parameters->TryGetString(u"originPosition", &origin) == S_OK) grid.origin = origin;
  double tolerance = 0;
  // The result is not needed, because a missing tolerance leaves 0, which counts as none.
  parameters->TryGetDouble(u"tolerance", &tolerance);

  // By default each axis is cut into 10000 steps of its own: an extent 5000 wide and 2000 high
  // gives 0.5 and 0.2. A positive tolerance replaces both steps, and failing that a positive
  // maximum offset does.
  double stepX = (xMax - xMin) / 10000, stepY = (yMax - yMin) / 10000;
  if (tolerance > 0) {
    stepX = stepY = tolerance;
  } else if (maximumOffset > 0) {
    stepX = stepY = maximumOffset;
  }
  // An extent without width or height would give steps of 0 and an infinite scale.
  if (!(stepX > 0) || !(stepY > 0) || !std::isfinite(stepX) || !std::isfinite(stepY)) return E_FAIL;
  if (EqualsNoCase(grid.origin, u"lowerLeft")) {
    grid.translateX = -xMin;
    grid.translateY = -yMin;
    grid.scaleX = 1 / stepX;
    grid.scaleY = 1 / stepY;
    grid.translate = {xMin, yMin};
    grid.transformed = true;
  } else if (EqualsNoCase(grid.origin, u"upperLeft")) {
    // The upper left corner becomes the zero point and y grows downwards. With xMin 100, yMax 500
    // and steps of 0.5, the point (110, 490) moves to (10, -10) and scales by (2, -2) to (20, 20).
    grid.translateX = -xMin;
    grid.translateY = -yMax;
    grid.scaleX = 1 / stepX;
    grid.scaleY = -1 / stepY;
    grid.translate = {xMin, yMax};
    grid.transformed = true;
  }
  grid.scale = {stepX, stepY};
  return S_OK;
}

HRESULT AddDoubleValuesToJSONArray(IJSONArray* array, const std::vector<double>& values) {
  if (!array) return E_INVALIDARG;
  for (const double value : values) RETURN_IF_FAILED(array->AddDouble(value));
  return S_OK;
}

}  // namespace

// Having no properties or no quantization parameter is normal and answers S_OK with nothing
// changed.
HRESULT JSONSerializerKivImpl::SetQuantizationProperties(IPropertySet* properties) {
  if (!properties) return S_OK;
  Variant offset;
  int32_t maximumOffset = 0;
  // An offset that cannot be converted leaves 0, and ViewQuantization then ignores it.
  if (SUCCEEDED(KivCoreUtil::ChangeVariantType(&offset,
                                               PropertyOf(properties, u"maximumAllowableOffset"),
                                               LOCALE_USER_DEFAULT, 0, VT_I4)))
    maximumOffset = offset.lVal;
  const auto parameters = ObjectOf<IJSONObject>(PropertyOf(properties, u"quantizationParameter"));
  if (!parameters) return S_OK;
  BString mode;
  // Only the word "edit", in any case, selects the spatial reference's grid; a missing or
  // different mode is treated as a view.
  const bool edit = parameters->TryGetString(u"mode", &mode) == S_OK && EqualsNoCase(mode, u"edit");

  Quantization grid;
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!converter) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(edit ? EditQuantization(properties, parameters, grid)
                        : ViewQuantization(converter, parameters, maximumOffset, grid));

  const auto transformation = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
  const auto transform = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!transformation || !transform) return E_OUTOFMEMORY;
  if (grid.transformed) {
    // The move is in map units and so must come before the scaling; the other way round, the
    // offset would be applied to grid units.
    RETURN_IF_FAILED(transformation->Move(grid.translateX, grid.translateY));
    RETURN_IF_FAILED(transformation->Scale(grid.scaleX, grid.scaleY));
  }
  RETURN_IF_FAILED(transform->AddString(u"originPosition", grid.origin));
  IJSONArrayPtr scale, translate;
  RETURN_IF_FAILED(transform->CreateMemberArray(u"scale", &scale));
  RETURN_IF_FAILED(AddDoubleValuesToJSONArray(scale, grid.scale));
  RETURN_IF_FAILED(transform->CreateMemberArray(u"translate", &translate));
  RETURN_IF_FAILED(AddDoubleValuesToJSONArray(translate, grid.translate));
  // Assigned only once both arrays are filled, so that a failure above never leaves a half-built
  // transform to be written.
  transform_ = transform;
  // -1 is the numeric value of VARIANT_TRUE.
  RETURN_IF_FAILED(properties->SetProperty(u"writeDeltaEncoded104", Variant(int16_t{-1})));
  return properties->SetProperty(u"deltaTransformation2D", Variant(transformation));
}

HRESULT JSONSerializerKivImpl::Init(IJSONWriter* writer, IPropertySet* properties) {
  if (!writer) return E_POINTER;
  writer_ = writer;
  InitWriteRecordSetParams(properties, params_);
  RETURN_IF_FAILED(writer_->put_Formatted(params_.formatted ? VARIANT_TRUE : VARIANT_FALSE));
  RETURN_IF_FAILED(writer_->put_Indent(params_.indentLevel));
  // Has to run before InitSerializer below, so that the set handed to the converter already holds
  // the transformation. The result is not checked: quantization parameters that are refused do not
  // make Init fail.
  if (properties) SetQuantizationProperties(properties);
  converter_ = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!converter_) return E_OUTOFMEMORY;
  // The options interface is optional, but if the converter has it, a failure to initialize is a
  // failure of Init.
  if (const IJSONConverterOptionsPtr options(converter_); options)
    RETURN_IF_FAILED(options->InitSerializer(writer_, properties));
  return S_OK;
}

HRESULT JSONSerializerKivImpl::WriteCoordinateQuantizationTransformObjectJO() {
  // Without quantization there is nothing to write, and that is a success.
  if (!writer_ || !transform_) return S_OK;
  const HRESULT written = transform_->ToJSON(u"transform", writer_);
  // Other success codes are flattened to S_OK for the caller.
  return FAILED(written) ? written : S_OK;
}

HRESULT JSONSerializerKivImpl::WriteSpatialReference(TextView name, ISpatialReference* reference) {
  if (!writer_ || !converter_) return E_UNEXPECTED;
  return converter_->WriteSpatialReference(writer_, name, reference);
}

// Follows the parameters: with geometry switched off, or none given, it writes nothing and
// succeeds. The overload below does not look at writeGeometry and leaves the spatial reference to
// its caller.
HRESULT JSONSerializerKivImpl::WriteGeometry(TextView name, IGeometry* geometry) {
  if (!params_.writeGeometry || !geometry) return S_OK;
  return WriteGeometry(name, geometry, params_.skipSpatialReference);
}

HRESULT JSONSerializerKivImpl::WriteGeometry(TextView name, IGeometry* geometry,
                                             bool skipSpatialReference) {
  if (!writer_ || !converter_) return E_UNEXPECTED;
  return converter_->WriteGeometry(writer_, name, geometry,
                                   skipSpatialReference ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT JSONSerializerKivImpl::WriteRow(TextView name, IRow* row, IFields* fields,
                                        const std::vector<int32_t>* positions,
                                        IGeometryResultOptions* options) {
  if (!row || !fields) return E_POINTER;
  if (!writer_ || !converter_) return E_UNEXPECTED;
  // Stands in for missing positions, and an empty list means that column i reads value i. Being
  // const like *positions, it lets the conditional below pick either one without copying.
  const std::vector<int32_t> none;
  const geometry_options reshaping(options);
  // Null is kept apart from default options, because WriteRowInternal skips reshaping altogether
  // when it gets no options.
  const geometry_options* given = options ? &reshaping : nullptr;
  return params_.geoJson ? WriteRowInternalInGeoJson(writer_, converter_, params_, name, row,
                                                     fields, positions ? *positions : none, given)
                         : WriteRowInternal(writer_, converter_, params_, name, row, fields,
                                            positions ? *positions : none, given);
}

HRESULT JSONSerializerKivImpl::WriteRecordSet(TextView name, IRecordSet* records,
                                              IGeometryResultOptions* options, int32_t* rowCount,
                                              ISpatialReference* outputReference,
                                              IJSONObject* transform) {
  if (!writer_) return E_UNEXPECTED;
  // A record set without Z, M or a wanted object id must not take them from the next one.
  recordset_params params = params_;
  return WriteRecordSet(writer_, converter_, params, name, records, options, VARIANT_TRUE, rowCount,
                        outputReference, transform, false);
}

// Writes an object that holds the error object with its code, message and details. The details
// array is written even when `details` is null, and is then empty.
HRESULT JSONSerializerKivImpl::WriteErrorObject(TextView name, int32_t code, TextView message,
                                                IStringArray* details) {
  if (!writer_) return E_UNEXPECTED;
  RETURN_IF_FAILED(writer_->StartObject(name));
  RETURN_IF_FAILED(writer_->StartObject(Names::gErrorName));
  RETURN_IF_FAILED(writer_->WriteInteger(Names::gErrorCodeName, code));
  RETURN_IF_FAILED(writer_->WriteString(Names::gErrorMessageName, message));
  RETURN_IF_FAILED(writer_->StartArray(Names::gErrorDetailsName));
  int32_t count = 0;
  if (details) RETURN_IF_FAILED(details->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    BString detail;
    RETURN_IF_FAILED(details->get_Element(i, &detail));
    // Array elements carry no key, hence the empty name.
    RETURN_IF_FAILED(writer_->WriteString(u"", detail));
  }
  RETURN_IF_FAILED(writer_->EndArray());
  RETURN_IF_FAILED(writer_->EndObject());
  return writer_->EndObject();
}

// Gives the error as UTF-8 bytes in a variant instead of sending it to the serializer's own
// writer. The new writer does not get the formatting or indent from params_.
HRESULT JSONSerializerKivImpl::GetErrorObject(TextView name, int32_t code, TextView message,
                                              IStringArray* details, VARIANT* bytes) {
  if (!bytes) return E_POINTER;
  // VariantInit frees nothing, so the caller must pass a variant that owns nothing. On failure it
  // stays empty.
  VariantInit(bytes);
  const auto compact = CreateObject<IJSONWriter>(kJSONWriterClass);
  const IJSONWriterOutputPtr output(compact);
  if (!compact || !output) return E_FAIL;
  // WriteErrorObject writes to writer_, so the member is swapped for the length of the call;
  // another call on this object in the meantime would write to the wrong place.
  IJSONWriterPtr own = std::exchange(writer_, compact);
  const HRESULT written = WriteErrorObject(name, code, message, details);
  // Put back before the result is checked, so that a failure cannot leave the serializer with the
  // temporary writer.
  writer_ = std::move(own);
  RETURN_IF_FAILED(written);
  // A string_view owns no text, so `output` must stay alive while it is in use.
  std::string_view text;
  RETURN_IF_FAILED(output->get_Utf8(&text));
  Variant result =
      Variant::Bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  *bytes = result.Detach();
  return S_OK;
}

}  // namespace morvath
