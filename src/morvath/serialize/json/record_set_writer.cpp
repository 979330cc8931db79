/*
 * Writes a record set as JSON or as a GeoJSON feature collection, and describes fields, envelopes
 * and spatial references as JSON objects. WriteRecordSet fixes the order of the output: flags and
 * field descriptions first, then the features, then the note that a transfer limit was exceeded.
 * Before it writes the rows it narrows the shared `params` to what the data can give, and the row
 * writers read them from there. The rows go straight into the caller's writer behind a mark, or
 * into a separate writer, so that they can still be left out after the last one has been read. The
 * Query methods do not stream but fill objects that the caller supplies.
 */
#include <string_view>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/persistence/enum_texts.h"
#include "morvath/core/persistence/enum_xml_text.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_result_options.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

/// The alias that the record set gives, else the field's own, else the field's name.
String AliasFor(IField* field, IPropertySet* aliases) {
  // An empty alias counts as none at both steps, so the result is empty only for a field that has
  // no name.
  const String name = NameOf(field);
  if (aliases) {
    const Variant given = PropertyOf(aliases, name);
    const String text = given.AsString();
    if (!text.empty()) return text;
  }
  const String own = TextOf(field, &IField::get_AliasName);
  return own.empty() ? name : own;
}

// The types whose length WriteFieldInfos reports when it is above zero. Object ids are missing
// here because they follow a rule of their own there.
bool HasLength(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeString:
    case qeltFieldTypeDate:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
    case qeltFieldTypeXML:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return true;
    default:
      return false;
  }
}

// A field without a domain writes nothing and succeeds. Otherwise the domain is first built as an
// object, because QueryJSONDomain fills objects, and that object is then written out as one
// member.
HRESULT WriteFieldDomain(IJSONWriter* writer, IField* field) {
  IDomainPtr domain;
  RETURN_IF_FAILED(field->get_Domain(&domain));
  if (!domain) return S_OK;
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!object) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(JSONDeserializerKivImpl::QueryJSONDomain(domain, object, u""));
  return object->ToJSON(Names::gDomain, writer);
}

/// The geometry definition of the first geometry field that has one.
IGeometryDefPtr FirstGeometryDef(IFields* fields) {
  IGeometryDefPtr found;
  ForEachField(fields, [&](int32_t, IField* field) {
    // The walk goes on to the last field; the test of `found` is what keeps a later definition
    // from replacing the first.
    if (!found && TypeOf(field) == qeltFieldTypeGeometry)
      found = ObjectOf(field, &IField::get_GeometryDef);
  });
  return found;
}

// A precision given explicitly wins over one derived from the generalization offset. If neither
// applies the result is -1.
int32_t PrecisionFor(IGeometryResultOptions* resultOptions, const geometry_options& options) {
  int32_t precision = -1;
  const IGeometryResultPrecisionPtr explicitPrecision(resultOptions);
  if (explicitPrecision && explicitPrecision->get_GeometryPrecision(&precision) == S_OK)
    return precision;
  // Set again, because the getter may have written to it before it answered with something other
  // than S_OK.
  precision = -1;
  if (options.generalize && options.generalizationOffset != 0)
    precision =
        JSONSerializerKivImpl::GetPrecisionFromMaxAllowableOffset(options.generalizationOffset);
  return precision;
}

// A cursor that does not offer this interface has no limit to exceed. WriteRecordSet asks after
// the rows have been read.
bool TransferLimitExceeded(ICursor* cursor) {
  const ICursorTransferLimitPtr limit(cursor);
  return limit && FlagOf(limit, &ICursorTransferLimit::get_ExceededTransferLimit);
}

// Adds the collection type and, where needed, the coordinate system to the object that is already
// open.
HRESULT WriteGeoJSONHeader(IJSONWriter* writer, IJSONConverterGeometry* converter,
                           ISpatialReference* outputReference, bool forceCrs) {
  const HRESULT typed = writer->WriteString(u"type", u"FeatureCollection");
  if (FAILED(typed)) return typed;
  const int32_t code =
      outputReference ? ValueOf(outputReference, &ISpatialReference::get_FactoryCode, -1) : -1;
  // GeoJSON coordinates are WGS 84 (4326) by default, so the member is left out for it unless the
  // caller insists. Without an output reference the code is -1 and the member is written.
  if (code == 4326 && !forceCrs) return S_OK;
  const IJSONConverterGeoJSONPtr geoJson(converter);
  if (!geoJson) return E_NOINTERFACE;
  const HRESULT crs = geoJson->WriteGeoJSONCrs(writer, outputReference);
  // Success codes other than S_OK are evened out, so the caller sees S_OK or a failure.
  return FAILED(crs) ? crs : S_OK;
}

/// Brings the row's shape into the output spatial reference; the row itself is changed.
HRESULT ProjectRow(IRow* row, ISpatialReference* reference) {
  // A row that can project itself is left to do so. A row that is no feature, or that has no
  // shape, has nothing to project and counts as success.
  if (const IFeatureProjectPtr project(row); project) return project->Project(reference);
  const IFeaturePtr feature(row);
  IGeometryPtr shape;
  if (!feature || FAILED(feature->get_Shape(&shape)) || !shape) return S_OK;
  return shape->Project(reference);
}

/// Writes the rows of the cursor into `features` and counts them. S_FALSE at the end of the
/// cursor; a cursor's or row writer's failure is returned.
HRESULT WriteFeatures(IJSONWriter* features, IJSONConverterGeometry* converter,
                      const recordset_params& params, ICursor* cursor, IFields* fields,
                      const std::vector<int32_t>& positions, const geometry_options* options,
                      ISpatialReference* outputReference, int32_t& count) {
  // Resolved once for the whole cursor and shared by its rows.
  JSONSerializerKivImpl::RowFields columns;
  RETURN_IF_FAILED(JSONSerializerKivImpl::RowFields::Resolve(fields, columns));
  for (;;) {
    IRowPtr row;
    const HRESULT next = cursor->NextRow(&row);
    if (FAILED(next)) return next;
    // S_FALSE is a success code, so the FAILED test in WriteRecordSet lets the normal end of the
    // cursor through.
    if (next != S_OK || !row) return S_FALSE;
    HRESULT written = S_OK;
    if (params.geoJson) {
      // Projection takes place for GeoJSON rows alone, and before the row is written. In the other
      // format the row goes to its writer as the cursor gave it.
      if (outputReference) RETURN_IF_FAILED(ProjectRow(row, outputReference));
      written = JSONSerializerKivImpl::WriteRowInternalInGeoJson(features, converter, params, u"",
                                                                 row, columns, positions, options);
    } else {
      written = JSONSerializerKivImpl::WriteRowInternal(features, converter, params, u"", row,
                                                        columns, positions, options);
    }
    // A row writer has to answer with exactly S_OK. S_FALSE becomes E_FAIL, since returned as it
    // is it would look like the normal end of the cursor.
    if (written != S_OK) return FAILED(written) ? written : E_FAIL;
    ++count;
  }
}

}  // namespace

// `params` is changed for the caller too: `returnZ` and `returnM` may be switched off and
// `skipObjectId` switched on. With `close` false the object stays open, so that the caller can add
// members and has to end it. A failure after the object has been started also leaves it open.
HRESULT JSONSerializerKivImpl::WriteRecordSet(
    IJSONWriter* writer, IJSONConverterGeometry* converter, recordset_params& params, TextView name,
    IRecordSet* records, IGeometryResultOptions* resultOptions, VARIANT_BOOL close,
    int32_t* rowCount, ISpatialReference* outputReference, IJSONObject* transform, bool forceCrs) {
  if (!writer) return E_INVALIDARG;
  // Without records the result is a complete empty object; `params` and `rowCount` are not
  // touched.
  if (!records) {
    RETURN_IF_FAILED(writer->StartObject(name));
    return writer->EndObject();
  }
  IJSONConverterGeometryPtr ownConverter(converter);
  if (!ownConverter)
    ownConverter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!ownConverter) return E_OUTOFMEMORY;
  // Asked for before the object is started, so that a record set without this interface leaves
  // nothing in the writer.
  const IRecordSetExPtr extended(records);
  if (!extended) return E_NOINTERFACE;
  const geometry_options options(resultOptions);

  RETURN_IF_FAILED(writer->StartObject(name));
  if (!params.skipDisplayName && !params.geoJson) {
    BString displayName;
    RETURN_IF_FAILED(extended->get_DisplayFieldName(&displayName));
    RETURN_IF_FAILED(writer->WriteString(Names::gDisplayFieldName, displayName));
  }
  if (transform) transform->ToJSON(u"transform", writer);

  ICursorPtr cursor;
  IFieldsPtr fields;
  std::vector<int32_t> positions;
  VARIANT_BOOL skipOid = VARIANT_FALSE;
  // The cursor, its fields and the positions are obtained together and belong together: the row
  // writers use the positions with the columns resolved from these fields.
  RETURN_IF_FAILED(
      extended->GetCursorWithFields(VARIANT_TRUE, &cursor, &fields, &positions, &skipOid));
  if (!cursor) return E_UNEXPECTED;

  const IGeometryDefPtr definition = FirstGeometryDef(fields);
  // Z and M are returned if they were asked for and the shape field has them. Asking for Z on flat
  // data therefore writes neither the flag nor, as the row writers get the same `params`, a
  // request for Z values.
  params.returnZ = params.returnZ && FlagOf(definition, &IGeometryDef::get_HasZ);
  params.returnM = params.returnM && FlagOf(definition, &IGeometryDef::get_HasM);
  if (params.returnZ) RETURN_IF_FAILED(writer->WriteBoolean(Names::gHasZ, VARIANT_TRUE));
  if (params.returnM) RETURN_IF_FAILED(writer->WriteBoolean(Names::gHasM, VARIANT_TRUE));
  // The record set can add to the caller's wish to leave out the object id but cannot undo it.
  // This has to come before the aliases and field infos, which both read the flag.
  if (skipOid) params.skipObjectId = true;

  IPropertySetPtr aliases;
  RETURN_IF_FAILED(extended->get_FieldAliases(&aliases));
  if (!params.geoJson) {
    RETURN_IF_FAILED(WriteFieldAliases(writer, ownConverter, fields, aliases,
                                       params.skipGeometryType, params.skipGeometryField,
                                       params.skipFieldAliases, params.skipObjectId));
  }
  if (params.showFields && !params.geoJson) {
    RETURN_IF_FAILED(WriteFieldInfos(writer, params, fields, aliases, params.skipGeometryType,
                                     params.skipGeometryField, false));
  }
  if (params.geoJson) {
    RETURN_IF_FAILED(WriteGeoJSONHeader(writer, ownConverter, outputReference, forceCrs));
  }

  // A compact writer that keeps its text in memory takes the features straight, and takes them
  // back when they are not to be written after all; any other writer is given them from a compact
  // writer of their own once the last row has been written.
  const IJSONWriterMarksPtr marks(writer);
  // Taken before the array is started, so that rolling back removes the name and the opening
  // bracket along with the rows.
  JsonWriterMark mark;
  const bool straight = marks && marks->Mark(&mark) == S_OK;
  IJSONWriterPtr features = writer;
  const IJSONRawWriterPtr raw(writer);
  if (!straight) {
    features = CreateObject<IJSONWriter>(kJSONWriterClass);
    // Both interfaces are checked before the first row is read, since without them the finished
    // text could not be fetched or passed on.
    if (!features || !IJSONWriterOutputPtr(features)) return E_POINTER;
    if (!raw) return E_NOINTERFACE;
  }
  // In the separate writer the array has no name, because WriteRaw supplies it when the text is
  // copied over.
  RETURN_IF_FAILED(features->StartArray(straight ? TextView(Names::gFeaturesName) : TextView()));

  // The precision has to be on the converter before the first geometry is written. Without result
  // options the converter keeps the precision it has.
  if (resultOptions) {
    const IJSONConverterPrecisionPtr precision(ownConverter);
    if (precision) {
      RETURN_IF_FAILED(precision->put_Precision(PrecisionFor(resultOptions, options)));
      RETURN_IF_FAILED(precision->ApplyPrecision());
    }
  }

  int32_t count = 0;
  const HRESULT written = WriteFeatures(features, ownConverter, params, cursor, fields, positions,
                                        resultOptions ? &options : nullptr, outputReference, count);
  if (FAILED(written)) {
    // Nothing of "features" reaches the writer.
    if (straight) RETURN_IF_FAILED(marks->RollBack(mark));
    return written;
  }
  // Counts the rows that were written to `features`, even if they are dropped below because the
  // limit was exceeded. After a failure the output is not set.
  if (rowCount) *rowCount = count;
  RETURN_IF_FAILED(features->EndArray());
  const bool exceeded = TransferLimitExceeded(cursor);
  // Below the limit the features stay. Above it they stay if the caller asked for that; otherwise
  // the flag written below is what remains of them.
  const bool kept = !exceeded || params.featuresWhenExceeded;
  // The array has been ended by now, and the mark lies before its start, so the member goes as a
  // whole.
  if (straight && !kept) RETURN_IF_FAILED(marks->RollBack(mark));
  if (!straight && kept) {
    std::string_view text;
    // Fetched after EndArray, so that the text is a complete array and can be inserted as it is.
    RETURN_IF_FAILED(IJSONWriterOutputPtr(features)->get_Utf8(&text));
    RETURN_IF_FAILED(raw->WriteRaw(Names::gFeaturesName, text));
  }
  if (exceeded) {
    RETURN_IF_FAILED(writer->WriteBoolean(Names::gExceededTransferLimitName, VARIANT_TRUE));
    // GeoJSON carries the flag twice: as a member of the collection and again inside its
    // properties object.
    if (params.geoJson) {
      RETURN_IF_FAILED(writer->StartObject(Names::gProperties));
      RETURN_IF_FAILED(writer->WriteBoolean(Names::gExceededTransferLimitName, VARIANT_TRUE));
      RETURN_IF_FAILED(writer->EndObject());
    }
  }
  return close ? writer->EndObject() : S_OK;
}

// Does two things: it writes the object of aliases, and after it the geometry type and spatial
// reference as members of the enclosing object. Skipping the alias object does not skip the loop,
// because the loop also finds the geometry definition that the second part needs.
HRESULT JSONSerializerKivImpl::WriteFieldAliases(IJSONWriter* writer,
                                                 IJSONConverterGeometry* converter, IFields* fields,
                                                 IPropertySet* aliases, bool skipGeometryType,
                                                 bool skipGeometryField, bool skipAliasObject,
                                                 bool skipObjectId) {
  if (!writer || !converter) return E_INVALIDARG;
  if (!skipAliasObject) RETURN_IF_FAILED(writer->StartObject(Names::gFieldAliasesName));
  IGeometryDefPtr definition;
  bool geometrySeen = false;
  const int32_t count = FieldCountOf(fields);
  for (int32_t i = 0; i < count; ++i) {
    const IFieldPtr field = FieldAt(fields, i);
    // A position without a field is an error here, at which point the alias object may already be
    // open.
    if (!field) return kErrorFieldNotFound;
    const qeltFieldType type = TypeOf(field);
    if (type == qeltFieldTypeOID && skipObjectId) continue;
    if (type == qeltFieldTypeGeometry) {
      // Noted before the field is skipped, so that hiding the geometry field removes its alias but
      // not the geometry type and spatial reference.
      geometrySeen = true;
      definition = ObjectOf(field, &IField::get_GeometryDef);
      if (skipGeometryField) continue;
    }
    if (!skipAliasObject) {
      RETURN_IF_FAILED(writer->WriteString(NameOf(field), AliasFor(field, aliases)));
    }
  }
  if (!skipAliasObject) RETURN_IF_FAILED(writer->EndObject());
  // Without a geometry field neither member is written, whether or not the type was asked for.
  if (skipGeometryType || !geometrySeen) return S_OK;
  // A geometry field without a definition is written as the null geometry type.
  const auto type = ValueOf(definition, &IGeometryDef::get_GeometryType, qeltGeometryNull);
  RETURN_IF_FAILED(
      writer->WriteString(Names::gGeometryTypeName, ConvertGeometryTypeToXMLString(type)));
  return converter->WriteSpatialReference(
      writer, Names::gSpatialRefName, ObjectOf(definition, &IGeometryDef::get_SpatialReference));
}

// Null `fields` writes nothing at all, not even an empty array. `anonymous` leaves out the array's
// name, for a place where a member name does not belong. The unnamed flag has no effect; it is the
// geometry field flag that decides whether that field is listed.
HRESULT JSONSerializerKivImpl::WriteFieldInfos(IJSONWriter* writer, const recordset_params& params,
                                               IFields* fields, IPropertySet* aliases, bool,
                                               bool skipGeometryField, bool anonymous) {
  if (!writer) return E_INVALIDARG;
  if (!fields) return S_OK;
  RETURN_IF_FAILED(writer->StartArray(anonymous ? TextView() : TextView(Names::gFieldsName)));
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    const qeltFieldType type = TypeOf(field);
    // Returning S_OK from here goes on to the next field; a failure ends the walk and is returned
    // by the whole method.
    if (type == qeltFieldTypeOID && params.skipObjectId) return S_OK;
    if (type == qeltFieldTypeGeometry && skipGeometryField) return S_OK;
    RETURN_IF_FAILED(writer->StartObject(u""));
    RETURN_IF_FAILED(writer->WriteString(Names::gFieldName, NameOf(field)));
    RETURN_IF_FAILED(writer->WriteString(Names::gFieldType, KivCoreUtil::FieldTypeToString(type)));
    RETURN_IF_FAILED(writer->WriteString(Names::gFieldAlias, AliasFor(field, aliases)));
    const int32_t length = ValueOf(field, &IField::get_Length);
    // A text field of length 50 gets a length of 50, and one of length 0 gets no such member. An
    // object id field states its length if it is 8 and leaves it out otherwise; numeric fields do
    // not state theirs.
    if ((HasLength(type) && length > 0) || (type == qeltFieldTypeOID && length == 8)) {
      RETURN_IF_FAILED(writer->WriteInteger(Names::gFieldLength, length));
    }
    if (params.showCodedValueDomains) RETURN_IF_FAILED(WriteFieldDomain(writer, field));
    return writer->EndObject();
  }));
  return writer->EndArray();
}

// Creates a converter for each call, so a precision set on the converter of a record set is not
// carried over to the result. QueryJSONEnvelope works in the same way.
HRESULT JSONSerializerKivImpl::QueryJSONSpatialReference(ISpatialReference* reference,
                                                         IJSONObject* target) {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!converter) return E_OUTOFMEMORY;
  return converter->QueryJSONSpatialReference(reference, target);
}

HRESULT JSONSerializerKivImpl::QueryJSONEnvelope(IEnvelope* envelope,
                                                 VARIANT_BOOL skipSpatialReference,
                                                 IJSONObject* target) {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!converter) return E_OUTOFMEMORY;
  return converter->QueryJSONGeometry(envelope, skipSpatialReference, target);
}

// Reports no failure: if something is missing or a step fails, `target` is left without the
// member.
void JSONSerializerKivImpl::AddSpatialReference(IGeometry* geometry, IJSONObject* target) {
  if (!geometry || !target) return;
  const auto reference = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!reference) return;
  ISpatialReferencePtr own;
  geometry->get_SpatialReference(&own);
  // The object is added after it has been filled, so a reference that was half written when the
  // query failed does not reach `target`.
  if (SUCCEEDED(QueryJSONSpatialReference(own, reference)))
    target->AddJSONObject(Names::gSpatialRefName, reference);
}

// Describes a field more fully than WriteFieldInfos, with the editable and nullable flags, and
// states the length for each type, zero included. The alias is the field's own: neither record set
// aliases nor the field name stand in for it.
HRESULT JSONSerializerKivImpl::QueryJSONField(IField* field, IJSONObject* target) {
  if (!field || !target) return E_INVALIDARG;
  RETURN_IF_FAILED(target->AddString(Names::gFieldName, NameOf(field)));
  RETURN_IF_FAILED(
      target->AddString(Names::gFieldType, KivCoreUtil::FieldTypeToString(TypeOf(field))));
  BString alias;
  field->get_AliasName(&alias);
  RETURN_IF_FAILED(target->AddString(Names::gFieldAlias, alias));
  // Compares with VARIANT_TRUE, which is -1, so the value written is one of the two proper
  // booleans; a stray 1 would be written as false.
  RETURN_IF_FAILED(target->AddBoolean(
      Names::gFieldEditable,
      ValueOf(field, &IField::get_Editable) == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE));
  RETURN_IF_FAILED(target->AddBoolean(
      Names::gFieldNullable,
      ValueOf(field, &IField::get_IsNullable) == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE));
  return target->AddInteger(Names::gFieldLength, ValueOf(field, &IField::get_Length));
}

HRESULT JSONSerializerKivImpl::QueryJSONFields(IFields* fields, IJSONArray* target) {
  if (!fields || !target) return E_INVALIDARG;
  const int32_t count = FieldCountOf(fields);
  for (int32_t i = 0; i < count; ++i) {
    const IFieldPtr field = FieldAt(fields, i);
    // A missing field is passed over, so `target` can end up with fewer entries than there are
    // positions. WriteFieldAliases treats the same case as an error.
    if (!field) continue;
    IJSONObjectPtr entry;
    // The entry is created inside `target` and then filled, so it needs no adding afterwards. If a
    // field fails, the entries made so far remain in the array.
    RETURN_IF_FAILED(target->CreateMemberObject(&entry));
    RETURN_IF_FAILED(QueryJSONField(field, entry));
  }
  return S_OK;
}

}  // namespace morvath
