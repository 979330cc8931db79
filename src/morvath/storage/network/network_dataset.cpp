/*
 * Presents one open network through its data element, which is held in memory, and through tables
 * that are opened by name in the workspace when asked for. Questions about name, ID, sources and
 * spatial reference are answered from the element alone. A change goes to the catalog item first
 * and then into that same element, after which the parsed definitions are dropped and built again
 * on the next request. System tables are found by the kind's prefix and the dataset ID, source
 * tables by the source's name. OpenNetwork picks the utility or trace form from the element's
 * dataset type.
 */
#include "morvath/storage/network/network_dataset.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/networks/associations/association_table.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::network {
namespace {

/// What the module does not do with a network.
HRESULT NotSupported() { return FdaCoreUtil::ChainError(kErrorNotSupported, IDataset::kId); }

// The smart pointer asks the workspace for IFeatureWorkspace and stays null when there is none, so
// the check must come before the call.
HRESULT OpenTable(IWorkspace* workspace, TextView name, ITable** table) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  return features->OpenTable(name, table);
}

}  // namespace

// A trace network with dataset ID 12 and the word Associations gives TN_12_Associations. The ID,
// not the network's name, ties a network to its tables, so the element must hold the right ID
// before a table is opened.
String SystemTableName(const NetworkKind& kind, int32_t datasetId, TextView word) {
  return Format(u"%s%d_%s", kind.prefix, datasetId, word);
}

// The element is shared, not copied, so the caller must hand over one that it will not go on
// editing.
template <bool kIsUtility>
NetworkDataset<kIsUtility>::NetworkDataset(IWorkspace* workspace, IDataElement* element,
                                           const GUID& catalogId)
    : workspace_(workspace), element_(element), catalogId_(catalogId) {}

template <bool kIsUtility>
int32_t NetworkDataset<kIsUtility>::DatasetId() const {
  // Read from the element on each call, so it follows an update; -1 is the fallback for an element
  // that gives no ID.
  return ValueOf(IDEDatasetPtr(element_), &IDEDataset::get_DSID, -1);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_Name(BSTR* name) {
  return Answer(name, NameOf(element_));
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_FullName(IName** name) {
  // The out pointer is nulled before the error goes back, so a caller that releases it after a
  // failure meets null. get_Subsets and Copy keep the same order.
  RETURN_IF_FAILED(ClearOut(name));
  return NotSupported();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::put_BrowseName(TextView) {
  return NotSupported();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_Subsets(IEnumDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  return NotSupported();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_PropertySet(IPropertySet** properties) {
  return ClearOut(properties);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::Copy(TextView, IWorkspace*, IDataset** copy) {
  RETURN_IF_FAILED(ClearOut(copy));
  return NotSupported();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::DeleteMetadata() {
  return NotSupported();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::DeleteSelf() {
  return NotSupported();
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_ID(int32_t* id) {
  return Answer(id, DatasetId());
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::put_CatalogID(const GUID&) {
  return NotSupported();
}

// Hands out a clone, since the name, sources and IDs here are still read from element_ while the
// caller may edit what it got. An edited copy takes effect only through UpdateDataElement.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_CatalogDefinition(IDataElement** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  IClonePtr copy;
  RETURN_IF_FAILED(IClonePtr(element_)->Clone(&copy));
  return Answer(definition, copy);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::put_CatalogDefinition(IDataElement*) {
  return NotSupported();
}

// Writes the catalog first and the memory last, so a failed catalog step leaves the open network's
// element as it was. element_ is a const pointer, so its content is replaced through Assign
// instead of pointing it at the new element.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::UpdateDataElement(IDataElement* element) {
  if (!element) return E_INVALIDARG;
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace_, &catalog));
  const ICatalogEditPtr edit(catalog);
  if (!edit) return E_NOINTERFACE;
  ICatalogItemPtr item;
  // The item is found by its catalog ID, so the lookup doesn't depend on the name that the new
  // element carries.
  RETURN_IF_FAILED(catalog->GetItemByUUID(catalogId_, &item));
  RETURN_IF_FAILED(item->putref_Definition(element));
  RETURN_IF_FAILED(edit->UpdateItem(item));
  const IClonePtr kept(element_);
  if (!kept) return E_NOINTERFACE;
  RETURN_IF_FAILED(kept->Assign(IClonePtr(element)));
  // Both definitions were built from the old content. Dropping them also ends the life of pointers
  // handed out earlier, so a caller must ask for its definition again after an update.
  utilityDefinition_.reset();
  traceDefinition_.reset();
  return S_OK;
}

// Builds the definition once and lends it out: the dataset keeps ownership, and the caller must
// neither delete the pointer nor keep it past the next UpdateDataElement.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_UtilityNetworkDefinition(
    const UtilityNetworkDefinition** definition) {
  if (!definition) return E_POINTER;
  if (!utilityDefinition_)
    utilityDefinition_ = std::make_unique<UtilityNetworkDefinition>(IDEDatasetPtr(element_));
  *definition = utilityDefinition_.get();
  return S_OK;
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_TraceNetworkDefinition(
    const TraceNetworkDefinition** definition) {
  if (!definition) return E_POINTER;
  if (!traceDefinition_)
    traceDefinition_ = std::make_unique<TraceNetworkDefinition>(IDEDatasetPtr(element_));
  *definition = traceDefinition_.get();
  return S_OK;
}

// Works in two stages: the row's asset group and asset type lead to a terminal configuration, and
// the text is then looked up among that configuration's terminals. A name that isn't there gives
// kErrorTerminalNotFound.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::GetTerminalID(INetworkSource* source, IRow* row,
                                                  const VARIANT& terminal, int32_t* terminalId) {
  if (!source || !row) return E_INVALIDARG;
  if (!terminalId) return E_POINTER;
  *terminalId = 1;
  Variant text;
  // A value that can't be turned into text counts as naming no terminal, just like an empty text,
  // and the 1 set above stands. This returns before the row's table is touched.
  if (FAILED(VariantChangeType(&text, terminal, VT_BSTR)) || TextOf(text).empty()) return S_OK;

  const UtilityNetworkDefinition* definition = nullptr;
  RETURN_IF_FAILED(get_UtilityNetworkDefinition(&definition));
  ITablePtr table;
  RETURN_IF_FAILED(row->get_Table(&table));
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  int32_t groupIndex = -1, typeIndex = -1;
  RETURN_IF_FAILED(fields->FindField(u"ASSETGROUP", &groupIndex));
  RETURN_IF_FAILED(fields->FindField(u"ASSETTYPE", &typeIndex));
  Variant group, type;
  // A negative index means that the class has no such field. The value then stays empty, and
  // AsInt32 falls back to -1 for the lookup below.
  if (groupIndex >= 0) RETURN_IF_FAILED(row->get_Value(groupIndex, &group));
  if (typeIndex >= 0) RETURN_IF_FAILED(row->get_Value(typeIndex, &type));
  const auto& assetType =
      definition->get_NetworkSource(ValueOf(source, &INetworkSource::get_ID, -1))
          .get_AssetGroup(group.AsInt32(-1))
          .get_AssetType(type.AsInt32(-1));
  const auto& found = definition->get_TerminalConfiguration(assetType.get_TerminalConfigurationID())
                          .get_Terminal(String(TextOf(text)).c_str());
  // The lookups above return references, not error codes, so a miss is recognized here by
  // comparison with the null terminal.
  if (found == c_NULL_TERMINAL) return kErrorTerminalNotFound;
  *terminalId = found.get_ID();
  return S_OK;
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_AssociationsTable(ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  return OpenTable(workspace_, SystemTableName(kKind, DatasetId(), u"Associations"), table);
}

// Both kinds derive from the same list of interfaces, so without this test the base would answer
// these three for a trace network as well. Other interface IDs go on to the base.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::InternalQueryInterface(const GUID& iid, void** object) {
  if (!kIsUtility && (iid == IUtilityNetworkCoreImpl::kId || iid == IUtilityNetworkTables::kId ||
                      iid == IAssociationCreator::kId)) {
    // COM expects the out pointer to be null when an interface is refused.
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  return NetworkDataset::Implements::InternalQueryInterface(iid, object);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_SubnetworksTable(ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  // InternalQueryInterface already hides this interface on a trace network; the test covers a call
  // made on the class itself.
  if (!kIsUtility) return E_NOINTERFACE;
  return OpenTable(workspace_, SystemTableName(kKind, DatasetId(), u"Subnetworks"), table);
}

// Takes the first source whose name matches without regard to case. The out pointer doubles as the
// found flag: it is nulled at the start, so null after the walk means no match.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::GetSourceByName(TextView className, INetworkSource** source) {
  RETURN_IF_FAILED(ClearOut(source));
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources);
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(sources, [&](INetworkSource* each) {
    if (!EqualsNoCase(NameOf(each), className)) return S_OK;
    Answer(source, each);
    return kStopLoop;
  }));
  if (*source) return S_OK;
  return FdaCoreUtil::ChainError(kErrorNetworkSourceNotFound, INetworkSourceLookup::kId,
                                 String(className).c_str());
}

// Resolves the ID to a source name through the element, then opens the table of that name.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::GetSourceTable(int32_t networkSourceId, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources);
  String name;
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(sources, [&](INetworkSource* each) {
    if (ValueOf(each, &INetworkSource::get_ID, -1) != networkSourceId) return S_OK;
    name = NameOf(each);
    return kStopLoop;
  }));
  // An empty name means that the walk found no source to open, so the error is raised before the
  // workspace is asked.
  if (name.empty())
    return FdaCoreUtil::ChainError(kErrorNetworkSourceNotFound, INetworkSourceLookup::kId);
  return OpenTable(workspace_, name, table);
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_SourceCount(int32_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  return Answer(count,
                CountOf(ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources)));
}

template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_Source(int32_t index, INetworkSource** source) {
  RETURN_IF_FAILED(ClearOut(source));
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources);
  if (!sources) return E_UNEXPECTED;
  IUnknownPtr element;
  RETURN_IF_FAILED(sources->get_Element(index, &element));
  return Answer(source, element);
}

// Answers from the element, where CreateDataset of the feature dataset extension puts the
// reference when the network is made, so the feature dataset need not be opened.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_SpatialReference(ISpatialReference** reference) {
  RETURN_IF_FAILED(ClearOut(reference));
  return Answer(reference,
                ObjectOf(IDEGeoDatasetPtr(element_), &IDEGeoDataset::get_SpatialReference));
}

// Parses the whole list before the table is opened, so one malformed ID gives E_INVALIDARG with no
// row deleted.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::DeleteAssociationsByGlobalID(IStringArray* globalIds) {
  if (!globalIds) return E_POINTER;
  std::vector<GUID> ids;
  const int32_t count = CountOf(globalIds);
  for (int32_t index = 0; index < count; ++index) {
    BString text;
    RETURN_IF_FAILED(globalIds->get_Element(index, &text));
    const auto id = ParseGuid(text);
    if (!id) return E_INVALIDARG;
    ids.push_back(*id);
  }
  ITablePtr table;
  RETURN_IF_FAILED(get_AssociationsTable(&table));
  const String field = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
  constexpr size_t kBatch = UtilityNetworkAssociationsUtil::kMaxGuidsPerQuery;
  // Keeps each clause within kMaxGuidsPerQuery IDs; the min stops the last batch at the end of the
  // vector.
  for (size_t first = 0; first < ids.size(); first += kBatch) {
    const std::vector<GUID> batch(ids.begin() + first,
                                  ids.begin() + std::min(ids.size(), first + kBatch));
    BString clause;
    RETURN_IF_FAILED(UtilityNetworkAssociationsUtil::GetInClause(field, batch, &clause));
    RETURN_IF_FAILED(table->DeleteSearchedRows(MakeQueryFilter(clause)));
  }
  return S_OK;
}

// Same shape as the deletion by global ID, but keyed on the table's object ID field. The IDs are
// 32-bit, in line with get_HasOID64 answering false.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::DeleteAssociationsByObjectID(ILongArray* objectIds) {
  if (!objectIds) return E_POINTER;
  std::vector<int32_t> ids;
  const int32_t count = CountOf(objectIds);
  for (int32_t index = 0; index < count; ++index) {
    int32_t id = -1;
    RETURN_IF_FAILED(objectIds->get_Element(index, &id));
    ids.push_back(id);
  }
  ITablePtr table;
  RETURN_IF_FAILED(get_AssociationsTable(&table));
  const String field = TextOf(table, &ITable::get_OIDFieldName);
  // With 2500 IDs, first takes the values 0, 1000 and 2000, and the batches hold 1000, 1000 and
  // 500. An empty list skips the loop and succeeds.
  for (size_t first = 0; first < ids.size(); first += 1000) {
    const std::span<const int32_t> batch(ids.data() + first,
                                         std::min<size_t>(1000, ids.size() - first));
    BString clause;
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(field, batch, &clause));
    RETURN_IF_FAILED(table->DeleteSearchedRows(MakeQueryFilter(clause)));
  }
  return S_OK;
}

// The header declares both forms extern, so their code is emitted here. Member definitions in this
// file must stay above these lines to be part of it.
template class NetworkDataset<true>;
template class NetworkDataset<false>;

HRESULT OpenNetwork(IWorkspace* workspace, IDataElement* element, const GUID& catalogId,
                    IDataset** network) {
  RETURN_IF_FAILED(ClearOut(network));
  if (!workspace || !element) return E_INVALIDARG;
  // An element that gives no dataset type reads as qeltDTNone and ends in E_INVALIDARG, like a
  // type other than the two networks.
  const qeltDatasetType type =
      ValueOf(IDEDatasetPtr(element), &IDEDataset::get_DatasetType, qeltDTNone);
  if (type == qeltDTUtilityNetwork) {
    return Answer(network, MakeObject<UtilityNetworkDataset>(workspace, element, catalogId));
  }
  if (type == qeltDTTraceNetwork) {
    return Answer(network, MakeObject<TraceNetworkDataset>(workspace, element, catalogId));
  }
  return E_INVALIDARG;
}

}  // namespace morvath::network
