#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct IGeoTransformation;
struct ISpatialReference;

/// What every geometry answers. Geometries also answer `IClone` (whose `IsEqual` compares the
/// vertices exactly, and whose `Assign` takes a geometry of the same kind), `IPersistStream` and
/// `IXMLSerialize`. Parts, segments and points that a geometry hands out are copies: changing one
/// does not change the geometry. One geometry is used by one thread at a time.
struct IGeometry : IUnknown {
  static constexpr GUID kId = "{1B07790D-38C5-11D0-92D2-00805F7C28B0}"_guid;

  virtual HRESULT get_GeometryType(qeltGeometryType* type) = 0;
  /// 0 for points, 1 for lines, 2 for areas; for a bag the highest of its members, or -1.
  virtual HRESULT get_Dimension(int32_t* dimension) = 0;

  /// May hand out null. The reference is shared, not copied.
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
  /// Labels the coordinates without changing them.
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;

  virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;
  /// Keeps the spatial reference and the awareness of Z, M and point ids.
  virtual HRESULT SetEmpty() = 0;

  /// A new envelope with the geometry's ranges, awareness and spatial reference.
  virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;
  /// The same, written into the caller's envelope.
  virtual HRESULT QueryEnvelope(IEnvelope* envelope) = 0;
  /// The XY extent alone, without any object.
  virtual HRESULT QueryWKSEnvelope(WKSEnvelope* extent) = 0;

  /// Converts the coordinates, and takes the reference. Only the latter happens when either
  /// reference is missing or unknown, or when both have one coordinate system. Curves become
  /// straight segments. A failure leaves the geometry as it was.
  virtual HRESULT Project(ISpatialReference* target) = 0;
  /// The same, crossing between the datums by the given transformation, which may be null.
  virtual HRESULT ProjectEx(ISpatialReference* target, qeltTransformDirection direction,
                            IGeoTransformation* transformation) = 0;
};
using IGeometryPtr = ComPtr<IGeometry>;

/// Whether a geometry's Z values count. They are kept while it is unaware of them, but are not
/// exported, compared or saved.
struct IZAware : IUnknown {
  static constexpr GUID kId = "{EFEEB8B3-DC23-11D2-9F2E-00C04F6BDF0D}"_guid;

  virtual HRESULT get_ZAware(VARIANT_BOOL* aware) = 0;
  virtual HRESULT put_ZAware(VARIANT_BOOL aware) = 0;
  /// True when the geometry is aware of Z and no Z is NaN.
  virtual HRESULT get_ZSimple(VARIANT_BOOL* simple) = 0;
};
using IZAwarePtr = ComPtr<IZAware>;

/// The same for measures.
struct IMAware : IUnknown {
  static constexpr GUID kId = "{52C59396-D744-11D2-9F34-00C04F6BDF06}"_guid;

  virtual HRESULT get_MAware(VARIANT_BOOL* aware) = 0;
  virtual HRESULT put_MAware(VARIANT_BOOL aware) = 0;
};
using IMAwarePtr = ComPtr<IMAware>;

/// The same for the ids of vertices.
struct IPointIDAware : IUnknown {
  static constexpr GUID kId = "{81D82F5F-0A39-11D3-9F37-00C04F6BDF0D}"_guid;

  virtual HRESULT get_PointIDAware(VARIANT_BOOL* aware) = 0;
  virtual HRESULT put_PointIDAware(VARIANT_BOOL aware) = 0;
};
using IPointIDAwarePtr = ComPtr<IPointIDAware>;

/// The Z values of a geometry of many vertices.
struct IZValues : IUnknown {
  static constexpr GUID kId = "{FE5D57EF-3052-11D4-9F5E-00C04F6BDF0D}"_guid;

  /// Fills each NaN Z of a path or ring from the known ones before and after it, by distance.
  virtual HRESULT CalculateNonSimpleZs() = 0;
  /// Replaces every NaN Z.
  virtual HRESULT SetNonSimpleZs(double z) = 0;
  virtual HRESULT SetConstantZ(double z) = 0;
};
using IZValuesPtr = ComPtr<IZValues>;

/// Fills the missing vertex values of a polyline, as `IZValues::CalculateNonSimpleZs` does.
struct IVertexInterpolation : IUnknown {
  static constexpr GUID kId = "{2356DB4E-721C-45D1-8A22-9DD1865BFA8F}"_guid;
  static constexpr int32_t kZValues = 128;
  static constexpr int32_t kMValues = 64;

  /// `values` is a sum of the constants above; -1 stands for the first and for the last path.
  virtual HRESULT InterpolateMissing(int32_t values, int32_t firstPath, int32_t lastPath) = 0;
};
using IVertexInterpolationPtr = ComPtr<IVertexInterpolation>;

/// What a shape buffer is exported for or comes from. There is one layout, and every import is
/// checked, so these change nothing in the geometries of this library.
inline constexpr int32_t kShapeExportPlain = 4;
inline constexpr int32_t kShapeExportToCompress = 1033;
inline constexpr int32_t kShapeExportMultiPatchToCompress = 3081;
inline constexpr int32_t kShapeImportDefault = 0;
inline constexpr int32_t kShapeImportStored = 1;
inline constexpr int32_t kShapeImportExpanded = 9;

/// A geometry as a shape buffer, the little-endian record that `docs/geometry.md` lays out. An
/// envelope goes out as a polygon, and becomes the extent of whatever comes in.
struct IShapeBuffer : IUnknown {
  static constexpr GUID kId = "{26629270-93DC-41EB-BC9E-F6E4E3B9D2DA}"_guid;
  static constexpr GUID kAlsoId = "{7B91FF70-53A9-11D0-A8F3-00608C85EDE5}"_guid;

  virtual HRESULT get_ShapeSize(int32_t flags, int32_t* size) = 0;
  /// E_INVALIDARG when the capacity is too small. `written` may be null.
  virtual HRESULT ExportToShape(int32_t flags, int32_t capacity, uint8_t* buffer,
                                int32_t* written) = 0;
  /// Replaces the vertices and the awareness, and keeps the spatial reference. A null shape
  /// empties the geometry; so does a failure. `read` may be null.
  virtual HRESULT ImportFromShape(int32_t flags, int32_t size, const uint8_t* bytes,
                                  int32_t* read) = 0;
};
using IShapeBufferPtr = ComPtr<IShapeBuffer>;

}  // namespace morvath
