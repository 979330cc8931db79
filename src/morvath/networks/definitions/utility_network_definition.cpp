/*
 * Turns the lookups of a utility network definition, which find a pointer or null, into references
 * to a record. They share one path: the keyed collection searches by ID or by lowered name, and
 * OrEmpty replaces a null with the static empty record of that kind. An empty record's own
 * collections are empty too, so a miss carries on down a chain of lookups without a null check.
 */
#include "morvath/networks/definitions/utility_network_definition.h"

namespace morvath {

// The header's extern declarations give these constants external linkage, so every user refers to
// the same object and can recognise a miss by its address as well as by its content.
const UtilityNetworkDefinition::DomainNetwork c_NULL_DOMAIN_NETWORK;
const UtilityNetworkDefinition::NetworkSource c_NULL_UTILITY_NETWORK_SOURCE;
const UtilityNetworkDefinition::TerminalConfiguration c_NULL_TERMINAL_CONFIGURATION;
const UtilityNetworkDefinition::Category c_NULL_CATEGORY;
const UtilityNetworkDefinition::Tier c_NULL_TIER;
const UtilityNetworkDefinition::AssetGroup c_NULL_ASSET_GROUP;
const UtilityNetworkDefinition::AssetType c_NULL_ASSET_TYPE;
const UtilityNetworkDefinition::Terminal c_NULL_TERMINAL;

namespace {

// Passes references on without copying, so the empty record has to be a static object: a temporary
// would be gone before the caller reads the result.
template <class Record>
const Record& OrEmpty(const Record* found, const Record& empty) {
  return found ? *found : empty;
}

}  // namespace

using Definition = UtilityNetworkDefinition;

// The code is matched against the asset type's ID. With no source 99,
// get_NetworkSource(99).get_AssetGroup(1).get_AssetType(2) passes through the empty source and the
// empty group and ends at c_NULL_ASSET_TYPE.
const Definition::AssetType& Definition::AssetGroup::get_AssetType(int32_t code) const {
  return OrEmpty(assetTypes_.FindByID(code), c_NULL_ASSET_TYPE);
}
// The name is lowered before the search, so "PIPE" finds "Pipe", whose get_Name still returns
// "Pipe".
const Definition::AssetType& Definition::AssetGroup::get_AssetType(const char16_t* name) const {
  return OrEmpty(assetTypes_.FindByName(name), c_NULL_ASSET_TYPE);
}

const Definition::AssetGroup& Definition::NetworkSource::get_AssetGroup(int32_t code) const {
  return OrEmpty(assetGroups_.FindByID(code), c_NULL_ASSET_GROUP);
}
const Definition::AssetGroup& Definition::NetworkSource::get_AssetGroup(
    const char16_t* name) const {
  return OrEmpty(assetGroups_.FindByName(name), c_NULL_ASSET_GROUP);
}

const Definition::Tier& Definition::DomainNetwork::get_Tier(int32_t id) const {
  return OrEmpty(tiers_.FindByID(id), c_NULL_TIER);
}
const Definition::Tier& Definition::DomainNetwork::get_Tier(const char16_t* name) const {
  return OrEmpty(tiers_.FindByName(name), c_NULL_TIER);
}

const Definition::Terminal& Definition::TerminalConfiguration::get_Terminal(int32_t id) const {
  return OrEmpty(terminals_.FindByID(id), c_NULL_TERMINAL);
}
const Definition::Terminal& Definition::TerminalConfiguration::get_Terminal(
    const char16_t* name) const {
  return OrEmpty(terminals_.FindByName(name), c_NULL_TERMINAL);
}

const Definition::DomainNetwork& Definition::get_DomainNetwork(int32_t id) const {
  return OrEmpty(domainNetworks_.FindByID(id), c_NULL_DOMAIN_NETWORK);
}
const Definition::DomainNetwork& Definition::get_DomainNetwork(const char16_t* name) const {
  return OrEmpty(domainNetworks_.FindByName(name), c_NULL_DOMAIN_NETWORK);
}

const Definition::NetworkSource& Definition::get_NetworkSource(int32_t id) const {
  return OrEmpty(networkSources_.FindByID(id), c_NULL_UTILITY_NETWORK_SOURCE);
}
const Definition::NetworkSource& Definition::get_NetworkSource(const char16_t* name) const {
  return OrEmpty(networkSources_.FindByName(name), c_NULL_UTILITY_NETWORK_SOURCE);
}

const Definition::TerminalConfiguration& Definition::get_TerminalConfiguration(int32_t id) const {
  return OrEmpty(terminalConfigurations_.FindByID(id), c_NULL_TERMINAL_CONFIGURATION);
}
const Definition::TerminalConfiguration& Definition::get_TerminalConfiguration(
    const char16_t* name) const {
  return OrEmpty(terminalConfigurations_.FindByName(name), c_NULL_TERMINAL_CONFIGURATION);
}

const Definition::Category& Definition::get_Category(const char16_t* name) const {
  return OrEmpty(categories_.FindByName(name), c_NULL_CATEGORY);
}

}  // namespace morvath
