#pragma once

#include "morvath/model/enums/domain_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDomain;
struct IEnvelope;
struct IGeometry;
struct IMultipoint;
struct IPoint;
struct IPolygon;
struct IPolyline;
struct IField;
struct IFields;
struct IGeometryDef;
struct IJSONArray;
struct IJSONConverterGeometry;
struct IJSONObject;
struct IPropertySet;
struct IRecordSet;
struct IRowBuffer;
struct ISpatialReference;

/// Reads the JSON forms of record sets, fields and domains, and writes those of domains. An object
/// binds one JSON reader and a geometry converter of its own; the static forms take the converter
/// explicitly.
class JSONDeserializerKivImpl {
 public:
  JSONDeserializerKivImpl();

  /// Takes `reader` in place of the one held. `options` are not read: the converter reads every
  /// value from the reader it is handed.
  HRESULT Init(IJSONReader* reader, IPropertySet* options);
  /// Null before `Init`.
  IJSONReaderPtr get_Reader() const { return reader_; }

  // The value at which the reader stands; Z and M are read as the JSON says.
  HRESULT ReadSpatialReference(ISpatialReference** reference);
  HRESULT ReadGeometry(qeltGeometryType type, IGeometry** geometry);
  HRESULT ReadEnvelope(IEnvelope** envelope);
  HRESULT ReadMultipoint(IMultipoint** multipoint);
  HRESULT ReadPolyline(IPolyline** polyline);
  HRESULT ReadPolygon(IPolygon** polygon);

  // The value of a parsed object.
  HRESULT ToSpatialReference(IJSONObject* source, ISpatialReference** reference);
  HRESULT ToGeometry(IJSONObject* source, qeltGeometryType type, IGeometry** geometry);
  HRESULT ToEnvelope(IJSONObject* source, IEnvelope** envelope);
  HRESULT ToPoint(IJSONObject* source, IPoint** point);
  HRESULT ToMultipoint(IJSONObject* source, IMultipoint** multipoint);
  HRESULT ToPolyline(IJSONObject* source, IPolyline** polyline);
  HRESULT ToPolygon(IJSONObject* source, IPolygon** polygon);
  /// The static `ToRecordSet` with this object's converter.
  HRESULT ToRecordSet(IJSONObject* source, IFields* inputFields, IPropertySet* options,
                      IRecordSet** records, IPropertySet** mapping);

  /// Reads one record set from the reader's text: an object, or one whose first member "url"
  /// names where it is.
  static HRESULT ReadRecordSet(IJSONConverterGeometry* converter, IJSONReader* reader,
                               IFields* inputFields, IPropertySet* options, IRecordSet** records,
                               IPropertySet** mapping);
  /// Fills `target` with the domain's "type", "name" (after `prefix`), "description", its range
  /// or codes, "fieldType" when asked, and its policies. S_FALSE for a null domain.
  static HRESULT QueryJSONDomain2(IDomain* domain, VARIANT_BOOL writeFieldType, IJSONObject* target,
                                  TextView prefix);
  static HRESULT QueryJSONDomain(IDomain* domain, IJSONObject* target, TextView prefix);

  /// E_NOTIMPL, and `text` unchanged, for a policy outside the three known ones.
  static HRESULT DomainMergePolicyToString(qeltMergePolicyType policy, String& text);
  static HRESULT DomainSplitPolicyToString(qeltSplitPolicyType policy, String& text);

  /// A field from its JSON object. A missing name, and a missing or unknown type, fail with a
  /// chained error.
  static HRESULT ToField(IJSONObject* source, IField** field);
  static HRESULT ToFields(IJSONArray* source, IFields** fields);
  /// A domain for a field of `type`; E_FAIL for one that does not suit it.
  static HRESULT ToDomain(IJSONObject* source, qeltFieldType type, IDomain** domain);

  /// The lenient reader: any letter case of "range" and "codedValue", values unconverted, no
  /// field type, and S_OK whatever the object holds. Null for another "type".
  static HRESULT toDomain(IJSONObject* source, IDomain** domain);

  /// "avgNumPoints", "geometryType", "hasM", "hasZ" and "spatialReference". S_OK whenever the
  /// arguments are given; what can't be read is left unset.
  static HRESULT toGeometryDef(IJSONObject* source, IGeometryDef** definition);
  /// Gives `field` the definition under the object's "geometryDef"; nothing when it has none.
  static HRESULT toGeometryField(IJSONObject* source, IField* field);
  static HRESULT QueryJSONGeometryDef(IGeometryDef* definition, IJSONObject* target);
  /// The field's definition as the member "geometryDef"; nothing for a field without one.
  static HRESULT QueryJSONGeometryField(IField* field, IJSONObject* target);

  /// Splits the text of one member, a quoted name, a colon and a quoted value, and appends the
  /// name and the value without their quotes.
  static void ExtractMemberValue(TextView member, String& name, String& value);

  /// Builds a record set from its JSON object. `inputFields`, `options` and `mapping` may be null;
  /// `mapping` receives the names of the JSON attributes by output field name. Nothing that the
  /// caller passes in is changed.
  static HRESULT ToRecordSet(IJSONConverterGeometry* converter, IJSONObject* source,
                             IFields* inputFields, IPropertySet* options, IRecordSet** records,
                             IPropertySet** mapping);

  /// Fills `buffer` from one feature object. A geometry that the converter can't read is a
  /// failure when the fields hold a geometry field; an absent or null one is no geometry.
  static HRESULT ReadRow(IJSONConverterGeometry* converter, IJSONObject* feature,
                         qeltGeometryType type, IFields* fields, bool simplify,
                         IPropertySet* mapping, IRowBuffer* buffer, bool hasZ, bool hasM,
                         int32_t defaultObjectId, ISpatialReference* reference, bool useDefaults);

  /// Builds a record set from a GeoJSON feature collection. The first geometry kind found, or
  /// the "TargetGeometry" option, decides which features are kept; the others are left out.
  static HRESULT ToRecordSetImplGJ(IJSONConverterGeometry* converter, IJSONObject* collection,
                                   IFields* inputFields, IPropertySet* options,
                                   IRecordSet** records, IPropertySet** mapping);

  /// The geometry type of any of twenty texts, case aside: 0 for a null or empty text, -1 for a
  /// text of none.
  static qeltGeometryType ToGeometryType(const char16_t* text);
  /// The type that a geometry object's members imply; -1 for none.
  static qeltGeometryType GetGeometryType(IJSONObject* geometry);

 protected:
  /// From the object itself, or the GeoJSON reader for the "format" "geojson".
  static HRESULT ToRecordSetImpl(IJSONConverterGeometry* converter, IJSONObject* source,
                                 IFields* inputFields, IPropertySet* options, IRecordSet** records,
                                 IPropertySet** mapping);
  /// From the file at `location`, or, for a place that is no file here, from what the host's
  /// downloader copies into a temporary file, which is deleted once read.
  static HRESULT ToRecordSetImpl(IJSONConverterGeometry* converter, TextView location,
                                 IFields* inputFields, IPropertySet* options, IRecordSet** records,
                                 IPropertySet** mapping);
  static HRESULT ReadRecordSetImpl(IJSONConverterGeometry* converter, IJSONReader* reader,
                                   IFields* inputFields, IPropertySet* options,
                                   IRecordSet** records, IPropertySet** mapping);

 private:
  IJSONReaderPtr reader_;
  IJSONConverterGeometryPtr converter_;
};

}  // namespace morvath
