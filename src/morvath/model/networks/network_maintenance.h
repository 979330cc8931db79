#pragma once

// What an open network does for itself once it has been copied or exported into a workspace.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct INetworkMaintenance : IUnknown {
  static constexpr GUID kId = "{6E13B975-BDEB-4487-9C5B-2A48E7A77F47}"_guid;

  /// Takes the network's definition again as its catalog item holds it, and ties each source class
  /// that the workspace holds to the network: its definition lists the network among its
  /// controllers, and the catalog relates it to the network.
  virtual HRESULT Refresh() = 0;
  /// Deletes each association of which an end is no feature of its source.
  virtual HRESULT DeleteOrphanedAssociations() = 0;
  /// Writes, into each source feature that has the field, the association status that its
  /// associations now give it.
  virtual HRESULT UpdateAssociationStatus() = 0;
};
using INetworkMaintenancePtr = ComPtr<INetworkMaintenance>;

}  // namespace morvath
