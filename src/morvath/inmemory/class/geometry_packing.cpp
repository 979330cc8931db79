/*
 * Turns geometries into the bytes that a record stores and back, in a current and an older form,
 * and reads an extent straight from the bytes. The stored bytes carry no mark of their form: the
 * reader goes by `Compressing()` as it stands at the call, so the compressor and the switch must
 * be the same for reading as they were for writing. Both unpackers take their target from
 * `PrepareTarget`, which relies on the geometry type and the reference having been set before.
 * `export_` and `expanded_` are scratch space that the next compressed pack or unpack overwrites,
 * so calls on one object must not overlap.
 */
#include "morvath/inmemory/class/geometry_packing.h"

#include <algorithm>
#include <cstring>

#include "morvath/core/geometry/reference_precision.h"
#include "morvath/formats/shapes/shape91_decoder.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {
namespace {

constexpr std::pair<qeltGeometryType, const GUID*> kEmptyGeometryClasses[] = {
    {qeltGeometryPoint, &kPointClass},       {qeltGeometryMultipoint, &kMultipointClass},
    {qeltGeometryPolyline, &kPolylineClass}, {qeltGeometryPolygon, &kPolygonClass},
    {qeltGeometryEnvelope, &kEnvelopeClass}, {qeltGeometryMultiPatch, &kMultiPatchClass},
};

// Only the length is tested, not that both bytes are zero.
bool IsEmptyForm(std::span<const uint8_t> stored) { return stored.size() == 2; }

/// Shape types of a shape buffer that hold one point, and those that begin with a bounding box.
constexpr uint32_t kPointShapeTypes[] = {1, 9, 11, 21, 52};
constexpr uint32_t kBoxShapeTypes[] = {3,  5,  8,  10, 13, 15, 18, 19, 20,
                                       23, 25, 28, 31, 32, 50, 51, 53, 54};

// Copies the bytes because the offsets in use, such as 4 and 12, are not multiples of eight, so a
// cast pointer could be misaligned. The caller must have checked that `offset + 8` bytes are
// there.
double DoubleAt(std::span<const uint8_t> bytes, size_t offset) {
  double value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

HRESULT ExportPlain(IGeometry* geometry, std::vector<uint8_t>& stored) {
  IShapeBufferPtr shape(geometry);
  if (!shape) return kErrorGeometryTypeNotSupported;
  int32_t size = 0;
  RETURN_IF_FAILED(shape->get_ShapeSize(kShapeExportPlain, &size));
  // A negative size would turn into a huge `size_t` in the allocation below.
  if (size < 0) return E_FAIL;
  // The pad byte of an odd size is left as zero.
  stored.assign(static_cast<size_t>(size + size % 2), 0);
  // `size` is the unpadded length: for 45 bytes the buffer has 46 and the exporter is told 45.
  int32_t written = 0;
  return shape->ExportToShape(kShapeExportPlain, size, stored.data(), &written);
}

}  // namespace

// Constructor and destructor are defined here because the header only declares `ShapeCompressor`,
// and `unique_ptr` needs the complete type to destroy it.
GeometryPacking::GeometryPacking() = default;
GeometryPacking::~GeometryPacking() = default;

void GeometryPacking::SetSpatialReference(ISpatialReference* reference) { reference_ = reference; }

// Takes ownership and destroys the compressor held before, so a pointer got earlier from
// `Compressor()` must not be used afterwards.
void GeometryPacking::SetCompressor(std::unique_ptr<ShapeCompressor> compressor) {
  compressor_ = std::move(compressor);
}

HRESULT GeometryPacking::CreateEmptyGeometryByType(qeltGeometryType type, IGeometry** geometry) {
  RETURN_IF_FAILED(ClearOut(geometry));
  const auto* found = std::ranges::find(kEmptyGeometryClasses, type,
                                        &std::pair<qeltGeometryType, const GUID*>::first);
  if (found == std::end(kEmptyGeometryClasses)) return E_INVALIDARG;
  return CreateObject(*found->second, geometry);
}

HRESULT GeometryPacking::PackGeometry(IGeometry* geometry, std::vector<uint8_t>& stored) {
  // Cleared first, so that a buffer reused from another record doesn't keep that record's shape
  // when there is no geometry or a step fails.
  stored.clear();
  if (!geometry) return S_OK;
  VARIANT_BOOL empty = VARIANT_FALSE;
  RETURN_IF_FAILED(geometry->get_IsEmpty(&empty));
  // An empty geometry is settled before any export, so its two bytes are the same with and without
  // compression, and differ from the zero bytes of a null geometry.
  if (empty == VARIANT_TRUE) {
    stored.assign(2, 0);
    return S_OK;
  }
  IShapeBufferPtr shape(geometry);
  if (!shape) return kErrorGeometryTypeNotSupported;
  const bool compress = Compressing();
  const int32_t flags = !compress                                 ? kShapeExportPlain
                        : geometryType_ == qeltGeometryMultiPatch ? kShapeExportMultiPatchToCompress
                                                                  : kShapeExportToCompress;
  int32_t size = 0;
  RETURN_IF_FAILED(shape->get_ShapeSize(flags, &size));
  if (size < 0) return E_FAIL;
  // A shape to be compressed goes through `export_`, since the compressor reads one buffer while
  // it fills another; a plain one is exported straight into `stored`.
  std::vector<uint8_t>& target = compress ? export_ : stored;
  target.resize(static_cast<size_t>(size));
  int32_t written = 0;
  RETURN_IF_FAILED(shape->ExportToShape(flags, size, target.data(), &written));
  // The exporter may write less than it announced: with a size of 100 and 84 written, 84 bytes
  // remain. The clamp keeps an odd count from growing the buffer or turning negative.
  target.resize(static_cast<size_t>(std::clamp(written, 0, size)));
  if (!compress) return S_OK;
  // The vector form gives the stream all the room it needs, however the varints fall.
  RETURN_IF_FAILED(compressor_->Compress(export_, stored));
  // A stream of 37 bytes becomes 38, which also keeps its length even for readers that count on
  // it.
  if (stored.size() % 2 != 0) stored.push_back(0);
  return S_OK;
}

// A geometry that the caller brings keeps its own type and reference; only a null one is made from
// the settings of the class.
HRESULT GeometryPacking::PrepareTarget(IGeometryPtr& geometry) {
  if (geometry) return S_OK;
  RETURN_IF_FAILED(CreateEmptyGeometryByType(geometryType_, &geometry));
  return reference_ ? geometry->putref_SpatialReference(reference_.Get()) : S_OK;
}

HRESULT GeometryPacking::UnPackGeometry(std::span<const uint8_t> stored, bool fresh,
                                        IGeometryPtr& geometry) {
  RETURN_IF_FAILED(PrepareTarget(geometry));
  // A geometry reused from an earlier record thus still holds that record's shape, while one just
  // made stays empty.
  if (stored.empty()) return S_OK;
  // Must come before the compressed branch, because the two bytes are not a stream that could be
  // expanded.
  if (IsEmptyForm(stored)) return geometry->SetEmpty();
  IShapeBufferPtr shape(geometry);
  if (!shape) return kErrorGeometryTypeNotSupported;
  if (Compressing()) {
    RETURN_IF_FAILED(compressor_->Expand(stored, expanded_));
    return shape->ImportFromShape(kShapeImportExpanded, static_cast<int32_t>(expanded_.size()),
                                  expanded_.data(), nullptr);
  }
  // `fresh` matters only here; a compressed shape is imported the same way whatever it says.
  return shape->ImportFromShape(fresh ? kShapeImportDefault : kShapeImportStored,
                                static_cast<int32_t>(stored.size()), stored.data(), nullptr);
}

HRESULT GeometryPacking::QueryWKSEnvelope(std::span<const uint8_t> stored,
                                          WKSEnvelope* extent) const {
  if (!extent) return E_POINTER;
  *extent = WKSEnvelope{};
  if (stored.empty()) return S_OK;
  if (Compressing()) {
    RETURN_IF_FAILED(
        compressor_->GetFeatureExtent(stored.data(), static_cast<int32_t>(stored.size()), *extent));
    // The extent is snapped to the grid of the reference; an empty one has no coordinates to snap.
    return reference_ && !extent->IsEmpty() ? reference_->SnapEnvelope(extent) : S_OK;
  }
  // A shape type takes four bytes. Two bytes are the empty form and give an empty extent, while
  // one or three are refused.
  if (stored.size() < 4) return IsEmptyForm(stored) ? S_OK : kErrorInvalidGeometry;
  uint32_t type;
  std::memcpy(&type, stored.data(), sizeof type);
  if (std::ranges::find(kPointShapeTypes, type) != std::end(kPointShapeTypes)) {
    // Four bytes of type and two doubles make 20; the point's extent has equal corners.
    if (stored.size() < 20) return kErrorInvalidGeometry;
    double x = DoubleAt(stored, 4), y = DoubleAt(stored, 12);
    *extent = {x, y, x, y};
  } else if (std::ranges::find(kBoxShapeTypes, type) != std::end(kBoxShapeTypes)) {
    // Four bytes of type and the four doubles of the box make 36.
    if (stored.size() < 36) return kErrorInvalidGeometry;
    *extent = {DoubleAt(stored, 4), DoubleAt(stored, 12), DoubleAt(stored, 20),
               DoubleAt(stored, 28)};
  }
  // A type in neither list gets here with the extent still empty, which is no error.
  return S_OK;
}

HRESULT GeometryPacking::PackGeometryAs91(IGeometry* geometry, ISpatialReference*,
                                          std::vector<uint8_t>& stored) {
  stored.clear();
  // Answered before the compression check, so a null geometry gives S_OK and no bytes even when
  // compression is off.
  if (!geometry) return S_OK;
  if (!Compressing()) return E_UNEXPECTED;
  VARIANT_BOOL empty = VARIANT_FALSE;
  RETURN_IF_FAILED(geometry->get_IsEmpty(&empty));
  if (empty == VARIANT_TRUE) {
    stored.assign(2, 0);
    return S_OK;
  }
  return ExportPlain(geometry, stored);
}

HRESULT GeometryPacking::UnPack91Geometry(std::span<const uint8_t> stored, bool fresh,
                                          ISpatialReference* reference, IGeometryPtr& geometry) {
  RETURN_IF_FAILED(PrepareTarget(geometry));
  if (stored.empty()) return S_OK;
  if (IsEmptyForm(stored)) return geometry->SetEmpty();
  IShapeBufferPtr shape(geometry);
  if (!shape) return kErrorGeometryTypeNotSupported;
  // Without compression the older form is a plain shape buffer, and `reference` isn't used.
  if (!Compressing()) {
    return shape->ImportFromShape(fresh ? kShapeImportDefault : kShapeImportStored,
                                  static_cast<int32_t>(stored.size()), stored.data(), nullptr);
  }
  CoordRef coordRef{};
  RETURN_IF_FAILED(KivCoreUtil::GetCoordRefPrecision(reference, coordRef));
  Shape91Decoder decoder(coordRef);
  RETURN_IF_FAILED(decoder.ReserveOutput(1024));
  int32_t decoded = 0;
  RETURN_IF_FAILED(decoder.Decode(stored.data(), static_cast<int32_t>(stored.size()), &decoded));
  // The span doesn't own its bytes, so the decoder has to stay in scope until the import has read
  // them.
  std::span<const uint8_t> output = decoder.Output();
  if (decoded == 0 || output.empty()) return S_OK;
  return shape->ImportFromShape(kShapeImportExpanded, static_cast<int32_t>(output.size()),
                                output.data(), nullptr);
}

HRESULT GeometryPacking::Convert91ShapeBufferTo92ShapeBuffer(std::span<const uint8_t> older,
                                                             ISpatialReference* olderReference,
                                                             ISpatialReference* currentReference,
                                                             std::vector<uint8_t>& stored) {
  IGeometryPtr geometry;
  // `geometry` starts null, so `PrepareTarget` makes a new one; no bytes therefore come out as the
  // two bytes of an empty geometry, not as nothing.
  RETURN_IF_FAILED(UnPack91Geometry(older, true, olderReference, geometry));
  RETURN_IF_FAILED(geometry->Project(currentReference));
  return PackGeometry(geometry.Get(), stored);
}

HRESULT GeometryPacking::Convert92ShapeBufferTo91ShapeBuffer(std::span<const uint8_t> current,
                                                             bool fresh, ISpatialReference*,
                                                             ISpatialReference*,
                                                             std::vector<uint8_t>& older) {
  IGeometryPtr geometry;
  RETURN_IF_FAILED(UnPackGeometry(current, fresh, geometry));
  // Cleared only after the current form was read, so a failed read leaves `older` as it was. With
  // compression off the read still takes place and its failure is answered.
  older.clear();
  return Compressing() ? PackGeometryAs91(geometry.Get(), nullptr, older) : S_OK;
}

}  // namespace morvath
