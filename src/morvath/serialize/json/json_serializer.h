#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/serialize/json/write_options.h"

namespace morvath {

struct IEnvelope;
struct IFields;
struct IField;
struct IGeometry;
using IGeometryPtr = ComPtr<IGeometry>;
struct IGeometryResultOptions;
struct IJSONArray;
struct IJSONConverterGeometry;
struct IJSONObject;
struct IJSONWriter;
struct IPropertySet;
struct IRecordSet;
struct IRow;
struct ISpatialReference;
struct IStringArray;

/// Writes record sets, rows, fields and errors as JSON or GeoJSON into a JSON writer. The static
/// forms take the writer, the geometry converter and the options explicitly.
class JSONSerializerKivImpl {
 public:
  /// Binds the object to `writer` and reads its options over the current ones. A property set
  /// with "quantizationParameter" also sets up quantized coordinates.
  HRESULT Init(IJSONWriter* writer, IPropertySet* properties);
  /// Null before `Init`.
  IJSONWriterPtr Writer() const { return writer_; }
  const recordset_params& Options() const { return params_; }

  HRESULT WriteSpatialReference(TextView name, ISpatialReference* reference);
  /// Nothing, with S_OK, for a null geometry or when geometries are not written.
  HRESULT WriteGeometry(TextView name, IGeometry* geometry);
  HRESULT WriteGeometry(TextView name, IGeometry* geometry, bool skipSpatialReference);
  HRESULT WriteRow(TextView name, IRow* row, IFields* fields, const std::vector<int32_t>* positions,
                   IGeometryResultOptions* options);
  /// Writes and closes one record set. The changes that a record set makes to the options (Z, M,
  /// object id) hold for it alone.
  HRESULT WriteRecordSet(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                         int32_t* rowCount = nullptr, ISpatialReference* outputReference = nullptr,
                         IJSONObject* transform = nullptr);
  /// Hands the "transform" object over; the object keeps none.
  IJSONObjectPtr TakeQuantizationTransform() { return std::move(transform_); }
  HRESULT WriteErrorObject(TextView name, int32_t code, TextView message, IStringArray* details);
  /// The error object's text as a byte array; the object's own writer is not written to.
  HRESULT GetErrorObject(TextView name, int32_t code, TextView message, IStringArray* details,
                         VARIANT* bytes);

  /// Reads the writer's options from `properties` over the values `params` holds; keys that are
  /// absent or don't convert leave them as they are. Nothing changes for null.
  static void InitWriteRecordSetParams(IPropertySet* properties, recordset_params& params);

  /// Writes `records` under `name`: its fields, then one feature per row of its cursor. `converter`
  /// may be null, and so may `resultOptions`, `rowCount`, `outputReference` and `transform`. The
  /// Z, M and object-id flags of `params` are brought in line with the record set. The object is
  /// left open unless `close` is set; a failure leaves what was written before it.
  static HRESULT WriteRecordSet(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                recordset_params& params, TextView name, IRecordSet* records,
                                IGeometryResultOptions* resultOptions, VARIANT_BOOL close,
                                int32_t* rowCount, ISpatialReference* outputReference,
                                IJSONObject* transform, bool forceCrs);

  /// "fieldAliases" (unless `skipAliasObject`), then the geometry type and the spatial reference
  /// of the last geometry field (unless `skipGeometryType`).
  static HRESULT WriteFieldAliases(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                   IFields* fields, IPropertySet* aliases, bool skipGeometryType,
                                   bool skipGeometryField, bool skipAliasObject, bool skipObjectId);

  /// The array "fields", or an anonymous one. `unused` has no effect.
  static HRESULT WriteFieldInfos(IJSONWriter* writer, const recordset_params& params,
                                 IFields* fields, IPropertySet* aliases, bool unused,
                                 bool skipGeometryField, bool anonymous);

  /// Fill `target` through a new geometry converter.
  static HRESULT QueryJSONSpatialReference(ISpatialReference* reference, IJSONObject* target);
  static HRESULT QueryJSONEnvelope(IEnvelope* envelope, VARIANT_BOOL skipSpatialReference,
                                   IJSONObject* target);
  /// Adds the geometry's spatial reference to `target` as "spatialReference"; nothing for null.
  static void AddSpatialReference(IGeometry* geometry, IJSONObject* target);

  /// "name", "type", "alias", "editable", "nullable" and "length".
  static HRESULT QueryJSONField(IField* field, IJSONObject* target);
  static HRESULT QueryJSONFields(IFields* fields, IJSONArray* target);

  /// The decimals that suit a generalization offset; -1 for none.
  static int32_t GetPrecisionFromMaxAllowableOffset(double offset);

  /// Writes one row of a record set as a feature object. `positions`, when not empty, gives the
  /// position of each field's value in the row; `options` may be null. A failure to write the
  /// geometry ends the write, once the shape's Z- and M-awareness are back as they were.
  /// A multipatch of two triangle strips around the geometry's envelope; an empty one for an
  /// empty envelope, and null without one.
  static IGeometryPtr CreateBoundingBox(IGeometry* geometry);

  static HRESULT WriteRowInternal(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                  const recordset_params& params, TextView name, IRow* row,
                                  IFields* fields, const std::vector<int32_t>& positions,
                                  const geometry_options* options);

  /// What the row writers need of each field, looked at once for all the rows of a record set.
  struct RowFields {
    struct Column {
      IFieldPtr field;
      qeltFieldType type = qeltFieldTypeSmallInteger;
      BString name;
      BString alias;
      int32_t precision = 0;
      int32_t scale = 0;
    };
    static HRESULT Resolve(IFields* fields, RowFields& resolved);
    std::vector<Column> columns;
  };
  /// `WriteRowInternal` with the fields resolved.
  static HRESULT WriteRowInternal(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                  const recordset_params& params, TextView name, IRow* row,
                                  const RowFields& fields, const std::vector<int32_t>& positions,
                                  const geometry_options* options);

  /// Writes one edited row: `positions`, when not empty, masks the fields (a negative entry
  /// skips one), and the options may ask for changed values only and unqualified names. A
  /// failure to write the geometry ends the write, once the shape is as it was.
  static HRESULT WriteRow(IJSONWriter* writer, IJSONConverterGeometry* converter,
                          const recordset_params& params, TextView name, IRow* row, IFields* fields,
                          const std::vector<int32_t>& positions, const geometry_options& options);

  /// Writes one row as a GeoJSON feature. The shape's M-awareness is back as it was afterwards.
  static HRESULT WriteRowInternalInGeoJson(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                           const recordset_params& params, TextView name, IRow* row,
                                           IFields* fields, const std::vector<int32_t>& positions,
                                           const geometry_options* options);
  /// `WriteRowInternalInGeoJson` with the fields resolved.
  static HRESULT WriteRowInternalInGeoJson(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                           const recordset_params& params, TextView name, IRow* row,
                                           const RowFields& fields,
                                           const std::vector<int32_t>& positions,
                                           const geometry_options* options);

 protected:
  /// Writes the kept "transform" object into the writer; nothing, with S_OK, without either.
  HRESULT WriteCoordinateQuantizationTransformObjectJO();

 private:
  /// Builds the "transform" object and the converter's delta transformation from the
  /// "quantizationParameter" of `properties`, into which it writes the converter's keys.
  HRESULT SetQuantizationProperties(IPropertySet* properties);

  recordset_params params_;
  IJSONWriterPtr writer_;
  IJSONConverterGeometryPtr converter_;
  IJSONObjectPtr transform_;
};

}  // namespace morvath
