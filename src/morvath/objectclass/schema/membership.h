#pragma once

#include <optional>
#include <vector>

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/objectclass/opening/field_cache.h"

namespace morvath {

class FdbClass;
struct ICursor;
struct IGeometricNetwork;
struct ITopology;

/// A field from which the elements of a network take a weight.
struct WeightField {
  int32_t fieldIndex;
  int32_t weightId;
};

/// The network or topology that a class belongs to, and the class's settings in it.
struct ClassMembership {
  qeltDatasetType controllerType = qeltDTAny;
  qeltDatasetType secondaryControllerType = qeltDTAny;

  int32_t networkId = -1;
  IGeometricNetwork* geometricNetwork = nullptr;  ///< not held
  qeltNetworkClassAncillaryRole ancillaryRole = qeltNCARUnknown;
  std::vector<WeightField> weightMapping;  ///< in the order added
  IFIDSetPtr rebuildFeatureSet;

  // Each of these is worked out once, on first need.
  std::optional<SpecialField> ancillaryRoleField;
  std::optional<SpecialField> enabledField;
  std::optional<std::vector<WeightField>> weightFields;  ///< in the order of the fields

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

/// Hands the enabled and weight values of the cursor's features to the class's geometric network.
HRESULT PushNetworkElementAttributes(FdbClass& table, ICursor* features);

}  // namespace morvath
