#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/platform/com/variant.h"

namespace morvath::VettorLocationReferencing {

/// What every object that stands for one row of a linear-referencing table carries: the row's
/// object id and the raw values of the columns read for it.
class VettorLrsBaseKivObject {
 public:
  VettorLrsBaseKivObject() = default;
  VettorLrsBaseKivObject(const VettorLrsBaseKivObject& other)
      : ObjectId(other.ObjectId),
        Values(other.Values ? std::make_unique<std::vector<Variant>>(*other.Values) : nullptr) {}
  VettorLrsBaseKivObject(VettorLrsBaseKivObject&&) noexcept = default;
  VettorLrsBaseKivObject& operator=(const VettorLrsBaseKivObject& other) {
    if (this != &other) *this = VettorLrsBaseKivObject(other);
    return *this;
  }
  VettorLrsBaseKivObject& operator=(VettorLrsBaseKivObject&&) noexcept = default;
  virtual ~VettorLrsBaseKivObject() = default;

  /// -1 when the object did not come from a row. Object ids keep their 64 bits.
  int64_t ObjectId = -1;
  /// The values of the columns read for the row, in reading order; null until a row is read. Each
  /// read replaces the whole list.
  std::unique_ptr<std::vector<Variant>> Values;
};

}  // namespace morvath::VettorLocationReferencing
