#pragma once

#include <cstdint>
#include <memory>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/quality/features/envelope.h"

namespace morvath {

/// One feature as the data manager staged it: its ids, its envelope with the tolerance it was
/// staged with, its shape as the bytes of a shape buffer, and the geometry made from those bytes
/// when it is first asked for. A feature is the pair of its object id and its class id: the same
/// object id in two datasets makes two features.
class VettorFeature {
 public:
  VettorFeature() = default;
  /// Takes the shape, which may be null.
  VettorFeature(uint64_t objectId, uint64_t classId, const GUID& globalId,
                qeltGeometryType geometryType, std::unique_ptr<Frondel::Byte_buffer> shape,
                const VettorEnvelope& envelope);
  /// Copies the shape's bytes, not the geometry made from them.
  VettorFeature(const VettorFeature& other);
  /// Leaves `other` with zero ids, no shape and an empty envelope.
  VettorFeature(VettorFeature&& other) noexcept;
  VettorFeature& operator=(const VettorFeature& other);
  VettorFeature& operator=(VettorFeature&& other) noexcept;
  ~VettorFeature() = default;

  /// Exchanges everything, the geometry made from the shape too.
  void swap(VettorFeature& other) noexcept;

  bool operator==(const VettorFeature& other) const {
    return objectId == other.objectId && classId == other.classId;
  }

  /// The geometry of the shape, made once for this feature object; empty when it has no shape.
  /// Throws what the shape's reader throws for bytes that are no shape.
  Frondel::Smart_ptr<Frondel::Geometry> GetGeometry();
  /// Whether the shape's type word has the flag of curves.
  bool HasCurves() const;

  uint64_t objectId = 0;
  GUID globalId{};
  VettorEnvelope envelope;
  std::unique_ptr<Frondel::Byte_buffer> shape;
  qeltGeometryType geometryType = qeltGeometryNull;
  /// The numeric id of the dataset that the feature was staged from.
  uint64_t classId = 0;

 private:
  Frondel::Smart_ptr<Frondel::Geometry> geometry_;
};

/// Hashes a feature by its identity.
struct VettorFeatureHash {
  size_t operator()(const VettorFeature& feature) const;
};

}  // namespace morvath
