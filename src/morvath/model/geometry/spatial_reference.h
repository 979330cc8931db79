#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IAngularUnit;
struct IEnvelope;
struct IGeoTransformation;
struct ILinearUnit;

/// The identity of a coordinate system or a unit.
struct ISpatialReferenceInfo : IUnknown {
  static constexpr GUID kId = "{0859EAB6-207A-4CE8-8218-F62F9AA6C6DC}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  /// The well-known id, an EPSG code; 0 when there is none.
  virtual HRESULT get_FactoryCode(int32_t* code) = 0;
};
using ISpatialReferenceInfoPtr = ComPtr<ISpatialReferenceInfo>;

/// A coordinate system, the grids on which XY, Z and M are stored, and the tolerances within which
/// values count as one. A grid ("precision") is a false origin and a number of units, its cells,
/// for each unit of the coordinate; it spans a domain. Reading a grid that is not set fails.
///
/// A spatial reference answers every interface of this header that is not for one kind only, those
/// of `precision.h`, `IPersistStream`, `IXMLSerialize` and `IClone`, whose `IsEqual` compares the
/// horizontal coordinate systems alone.
struct ISpatialReference : Extends<ISpatialReferenceInfo> {
  static constexpr GUID kId = "{4434D680-F4DA-11D1-BCA6-0000F875BCCE}"_guid;

  virtual HRESULT HasXYPrecision(VARIANT_BOOL* has) = 0;
  virtual HRESULT HasZPrecision(VARIANT_BOOL* has) = 0;
  virtual HRESULT HasMPrecision(VARIANT_BOOL* has) = 0;

  virtual HRESULT GetFalseOriginAndUnits(double* falseX, double* falseY, double* units) = 0;
  virtual HRESULT SetFalseOriginAndUnits(double falseX, double falseY, double units) = 0;
  virtual HRESULT GetZFalseOriginAndUnits(double* falseZ, double* units) = 0;
  virtual HRESULT SetZFalseOriginAndUnits(double falseZ, double units) = 0;
  virtual HRESULT GetMFalseOriginAndUnits(double* falseM, double* units) = 0;
  virtual HRESULT SetMFalseOriginAndUnits(double falseM, double units) = 0;

  /// Setting a domain takes the finest grid that spans it; the XY domain becomes a square.
  virtual HRESULT GetDomain(double* xMin, double* xMax, double* yMin, double* yMax) = 0;
  virtual HRESULT SetDomain(double xMin, double xMax, double yMin, double yMax) = 0;
  virtual HRESULT GetZDomain(double* zMin, double* zMax) = 0;
  virtual HRESULT SetZDomain(double zMin, double zMax) = 0;
  virtual HRESULT GetMDomain(double* mMin, double* mMax) = 0;
  virtual HRESULT SetMDomain(double mMin, double mMax) = 0;

  /// Moves the bounds to the nearest lines of the XY grid, when there is one.
  virtual HRESULT SnapEnvelope(WKSEnvelope* bounds) = 0;
};
using ISpatialReferencePtr = ComPtr<ISpatialReference>;

/// Longitude (X) and latitude (Y) on a datum.
struct IGeographicCoordinateSystem : Extends<ISpatialReference> {
  static constexpr GUID kId = "{40870D80-1DD2-11B2-BF4C-08002022F573}"_guid;
  static constexpr GUID kAlsoId = "{F78B2A38-89C4-11D4-9F9F-00C04F6BC8E8}"_guid;

  virtual HRESULT get_CoordinateUnit(IAngularUnit** unit) = 0;
  virtual HRESULT get_DatumName(BSTR* name) = 0;

  /// Says where the data lie, so that the horizon can be the turn of longitudes that holds them.
  virtual HRESULT PutExtentHint(const WKSEnvelope& extent) = 0;
  /// One turn of longitudes, from pole to pole.
  virtual HRESULT QueryHintedHorizon(WKSEnvelope* horizon) = 0;
};
using IGeographicCoordinateSystemPtr = ComPtr<IGeographicCoordinateSystem>;

/// Easting (X) and northing (Y) on a map.
struct IProjectedCoordinateSystem : Extends<ISpatialReference> {
  static constexpr GUID kId = "{F94E4C00-1DD1-11B2-BF4E-08002022F573}"_guid;
  static constexpr GUID kAlsoId = "{B6EA1E3B-15E5-11D2-AACD-00C04FA33C20}"_guid;

  virtual HRESULT get_CoordinateUnit(ILinearUnit** unit) = 0;
  /// A new reference, with default grids, for the system that the map is drawn from.
  virtual HRESULT get_GeographicCoordinateSystem(IGeographicCoordinateSystem** system) = 0;
};
using IProjectedCoordinateSystemPtr = ComPtr<IProjectedCoordinateSystem>;

/// The area for which a projected coordinate system is meant, in its own coordinates.
struct IHorizon : IUnknown {
  static constexpr GUID kId = "{734E8D44-09B8-4796-8FB7-1985A32BE7BE}"_guid;

  virtual HRESULT QueryHorizon(WKSEnvelope* horizon) = 0;
};
using IHorizonPtr = ComPtr<IHorizon>;

/// What Z values are measured from. It also answers `IClone` and `IWellKnownText`.
struct IVerticalCoordinateSystem : Extends<ISpatialReferenceInfo> {
  static constexpr GUID kId = "{3F6C2145-3320-446F-82BF-B3E38FADC833}"_guid;

  virtual HRESULT get_CoordinateUnit(ILinearUnit** unit) = 0;
};
using IVerticalCoordinateSystemPtr = ComPtr<IVerticalCoordinateSystem>;

/// Whether coordinates mean the same in two references, whatever their grids and tolerances. A
/// null reference is never the same.
struct ICoordinateSystemCompare : IUnknown {
  static constexpr GUID kId = "{75F37757-465C-43B1-AFE8-8A4FDCB02839}"_guid;

  virtual HRESULT IsSameCoordinateSystem(ISpatialReference* other, VARIANT_BOOL* same) = 0;
  virtual HRESULT IsSameCoordinateSystemEx(ISpatialReference* other, VARIANT_BOOL verticalToo,
                                           VARIANT_BOOL* same) = 0;
};
using ICoordinateSystemComparePtr = ComPtr<ICoordinateSystemCompare>;

struct IVerticalSystemCompare : IUnknown {
  static constexpr GUID kId = "{3B563182-CF62-4D40-9157-5022F7AE4561}"_guid;

  /// True too when neither has one.
  virtual HRESULT IsSameVerticalSystem(ISpatialReference* other, VARIANT_BOOL* same) = 0;
};
using IVerticalSystemComparePtr = ComPtr<IVerticalSystemCompare>;

/// What projecting an extent takes.
enum qeltProjectionHint : int32_t {
  qeltProjectionHintSameSystem = 0,
  qeltProjectionHintSameDatum = 1,
  qeltProjectionHintTransformation = 2,
  qeltProjectionHintUnknown = 4,
};

struct ISpatialReferenceExtensions : IUnknown {
  static constexpr GUID kId = "{170572BF-545C-45A8-A45D-0D33C79441C7}"_guid;

  /// Null when there is none.
  virtual HRESULT get_VerticalCoordinateSystem(IVerticalCoordinateSystem** system) = 0;
  virtual HRESULT putref_VerticalCoordinateSystem(IVerticalCoordinateSystem* system) = 0;
  /// Whether projecting into this reference may convert Z between vertical systems; at first true.
  virtual HRESULT get_ApplyVerticalProjection(VARIANT_BOOL* apply) = 0;
  virtual HRESULT put_ApplyVerticalProjection(VARIANT_BOOL apply) = 0;

  /// The best transformation to the target's datum for data in the extent, which may be null. The
  /// transformation is null when none is needed or known. The hint is a `qeltProjectionHint`.
  virtual HRESULT FindTransformation(IEnvelope* extent, ISpatialReference* target,
                                     qeltTransformDirection* direction,
                                     IGeoTransformation** transformation, int32_t* hint) = 0;
};
using ISpatialReferenceExtensionsPtr = ComPtr<ISpatialReferenceExtensions>;

/// A coordinate system as one line of well-known text, without grids or tolerances. The text of
/// the unknown system is its class id in braces. Counts are in characters, and may be null.
struct IWellKnownText : IUnknown {
  static constexpr GUID kId = "{F90E304C-A0F7-4A7D-9F62-25FD2A5C96AF}"_guid;

  virtual HRESULT get_TextSize(int32_t* size) = 0;
  virtual HRESULT ExportToText(BSTR* text, int32_t* written) = 0;
  /// The text must describe a system of the object's own kind.
  virtual HRESULT ImportFromText(TextView text, int32_t* read) = 0;
};
using IWellKnownTextPtr = ComPtr<IWellKnownText>;

/// A mark that a reference describes the shapes of a stored class. It is not copied or saved.
struct ISpatialReferenceUsage : IUnknown {
  static constexpr GUID kId = "{2FBCD817-02BC-489C-9E91-BA53284B0AB3}"_guid;

  virtual HRESULT get_IsUsedByClass(VARIANT_BOOL* used) = 0;
  virtual HRESULT put_IsUsedByClass(VARIANT_BOOL used) = 0;
};
using ISpatialReferenceUsagePtr = ComPtr<ISpatialReferenceUsage>;

}  // namespace morvath
