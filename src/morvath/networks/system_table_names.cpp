#include "morvath/networks/system_table_names.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The trace configurations are named only from these schema generations on.
constexpr int32_t kUtilityTraceConfigurationGeneration = 5;
constexpr int32_t kTraceTraceConfigurationGeneration = 2;

/// The tables of a network diagram, formatted with the network's id.
constexpr TextView kDiagramContentTables[] = {
    u"%d_Diagrams",     u"%d_Aggregations",  u"%d_Relations",       u"%d_Edges",
    u"%d_Junctions",    u"%d_Containers",    u"%d_TmpDiagrams",     u"%d_TmpEdges",
    u"%d_TmpJunctions", u"%d_TmpContainers", u"%d_TmpAggregations", u"%d_TmpRelations",
};
constexpr TextView kDiagramTemplates = u"%d_Templates";

constexpr TextView kUtilityContentWords[] = {u"Subnetworks", u"AttributeOverrides",
                                             u"ConnectivityOverrides"};
constexpr TextView kNetworkIndexWords[] = {
    u"Props",           u"EIDMappings", u"WeightDefs", u"Topology", u"ElementAssociations",
    u"JunctionWeights", u"EdgeWeights"};

bool TakesConfiguration(qeltExportType kind) {
  return kind == qeltExportAll || kind == qeltExportConfiguration;
}
bool TakesContent(qeltExportType kind) {
  return kind == qeltExportAll || kind == qeltExportContent;
}

/// The diagram tables handed out, and those of the second group, by their kind.
constexpr qeltNetworkDiagramTable kDiagramTablesHandedOut[] = {
    qeltNDTDiagrams, qeltNDTAggregations, qeltNDTRelations,
    qeltNDTEdges,    qeltNDTJunctions,    qeltNDTContainers};
constexpr qeltNetworkDiagramTable kBuildingDiagramTables[] = {
    qeltNDTTmpDiagrams, qeltNDTTmpAggregations, qeltNDTTmpRelations,
    qeltNDTTmpEdges,    qeltNDTTmpJunctions,    qeltNDTTmpContainers};

/// Appends the table that `open` gives, or returns its failure.
template <class Open>
HRESULT Append(std::vector<ITablePtr>& tables, Open open) {
  ITablePtr table;
  RETURN_IF_FAILED(open(&table));
  if (!table) return E_UNEXPECTED;
  tables.push_back(table);
  return S_OK;
}

}  // namespace

int32_t GetSchemaGeneration(IDEBaseNetwork* network) {
  return network ? ValueOf(network, &IDEBaseNetwork::get_SchemaGeneration, -1) : -1;
}

std::vector<String> GetBaseNetworkSystemTableNames(qeltExportType kind, IName* name,
                                                   IDEBaseNetwork* network, bool withNetworkIndex) {
  std::vector<String> names;
  bool isUtility = false;
  int32_t id = -1;
  bool hasTraceConfigurations = false;
  if (const int32_t named =
          ValueOf(IBaseNetworkNameIDPtr(name), &IBaseNetworkNameID::get_DatasetID, -1);
      named >= 0) {
    isUtility = IUtilityNetworkNamePtr(name) != nullptr;
    id = named;
    hasTraceConfigurations = true;
  } else if (network) {
    isUtility = IDEUtilityNetworkPtr(network) != nullptr;
    id = ValueOf(IDEDatasetPtr(network), &IDEDataset::get_DSID, -1);
    hasTraceConfigurations =
        GetSchemaGeneration(network) >=
        (isUtility ? kUtilityTraceConfigurationGeneration : kTraceTraceConfigurationGeneration);
  } else {
    return names;
  }
  const TextView prefix = isUtility ? u"UN_" : u"TN_";

  const auto word = [&](TextView text) {
    names.push_back(Format(u"%s%i%s%s", prefix, id, u"_", text));
  };
  const auto diagram = [&](TextView form) { names.push_back(String(prefix) + Format(form, id)); };

  if (TakesContent(kind)) word(u"Associations");
  if (TakesConfiguration(kind) && hasTraceConfigurations) word(u"TraceConfigurations");
  if (TakesConfiguration(kind)) diagram(kDiagramTemplates);
  if (TakesContent(kind)) {
    for (const TextView form : kDiagramContentTables) diagram(form);
  }
  if (isUtility) {
    if (TakesConfiguration(kind)) word(u"Rules");
    if (TakesContent(kind)) {
      for (const TextView text : kUtilityContentWords) word(text);
    }
  }
  if (withNetworkIndex) {
    for (const TextView text : kNetworkIndexWords) word(text);
  }
  return names;
}

HRESULT GetBaseNetworkSystemTables(qeltExportType kind, IBaseNetwork* network,
                                   std::vector<ITablePtr>& tables, bool withBuildingTables) {
  if (!network) return E_INVALIDARG;
  const qeltDatasetType type = ValueOf(IDatasetPtr(network), &IDataset::get_Type, qeltDTAny);
  IDataElementPtr definition;
  if (const IDatasetImplPtr dataset{network}) dataset->get_CatalogDefinition(&definition);
  const int32_t generation = GetSchemaGeneration(IDEBaseNetworkPtr(definition));
  if (type != qeltDTUtilityNetwork && type != qeltDTTraceNetwork) return S_OK;
  const bool isUtility = type == qeltDTUtilityNetwork;

  const IBaseNetworkTablesPtr kept(network);
  if (!kept) return E_NOINTERFACE;
  if (TakesContent(kind)) {
    RETURN_IF_FAILED(Append(tables, [&](ITable** t) { return network->get_AssociationsTable(t); }));
  }
  // A trace network hands its trace configurations out with its content too.
  const bool traceConfigurations =
      isUtility ? TakesConfiguration(kind) && generation >= kUtilityTraceConfigurationGeneration
                : generation >= kTraceTraceConfigurationGeneration;
  if (traceConfigurations) {
    RETURN_IF_FAILED(
        Append(tables, [&](ITable** t) { return kept->get_TraceConfigurationsTable(t); }));
  }
  const auto diagram = [&](qeltNetworkDiagramTable table) {
    return Append(tables, [&](ITable** t) { return kept->get_DiagramTable(table, t); });
  };
  if (TakesConfiguration(kind)) RETURN_IF_FAILED(diagram(qeltNDTTemplates));
  if (TakesContent(kind)) {
    for (const auto table : kDiagramTablesHandedOut) RETURN_IF_FAILED(diagram(table));
    if (withBuildingTables) {
      for (const auto table : kBuildingDiagramTables) RETURN_IF_FAILED(diagram(table));
    }
  }
  if (!isUtility) return S_OK;

  const IUtilityNetworkTablesPtr utility(network);
  if (!utility) return E_NOINTERFACE;
  if (TakesConfiguration(kind)) {
    RETURN_IF_FAILED(Append(tables, [&](ITable** t) { return utility->get_RulesTable(t); }));
  }
  if (TakesContent(kind)) {
    RETURN_IF_FAILED(Append(tables, [&](ITable** t) { return utility->get_SubnetworksTable(t); }));
  }
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
