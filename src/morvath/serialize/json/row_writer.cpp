/*
 * Writes one row as a JSON object that holds the attribute values in an inner object and the shape
 * beside it. WriteRowInternal and WriteRow both walk the fields in order and pass each value they
 * keep to WriteAttribute, apart from the reals that WriteRow writes itself; it picks the JSON form
 * by field type and hands a geometry back to the loop instead of writing it. The shape has to wait
 * because the attributes object must be closed before its sibling can start. WriteRowInternal can
 * put an outline, an extent or a box in place of the shape, while WriteRow can leave out unchanged
 * values and only densifies or generalizes. A failing HRESULT from the writer ends the row with
 * the objects started so far still open.
 */
#include <array>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/outlines.h"
#include "morvath/core/geometry/result_options.h"
#include "morvath/core/persistence/blob_texts.h"
#include "morvath/core/values/date_texts.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/json_serializer.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

// Callers keep null values away from here, because a conversion that gives no string is an error
// and not a JSON null.
HRESULT WriteIsoText(IJSONWriter* writer, TextView name, const VARIANT& value, qeltFieldType type) {
  const auto [text, result] = KivCoreUtil::VariantDateOrTimestampOffsetToISO(value, type);
  // The test is for S_OK itself, so another success code such as S_FALSE counts as a failure too,
  // and bstrVal is read only when the variant really holds a string.
  if (result != S_OK || text.vt != VT_BSTR) return E_FAIL;
  return writer->WriteString(name, BstrView(text.bstrVal));
}

using Column = JSONSerializerKivImpl::RowFields::Column;

// Uses a fixed number of decimals when the field declares a precision or a scale. With precision 8
// and scale 2, the value 3.14159 goes to WriteDecimal with 2; with 0 and 0 it goes to WriteDouble
// unrounded.
HRESULT WriteReal(IJSONWriter* writer, TextView name, const Column& column, const VARIANT& value) {
  // Null and values of other types have no double to read, so they go out as the variants they
  // are.
  if (value.vt != VT_R8 && value.vt != VT_R4) return writer->WriteVariant(name, value);
  const double number = value.vt == VT_R8 ? value.dblVal : value.fltVal;
  const int32_t precision = column.precision;
  const int32_t scale = column.scale;
  if (precision == 0 && scale == 0) return writer->WriteDouble(name, number);
  // The decimal interface is optional: a writer that does not offer it gets the plain double.
  // Precision helps to choose the branch above, but only the scale is passed on.
  const IJSONDecimalWriterPtr decimals(writer);
  return decimals ? decimals->WriteDecimal(name, number, scale) : writer->WriteDouble(name, number);
}

// Handles the field types that need no form of their own. A value held as an object is taken for a
// blob and written as base64 text.
HRESULT WriteGeneral(IJSONWriter* writer, TextView name, const VARIANT& value, bool writeBlobs) {
  if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return writer->WriteVariant(name, value);
  // Success without output: the attribute is missing from the row rather than null. The same
  // happens below when the conversion succeeds but gives no string.
  if (!writeBlobs) return S_OK;
  Variant text;
  RETURN_IF_FAILED(KivCoreUtil::BlobToBase64(value, text));
  return text.vt == VT_BSTR ? writer->WriteString(name, BstrView(text.bstrVal)) : S_OK;
}

/// An XML document is held as its UTF-8 bytes, and written as the text that they are.
HRESULT WriteXml(IJSONWriter* writer, TextView name, const VARIANT& value) {
  // Only a byte array can be read as UTF-8 below; anything else, null included, is written as a
  // plain variant.
  if (value.vt != (VT_ARRAY | VT_UI1)) return writer->WriteVariant(name, value);
  const auto bytes = BytesOf(value);
  return writer->WriteString(
      name, FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

/// Writes one attribute; a geometry value becomes `shape` instead.
HRESULT WriteAttribute(IJSONWriter* writer, const recordset_params& params, const Column& column,
                       TextView name, const VARIANT& value, IGeometryPtr& shape,
                       bool& geometryFound) {
  const qeltFieldType type = column.type;
  const bool null = value.vt == VT_NULL || value.vt == VT_EMPTY;
  switch (type) {
    case qeltFieldTypeOID:
      // A skipped object id still answers S_OK, so that the caller's loop goes on to the next
      // field.
      return params.skipObjectId ? S_OK : WriteGeneral(writer, name, value, params.writeBlobs);
    case qeltFieldTypeDate:
      // value.date may be read only when the variant is tagged VT_DATE, so a null or a date held
      // in another form is written by its own variant type.
      if (null || value.vt != VT_DATE) return writer->WriteVariant(name, value);
      return writer->WriteDate(name, value.date,
                               params.numericDates ? VARIANT_FALSE : VARIANT_TRUE);
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      // Null has to branch off here, since WriteIsoText would turn it into E_FAIL and end the row.
      return null ? writer->WriteVariant(name, value) : WriteIsoText(writer, name, value, type);
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      return WriteReal(writer, name, column, value);
    case qeltFieldTypeXML:
      return WriteXml(writer, name, value);
    case qeltFieldTypeGeometry:
      // Nothing is written for a geometry field. A null value leaves `shape` and `geometryFound`
      // as they were, and with several geometry fields the last one that holds an object wins.
      if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) {
        geometryFound = true;
        // The pointer asks the object for IGeometry and may end up null, so callers test `shape`
        // as well as `geometryFound`. Reading punkVal is right for VT_DISPATCH too, because
        // IDispatch derives from IUnknown and shares its place in the union.
        shape = IGeometryPtr(value.punkVal);
      }
      return S_OK;
    default:
      return WriteGeneral(writer, name, value, params.writeBlobs);
  }
}

/// A feature whose shape is null or empty has no "geometry" member at all.
bool HasPoints(IGeometry* shape) { return shape && !FlagOf(shape, &IGeometry::get_IsEmpty); }

/// A copy of the shape densified and generalized as `options` asks, so that the row keeps its own;
/// the shape itself when they ask for neither.
HRESULT DensifiedOrGeneralized(IGeometry* shape, const geometry_options& options,
                               IGeometryPtr& result) {
  return FdaCoreUtil::ApplyGeometryResultOptionsToCopy(
      shape, options.densify, options.densifyParameter1, options.densifyParameter2,
      options.generalize, options.generalizationOffset, result);
}

/// The shape that `options` asks for in place of the row's own: a new object, or the shape itself.
HRESULT ReshapedGeometry(IGeometry* given, const geometry_options& options, IGeometryPtr& result) {
  IGeometryPtr shape;
  // Densifying and generalizing come first, so the outline, extent or box is taken from the
  // changed shape.
  RETURN_IF_FAILED(DensifiedOrGeneralized(given, options, shape));
  result = shape;
  // At most one replacement is made: an outline goes before an extent, and an extent before a
  // bounding box, even if several are asked for.
  if (options.returnOutline) {
    // Emptied first, so that a conversion that fails without setting its output does not leave the
    // densified shape behind as if it were the outline.
    result = nullptr;
    return KivCoreUtil::ConvertToOutline(shape, &result);
  }
  if (options.returnExtent) {
    result = nullptr;
    return KivCoreUtil::QueryExtent(shape, &result);
  }
  if (options.returnBoundingBox) {
    // CreateBoundingBox reports failure by a null pointer alone, which becomes an HRESULT here.
    result = JSONSerializerKivImpl::CreateBoundingBox(shape);
    return result ? S_OK : E_FAIL;
  }
  return S_OK;
}

/// Writes the shape with the Z and M values that the options ask for, and puts its awareness back
/// as it was whatever the converter answers.
HRESULT WriteShape(IJSONWriter* writer, IJSONConverterGeometry* converter,
                   const recordset_params& params, IGeometry* shape) {
  const IZAwarePtr zAware(shape);
  const IMAwarePtr mAware(shape);
  // The old flags are read before either is changed. A shape that lacks one of the two interfaces
  // is written without touching that awareness.
  const VARIANT_BOOL hadZ = zAware && FlagOf(zAware, &IZAware::get_ZAware);
  const VARIANT_BOOL hadM = mAware && FlagOf(mAware, &IMAware::get_MAware);
  if (zAware) zAware->put_ZAware(params.returnZ);
  if (mAware) mAware->put_MAware(params.returnM);
  const HRESULT written =
      converter->WriteGeometry(writer, Names::gGeometryName, shape, params.skipSpatialReference);
  // When no option asked for a copy, this shape is the very object that the row gave out, so a
  // flag left changed would show in the row's own geometry.
  if (zAware) zAware->put_ZAware(hadZ);
  if (mAware) mAware->put_MAware(hadM);
  return written;
}

// The centroid is an extra: a shape without IArea, or one whose centroid cannot be had, is passed
// over with S_OK. Only a failure to write it is reported.
HRESULT WriteCentroid(IJSONWriter* writer, IJSONConverterGeometry* converter, IGeometry* shape) {
  const IAreaPtr area(shape);
  if (!area) return S_OK;
  IPointPtr centroid;
  if (FAILED(area->get_Centroid(&centroid)) || !centroid) return S_OK;
  // The spatial reference is skipped here whatever the parameters say.
  return converter->WriteGeometry(writer, Names::gCentroid, centroid, VARIANT_TRUE);
}

HRESULT WriteFeatureExtent(IJSONWriter* writer, IJSONConverterGeometry* converter,
                           const recordset_params& params, IRow* row) {
  const IFeaturePtr feature(row);
  // A row that is not a feature has no extent; it is written without a geometry and is no error.
  if (!feature) return S_OK;
  IEnvelopePtr extent;
  RETURN_IF_FAILED(feature->get_Extent(&extent));
  return converter->WriteGeometry(writer, Names::gGeometryName, extent,
                                  params.skipSpatialReference);
}

/// The positions of the area and length fields of the row's class; -1 for none.
HRESULT AreaAndLengthPositions(IRow* row, int32_t& area, int32_t& length) {
  area = length = -1;
  ITablePtr table;
  // The underlying table is preferred where the row offers one, and the row's own table is the
  // fallback. If the table found is no feature class, both positions stay -1 and match no field.
  if (const IUnderlyingRowPtr underlying(row); underlying) {
    RETURN_IF_FAILED(underlying->get_UnderlyingTable(&table));
  } else {
    RETURN_IF_FAILED(row->get_Table(&table));
  }
  if (const IFeatureClassImplPtr featureClass(table); featureClass) {
    area = ValueOf(featureClass, &IFeatureClassImpl::get_AreaFieldIndex, -1);
    length = ValueOf(featureClass, &IFeatureClassImpl::get_LengthFieldIndex, -1);
  }
  return S_OK;
}

/// The column part of a qualified field name.
String ColumnPart(TextView name) {
  String database, owner, table, column;
  // A name that cannot be parsed, or that gives an empty column, comes back whole, so that the
  // JSON key is not lost.
  return SqlParse::ParseColumnName(name, database, owner, table, column) && !column.empty()
             ? column
             : String(name);
}

}  // namespace

// Builds a closed box around the envelope as a multipatch of two triangle strips. Null means
// failure or a null geometry; an empty envelope gives an empty multipatch, which is a success.
IGeometryPtr JSONSerializerKivImpl::CreateBoundingBox(IGeometry* geometry) {
  IEnvelopePtr envelope;
  if (!geometry || FAILED(geometry->get_Envelope(&envelope)) || !envelope) return nullptr;
  auto multipatch = CreateObject<IGeometry>(kMultiPatchClass);
  if (!multipatch) return nullptr;
  if (FlagOf(envelope, &IEnvelope::get_IsEmpty)) return multipatch;

  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  if (FAILED(envelope->QueryCoords(&xMin, &yMin, &xMax, &yMax))) return nullptr;
  const double zMin = ValueOf(envelope, &IEnvelope::get_ZMin);
  const double zMax = ValueOf(envelope, &IEnvelope::get_ZMax);
  // Maps -0.5 to the low side and 0.5 to the high side of each axis. With xMin 10 and xMax 30, u =
  // -0.5 gives 10 + 0 * 20 = 10 and u = 0.5 gives 10 + 1 * 20 = 30.
  const auto corner = [&](double u, double v, double w) {
    return WKSPointZ{xMin + (u + 0.5) * (xMax - xMin), yMin + (v + 0.5) * (yMax - yMin),
                     zMin + (w + 0.5) * (zMax - zMin)};
  };
  constexpr double l = -0.5, h = 0.5;
  // In a strip each corner after the second forms a triangle with the two before it, so 8 corners
  // make 6 triangles, or 3 faces. This one covers the sides at xMin, yMin and xMax, in that order;
  // moving a corner breaks the faces.
  const std::array<WKSPointZ, 8> walls = {corner(l, h, l), corner(l, h, h), corner(l, l, l),
                                          corner(l, l, h), corner(h, l, l), corner(h, l, h),
                                          corner(h, h, l), corner(h, h, h)};
  // Covers the floor, then the side at yMax that `walls` leaves open, then the roof. Both strips
  // together give the 6 faces of the box.
  const std::array<WKSPointZ, 8> floorAndRoof = {corner(l, l, l), corner(h, l, l), corner(l, h, l),
                                                 corner(h, h, l), corner(l, h, h), corner(h, h, h),
                                                 corner(l, l, h), corner(h, l, h)};

  const IZAwarePtr zAware(multipatch);
  const IMAwarePtr mAware(multipatch);
  const IGeometryCollectionPtr parts(multipatch);
  // Height is part of the box, so a multipatch that cannot be made Z aware is refused, while M
  // awareness is merely switched off where it exists.
  if (!zAware || !parts) return nullptr;
  zAware->put_ZAware(VARIANT_TRUE);
  if (mAware) mAware->put_MAware(VARIANT_FALSE);
  for (const auto& strip : {walls, floorAndRoof}) {
    const auto part = CreateObject<IPointCollection>(kTriangleStripClass);
    if (!part || FAILED(part->SetWKSPointZs(strip)) ||
        FAILED(parts->AddGeometry(IGeometryPtr(part))))
      return nullptr;
  }
  return multipatch;
}

// Reads the field properties once, so that a caller with many rows can pass the result to the
// RowFields overload of WriteRowInternal instead of asking each field again for each row. After a
// failure `resolved` may hold only the first columns.
HRESULT JSONSerializerKivImpl::RowFields::Resolve(IFields* fields, RowFields& resolved) {
  resolved.columns.clear();
  return ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    Column column{.field = field, .type = TypeOf(field)};
    RETURN_IF_FAILED(field->get_Name(&column.name));
    column.alias = TextOf(field, &IField::get_AliasName);
    column.precision = ValueOf(field, &IField::get_Precision);
    column.scale = ValueOf(field, &IField::get_Scale);
    resolved.columns.push_back(std::move(column));
    return S_OK;
  });
}

// Convenience for a single row: it resolves the fields on each call and then does the same work as
// the overload below.
HRESULT JSONSerializerKivImpl::WriteRowInternal(IJSONWriter* writer,
                                                IJSONConverterGeometry* converter,
                                                const recordset_params& params, TextView name,
                                                IRow* row, IFields* fields,
                                                const std::vector<int32_t>& positions,
                                                const geometry_options* options) {
  if (!writer || !converter || !row || !fields) return E_INVALIDARG;
  RowFields resolved;
  RETURN_IF_FAILED(RowFields::Resolve(fields, resolved));
  return WriteRowInternal(writer, converter, params, name, row, resolved, positions, options);
}

HRESULT JSONSerializerKivImpl::WriteRowInternal(IJSONWriter* writer,
                                                IJSONConverterGeometry* converter,
                                                const recordset_params& params, TextView name,
                                                IRow* row, const RowFields& fields,
                                                const std::vector<int32_t>& positions,
                                                const geometry_options* options) {
  if (!writer || !converter || !row) return E_INVALIDARG;
  const auto count = static_cast<int32_t>(fields.columns.size());
  // Positions, if given, must cover each column, because positions[i] is read without a further
  // check; extra entries are ignored.
  if (!positions.empty() && std::ssize(positions) < count) return E_INVALIDARG;
  RETURN_IF_FAILED(writer->StartObject(name));
  RETURN_IF_FAILED(writer->StartObject(Names::gAttributesName));

  IGeometryPtr shape;
  bool geometryFound = false;
  for (int32_t i = 0; i < count; ++i) {
    // Column i describes the value found at positions[i]: with positions {4, 0, 2}, the first
    // column is written with the row's value 4. Without positions both run in step.
    const int32_t position = positions.empty() ? i : positions[i];
    const Column& column = fields.columns[i];
    Variant value;
    RETURN_IF_FAILED(row->get_Value(position, &value));
    RETURN_IF_FAILED(
        WriteAttribute(writer, params, column, column.name, value, shape, geometryFound));
  }
  RETURN_IF_FAILED(writer->EndObject());

  // The extent takes the place of the shape and needs no geometry field among the columns. The
  // geometry options and the centroid play no part in this branch.
  if (params.extentAsGeometry && params.writeGeometry) {
    RETURN_IF_FAILED(WriteFeatureExtent(writer, converter, params, row));
  } else if (params.writeGeometry && geometryFound && HasPoints(shape)) {
    // Without options the row's own shape is written. With them, the centroid below belongs to the
    // reshaped geometry and not to the original.
    IGeometryPtr written = shape;
    if (options) RETURN_IF_FAILED(ReshapedGeometry(shape, *options, written));
    RETURN_IF_FAILED(WriteShape(writer, converter, params, written));
    if (params.writeCentroid) RETURN_IF_FAILED(WriteCentroid(writer, converter, written));
  }
  return writer->EndObject();
}

// Here `positions` is only a filter: a negative entry drops field i, but the value is still read
// at i. Fields beyond the end of a short list are written.
HRESULT JSONSerializerKivImpl::WriteRow(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                        const recordset_params& params, TextView name, IRow* row,
                                        IFields* fields, const std::vector<int32_t>& positions,
                                        const geometry_options& options) {
  if (!writer || !converter || !row || !fields) return E_INVALIDARG;
  int32_t area = -1, length = -1;
  // Only the shortening of names needs these positions, so the table is not looked up otherwise.
  if (params.unqualifiedNames) RETURN_IF_FAILED(AreaAndLengthPositions(row, area, length));
  // Rows need not offer change tracking; without it, the values go out even when only changed ones
  // are wanted.
  const IRowChangeStatePtr changes(row);
  int32_t count = 0;
  RETURN_IF_FAILED(fields->get_FieldCount(&count));
  RETURN_IF_FAILED(writer->StartObject(name));
  RETURN_IF_FAILED(writer->StartObject(Names::gAttributesName));

  IGeometryPtr shape;
  bool geometryFound = false;
  for (int32_t i = 0; i < count; ++i) {
    if (!positions.empty() && i < std::ssize(positions) && positions[i] < 0) continue;
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(i, &field));
    BString fieldName;
    RETURN_IF_FAILED(field->get_Name(&fieldName));
    const qeltFieldType type = TypeOf(field);
    // An unchanged shape is left out like any other unchanged value.
    if (params.changedValuesOnly && changes && type != qeltFieldTypeOID &&
        type != qeltFieldTypeGlobalID) {
      // Starts as changed, so that a field whose state cannot be read is written rather than
      // silently dropped. Object and global ids never reach this test.
      int32_t state = kFieldChanged;
      if (SUCCEEDED(changes->get_FieldChangeState(i, &state)) && state == kFieldUnchanged) continue;
    }
    // The area and length fields keep their full names while the others are cut to the column
    // part. A position of -1 equals no i, so then no field is exempt.
    const String key = params.unqualifiedNames && i != area && i != length
                           ? ColumnPart(fieldName)
                           : String(TextView(fieldName));
    Variant value;
    RETURN_IF_FAILED(row->get_Value(i, &value));
    // An edited real goes as it is stored, not rounded to the field's scale.
    if (type == qeltFieldTypeSingle || type == qeltFieldTypeDouble) {
      RETURN_IF_FAILED(writer->WriteVariant(key, value));
      continue;
    }
    // Name, precision and scale can stay unset: WriteAttribute takes the name as its own argument,
    // and the reals that need the other two were written above.
    const Column column{.field = field, .type = type};
    RETURN_IF_FAILED(WriteAttribute(writer, params, column, key, value, shape, geometryFound));
  }
  RETURN_IF_FAILED(writer->EndObject());

  // An empty shape is written here, whereas WriteRowInternal leaves it out. Of the options, only
  // densifying and generalizing apply.
  if (params.writeGeometry && geometryFound && shape) {
    IGeometryPtr written;
    RETURN_IF_FAILED(DensifiedOrGeneralized(shape, options, written));
    RETURN_IF_FAILED(WriteShape(writer, converter, params, written));
  }
  return writer->EndObject();
}

}  // namespace morvath
