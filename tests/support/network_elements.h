#pragma once

// Data elements of utility and trace networks for tests, filled through their own interfaces.

#include <initializer_list>
#include <utility>
#include <vector>

#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct AssetTypeSpec {
  int32_t code;
  String name;
  qeltAssociationRoleType role = qeltARTNone;
  qeltAssociationDeleteType deleteType = qeltADTRestricted;
  std::vector<String> categories = {};
};

struct AssetGroupSpec {
  int32_t code;
  String name;
  std::vector<AssetTypeSpec> types;
};

struct SourceSpec {
  int32_t id;
  String name;
  int32_t sourceType = 4;
  qeltUtilityNetworkFeatureClassUsageType usage = qeltUNFCUTDevice;
  std::vector<AssetGroupSpec> groups = {};
  int32_t classId = -1;  ///< the id itself plus 100 when -1
};

IAssetTypePtr MakeAssetTypeElement(const AssetTypeSpec& spec);
IAssetGroupPtr MakeAssetGroupElement(const AssetGroupSpec& spec);
INetworkSourcePtr MakeNetworkSourceElement(const SourceSpec& spec);

/// A tier's list entry: an asset group code with the asset type codes it accepts.
ITierAssetGroupPtr MakeTierAssetGroup(int32_t groupCode, std::initializer_list<int32_t> typeCodes);

/// A utility network of the given schema generation with every kind of part filled:
///   sources 3 "Devices" (device, two asset groups), 4 "Lines" (line), 5 "OtherDevices" (a second
///   device source), 6 "Junctions" (junction) and 1 "Associations" (type 1);
///   domain network 2 "Electric" whose sources are 3, 4, 5 and 6, with the tier 7 "Medium";
///   terminal configuration 1 "Dual" with terminals 1 "High" (upstream) and 2 "Low";
///   categories "Protective" and "Switching"; network attributes 10 "Phase" and 11 "Status".
IDEUtilityNetworkPtr MakeSampleUtilityNetwork(int32_t generation);

/// A trace network with the sources 2 "Points" (type 2) and 3 "Lines" (type 3, policy any vertex).
IDETraceNetworkPtr MakeSampleTraceNetwork();

}  // namespace morvath
