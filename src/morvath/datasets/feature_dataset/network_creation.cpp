// Creating a geometric network in a feature dataset: its row or catalog item first, then its
// object; and what the workspace tells of the network formats.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/network_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

HRESULT Refuse(HRESULT code) { return FdaCoreUtil::ChainError(code, INetworkCollection::kId); }

/// What the public forms carry to the network.
struct NetworkRequest {
  String name;
  qeltNetworkType type{};
  String configKeyword;
  int32_t options = 0;
  VARIANT_BOOL snapping = VARIANT_FALSE;
};

HRESULT CreateGeometricNetworkTable(IWorkspace& workspace, TextView tableName, ITable** table) {
  const IFeatureWorkspacePtr features(&workspace);
  if (!features) return E_NOINTERFACE;
  const FieldOptions name{.length = 32, .nullable = true};
  const IFieldsEditPtr fields = MakeFields(
      {MakeOIDField(c_fnGeomNetworksID),
       MakeField(c_fnGeomNetworksDatabaseName, qeltFieldTypeString, name),
       MakeField(c_fnGeomNetworksOwner, qeltFieldTypeString, name),
       MakeField(c_fnGeomNetworksName, qeltFieldTypeString, {.length = 32, .nullable = false}),
       MakeField(c_fnGeomNetworksNetworkType, qeltFieldTypeInteger, {.nullable = false}),
       MakeField(c_fnGeomNetworksDatasetID, qeltFieldTypeInteger, {.nullable = false})});
  if (!fields) return REGDB_E_CLASSNOTREG;
  return features->CreateTable(tableName, fields, nullptr, nullptr, {}, table);
}

}  // namespace

// ---- INetworkCollection2 ------------------------------------------------------------------------

namespace {

template <class Ask>
HRESULT AskNetworkWorkspace(IUnknown* workspace, Ask ask) {
  const INetworkWorkspace2Ptr networks(workspace);
  return networks ? ask(*networks) : E_FAIL;
}

}  // namespace

HRESULT FdbDataset::get_FormatNumberCount(int32_t* count) {
  return AskNetworkWorkspace(identity_.workspace, [&](INetworkWorkspace2& networks) {
    return networks.get_FormatNumberCount(count);
  });
}

HRESULT FdbDataset::get_FormatNumber(int32_t index, int32_t* formatNumber) {
  return AskNetworkWorkspace(identity_.workspace, [&](INetworkWorkspace2& networks) {
    return networks.get_FormatNumber(index, formatNumber);
  });
}

HRESULT FdbDataset::GetMaxStorableClassID(int32_t formatNumber, int32_t* classId) {
  return AskNetworkWorkspace(identity_.workspace, [&](INetworkWorkspace2& networks) {
    return networks.GetMaxStorableClassID(formatNumber, classId);
  });
}

HRESULT FdbDataset::CreateGeometricNetwork(TextView name, qeltNetworkType type,
                                           VARIANT_BOOL buildNormalizedTables,
                                           IGeometricNetwork** created) {
  return CreateGeometricNetworkEx(name, type, buildNormalizedTables, {}, 0, created);
}

HRESULT FdbDataset::CreateGeometricNetworkEx(TextView name, qeltNetworkType type,
                                             VARIANT_BOOL buildNormalizedTables,
                                             TextView configKeyword, int32_t options,
                                             IGeometricNetwork** created) {
  return CreateGeometricNetworkEx2(name, type, buildNormalizedTables, configKeyword, options,
                                   VARIANT_FALSE, 0.0, 0.0, created);
}

// The normalised-tables flag is accepted and not used.
HRESULT FdbDataset::CreateGeometricNetworkEx2(TextView name, qeltNetworkType type, VARIANT_BOOL,
                                              TextView configKeyword, int32_t options,
                                              VARIANT_BOOL snapping, double snapTolerance,
                                              double zSnapTolerance, IGeometricNetwork** created) {
  RETURN_IF_FAILED(ClearOut(created));
  IDataElementPtr made;
  String qualified;
  RETURN_IF_FAILED(
      MakeMemberElement(kDEGeometricNetworkClass, name, configKeyword, &made, &qualified));
  const IDEGeometricNetworkPtr element(made);
  if (!element) return E_NOINTERFACE;
  element->put_NetworkType(type);
  if (const IDELogicalNetworkPtr logical{element}) logical->put_NetworkOptions(options);
  if (const IDENetworkSnappingPtr snaps{element}) {
    snaps->put_Snapping(snapping);
    snaps->put_SnapTolerance(snapTolerance);
    snaps->put_ZSnapTolerance(zSnapTolerance);
  }
  return CreateGeometricNetworkFromElement(*element, qualified, created);
}

// ---- Recording and making the network -----------------------------------------------------------

HRESULT FdbDataset::CreateGeometricNetworkFromElement(IDEGeometricNetwork& element, TextView name,
                                                      IGeometricNetwork** created) {
  RETURN_IF_FAILED(ClearOut(created));
  NetworkRequest request;
  RETURN_IF_FAILED(element.get_NetworkType(&request.type));
  request.name = TextOf(IDataElementPtr(&element), &IDataElement::get_Name);
  request.configKeyword =
      TextOf(IDEDatasetStoragePtr(&element), &IDEDatasetStorage::get_ConfigurationKeyword);
  NameParts parts;
  RETURN_IF_FAILED(CheckNewMember(request.name, kErrorGeometricNetworkInvalidName,
                                  INetworkCollection::kId, &parts));
  const BString& table = parts.table;
  RETURN_IF_FAILED(CheckNetworkNameFree(request.name, table));

  const IWorkspacePtr workspace(identity_.workspace);
  int32_t id = -1;
  GUID catalogId{};
  IDELogicalNetworkPtr definition;
  RETURN_IF_FAILED(InTransaction([&] {
    return KivCatalogUtil::IsCatalogSchema(workspace)
               ? AddGeomNetworkItem(element, name, &id, &catalogId, &definition)
               : AddGeomNetworkRecord(parts.database, parts.owner, table, request.type,
                                      identity_.id, &id);
  }));

  // The network is recorded; one that can't be made is taken away again, and the caller hears
  // why it could not be made.
  bool started = false;
  RETURN_IF_FAILED(StartTransaction(&started));
  request.options = ValueOf(IDELogicalNetworkPtr(&element), &IDELogicalNetwork::get_NetworkOptions);
  request.snapping = ValueOf(IDENetworkSnappingPtr(&element), &IDENetworkSnapping::get_Snapping);
  IGeometricNetworkPtr made;
  const HRESULT instantiated =
      InstantiateGeometricNetwork(id, catalogId, name, definition, request.configKeyword,
                                  request.options, request.snapping, &made);
  if (FAILED(instantiated)) {
    IErrorInfoPtr why;
    GetErrorInfo(0, &why);
    AbortTransaction(started);
    if (const IFeatureWorkspaceManageImplPtr manage{workspace}) {
      manage->DeleteByName(table, qeltDTGeometricNetwork);
    }
    SetErrorInfo(0, why);
    return instantiated;
  }
  if (const HRESULT committed = CommitTransaction(started); FAILED(committed)) {
    GiveUpMemberObject(made);
    return committed;
  }

  members_->AddNetwork(name, id, catalogId);
  KeepMemberObject(members_->networks.back().object, made);
  if (const IWorkspaceEventsImplPtr events{workspace}) {
    RETURN_IF_FAILED(events->BroadcastDatasetCreated(IDatasetPtr(made)));
  }
  return Answer(created, made);
}

HRESULT FdbDataset::CheckNetworkNameFree(TextView name, TextView table) {
  const HRESULT found = FindStoredMember(c_tnGeomNetworks, kGeometricNetworkItemType, name, table);
  if (found == S_OK) return Refuse(kErrorGeometricNetworkAlreadyExists);
  return FAILED(found) ? Refuse(found) : S_OK;
}

// A workspace without the system table has no such member yet.
HRESULT FdbDataset::FindStoredMember(TextView systemTable, const GUID& itemType, TextView name,
                                     TextView table) {
  const IWorkspacePtr workspace(identity_.workspace);
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) {
    BString found;
    const HRESULT taken =
        KivCoreUtil::GetKivObjectName(IFeatureWorkspacePtr(workspace), systemTable, table, &found);
    return taken == kErrorTableNotFound ? S_FALSE : taken;
  }
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  CatalogItems children;
  RETURN_IF_FAILED(catalog->GetChildItems(identity_.catalogId, &children));
  for (const ICatalogItemPtr& child : children) {
    if (ValueOf(child, &ICatalogItem::get_Type) == itemType &&
        EqualsNoCase(TextOf(child, &ICatalogItem::get_Name), name)) {
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT FdbDataset::AddGeomNetworkRecord(TextView database, TextView owner, TextView table,
                                         qeltNetworkType type, int32_t datasetId, int32_t* id) {
  const IWorkspacePtr workspace(identity_.workspace);
  SystemTable networks(workspace, c_tnGeomNetworks);
  ITablePtr opened;
  if (FAILED(networks.Open(&opened))) {
    RETURN_IF_FAILED(CreateGeometricNetworkTable(*workspace, networks.Name(), &opened));
  }
  if (!opened) return E_UNEXPECTED;
  return networks.Insert({{c_fnGeomNetworksDatabaseName, TextIfAny(database)},
                          {c_fnGeomNetworksOwner, OwnerValue(*opened, owner)},
                          {c_fnGeomNetworksName, String(table)},
                          {c_fnGeomNetworksNetworkType, Variant(static_cast<int32_t>(type))},
                          {c_fnGeomNetworksDatasetID, Variant(datasetId)}},
                         id);
}

HRESULT FdbDataset::AddGeomNetworkItem(IDEGeometricNetwork& element, TextView name, int32_t* id,
                                       GUID* catalogId, IDELogicalNetwork** definition) {
  const IWorkspacePtr workspace(identity_.workspace);
  const IDataElementPtr data(&element);
  const IDELogicalNetworkPtr logical(&element);
  if (!data || !logical) return E_NOINTERFACE;
  RETURN_IF_FAILED(data->put_Name(name));
  int32_t highest = 0;
  RETURN_IF_FAILED(KivCatalogUtil::GetMaxLogicalNetworkID(workspace, &highest));
  RETURN_IF_FAILED(logical->put_LogicalNetworkID(highest + 1));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(workspace, data, name, -1, VARIANT_TRUE,
                                                           identity_.catalogId, &item));
  *catalogId = ValueOf(item, &ICatalogItem::get_UUID);
  IUnknownPtr stored;
  if (!item || FAILED(item->get_Definition(&stored)) || !stored) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }
  *id = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
  return Answer(definition, IDELogicalNetworkPtr(stored));
}

HRESULT FdbDataset::InstantiateGeometricNetwork(int32_t id, const GUID& catalogId, TextView name,
                                                IDELogicalNetwork* element, TextView configKeyword,
                                                int32_t options, VARIANT_BOOL snapping,
                                                IGeometricNetwork** created) {
  RETURN_IF_FAILED(ClearOut(created));
  if (id < 1) return E_INVALIDARG;
  IGeometricNetworkInitPtr made;
  RETURN_IF_FAILED(CreateObject(kGeometricNetworkClass, &made));
  if (const HRESULT initialised = made->Init(this, id, catalogId, name, element, VARIANT_TRUE,
                                             configKeyword, options, snapping);
      FAILED(initialised)) {
    GiveUpMemberObject(made);
    return initialised;
  }
  // Attached by now, the object must be let go of here, or it would live as long as the dataset.
  const IGeometricNetworkPtr network(made);
  if (!network) {
    GiveUpMemberObject(made);
    return E_NOINTERFACE;
  }
  return Answer(created, network);
}

}  // namespace morvath
