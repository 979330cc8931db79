#pragma once

#include <array>
#include <cstdint>

#include "morvath/model/workspace/schema_cache.h"

namespace morvath {

class FdbWorkspace;

/// The active in-memory copies of the older system tables.
class SchemaCaches {
 public:
  explicit SchemaCaches(FdbWorkspace& workspace) : workspace_(workspace) {}

  /// Null for a table that is not active, or is no table at all. Not counted.
  IUnknown* Active(qeltVornastSystemTable table) const {
    return HasSlot(table) ? slots_[table].Get() : nullptr;
  }

  void Deactivate(qeltVornastSystemTable table) {
    if (HasSlot(table)) slots_[table].Reset();
  }

 private:
  static constexpr uint32_t kTableCount = qeltSystemTableExtensionDatasets + 1;

  static bool HasSlot(qeltVornastSystemTable table) {
    return static_cast<uint32_t>(table) < kTableCount && table != qeltSystemTable21;
  }

  [[maybe_unused]] FdbWorkspace& workspace_;
  ISchemaCacheManagerImplPtr manager_;
  std::array<IUnknownPtr, kTableCount> slots_;
};

}  // namespace morvath
