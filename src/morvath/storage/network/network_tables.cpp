// The system tables that a network of the module hands out besides its associations.

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/networks/util/network_data_element.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/network/network_dataset.h"

namespace morvath::network {
namespace {

// Works out the names of a network's system tables and opens them through the workspace. A name
// depends on the network's kind and dataset id. For a diagram table, the enumerator picks a format
// string that is filled with the id and put behind the kind's prefix. An enumerator without a
// format gives an empty name, which get_DiagramTable answers with E_INVALIDARG. Trace
// configurations are opened only if the network's schema generation has that table.
const String* DiagramTableForm(qeltNetworkDiagramTable table) {
  switch (table) {
    case qeltNDTDiagrams:
      return &c_fmtNDgDiagram;
    case qeltNDTTemplates:
      return &c_fmtNDgTemplate;
    case qeltNDTAggregations:
      return &c_fmtNDgAggregation;
    case qeltNDTRelations:
      return &c_fmtNDgRelation;
    case qeltNDTTmpDiagrams:
      return &c_fmtNDgTmpDiagram;
    case qeltNDTTmpAggregations:
      return &c_fmtNDgTmpAggregation;
    case qeltNDTTmpRelations:
      return &c_fmtNDgTmpRelation;
    case qeltNDTEdges:
      return &c_fmtNDgEdge;
    case qeltNDTJunctions:
      return &c_fmtNDgJunction;
    case qeltNDTContainers:
      return &c_fmtNDgContainer;
    case qeltNDTTmpEdges:
      return &c_fmtNDgTmpEdge;
    case qeltNDTTmpJunctions:
      return &c_fmtNDgTmpJunction;
    case qeltNDTTmpContainers:
      return &c_fmtNDgTmpContainer;
  }
  // Reached by a value that is none of the enumerators, such as an integer cast to the enum.
  return nullptr;
}

HRESULT OpenSystemTable(IWorkspace* workspace, TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  return features->OpenTable(name, table);
}

}  // namespace

// An empty result means the table kind is unknown, so callers must test for it before they use the
// name.
String DiagramTableName(const NetworkKind& kind, int32_t datasetId, qeltNetworkDiagramTable table) {
  const String* form = DiagramTableForm(table);
  return form ? String(kind.prefix) + Format(*form, datasetId) : String();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_RulesTable(ITable** table) {
  return OpenSystemTable(workspace_, SystemTableName(kKind, DatasetId(), u"Rules"), table);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_TraceConfigurationsTable(ITable** table) {
  // Cleared here as well as in OpenSystemTable, because the generation check can return before
  // that call is reached.
  RETURN_IF_FAILED(ClearOut(table));
  const BNMetadataTable* kept = FindMetadataTable(kIsUtility, u"TraceConfigurations");
  const int32_t generation =
      ValueOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_SchemaGeneration, -1);
  // Checked before opening, so a network of a generation without this table gets a dataset error
  // that states the reason, not a failed open. If the generation can't be read, -1 is tested in
  // its place.
  if (!kept || !kept->IsInGeneration(generation)) {
    return FdaCoreUtil::ChainError(
        kErrorDatasetNotFound, IBaseNetworkTables::kId,
        u"The network's schema generation keeps no trace configurations.");
  }
  return OpenSystemTable(workspace_, SystemTableName(kKind, DatasetId(), u"TraceConfigurations"),
                         table);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_DiagramTable(qeltNetworkDiagramTable kind, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  // kind is the diagram table asked for, while kKind describes the network itself.
  const String name = DiagramTableName(kKind, DatasetId(), kind);
  if (name.empty()) return E_INVALIDARG;
  return OpenSystemTable(workspace_, name, table);
}

// The template bodies are in this source file, so other files can link only to the instantiations
// listed here. A new member defined here needs its own pair of lines.
template HRESULT NetworkDataset<true>::get_RulesTable(ITable**);
template HRESULT NetworkDataset<false>::get_RulesTable(ITable**);
template HRESULT NetworkDataset<true>::get_TraceConfigurationsTable(ITable**);
template HRESULT NetworkDataset<false>::get_TraceConfigurationsTable(ITable**);
template HRESULT NetworkDataset<true>::get_DiagramTable(qeltNetworkDiagramTable, ITable**);
template HRESULT NetworkDataset<false>::get_DiagramTable(qeltNetworkDiagramTable, ITable**);

}  // namespace morvath::network
