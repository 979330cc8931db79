// Filling a utility network's definition from its data element. The sources come first, since the
// tiers name the asset groups and asset types they accept by code and take the names from them.

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/property_set.h"
#include "morvath/networks/definitions/element_reading.h"
#include "morvath/networks/definitions/utility_network_definition.h"

namespace morvath {

using namespace NetworkElementReading;

namespace {

using Definition = UtilityNetworkDefinition;

/// The sources of these types carry no asset groups.
bool HasNoAssetGroups(int32_t sourceType) {
  // SourceFrom passes in the raw code it read from the element, so the test is on plain numbers,
  // not on the enum value it stores.
  return sourceType == 1 || sourceType == 7 || sourceType == 8;
}

/// Some tier properties exist only from these schema generations on.
constexpr int32_t kEditModesGeneration = 4;
// Both limits are inclusive. At generation 3 a tier gets neither set of properties, at 4 it gets
// the edit modes and the additional asset group lists, and at 5 the manage-subnetwork options as
// well.
constexpr int32_t kManageSubnetworkGeneration = 5;

// Copies one asset type property by property. The last argument of ValueOf, where given, is the
// value to fall back on, so a type whose code can't be read gets ID -1 instead of a 0 that could
// be taken for a code.
Definition::AssetType AssetTypeFrom(IAssetType* element) {
  using T = IAssetType;
  Definition::AssetType type;
  type.put_CreationTime(VariantOf(element, &T::get_CreationTime));
  type.put_ID(ValueOf(element, &T::get_Code, -1));
  type.put_Name(TextOf(element, &T::get_Name));
  type.put_ContainerViewScale(ValueOf(element, &T::get_ContainerViewScale));
  type.put_AssociationDeleteType(
      ValueOf(element, &T::get_AssociationDeleteType, qeltADTRestricted));
  type.put_AssociationRoleType(ValueOf(element, &T::get_AssociationRoleType, qeltARTNone));
  type.put_IsTerminalConfigurationSupported(
      BoolOf(element, &T::get_IsTerminalConfigurationSupported));
  // The terminal configuration is kept as an ID and not looked up here, which is why asset types
  // can be loaded before the terminal configurations.
  type.put_TerminalConfigurationID(ValueOf(element, &T::get_TerminalConfigurationID));
  type.put_IsLinearConnectivityPolicySupported(
      BoolOf(element, &T::get_IsLinearConnectivityPolicySupported));
  type.put_NetworkEdgeConnectivityPolicy(
      ValueOf(element, &T::get_ConnectivityPolicy, qeltNECPEndVertex));
  // The names are gathered first because resetCategories needs their count before the first
  // put_Category.
  const std::vector<String> categories = TextsOf(ObjectOf(element, &T::get_CategoryNames));
  type.resetCategories(categories.size());
  for (const String& category : categories) type.put_Category(category);
  type.put_SplitContent(BoolOf(element, &T::get_SplitContent));
  return type;
}

// Builds the group completely, with its asset types nested inside, before SourceFrom hands it to
// the source. The count goes to the reset first and the parts follow, a pattern the other loaders
// share.
Definition::AssetGroup AssetGroupFrom(IAssetGroup* element) {
  Definition::AssetGroup group;
  group.put_CreationTime(VariantOf(element, &IAssetGroup::get_CreationTime));
  group.put_ID(ValueOf(element, &IAssetGroup::get_Code, -1));
  group.put_Name(TextOf(element, &IAssetGroup::get_Name));
  const IArrayPtr types = ObjectOf(element, &IAssetGroup::get_AssetTypes);
  group.resetAssetTypes(CountOf(types));
  ForEachPart(types,
              [&](IUnknown* part) { group.put_AssetType(AssetTypeFrom(IAssetTypePtr(part))); });
  return group;
}

// Reads one object through three of its interfaces: the general source, its definition with the
// geometry type, and the utility network part with the layer and asset groups.
Definition::NetworkSource SourceFrom(IUnknown* element) {
  const INetworkSourcePtr view(element);
  const INetworkSourceDefinitionPtr definition(element);
  const IUtilityNetworkSourcePtr utility(element);
  Definition::NetworkSource source;
  source.put_ID(ValueOf(view, &INetworkSource::get_ID, -1));
  source.put_Name(TextOf(view, &INetworkSource::get_Name));
  source.put_ClassID(ValueOf(view, &INetworkSource::get_ObjectClassID, -1));
  const int32_t type = ValueOf(view, &INetworkSource::get_SourceType);
  // The cast doesn't check the number, so a code the enum doesn't list is kept as it was read.
  source.put_Type(static_cast<qeltNetworkSourceType>(type));
  source.put_GeometryType(static_cast<qeltGeometryType>(
      ValueOf(definition, &INetworkSourceDefinition::get_GeometryType)));
  // An element without this interface leaves the layer ID as NetworkSource set it up, while one
  // that has the interface but gives no ID gets -1.
  if (utility) source.put_LayerID(ValueOf(utility, &IUtilityNetworkSource::get_LayerID, -1));
  // For a type such as 7, loading ends here with the IDs, name, type, geometry type and layer
  // filled in. The asset type field name, usage type, supported properties and asset groups stay
  // as NetworkSource constructed them.
  if (HasNoAssetGroups(type)) return source;

  using U = IUtilityNetworkSource;
  source.put_AssetTypeFieldName(TextOf(utility, &U::get_AssetTypeFieldName));
  source.put_UsageType(ValueOf(utility, &U::get_UsageType, qeltUNFCUTUnknown));
  source.put_SupportedProperties(ValueOf(utility, &U::get_SupportedProperties));
  const IArrayPtr groups = ObjectOf(utility, &U::get_AssetGroups);
  source.resetAssetGroups(CountOf(groups));
  ForEachPart(groups,
              [&](IUnknown* part) { source.put_AssetGroup(AssetGroupFrom(IAssetGroupPtr(part))); });
  return source;
}

/// One of a tier's lists of asset groups, with the usage type of the sources that supply them.
struct TierList {
  TierAssetGroupList list;
  qeltUtilityNetworkFeatureClassUsageType usageType;
  // A tier of a lower schema generation skips the row; 0 admits any generation from zero up.
  int32_t fromGeneration;
  // Member pointers let one loop in InitializeDomainNetworks fill all the lists. Each row must
  // pair the reset and the put of the same list, since the compiler accepts any two members with
  // these signatures.
  void (Definition::Tier::*reset)(uint64_t);
  void (Definition::Tier::*put)(Definition::AssetGroup);
};

// One row for each list. Below generation 4 the four rows with kEditModesGeneration are skipped,
// which leaves devices, subnetwork controllers, lines and aggregated lines. Device controllers
// share the device usage type, so they take their names from the same source as the valid devices.
constexpr TierList kTierLists[] = {
    {TierAssetGroupList::kValidDevices, qeltUNFCUTDevice, 0, &Definition::Tier::resetValidDevices,
     &Definition::Tier::put_ValidDevices},
    {TierAssetGroupList::kValidSubnetworkControllers, qeltUNFCUTDevice, 0,
     &Definition::Tier::resetValidSubnetworkControllers,
     &Definition::Tier::put_ValidSubnetworkControllers},
    {TierAssetGroupList::kValidLines, qeltUNFCUTLine, 0, &Definition::Tier::resetValidLines,
     &Definition::Tier::put_ValidLines},
    {TierAssetGroupList::kValidJunctions, qeltUNFCUTJunction, kEditModesGeneration,
     &Definition::Tier::resetValidJunctions, &Definition::Tier::put_ValidJunctions},
    {TierAssetGroupList::kValidJunctionObjects, qeltUNFCUTJunctionObject, kEditModesGeneration,
     &Definition::Tier::resetValidJunctionObjects, &Definition::Tier::put_ValidJunctionObjects},
    {TierAssetGroupList::kValidJunctionObjectSubnetworkControllers, qeltUNFCUTJunctionObject,
     kEditModesGeneration, &Definition::Tier::resetValidJunctionObjectSubnetworkControllers,
     &Definition::Tier::put_ValidJunctionObjectSubnetworkControllers},
    {TierAssetGroupList::kValidEdgeObjects, qeltUNFCUTEdgeObject, kEditModesGeneration,
     &Definition::Tier::resetValidEdgeObjects, &Definition::Tier::put_ValidEdgeObjects},
    {TierAssetGroupList::kAggregatedLinesForSubnetLine, qeltUNFCUTSubnetLine, 0,
     &Definition::Tier::resetAggregatedLinesForSubnetLine,
     &Definition::Tier::put_AggregatedLinesForSubnetLine},
};

/// The ID of the first of the domain network's sources with the usage type; -1 for none.
int32_t FirstSourceOfUsage(IArray* sources, qeltUtilityNetworkFeatureClassUsageType usageType) {
  // Doubles as the "not found yet" mark. With lines in source 4 and devices in sources 5 and 6, a
  // search for devices gives 5.
  int32_t id = -1;
  ForEachPart(sources, [&](IUnknown* part) {
    // The callback returns nothing and so can't end the loop; later parts are passed over here
    // instead, which keeps the first match.
    if (id != -1) return;
    const IUtilityNetworkSourcePtr utility(part);
    if (ValueOf(utility, &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown) == usageType) {
      id = ValueOf(INetworkSourcePtr(part), &INetworkSource::get_ID, -1);
    }
  });
  return id;
}

/// A group of a tier's list, with its name and its types' names from the loaded source.
Definition::AssetGroup NamedTierGroup(ITierAssetGroup* element,
                                      const Definition::NetworkSource& source) {
  // The code is both the ID of the tier's group and the key into the loaded source, so the source
  // must already hold its asset groups.
  const int32_t code = ValueOf(element, &ITierAssetGroup::get_AssetGroupCode, -1);
  const Definition::AssetGroup& known = source.get_AssetGroup(code);
  Definition::AssetGroup group;
  group.put_ID(code);
  group.put_Name(known.get_Name());
  const int32_t count = ValueOf(element, &ITierAssetGroup::get_AssetTypeCount);
  group.resetAssetTypes(count);
  for (int32_t index = 0; index < count; ++index) {
    int32_t typeCode = -1;
    // A type whose code can't be read is left out, so the group may end up with fewer types than
    // the count given to resetAssetTypes.
    if (FAILED(element->get_AssetTypeCode(index, &typeCode))) continue;
    Definition::AssetType type;
    type.put_ID(typeCode);
    // Just the ID and name are set on a tier's types. Their other properties, such as categories
    // and connectivity policy, have to be read from the network source.
    type.put_Name(known.get_AssetType(typeCode).get_Name());
    group.put_AssetType(std::move(type));
  }
  return group;
}

// Turns the property set into options by name. A missing set, or one whose properties can't be
// listed, gives an empty result, and the tier then gets no options.
Definition::Tier::ManageSubnetworkOptions ManageOptionsOf(IPropertySet* options) {
  Definition::Tier::ManageSubnetworkOptions read;
  IStringArrayPtr names;
  IVariantArrayPtr values;
  if (!options || FAILED(options->GetAllProperties(&names, &values))) return read;
  const std::vector<String> keys = TextsOf(names);
  for (int32_t index = 0; index < static_cast<int32_t>(keys.size()); ++index) {
    Variant value;
    if (values && SUCCEEDED(values->get_Element(index, &value))) {
      // Names and values are matched by index. A value that isn't a Boolean counts as false, so
      // the text "true" reads as false, while a value that can't be fetched leaves its name out
      // altogether.
      read[keys[index]] = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
    }
  }
  return read;
}

}  // namespace

// Fills the whole definition from one data element, the base class's share first. A null dataset
// returns before anything is changed.
void UtilityNetworkDefinition::Initialize(IDEDataset* dataset) {
  if (!dataset) return;
  BaseNetworkDefinition::Initialize(dataset);
  // The network and the service territory are two interfaces of the same dataset object, not
  // separate elements.
  const IDEUtilityNetworkPtr network(dataset);
  const IDEServiceTerritoryPtr territory(dataset);
  put_ServiceTerritoryFeatureClassName(
      TextOf(territory, &IDEServiceTerritory::get_ServiceTerritoryFeatureClassName));
  put_ServiceTerritoryFeatureLayerID(
      ValueOf(territory, &IDEServiceTerritory::get_ServiceTerritoryFeatureLayerID, -1));
  // Must stay ahead of InitializeDomainNetworks, which looks sources up with get_NetworkSource.
  // The last two steps read just from the network element and use nothing loaded by the others.
  InitializeNetworkSources(network);
  InitializeDomainNetworks(network);
  InitializeTerminalConfigurations(network);
  InitializeCategories(network);
}

void UtilityNetworkDefinition::InitializeNetworkSources(IDEUtilityNetwork* network) {
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_Sources);
  resetNetworkSources(CountOf(sources));
  ForEachPart(sources, [&](IUnknown* element) { put_NetworkSource(SourceFrom(element)); });
}

void UtilityNetworkDefinition::InitializeDomainNetworks(IDEUtilityNetwork* network) {
  // Read once and used for all tiers; the tierFrom lambda captures it by reference and is called
  // only within this method.
  const int32_t generation = get_SchemaGeneration();
  // Takes the sources of the tier's own domain network, so that a tier in one domain doesn't get
  // its names from the devices or lines of another.
  const auto tierFrom = [&](ITier* element, IArray* domainSources) {
    using T = ITier;
    Tier tier;
    tier.put_CreationTime(VariantOf(element, &T::get_CreationTime));
    tier.put_ID(ValueOf(element, &T::get_ID, -1));
    tier.put_Name(TextOf(element, &T::get_Name));
    tier.put_Rank(ValueOf(element, &T::get_Rank));
    tier.put_TopologyType(ValueOf(element, &T::get_TopologyType, qeltTTTRadial));
    tier.put_SupportDisjointSubnetwork(BoolOf(element, &T::get_SupportDisjointSubnetwork));
    tier.put_SubnetworkFieldName(TextOf(element, &T::get_SubnetworkFieldName));
    tier.put_TierGroupName(TextOf(element, &T::get_TierGroupName));
    // In older generations these four properties aren't requested from the element and keep the
    // values a new Tier has.
    if (generation >= kEditModesGeneration) {
      tier.put_UpdateSubnetworkEditModeForDefaultVersion(ValueOf(
          element, &T::get_UpdateSubnetworkEditModeForDefaultVersion, qeltUSEMWithoutEventing));
      tier.put_UpdateSubnetworkEditModeForNamedVersion(ValueOf(
          element, &T::get_UpdateSubnetworkEditModeForNamedVersion, qeltUSEMWithoutEventing));
      // Structures and containers fall back to true here, unlike the other flags of the tier,
      // which are read without a stated fallback.
      tier.put_UpdateSubnetworkOnStructures(
          BoolOf(element, &T::get_UpdateSubnetworkOnStructures, VARIANT_TRUE));
      tier.put_UpdateSubnetworkOnContainers(
          BoolOf(element, &T::get_UpdateSubnetworkOnContainers, VARIANT_TRUE));
    }
    if (generation >= kManageSubnetworkGeneration) {
      for (auto& [name, value] : ManageOptionsOf(ObjectOf(element, &T::get_ManageSubnetwork))) {
        tier.put_ManageSubnetwork(name, value);
      }
    }
    for (const TierList& each : kTierLists) {
      if (generation < each.fromGeneration) continue;
      IArrayPtr list;
      // The list is fetched and reset before the source is looked up, so a list with no matching
      // source is still reset but receives no groups.
      if (element) element->get_AssetGroupList(each.list, &list);
      (tier.*each.reset)(CountOf(list));
      // The domain's element supplies usage type and ID; the asset group names then come from the
      // definition's own source with that ID. If the search gives 5, every group in this list is
      // looked up in source 5.
      const int32_t sourceId = FirstSourceOfUsage(domainSources, each.usageType);
      if (sourceId == -1) continue;
      const NetworkSource& source = get_NetworkSource(sourceId);
      ForEachPart(list, [&](IUnknown* part) {
        (tier.*each.put)(NamedTierGroup(ITierAssetGroupPtr(part), source));
      });
    }
    const std::vector<String> templates = TextsOf(ObjectOf(element, &T::get_DiagramTemplateNames));
    tier.resetDiagramTemplates(templates.size());
    for (const String& name : templates) tier.put_DiagramTemplate(name);
    // The trace configuration has its own reader, so changes to how it is parsed don't belong in
    // this lambda.
    tier.put_TraceConfiguration(
        TraceConfiguration::FromElement(ObjectOf(element, &T::get_TraceConfiguration)));
    return tier;
  };

  const IArrayPtr domainNetworks = ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks);
  resetDomainNetworks(CountOf(domainNetworks));
  ForEachPart(domainNetworks, [&](IUnknown* part) {
    using D = IDomainNetwork;
    const IDomainNetworkPtr element(part);
    DomainNetwork domain;
    domain.put_CreationTime(VariantOf(element, &D::get_CreationTime));
    domain.put_ID(ValueOf(element, &D::get_ID, -1));
    domain.put_Name(TextOf(element, &D::get_Name));
    domain.put_IsStructureNetwork(BoolOf(element, &D::get_IsStructureNetwork));
    domain.put_ReleaseNumber(ValueOf(element, &D::get_ReleaseNumber));
    domain.put_AliasName(TextOf(element, &D::get_AliasName));
    domain.put_SubnetworkTableName(TextOf(element, &D::get_SubnetworkTableName));
    domain.put_SubnetworkLabelFieldName(TextOf(element, &D::get_SubnetworkLabelFieldName));
    domain.put_TierDefinition(ValueOf(element, &D::get_TierDefinition, qeltTDNone));
    domain.put_SubnetworkControllerType(TextOf(element, &D::get_SubnetworkControllerType));

    // Tier groups carry a name but no ID. A tier points to its group by that name through
    // put_TierGroupName, so both must keep the text as read.
    const IArrayPtr groups = ObjectOf(element, &D::get_TierGroups);
    domain.resetTierGroups(CountOf(groups));
    ForEachPart(groups, [&](IUnknown* group) {
      const INetworkNamedItemPtr view(group);
      TierGroup tierGroup;
      tierGroup.put_CreationTime(VariantOf(view, &INetworkNamedItem::get_CreationTime));
      tierGroup.put_Name(TextOf(view, &INetworkNamedItem::get_Name));
      domain.put_TierGroup(std::move(tierGroup));
    });

    // Fetched once for the domain network and shared by its tiers, each of which searches it once
    // per list that its generation allows.
    const IArrayPtr domainSources = ObjectOf(element, &D::get_Sources);
    const IArrayPtr tiers = ObjectOf(element, &D::get_Tiers);
    domain.resetTiers(CountOf(tiers));
    ForEachPart(tiers,
                [&](IUnknown* tier) { domain.put_Tier(tierFrom(ITierPtr(tier), domainSources)); });
    // The domain is moved away, so its tier groups and tiers must be in place before this call.
    put_DomainNetwork(std::move(domain));
  });
}

// Loads each configuration with its terminals and the paths allowed between them. Terminals are
// fetched by index, while the paths come as an array.
void UtilityNetworkDefinition::InitializeTerminalConfigurations(IDEUtilityNetwork* network) {
  const IArrayPtr configurations =
      ObjectOf(network, &IDEUtilityNetwork::get_TerminalConfigurations);
  resetTerminalConfigurations(CountOf(configurations));
  ForEachPart(configurations, [&](IUnknown* part) {
    using C = ITerminalConfiguration;
    const ITerminalConfigurationPtr element(part);
    TerminalConfiguration configuration;
    configuration.put_CreationTime(VariantOf(element, &C::get_CreationTime));
    configuration.put_ID(ValueOf(element, &C::get_ID, -1));
    configuration.put_Name(TextOf(element, &C::get_Name));
    configuration.put_TraversabilityModel(
        ValueOf(element, &C::get_TraversabilityModel, qeltUNTMDirectional));

    const int32_t count = ValueOf(element, &C::get_TerminalCount);
    configuration.resetTerminals(count);
    for (int32_t index = 0; index < count; ++index) {
      ITerminalPtr view;
      // Skips both a failed call and a successful one that returns no terminal, so the count given
      // to resetTerminals is an upper limit.
      if (FAILED(element->get_Terminal(index, &view)) || !view) continue;
      Terminal terminal;
      terminal.put_ID(ValueOf(view, &ITerminal::get_ID, -1));
      terminal.put_Name(TextOf(view, &ITerminal::get_Name));
      terminal.put_IsUpstreamTerminal(BoolOf(view, &ITerminal::get_IsUpstreamTerminal));
      configuration.put_Terminal(std::move(terminal));
    }

    const IArrayPtr paths = ObjectOf(element, &C::get_ValidConfigurationPaths);
    configuration.resetValidConfigurationPaths(CountOf(paths));
    ForEachPart(paths, [&](IUnknown* pathPart) {
      using P = IValidConfigurationPath;
      const IValidConfigurationPathPtr view(pathPart);
      ValidConfigurationPath path;
      path.put_ID(ValueOf(view, &P::get_ID));
      path.put_Name(TextOf(view, &P::get_Name));
      // An empty description is not put, which leaves the path's description as a new
      // ValidConfigurationPath has it.
      if (const String description = TextOf(view, &P::get_Description); !description.empty()) {
        path.put_Description(description);
      }
      ValidConfigurationPath::TerminalPaths pairs;
      // Each path is a list of from and to terminal IDs. The count only sizes the vector: if it is
      // 3 and the second pair can't be read, two pairs remain, in their original order.
      const int32_t pairCount = ValueOf(view, &P::get_TerminalPathCount);
      pairs.reserve(pairCount);
      for (int32_t index = 0; index < pairCount; ++index) {
        int32_t from = -1;
        int32_t to = -1;
        if (SUCCEEDED(view->get_TerminalPath(index, &from, &to))) pairs.emplace_back(from, to);
      }
      path.put_TerminalPaths(std::move(pairs));
      configuration.put_ValidConfigurationPath(std::move(path));
    });
    put_TerminalConfiguration(std::move(configuration));
  });
}

// Categories have no ID here; asset types refer to theirs by name, as read in AssetTypeFrom.
void UtilityNetworkDefinition::InitializeCategories(IDEUtilityNetwork* network) {
  const IArrayPtr categories = ObjectOf(network, &IDEUtilityNetwork::get_Categories);
  resetCategories(CountOf(categories));
  ForEachPart(categories, [&](IUnknown* part) {
    const INetworkNamedItemPtr view(part);
    Category category;
    category.put_CreationTime(VariantOf(view, &INetworkNamedItem::get_CreationTime));
    category.put_Name(TextOf(view, &INetworkNamedItem::get_Name));
    put_Category(std::move(category));
  });
}

}  // namespace morvath
