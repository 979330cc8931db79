/*
 * Builds a record set from a JSON feature set, and fills a single row buffer from one JSON
 * feature. ToRecordSet settles the converter and leads to RecordSetFromObject, which decides the
 * geometry type, then the spatial reference, then the output fields, and creates the table from
 * them before it reads a feature. The order matters, because each step uses what the one before it
 * found. The attribute fields are resolved once for a record set and shared by its rows, while
 * ReadRow resolves them on each call. For each row the shape goes to StoreShape first; then each
 * attribute passes through AttributeValue and StoreValue.
 */
#include <cmath>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/persistence/blob_texts.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/serialize/json/attribute_reading.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"

namespace morvath {

namespace {

/// `JSONDeserializerKivImpl::ReadRow` with the attribute fields resolved.
HRESULT ReadRowWith(IJSONConverterGeometry* converter, IJSONObject* feature, qeltGeometryType type,
                    IFields* fields, bool simplify, const AttributeFields& attributeFields,
                    IRowBuffer* buffer, bool hasZ, bool hasM, int32_t defaultObjectId,
                    ISpatialReference* reference, bool useDefaults,
                    ISpatialReference* fieldReference = nullptr);

using Names = JSONVornastNames;

// Stands for a type that could not be determined. ReadShapeInfo recognises it by its being below
// zero, so it has to stay negative.
constexpr qeltGeometryType kUnknownGeometryType = static_cast<qeltGeometryType>(-1);

// What is known of the shape field, gathered in two steps: ReadShapeInfo sets `hasShape` and
// `type`, then ReadSpatialReference sets `reference`. Without `hasShape` the table gets no shape
// field, and the reference found is not used.
struct ShapeInfo {
  bool hasShape = false;
  qeltGeometryType type = kUnknownGeometryType;
  ISpatialReferencePtr reference;
};

/// The first geometry field with a geometry definition decides; otherwise `info` stays.
void FindShapeFieldInfo(IFields* fields, ShapeInfo& info) {
  const int32_t count = FieldCountOf(fields);
  for (int32_t i = 0; i < count; ++i) {
    const IFieldPtr field = FieldAt(fields, i);
    if (TypeOf(field) != qeltFieldTypeGeometry) continue;
    const IGeometryDefPtr definition = ObjectOf(field, &IField::get_GeometryDef);
    if (!definition) continue;
    info.hasShape = true;
    info.type = ValueOf(definition, &IGeometryDef::get_GeometryType, kUnknownGeometryType);
    info.reference = ObjectOf(definition, &IGeometryDef::get_SpatialReference);
    return;
  }
}

// The name has to match exactly, letter case included. An unlisted name leaves `type` as it was
// and gives E_FAIL, which ends the whole read: ReadShapeInfo does not go on to guess the type from
// the features.
HRESULT ParseGeometryTypeName(TextView text, qeltGeometryType& type) {
  static constexpr struct {
    const char16_t* text;
    qeltGeometryType type;
  } kNames[] = {{u"qeltGeometryPoint", qeltGeometryPoint},
                {u"qeltGeometryPolygon", qeltGeometryPolygon},
                {u"qeltGeometryPolyline", qeltGeometryPolyline},
                {u"qeltGeometryMultipoint", qeltGeometryMultipoint},
                {u"qeltGeometryMultiPatch", qeltGeometryMultiPatch}};
  for (const auto& known : kNames) {
    if (text == known.text) {
      type = known.type;
      return S_OK;
    }
  }
  return E_FAIL;
}

// Tries the three member names in this order and takes the first that holds an array, even an
// empty one. Null makes RecordSetFromObject fail, so a source without features is an error while
// one with zero features gives an empty record set.
IJSONArrayPtr FeatureArray(IJSONObject* source) {
  for (const TextView key : {TextView(Names::gFeaturesName), TextView(Names::gRecordsName),
                             TextView(Names::gAddressesName)}) {
    IJSONArrayPtr features;
    if (source->TryGetArray(key, &features) == S_OK && features) return features;
  }
  return nullptr;
}

// Looks at element 0 and no further. If that feature has no geometry the answer is null, even when
// later features have one, and the callers turn to the input fields instead.
IJSONObjectPtr FirstGeometry(IJSONArray* features) {
  IJSONObjectPtr first, geometry;
  int32_t count = 0;
  if (FAILED(features->get_Count(&count)) || count == 0) return nullptr;
  if (features->TryGetObject(0, &first) != S_OK || !first) return nullptr;
  return first->TryGetObject(Names::gGeometryName, &geometry) == S_OK ? geometry : nullptr;
}

// Asks three sources in turn: the named geometry type, the members of the first feature's
// geometry, and the input fields. The last one sets `typeFromFields`, which tells
// ReadSpatialReference that `info.reference` already holds what the fields say. It is also the one
// case that can succeed with `hasShape` still false, which gives a table without shapes.
HRESULT ReadShapeInfo(IJSONObject* source, IJSONArray* features, IFields* inputFields,
                      ShapeInfo& info, bool& typeFromFields) {
  BString typeText;
  if (source->TryGetString(Names::gGeometryTypeName, &typeText) == S_OK) {
    // A type name that is present but empty is refused, not taken for a missing one.
    if (TextView(typeText).empty()) return E_FAIL;
    RETURN_IF_FAILED(ParseGeometryTypeName(typeText, info.type));
    info.hasShape = true;
    return S_OK;
  }
  if (const IJSONObjectPtr geometry = FirstGeometry(features); geometry) {
    info.type = JSONDeserializerKivImpl::GetGeometryType(geometry);
    // Once the first feature has a geometry object, that object must reveal its type: the input
    // fields are not asked in its place.
    if (info.type < 0) return E_FAIL;
    info.hasShape = true;
    return S_OK;
  }
  FindShapeFieldInfo(inputFields, info);
  typeFromFields = true;
  return S_OK;
}

/// The first spatial reference that applies, as a new object when it came from the JSON.
HRESULT ReadSpatialReference(IJSONConverterGeometry* converter, IJSONObject* source,
                             IJSONArray* features, IFields* inputFields, IPropertySet* options,
                             bool typeFromFields, ShapeInfo& info) {
  // The order of preference is the option, the two member names of the source, the first feature's
  // geometry, the input fields, and last an unknown coordinate system.
  ISpatialReferencePtr reference =
      ObjectOf<ISpatialReference>(PropertyOf(options, u"OutputSpatialReference"));
  IJSONObjectPtr json;
  if (!reference) {
    if (source->TryGetObject(Names::gSpatialRefName, &json) != S_OK || !json) {
      // Reset after a failed lookup, so that a non-null `json` means that a reference was really
      // found. The test after the conversion relies on this.
      json = nullptr;
      if (source->TryGetObject(Names::gSpatialRefName2, &json) != S_OK || !json) {
        json = nullptr;
        if (const IJSONObjectPtr geometry = FirstGeometry(features); geometry) {
          if (geometry->TryGetObject(Names::gSpatialRefName, &json) != S_OK) json = nullptr;
        }
      }
    }
    if (json) RETURN_IF_FAILED(converter->ToSpatialReference(json, &reference));
  }
  // A JSON reference that converts to nothing does not fall back to the input fields; it goes on
  // to the unknown coordinate system.
  if (!reference && !json) {
    if (typeFromFields) {
      reference = info.reference;
    } else {
      // The type came from the JSON here, so the fields are searched into a separate ShapeInfo.
      // Searching into `info` would overwrite the type that the JSON gave with the one of the
      // fields.
      ShapeInfo fromFields;
      FindShapeFieldInfo(inputFields, fromFields);
      reference = fromFields.reference;
    }
  }
  // After this a successful return means a non-null reference, which AddShapeField then clones.
  if (!reference) reference = CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass);
  info.reference = reference;
  return reference ? S_OK : E_OUTOFMEMORY;
}

/// The output fields, and the shape field apart from them. Input fields are shared, not copied,
/// except the shape field, which is changed afterwards.
HRESULT ReadFields(IJSONObject* source, IFields* inputFields, IFieldsEdit* output,
                   IFieldPtr& shapeField) {
  // The fields come from the JSON array if there is one, else from the input fields, else a single
  // OID field is made up so that the table has at least one. A geometry field is not added here
  // but handed back in `shapeField`. It reaches the output through AddShapeField, after the other
  // fields, and only if a geometry type was found.
  IJSONArrayPtr fields;
  if (source->TryGetArray(Names::gFieldsName, &fields) != S_OK || !fields) {
    if (!inputFields) {
      const auto oid = CreateObject<IFieldEdit>(kFieldClass);
      if (!oid) return E_OUTOFMEMORY;
      RETURN_IF_FAILED(oid->put_Name(u"OID"));
      RETURN_IF_FAILED(oid->put_AliasName(u"OID"));
      RETURN_IF_FAILED(oid->put_Type(qeltFieldTypeOID));
      return output->AddField(oid);
    }
    return ForEachField(inputFields, [&](int32_t, IField* field) -> HRESULT {
      if (TypeOf(field) != qeltFieldTypeGeometry) return output->AddField(field);
      // Emptied first, because a field may have been cloned into it on an earlier turn.
      shapeField = nullptr;
      return CloneObject(field, &shapeField);
    });
  }
  int32_t count = 0;
  RETURN_IF_FAILED(fields->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr element;
    // An element that is not an object fails the read; it is not passed over.
    if (fields->TryGetObject(i, &element) != S_OK || !element) return E_POINTER;
    IFieldPtr field;
    RETURN_IF_FAILED(JSONDeserializerKivImpl::ToField(element, &field));
    if (TypeOf(field) == qeltFieldTypeGeometry) {
      shapeField = field;
    } else {
      RETURN_IF_FAILED(output->AddField(field));
    }
  }
  return S_OK;
}

/// Gives the shape field its definition. The spatial reference is a copy, so that one of a live
/// class keeps its resolution.
HRESULT AddShapeField(IFieldsEdit* output, IFieldPtr shapeField, const ShapeInfo& info, bool hasZ,
                      bool hasM) {
  // With neither JSON nor input fields offering a geometry field, a field named Shape is made up
  // for the type that was found.
  if (!shapeField) {
    const auto created = CreateObject<IFieldEdit>(kFieldClass);
    if (!created) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(created->put_Name(u"Shape"));
    RETURN_IF_FAILED(created->put_AliasName(u"Shape"));
    RETURN_IF_FAILED(created->put_Type(qeltFieldTypeGeometry));
    shapeField = IFieldPtr(created);
  }
  const IFieldEditPtr edit(shapeField);
  // A new definition replaces the one the field came with, so what counts is the type, reference,
  // Z and M settled by the caller.
  const auto definition = CreateObject<IGeometryDefEdit>(kGeometryDefClass);
  if (!edit || !definition) return E_NOINTERFACE;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(CloneObject(info.reference, &reference));
  if (const ISpatialReferenceResolutionPtr resolution(reference); resolution)
    resolution->SetDefaultXYResolution();
  // Rows whose feature has no geometry store a null shape, so the field has to accept null
  // whatever its source said.
  RETURN_IF_FAILED(edit->put_IsNullable(VARIANT_TRUE));
  RETURN_IF_FAILED(definition->put_GeometryType(info.type));
  RETURN_IF_FAILED(definition->put_GridCount(1));
  RETURN_IF_FAILED(definition->put_GridSize(0, 0));
  RETURN_IF_FAILED(definition->putref_SpatialReference(reference));
  RETURN_IF_FAILED(definition->put_HasZ(hasZ));
  RETURN_IF_FAILED(definition->put_HasM(hasM));
  // The definition is complete before the field gets it, and the field before the list gets it, so
  // it makes no difference whether either is copied on the way.
  RETURN_IF_FAILED(edit->putref_GeometryDef(definition));
  return output->AddField(shapeField);
}

/// The spatial reference of the record set's shape field; null without one.
ISpatialReferencePtr ShapeFieldReference(IFields* fields) {
  const IFieldPtr shape = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGeometry));
  return ObjectOf(ObjectOf(shape, &IField::get_GeometryDef), &IGeometryDef::get_SpatialReference);
}

// A missing member, or one that cannot be read as a boolean, counts as false.
bool FlagMember(IJSONObject* source, TextView key) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  return source->TryGetBoolean(key, &flag) == S_OK && flag;
}

// Reads the source in one pass and hands out the results at the very end. The table has to exist
// before the attributes are resolved, since creating it can give fields other names than the JSON
// uses.
HRESULT RecordSetFromObject(IJSONConverterGeometry* converter, IJSONObject* source,
                            IFields* inputFields, IPropertySet* options, IRecordSet** records,
                            IPropertySet** mapping) {
  // GeoJSON has a reader of its own and leaves here before anything is created. The option is
  // compared without regard to case, so GeoJSON and geojson both match.
  if (EqualsNoCase(PropertyOf(options, u"format").AsString(), u"geojson"))
    return JSONDeserializerKivImpl::ToRecordSetImplGJ(converter, source, inputFields, options,
                                                      records, mapping);

  // The id for rows that bring no usable one. Without the option the position of the feature is
  // used, so the third feature gets 2. With an option of 7 every such row gets 7. An option that
  // cannot be converted to a 32-bit integer is treated as not given.
  std::optional<int32_t> defaultOid;
  if (const Variant given = PropertyOf(options, u"DefaultOID"); !given.IsEmpty()) {
    Variant converted;
    if (SUCCEEDED(KivCoreUtil::ChangeVariantType(&converted, given, LOCALE_USER_DEFAULT, 0, VT_I4)))
      defaultOid = converted.lVal;
  }
  const auto created = CreateObject<IRecordSetInit>(kRecordSetClass);
  if (!created) return E_OUTOFMEMORY;
  if (const String table = PropertyOf(options, u"OutputTableName").AsString(); !table.empty())
    RETURN_IF_FAILED(created->put_TableName(table));

  const IJSONArrayPtr features = FeatureArray(source);
  if (!features) return E_FAIL;
  const bool hasZ = FlagMember(source, Names::gHasZ);
  const bool hasM = FlagMember(source, Names::gHasM);

  ShapeInfo info;
  bool typeFromFields = false;
  RETURN_IF_FAILED(ReadShapeInfo(source, features, inputFields, info, typeFromFields));
  RETURN_IF_FAILED(ReadSpatialReference(converter, source, features, inputFields, options,
                                        typeFromFields, info));

  const auto output = CreateObject<IFieldsEdit>(kFieldsClass);
  if (!output) return E_OUTOFMEMORY;
  IFieldPtr shapeField;
  RETURN_IF_FAILED(ReadFields(source, inputFields, output, shapeField));
  if (info.hasShape) RETURN_IF_FAILED(AddShapeField(output, shapeField, info, hasZ, hasM));

  const bool simplify = PropertyOf(options, u"Simplify").AsBool();
  // Maps a field name of the table to the attribute name in the JSON, which is the direction in
  // which AttributeFields::Resolve looks it up.
  IPropertySetPtr renamed;
  RETURN_IF_FAILED(created->CreateTable(output, &renamed));

  // Read back from the table and not taken from `output`, because the names and positions used for
  // the rows must be those of the table as it was created.
  IFieldsPtr fields;
  RETURN_IF_FAILED(IRecordSetPtr(created)->get_Fields(&fields));
  ICursorPtr inserter;
  RETURN_IF_FAILED(created->Insert(&inserter));
  AttributeFields attributes;
  // Done once before the loop, so that names, defaults and lengths are not looked up again for
  // each feature.
  RETURN_IF_FAILED(AttributeFields::Resolve(fields, renamed, attributes));
  const ISpatialReferencePtr shapeReference = ShapeFieldReference(fields);
  int32_t count = 0;
  RETURN_IF_FAILED(features->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr feature;
    if (features->PeekObject(i, &feature) != S_OK || !feature) return E_FAIL;
    IRowBufferPtr buffer;
    // Each feature gets a new buffer. StoreValue lets a refused null pass as success, and in a
    // buffer used again the value of the previous row would then remain in that field.
    RETURN_IF_FAILED(created->CreateRowBuffer(&buffer));
    // No overriding reference is given, but the reference of the shape field is, so a geometry
    // that names its own keeps it and the others take that of the table.
    RETURN_IF_FAILED(ReadRowWith(converter, feature, info.type, fields, simplify, attributes,
                                 buffer, hasZ, hasM, defaultOid.value_or(i), nullptr, true,
                                 shapeReference));
    RETURN_IF_FAILED(inserter->InsertRow(buffer, nullptr));
  }
  // The rows are flushed before the record set is handed out, so a failure to write them is
  // reported while the outputs are still untouched.
  RETURN_IF_FAILED(inserter->Flush());
  // Handed out last: a failure before this point leaves both outputs as they came in, which after
  // ToRecordSet means cleared.
  if (mapping) RETURN_IF_FAILED(Answer(mapping, renamed));
  return Answer(records, IRecordSetPtr(created));
}

/// Stores one attribute value, `value` already null, a default or what the JSON gave.
HRESULT StoreValue(IRowBuffer* buffer, qeltFieldType type, int32_t index, Variant value,
                   int32_t defaultObjectId, bool addGuidBraces) {
  if (type == qeltFieldTypeOID) {
    // Only a whole number names a row: a fraction is no id, and is not rounded to one.
    const bool whole = value.IsNumeric() && std::trunc(value.AsDouble()) == value.AsDouble();
    // Both a fraction and a failed conversion become -1, and a negative id gives way to the
    // default. So 7.0 stores 7, 0 stores 0, while 7.5 and -3 store `defaultObjectId`.
    const int64_t id = whole ? value.AsInt64(-1) : -1;
    // Object ids, and global ids that have a text, are set through the buffer's internal interface
    // and not through put_Value. A buffer without that interface fails.
    const IRowBufferImplPtr internal(buffer);
    if (!internal) return E_NOINTERFACE;
    return internal->put_InternalObjectID(id >= 0 ? id : defaultObjectId);
  }
  // Only a text with something in it gets braces; a null or empty value goes as it is.
  const bool given = value.vt == VT_BSTR && !BstrView(value.bstrVal).empty();
  if (given && addGuidBraces && (type == qeltFieldTypeGUID || type == qeltFieldTypeGlobalID))
    value = Variant(KIVReplicationUtil::AddGUIDBraces(BstrView(value.bstrVal)));
  if (type == qeltFieldTypeGlobalID && given) {
    const IRowBufferImplPtr internal(buffer);
    if (!internal) return E_NOINTERFACE;
    return internal->put_InternalGlobalID(index, BstrView(value.bstrVal));
  }
  // A field that refuses the value because it is not nullable stays as the buffer has it, and the
  // row goes on. Other failures end the row.
  const HRESULT stored = buffer->put_Value(index, value);
  return stored == kErrorFieldNotNullable ? S_OK : stored;
}

/// The text that a text field keeps for a number: the one that the conversion of values gives,
/// unless its fifteen digits make another number of it, and then the shortest that reads back as
/// the number itself.
String TextKeepingEveryDigit(const Variant& number) {
  // Reads `dblVal` directly, so the variant must be a VT_R8. For example 0.30000000000000004
  // becomes 0.3 at fifteen digits, which parses to a different double, so the longer text is kept;
  // 0.5 reads back as itself and stays as it is.
  String text = number.AsString();
  if (ParseDouble(text) != number.dblVal) text = NumberToText(number.dblVal);
  return text;
}

/// The value of one attribute as the field's type wants it; a null for a missing or empty one.
HRESULT AttributeValue(IJSONObject* attributes, TextView key, qeltFieldType type, Variant& value) {
  value.Clear();
  // A feature may have no attributes object at all; then each field is handled as a missing value.
  if (attributes && attributes->TryGetValue(key, &value) != S_OK) value.Clear();
  // An empty text names no GUID, so it counts as none.
  const bool noGuid = (type == qeltFieldTypeGUID || type == qeltFieldTypeGlobalID) &&
                      value.vt == VT_BSTR && BstrView(value.bstrVal).empty();
  // Missing, null and empty GUID values become one kind of null, which is what ReadAttributes
  // tests before it puts a default in place. Past this point `attributes` is known to be non-null,
  // because without it the value would have been empty.
  if (value.IsEmpty() || value.IsNull() || noGuid) {
    value = Variant::Null();
    return S_OK;
  }
  switch (type) {
    // A text field made for a boolean, object or array value (as a GeoJSON property may hold)
    // takes the value's JSON text, so that true stays "true" and not the number that stands for it.
    case qeltFieldTypeString: {
      if (value.vt == VT_BOOL) {
        value = Variant(value.boolVal == VARIANT_FALSE ? u"false" : u"true");
        return S_OK;
      }
      if (value.vt == VT_R8) {
        value = Variant(TextKeepingEveryDigit(value));
        return S_OK;
      }
      // Texts and the other number types go on unchanged. What remains is an object or an array,
      // which arrives as an interface pointer.
      if (value.vt != VT_UNKNOWN) return S_OK;
      BString text;
      if (const IJSONObjectPtr object = ObjectOf<IJSONObject>(value)) {
        RETURN_IF_FAILED(object->ToJSONString(&text));
      } else if (const IJSONArrayPtr array = ObjectOf<IJSONArray>(value)) {
        RETURN_IF_FAILED(array->ToJSONString(&text));
      } else {
        return S_OK;
      }
      value = Variant(TextView(text));
      return S_OK;
    }
    // A value that reads as no date, as a text or a number beyond the calendar, is refused as one
    // of the other kinds of date is, rather than stored as the date that stands for 0.
    case qeltFieldTypeDate: {
      DATE date = 0;
      // The member is read again by its key and not converted from `value`, so that the JSON
      // object decides how a text or a number becomes a date.
      if (attributes->TryGetDate(key, &date) != S_OK) return E_FAIL;
      value = Variant::Date(date);
      return S_OK;
    }
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly: {
      // The parsed result also carries an offset. These two types keep the date value and let the
      // offset go, while the timestamp type below stores both.
      const auto parsed = DatetimeFormat::DateStringToVariantDate(value.AsString());
      if (!parsed) return E_FAIL;
      value = Variant::Date(parsed->date);
      return S_OK;
    }
    case qeltFieldTypeTimestampOffset: {
      const auto parsed = DatetimeFormat::DateStringToVariantDate(value.AsString());
      const auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
      if (!parsed || !timestamp || FAILED(timestamp->put_DateTime(parsed->date)) ||
          FAILED(timestamp->put_Offset(parsed->offsetMinutes)))
        return E_FAIL;
      value = Variant(timestamp);
      return S_OK;
    }
    case qeltFieldTypeXML: {
      // XML is kept as the UTF-8 bytes of its text, so a letter such as é takes two bytes. A value
      // that is not a text is passed on as it is.
      if (value.vt != VT_BSTR) return S_OK;
      const std::string utf8 = ToUtf8(BstrView(value.bstrVal));
      value = Variant::Bytes(std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
      return S_OK;
    }
    // A raster value is written as a blob's is, as the Base64 text of its bytes.
    case qeltFieldTypeBlob:
    case qeltFieldTypeRaster: {
      // The text AQID, for example, gives the three bytes 1, 2 and 3. A text that fails to decode
      // fails the row.
      if (value.vt != VT_BSTR) return S_OK;
      Variant blob;
      RETURN_IF_FAILED(KivCoreUtil::Base64ToBlob(value, blob));
      value = std::move(blob);
      return S_OK;
    }
    // Numbers and GUID texts are among the values that go on as the JSON gave them. Braces are
    // added later, in StoreValue.
    default:
      return S_OK;
  }
}

/// The feature's geometry; null for an absent, null or empty one.
HRESULT ReadGeometry(IJSONConverterGeometry* converter, IJSONObject* feature, qeltGeometryType type,
                     bool hasZ, bool hasM, IGeometryPtr& geometry) {
  // Success does not mean that there is a geometry: `geometry` is left untouched when none is
  // given, so the caller has to pass it in as null.
  IJSONObjectPtr json;
  if (feature->TryGetObject(Names::gGeometryName, &json) != S_OK || !json) return S_OK;
  if (ValueOf(json, &IJSONObject::get_MemberCount) == 0) return S_OK;
  return converter->ToGeometry(json, type, hasZ, hasM, &geometry);
}

// The two references differ in force. StoreShape puts `reference` on the geometry in place of its
// own, while `fieldReference` fills in for a geometry that has none and is ignored when
// `reference` is given. The record set reader passes the second, ReadRow the first.
HRESULT ReadRowWith(IJSONConverterGeometry* converter, IJSONObject* feature, qeltGeometryType type,
                    IFields* fields, bool simplify, const AttributeFields& attributeFields,
                    IRowBuffer* buffer, bool hasZ, bool hasM, int32_t defaultObjectId,
                    ISpatialReference* reference, bool useDefaults,
                    ISpatialReference* fieldReference) {
  const bool hasShapeField = IndexOfFirstField(fields, qeltFieldTypeGeometry) >= 0;
  IGeometryPtr geometry;
  const HRESULT read = ReadGeometry(converter, feature, type, hasZ, hasM, geometry);
  // A geometry that cannot be read is an error if there is a field to hold it. Without a shape
  // field it is dropped and the attributes are still read.
  if (FAILED(read) && hasShapeField) return read;
  if (FAILED(read)) geometry = nullptr;
  // A geometry that names no spatial reference of its own is in the record set's, as its shape
  // field says: without it, a class of another coordinate system would take its coordinates for
  // its own rather than project them.
  if (geometry && !reference && fieldReference &&
      !ObjectOf(geometry, &IGeometry::get_SpatialReference)) {
    RETURN_IF_FAILED(geometry->putref_SpatialReference(fieldReference));
  }
  // Called for a null geometry too, so that the shape is explicitly set to null.
  RETURN_IF_FAILED(StoreShape(geometry, reference, simplify, fields, buffer));
  IJSONObjectPtr attributes;
  // Without attributes the row is not refused; its fields get their defaults or null.
  if (feature->TryGetObject(Names::gAttributesName, &attributes) != S_OK) attributes = nullptr;
  return ReadAttributes(attributes, attributeFields, buffer, defaultObjectId, useDefaults, true);
}

}  // namespace

// Judges by which member is present, in the order of the table, and does not look at its value: an
// object with `paths` is a polyline even if the array is empty. A null geometry, or one with none
// of the four keys, gives the unknown type. A multipatch is not recognised here, so its type has
// to come from the type name or the input fields.
qeltGeometryType JSONDeserializerKivImpl::GetGeometryType(IJSONObject* geometry) {
  static constexpr struct {
    const char16_t* key;
    qeltGeometryType type;
  } kKeys[] = {{u"x", qeltGeometryPoint},
               {u"points", qeltGeometryMultipoint},
               {u"paths", qeltGeometryPolyline},
               {u"rings", qeltGeometryPolygon}};
  for (const auto& [key, type] : kKeys) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (geometry && SUCCEEDED(geometry->MemberExists(key, &exists)) && exists) return type;
  }
  return kUnknownGeometryType;
}

// The entry point, which clears the outputs and creates a converter if the caller has none.
// `mapping` is optional, `records` is not.
HRESULT JSONDeserializerKivImpl::ToRecordSet(IJSONConverterGeometry* converter, IJSONObject* source,
                                             IFields* inputFields, IPropertySet* options,
                                             IRecordSet** records, IPropertySet** mapping) {
  if (!source || !records) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(records));
  if (mapping) RETURN_IF_FAILED(ClearOut(mapping));
  IJSONConverterGeometryPtr own(converter);
  if (!own) own = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!own) return E_OUTOFMEMORY;
  BString url;
  // A `url` member decides the route by its presence, even if its text is empty. The overload
  // called then receives the URL and not the source object, so the other members of the source
  // play no part.
  if (source->TryGetString(u"url", &url) == S_OK)
    return ToRecordSetImpl(own, TextView(url), inputFields, options, records, mapping);
  return ToRecordSetImpl(own, source, inputFields, options, records, mapping);
}

// Expects a converter, since the steps below use it without testing for null; ToRecordSet sees to
// that. The outputs are not cleared here.
HRESULT JSONDeserializerKivImpl::ToRecordSetImpl(IJSONConverterGeometry* converter,
                                                 IJSONObject* source, IFields* inputFields,
                                                 IPropertySet* options, IRecordSet** records,
                                                 IPropertySet** mapping) {
  if (!source || !records) return E_INVALIDARG;
  return RecordSetFromObject(converter, source, inputFields, options, records, mapping);
}

// For single rows. It resolves the fields on each call, so a loop over many features does better
// to resolve them once, as RecordSetFromObject does. With a null `reference` a geometry keeps
// whatever reference it has.
HRESULT JSONDeserializerKivImpl::ReadRow(IJSONConverterGeometry* converter, IJSONObject* feature,
                                         qeltGeometryType type, IFields* fields, bool simplify,
                                         IPropertySet* mapping, IRowBuffer* buffer, bool hasZ,
                                         bool hasM, int32_t defaultObjectId,
                                         ISpatialReference* reference, bool useDefaults) {
  if (!converter || !feature || !fields || !buffer) return E_INVALIDARG;
  AttributeFields attributes;
  RETURN_IF_FAILED(AttributeFields::Resolve(fields, mapping, attributes));
  return ReadRowWith(converter, feature, type, fields, simplify, attributes, buffer, hasZ, hasM,
                     defaultObjectId, reference, useDefaults);
}

// Changes the geometry passed in: its reference is replaced and it is simplified in place. The
// reference is set first, so that Simplify already works with the final one.
HRESULT StoreShape(IGeometry* geometry, ISpatialReference* reference, bool simplify,
                   IFields* fields, IRowBuffer* buffer) {
  if (geometry && reference) RETURN_IF_FAILED(geometry->putref_SpatialReference(reference));
  if (geometry && simplify) {
    // A geometry that does not offer this operator is stored without being simplified.
    if (const ITopologicalOperatorPtr topology(geometry); topology)
      RETURN_IF_FAILED(topology->Simplify());
  }
  // A feature buffer takes the shape itself, null included, and `fields` is not consulted.
  if (const IFeatureBufferPtr featureBuffer(buffer); featureBuffer)
    return featureBuffer->putref_Shape(geometry);
  // Other buffers take the shape as an ordinary value. Without a geometry field there is nowhere
  // to put it, and that counts as success.
  const int32_t shapeIndex = IndexOfFirstField(fields, qeltFieldTypeGeometry);
  if (shapeIndex < 0) return S_OK;
  return buffer->put_Value(shapeIndex, geometry ? Variant(geometry) : Variant::Null());
}

// Prepares what ReadAttributes needs for each field. Geometry fields are left out, since
// StoreShape handles them. The stored index is the position in `fields`, so the buffers filled
// later must have the same field order.
HRESULT AttributeFields::Resolve(IFields* fields, IPropertySet* mapping,
                                 AttributeFields& resolved) {
  // Clears the entries and nothing else, so a `checkLengths` that the caller has set survives.
  resolved.entries.clear();
  return ForEachField(fields, [&](int32_t index, IField* field) -> HRESULT {
    const qeltFieldType type = TypeOf(field);
    if (type == qeltFieldTypeGeometry) return S_OK;
    String key = NameOf(field);
    // The key starts as the field's own name and gives way to a mapped one. If the table calls a
    // field NAME_1 and the mapping gives Name for it, the attribute Name is read.
    if (const String mapped = PropertyOf(mapping, key).AsString(); !mapped.empty()) key = mapped;
    Variant fallback;
    // An unreadable, null or empty default is kept as empty, which ReadAttributes takes to mean
    // that there is none.
    if (FAILED(field->get_DefaultValue(&fallback)) || fallback.IsNullOrEmpty()) fallback.Clear();
    // Zero switches the length check off for this entry, so other types than text are not
    // measured.
    const int32_t length = type == qeltFieldTypeString ? ValueOf(field, &IField::get_Length) : 0;
    resolved.entries.push_back({index, type, std::move(key), field, std::move(fallback),
                                FlagOf(field, &IField::get_IsNullable), length});
    return S_OK;
  });
}

// Walks the fields and not the JSON members, so attributes that match no field are ignored. It
// stops at the first failure and leaves the fields before it already stored in the buffer.
HRESULT ReadAttributes(IJSONObject* attributes, const AttributeFields& fields, IRowBuffer* buffer,
                       int32_t defaultObjectId, bool useDefaults, bool addGuidBraces) {
  for (const AttributeFields::Entry& entry : fields.entries) {
    Variant value;
    RETURN_IF_FAILED(AttributeValue(attributes, entry.key, entry.type, value));
    // Checked after AttributeValue, so the text made from a double, an object or an array is
    // measured as well, and before the default is put in, so a default is not. The length is in
    // UTF-16 units: a character outside the basic plane counts as two. With a limit of 5, abcdef
    // has 6 and is refused.
    if (fields.checkLengths && entry.length > 0 && value.vt == VT_BSTR &&
        std::ssize(BstrView(value.bstrVal)) > entry.length) {
      return kErrorFieldValueTooLong;
    }
    if (value.IsNull() && useDefaults && !entry.fallback.IsEmpty()) value = entry.fallback;
    // A null that no default replaced is turned into an empty value for a field that does not take
    // null. If the buffer refuses that as well, StoreValue lets it pass.
    if (value.IsNull() && !entry.nullable) value.Clear();
    RETURN_IF_FAILED(StoreValue(buffer, entry.type, entry.index, std::move(value), defaultObjectId,
                                addGuidBraces));
  }
  return S_OK;
}

// Meant for one set of attributes at a time, since it resolves the fields on each call. The
// lengths are checked or not as a new AttributeFields has it.
HRESULT ReadAttributes(IJSONObject* attributes, IFields* fields, IPropertySet* mapping,
                       IRowBuffer* buffer, int32_t defaultObjectId, bool useDefaults,
                       bool addGuidBraces) {
  AttributeFields resolved;
  RETURN_IF_FAILED(AttributeFields::Resolve(fields, mapping, resolved));
  return ReadAttributes(attributes, resolved, buffer, defaultObjectId, useDefaults, addGuidBraces);
}

}  // namespace morvath
