#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

enum qeltGeometryType : int32_t;
struct IGeometry;
struct IGeoTransformation;
struct IJSONObject;
struct IJSONReader;
struct IJSONWriter;
struct IPropertySet;
struct ISpatialReference;

/// The JSON form of geometries and spatial references. `Write` goes to a writer and `Query` fills
/// an object; `Read` takes a reader's next value and `To` takes an object. Z and M are written as
/// the geometry's awareness says.
struct IJSONConverterGeometry : IUnknown {
  static constexpr GUID kId = "{7CC69669-7023-4DD6-9CDC-3A75325673D7}"_guid;

  virtual HRESULT WriteGeometry(IJSONWriter* writer, TextView name, IGeometry* geometry,
                                VARIANT_BOOL skipSpatialReference) = 0;
  virtual HRESULT QueryJSONGeometry(IGeometry* geometry, VARIANT_BOOL skipSpatialReference,
                                    IJSONObject* target) = 0;
  virtual HRESULT ReadGeometry(IJSONReader* reader, qeltGeometryType type, VARIANT_BOOL hasZ,
                               VARIANT_BOOL hasM, IGeometry** geometry) = 0;
  virtual HRESULT ToGeometry(IJSONObject* source, qeltGeometryType type, VARIANT_BOOL hasZ,
                             VARIANT_BOOL hasM, IGeometry** geometry) = 0;

  virtual HRESULT WriteSpatialReference(IJSONWriter* writer, TextView name,
                                        ISpatialReference* reference) = 0;
  virtual HRESULT QueryJSONSpatialReference(ISpatialReference* reference, IJSONObject* target) = 0;
  virtual HRESULT ReadSpatialReference(IJSONReader* reader, ISpatialReference** reference) = 0;
  virtual HRESULT ToSpatialReference(IJSONObject* source, ISpatialReference** reference) = 0;

  virtual HRESULT ToGeoTransformation(IJSONObject* source, IGeoTransformation** transformation) = 0;
};
using IJSONConverterGeometryPtr = ComPtr<IJSONConverterGeometry>;

/// The options of the geometry converter, such as "writeCurves".
struct IJSONConverterOptions : IUnknown {
  static constexpr GUID kId = "{AB718CDF-0C06-4D18-9AA4-A6C54B2BC28C}"_guid;

  /// Either argument may be null.
  virtual HRESULT InitSerializer(IJSONWriter* writer, IPropertySet* options) = 0;
};
using IJSONConverterOptionsPtr = ComPtr<IJSONConverterOptions>;

}  // namespace morvath
