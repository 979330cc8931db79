/*
 * Holds a utility network's definition as a tree of value records: sources own asset groups, which
 * own asset types, and domain networks own tiers. Records are put by value and handed out by
 * constant reference, so the tree is built from the leaves up: asset types go into a group before
 * the group goes into its source, and the source into the definition. Keyed collections keep the
 * first record of an ID or lowered name, while a tier's asset group maps keep the last one of a
 * code. A reset destroys the records of its collection and so ends references handed out earlier.
 */
#pragma once

// The snapshot of one utility network's definition: its sources with their asset groups and asset
// types, its domain networks with their tiers, its terminal configurations and its categories.
// Lookups never fail: a miss answers with the static empty record of its kind, whose ID is -1 and
// whose name is empty, so that lookups can be chained.

#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/networks/definitions/base_network_definition.h"

namespace morvath {

struct IDEUtilityNetwork;

// Initialize is not virtual and hides the base's. Called through a BaseNetworkDefinition
// reference, the base's version runs, which does not touch the collections declared here.
class UtilityNetworkDefinition : public BaseNetworkDefinition {
 public:
  class AssetType {
    // The field macros end in a private section, so public members after them need a label of
    // their own. Categories is a plain list: put_Category appends without a duplicate check, so
    // putting one name twice leaves two entries.
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_FIELD(double, ContainerViewScale, 0)
    MORVATH_NETWORK_FIELD(qeltAssociationDeleteType, AssociationDeleteType, qeltADTRestricted)
    MORVATH_NETWORK_FIELD(qeltAssociationRoleType, AssociationRoleType, qeltARTNone)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsTerminalConfigurationSupported, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(int32_t, TerminalConfigurationID, 0)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsLinearConnectivityPolicySupported, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(qeltNetworkEdgeConnectivityPolicy, NetworkEdgeConnectivityPolicy,
                          qeltNECPEndVertex)
    MORVATH_NETWORK_LIST(String, Categories, Category)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, SplitContent, VARIANT_FALSE)

   public:
    // KeyedCollection calls this and get_ID on the records it indexes, so a record type that is
    // keyed by ID needs both under these names. The lowered text is computed anew on each call.
    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    // Compares identity only; the other fields do not count. Case matters here but not in the
    // collection's keys, so 7 "Valve" and 7 "valve" are unequal, yet one collection cannot hold
    // both.
    bool operator==(const AssetType& other) const {
      return ID_ == other.ID_ && Name_ == other.Name_;
    }
  };

  // Stored by value both in network sources and in the maps of a tier, so a change to one copy
  // does not reach the other. Asset type IDs are unique only within a group: groups 1 and 2 may
  // each hold a type 1.
  class AssetGroup {
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)

   public:
    using AssetTypes = KeyedCollection<AssetType>;

    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    const AssetTypes& get_AssetTypes() const { return assetTypes_; }
    // A type whose ID or lowered name is taken is dropped, and the caller is not told, since
    // Insert's result is not passed on.
    void put_AssetType(AssetType type) { assetTypes_.Insert(std::move(type)); }
    void resetAssetTypes(uint64_t count) { assetTypes_.Reset(count); }
    /// `c_NULL_ASSET_TYPE` on a miss.
    const AssetType& get_AssetType(int32_t code) const;
    const AssetType& get_AssetType(const char16_t* name) const;
    // The asset types are left out, so a source's group 5 equals a tier's group 5 of the same name
    // even when the tier lists fewer types.
    bool operator==(const AssetGroup& other) const {
      return ID_ == other.ID_ && Name_ == other.Name_;
    }

   private:
    AssetTypes assetTypes_;
  };

  // The base's destructor is protected and not virtual, so sources are held and destroyed as this
  // type; final rules out a further derived type that would be sliced when stored by value.
  class NetworkSource final : public BaseNetworkSource {
    MORVATH_NETWORK_FIELD(qeltUtilityNetworkFeatureClassUsageType, UsageType, qeltUNFCUTUnknown)
    MORVATH_NETWORK_TEXT(AssetTypeFieldName)
    MORVATH_NETWORK_FIELD(int32_t, SupportedProperties, 0)

   public:
    using AssetGroups = KeyedCollection<AssetGroup>;

    int32_t get_ID() const override { return ID_; }
    void put_ID(int32_t id) { ID_ = id; }
    String get_Name() const override { return Name_; }
    void put_Name(String name) { Name_ = std::move(name); }
    String get_NameLowerCase() const override { return LowerCaseName(Name_); }

    const AssetGroups& get_AssetGroups() const { return assetGroups_; }
    void put_AssetGroup(AssetGroup group) { assetGroups_.Insert(std::move(group)); }
    void resetAssetGroups(uint64_t count) { assetGroups_.Reset(count); }
    /// `c_NULL_ASSET_GROUP` on a miss.
    const AssetGroup& get_AssetGroup(int32_t code) const;
    const AssetGroup& get_AssetGroup(const char16_t* name) const;

    /// The other source's ID and name are read through its own operations.
    bool operator==(const BaseNetworkSource& other) const {
      // A trace network's source can be compared too, as it shares the base. Equal ID and name are
      // enough, and the two kinds are not told apart.
      return ID_ == other.get_ID() && Name_ == other.get_Name();
    }

   private:
    int32_t ID_ = -1;
    String Name_;
    AssetGroups assetGroups_;
  };

  /// A tier group or a category.
  class NamedItem {
    // There is no ID, so these records fit only a collection keyed by name. TierGroup and Category
    // below are aliases of this one type: the compiler does not tell them apart, and overloads on
    // the two would clash.
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_TEXT(Name)

   public:
    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    bool operator==(const NamedItem& other) const { return Name_ == other.Name_; }
  };
  using TierGroup = NamedItem;
  using Category = NamedItem;

  class Tier {
    // The three UpdateSubnetworkOn flags start as VARIANT_TRUE and the other flags as
    // VARIANT_FALSE, so a tier that has not been filled, c_NULL_TIER included, already has those
    // three set.
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_FIELD(int32_t, Rank, 0)
    MORVATH_NETWORK_FIELD(qeltTierTopologyType, TopologyType, qeltTTTRadial)
    MORVATH_NETWORK_FIELD(qeltUpdateSubnetworkEditMode, UpdateSubnetworkEditModeForDefaultVersion,
                          qeltUSEMWithoutEventing)
    MORVATH_NETWORK_FIELD(qeltUpdateSubnetworkEditMode, UpdateSubnetworkEditModeForNamedVersion,
                          qeltUSEMWithoutEventing)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, SupportDisjointSubnetwork, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, UpdateSubnetworkOnStructures, VARIANT_TRUE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, UpdateSubnetworkOnContainers, VARIANT_TRUE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, UpdateSubnetworkOnSubnetLines, VARIANT_TRUE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, ValidateLocatability, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(int32_t, UpdateSubnetworkOptions, 0)
    MORVATH_NETWORK_TEXT(SubnetworkFieldName)
    MORVATH_NETWORK_TEXT(TierGroupName)
    MORVATH_NETWORK_LIST(String, DiagramTemplates, DiagramTemplate)

   public:
    /// Asset groups by code, each listing the asset types that the tier accepts in one role.
    using AssetGroupMap = std::unordered_map<int32_t, AssetGroup>;
    using ManageSubnetworkOptions = std::unordered_map<std::u16string, bool>;

    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    bool operator==(const Tier& other) const { return ID_ == other.ID_ && Name_ == other.Name_; }

    const ManageSubnetworkOptions& get_ManageSubnetwork() const { return manageSubnetwork_; }
    // The last value put for a name wins. Names are keyed as given, not lowered, so "A" and "a"
    // are separate entries. A name that was never put is absent from the map, which is not the
    // same as false.
    void put_ManageSubnetwork(String name, bool value) {
      manageSubnetwork_[std::move(name)] = value;
    }

// Generates the accessors of one role's map. The key is the group's own ID, and a second group
// with that ID replaces the first whole: after 5 with type 1 and then 5 with type 2, only type 2
// is left. Names play no part, so two codes may share one. A caller searches the map itself and
// must handle a miss, as no empty record stands in. Unlike the field macros, this one declares no
// data member and leaves the access level alone.
#define MORVATH_TIER_ASSET_GROUPS(Name)                       \
  const AssetGroupMap& get_##Name() const { return Name##_; } \
  void put_##Name(AssetGroup group) {                         \
    const int32_t code = group.get_ID();                      \
    Name##_.insert_or_assign(code, std::move(group));         \
  }                                                           \
  void reset##Name(uint64_t count) {                          \
    Name##_.clear();                                          \
    Name##_.reserve(count);                                   \
  }
    MORVATH_TIER_ASSET_GROUPS(ValidDevices)
    MORVATH_TIER_ASSET_GROUPS(ValidSubnetworkControllers)
    MORVATH_TIER_ASSET_GROUPS(ValidLines)
    MORVATH_TIER_ASSET_GROUPS(ValidJunctions)
    MORVATH_TIER_ASSET_GROUPS(ValidJunctionObjects)
    MORVATH_TIER_ASSET_GROUPS(ValidJunctionObjectSubnetworkControllers)
    MORVATH_TIER_ASSET_GROUPS(ValidEdgeObjects)
    MORVATH_TIER_ASSET_GROUPS(AggregatedLinesForSubnetLine)
#undef MORVATH_TIER_ASSET_GROUPS

    const TraceConfiguration& get_TraceConfiguration() const { return traceConfiguration_; }
    void put_TraceConfiguration(TraceConfiguration configuration) {
      // Replaces the configuration whole; the barrier, function, filter and propagator lists of
      // the old one are not merged in.
      traceConfiguration_ = std::move(configuration);
    }

   private:
    ManageSubnetworkOptions manageSubnetwork_;
    // These maps are declared by hand under the names that the macro above expects, with a
    // trailing underscore. A new role needs both a macro line and a map here.
    AssetGroupMap ValidDevices_;
    AssetGroupMap ValidSubnetworkControllers_;
    AssetGroupMap ValidLines_;
    AssetGroupMap ValidJunctions_;
    AssetGroupMap ValidJunctionObjects_;
    AssetGroupMap ValidJunctionObjectSubnetworkControllers_;
    AssetGroupMap ValidEdgeObjects_;
    AssetGroupMap AggregatedLinesForSubnetLine_;
    TraceConfiguration traceConfiguration_;
  };

  class DomainNetwork {
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsStructureNetwork, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(int32_t, ReleaseNumber, 0)
    MORVATH_NETWORK_TEXT(AliasName)
    MORVATH_NETWORK_TEXT(SubnetworkTableName)
    MORVATH_NETWORK_TEXT(SubnetworkLabelFieldName)
    MORVATH_NETWORK_FIELD(qeltTierDefinition, TierDefinition, qeltTDNone)
    MORVATH_NETWORK_TEXT(SubnetworkControllerType)
    MORVATH_NETWORK_LIST(TierGroup, TierGroups, TierGroup)

   public:
    using Tiers = KeyedCollection<Tier>;

    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    const Tiers& get_Tiers() const { return tiers_; }
    // The tier must be complete by now, since get_Tier gives constant access only. Tiers are
    // unique within one domain network: two networks may each have a tier 1, so a tier ID means
    // something only together with its network.
    void put_Tier(Tier tier) { tiers_.Insert(std::move(tier)); }
    void resetTiers(uint64_t count) { tiers_.Reset(count); }
    /// `c_NULL_TIER` on a miss.
    const Tier& get_Tier(int32_t id) const;
    const Tier& get_Tier(const char16_t* name) const;
    bool operator==(const DomainNetwork& other) const {
      return ID_ == other.ID_ && Name_ == other.Name_;
    }

   private:
    Tiers tiers_;
  };

  class Terminal {
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsUpstreamTerminal, VARIANT_FALSE)

   public:
    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    bool operator==(const Terminal& other) const {
      return ID_ == other.ID_ && Name_ == other.Name_;
    }
  };

  // Kept in a list and not in a keyed collection, so paths with equal IDs or names all stay, in
  // the order they were put. The ID starts at 0 here, not at -1.
  class ValidConfigurationPath {
    MORVATH_NETWORK_FIELD(int32_t, ID, 0)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_TEXT(Description)

   public:
    /// Pairs of terminal IDs, first and second as the data element gives them.
    using TerminalPaths = std::vector<std::pair<int32_t, int32_t>>;
    const TerminalPaths& get_TerminalPaths() const { return terminalPaths_; }
    // Replaces the whole list, unlike the put_ methods of the list macro, which append one item.
    void put_TerminalPaths(TerminalPaths paths) { terminalPaths_ = std::move(paths); }
    void resetTerminalPaths(uint64_t count) {
      terminalPaths_.clear();
      terminalPaths_.reserve(count);
    }

   private:
    TerminalPaths terminalPaths_;
  };

  class TerminalConfiguration {
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_FIELD(qeltUtilityNetworkTraversabilityModel, TraversabilityModel,
                          qeltUNTMDirectional)
    MORVATH_NETWORK_LIST(ValidConfigurationPath, ValidConfigurationPaths, ValidConfigurationPath)

   public:
    using Terminals = KeyedCollection<Terminal>;

    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    const Terminals& get_Terminals() const { return terminals_; }
    void put_Terminal(Terminal terminal) { terminals_.Insert(std::move(terminal)); }
    void resetTerminals(uint64_t count) { terminals_.Reset(count); }
    /// `c_NULL_TERMINAL` on a miss.
    const Terminal& get_Terminal(int32_t id) const;
    const Terminal& get_Terminal(const char16_t* name) const;
    // Terminals, paths and the traversability model are not compared.
    bool operator==(const TerminalConfiguration& other) const {
      return ID_ == other.ID_ && Name_ == other.Name_;
    }

   private:
    Terminals terminals_;
  };

  using DomainNetworks = KeyedCollection<DomainNetwork>;
  using NetworkSources = KeyedCollection<NetworkSource>;
  using TerminalConfigurations = KeyedCollection<TerminalConfiguration>;
  /// Keyed by name only.
  using Categories = KeyedCollection<Category, false>;

  UtilityNetworkDefinition() = default;
  explicit UtilityNetworkDefinition(IDEDataset* dataset) { Initialize(dataset); }

  /// Fills the definition from the data element; null does nothing, and nothing is reported.
  void Initialize(IDEDataset* dataset);

  MORVATH_NETWORK_TEXT(ServiceTerritoryFeatureClassName)
  MORVATH_NETWORK_FIELD(int32_t, ServiceTerritoryFeatureLayerID, -1)

 public:
  const DomainNetworks& get_DomainNetworks() const { return domainNetworks_; }
  void put_DomainNetwork(DomainNetwork network) { domainNetworks_.Insert(std::move(network)); }
  void resetDomainNetworks(uint64_t count) { domainNetworks_.Reset(count); }
  const DomainNetwork& get_DomainNetwork(int32_t id) const;
  const DomainNetwork& get_DomainNetwork(const char16_t* name) const;

  const NetworkSources& get_NetworkSources() const { return networkSources_; }
  // A source brings its groups and their types along, so pass it with std::move when it is no
  // longer needed; otherwise that whole subtree is copied.
  void put_NetworkSource(NetworkSource source) { networkSources_.Insert(std::move(source)); }
  void resetNetworkSources(uint64_t count) { networkSources_.Reset(count); }
  const NetworkSource& get_NetworkSource(int32_t id) const;
  const NetworkSource& get_NetworkSource(const char16_t* name) const;

  const TerminalConfigurations& get_TerminalConfigurations() const {
    return terminalConfigurations_;
  }
  void put_TerminalConfiguration(TerminalConfiguration configuration) {
    terminalConfigurations_.Insert(std::move(configuration));
  }
  void resetTerminalConfigurations(uint64_t count) { terminalConfigurations_.Reset(count); }
  const TerminalConfiguration& get_TerminalConfiguration(int32_t id) const;
  const TerminalConfiguration& get_TerminalConfiguration(const char16_t* name) const;

  const Categories& get_Categories() const { return categories_; }
  void put_Category(Category category) { categories_.Insert(std::move(category)); }
  void resetCategories(uint64_t count) { categories_.Reset(count); }
  const Category& get_Category(const char16_t* name) const;

 private:
  void InitializeNetworkSources(IDEUtilityNetwork* network);
  void InitializeDomainNetworks(IDEUtilityNetwork* network);
  void InitializeTerminalConfigurations(IDEUtilityNetwork* network);
  void InitializeCategories(IDEUtilityNetwork* network);

  // Copying a definition copies these collections with all that is nested in them, and each copy
  // rebuilds its indexes to point at its own records. References taken from the original still
  // point into the original.
  DomainNetworks domainNetworks_;
  NetworkSources networkSources_;
  TerminalConfigurations terminalConfigurations_;
  // With kByID false the ID index is never filled, so FindByID on this collection misses for every
  // ID.
  Categories categories_;
};

// Default-built records without children. c_NULL_CATEGORY has no ID to test, so a missed category
// shows by its empty name or by its address.
extern const UtilityNetworkDefinition::DomainNetwork c_NULL_DOMAIN_NETWORK;
extern const UtilityNetworkDefinition::NetworkSource c_NULL_UTILITY_NETWORK_SOURCE;
extern const UtilityNetworkDefinition::TerminalConfiguration c_NULL_TERMINAL_CONFIGURATION;
extern const UtilityNetworkDefinition::Category c_NULL_CATEGORY;
extern const UtilityNetworkDefinition::Tier c_NULL_TIER;
extern const UtilityNetworkDefinition::AssetGroup c_NULL_ASSET_GROUP;
extern const UtilityNetworkDefinition::AssetType c_NULL_ASSET_TYPE;
extern const UtilityNetworkDefinition::Terminal c_NULL_TERMINAL;

}  // namespace morvath
