#pragma once

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/values/id_sets.h"

namespace morvath {

struct IGeometricNetwork;
struct ITopology;

/// The network or topology that a class belongs to, and the class's settings in it.
struct ClassMembership {
  qeltDatasetType controllerType = qeltDTAny;
  qeltDatasetType secondaryControllerType = qeltDTAny;

  int32_t networkId = -1;
  IGeometricNetwork* geometricNetwork = nullptr;  ///< not held
  qeltNetworkClassAncillaryRole ancillaryRole = qeltNCARUnknown;
  IFIDSetPtr rebuildFeatureSet;

  int32_t topologyId = -1;
  ITopology* topology = nullptr;  ///< not held
  double topologyWeight = -1.0;
  int32_t xyRank = -1;
  int32_t zRank = -1;
  VARIANT_BOOL notifiesOnAnalyze = VARIANT_FALSE;
  bool elevatedToTopology = false;
  VARIANT_BOOL isDirtyAreaClass = VARIANT_FALSE;
  VARIANT_BOOL isTopologyErrorClass = VARIANT_FALSE;
};

}  // namespace morvath
