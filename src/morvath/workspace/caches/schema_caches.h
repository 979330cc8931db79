#pragma once

#include <array>
#include <cstdint>

#include "morvath/model/workspace/schema_cache.h"

namespace morvath {

class FdbWorkspace;

/// The active in-memory copies of the older system tables, one slot for each table that has one.
class SchemaCaches {
 public:
  /// The order in which the caches go to the storage module, which is the order of the slots.
  static constexpr qeltVornastSystemTable kOrder[] = {
      qeltSystemTableRelClasses,
      qeltSystemTableObjectClasses,
      qeltSystemTableFeatureDataset,
      qeltSystemTableFieldInfo,
      qeltSystemTableSubtypes,
      qeltSystemTableValidRules,
      qeltSystemTableAttrRules,
      qeltSystemTableRelRules,
      qeltSystemTableEdgeConnRules,
      qeltSystemTableJnConnRules,
      qeltSystemTableDomains,
      qeltSystemTableRangeDomains,
      qeltSystemTableCodedDomains,
      qeltSystemTableFeatureClasses,
      qeltSystemTableTopologies,
      qeltSystemTableTopoClasses,
      qeltSystemTableTopoRules,
      qeltSystemTableDefaultValues,
      qeltSystemTableGeomNetworks,
      qeltSystemTable12,
      qeltSystemTableRasterCatalogs,
      qeltSystemTableReplicas,
      qeltSystemTableReplicaDatasets,
      qeltSystemTableReplicasEx,
      qeltSystemTable25,
      qeltSystemTableNetworks,
      qeltSystemTableExtensionDatasets,
  };

  /// The interface under which a table's cache is kept; null for a table without a cache.
  static const GUID* InterfaceOf(qeltVornastSystemTable table);

  explicit SchemaCaches(FdbWorkspace& workspace) : workspace_(workspace) {}

  static bool HasSlot(qeltVornastSystemTable table) {
    return static_cast<uint32_t>(table) < kTableCount && table != qeltSystemTable21;
  }

  /// Null for a table that is not active, or is no table at all. Not counted.
  IUnknown* Active(qeltVornastSystemTable table) const {
    return HasSlot(table) ? slots_[table].Get() : nullptr;
  }

  void Deactivate(qeltVornastSystemTable table) {
    if (HasSlot(table)) slots_[table].Reset();
  }
  void DeactivateAll() {
    for (IUnknownPtr& slot : slots_) slot.Reset();
  }

  /// Makes the manager unless it is there.
  HRESULT EnsureManager();
  /// Makes a new cache of the table into its slot; the slot stays empty when the cache does not
  /// answer the table's interface. E_FAIL for a table without a slot.
  HRESULT Create(qeltVornastSystemTable table);

  /// The timestamp faces of the active caches, in the order of the slots.
  SchemaCacheList ActiveList() const;

 private:
  static constexpr uint32_t kTableCount = qeltSystemTableExtensionDatasets + 1;

  FdbWorkspace& workspace_;
  ISchemaCacheManagerImplPtr manager_;
  std::array<IUnknownPtr, kTableCount> slots_;
};

}  // namespace morvath
