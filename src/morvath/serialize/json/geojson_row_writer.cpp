/*
 * Writes one row as a GeoJSON feature in two passes. The first reads the row's values by column
 * and collects them in a JSON object, setting the shape and the object id aside on the way. The
 * second sends the members to the writer in a fixed order: type, layer id, id, geometry,
 * properties. Values are gathered first because the id and the geometry precede the properties in
 * the output but are known only once the columns have been read.
 */
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/result_options.h"
#include "morvath/core/values/date_texts.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;
using Column = JSONSerializerKivImpl::RowFields::Column;

/// The row's shape with M-awareness switched off while the feature is written; the geometry is
/// the row's own, so its awareness is put back on every way out.
class ShapeWithoutMeasures {
 public:
  ShapeWithoutMeasures() = default;
  // Two copies would each put the flag back, the first of them while the other still needs it off.
  ShapeWithoutMeasures(const ShapeWithoutMeasures&) = delete;
  ShapeWithoutMeasures& operator=(const ShapeWithoutMeasures&) = delete;
  ~ShapeWithoutMeasures() {
    if (aware_) aware_->put_MAware(hadM_);
  }

  // Takes over a shape and remembers its flag; a later call replaces the earlier shape, so with
  // two geometry columns the last non-null one is written.
  void Take(IGeometry* shape) {
    // The former shape is restored before the new one is asked. If both are the same geometry,
    // asking first would read the false set here and lose the true it had.
    if (aware_) aware_->put_MAware(hadM_);
    shape_ = shape;
    aware_ = IMAwarePtr(shape);
    // Must be read before the flag is cleared below, as this is the value that gets put back.
    hadM_ = aware_ && FlagOf(aware_, &IMAware::get_MAware) ? VARIANT_TRUE : VARIANT_FALSE;
    if (aware_) aware_->put_MAware(VARIANT_FALSE);
  }
  IGeometry* Get() const { return shape_.Get(); }

 private:
  IGeometryPtr shape_;
  IMAwarePtr aware_;
  VARIANT_BOOL hadM_ = VARIANT_FALSE;
};

/// An XML document is held as its UTF-8 bytes.
String XmlText(const Variant& value) {
  if (value.vt != (VT_ARRAY | VT_UI1)) return value.AsString();
  const auto bytes = BytesOf(value);
  // The size is passed along, so the bytes need no terminating zero.
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

HRESULT AddIsoText(IJSONObject* properties, TextView key, const VARIANT& value,
                   qeltFieldType type) {
  const auto [text, result] = KivCoreUtil::VariantDateOrTimestampOffsetToISO(value, type);
  // Any result but S_OK counts as a failure, S_FALSE included, and so does a value that isn't a
  // string; the row then fails before any of it reaches the writer.
  if (result != S_OK || text.vt != VT_BSTR) return E_FAIL;
  return properties->AddString(key, BstrView(text.bstrVal));
}

/// Adds one property; a geometry value becomes the shape instead, and the object id is kept.
HRESULT AddProperty(IJSONObject* properties, const recordset_params& params, qeltFieldType type,
                    TextView key, const Variant& value, ShapeWithoutMeasures& shape,
                    bool& geometryFound, int64_t& objectId) {
  // Set ahead of the null test, so it tells that the row has a geometry column, not that it holds
  // a shape.
  if (type == qeltFieldTypeGeometry) geometryFound = true;
  // Nulls end here, so the conversions below meet real values. A null object id leaves `objectId`
  // at -1, and the feature gets no id.
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return properties->AddNull(key);
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return properties->AddInteger(key, static_cast<int16_t>(value.AsInt32()));
    case qeltFieldTypeInteger:
      return properties->AddInteger(key, value.AsInt32());
    case qeltFieldTypeSingle:
      return properties->AddSingle(key, static_cast<float>(value.AsDouble()));
    case qeltFieldTypeDouble:
      return properties->AddDouble(key, value.AsDouble());
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return properties->AddString(key, value.AsString());
    case qeltFieldTypeXML:
      return properties->AddString(key, XmlText(value));
    case qeltFieldTypeDate:
      return properties->AddDate(key, value.AsDate());
    case qeltFieldTypeOID:
      // Leaves before `objectId` is set, which drops the feature's own id as well as the property.
      if (params.skipObjectId) return S_OK;
      objectId = value.AsInt64(-1);
      return properties->AddInt64(key, objectId);
    case qeltFieldTypeGeometry:
      // A value that is not an object leaves the shape unset, and the feature then gets a null
      // geometry.
      if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH)
        shape.Take(IGeometryPtr(value.punkVal));
      return S_OK;
    case qeltFieldTypeBigInteger:
      return properties->AddInt64(key, value.AsInt64());
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      return AddIsoText(properties, key, value, type);
    // Types without a case, such as Blob and Raster, are left out of the properties without
    // failing the row.
    default:
      return S_OK;
  }
}

}  // namespace

HRESULT JSONSerializerKivImpl::WriteRowInternalInGeoJson(IJSONWriter* writer,
                                                         IJSONConverterGeometry* converter,
                                                         const recordset_params& params,
                                                         TextView name, IRow* row, IFields* fields,
                                                         const std::vector<int32_t>& positions,
                                                         const geometry_options* options) {
  if (!writer || !converter || !row || !fields) return E_INVALIDARG;
  RowFields resolved;
  // Looks up the columns for this one row; a caller with many rows can resolve them once and use
  // the overload below.
  RETURN_IF_FAILED(RowFields::Resolve(fields, resolved));
  return WriteRowInternalInGeoJson(writer, converter, params, name, row, resolved, positions,
                                   options);
}

HRESULT JSONSerializerKivImpl::WriteRowInternalInGeoJson(
    IJSONWriter* writer, IJSONConverterGeometry* converter, const recordset_params& params,
    TextView name, IRow* row, const RowFields& fields, const std::vector<int32_t>& positions,
    const geometry_options* options) {
  if (!writer || !converter || !row) return E_INVALIDARG;
  const auto count = static_cast<int32_t>(fields.columns.size());
  // `positions[i]` is the place in the row of column i: with {2, 0}, column 0 takes value 2 and
  // column 1 takes value 0. Empty means the same order, and a list shorter than the columns would
  // be read past its end.
  if (!positions.empty() && std::ssize(positions) < count) return E_INVALIDARG;
  const auto properties = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!properties) return E_OUTOFMEMORY;

  // Lives until the function returns, so M-awareness stays off through the geometry's writing and
  // comes back on early returns too.
  ShapeWithoutMeasures shape;
  bool geometryFound = false;
  // -1 stands for no id; 0 is a valid id and is written.
  int64_t objectId = -1;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = positions.empty() ? i : positions[i];
    Variant value;
    RETURN_IF_FAILED(row->get_Value(position, &value));
    const Column& column = fields.columns[i];
    // A column with an empty alias falls back to its name, so its key isn't blank.
    const bool byAlias = params.fieldAliasAsName && !TextView(column.alias).empty();
    const TextView key = byAlias ? TextView(column.alias) : TextView(column.name);
    RETURN_IF_FAILED(
        AddProperty(properties, params, column.type, key, value, shape, geometryFound, objectId));
  }

  // From here on a failure leaves a partly written object in the writer; errors in reading or
  // converting values have already returned.
  RETURN_IF_FAILED(writer->StartObject(name));
  RETURN_IF_FAILED(writer->WriteString(u"type", Names::gFeatureName));
  if (params.layerId >= 0) RETURN_IF_FAILED(writer->WriteInteger(Names::gLayerId, params.layerId));
  if (objectId >= 0) RETURN_IF_FAILED(writer->WriteInt64(Names::gId, objectId));
  // A null or empty shape is written as a null geometry.
  const bool hasShape = shape.Get() && !FlagOf(shape.Get(), &IGeometry::get_IsEmpty);
  if (params.writeGeometry && geometryFound && hasShape) {
    // A copy is densified or generalized, so that the row keeps its own shape.
    IGeometryPtr written = shape.Get();
    // Without options the row's own shape is written directly, with no copy made.
    if (options) {
      RETURN_IF_FAILED(FdaCoreUtil::ApplyGeometryResultOptionsToCopy(
          shape.Get(), options->densify, options->densifyParameter1, options->densifyParameter2,
          options->generalize, options->generalizationOffset, written));
    }
    const IJSONConverterGeoJSONPtr geoJson(converter);
    if (!geoJson) return E_NOINTERFACE;
    // M is left out in both cases, and Z as well unless `returnZ` is set.
    const int32_t word = params.returnZ ? kGeoJsonWithoutM : kGeoJsonWithoutM | kGeoJsonWithoutZ;
    RETURN_IF_FAILED(geoJson->WriteGeoJSONGeometry(writer, Names::gGeometryName, written, word));
  } else {
    // The member is written even without a shape, or when geometry is switched off, so a feature
    // always has a geometry member.
    RETURN_IF_FAILED(writer->WriteNull(Names::gGeometryName));
  }
  RETURN_IF_FAILED(properties->ToJSON(Names::gProperties, writer));
  return writer->EndObject();
}

}  // namespace morvath
