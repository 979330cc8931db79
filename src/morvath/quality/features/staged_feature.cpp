/*
 * Gives a staged feature its value semantics, builds its geometry on demand and hashes it. Both
 * assignments construct a temporary with the matching constructor and swap it in, so the member
 * lists of the constructors and of `swap` must stay in step. The geometry is a cache over the
 * shape bytes: copies and moves start without it, and only `swap` carries it along.
 */
#include "morvath/quality/features/staged_feature.h"

#include <utility>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

/// Bit 29 of the shape type word marks a shape with curves.
constexpr uint32_t kCurvesFlag = 1u << 29;

std::unique_ptr<Frondel::Byte_buffer> CopyOf(const std::unique_ptr<Frondel::Byte_buffer>& shape) {
  return shape ? std::make_unique<Frondel::Byte_buffer>(shape->bytes()) : nullptr;
}

}  // namespace

VettorFeature::VettorFeature(uint64_t objectId, uint64_t classId, const GUID& globalId,
                             qeltGeometryType geometryType,
                             std::unique_ptr<Frondel::Byte_buffer> shape,
                             const VettorEnvelope& envelope)
    : objectId(objectId),
      globalId(globalId),
      envelope(envelope),
      shape(std::move(shape)),
      geometryType(geometryType),
      classId(classId) {}

VettorFeature::VettorFeature(const VettorFeature& other)
    : objectId(other.objectId),
      globalId(other.globalId),
      envelope(other.envelope),
      shape(CopyOf(other.shape)),
      geometryType(other.geometryType),
      classId(other.classId) {}

VettorFeature::VettorFeature(VettorFeature&& other) noexcept
    : objectId(std::exchange(other.objectId, 0)),
      globalId(std::exchange(other.globalId, GUID{})),
      envelope(std::exchange(other.envelope, VettorEnvelope())),
      shape(std::move(other.shape)),
      geometryType(std::exchange(other.geometryType, qeltGeometryNull)),
      classId(std::exchange(other.classId, 0)) {
  // `GetGeometry` answers from the cache before it looks at the shape, so a cache left here would
  // outlive the bytes it came from.
  other.geometry_.reset();
}

VettorFeature& VettorFeature::operator=(const VettorFeature& other) {
  // The copy is complete before this object changes, so a throwing copy leaves it intact, and
  // self-assignment works.
  VettorFeature copy(other);
  swap(copy);
  return *this;
}

VettorFeature& VettorFeature::operator=(VettorFeature&& other) noexcept {
  VettorFeature taken(std::move(other));
  swap(taken);
  return *this;
}

void VettorFeature::swap(VettorFeature& other) noexcept {
  std::swap(objectId, other.objectId);
  std::swap(globalId, other.globalId);
  std::swap(envelope, other.envelope);
  std::swap(shape, other.shape);
  std::swap(geometryType, other.geometryType);
  std::swap(classId, other.classId);
  std::swap(geometry_, other.geometry_);
}

Frondel::Smart_ptr<Frondel::Geometry> VettorFeature::GetGeometry() {
  // The cache is not checked against the shape: bytes replaced after the first call are not seen.
  if (geometry_ || !shape) return geometry_;
  geometry_ = Frondel::Operator_import_from_qelt_shape::local()->execute(
      FrondelConverter::ConvertGeometryType(geometryType), *shape);
  return geometry_;
}

bool VettorFeature::HasCurves() const {
  return shape && shape->size() >= 4 &&
         (static_cast<uint32_t>(shape->read_int32(0)) & kCurvesFlag) != 0;
}

size_t VettorFeatureHash::operator()(const VettorFeature& feature) const {
  // Combines the same two fields that `operator==` compares, so equal features hash alike.
  return CombineHash(CombineHash(0, feature.objectId), feature.classId);
}

}  // namespace morvath
