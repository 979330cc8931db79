#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/hresult.h"

namespace morvath {

class ShapeCompressor;

/// The stored form of the shapes of an in-memory feature class, and the older form of streams of
/// the first version. An empty geometry is stored as the two bytes 00 00 in both. In the current
/// form a shape is a shape buffer, or, while compression is in force, its compressed stream
/// padded to an even length. The older form is read as a packed stream when compression is in
/// force and written as a plain shape buffer.
class GeometryPacking {
 public:
  GeometryPacking();
  ~GeometryPacking();
  GeometryPacking(const GeometryPacking&) = delete;
  GeometryPacking& operator=(const GeometryPacking&) = delete;

  void SetGeometryType(qeltGeometryType type) { geometryType_ = type; }
  qeltGeometryType GeometryType() const { return geometryType_; }
  void SetSpatialReference(ISpatialReference* reference);
  ISpatialReference* SpatialReference() const { return reference_.Get(); }
  /// The compressor works on the grids of its own coordinate reference; null takes it away.
  void SetCompressor(std::unique_ptr<ShapeCompressor> compressor);
  const ShapeCompressor* Compressor() const { return compressor_.get(); }
  void SetCompression(bool on) { compressionOn_ = on; }
  /// Both a compressor and the switch.
  bool Compressing() const { return compressor_ && compressionOn_; }

  /// Points, multipoints, polylines, polygons, envelopes and multipatches; E_INVALIDARG for
  /// other types.
  static HRESULT CreateEmptyGeometryByType(qeltGeometryType type, IGeometry** geometry);

  /// `stored` receives the current form; nothing for a null geometry.
  HRESULT PackGeometry(IGeometry* geometry, std::vector<uint8_t>& stored);
  /// Fills `geometry`, which is first made empty of the class's type with its reference when it
  /// is null. No bytes leave it as it is. `fresh` tells a shape buffer that has not been read.
  HRESULT UnPackGeometry(std::span<const uint8_t> stored, bool fresh, IGeometryPtr& geometry);
  /// The extent of a stored shape; empty for no bytes or a kind without one. Bytes that are cut
  /// are kErrorInvalidGeometry.
  HRESULT QueryWKSEnvelope(std::span<const uint8_t> stored, WKSEnvelope* extent) const;

  /// The older form. E_UNEXPECTED while compression is not in force.
  HRESULT PackGeometryAs91(IGeometry* geometry, ISpatialReference* reference,
                           std::vector<uint8_t>& stored);
  /// The packed stream is read on the grids of `reference`.
  HRESULT UnPack91Geometry(std::span<const uint8_t> stored, bool fresh,
                           ISpatialReference* reference, IGeometryPtr& geometry);
  /// Reads the older form on the older reference, projects it into the current one, and stores it
  /// in the current form.
  HRESULT Convert91ShapeBufferTo92ShapeBuffer(std::span<const uint8_t> older,
                                              ISpatialReference* olderReference,
                                              ISpatialReference* currentReference,
                                              std::vector<uint8_t>& stored);
  /// Nothing is written while compression is not in force.
  HRESULT Convert92ShapeBufferTo91ShapeBuffer(std::span<const uint8_t> current, bool fresh,
                                              ISpatialReference* currentReference,
                                              ISpatialReference* olderReference,
                                              std::vector<uint8_t>& older);

 private:
  HRESULT PrepareTarget(IGeometryPtr& geometry);

  qeltGeometryType geometryType_ = qeltGeometryNull;
  ISpatialReferencePtr reference_;
  std::unique_ptr<ShapeCompressor> compressor_;
  bool compressionOn_ = false;
  std::vector<uint8_t> export_;    // the shape buffer while it is compressed
  std::vector<uint8_t> expanded_;  // the shape buffer that a stream expands to
};

}  // namespace morvath
