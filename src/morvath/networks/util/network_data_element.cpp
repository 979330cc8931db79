/*
 * Traces a table to the data element of its utility or trace network, and uses such an element to
 * recognise object sources and system tables. The link starts in the table's own catalog
 * definition, whose controller memberships give the network's name and kind. With these the
 * element is read through the feature dataset that holds the network or, failing that, from the
 * network's catalog item. The test for object sources builds on this lookup, while the
 * name-mapping step takes an element its caller already has.
 */
#include "morvath/networks/util/network_data_element.h"
#include "morvath/networks/util/unqualified_name.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/system_table_names.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {

// With dataset ID 12 this gives "12_Templates", and c_fmtNDgTmpEdge gives "12_TmpEdges". The names
// from c_NDgAssociatedObjectID on hold no placeholder and don't vary with the network.
const String c_fmtNDgTemplate = u"%d_Templates";
const String c_fmtNDgDiagram = u"%d_Diagrams";
const String c_fmtNDgEdge = u"%d_Edges";
const String c_fmtNDgJunction = u"%d_Junctions";
const String c_fmtNDgContainer = u"%d_Containers";
const String c_fmtNDgAggregation = u"%d_Aggregations";
const String c_fmtNDgRelation = u"%d_Relations";
const String c_fmtNDgTmpDiagram = u"%d_TmpDiagrams";
const String c_fmtNDgTmpEdge = u"%d_TmpEdges";
const String c_fmtNDgTmpJunction = u"%d_TmpJunctions";
const String c_fmtNDgTmpContainer = u"%d_TmpContainers";
const String c_fmtNDgTmpAggregation = u"%d_TmpAggregations";
const String c_fmtNDgTmpRelation = u"%d_TmpRelations";
const String c_NDgAssociatedObjectID = u"ASSOCIATEDOBJECTID";
const String c_NIProps = u"Props";
const String c_NIEIDMappings = u"EIDMappings";
const String c_NIWeightDefs = u"WeightDefs";
const String c_NITopology = u"Topology";
const String c_NIElementAssociations = u"ElementAssociations";
const String c_NIJunctionWeights = u"JunctionWeights";
const String c_NIEdgeWeights = u"EdgeWeights";

namespace UtilityNetworkUtil {
namespace {

// Carries what both lookup routes need: the feature dataset route asks by `type`, the catalog
// route by `itemType`, and both by `name`. An empty `name` stands for a table without a network.
struct Membership {
  String name;
  qeltDatasetType type = qeltDTAny;
  GUID itemType{};
};

// Goes through the memberships in the order they are listed and passes over other kinds of
// controller. For a table that lists some other controller, then network A, then network B, the
// answer is A.
Membership FirstNetworkMembership(IDEKivTable* table) {
  std::vector<IGPControllerMembershipPtr> memberships;
  ReadAll(ObjectOf(table, &IDEKivTable::get_ControllerMemberships).Get(), memberships);
  for (const auto& membership : memberships) {
    const String name = TextOf(membership, &IGPControllerMembership::get_ControllerName);
    if (Supports<IGPUtilityNetworkMembership>(membership))
      return {name, qeltDTUtilityNetwork, kUtilityNetworkItemType};
    if (Supports<IGPTraceNetworkMembership>(membership))
      return {name, qeltDTTraceNetwork, kTraceNetworkItemType};
  }
  return {};
}

/// The network's element through the feature dataset that holds it, which finds it by its name.
HRESULT ElementFromFeatureDataset(IWorkspace* workspace, TextView featureDatasetName,
                                  const Membership& network, IDEBaseNetwork** element) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  IFeatureDatasetPtr featureDataset;
  RETURN_IF_FAILED(features->OpenFeatureDataset(featureDatasetName, &featureDataset));
  const IFeatureDatasetExtensionContainerPtr extensions(featureDataset);
  if (!extensions) return E_NOINTERFACE;
  IFeatureDatasetExtensionPtr extension;
  RETURN_IF_FAILED(extensions->FindExtension(network.type, &extension));
  const IExtensionDatasetContainerPtr container(extension);
  if (!container) return E_NOINTERFACE;
  IDatasetPtr dataset;
  RETURN_IF_FAILED(container->get_DatasetByName(network.type, network.name, &dataset));
  IDataElementPtr definition;
  // A dataset without IDatasetImpl leaves `definition` null, so the answer becomes
  // kErrorDatasetNotFound and not E_NOINTERFACE.
  if (const IDatasetImplPtr open{dataset})
    RETURN_IF_FAILED(open->get_CatalogDefinition(&definition));
  const IDEBaseNetworkPtr found(definition);
  return found ? Answer(element, found.Get()) : kErrorDatasetNotFound;
}

HRESULT ElementFromCatalog(IWorkspace* workspace, const Membership& network,
                           IDEBaseNetwork** element) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(catalog->GetItemByName(network.itemType, network.name, &item));
  IUnknownPtr definition;
  RETURN_IF_FAILED(item->get_Definition(&definition));
  const IDEBaseNetworkPtr found(definition);
  return found ? Answer(element, found.Get()) : E_NOINTERFACE;
}

}  // namespace

// Clears `*network` before the first lookup, so that a failed lookup doesn't leave an old pointer
// there. E_INVALIDARG is returned before that point and leaves it untouched.
HRESULT GetBaseNetworkDataElement(ITable* table, IDEBaseNetwork** network) {
  const IDatasetImplPtr dataset(table);
  if (!dataset) return E_INVALIDARG;
  if (!network) return E_POINTER;
  *network = nullptr;
  IDataElementPtr definition;
  RETURN_IF_FAILED(dataset->get_CatalogDefinition(&definition));
  const IDEKivTablePtr element(definition);
  if (!element) return E_NOINTERFACE;
  const Membership membership = FirstNetworkMembership(element);
  if (membership.name.empty()) return kErrorDatasetNotFound;

  const IWorkspacePtr workspace = ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace);
  BString featureDatasetName;
  // Just S_OK counts as found. Another success code and a failure both lead to the catalog, so an
  // error of this lookup isn't passed on; the caller gets the result of the catalog route.
  if (KivCatalogUtil::GetParentFeatureDataset(workspace, membership.type, membership.name,
                                              &featureDatasetName) == S_OK)
    return ElementFromFeatureDataset(workspace, featureDatasetName, membership, network);
  return ElementFromCatalog(workspace, membership, network);
}

// Also answers false when the network can't be found, when it is a trace network and when no
// source bears the table's name, so false doesn't prove that the table is a spatial source.
bool IsUtilityNetworkObjectSourceTable(ITable* table) {
  IDEBaseNetworkPtr network;
  if (FAILED(GetBaseNetworkDataElement(table, &network))) return false;
  const IDEUtilityNetworkPtr utility(network);
  if (!utility) return false;
  const String name = UnqualifiedName(NameOf(IDatasetPtr(table)));
  bool isObject = false, found = false;
  ForEachElement<IDomainNetwork>(
      ObjectOf(utility, &IDEUtilityNetwork::get_DomainNetworks).Get(), [&](IDomainNetwork* dn) {
        ForEachElement<INetworkSource>(
            ObjectOf(dn, &IDomainNetwork::get_Sources).Get(), [&](INetworkSource* source) {
              if (!EqualsNoCase(UnqualifiedName(NameOf(source)), name)) return S_OK;
              const auto usage = ValueOf(IUtilityNetworkSourcePtr(source),
                                         &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown);
              // Relies on the object usages lying side by side in the enumeration. A new value
              // placed between junction object and structure edge object would count as an object
              // source here.
              isObject =
                  usage >= qeltUNFCUTJunctionObject && usage <= qeltUNFCUTStructureEdgeObject;
              found = true;
              return kStopLoop;
            });
        // The inner kStopLoop ends the walk over one domain network's sources, so `found` has to
        // carry the stop outwards. `isObject` can't do this, since a matching source of another
        // usage must end the search too.
        return found ? kStopLoop : S_OK;
      });
  return isObject;
}

// Collects the matching mappings first and moves them afterwards. A failure while moving returns
// at once, with the earlier mappings already in `removed`.
HRESULT RemoveSystemTablesFromNameMapping(IEnumNameMapping* mappings, IArray* removed,
                                          IDEBaseNetwork* network) {
  if (!mappings || !network || !removed) return E_POINTER;
  const IEnumNameEditPtr edit(mappings);
  if (!edit) return E_NOINTERFACE;
  const std::vector<String> systemTables =
      GetBaseNetworkSystemTableNames(qeltExportAll, nullptr, network, false);

  // Holds a reference to each match, which keeps the mapping alive between leaving the list and
  // entering `removed`.
  std::vector<INameMappingPtr> matched;
  RETURN_IF_FAILED(ForEach(mappings, [&](INameMapping* mapping) {
    const IDataElementPtr source(ObjectOf(mapping, &INameMapping::get_SourceObject));
    if (!source) return S_OK;
    const String name = UnqualifiedName(NameOf(source));
    for (const String& table : systemTables) {
      if (EqualsNoCase(name, table)) {
        matched.emplace_back(mapping);
        // Going on after a match could enter the same mapping twice, and the second pass would try
        // to remove it again.
        break;
      }
    }
    return S_OK;
  }));
  // Removed after the walk, so that the list is not changed under it.
  for (const auto& mapping : matched) {
    RETURN_IF_FAILED(edit->Remove(mapping));
    RETURN_IF_FAILED(removed->Add(mapping));
  }
  return S_OK;
}

}  // namespace UtilityNetworkUtil
}  // namespace morvath
