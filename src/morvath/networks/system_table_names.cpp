#include "morvath/networks/system_table_names.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/networks/network_elements.h"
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

}  // namespace

int32_t GetSchemaGeneration(IDEBaseNetwork* network) {
  return network ? ValueOf(network, &IDEBaseNetwork::get_SchemaGeneration, -1) : -1;
}

std::vector<String> GetBaseNetworkSystemTableNames(qeltExportType kind, IDEBaseNetwork* network,
                                                   bool withNetworkIndex) {
  std::vector<String> names;
  if (!network) return names;
  const bool isUtility = IDEUtilityNetworkPtr(network) != nullptr;
  const TextView prefix = isUtility ? u"UN_" : u"TN_";
  const int32_t id = ValueOf(IDEDatasetPtr(network), &IDEDataset::get_DSID, -1);
  const int32_t generation = GetSchemaGeneration(network);
  const bool hasTraceConfigurations =
      generation >=
      (isUtility ? kUtilityTraceConfigurationGeneration : kTraceTraceConfigurationGeneration);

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

}  // namespace morvath::UtilityNetworkUtil
