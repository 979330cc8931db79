#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct IGeographicCoordinateSystem;
struct IGeometry;
struct IGeoTransformation;
struct IProjectedCoordinateSystem;
struct ISpatialReference;
struct IUnit;
struct IVerticalCoordinateSystem;

/// Makes spatial references and their parts. Each reference is a new object of high precision with
/// the default grids and tolerances for XY, Z and M. Ids are EPSG codes, and 102100 means 3857. An
/// id or a text that names nothing of the kind asked for is E_INVALIDARG.
struct ISpatialReferenceFactory : IUnknown {
  static constexpr GUID kId = "{6CD10B60-C4F6-11D1-BC92-0000F875BCCE}"_guid;
  static constexpr GUID kAlsoId = "{59025A77-2CF9-4EF6-992A-1EA18F0012F0}"_guid;

  virtual HRESULT CreateSpatialReference(int32_t id, ISpatialReference** reference) = 0;
  virtual HRESULT CreateSpatialReferenceFromText(TextView text, ISpatialReference** reference) = 0;
  virtual HRESULT CreateGeographicCoordinateSystem(int32_t id,
                                                   IGeographicCoordinateSystem** system) = 0;
  virtual HRESULT CreateProjectedCoordinateSystem(int32_t id,
                                                  IProjectedCoordinateSystem** system) = 0;
  virtual HRESULT CreateVerticalCoordinateSystem(int32_t id,
                                                 IVerticalCoordinateSystem** system) = 0;
  virtual HRESULT CreateUnit(int32_t id, IUnit** unit) = 0;
  virtual HRESULT CreateGeoTransformation(int32_t id, IGeoTransformation** transformation) = 0;
  virtual HRESULT CreateGeoTransformationFromText(TextView text,
                                                  IGeoTransformation** transformation) = 0;

  /// A copy of high precision whose grids have each cell halved as often as its doubler says; -1
  /// halves until the default resolution is reached.
  virtual HRESULT ConstructHighPrecisionSpatialReference(ISpatialReference* reference,
                                                         int32_t xyDoubler, int32_t zDoubler,
                                                         int32_t mDoubler,
                                                         ISpatialReference** high) = 0;
  /// A copy of low precision whose XY domain is centred on the extent. With `keepResolution` it
  /// fails when the extent does not fit; without, the cells are doubled until it does.
  virtual HRESULT ConstructLowPrecisionSpatialReference(VARIANT_BOOL keepResolution,
                                                        ISpatialReference* reference,
                                                        IEnvelope* extent,
                                                        ISpatialReference** low) = 0;
};
using ISpatialReferenceFactoryPtr = ComPtr<ISpatialReferenceFactory>;

/// Settings of the geometry objects, which belong to the calling thread, and their factory.
struct IGeometryEnvironment : IUnknown {
  static constexpr GUID kId = "{D2515B2F-5946-4697-BEFF-F3271B0403C8}"_guid;
  static constexpr GUID kAlsoId = "{ABB994F7-DF63-46D5-80B5-57EC1E0BFC88}"_guid;

  virtual HRESULT CreateEmptyGeometryByType(qeltGeometryType type, IGeometry** geometry) = 0;

  /// Whether projecting converts Z between two vertical coordinate systems; at first false.
  virtual HRESULT get_TransformZsInProject(VARIANT_BOOL* transform) = 0;
  virtual HRESULT put_TransformZsInProject(VARIANT_BOOL transform) = 0;
  /// Whether the outline of a multipatch is merely its bounding rectangle; at first false.
  virtual HRESULT get_UseEnvelopeAsFootprint(VARIANT_BOOL* use) = 0;
  virtual HRESULT put_UseEnvelopeAsFootprint(VARIANT_BOOL use) = 0;

  /// Fills three arrays of `count` with the resolutions that the doublers 0, 1, 2 and so on give.
  virtual HRESULT ListResolutions(ISpatialReference* reference, int32_t count, int32_t* listed,
                                  double* xy, double* z, double* m) = 0;
};
using IGeometryEnvironmentPtr = ComPtr<IGeometryEnvironment>;

}  // namespace morvath
