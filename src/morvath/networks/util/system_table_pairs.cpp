/*
 * Matches system tables by the part of their name that stays the same when a network's id changes.
 * WordOf cuts off the prefix built from a network's kind and id, and both public functions compare
 * what is left without regard to case. Pairing does so between two networks; the lookup walks
 * feature datasets, then the two network kinds, then their networks, until one claims the name.
 * Failures on the way count as no match and aren't reported.
 */
#include "morvath/networks/util/system_table_pairs.h"
#include "morvath/networks/util/unqualified_name.h"

#include <span>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/system_table_names.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The word after "UN_12_" or "TN_7_"; empty for a name of another form.
String WordOf(const String& name, IDEBaseNetwork* network) {
  const bool isUtility = IDEUtilityNetworkPtr(network) != nullptr;
  // An id that can't be read becomes -1, so the prefix sought is then "UN_-1_" or "TN_-1_".
  const int32_t id = ValueOf(IDEDatasetPtr(network), &IDEDataset::get_DSID, -1);
  const String start = Format(u"%s%d_", isUtility ? u"UN_" : u"TN_", id);
  // The prefix must start the name, so a name still qualified by its owner gives an empty word. So
  // does a bare "UN_12_", as something must follow the prefix.
  if (name.size() <= start.size() || !EqualsNoCase(TextView(name).substr(0, start.size()), start))
    return {};
  return name.substr(start.size());
}

}  // namespace

std::vector<std::pair<String, String>> PairSystemTableNames(IDEBaseNetwork* oldNetwork,
                                                            IDEBaseNetwork* newNetwork) {
  const auto oldNames = GetBaseNetworkSystemTableNames(qeltExportAll, nullptr, oldNetwork, false);
  const auto newNames = GetBaseNetworkSystemTableNames(qeltExportAll, nullptr, newNetwork, false);
  std::vector<std::pair<String, String>> pairs;
  for (const String& oldName : oldNames) {
    const String word = WordOf(oldName, oldNetwork);
    // Names of another form all have the empty word; without this skip, two unrelated ones would
    // pair with each other.
    if (word.empty()) continue;
    for (const String& newName : newNames) {
      if (EqualsNoCase(WordOf(newName, newNetwork), word)) {
        pairs.emplace_back(oldName, newName);
        break;
      }
    }
  }
  return pairs;
}

bool IsSystemTableOfANetwork(IWorkspace* workspace, TextView tableName) {
  if (!workspace) return false;
  // WordOf matches from the first character, so the qualifiers have to go before any comparison.
  const String sought = UnqualifiedName(tableName);
  bool found = false;
  IEnumDatasetNamePtr featureDatasets;
  if (FAILED(workspace->get_DatasetNames(qeltDTFeatureDataset, &featureDatasets))) return false;
  ForEach(featureDatasets, [&](IDatasetName* featureDataset) -> HRESULT {
    IUnknownPtr opened;
    // A feature dataset that can't be opened is passed over, and the search goes on with the next.
    if (const INamePtr name{featureDataset}; !name || FAILED(name->Open(&opened))) return S_OK;
    const IFeatureDatasetExtensionContainerPtr extensions(opened);
    for (const qeltDatasetType type : {qeltDTUtilityNetwork, qeltDTTraceNetwork}) {
      IFeatureDatasetExtensionPtr extension;
      if (!extensions || FAILED(extensions->FindExtension(type, &extension))) {
        SetErrorInfo(0, nullptr);  // a feature dataset without networks of the kind
        continue;
      }
      IEnumDatasetPtr networks;
      if (const IExtensionDatasetContainerPtr container{extension})
        container->get_Datasets(type, &networks);
      ForEach(networks, [&](IDataset* network) {
        const IDEBaseNetworkPtr element(
            ObjectOf(IDatasetImplPtr(network), &IDatasetImpl::get_CatalogDefinition));
        for (const String& name :
             GetBaseNetworkSystemTableNames(qeltExportAll, nullptr, element, true)) {
          if (EqualsNoCase(name, sought)) found = true;
        }
        // A name also counts when its word is in the definitions for this kind of network, even if
        // the network's own list lacks it.
        const std::span<const BNMetadataTable> tables =
            type == qeltDTUtilityNetwork ? std::span<const BNMetadataTable>(c_UNMetadataTables)
                                         : std::span<const BNMetadataTable>(c_TNMetadataTables);
        const String word = WordOf(sought, element);
        for (const BNMetadataTable& table : tables) {
          if (!word.empty() && EqualsNoCase(word, table.name)) found = true;
        }
        // This ends only the loop over networks; the check after it ends the one over feature
        // datasets.
        return found ? kStopLoop : S_OK;
      });
      if (found) return kStopLoop;
    }
    return S_OK;
  });
  return found;
}

}  // namespace morvath::UtilityNetworkUtil
