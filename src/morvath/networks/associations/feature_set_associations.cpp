/*
 * Answers which features are tied to a given one in a utility network, by reading the network's
 * association table. GetFeatureSetUtilityNetwork goes from a table to its network and the
 * network's data element, and GetFeatureSetAssociations takes those two as its input. The
 * requested word picks an entry of kKinds, which settles the association types to query and the
 * end at which the feature must stand. Rows are first gathered from one cursor per type, then
 * filtered and turned into result tuples, so a failing read returns before the caller's vector
 * changes.
 */
#include "morvath/networks/associations/feature_set_associations.h"

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/associations/association_table.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkAssociationsUtil {
namespace {

/// Which rows a kind reads, and which end of them it answers with.
struct Kind {
  const char16_t* word;
  std::vector<qeltUtilityNetworkAssociationType> types;
  enum class Side { kEither, kFrom, kTo } side;  ///< where the feature stands
};

// One association type can serve two words, and the side tells them apart. A containment row runs
// from container to content, so "container" needs the feature at the to end and "content" needs it
// at the from end. Attachment does the same for "structure" and "attached".
const Kind kKinds[] = {
    {c_AssociationTypeString_Connected,
     {qeltUNATJunctionJunctionConnectivity},
     Kind::Side::kEither},
    {c_AssociationTypeString_Container, {qeltUNATContainment}, Kind::Side::kTo},
    {c_AssociationTypeString_Content, {qeltUNATContainment}, Kind::Side::kFrom},
    {c_AssociationTypeString_Structure, {qeltUNATAttachment}, Kind::Side::kTo},
    {c_AssociationTypeString_Attached, {qeltUNATAttachment}, Kind::Side::kFrom},
    {c_AssociationTypeString_MidSpan,
     {qeltUNATJunctionEdgeMidspanConnectivity},
     Kind::Side::kEither},
    {c_AssociationTypeString_JunctionEdge,
     {qeltUNATJunctionEdgeFromConnectivity, qeltUNATJunctionEdgeToConnectivity},
     Kind::Side::kEither},
};

/// From schema generation 4 on, the table has a status to filter by.
constexpr int32_t kStatusGeneration = 4;

HRESULT OpenCursor(ITable* table, const GUID& feature, qeltUtilityNetworkAssociationType type,
                   Kind::Side side, bool filter, ICursor** cursor) {
  // The flag before the type limits the match to the from end; false accepts either end. The to
  // end has a call of its own.
  switch (side) {
    case Kind::Side::kEither:
      return GetAssociationsTableCursor(table, feature, false, type, cursor, filter);
    case Kind::Side::kFrom:
      return GetAssociationsTableCursor(table, feature, true, type, cursor, filter);
    case Kind::Side::kTo:
      return GetAssociationsTableCursorForAChild(table, feature, type, cursor, filter);
  }
  return E_UNEXPECTED;
}

/// The network of that name in the feature dataset that the workspace or its catalog tells.
HRESULT FindInFeatureDataset(IWorkspace* workspace, TextView name, IDatasetPtr& network) {
  const String holder = KivCoreUtil::FeatureDatasetNameOf(workspace, name);
  if (holder.empty()) return kErrorDatasetNotFound;
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  IFeatureDatasetPtr dataset;
  RETURN_IF_FAILED(features->OpenFeatureDataset(holder, &dataset));
  const IFeatureDatasetExtensionContainerPtr extensions(dataset);
  if (!extensions) return E_NOINTERFACE;
  IFeatureDatasetExtensionPtr extension;
  // The feature dataset does not give the network itself. Its utility network extension holds it
  // and is asked for it by name.
  RETURN_IF_FAILED(extensions->FindExtension(qeltDTUtilityNetwork, &extension));
  const IExtensionDatasetContainerPtr networks(extension);
  if (!networks) return E_NOINTERFACE;
  return networks->get_DatasetByName(qeltDTUtilityNetwork, name, &network);
}

/// The first of the workspace's utility networks of that name, whatever its case.
HRESULT FindInWorkspace(IWorkspace* workspace, TextView name, IDatasetPtr& network) {
  IEnumDatasetPtr all;
  RETURN_IF_FAILED(workspace->get_Datasets(qeltDTUtilityNetwork, &all));
  RETURN_IF_FAILED(ForEach(all, [&](IDataset* each) {
    if (!EqualsNoCase(NameOf(each), name)) return S_OK;
    network = each;
    return kStopLoop;
  }));
  return network ? S_OK : kErrorDatasetNotFound;
}

}  // namespace

HRESULT GetFeatureSetUtilityNetwork(ITable* table, IUtilityNetworkCore** network,
                                    IDEUtilityNetwork** element) {
  // Both results are cleared right after this check, so a later return leaves either two nulls or
  // two objects, never one of each.
  if (!table || !network || !element) return E_INVALIDARG;
  *network = nullptr;
  *element = nullptr;
  const IWorkspacePtr workspace = ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace);
  if (!workspace) return E_FAIL;
  const String name = KivCoreUtil::UtilityNetworkNameOf(table);
  if (name.empty()) return S_OK;
  IDatasetPtr found;
  // A feature service workspace is searched through its own list of utility networks; other
  // workspaces reach the network through the feature dataset that holds it.
  RETURN_IF_FAILED(KivCoreUtil::IsFeatureServiceWorkspace(workspace)
                       ? FindInWorkspace(workspace, name, found)
                       : FindInFeatureDataset(workspace, name, found));
  IUtilityNetworkCorePtr utility(found);
  IDEUtilityNetworkPtr definition = IDEUtilityNetworkPtr(
      ObjectOf(IDatasetDefinitionElementPtr(found), &IDatasetDefinitionElement::get_DataElement));
  // Both interfaces must be there before either result is set. Detach then hands the references
  // over without releasing them, so the caller owns them.
  if (!utility || !definition) return E_FAIL;
  *network = utility.Detach();
  *element = definition.Detach();
  return S_OK;
}

HRESULT GetFeatureSetAssociations(IUtilityNetworkCore* network, IDEUtilityNetwork* element,
                                  const GUID& feature, TextView kind, int32_t terminalFilter,
                                  int32_t sourceFilter,
                                  std::vector<FeatureSetAssociation>& result) {
  if (!network || !element) return E_INVALIDARG;
  // A null feature returns before the kind is looked up, so even an unknown word gives S_OK here.
  if (feature == GUID{}) return S_OK;
  const IBaseNetworkPtr base(network);
  ITablePtr table;
  if (!base || FAILED(base->get_AssociationsTable(&table)) || !table) return E_FAIL;
  // A generation that cannot be read counts as -1, which is below 4, so the cursors are then
  // opened without the status filter.
  const bool filter = ValueOf(IDEBaseNetworkPtr(element), &IDEBaseNetwork::get_SchemaGeneration,
                              -1) >= kStatusGeneration;
  const Kind* chosen = nullptr;
  for (const Kind& each : kKinds) {
    if (EqualsNoCase(kind, each.word)) chosen = &each;
  }
  if (!chosen) return E_FAIL;

  AssociationFieldMap fields = GetAssociationTableFields(table);
  std::vector<AssociationRecord> records;
  // Only "junctionedge" has two types. It reads two cursors, and its rows of the from type come
  // ahead of those of the to type.
  for (const qeltUtilityNetworkAssociationType type : chosen->types) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(OpenCursor(table, feature, type, chosen->side, filter, &cursor));
    for (;;) {
      IRowPtr row;
      const HRESULT fetched = cursor->NextRow(&row);
      // The end shows as S_FALSE or as success with a null row. A failure is not an end and is
      // returned by the next check.
      if (fetched == S_FALSE || (SUCCEEDED(fetched) && !row)) break;
      RETURN_IF_FAILED(fetched);
      int64_t objectId = -1;
      RETURN_IF_FAILED(row->get_OID(&objectId));
      AssociationRecord record = GetAssociationRecord(row, fields);
      record.objectID = objectId;
      records.push_back(record);
    }
  }

  // Compares addresses, not text. This works because kKinds stores these same constants, whatever
  // case the caller wrote.
  const bool connected = chosen->word == c_AssociationTypeString_Connected;
  const UtilityNetworkDefinition definition{IDEDatasetPtr(element)};
  for (const AssociationRecord& record : records) {
    const bool featureIsFrom = record.fromFeature.globalID == feature;
    const bool featureIsTo = record.toFeature.globalID == feature;
    // A row with the feature at both ends answers with its to end.
    const FeatureAssociation& other = featureIsFrom ? record.toFeature : record.fromFeature;
    // Only -1 switches this off; 0 filters like any other number.
    if (sourceFilter != -1 && other.networkSourceID != sourceFilter) continue;
    // The filter looks at the feature's own terminal, while the tuple reports the other end's.
    // With a filter of 2, a row from the feature's terminal 1 is skipped, and one from its
    // terminal 2 to terminal 1 of another feature stays and reports 1.
    if (connected && terminalFilter >= 1 &&
        ((featureIsFrom && record.fromFeature.terminalID != terminalFilter) ||
         (featureIsTo && record.toFeature.terminalID != terminalFilter))) {
      continue;
    }
    // Applies whether or not the cursors filtered by status. Only the lowest bit counts: 3 is
    // dropped, 2 is kept.
    if (record.status & 1) continue;

    const bool byContainment = chosen->types.front() == qeltUNATContainment;
    String end;
    if (chosen->word == c_AssociationTypeString_JunctionEdge) {
      // The word comes from the row's association type, not from the end at which the feature
      // stands.
      end = record.associationType == qeltUNATJunctionEdgeFromConnectivity ? u"from" : u"to";
    }
    const double percentAlong =
        chosen->word == c_AssociationTypeString_MidSpan ? record.percentAlong : 0;
    // The arguments must follow the order of the tuple. Swapping the two strings, end and source
    // name, would still compile.
    result.emplace_back(record.objectID, other.globalID, connected ? other.terminalID : -1,
                        byContainment && record.isContentVisible, end,
                        definition.get_NetworkSource(other.networkSourceID).get_Name(),
                        percentAlong);
  }
  return S_OK;
}

}  // namespace morvath::UtilityNetworkAssociationsUtil
