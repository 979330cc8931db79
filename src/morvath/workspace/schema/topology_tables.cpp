// The private tables and schema records of topologies and geometric networks, and the tables of a
// consolidated logical network.

#include <functional>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/class_items.h"
#include "morvath/catalog/per_kind/classes/class_metadata.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/validation_rule_ids.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The private tables of a topology, "T_<id>_<suffix>", in the order in which they are dropped.
constexpr TextView kTopologyTableSuffixes[] = {u"DirtyAreas", u"DirtyObjects", u"PointErrors",
                                               u"LineErrors", u"PolyErrors"};

/// The tables of a consolidated logical network, which all have the same fields.
constexpr TextView kLogicalNetworkTables[] = {u"N_%d_Topology", u"N_%d_EdgeWeight",
                                              u"N_%d_JunctionWeight", u"N_%d_TurnWeight"};

/// Removes the first membership of the controller kind from the class item's definition, and stores
/// the item again.
template <class Membership>
HRESULT RemoveMembership(IWorkspace* workspace, ICatalogItem* classItem,
                         const std::function<HRESULT(IDEKivTable&)>& alsoChange = {}) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(classItem, &definition));
  IArrayPtr memberships;
  RETURN_IF_FAILED(definition->get_ControllerMemberships(&memberships));
  const int32_t count = memberships ? CountOf(memberships) : 0;
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr membership;
    RETURN_IF_FAILED(memberships->get_Element(index, &membership));
    if (!ComPtr<Membership>(membership)) continue;
    RETURN_IF_FAILED(memberships->Remove(index));
    break;
  }
  if (alsoChange) RETURN_IF_FAILED(alsoChange(*definition));
  if (memberships) RETURN_IF_FAILED(definition->putref_ControllerMemberships(memberships));
  return KivCatalogUtil::WriteDefinition(workspace, classItem, definition);
}

/// The catalog item of a controller, and the items of the classes that it relates to.
HRESULT FindControllerAndMembers(IWorkspace* workspace, const GUID& itemType, TextView name,
                                 const GUID& membership, GUID& controllerId, CatalogItems& members,
                                 ICatalogEditPtr& edit) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  edit = ICatalogEditPtr(search);
  if (!edit) return E_NOINTERFACE;
  ICatalogItemPtr controller;
  RETURN_IF_FAILED(search->GetItemByName(itemType, name, &controller));
  if (!controller) return kErrorItemNotFound;
  RETURN_IF_FAILED(controller->get_UUID(&controllerId));
  return search->GetRelatedItems(controllerId, qeltWIRROrigin, membership, nullptr, &members);
}

}  // namespace

HRESULT FdbWorkspace::GetTopologyId(TextView name, int32_t* id) {
  if (!id) return E_POINTER;
  *id = -1;
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));

  if (inCatalog) {
    ICatalogSearchPtr search;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
    ICatalogItemPtr item;
    const HRESULT found = search->GetItemByName(kTopologyItemType, name, &item);
    if (found == kErrorItemNotFound || (SUCCEEDED(found) && !item)) return S_FALSE;
    RETURN_IF_FAILED(found);
    return item->get_DatasetID(id);
  }

  // Each part of the name that is there must match; one that is not matches any row.
  SystemTable topologies(this, c_tnTopologies);
  const String where = topologies.HasNameParts(name, NameMatch::kFolded, MissingPart::kAnything);
  SystemRow row;
  RETURN_IF_FAILED(topologies.SelectOnly({{c_fnTopologiesID}, where}, row));
  if (!row.IsRead()) return S_FALSE;
  *id = row.Int(c_fnTopologiesID);
  return S_OK;
}

HRESULT FdbWorkspace::DeleteTopologyTables(TextView name) {
  int32_t id = -1;
  const HRESULT found = GetTopologyId(name, &id);
  if (found != S_OK) return found;

  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this));
  for (const TextView suffix : kTopologyTableSuffixes) {
    BString qualified;
    RETURN_IF_FAILED(GetFullyQualifiedName(Format(u"T_%d_%s", id, suffix), &qualified));
    // A topology that was never validated lacks some of its tables, which is no failure.
    if (inCatalog) {
      StringArray relationshipClasses;
      KivCatalogUtil::DeleteFeatureClassMetadata(this, qualified, relationshipClasses, false);
    } else {
      int32_t classId = -1;
      KivCoreUtil::DeleteFeatureClassMetadata(this, qualified, &classId, false);
    }
    DeleteDBMStable(qualified);
  }
  SetErrorInfo(0, nullptr);
  return S_OK;
}

HRESULT FdbWorkspace::DeleteTopologyMetadata(TextView name) {
  if (KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this))) {
    return DeleteTopologyMetadataEx(name);
  }
  int32_t id = -1;
  const HRESULT found = GetTopologyId(name, &id);
  if (found != S_OK) return found;
  const IWorkspaceSchemaImplPtr schema(this);
  if (!schema) return E_NOINTERFACE;

  // Every statement runs, so that as much as can go does; the last failure is the answer.
  HRESULT last = S_OK;
  const auto run = [&last](HRESULT result) {
    if (FAILED(result)) last = result;
  };
  SystemTable featureClasses(this, c_tnFeatureClasses);
  run(featureClasses.Execute(Format(u"UPDATE %s SET %s = NULL WHERE %s = %ld",
                                    featureClasses.Name(), c_fnFeatureClassesGraphID,
                                    c_fnFeatureClassesGraphID, id)));
  run(DeleteTopologyRules(id));
  SystemTable topologies(this, c_tnTopologies);
  run(topologies.Execute(
      Format(u"DELETE FROM %s WHERE %s = %ld", topologies.Name(), c_fnTopologiesID, id)));
  SystemTable topologyClasses(this, c_tnTopoClasses);
  run(topologyClasses.Execute(Format(u"DELETE FROM %s WHERE %s = %ld", topologyClasses.Name(),
                                     c_fnTopoClassesTopologyID, id)));

  for (const auto table :
       {qeltSystemTableFeatureClasses, qeltSystemTableTopologies, qeltSystemTableTopoClasses}) {
    RefreshSchemaCache(table);
  }
  return last;
}

HRESULT FdbWorkspace::DeleteTopologyRules(int32_t topologyId) {
  const IWorkspaceSchemaImplPtr schema(this);
  if (!schema) return E_NOINTERFACE;
  String ids;
  RETURN_IF_FAILED(KivCoreUtil::GetValidationRulesIdList(this, qeltRTTopology, topologyId, ids));
  if (ids.empty()) return S_OK;

  SystemTable rules(this, c_tnTopoRules);
  RETURN_IF_FAILED(rules.Execute(
      Format(u"DELETE FROM %s WHERE %s IN (%s)", rules.Name(), c_fnTopoRulesRuleID, ids)));
  RefreshSchemaCache(qeltSystemTableTopoRules);
  SystemTable validationRules(this, c_tnValidationRules);
  const HRESULT deleted = validationRules.Execute(Format(
      u"DELETE FROM %s WHERE %s IN (%s)", validationRules.Name(), c_fnValidationRulesID, ids));
  if (SUCCEEDED(deleted)) RefreshSchemaCache(qeltSystemTableValidRules);
  return deleted;
}

HRESULT FdbWorkspace::DeleteTopologyMetadataEx(TextView name) {
  GUID topologyId{};
  CatalogItems members;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(FindControllerAndMembers(this, kTopologyItemType, name,
                                            kFeatureClassInTopologyRelationship, topologyId,
                                            members, edit));
  for (const ICatalogItemPtr& member : members) {
    RETURN_IF_FAILED(RemoveMembership<IGPTopologyMembership>(this, member));
  }
  return edit->DeleteItem(topologyId);
}

HRESULT FdbWorkspace::DeleteGeometricNetworkMetadataEx(TextView name) {
  GUID networkId{};
  CatalogItems members;
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(FindControllerAndMembers(this, kGeometricNetworkItemType, name,
                                            kFeatureClassInGeometricNetworkRelationship, networkId,
                                            members, edit));
  // A class that leaves its network becomes a simple feature class again.
  const String simpleFeatures = GuidToText(kFeatureClass);
  const auto makeSimple = [&simpleFeatures](IDEKivTable& definition) -> HRESULT {
    if (const IDEFeatureClassPtr featureClass{&definition}) {
      RETURN_IF_FAILED(featureClass->put_FeatureType(qeltFTSimple));
    }
    return definition.put_CLSID(simpleFeatures);
  };
  for (const ICatalogItemPtr& member : members) {
    RETURN_IF_FAILED(RemoveMembership<IGPGeometricNetworkMembership>(this, member, makeSimple));
  }
  return edit->DeleteItem(networkId);
}

HRESULT FdbWorkspace::CreateConsolidatedLogicalNetwork(int32_t networkId) {
  const IFieldsPtr fields(MakeFields({
      MakeOIDField(u"OID"),
      MakeField(u"BLOBTABLEID", qeltFieldTypeInteger, {.nullable = false}),
      MakeField(u"PAGENUMBER", qeltFieldTypeInteger, {.nullable = false}),
      MakeField(u"PAGEBLOB", qeltFieldTypeBlob),
  }));
  if (!fields) return E_OUTOFMEMORY;
  for (const TextView form : kLogicalNetworkTables) {
    ITablePtr table;
    RETURN_IF_FAILED(CreateTable(Format(form, networkId), fields, nullptr, nullptr, {}, &table));
    RETURN_IF_FAILED(CreateLogicalNetworkBlobTableIndexes(table));
  }
  return S_OK;
}

HRESULT FdbWorkspace::CreateLogicalNetworkBlobTableIndexes(ITable* table) {
  if (!table) return E_INVALIDARG;
  const IDatasetPtr dataset(table);
  if (!dataset) return E_NOINTERFACE;
  BString qualified, database, owner, bareName;
  RETURN_IF_FAILED(dataset->get_Name(&qualified));
  RETURN_IF_FAILED(ParseTableName(qualified, &database, &owner, &bareName));
  const IIndexPtr index(
      MakeIndex(Format(u"%s_0", bareName),
                {MakeField(u"PAGENUMBER", qeltFieldTypeInteger, {.nullable = false})}));
  if (!index) return E_OUTOFMEMORY;
  return table->AddIndex(index);
}

}  // namespace morvath
