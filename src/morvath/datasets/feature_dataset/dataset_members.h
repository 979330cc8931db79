#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/topology/topology.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FdbClass;

/// What the dataset remembers of a member class besides its name and id. The object is null until
/// the class is opened; the two caches are -1 until they are known, then 0 or 1.
struct MemberClass {
  IObjectClassPtr object;
  int32_t isPrivateExtensionClass = -1;
  int32_t inDatasetComponent = -1;
};

struct MemberNetwork {
  IGeometricNetworkPtr object;  ///< null until the network is opened
};

/// A topology as the dataset lists it before it is opened.
struct MemberTopology {
  ITopologyPtr object;  ///< null until the topology is opened
  TopologyProperties properties;
};

/// The member classes, networks, topologies and extensions of a feature dataset.
///
/// The names and ids stay when the objects are let go (`ReleaseMembers`), so that the members can
/// be opened again; the operations count members by the object lists. A member is added to, and
/// removed from, all lists of its kind at once.
class DatasetMembers {
 public:
  /// The member's position, or none. Names are compared without regard to case, the last first.
  std::optional<size_t> FindClass(TextView name) const;
  std::optional<size_t> FindNetwork(TextView name) const;
  std::optional<size_t> FindTopology(TextView name) const;
  /// None for an id that no member has; a member without an id has none.
  std::optional<size_t> FindClassById(int32_t id) const;
  void AddClass(TextView name, std::optional<int32_t> id, IObjectClassPtr object = {});
  void AddNetwork(TextView name, int32_t id, const GUID& catalogId);
  /// Each detaches the member's object, when it has one, and lets it go.
  void RemoveClass(size_t index);
  void RemoveNetwork(size_t index);
  void RemoveTopology(size_t index);

  /// Ends a member's counting on the dataset, and forgets it among the classes that filled their
  /// caches. The member's own last reference is then the one that its slot holds.
  void Detach(IUnknown* child);
  /// Detaches the classes, networks and topologies from the dataset and lets them go.
  void ReleaseMembers();
  /// The same for the extensions; also forgets the names of the private extension classes.
  void ReleaseExtensions();

  std::vector<MemberClass> classes;
  std::vector<String> classNames;
  std::vector<std::optional<int32_t>> classIds;  ///< none for a class opened over a table or query

  std::vector<MemberNetwork> networks;
  std::vector<int32_t> networkIds;
  std::vector<GUID> networkCatalogIds;
  std::vector<String> networkNames;

  std::vector<MemberTopology> topologies;
  std::vector<String> topologyNames;

  /// The member classes counting on the dataset that filled their spatial caches or started
  /// updating, whose features or waiting rows hold them and so the dataset. Not counted: a class is
  /// listed only while it is attached, and leaves the list when it is detached.
  std::vector<FdbClass*> cachingClasses;
  bool topologiesInstantiated = false;
  bool openingTopology = false;

  std::vector<IUnknownPtr> extensions;  ///< in the order they were loaded
  bool extensionsLoaded = false;

  /// The classes that extensions keep to themselves, as they declared them, and the same as a set.
  std::vector<String> privateExtensionClassNames;
  NameSet privateExtensionClassSet;
  bool privateNamesCached = false;
};

}  // namespace morvath
