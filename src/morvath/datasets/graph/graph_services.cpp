// What a network-like dataset asks of its members, its workspace and its logical network:
// versioning, transactions, the records of its rules, reconcile tests and storage migrations.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/graph/graph.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

template <class Visit>
HRESULT Graph::ForEachOpenMember(Visit visit) {
  const IFeatureClassContainerExPtr container(featureDataset_);
  if (!container) return E_NOINTERFACE;
  for (const MemberClass& member : memberClasses_) {
    IFeatureClassPtr featureClass;
    if (FAILED(container->get_ClassByIDEx(member.classId, &featureClass)) || !featureClass) {
      continue;
    }
    const HRESULT visited = visit(*featureClass);
    if (FAILED(visited) || visited == kStopLoop) return visited;
  }
  return S_OK;
}

// ---- IVersionedObject ---------------------------------------------------------------------------

HRESULT Graph::get_Version(IVersion** version) {
  RETURN_IF_FAILED(ClearOut(version));
  const IVersionedObjectPtr dataset(featureDataset_);
  return dataset ? dataset->get_Version(version) : kErrorNotSupported;
}

HRESULT Graph::RegisterAsVersioned(VARIANT_BOOL versioned) {
  return versioned == VARIANT_TRUE ? StartVersioning(VARIANT_FALSE) : StopVersioning(VARIANT_FALSE);
}

HRESULT Graph::get_IsRegisteredAsVersioned(VARIANT_BOOL* registered) {
  VARIANT_BOOL movesEditsToBase = VARIANT_FALSE;
  return GetRegistrationInfo(registered, &movesEditsToBase);
}

HRESULT Graph::RegisterFeatureClassesAsVersioned() {
  return ForEachOpenMember([](IFeatureClass& member) {
    const IVersionedObjectPtr versioned(&member);
    if (!versioned)
      return FdaCoreUtil::ChainError(kErrorClassNotVersionable, IVersionedObject::kId);
    return versioned->StartVersioning(VARIANT_FALSE);
  });
}

HRESULT Graph::UnRegisterFeatureClassesAsVersioned(VARIANT_BOOL flag) {
  return ForEachOpenMember([flag](IFeatureClass& member) {
    const IVersionedObjectPtr versioned(&member);
    if (!versioned)
      return FdaCoreUtil::ChainError(kErrorClassNotVersionable, IVersionedObject::kId);
    return versioned->StopVersioning(flag);
  });
}

HRESULT Graph::AreFeatureClassesRegisteredAsVersioned(VARIANT_BOOL* registered) {
  if (!registered) return E_POINTER;
  *registered = VARIANT_FALSE;
  const HRESULT walked = ForEachOpenMember([registered](IFeatureClass& member) -> HRESULT {
    const IVersionedObjectPtr versioned(&member);
    if (!versioned) return kErrorClassNotVersionable;
    VARIANT_BOOL movesEditsToBase = VARIANT_FALSE;
    RETURN_IF_FAILED(versioned->GetRegistrationInfo(registered, &movesEditsToBase));
    return *registered ? S_OK : kStopLoop;
  });
  return FAILED(walked) ? walked : S_OK;
}

HRESULT Graph::RegisterClassAsVersioned(IClass* objectClass) {
  if (!IVersionedObjectPtr(featureDataset_)) return S_FALSE;
  VARIANT_BOOL registered = VARIANT_FALSE;
  RETURN_IF_FAILED(get_IsRegisteredAsVersioned(&registered));
  if (registered != VARIANT_TRUE) return S_FALSE;
  const IVersionedObjectPtr versioned(objectClass);
  return versioned ? versioned->RegisterAsVersioned(VARIANT_TRUE) : kErrorClassNotVersionable;
}

// ---- Transactions -------------------------------------------------------------------------------

HRESULT Graph::StartTransaction(bool* started) {
  if (!started) return E_POINTER;
  *started = false;
  IWorkspacePtr workspace;
  get_Workspace(&workspace);
  const ITransactionsPtr transactions(workspace);
  if (!transactions) return S_FALSE;
  const HRESULT result = transactions->StartTransaction();
  if (FAILED(result)) return E_FAIL;
  *started = result == S_OK;
  return result;
}

HRESULT Graph::CommitTransaction(bool started) {
  if (!started) return S_FALSE;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const ITransactionsPtr transactions(workspace);
  return transactions ? transactions->CommitTransaction() : E_UNEXPECTED;
}

HRESULT Graph::AbortTransaction(bool started) {
  if (!started) return S_FALSE;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const ITransactionsPtr transactions(workspace);
  return transactions ? transactions->AbortTransaction() : E_UNEXPECTED;
}

// ---- Rule records -------------------------------------------------------------------------------

namespace {

/// The name under which a system table is reached; the base name when the workspace tells none.
String SystemTableName(IWorkspace* workspace, TextView baseName) {
  BString qualified;
  if (const IWorkspaceSchemaImplPtr schema{workspace};
      schema && SUCCEEDED(schema->GetSystemTableName(baseName, &qualified)) && !qualified.empty()) {
    return String(qualified);
  }
  return String(baseName);
}

/// The rules of a graph's catalog definition: a network's, or else a topology's.
HRESULT ReadRules(IUnknown* definition, IArray** rules) {
  if (const IDENetworkRulesPtr network{definition}) return network->get_ConnectivityRules(rules);
  if (const IDETopologyPtr topology{definition}) return topology->get_TopologyRules(rules);
  return E_NOINTERFACE;
}

HRESULT WriteRules(IUnknown* definition, IArray* rules) {
  if (const IDENetworkRulesPtr network{definition}) return network->putref_ConnectivityRules(rules);
  if (const IDETopologyPtr topology{definition}) return topology->putref_TopologyRules(rules);
  return E_NOINTERFACE;
}

}  // namespace

HRESULT Graph::AddValidationRuleRecord(IRule* rule, VARIANT* newId) {
  if (!rule || !newId) return E_POINTER;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  ITablePtr table;
  RETURN_IF_FAILED(features->OpenTable(SystemTableName(workspace, c_tnValidationRules), &table));
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Insert(VARIANT_FALSE, &cursor));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));

  qeltRuleType type{};
  RETURN_IF_FAILED(rule->get_Type(&type));
  BString helpString;
  RETURN_IF_FAILED(rule->get_Helpstring(&helpString));
  int32_t category = -1;
  RETURN_IF_FAILED(rule->get_Category(&category));
  const auto put = [&](TextView column, const Variant& value) {
    int32_t index = -1;
    if (SUCCEEDED(cursor->FindField(column, &index)) && index >= 0) buffer->put_Value(index, value);
  };
  put(c_fnValidationRulesClassID, Variant(id_));
  put(c_fnValidationRulesRuleType, Variant(static_cast<int32_t>(type)));
  put(c_fnValidationRulesRuleCategory, Variant(category));
  put(c_fnValidationRulesHelpString, Variant(String(helpString)));
  RETURN_IF_FAILED(cursor->InsertRow(buffer, newId));

  if (const IWorkspaceSchemaCacheImplPtr caches{workspace}) {
    caches->RefreshSchemaCache(qeltSystemTableValidRules);
  }
  return rule->put_ID(ToInt32(*newId).value_or(-1));
}

HRESULT Graph::OpenTableByName(TextView name, ITable** table, bool systemTable) {
  RETURN_IF_FAILED(ClearOut(table));
  const IDatasetPtr parent(parentCount_.Parent());
  if (!parent) return E_UNEXPECTED;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(parent->get_Workspace(&workspace));
  String qualified(name);
  if (const IWorkspaceSchemaImplPtr schema{workspace}) {
    BString made;
    const HRESULT named = systemTable ? schema->GetSystemTableName(name, &made)
                                      : schema->GetFullyQualifiedName(name, &made);
    if (SUCCEEDED(named) && !made.empty()) qualified = made;
  }
  const IFeatureWorkspacePtr features(workspace);
  return features ? features->OpenTable(qualified, table) : E_NOINTERFACE;
}

HRESULT Graph::DeleteRowFromTable(TextView table, int32_t id, TextView column) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const String qualifiedTable = SystemTableName(workspace, table);
  BString qualifiedColumn;
  if (const ISQLSyntaxPtr syntax{workspace}) {
    syntax->QualifyColumnName(qualifiedTable, column, &qualifiedColumn);
  }
  if (qualifiedColumn.empty()) qualifiedColumn = BString(column);
  return workspace->ExecuteSQL(
      Format(u"DELETE FROM %s WHERE %s = %d", qualifiedTable, String(qualifiedColumn), id));
}

HRESULT Graph::DeleteRuleEntry(int32_t ruleId, TextView table, TextView idColumn) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (KivCatalogUtil::IsCatalogSchema(workspace)) return DeleteRuleFromCatalog(ruleId);
  RETURN_IF_FAILED(DeleteRowFromTable(c_tnValidationRules, ruleId, c_fnValidationRulesID));
  return DeleteRowFromTable(table, ruleId, idColumn);
}

// A graph whose item does not exist has no rules to lose; any other failure to find it leaves the
// rule stored, and is the answer.
HRESULT Graph::DeleteRuleFromCatalog(int32_t ruleId) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  if (!manager) return E_NOINTERFACE;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return E_NOINTERFACE;
  ICatalogItemPtr item;
  const HRESULT found = search->GetItemByUUID(catalogId_, &item);
  if (found == kErrorItemNotFound || (SUCCEEDED(found) && !item)) return S_OK;
  RETURN_IF_FAILED(found);

  IUnknownPtr definition;
  if (FAILED(item->get_Definition(&definition)) || !definition) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }
  IArrayPtr rules;
  RETURN_IF_FAILED(ReadRules(definition, &rules));
  const int32_t count = rules ? ValueOf(rules, &IArray::get_Count) : 0;
  int32_t position = -1;
  for (int32_t index = 0; index < count && position < 0; ++index) {
    IUnknownPtr element;
    RETURN_IF_FAILED(rules->get_Element(index, &element));
    if (ValueOf(IRulePtr(element), &IRule::get_ID, -1) == ruleId) position = index;
  }
  if (position < 0) return E_FAIL;
  RETURN_IF_FAILED(rules->Remove(position));
  RETURN_IF_FAILED(WriteRules(definition, rules));
  RETURN_IF_FAILED(KivCatalogUtil::WriteDefinition(workspace, item, definition));
  catalogDefinition_ = IDataElementPtr(definition);
  return S_OK;
}

// ---- Reconcile tests ----------------------------------------------------------------------------

namespace {

bool AnyDifference(IConflictClassImpl* changes, int64_t objectId, qeltMergeState state,
                   std::initializer_list<int32_t> kinds) {
  // A class that took no part in the reconcile has no differences.
  if (!changes) return false;
  VARIANT_BOOL flag = VARIANT_FALSE;
  for (const int32_t kind : kinds) {
    flag = VARIANT_FALSE;
    changes->IsDifference(objectId, state, static_cast<qeltDifferenceType>(kind), &flag);
    if (flag) return true;
  }
  return false;
}

}  // namespace

bool Graph::IsFeatureDifference(int32_t classId, int64_t objectId, qeltMergeState state,
                                const ConflictClasses& classes) {
  return AnyDifference(classes.Find(classId), objectId, state, {1, 0, 2});
}

bool Graph::IsFeatureConflict(int32_t classId, int64_t objectId, qeltMergeState state,
                              const ConflictClasses& classes) {
  return AnyDifference(classes.Find(classId), objectId, state, {3, 4, 5});
}

// ---- Logical networks ---------------------------------------------------------------------------

template <class Change>
HRESULT Graph::ChangeLogicalNetwork(IClass* objectClass, INetwork* network, Change change) {
  const INetSchemaUpdatePtr update(network);
  if (!update) return E_NOINTERFACE;
  RETURN_IF_FAILED(update->StartSchemaUpdating());
  const int32_t classId =
      ValueOf(IObjectClassPtr(objectClass), &IObjectClass::get_ObjectClassID, -1);
  RETURN_IF_FAILED(change(classId));
  return update->StopSchemaUpdating();
}

HRESULT Graph::AddClassToLogicalNetwork(IClass* objectClass, INetwork* network) {
  const INetSchemaAddClassPtr adds(network);
  if (!adds) return E_NOINTERFACE;
  return ChangeLogicalNetwork(objectClass, network, [&](int32_t classId) {
    IUnknownPtr added;
    return adds->AddUserClass(classId, &added);
  });
}

HRESULT Graph::DeleteClassFromLogicalNetwork(IClass* objectClass, INetwork* network) {
  const INetSchemaDeleteClassPtr deletes(network);
  if (!deletes) return E_NOINTERFACE;
  return ChangeLogicalNetwork(objectClass, network,
                              [&](int32_t classId) { return deletes->DeleteUserClass(classId); });
}

// ---- Storage migrations -------------------------------------------------------------------------

template <class Interface, class Migrate>
HRESULT Graph::MigrateMembers(Migrate migrate) {
  HRESULT first = S_OK;
  const HRESULT walked = ForEachOpenMember([&](IFeatureClass& member) {
    const ComPtr<Interface> migration(&member);
    if (!migration) return S_OK;
    const HRESULT migrated = migrate(*migration);
    if (FAILED(migrated) && SUCCEEDED(first)) first = migrated;
    return S_OK;
  });
  return FAILED(walked) ? walked : first;
}

HRESULT Graph::MigrateGeometryStorageOfFeatureClasses(TextView configKeyword) {
  return MigrateMembers<IStorageMigration>([&](IStorageMigration& migration) {
    return migration.MigrateGeometryStorage(configKeyword);
  });
}

HRESULT Graph::MigrateAttributeStorageOfFeatureClasses(TextView configKeyword) {
  return MigrateMembers<IStorageMigration>([&](IStorageMigration& migration) {
    return migration.MigrateAttributeStorage(configKeyword);
  });
}

HRESULT Graph::MigrateRasterStorageOfFeatureClasses(TextView configKeyword) {
  return MigrateMembers<IStorageMigration>(
      [&](IStorageMigration& migration) { return migration.MigrateRasterStorage(configKeyword); });
}

HRESULT Graph::MigrateObjectIDOfFeatureClasses() {
  return MigrateMembers<IObjectIdMigration>(
      [](IObjectIdMigration& migration) { return migration.MigrateObjectIDTo64Bit(); });
}

}  // namespace morvath
