#include "morvath/catalog/per_kind/controllers/topology_records.h"

#include <utility>

#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {
namespace {

/// The number that starts the text between the first and the last underscore; 0 when there is none.
int32_t TopologyIdIn(TextView tableName) {
  const size_t first = tableName.find(u'_');
  const size_t last = tableName.rfind(u'_');
  if (first == last) return 0;
  const int64_t id = LeadingInteger(tableName.substr(first + 1, last - first - 1));
  return std::in_range<int32_t>(id) ? static_cast<int32_t>(id) : 0;
}

}  // namespace

HRESULT GetTopologyID(IWorkspace* workspace, TextView name, int32_t* id,
                      int32_t* featureDatasetId) {
  RETURN_IF_FAILED(Answer(id, -1));
  if (featureDatasetId) *featureDatasetId = -1;
  if (const auto cache =
          SchemaCacheOf<ITopologiesSchemaCacheImpl>(workspace, qeltSystemTableTopologies)) {
    return cache->FindByName(name, id, featureDatasetId) == S_OK ? S_OK : S_FALSE;
  }
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetID(workspace, name, kTopologyItemType, featureDatasetId, id);
  }

  SystemTable topologies(workspace, c_tnTopologies);
  const String where = topologies.HasNameParts(name, NameMatch::kExact, MissingPart::kNull);
  SystemRow row;
  const HRESULT found =
      topologies.SelectFirst({{c_fnTopologiesID, c_fnTopologiesDatasetID}, where}, row);
  if (found != S_OK) return found;
  if (featureDatasetId) *featureDatasetId = row.Int(c_fnTopologiesDatasetID);
  return Answer(id, row.Int(c_fnTopologiesID));
}

HRESULT GetTopologyName(IWorkspace* workspace, TextView tableName, BSTR* topologyName) {
  RETURN_IF_FAILED(ClearOut(topologyName));
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetTopologyNameEx(workspace, tableName, topologyName);
  }

  SystemTable topologies(workspace, c_tnTopologies);
  const int32_t id = TopologyIdIn(topologies.Parse(tableName).table);
  RETURN_IF_FAILED(topologies.Status());
  if (id < 1) return E_FAIL;
  SystemRow row;
  RETURN_IF_FAILED(
      topologies.SelectFirst({topologies.NameColumns(), SqlEquals(c_fnTopologiesID, id)}, row));
  return row.IsRead() ? topologies.QualifiedName(row, topologyName) : E_FAIL;
}

HRESULT AlterTopologyRecord_DatasetID(IWorkspace* workspace, int32_t id, int32_t featureDatasetId) {
  return SystemTable(workspace, c_tnTopologies)
      .Update({{c_fnTopologiesDatasetID, featureDatasetId}}, SqlEquals(c_fnTopologiesID, id));
}

}  // namespace morvath::KivCoreUtil
