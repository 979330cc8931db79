#pragma once

// An open utility or trace network of the network module: its data element, kept in the item
// catalog, and its system tables, kept in the workspace beside its sources.

#include <memory>
#include <type_traits>

#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/network_maintenance.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::network {

/// The words of a network kind.
struct NetworkKind {
  qeltDatasetType type;
  const char16_t* prefix;  ///< of its system tables: "UN_" or "TN_"
  const char16_t* category;
};

inline constexpr NetworkKind kUtilityNetworkKind = {qeltDTUtilityNetwork, u"UN_",
                                                    u"Utility Network"};
inline constexpr NetworkKind kTraceNetworkKind = {qeltDTTraceNetwork, u"TN_", u"Trace Network"};

/// The name of the network's system table of that word, such as "UN_7_Associations".
String SystemTableName(const NetworkKind& kind, int32_t datasetId, TextView word);

/// The name of the network's diagram table of that kind, such as "UN_7_Templates"; empty for a
/// number that is no kind.
String DiagramTableName(const NetworkKind& kind, int32_t datasetId, qeltNetworkDiagramTable table);

/// Every kind of diagram table, in the order in which they are made.
inline constexpr qeltNetworkDiagramTable kDiagramTables[] = {
    qeltNDTTemplates,       qeltNDTDiagrams,     qeltNDTAggregations, qeltNDTRelations,
    qeltNDTEdges,           qeltNDTJunctions,    qeltNDTContainers,   qeltNDTTmpDiagrams,
    qeltNDTTmpAggregations, qeltNDTTmpRelations, qeltNDTTmpEdges,     qeltNDTTmpJunctions,
    qeltNDTTmpContainers};

template <bool kIsUtility>
class NetworkDataset final
    : public Implements<
          IDataset, IDatasetImpl, IBaseNetwork, IDatasetDefinitionElement, INetworkSourceLookup,
          IBaseNetworkImpl, INetworkCoreImpl, IGeoDataset, IAssociationCreator,
          IAssociationDeleterByGlobalID, IAssociationDeleterByObjectID, INetworkTopologyState,
          IUtilityNetworkCoreImpl, IUtilityNetworkTables, IBaseNetworkTables, INetworkMaintenance,
          std::conditional_t<kIsUtility, IUtilityNetworkCore, ITraceNetworkCore>,
          std::conditional_t<kIsUtility, INetworkTerminalLookup, ITraceNetworkDefinitionView>> {
 public:
  static constexpr const NetworkKind& kKind = kIsUtility ? kUtilityNetworkKind : kTraceNetworkKind;

  /// `element` is the network's own copy of its data element, and `catalogId` its item's.
  NetworkDataset(IWorkspace* workspace, IDataElement* element, const GUID& catalogId);

  // IDataset
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
  HRESULT put_BrowseName(TextView name) override;
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, kKind.type); }
  HRESULT get_Category(BSTR* category) override {
    return Answer(category, TextView(kKind.category));
  }
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override { return Answer(workspace, workspace_); }
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override { return Answer(can, false); }
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override { return Answer(can, !deleted_); }
  /// Drops the network's tables and its catalog item, and takes it from its sources' definitions,
  /// all as one step: network_schema.cpp.
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override { return Answer(can, !deleted_); }
  /// Renames the network in its catalog item and its sources' definitions as one step, and then
  /// the system domains that carry its name; its tables are named by its dataset id and keep their
  /// names. kErrorDatasetAlreadyExists when a network of its kind has the name.
  HRESULT Rename(TextView name) override;

  // IDatasetImpl
  HRESULT DeleteMetadata() override;
  HRESULT DeleteSelf() override;
  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override { return Answer(deleted, deleted_); }
  HRESULT DatabaseStateChanged() override { return S_OK; }
  HRESULT get_ID(int32_t* id) override;
  /// No open network is kept, so there is nothing to forget.
  HRESULT DeleteInMemoryInstance() override { return S_OK; }
  HRESULT get_CatalogID(GUID* id) override { return Answer(id, catalogId_); }
  HRESULT put_CatalogID(const GUID& id) override;
  /// A copy of the data element.
  HRESULT get_CatalogDefinition(IDataElement** definition) override;
  HRESULT put_CatalogDefinition(IDataElement* definition) override;
  HRESULT get_HasOID64(VARIANT_BOOL* has64) override { return Answer(has64, false); }

  // IBaseNetwork
  HRESULT get_AssociationsTable(ITable** table) override;

  // IDatasetDefinitionElement
  HRESULT get_DataElement(IDataElement** element) override {
    return get_CatalogDefinition(element);
  }

  // INetworkSourceLookup
  /// kErrorNetworkSourceNotFound for a class that is no source of the network.
  HRESULT GetSourceByName(TextView className, INetworkSource** source) override;
  HRESULT GetSourceTable(int32_t networkSourceId, ITable** table) override;

  // IBaseNetworkImpl: the sources of the data element, and the spatial reference of the feature
  // dataset that holds the network.
  HRESULT get_SourceCount(int32_t* count) override;
  HRESULT get_Source(int32_t index, INetworkSource** source) override;
  HRESULT get_SpatialReference(ISpatialReference** reference) override;

  // INetworkCoreImpl
  HRESULT GetSourceClass(int32_t networkSourceId, ITable** table) override {
    return GetSourceTable(networkSourceId, table);
  }

  // IGeoDataset: the spatial reference above, and the extent of the sources that have one.
  HRESULT get_Extent(IEnvelope** extent) override;

  // IAssociationDeleterByGlobalID and IAssociationDeleterByObjectID: the association rows, by
  // their own global IDs (each must be one) or object IDs, a thousand at a time.
  HRESULT DeleteAssociationsByGlobalID(IStringArray* globalIds) override;
  HRESULT DeleteAssociationsByObjectID(ILongArray* objectIds) override;
  /// Stores the changed element in the network's catalog item, and keeps it.
  HRESULT UpdateDataElement(IDataElement* element) override;

  // IAssociationCreator of a utility network: a row of the association table for each entry,
  // stored one by one, so that they join the edit operation that is open. Every entry is checked
  // before the first is stored: a type outside 1 to 6, an end whose global ID is no GUID or a
  // global ID of the association's own give E_INVALIDARG, and nothing is stored.
  HRESULT CreateAssociations(int32_t count, ILongArray* types, IStringArray* globalIds,
                             IArray* fromRows, ILongArray* fromSourceIds,
                             IStringArray* fromGlobalIds, ILongArray* fromTerminalIds,
                             IArray* toRows, ILongArray* toSourceIds, IStringArray* toGlobalIds,
                             ILongArray* toTerminalIds, ILongArray* isContentVisible,
                             IDoubleArray* percentAlong) override;

  /// A trace network answers none of IUtilityNetworkCoreImpl, IUtilityNetworkTables and
  /// IAssociationCreator.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;

  // IUtilityNetworkTables
  HRESULT get_SubnetworksTable(ITable** table) override;
  HRESULT get_RulesTable(ITable** table) override;

  // INetworkMaintenance: network_maintenance.cpp
  HRESULT Refresh() override;
  /// An end whose source the workspace doesn't hold is no feature.
  HRESULT DeleteOrphanedAssociations() override;
  HRESULT UpdateAssociationStatus() override;

  // IBaseNetworkTables: network_tables.cpp
  HRESULT get_TraceConfigurationsTable(ITable** table) override;
  HRESULT get_DiagramTable(qeltNetworkDiagramTable kind, ITable** table) override;

  // INetworkTopologyState
  /// The module builds no topology of a network, so none is ever enabled.
  HRESULT get_IsTopologyEnabled(VARIANT_BOOL* enabled) override { return Answer(enabled, false); }

  // INetworkTerminalLookup of a utility network, ITraceNetworkDefinitionView of a trace network.
  // Each definition is read from the data element when first asked for, and again after a change.
  /// The ID of the terminal that the text names in the terminal configuration of the row's asset
  /// type; 1 for an empty text.
  HRESULT GetTerminalID(INetworkSource* source, IRow* row, const VARIANT& terminal,
                        int32_t* terminalId);
  HRESULT get_UtilityNetworkDefinition(const UtilityNetworkDefinition** definition);
  HRESULT get_TraceNetworkDefinition(const TraceNetworkDefinition** definition);

 private:
  int32_t DatasetId() const;

  const IWorkspacePtr workspace_;
  const IDataElementPtr element_;
  const GUID catalogId_;
  std::unique_ptr<UtilityNetworkDefinition> utilityDefinition_;
  std::unique_ptr<TraceNetworkDefinition> traceDefinition_;
  bool deleted_ = false;
};

extern template class NetworkDataset<true>;
extern template class NetworkDataset<false>;

using UtilityNetworkDataset = NetworkDataset<true>;
using TraceNetworkDataset = NetworkDataset<false>;

/// Opens the network that the data element describes, as an object of its kind.
HRESULT OpenNetwork(IWorkspace* workspace, IDataElement* element, const GUID& catalogId,
                    IDataset** network);

}  // namespace morvath::network
