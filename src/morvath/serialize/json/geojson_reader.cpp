#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/external_serializer.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/serialize/json/attribute_reading.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

/// The length of a String field that a property's first value makes.
constexpr int32_t kSampledTextLength = 1024;

std::optional<qeltGeometryType> GeoJSONTypeToGeometryType(TextView name) {
  static constexpr struct {
    std::u16string_view text;
    qeltGeometryType type;
  } kTypes[] = {{u"Point", qeltGeometryPoint},          {u"MultiPoint", qeltGeometryMultipoint},
                {u"LineString", qeltGeometryPolyline},  {u"MultiLineString", qeltGeometryPolyline},
                {u"Polyline", qeltGeometryPolyline},    {u"Polygon", qeltGeometryPolygon},
                {u"MultiPolygon", qeltGeometryPolygon}, {u"Null", qeltGeometryNull}};
  // A name spelt as the type's own is found without folding case; no two types differ in case
  // alone, so the type found first either way is the same.
  for (const auto& known : kTypes) {
    if (name == known.text) return known.type;
  }
  for (const auto& known : kTypes) {
    if (EqualsNoCase(name, known.text)) return known.type;
  }
  return std::nullopt;
}

/// The geometry of a feature; null for a feature without one.
IJSONObjectPtr GeometryOf(IJSONObject* feature) {
  IJSONObjectPtr geometry;
  if (feature->TryGetObject(Names::gGeometryName, &geometry) != S_OK) return nullptr;
  return geometry;
}

/// "Null" for a feature without a geometry; empty for a geometry without a type.
String GeometryTypeName(IJSONObject* geometry) {
  if (!geometry) return u"Null";
  BString type;
  return geometry->TryGetString(u"type", &type) == S_OK ? String(type) : String();
}

String GetGeoJSONGeometryTypeName(IJSONObject* feature) {
  return GeometryTypeName(GeometryOf(feature));
}

/// E_FAIL, which is all that a caller learns of a collection that can't be read, with the reason.
HRESULT RefuseCollection(TextView reason) {
  return FdaCoreUtil::ChainError(E_FAIL, IExternalDeserializerKiv::kId, reason);
}

/// A reader that stands at the start of the member's JSON text.
HRESULT ReaderOf(IJSONObject* member, IJSONReaderPtr& reader) {
  BString text;
  RETURN_IF_FAILED(member->ToJSONString(&text));
  reader = CreateObject<IJSONReader>(kJSONReaderClass);
  if (!reader) return E_OUTOFMEMORY;
  return reader->ReadFromString(text);
}

HRESULT ToSpatialReferenceGJ(IJSONConverterGeoJSON* converter, IJSONObject* collection,
                             ISpatialReferencePtr& reference) {
  IJSONObjectPtr crs;
  if (collection->TryGetObject(u"crs", &crs) == S_OK && crs) {
    IJSONReaderPtr reader;
    if (FAILED(ReaderOf(crs, reader)) || FAILED(converter->ReadGeoJSONCrs(reader, &reference)))
      return E_FAIL;
  }
  if (!reference) reference = MakeSpatialReference(4326);
  return reference ? S_OK : E_FAIL;
}

/// The sample feature and the geometry type that the record set takes.
HRESULT FindGeometryKind(IJSONArray* features, TextView target, IJSONObjectPtr& sample,
                         qeltGeometryType& type) {
  String chosen(target);
  int32_t count = 0;
  RETURN_IF_FAILED(features->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr feature;
    if (features->PeekObject(i, &feature) != S_OK || !feature) continue;
    const String name = GetGeoJSONGeometryTypeName(feature);
    if (EqualsNoCase(name, u"Null")) continue;
    sample = feature;
    if (target.empty()) {
      chosen = name;
      break;
    }
    if (EqualsNoCase(name, target)) break;
  }
  if (chosen.empty() && sample) return RefuseCollection(u"Its first geometry has no \"type\".");
  if (chosen.empty()) return RefuseCollection(u"None of its features has a geometry.");
  const auto converted = GeoJSONTypeToGeometryType(chosen);
  if (!converted || *converted == qeltGeometryNull) {
    return RefuseCollection(u"Geometries of the type \"" + chosen +
                            u"\" can't be read; the types are Point, MultiPoint, LineString, "
                            u"MultiLineString, Polyline, Polygon and MultiPolygon.");
  }
  type = *converted;
  return S_OK;
}

HRESULT AddField(IFieldsEdit* fields, TextView name, qeltFieldType type, int32_t length = 0) {
  const auto field = CreateObject<IFieldEdit>(kFieldClass);
  if (!field) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(field->put_Name(name));
  RETURN_IF_FAILED(field->put_Type(type));
  if (length > 0) RETURN_IF_FAILED(field->put_Length(length));
  return fields->AddField(field);
}

/// The field type that a property's first value gives: a number with a point or an exponent makes
/// a Double field, a whole number of 32 bits an Integer field, and anything else a String field.
qeltFieldType SampledType(const Variant& value) {
  if (value.vt == VT_R8 || value.vt == VT_R4) return qeltFieldTypeDouble;
  if (value.vt == VT_I4) return qeltFieldTypeInteger;
  return qeltFieldTypeString;
}

/// Whether a number is whole and in the range of the integers of `bits` bits.
bool IsWholeOfBits(double number, int bits) {
  const double limit = std::ldexp(1.0, bits - 1);
  return number == std::trunc(number) && number >= -limit && number < limit;
}

/// Whether a whole number of 64 bits is one that a double holds exactly.
bool IsExactAsDouble(int64_t number) {
  const double held = static_cast<double>(number);
  return held < std::ldexp(1.0, 63) && static_cast<int64_t>(held) == number;
}

/// Whether a Double field would change the value: a whole number of more digits than it holds.
bool LosesDigitsAsDouble(const Variant& value) {
  return value.vt == VT_I8 && !IsExactAsDouble(value.llVal);
}

/// The type of a field that holds what a field of `type` holds, and `value` as well: a whole
/// number of 64 bits widens an Integer field to BigInteger, a fraction or a number out of range a
/// whole-number field to Double, and anything but a number a number field to String, as does a
/// whole number that a Double field would round.
qeltFieldType Widened(qeltFieldType type, const Variant& value) {
  if (value.IsNullOrEmpty() || type == qeltFieldTypeString) return type;
  switch (value.vt) {
    case VT_I4:
      return type;
    case VT_I8:
      if (type == qeltFieldTypeDouble && LosesDigitsAsDouble(value)) return qeltFieldTypeString;
      return type == qeltFieldTypeInteger ? qeltFieldTypeBigInteger : type;
    case VT_R4:
    case VT_R8: {
      const double number = value.AsDouble();
      if (type == qeltFieldTypeInteger && IsWholeOfBits(number, 32)) return type;
      if (type == qeltFieldTypeBigInteger && IsWholeOfBits(number, 64)) return type;
      return qeltFieldTypeDouble;
    }
    default:
      return qeltFieldTypeString;
  }
}

/// The length of the text that a String field stores for `value`.
int32_t TextLengthOf(const Variant& value) {
  if (value.vt == VT_BSTR) return static_cast<int32_t>(BstrView(value.bstrVal).size());
  BString text;
  if (const IJSONObjectPtr object = ObjectOf<IJSONObject>(value)) {
    if (FAILED(object->ToJSONString(&text))) return 0;
  } else if (const IJSONArrayPtr array = ObjectOf<IJSONArray>(value)) {
    if (FAILED(array->ToJSONString(&text))) return 0;
  }
  return static_cast<int32_t>(text.View().size());
}

/// A field that a property of the sample feature gives.
struct PropertyField {
  String name;
  qeltFieldType type;
  int32_t length = kSampledTextLength;
  /// Whether it holds a whole number that a Double field would round, so that a fraction makes it
  /// a String field rather than a Double one.
  bool holdsLongWhole = false;
};

/// The sample's properties as fields, each widened, when `features` is given, to hold the values of
/// its property in every feature of `type`.
HRESULT PropertyFieldsOf(IJSONObject* properties, IJSONArray* features, qeltGeometryType type,
                         std::vector<PropertyField>& fields) {
  const int32_t count = ValueOf(properties, &IJSONObject::get_MemberCount);
  for (int32_t i = 0; i < count; ++i) {
    BString name;
    Variant value;
    RETURN_IF_FAILED(properties->GetMemberAt(i, &name, &value));
    fields.push_back({String(TextView(name)), SampledType(value)});
  }
  if (!features) return S_OK;
  int32_t featureCount = 0;
  RETURN_IF_FAILED(features->get_Count(&featureCount));
  for (int32_t i = 0; i < featureCount; ++i) {
    IJSONObjectPtr feature, others;
    if (features->PeekObject(i, &feature) != S_OK || !feature) continue;
    const auto kind = GeoJSONTypeToGeometryType(GetGeoJSONGeometryTypeName(feature));
    if (!kind || *kind != type) continue;
    if (feature->TryGetObject(Names::gProperties, &others) != S_OK || !others) continue;
    for (PropertyField& field : fields) {
      Variant value;
      if (others->TryGetValue(field.name, &value) != S_OK || value.IsNullOrEmpty()) continue;
      field.holdsLongWhole = field.holdsLongWhole || LosesDigitsAsDouble(value);
      field.type = Widened(field.type, value);
      if (field.type == qeltFieldTypeDouble && field.holdsLongWhole)
        field.type = qeltFieldTypeString;
      if (field.type == qeltFieldTypeString)
        field.length = std::max(field.length, TextLengthOf(value));
    }
  }
  return S_OK;
}

/// The fields of the record set: the sample's properties, or else the input fields, then the shape
/// and the object id. With `features` the fields are made to hold what every feature of `type`
/// holds; without, they are as the sample gives them. The shape has Z values when `withZ` is set.
HRESULT GetFieldsFromGJ(IJSONObject* sample, IJSONArray* features, qeltGeometryType type,
                        bool withZ, ISpatialReference* reference, IFields* inputFields,
                        IFieldsPtr& result) {
  const auto fields = CreateObject<IFieldsEdit>(kFieldsClass);
  if (!fields) return E_OUTOFMEMORY;
  IJSONObjectPtr properties;
  if (sample && sample->TryGetObject(Names::gProperties, &properties) == S_OK && properties) {
    std::vector<PropertyField> fromProperties;
    RETURN_IF_FAILED(PropertyFieldsOf(properties, features, type, fromProperties));
    for (const PropertyField& field : fromProperties) {
      RETURN_IF_FAILED(AddField(fields, field.name, field.type,
                                field.type == qeltFieldTypeString ? field.length : 0));
    }
  } else {
    RETURN_IF_FAILED(ForEachField(inputFields, [&](int32_t, IField* field) -> HRESULT {
      return TypeOf(field) == qeltFieldTypeGeometry ? S_OK : fields->AddField(field);
    }));
  }
  const auto shape = CreateObject<IFieldEdit>(kFieldClass);
  const auto definition = CreateObject<IGeometryDefEdit>(kGeometryDefClass);
  if (!shape || !definition) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(definition->putref_SpatialReference(reference));
  RETURN_IF_FAILED(definition->put_GeometryType(type));
  if (withZ) RETURN_IF_FAILED(definition->put_HasZ(VARIANT_TRUE));
  RETURN_IF_FAILED(shape->put_Name(u"Shape"));
  RETURN_IF_FAILED(shape->put_AliasName(u"Shape"));
  RETURN_IF_FAILED(shape->put_Type(qeltFieldTypeGeometry));
  RETURN_IF_FAILED(shape->putref_GeometryDef(definition));
  RETURN_IF_FAILED(fields->AddField(shape));
  RETURN_IF_FAILED(AddField(fields, u"OBJECTID", qeltFieldTypeOID));
  result = IFieldsPtr(fields);
  return S_OK;
}

/// What a feature held that the fields can't: a shape with Z values, or a property's value that
/// the type its first value gave would change or refuse.
struct Misfit {
  bool z = false;
  bool values = false;
};

bool MisfitsItsFields(IJSONObject* properties, const AttributeFields& attributes) {
  if (!properties) return false;
  for (const AttributeFields::Entry& entry : attributes.entries) {
    if (entry.type != qeltFieldTypeInteger && entry.type != qeltFieldTypeDouble) continue;
    Variant value;
    if (properties->TryGetValue(entry.key, &value) != S_OK) continue;
    if (Widened(entry.type, value) != entry.type) return true;
  }
  return false;
}

/// How one read checks each feature against the fields.
struct FitChecks {
  bool z;       ///< a shape with Z values, when the shape field has none
  bool values;  ///< the properties, when the fields are as the sample gave them
};

/// S_FALSE, with nothing stored and `misfit` told why, when a check finds that the feature holds
/// what the fields can't.
HRESULT ReadRowFromGJ(IJSONConverterGeoJSON* converter, IJSONObject* feature, IJSONObject* json,
                      IFields* fields, bool simplify, const AttributeFields& attributes,
                      FitChecks checks, Misfit& misfit, IRowBuffer* buffer, int32_t defaultObjectId,
                      ISpatialReference* reference) {
  IGeometryPtr geometry;
  if (json) {
    RETURN_IF_FAILED(converter->ToGeoJSONGeometry(
        json, kGeoJsonReadZ, kGeoJsonPoints | kGeoJsonLines | kGeoJsonAreas, &geometry));
  }
  IJSONObjectPtr properties;
  if (feature->TryGetObject(Names::gProperties, &properties) != S_OK) properties = nullptr;
  misfit.z = checks.z && geometry && FlagOf(IZAwarePtr(geometry), &IZAware::get_ZAware);
  misfit.values = checks.values && MisfitsItsFields(properties, attributes);
  if (misfit.z || misfit.values) return S_FALSE;
  RETURN_IF_FAILED(StoreShape(geometry, reference, simplify, fields, buffer));
  const HRESULT read = ReadAttributes(properties, attributes, buffer, defaultObjectId, true, false);
  if (checks.values && read == kErrorFieldValueTooLong) {
    misfit.values = true;
    return S_FALSE;
  }
  return read;
}

/// Inserts the features of `type`; S_FALSE, with `misfit` told why, when a feature holds what the
/// fields can't.
HRESULT WriteGJToRecordSet(IJSONConverterGeoJSON* converter, IJSONArray* features,
                           qeltGeometryType type, IRecordSetInit* records, bool simplify,
                           ISpatialReference* reference, IPropertySet* mapping, bool checkValues,
                           Misfit& misfit) {
  IFieldsPtr fields;
  RETURN_IF_FAILED(IRecordSetPtr(records)->get_Fields(&fields));
  ICursorPtr inserter;
  RETURN_IF_FAILED(records->Insert(&inserter));
  AttributeFields attributes;
  RETURN_IF_FAILED(AttributeFields::Resolve(fields, mapping, attributes));
  attributes.checkLengths = checkValues;
  const IGeometryDefPtr definition = ObjectOf(
      FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGeometry)), &IField::get_GeometryDef);
  const FitChecks checks{!FlagOf(definition, &IGeometryDef::get_HasZ), checkValues};
  // Each feature sets the shape and every other field, so that one buffer serves them all, unless
  // a field takes no null and would keep the value of the feature before.
  const bool reuseBuffer = std::ranges::all_of(attributes.entries, [](const auto& entry) {
    return entry.nullable || entry.type == qeltFieldTypeOID;
  });
  IRowBufferPtr buffer;
  int32_t count = 0;
  RETURN_IF_FAILED(features->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IJSONObjectPtr feature;
    if (features->PeekObject(i, &feature) != S_OK || !feature) {
      return RefuseCollection(Format(u"Its feature %d is not an object.", i + 1));
    }
    const IJSONObjectPtr geometry = GeometryOf(feature);
    const auto kind = GeoJSONTypeToGeometryType(GeometryTypeName(geometry));
    if (!kind || *kind != type) continue;
    if (!buffer || !reuseBuffer) {
      buffer = nullptr;
      RETURN_IF_FAILED(records->CreateRowBuffer(&buffer));
    }
    const HRESULT read = ReadRowFromGJ(converter, feature, geometry, fields, simplify, attributes,
                                       checks, misfit, buffer, i, reference);
    if (read == S_FALSE) return S_FALSE;
    RETURN_IF_FAILED(read);
    RETURN_IF_FAILED(inserter->InsertRow(buffer, nullptr));
  }
  RETURN_IF_FAILED(inserter->Flush());
  return S_OK;
}

/// How the fields of one read are made.
struct FieldChoice {
  bool surveyAll = false;  ///< to hold every feature's properties, not only the sample's
  bool withZ = false;
};

/// Builds the record set of the features of `type`; S_FALSE as `WriteGJToRecordSet` gives it.
HRESULT ReadCollection(IJSONConverterGeoJSON* converter, IJSONArray* features, IJSONObject* sample,
                       qeltGeometryType type, ISpatialReference* reference, IFields* inputFields,
                       IPropertySet* options, FieldChoice choice, Misfit& misfit,
                       IRecordSetInitPtr& records, IPropertySetPtr& renamed) {
  records = CreateObject<IRecordSetInit>(kRecordSetClass);
  if (!records) return E_OUTOFMEMORY;
  if (const String table = PropertyOf(options, u"OutputTableName").AsString(); !table.empty())
    RETURN_IF_FAILED(records->put_TableName(table));
  IFieldsPtr fields;
  if (FAILED(GetFieldsFromGJ(sample, choice.surveyAll ? features : nullptr, type, choice.withZ,
                             reference, inputFields, fields)))
    return E_FAIL;
  if (FAILED(records->CreateTable(fields, &renamed))) return E_FAIL;
  const bool simplify = PropertyOf(options, u"Simplify").AsBool();
  return WriteGJToRecordSet(converter, features, type, records, simplify, reference, renamed,
                            !choice.surveyAll, misfit);
}

}  // namespace

HRESULT JSONDeserializerKivImpl::ToRecordSetImplGJ(IJSONConverterGeometry* converter,
                                                   IJSONObject* collection, IFields* inputFields,
                                                   IPropertySet* options, IRecordSet** records,
                                                   IPropertySet** mapping) {
  if (!collection || !records) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(records));
  const IJSONConverterGeoJSONPtr geoJson(converter);
  if (!geoJson) return E_NOINTERFACE;
  ISpatialReferencePtr reference =
      ObjectOf<ISpatialReference>(PropertyOf(options, u"OutputSpatialReference"));
  if (!reference) RETURN_IF_FAILED(ToSpatialReferenceGJ(geoJson, collection, reference));
  IJSONArrayPtr features;
  if (collection->TryGetArray(Names::gFeaturesName, &features) != S_OK || !features)
    return RefuseCollection(u"It has no array of \"features\".");

  IJSONObjectPtr sample;
  qeltGeometryType type = qeltGeometryNull;
  const String target = PropertyOf(options, u"TargetGeometry").AsString();
  RETURN_IF_FAILED(FindGeometryKind(features, target, sample, type));
  // Most collections give every property the type of its first value and have no Z, and are
  // read at once. When a feature holds what the fields can't (2 then 1.6, a 32-bit then a 64-bit
  // whole number, a longer text), the fields are made from all the features; when a shape has Z
  // values, the shape field gets them; and the collection is read again, rather than refused or
  // cut down. Each change is made once, so it is read three times at most.
  IRecordSetInitPtr created;
  IPropertySetPtr renamed;
  FieldChoice choice;
  HRESULT read = S_FALSE;
  while (read == S_FALSE) {
    Misfit misfit;
    read = ReadCollection(geoJson, features, sample, type, reference, inputFields, options, choice,
                          misfit, created, renamed);
    if (read != S_FALSE) break;
    if (!misfit.z && !misfit.values) return E_FAIL;
    choice.withZ = choice.withZ || misfit.z;
    choice.surveyAll = choice.surveyAll || misfit.values;
  }
  if (FAILED(read)) return E_FAIL;
  if (mapping) RETURN_IF_FAILED(Answer(mapping, renamed));
  return Answer(records, IRecordSetPtr(created));
}

}  // namespace morvath
