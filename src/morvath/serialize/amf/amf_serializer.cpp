#include "morvath/serialize/amf/amf_serializer.h"

#include <cmath>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/older_codes.h"
#include "morvath/core/geometry/result_options.h"
#include "morvath/core/persistence/enum_xml_text.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/json/external_serializer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/serialize/json/field_type_texts.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

const BString AMFSerializerKivImpl::gSRObjName = u"com.qelt.orp.SpatialReference";
const BString AMFSerializerKivImpl::gWkidName = u"wkid";
const BString AMFSerializerKivImpl::gWktName = u"wkt";
const BString AMFSerializerKivImpl::gPointObjName = u"com.qelt.orp.geometry.MapPoint";
const BString AMFSerializerKivImpl::gPointXName = u"x";
const BString AMFSerializerKivImpl::gPointYName = u"y";
const BString AMFSerializerKivImpl::gZName = u"z";
const BString AMFSerializerKivImpl::gMName = u"m";
const BString AMFSerializerKivImpl::gMultiPointObjName = u"com.qelt.orp.geometry.Multipoint";
const BString AMFSerializerKivImpl::gPointsName = u"points";
const BString AMFSerializerKivImpl::gPolylineObjName = u"com.qelt.orp.geometry.Polyline";
const BString AMFSerializerKivImpl::gPathsName = u"paths";
const BString AMFSerializerKivImpl::gPolygonObjName = u"com.qelt.orp.geometry.Polygon";
const BString AMFSerializerKivImpl::gRingsName = u"rings";
const BString AMFSerializerKivImpl::gSRName = u"spatialReference";
const BString AMFSerializerKivImpl::gHasZName = u"hasZ";
const BString AMFSerializerKivImpl::gHasMName = u"hasM";
const BString AMFSerializerKivImpl::gFeatureObjName = u"com.qelt.orp.Feature";
const BString AMFSerializerKivImpl::gAttributesName = u"attributes";
const BString AMFSerializerKivImpl::gGeometryName = u"geometry";
const BString AMFSerializerKivImpl::gFeatureSetObjName = u"com.qelt.orp.tasks.FeatureSet";
const BString AMFSerializerKivImpl::gDisplayFieldName = u"displayFieldName";
const BString AMFSerializerKivImpl::gFieldAliasesName = u"fieldAliases";
const BString AMFSerializerKivImpl::gGeometryTypeName = u"geometryType";
const BString AMFSerializerKivImpl::gFieldsName = u"fields";
const BString AMFSerializerKivImpl::gFeaturesName = u"features";
const BString AMFSerializerKivImpl::gExceededTransferLimitName = u"exceededTransferLimit";
const BString AMFSerializerKivImpl::gFieldObjName = u"com.qelt.orp.tasks.Field";
const BString AMFSerializerKivImpl::gFieldName = u"name";
const BString AMFSerializerKivImpl::gFieldAlias = u"alias";
const BString AMFSerializerKivImpl::gFieldType = u"type";
const BString AMFSerializerKivImpl::gFieldLength = u"length";
const BString AMFSerializerKivImpl::gErrorObjName = u"com.qelt.orp.tasks.Error";
const BString AMFSerializerKivImpl::gErrorCodeName = u"code";
const BString AMFSerializerKivImpl::gErrorMessageName = u"message";
const BString AMFSerializerKivImpl::gErrorDetailsName = u"details";

namespace {

using Self = AMFSerializerKivImpl;

/// The class name and sealed member names of each kind of object, by the kind's value. The
/// field-alias object has neither.
struct ObjectClass {
  const BString* name;
  std::vector<const BString*> sealed;
};

const std::vector<ObjectClass>& ObjectClasses() {
  static const std::vector<ObjectClass> classes = {
      {&Self::gSRObjName, {&Self::gWkidName}},
      {&Self::gPointObjName, {&Self::gPointXName, &Self::gPointYName, &Self::gSRName}},
      {&Self::gMultiPointObjName, {&Self::gPointsName, &Self::gSRName}},
      {&Self::gPolylineObjName, {&Self::gPathsName, &Self::gSRName}},
      {&Self::gPolygonObjName, {&Self::gRingsName, &Self::gSRName}},
      {&Self::gFeatureObjName, {&Self::gAttributesName, &Self::gGeometryName}},
      {&Self::gFeatureSetObjName,
       {&Self::gDisplayFieldName, &Self::gFieldAliasesName, &Self::gGeometryTypeName,
        &Self::gSRName, &Self::gFieldsName, &Self::gFeaturesName}},
      {nullptr, {}},
      {&Self::gFieldObjName,
       {&Self::gFieldName, &Self::gFieldAlias, &Self::gFieldType, &Self::gFieldLength}},
  };
  return classes;
}

bool IsAware(IGeometry* geometry, HRESULT (IZAware::*getter)(VARIANT_BOOL*)) {
  const IZAwarePtr aware(geometry);
  return aware && FlagOf(aware, getter);
}

bool IsMAware(IGeometry* geometry) {
  const IMAwarePtr aware(geometry);
  return aware && FlagOf(aware, &IMAware::get_MAware);
}

bool SameReference(ISpatialReference* one, ISpatialReference* other) {
  if (one == other) return true;
  if (!one || !other) return false;
  const IClonePtr clone(one);
  VARIANT_BOOL equal = VARIANT_FALSE;
  return clone && SUCCEEDED(clone->IsEqual(IClonePtr(other), &equal)) && equal;
}

bool HasLength(qeltFieldType type) {
  return type == qeltFieldTypeString || type == qeltFieldTypeDate || type == qeltFieldTypeGUID ||
         type == qeltFieldTypeGlobalID || type == qeltFieldTypeXML;
}

/// The alias that the record set gives, else the field's own, else the field's name.
String AliasFor(IField* field, IPropertySet* aliases) {
  const String name = NameOf(field);
  const String given = PropertyOf(aliases, name).AsString();
  if (!given.empty()) return given;
  const String own = TextOf(field, &IField::get_AliasName);
  return own.empty() ? name : own;
}

/// The fields of a feature set's aliases and field list: no geometry field, and no object id when
/// it is skipped.
bool IsListed(IField* field, bool skipObjectId) {
  const qeltFieldType type = TypeOf(field);
  return type != qeltFieldTypeGeometry && !(type == qeltFieldTypeOID && skipObjectId);
}

/// The geometry definition of the last geometry field, or of the first when `first` is set.
IGeometryDefPtr GeometryDefOf(IFields* fields, bool first) {
  IGeometryDefPtr found;
  bool seen = false;
  ForEachField(fields, [&](int32_t, IField* field) {
    if (TypeOf(field) != qeltFieldTypeGeometry || (first && seen)) return;
    seen = true;
    found = ObjectOf(field, &IField::get_GeometryDef);
  });
  return found;
}

bool HasGeometryField(IFields* fields) {
  return IndexOfFirstField(fields, qeltFieldTypeGeometry) >= 0;
}

/// A refusal, with what is missing for the write.
HRESULT Refuse(HRESULT code, TextView missing) {
  return FdaCoreUtil::ChainError(code, IExternalSerializerKiv::kId, missing);
}

HRESULT RefuseWithoutWriter() {
  return Refuse(E_FAIL, u"The AMF serializer has no writer: Init gives it one.");
}

}  // namespace

AMFSerializerKivImpl::AMFSerializerKivImpl() {
  traits_.fill(-1);
  params_.writeGeometry = true;
  params_.skipSpatialReference = true;
  params_.skipObjectId = false;
  params_.returnZ = false;
  params_.returnM = false;
}

AMFSerializerKivImpl::Flags AMFSerializerKivImpl::OwnFlags() const {
  return {params_.writeGeometry, params_.skipSpatialReference, params_.skipObjectId,
          params_.returnZ, params_.returnM};
}

HRESULT AMFSerializerKivImpl::Init(IAMFWriter* writer, IPropertySet* options) {
  if (!writer) return Refuse(E_POINTER, u"No AMF writer was given.");
  writer_ = writer;
  // Only the five keys of this writer matter; the rest of the record-set options are not used.
  JSONSerializerKivImpl::InitWriteRecordSetParams(options, params_);
  return S_OK;
}

HRESULT AMFSerializerKivImpl::Start(ObjectKind kind, int32_t* index) {
  int32_t& traits = traits_[static_cast<size_t>(kind)];
  if (traits >= 0) return writer_->BeginObject(traits, index);
  const ObjectClass& objectClass = ObjectClasses()[static_cast<size_t>(kind)];
  const TextView name = objectClass.name ? TextView(*objectClass.name) : TextView();
  const auto sealed = static_cast<int32_t>(objectClass.sealed.size());
  int32_t made = -1;
  RETURN_IF_FAILED(writer_->BeginObjectWithTraits(name, sealed, VARIANT_TRUE, &made, index));
  traits = made;
  for (const BString* member : objectClass.sealed)
    RETURN_IF_FAILED(writer_->WriteMemberName(*member, nullptr));
  return writer_->EndTraits();
}

HRESULT AMFSerializerKivImpl::WriteSpatialReferenceInternal(ISpatialReference* reference,
                                                            int32_t& index) {
  if (!writer_) return RefuseWithoutWriter();
  if (index >= 0) return writer_->WriteReference(index);
  if (!reference) return writer_->WriteNull();
  int32_t code = 0;
  if (reference->get_FactoryCode(&code) == S_OK && code > 0) {
    RETURN_IF_FAILED(StartSpatialReference(&index));
    RETURN_IF_FAILED(writer_->WriteDouble(NewToOldWKID(code, reference)));
    return writer_->EndObject();
  }
  // Without a code the text describes the system; without a text there is nothing to describe
  // it by, and the member is null.
  const IWellKnownTextPtr exporter(reference);
  int32_t size = 0;
  BString text;
  int32_t written = 0;
  if (!exporter || FAILED(exporter->get_TextSize(&size)) || size < 0 ||
      FAILED(exporter->ExportToText(&text, &written)))
    return writer_->WriteNull();
  RETURN_IF_FAILED(StartSpatialReference(&index));
  RETURN_IF_FAILED(writer_->WriteNull());
  RETURN_IF_FAILED(writer_->WriteMemberName(gWktName, nullptr));
  RETURN_IF_FAILED(writer_->WriteString(text, nullptr));
  return writer_->EndObject();
}

HRESULT AMFSerializerKivImpl::WriteSharedSpatialReference(ISpatialReference* reference) {
  if (!writer_) return RefuseWithoutWriter();
  if (sharedReferenceIndex_ >= 0 && (!reference || SameReference(reference, sharedReference_)))
    return writer_->WriteReference(sharedReferenceIndex_);
  // A spatial reference that differs from the one shared so far is written in full, and the
  // values after it refer to it instead.
  int32_t index = -1;
  RETURN_IF_FAILED(WriteSpatialReferenceInternal(reference, index));
  if (index >= 0) {
    sharedReferenceIndex_ = index;
    sharedReference_ = reference;
  }
  return S_OK;
}

HRESULT AMFSerializerKivImpl::WriteSpatialReference(TextView, ISpatialReference* reference) {
  int32_t fresh = -1;
  return WriteSpatialReferenceInternal(reference, fresh);
}

HRESULT AMFSerializerKivImpl::WritePoint(const Flags& flags, IPoint* point,
                                         ISpatialReference* reference, bool nullReference) {
  if (!point) return Refuse(E_POINTER, u"A point to write is missing.");
  double x = 0, y = 0;
  RETURN_IF_FAILED(point->get_X(&x));
  RETURN_IF_FAILED(point->get_Y(&y));
  RETURN_IF_FAILED(StartPoint(nullptr));
  RETURN_IF_FAILED(writer_->WriteDouble(x));
  RETURN_IF_FAILED(writer_->WriteDouble(y));
  RETURN_IF_FAILED(nullReference ? writer_->WriteNull() : WriteSharedSpatialReference(reference));
  const auto writeOrdinate = [&](const BString& name, HRESULT (IPoint::*getter)(double*)) {
    double value = 0;
    RETURN_IF_FAILED((point->*getter)(&value));
    RETURN_IF_FAILED(writer_->WriteMemberName(name, nullptr));
    return std::isnan(value) ? writer_->WriteNull() : writer_->WriteDouble(value);
  };
  if (flags.returnZ && IsAware(point, &IZAware::get_ZAware))
    RETURN_IF_FAILED(writeOrdinate(gZName, &IPoint::get_Z));
  if (flags.returnM && IsMAware(point)) RETURN_IF_FAILED(writeOrdinate(gMName, &IPoint::get_M));
  return writer_->EndObject();
}

HRESULT AMFSerializerKivImpl::WritePointArray(const Flags& flags, IPointCollection* points) {
  if (!points) return Refuse(E_NOINTERFACE, u"A multipoint or part has no points to write.");
  int32_t count = 0;
  RETURN_IF_FAILED(points->get_PointCount(&count));
  RETURN_IF_FAILED(writer_->BeginArray(count, nullptr));
  RETURN_IF_FAILED(writer_->EndArrayNames());
  for (int32_t i = 0; i < count; ++i) {
    IPointPtr point;
    RETURN_IF_FAILED(points->get_Point(i, &point));
    RETURN_IF_FAILED(WritePoint(flags, point, nullptr, true));
  }
  return writer_->EndArray();
}

HRESULT AMFSerializerKivImpl::WriteZMFlags(bool hasZ, bool hasM) {
  if (hasZ) {
    RETURN_IF_FAILED(writer_->WriteMemberName(gHasZName, nullptr));
    RETURN_IF_FAILED(writer_->WriteBoolean(VARIANT_TRUE));
  }
  if (hasM) {
    RETURN_IF_FAILED(writer_->WriteMemberName(gHasMName, nullptr));
    RETURN_IF_FAILED(writer_->WriteBoolean(VARIANT_TRUE));
  }
  return S_OK;
}

HRESULT AMFSerializerKivImpl::WriteZMFlags(const Flags& flags, IGeometry* geometry) {
  return WriteZMFlags(flags.returnZ && IsAware(geometry, &IZAware::get_ZAware),
                      flags.returnM && IsMAware(geometry));
}

HRESULT AMFSerializerKivImpl::WriteGeometryInternal(const Flags& flags, IGeometry* geometry,
                                                    bool skipSpatialReference, bool skipZM) {
  if (!writer_) return RefuseWithoutWriter();
  if (!geometry) return writer_->WriteNull();
  qeltGeometryType type = qeltGeometryNull;
  RETURN_IF_FAILED(geometry->get_GeometryType(&type));
  ISpatialReferencePtr reference;
  if (!skipSpatialReference) RETURN_IF_FAILED(geometry->get_SpatialReference(&reference));
  if (type == qeltGeometryPoint) return WritePoint(flags, IPointPtr(geometry), reference, false);

  // The other kinds have no form here, and the member that expects one value gets null.
  const auto kind = type == qeltGeometryMultipoint ? ObjectKind::kMultipoint
                    : type == qeltGeometryPolyline ? ObjectKind::kPolyline
                    : type == qeltGeometryPolygon  ? ObjectKind::kPolygon
                                                   : ObjectKind::kCount;
  if (kind == ObjectKind::kCount) return writer_->WriteNull();
  RETURN_IF_FAILED(Start(kind, nullptr));
  if (kind == ObjectKind::kMultipoint) {
    RETURN_IF_FAILED(WritePointArray(flags, IPointCollectionPtr(geometry)));
  } else {
    const IGeometryCollectionPtr parts(geometry);
    if (!parts) return Refuse(E_NOINTERFACE, u"A line or polygon has no parts to write.");
    int32_t count = 0;
    RETURN_IF_FAILED(parts->get_GeometryCount(&count));
    RETURN_IF_FAILED(writer_->BeginArray(count, nullptr));
    RETURN_IF_FAILED(writer_->EndArrayNames());
    for (int32_t i = 0; i < count; ++i) {
      IGeometryPtr part;
      RETURN_IF_FAILED(parts->get_Geometry(i, &part));
      RETURN_IF_FAILED(WritePointArray(flags, IPointCollectionPtr(part)));
    }
    RETURN_IF_FAILED(writer_->EndArray());
  }
  RETURN_IF_FAILED(WriteSharedSpatialReference(reference));
  if (!skipZM) RETURN_IF_FAILED(WriteZMFlags(flags, geometry));
  return writer_->EndObject();
}

HRESULT AMFSerializerKivImpl::WriteGeometry(TextView, IGeometry* geometry) {
  if (!writer_) return RefuseWithoutWriter();
  if (!params_.writeGeometry || !geometry) return writer_->WriteNull();
  return WriteGeometryInternal(OwnFlags(), geometry, params_.skipSpatialReference, false);
}

HRESULT AMFSerializerKivImpl::WriteRowInternal(const Flags& flags, IRow* row, IFields* fields,
                                               const std::vector<int32_t>* positions,
                                               const geometry_options* options) {
  int32_t count = 0;
  RETURN_IF_FAILED(fields->get_FieldCount(&count));
  if (positions && std::ssize(*positions) < count)
    return Refuse(E_INVALIDARG, u"The row's field positions are fewer than its fields.");
  RETURN_IF_FAILED(StartFeature(nullptr));
  RETURN_IF_FAILED(writer_->BeginObjectWithTraits(u"", 0, VARIANT_TRUE, nullptr, nullptr));
  RETURN_IF_FAILED(writer_->EndTraits());
  IGeometryPtr geometry;
  bool geometryField = false;
  for (int32_t i = 0; i < count; ++i) {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(positions ? (*positions)[i] : i, &value));
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(i, &field));
    if (!field) return Refuse(E_UNEXPECTED, Format(u"The row has no field at %d.", i));
    BString name;
    RETURN_IF_FAILED(field->get_Name(&name));
    qeltFieldType type = qeltFieldTypeSmallInteger;
    RETURN_IF_FAILED(field->get_Type(&type));
    if (type == qeltFieldTypeOID && flags.skipObjectId) continue;
    if (type == qeltFieldTypeGeometry) {
      geometryField = true;
      geometry = ObjectOf<IGeometry>(value);
      continue;
    }
    if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) continue;
    RETURN_IF_FAILED(writer_->WriteMemberName(name, nullptr));
    RETURN_IF_FAILED(writer_->WriteVariant(value, nullptr));
  }
  RETURN_IF_FAILED(writer_->EndObject());
  const bool empty = !geometry || FlagOf(geometry, &IGeometry::get_IsEmpty);
  if (!flags.writeGeometry || !geometryField || empty) {
    RETURN_IF_FAILED(writer_->WriteNull());
    return writer_->EndObject();
  }
  // A copy is densified or generalized, so that the row keeps its own shape.
  if (options) {
    IGeometryPtr reshaped;
    RETURN_IF_FAILED(FdaCoreUtil::ApplyGeometryResultOptionsToCopy(
        geometry, options->densify, options->densifyParameter1, options->densifyParameter2,
        options->generalize, options->generalizationOffset, reshaped));
    geometry = reshaped;
  }
  RETURN_IF_FAILED(WriteGeometryInternal(flags, geometry, flags.skipSpatialReference, true));
  return writer_->EndObject();
}

HRESULT AMFSerializerKivImpl::WriteRow(TextView, IRow* row, IFields* fields,
                                       const std::vector<int32_t>* positions,
                                       IGeometryResultOptions* options) {
  if (!row) return Refuse(E_POINTER, u"No row was given to write.");
  if (!fields) return Refuse(E_POINTER, u"No fields were given with the row.");
  if (!writer_) return RefuseWithoutWriter();
  const geometry_options reshaping(options);
  return WriteRowInternal(OwnFlags(), row, fields, positions, options ? &reshaping : nullptr);
}

HRESULT AMFSerializerKivImpl::WriteFieldAliases(const Flags& flags, IFields* fields,
                                                IPropertySet* aliases) {
  // A record set without an alias table, as one filled from a cursor is, takes the fields' own
  // aliases, as the JSON writer does.
  if (!fields) return Refuse(E_INVALIDARG, u"The record set gives no fields to write.");
  RETURN_IF_FAILED(Start(ObjectKind::kFieldAliases, nullptr));
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    if (!IsListed(field, flags.skipObjectId)) return S_OK;
    RETURN_IF_FAILED(writer_->WriteMemberName(NameOf(field), nullptr));
    return writer_->WriteString(AliasFor(field, aliases), nullptr);
  }));
  return writer_->EndObject();
}

HRESULT AMFSerializerKivImpl::WriteGeomInfo(IFields* fields) {
  if (!writer_) return RefuseWithoutWriter();
  if (!HasGeometryField(fields)) {
    RETURN_IF_FAILED(writer_->WriteNull());
    return writer_->WriteNull();
  }
  const IGeometryDefPtr definition = GeometryDefOf(fields, false);
  const auto type = ValueOf(definition, &IGeometryDef::get_GeometryType, qeltGeometryNull);
  RETURN_IF_FAILED(writer_->WriteString(ConvertGeometryTypeToXMLString(type), nullptr));
  const auto reference = ObjectOf(definition, &IGeometryDef::get_SpatialReference);
  return reference ? WriteSharedSpatialReference(reference) : writer_->WriteNull();
}

HRESULT AMFSerializerKivImpl::WriteFieldInfos(const Flags& flags, IFields* fields,
                                              IPropertySet* aliases) {
  int32_t listed = 0;
  ForEachField(fields,
               [&](int32_t, IField* field) { listed += IsListed(field, flags.skipObjectId); });
  RETURN_IF_FAILED(writer_->BeginArray(listed, nullptr));
  RETURN_IF_FAILED(writer_->EndArrayNames());
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    if (!IsListed(field, flags.skipObjectId)) return S_OK;
    const qeltFieldType type = TypeOf(field);
    RETURN_IF_FAILED(StartField(nullptr));
    RETURN_IF_FAILED(writer_->WriteString(NameOf(field), nullptr));
    RETURN_IF_FAILED(writer_->WriteString(AliasFor(field, aliases), nullptr));
    RETURN_IF_FAILED(writer_->WriteString(FieldTypeToJSONString(type), nullptr));
    const int32_t length = ValueOf(field, &IField::get_Length);
    RETURN_IF_FAILED(HasLength(type) && length > 0 ? writer_->WriteInteger(length)
                                                   : writer_->WriteNull());
    return writer_->EndObject();
  }));
  return writer_->EndArray();
}

HRESULT AMFSerializerKivImpl::WriteFeatures(const Flags& flags, ICursor* cursor, IFields* fields,
                                            const std::vector<int32_t>* positions,
                                            const geometry_options& options, int32_t& count) {
  for (;;) {
    IRowPtr row;
    const HRESULT next = cursor->NextRow(&row);
    // A failing cursor is not the end of the rows: the feature set would be short.
    if (FAILED(next)) return next;
    if (next != S_OK || !row) return S_OK;
    RETURN_IF_FAILED(WriteRowInternal(flags, row, fields, positions, &options));
    ++count;
  }
}

HRESULT AMFSerializerKivImpl::WriteFeatureSetBody(const Flags& given, IRecordSet* records,
                                                  const geometry_options& options,
                                                  int32_t* rowCount) {
  const IRecordSetExPtr extended(records);
  if (!extended) {
    return Refuse(E_NOINTERFACE,
                  u"The record set can't give its display field, aliases and cursor with fields.");
  }
  IStreamPtr own;
  RETURN_IF_FAILED(writer_->get_OutputStream(&own));
  RETURN_IF_FAILED(StartFeatureSet(nullptr));
  BString displayName;
  RETURN_IF_FAILED(extended->get_DisplayFieldName(&displayName));
  RETURN_IF_FAILED(writer_->WriteString(displayName, nullptr));

  // What the record set changes holds for this record set alone.
  Flags flags = given;
  IFieldsPtr recordFields;
  RETURN_IF_FAILED(records->get_Fields(&recordFields));
  const IGeometryDefPtr first = GeometryDefOf(recordFields, true);
  flags.returnZ = flags.returnZ && FlagOf(first, &IGeometryDef::get_HasZ);
  flags.returnM = flags.returnM && FlagOf(first, &IGeometryDef::get_HasM);

  ICursorPtr cursor;
  IFieldsPtr fields;
  std::vector<int32_t> positions;
  VARIANT_BOOL skipOid = VARIANT_FALSE;
  RETURN_IF_FAILED(
      extended->GetCursorWithFields(VARIANT_TRUE, &cursor, &fields, &positions, &skipOid));
  if (!cursor) return Refuse(E_UNEXPECTED, u"The record set gave no cursor.");
  if (skipOid) flags.skipObjectId = true;
  IPropertySetPtr aliases;
  RETURN_IF_FAILED(extended->get_FieldAliases(&aliases));
  RETURN_IF_FAILED(WriteFieldAliases(flags, fields, aliases));
  RETURN_IF_FAILED(WriteGeomInfo(fields));
  RETURN_IF_FAILED(WriteFieldInfos(flags, fields, aliases));

  // The features go to a stream of their own, so that the array's count can precede them. The
  // array opening written to the scratch stream takes the array's place in the object table.
  const auto scratch = CreateObject<IStream>(kMemoryBlobStreamClass);
  const auto features = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  if (!scratch || !features)
    return Refuse(E_FAIL, u"No memory stream can be made for the features.");
  RETURN_IF_FAILED(writer_->put_OutputStream(scratch));
  RETURN_IF_FAILED(writer_->BeginArray(1, nullptr));
  RETURN_IF_FAILED(writer_->EndArrayNames());
  RETURN_IF_FAILED(writer_->put_OutputStream(features));
  int32_t count = 0;
  const std::vector<int32_t>* givenPositions = positions.empty() ? nullptr : &positions;
  RETURN_IF_FAILED(WriteFeatures(flags, cursor, fields, givenPositions, options, count));
  if (rowCount) *rowCount = count;
  RETURN_IF_FAILED(writer_->EndArray());
  const ICursorTransferLimitPtr limit(cursor);
  if (limit && FlagOf(limit, &ICursorTransferLimit::get_ExceededTransferLimit)) {
    RETURN_IF_FAILED(writer_->WriteMemberName(gExceededTransferLimitName, nullptr));
    RETURN_IF_FAILED(writer_->WriteBoolean(VARIANT_TRUE));
  }
  RETURN_IF_FAILED(WriteZMFlags(flags.returnZ, flags.returnM));
  RETURN_IF_FAILED(writer_->EndObject());

  RETURN_IF_FAILED(writer_->put_OutputStream(own));
  RETURN_IF_FAILED(writer_->RepeatArrayHeader(count));
  RETURN_IF_FAILED(writer_->EndArrayNames());
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  RETURN_IF_FAILED(features->get_Memory(&bytes, &size));
  return PumStreamWrite(own, bytes, size);
}

HRESULT AMFSerializerKivImpl::WriteRecordSetEx(TextView, IRecordSet* records,
                                               IGeometryResultOptions* options, int32_t* rowCount) {
  if (!records) return Refuse(E_POINTER, u"No record set was given to write.");
  if (!writer_) return RefuseWithoutWriter();
  IStreamPtr own;
  RETURN_IF_FAILED(writer_->get_OutputStream(&own));
  const geometry_options reshaping(options);
  const HRESULT written = WriteFeatureSetBody(OwnFlags(), records, reshaping, rowCount);
  // Also after a failure the writer goes on in its own stream.
  writer_->put_OutputStream(own);
  return written;
}

HRESULT AMFSerializerKivImpl::WriteErrorObject(TextView, int32_t code, TextView message,
                                               IStringArray* details) {
  if (!writer_) return RefuseWithoutWriter();
  const std::array<const BString*, 3> sealed = {&gErrorCodeName, &gErrorMessageName,
                                                &gErrorDetailsName};
  RETURN_IF_FAILED(
      writer_->BeginObjectWithTraits(gErrorObjName, 3, VARIANT_TRUE, nullptr, nullptr));
  for (const BString* member : sealed) RETURN_IF_FAILED(writer_->WriteMemberName(*member, nullptr));
  RETURN_IF_FAILED(writer_->EndTraits());
  RETURN_IF_FAILED(writer_->WriteInteger(code));
  RETURN_IF_FAILED(writer_->WriteString(message, nullptr));
  int32_t count = 0;
  if (details) RETURN_IF_FAILED(details->get_Count(&count));
  RETURN_IF_FAILED(writer_->BeginArray(count, nullptr));
  RETURN_IF_FAILED(writer_->EndArrayNames());
  for (int32_t i = 0; i < count; ++i) {
    BString detail;
    RETURN_IF_FAILED(details->get_Element(i, &detail));
    RETURN_IF_FAILED(writer_->WriteString(detail, nullptr));
  }
  RETURN_IF_FAILED(writer_->EndArray());
  return writer_->EndObject();
}

HRESULT AMFSerializerKivImpl::GetErrorObject(TextView name, int32_t code, TextView message,
                                             IStringArray* details, VARIANT* bytes) {
  if (!bytes) return Refuse(E_POINTER, u"No place was given for the error object's bytes.");
  VariantInit(bytes);
  const auto fresh = CreateObject<IAMFWriter>(kAMFWriterClass);
  const auto stream = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  if (!fresh || !stream) return Refuse(E_FAIL, u"No AMF writer or memory stream can be made.");
  RETURN_IF_FAILED(fresh->put_OutputStream(stream));
  IAMFWriterPtr own = std::exchange(writer_, fresh);
  const HRESULT written = WriteErrorObject(name, code, message, details);
  writer_ = std::move(own);
  RETURN_IF_FAILED(written);
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  RETURN_IF_FAILED(stream->get_Memory(&memory, &size));
  Variant result = Variant::Bytes(std::span<const uint8_t>(memory, size));
  *bytes = result.Detach();
  return S_OK;
}

HRESULT AMFSerializerKivImpl::WriteAMF0MessageVersion(int16_t version) {
  if (!writer_) return RefuseWithoutWriter();
  return writer_->WriteUInt16(static_cast<uint16_t>(version));
}

HRESULT AMFSerializerKivImpl::WriteAMF0HeaderCount(int16_t count) {
  return WriteAMF0MessageVersion(count);
}

HRESULT AMFSerializerKivImpl::WriteAMF0MessageCount(int16_t count) {
  return WriteAMF0MessageVersion(count);
}

// The switch to AMF3 for the value that follows.
constexpr uint8_t kAvmPlusMarker = 0x11;
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

HRESULT AMFSerializerKivImpl::WriteAMF0Header(TextView name, int16_t mustUnderstand,
                                              const VARIANT& value) {
  if (!writer_) return RefuseWithoutWriter();
  RETURN_IF_FAILED(writer_->WriteAMF0String(name));
  RETURN_IF_FAILED(writer_->WriteByte(mustUnderstand ? 1 : 0));
  RETURN_IF_FAILED(writer_->WriteUInt32(kUnknownLength));
  RETURN_IF_FAILED(writer_->WriteByte(kAvmPlusMarker));
  return writer_->WriteVariant(value, nullptr);
}

HRESULT AMFSerializerKivImpl::WriteAMF0MessageHeader(TextView target, TextView response,
                                                     int32_t length) {
  if (!writer_) return RefuseWithoutWriter();
  RETURN_IF_FAILED(writer_->WriteAMF0String(target));
  RETURN_IF_FAILED(writer_->WriteAMF0String(response));
  RETURN_IF_FAILED(writer_->WriteUInt32(static_cast<uint32_t>(length)));
  return writer_->WriteByte(kAvmPlusMarker);
}

}  // namespace morvath
