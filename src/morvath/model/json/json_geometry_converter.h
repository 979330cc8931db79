#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

enum qeltGeometryType : int32_t;
struct IAffineTransformation2D;
struct IGeometry;
struct IGeoTransformation;
struct IJSONObject;
struct IJSONReader;
struct IJSONWriter;
struct IPropertySet;
struct ISpatialReference;
struct IUnit;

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

  /// {"wkid": code}, or {"wkt": text} for a transformation without a code.
  virtual HRESULT QueryJSONGeoTransformation(IGeoTransformation* transformation,
                                             IJSONObject* target) = 0;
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

/// The number of decimals to which the converter rounds coordinates.
struct IJSONConverterPrecision : IUnknown {
  static constexpr GUID kId = "{46D4C109-E457-46EE-A907-09A76AFE693B}"_guid;

  /// Confirms the precision after it was given. `put_Precision` takes effect at once, so that a
  /// caller that only gives one is served too, and this changes nothing.
  virtual HRESULT ApplyPrecision() = 0;
  /// For what is written from then on; negative for coordinates as they are.
  virtual HRESULT put_Precision(int32_t decimals) = 0;
};
using IJSONConverterPrecisionPtr = ComPtr<IJSONConverterPrecision>;

/// Units of measure as JSON objects, {"uwkid": code}. A unit without a code has no JSON form.
struct IJSONConverterUnits : IUnknown {
  static constexpr GUID kId = "{44A5AE43-1154-4D1E-8131-962013A9C7B8}"_guid;

  virtual HRESULT QueryJSONUnit(IUnit* unit, IJSONObject* target) = 0;
  virtual HRESULT ToUnit(IJSONObject* source, IUnit** unit) = 0;
};
using IJSONConverterUnitsPtr = ComPtr<IJSONConverterUnits>;

/// Affine transformations of the plane as JSON objects, {"matrix": [[a, b, c], [d, e, f]]}, which
/// take (x, y) to (a x + b y + c, d x + e y + f).
struct IJSONConverterTransformations : IUnknown {
  static constexpr GUID kId = "{C91BFD2A-B60C-4AC9-A98E-549CC00D9DF8}"_guid;

  virtual HRESULT QueryJSONAffineTransformation(IAffineTransformation2D* transformation,
                                                IJSONObject* target) = 0;
};
using IJSONConverterTransformationsPtr = ComPtr<IJSONConverterTransformations>;

// The options of the GeoJSON geometry writer, which may be combined.
inline constexpr int32_t kGeoJsonWithoutZ = 2;
inline constexpr int32_t kGeoJsonWithoutM = 8;

// The options of the GeoJSON geometry reader: whether a third coordinate is taken as Z, and the
// dimensions of the geometries that are accepted.
inline constexpr int32_t kGeoJsonReadZ = 16;
inline constexpr int32_t kGeoJsonPoints = 1;
inline constexpr int32_t kGeoJsonLines = 2;
inline constexpr int32_t kGeoJsonAreas = 4;

/// Geometries and coordinate reference systems in GeoJSON. GeoJSON holds no M values, and its
/// exterior rings run counter-clockwise; rings read are turned to this library's orientation.
struct IJSONConverterGeoJSON : IUnknown {
  static constexpr GUID kId = "{3A3ADEC3-6FE6-4DFA-926F-47EE8CCA0365}"_guid;

  virtual HRESULT WriteGeoJSONGeometry(IJSONWriter* writer, TextView name, IGeometry* geometry,
                                       int32_t options) = 0;
  /// Writes the member "crs": null for a null reference.
  virtual HRESULT WriteGeoJSONCrs(IJSONWriter* writer, ISpatialReference* reference) = 0;
  /// Reads the geometry object at which the reader stands.
  virtual HRESULT ReadGeoJSONGeometry(IJSONReader* reader, int32_t options, int32_t dimensions,
                                      IGeometry** geometry) = 0;
  /// The same from a geometry object already parsed.
  virtual HRESULT ToGeoJSONGeometry(IJSONObject* source, int32_t options, int32_t dimensions,
                                    IGeometry** geometry) = 0;
  /// Reads the "crs" object at which the reader stands; null, with S_FALSE, when it names none.
  virtual HRESULT ReadGeoJSONCrs(IJSONReader* reader, ISpatialReference** reference) = 0;
};
using IJSONConverterGeoJSONPtr = ComPtr<IJSONConverterGeoJSON>;

}  // namespace morvath
