#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/serialize/json/write_options.h"

namespace morvath {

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

/// Writes record sets, rows, fields and errors as JSON or GeoJSON into a JSON writer. The static
/// forms take the writer, the geometry converter and the options explicitly.
class JSONSerializerKivImpl {
 public:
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

  /// Writes one row as a GeoJSON feature. The shape's M-awareness is back as it was afterwards.
  static HRESULT WriteRowInternalInGeoJson(IJSONWriter* writer, IJSONConverterGeometry* converter,
                                           const recordset_params& params, TextView name, IRow* row,
                                           IFields* fields, const std::vector<int32_t>& positions,
                                           const geometry_options* options);
};

}  // namespace morvath
