#pragma once

// Attribute rules of a copied network's tables read its system tables by name, as in
// `FeatureSetByName($datastore, 'UN_3_Subnetworks')`. When the network arrives under a new dataset
// ID, those names follow it.

#include <map>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDEBaseNetwork;
struct IDETable;
struct IEnumNameMapping;
struct ITable;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// Old table name to new, of every pair rewritten; an existing key keeps its value.
using TableNameMap = std::map<String, String>;

/// Rewrites the rules of every table element of the mappings for the network as the target
/// workspace's catalog now holds it.
HRESULT SwizzleAttributeRuleScripts(IWorkspace* workspace, IDEBaseNetwork* oldNetwork,
                                    IEnumNameMapping* mappings, TableNameMap& tableNames);

/// Rewrites the rules of one table element; with the live table also its stored rules, and the
/// old-named tables are dropped unless a network of the workspace keeps them.
HRESULT SwizzleTableNameInAttributeRules(IDEBaseNetwork* oldNetwork, IDEBaseNetwork* newNetwork,
                                         IDETable* table, TableNameMap& tableNames,
                                         ITable* liveTable);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
