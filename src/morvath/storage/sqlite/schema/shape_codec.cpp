/*
 * Turns geometries into the bytes of a shape column and back, in one of two stored forms, with a
 * third codec that wraps another and projects what it reads. The plain form names its geometry
 * type in the first byte, so each value can be decoded by itself. The compressed form names no
 * type and leans on the column's record for it, and on grids taken once from the spatial
 * reference. Both decode by making an empty geometry and filling it, though compressed points can
 * skip the import and a caller's spare geometry can be filled instead.
 */
#include "morvath/storage/sqlite/schema/shape_codec.h"

#include <vector>

#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"

namespace morvath::sqlite {
namespace {

/// Makes empty geometries, through one factory made when first needed.
class GeometryMaker {
 public:
  // The factory is kept for the calls that follow, so only the first geometry of a codec pays for
  // creating it.
  HRESULT Make(qeltGeometryType type, IGeometryPtr& made) {
    if (!factory_) RETURN_IF_FAILED(CreateObject(kGeometryEnvironmentClass, &factory_));
    return factory_->CreateEmptyGeometryByType(type, &made);
  }

 private:
  IGeometryEnvironmentPtr factory_;
};

class PlainShapeCodec final : public ShapeCodec {
 public:
  HRESULT EncodeShape(IGeometry* shape, std::string& stored) override {
    // An empty shape leaves before `stored` is touched, so on S_FALSE the string still holds what
    // it held before the call.
    if (FlagOf(shape, &IGeometry::get_IsEmpty)) return S_FALSE;
    const IShapeBufferPtr buffer(shape);
    if (!buffer) return kErrorValueTypeMismatch;
    qeltGeometryType type{};
    int32_t size = 0;
    RETURN_IF_FAILED(shape->get_GeometryType(&type));
    RETURN_IF_FAILED(buffer->get_ShapeSize(kShapeExportPlain, &size));

    // Every byte is set to the type, and the export then overwrites all but the first. A shape of
    // 20 bytes gives a string of 21, with the type at 0 and the shape from 1 on.
    stored.assign(1 + static_cast<size_t>(size), static_cast<char>(type));
    return buffer->ExportToShape(kShapeExportPlain, size, reinterpret_cast<uint8_t*>(&stored[1]),
                                 nullptr);
  }

  ISpatialReference* SpatialReference() const override { return nullptr; }

  HRESULT DecodeShape(std::span<const uint8_t> stored, IGeometry** shape) override {
    RETURN_IF_FAILED(ClearOut(shape));
    // There must be a type byte to read, and without this check the size less one below would wrap
    // around.
    if (stored.empty()) return kErrorValueTypeMismatch;
    IGeometryPtr made;
    RETURN_IF_FAILED(maker_.Make(qeltGeometryType{stored[0]}, made));

    const IShapeBufferPtr buffer(made);
    if (!buffer) return kErrorValueTypeMismatch;
    RETURN_IF_FAILED(buffer->ImportFromShape(
        kShapeImportStored, static_cast<int32_t>(stored.size() - 1), stored.data() + 1, nullptr));
    return Answer(shape, made);
  }

 private:
  GeometryMaker maker_;
};

// Fits `buffer` to the size that the shape reports for this `kind`, so size and export must be
// asked with the same one. What the buffer held before is lost.
HRESULT ExportShape(IGeometry* shape, int32_t kind, std::vector<uint8_t>& buffer) {
  const IShapeBufferPtr exporter(shape);
  if (!exporter) return kErrorValueTypeMismatch;
  int32_t size = 0;
  RETURN_IF_FAILED(exporter->get_ShapeSize(kind, &size));
  buffer.resize(static_cast<size_t>(size));
  return exporter->ExportToShape(kind, size, buffer.data(), nullptr);
}

// Keeps `buffer_` and `stream_` between calls to reuse their memory. Encoding and decoding both
// overwrite `buffer_`, so its contents mean nothing once a call has returned.
class CompressedShapeCodec final : public ShapeCodec {
 public:
  CompressedShapeCodec(const ShapeColumn& shapes, ISpatialReference* spatialReference,
                       const CoordRef& grids)
      : type_(shapes.type),
        hasZ_(shapes.hasZ),
        hasM_(shapes.hasM),
        spatialReference_(spatialReference),
        compressor_(shapes.type, grids) {}

  HRESULT EncodeShape(IGeometry* shape, std::string& stored) override {
    if (FlagOf(shape, &IGeometry::get_IsEmpty)) return S_FALSE;
    // Decoding makes a geometry of `type_` for whatever stream it is given, so a shape of another
    // type has to be stopped here.
    if (ValueOf(shape, &IGeometry::get_GeometryType) != type_) {
      return kErrorGeometryTypeNotSupported;
    }
    RETURN_IF_FAILED(ExportShape(shape, kShapeExportToCompress, buffer_));
    RETURN_IF_FAILED(compressor_.Compress(buffer_, stream_));
    stored.assign(stream_.begin(), stream_.end());
    return S_OK;
  }

  ISpatialReference* SpatialReference() const override { return spatialReference_.Get(); }
  bool HasZ() const override { return hasZ_; }
  bool HasM() const override { return hasM_; }

  HRESULT DecodeShape(std::span<const uint8_t> stored, IGeometry** shape) override {
    return DecodeShapeInto(stored, nullptr, shape);
  }

  /// A spare of the column's type is filled whole: the shape replaces all that it held.
  HRESULT DecodeShapeInto(std::span<const uint8_t> stored, IGeometry* spare,
                          IGeometry** shape) override {
    RETURN_IF_FAILED(ClearOut(shape));
    // A point is expanded straight into the kernel of the geometry that takes it, with the same
    // outcome as importing its expanded shape, and the same failures first.
    Frondel::Point point;
    // S_OK means that `point` holds the shape and `buffer_` was not filled; S_FALSE means that the
    // general way through `buffer_` is to be taken, as it is for all types but points.
    HRESULT straight =
        type_ == qeltGeometryPoint ? compressor_.ExpandPoint(stored, point) : S_FALSE;
    RETURN_IF_FAILED(straight);
    if (straight == S_FALSE) RETURN_IF_FAILED(compressor_.Expand(stored, buffer_));
    IGeometryPtr made;
    // A spare of another type can't take the shape, so it is left alone and a new geometry is
    // made, as when there is no spare.
    if (spare && ValueOf(spare, &IGeometry::get_GeometryType, qeltGeometryNull) == type_) {
      made = spare;
    } else {
      RETURN_IF_FAILED(maker_.Make(type_, made));
    }
    // The geometry won't take the kernel, so the general way is taken after all. The stream must
    // be expanded now, since `buffer_` still holds the bytes of some earlier call.
    if (straight == S_OK && !TakesKernel(made, point)) {
      RETURN_IF_FAILED(compressor_.Expand(stored, buffer_));
      straight = S_FALSE;
    }
    if (straight == S_FALSE) RETURN_IF_FAILED(Import(buffer_, made));
    // Set on a spare as well, which may come with another reference or none.
    RETURN_IF_FAILED(made->putref_SpatialReference(spatialReference_));
    return Answer(shape, made);
  }

  // A plain point is expanded as a decoding would, but into no geometry. The stream of any other
  // shape states an extent in cells that a shape made of its vertices need not give to the bit,
  // and it leaves out heights and measures.
  HRESULT ReadExtent(std::span<const uint8_t> stored, WKSEnvelope& extent) const override {
    if (type_ != qeltGeometryPoint) return S_FALSE;
    Frondel::Point point;
    // A failure to expand also ends as S_FALSE here, which leaves the error to be reported by the
    // decoding. A point at (3, 7) gives the extent 3, 7, 3, 7.
    if (compressor_.ExpandPoint(stored, point) != S_OK || point.is_empty() ||
        point.get_description() != Frondel::Vertex_description{}) {
      return S_FALSE;
    }
    extent = {point.get_x(), point.get_y(), point.get_x(), point.get_y()};
    return S_OK;
  }

  PointRefill RefillOfPoints() const override {
    if (type_ != qeltGeometryPoint) return {};
    // The refill keeps bare pointers to this codec's compressor and reference and owns neither.
    return PointRefill(compressor_, spatialReference_);
  }

 private:
  // A geometry without the kernel interface, and any answer but S_OK, count as a refusal, which
  // sends the caller to the import.
  static bool TakesKernel(IGeometry* made, Frondel::Point& point) {
    const IKernelGeometryPtr kernel(made);
    return kernel && kernel->TakeKernel(point) == S_OK;
  }

  static HRESULT Import(std::span<const uint8_t> expanded, IGeometry* made) {
    const IShapeBufferPtr importer(made);
    if (!importer) return kErrorValueTypeMismatch;
    return importer->ImportFromShape(kShapeImportExpanded, static_cast<int32_t>(expanded.size()),
                                     expanded.data(), nullptr);
  }

  const qeltGeometryType type_;
  const bool hasZ_;
  const bool hasM_;
  const ISpatialReferencePtr spatialReference_;
  const ShapeCompressor compressor_;
  GeometryMaker maker_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> stream_;
};

// Leaves `ReadExtent` and `RefillOfPoints` as the base class has them, so it offers neither
// shortcut. The wrapped codec's answers would be in the stored coordinates, not in those of
// `output_`. For the same reason a spare is never filled: each shape is decoded anew and then
// projected.
class ProjectingShapeCodec final : public ShapeCodec {
 public:
  ProjectingShapeCodec(ComPtr<ShapeCodec> stored, ISpatialReference* output)
      : stored_(std::move(stored)), output_(output) {}

  HRESULT EncodeShape(IGeometry* shape, std::string& stored) override {
    return stored_->EncodeShape(shape, stored);
  }

  ISpatialReference* SpatialReference() const override { return output_.Get(); }
  bool HasZ() const override { return stored_->HasZ(); }
  bool HasM() const override { return stored_->HasM(); }

  HRESULT DecodeShape(std::span<const uint8_t> stored, IGeometry** shape) override {
    IGeometryPtr decoded;
    RETURN_IF_FAILED(stored_->DecodeShape(stored, &decoded));
    // The geometry was made by the decoding just above, so projecting it in place changes none
    // that a caller already holds.
    RETURN_IF_FAILED(decoded->Project(output_));
    return Answer(shape, decoded);
  }

 private:
  const ComPtr<ShapeCodec> stored_;
  const ISpatialReferencePtr output_;
};

}  // namespace

ComPtr<ShapeCodec> MakeProjectingShapeCodec(ComPtr<ShapeCodec> stored, ISpatialReference* output) {
  return MakeObject<ProjectingShapeCodec>(std::move(stored), output);
}

ComPtr<ShapeCodec> MakePlainShapeCodec() { return MakeObject<PlainShapeCodec>(); }

HRESULT MakeCompressedShapeCodec(const ShapeColumn& shapes, ISpatialReference* spatialReference,
                                 ComPtr<ShapeCodec>& codec) {
  // Cleared first, so that the caller is left with null on each failure. The grids come from the
  // spatial reference, which is why a codec can't be made without one.
  codec = nullptr;
  if (!spatialReference) return E_POINTER;
  CoordRef grids;
  RETURN_IF_FAILED(KivCoreUtil::GetCoordRefPrecision(spatialReference, grids));
  codec = MakeObject<CompressedShapeCodec>(shapes, spatialReference, grids);
  return S_OK;
}

}  // namespace morvath::sqlite
