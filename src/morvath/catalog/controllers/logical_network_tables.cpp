/*
 * Builds the names of a logical network's private tables and reads the ids of its weights. The
 * topology names follow from the network's id alone, while the names per weight first need
 * GetNetWeights, which asks the catalog or the c_tnNetWeights table, depending on the workspace's
 * schema. The simple layout needs no lookup at all.
 */
#include "morvath/catalog/controllers/logical_network_tables.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

// GetLogicalNetworkTableNames appends one name for each suffix in this order, so network 7 gives
// N_7_Props first and N_7_Desc last.
constexpr TextView kTableSuffixes[] = {u"Props",  u"JTopo2", u"JTopo",   u"JStatus", u"JDesc",
                                       u"FloDir", u"ETopo",  u"EStatus", u"EDesc",   u"Desc"};

HRESULT GetWeightsFromCatalog(IWorkspace* workspace, int32_t networkId,
                              std::vector<int32_t>& weightIds) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  CatalogItems networks;
  RETURN_IF_FAILED(search->GetItemsByType(kGeometricNetworkItemType, &networks));

  for (const ICatalogItemPtr& item : networks) {
    IDELogicalNetworkPtr network;
    // A definition that cannot be read ends the whole search with its error, even when it belongs
    // to another network.
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &network));
    if (ValueOf(network, &IDELogicalNetwork::get_LogicalNetworkID, -1) != networkId) continue;

    const IArrayPtr weights = ObjectOf(IDENetworkRulesPtr(network), &IDENetworkRules::get_Weights);
    // The first network with the id ends the search, so later items are not read.
    return ForEachElement<INetWeight>(weights, [&](INetWeight* weight) {
      weightIds.push_back(ValueOf(weight, &INetWeight::get_WeightID));
    });
  }
  return S_OK;
}

}  // namespace

HRESULT GetNetWeights(IWorkspace* workspace, int32_t networkId, std::vector<int32_t>& weightIds) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return GetWeightsFromCatalog(workspace, networkId, weightIds);
  }
  return SystemTable(workspace, c_tnNetWeights)
      .Select({{c_fnNetWeightsWeightID}, SqlEquals(c_fnNetWeightsNetworkID, networkId)},
              [&](const SystemRow& row) { weightIds.push_back(row.Int(c_fnNetWeightsWeightID)); });
}

HRESULT GetLogicalNetworkTableNames(IWorkspace*, int32_t networkId, StringArray& names,
                                    bool simple) {
  if (simple) {
    names.push_back(Format(u"N_%ld_Topology", networkId));
    return S_OK;
  }
  for (const TextView suffix : kTableSuffixes) {
    names.push_back(Format(u"N_%ld_%s", networkId, suffix));
  }
  return S_OK;
}

HRESULT GetNetWeightTableNames(IWorkspace* workspace, int32_t networkId, StringArray& names,
                               bool simple) {
  if (simple) {
    names.push_back(Format(u"N_%ld_EdgeWeight", networkId));
    names.push_back(Format(u"N_%ld_JunctionWeight", networkId));
    return S_OK;
  }
  std::vector<int32_t> weightIds;
  // The ids are complete before the first name is added, so a failure here leaves `names` as it
  // was.
  RETURN_IF_FAILED(GetNetWeights(workspace, networkId, weightIds));
  // Goes from the last weight read to the first: ids 1 and 2 of network 7 give N_7_J2, N_7_E2,
  // N_7_J1 and N_7_E1.
  for (auto id = weightIds.rbegin(); id != weightIds.rend(); ++id) {
    names.push_back(Format(u"N_%ld_J%ld", networkId, *id));
    names.push_back(Format(u"N_%ld_E%ld", networkId, *id));
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
