#include "morvath/catalog/per_kind/object_names.h"

#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

HRESULT ReadIdOfNamedRow(IWorkspace* workspace, TextView tableName, TextView objectName,
                         NameMatch match, TextView column, int32_t* id) {
  if (!id) return E_POINTER;
  if (const HRESULT result = CheckHasSystemTables(workspace); result != S_OK) return result;
  SystemTable table(workspace, tableName);
  SystemRow row;
  const HRESULT found = table.SelectFirst({.columns = table.Columns({column}),
                                           .where = table.IsNamed(objectName, match),
                                           .ifRefused = S_FALSE},
                                          row);
  return found == S_OK ? Answer(id, row.Int(column)) : found;
}

TextView Or(TextView column, TextView usual) { return column.empty() ? usual : column; }

/// A name with a database part and no owner is stored with a null owner.
String IsOwnedBy(SystemTable& table, TextView column, TextView owner) {
  const String term = table.EqualsFolded(column, owner);
  return owner.empty() ? Format(u"(%s IS NULL OR %s)", column, term) : term;
}

}  // namespace

HRESULT GetKivObjectInfo(IFeatureWorkspace* workspace, TextView tableName, TextView databaseColumn,
                         TextView ownerColumn, TextView nameColumn, TextView idColumn,
                         TextView objectName, BSTR* name, int32_t* id) {
  ClearOut(name, id);
  if (!workspace || tableName.IsNull() || !name) return E_POINTER;
  if (const IWorkspaceSchemaCacheImplPtr caches(workspace); caches && !id) {
    const HRESULT cached = caches->GetKivObjectName(tableName, objectName, name);
    if (FAILED(cached) || cached == S_OK) return cached;
  }

  const IWorkspacePtr database(workspace);
  SystemTable table(database, tableName);
  const String databaseName = table.Column(Or(databaseColumn, c_fnObjectClassesDatabaseName));
  const String owner = table.Column(Or(ownerColumn, c_fnObjectClassesOwner));
  const String ownName = table.Column(Or(nameColumn, c_fnObjectClassesName));
  const String rowId = table.Column(Or(idColumn, c_fnObjectClassesID));
  RETURN_IF_FAILED(table.Status());
  BString fullName;
  RETURN_IF_FAILED(
      IWorkspaceSchemaImplPtr(workspace)->GetFullyQualifiedName(objectName, &fullName));

  // Only the columns that the name has parts for are read: some tables lack the others.
  const NameParts parts = table.Parse(fullName);
  SystemQuery query{.columns = {}, .ifRefused = S_FALSE};
  const auto match = [&](const String& column, TextView term) {
    query.columns.push_back(column);
    query.where = SqlAnd({query.where, term});
  };
  if (!parts.database.empty())
    match(databaseName, table.EqualsFolded(databaseName, parts.database));
  if (!parts.database.empty() || !parts.owner.empty()) {
    match(owner, IsOwnedBy(table, owner, parts.owner));
  }
  match(ownName, table.EqualsFolded(ownName, parts.table));
  if (id) query.columns.push_back(rowId);
  RETURN_IF_FAILED(table.Status());

  SystemRow row;
  const HRESULT found = table.SelectFirst(query, row);
  if (FAILED(found)) return E_FAIL;
  if (found == S_FALSE) {
    Answer(name, objectName);
    return S_FALSE;
  }
  if (id) *id = row.Int(rowId);
  return ISQLSyntaxPtr(workspace)->QualifyTableName(row.Text(databaseName), row.Text(owner),
                                                    row.Text(ownName), name);
}

HRESULT GetKivObjectName(IFeatureWorkspace* workspace, TextView tableName, TextView objectName,
                         BSTR* name) {
  return GetKivObjectInfo(workspace, tableName, {}, {}, {}, {}, objectName, name);
}

HRESULT GetKivObjectName(IFeatureWorkspace* workspace, TextView tableName, TextView databaseColumn,
                         TextView ownerColumn, TextView nameColumn, TextView objectName,
                         BSTR* name) {
  return GetKivObjectInfo(workspace, tableName, databaseColumn, ownerColumn, nameColumn, {},
                          objectName, name);
}

HRESULT GetKivObjectNameFromID(IWorkspace* workspace, TextView tableName, int32_t id, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (id == -1) return S_FALSE;
  if (const HRESULT result = CheckHasSystemTables(workspace); result != S_OK) return result;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetNameFromID(workspace, id, name);
  }
  if (const IWorkspaceSchemaCacheImplPtr caches(workspace); caches) {
    const HRESULT cached = caches->GetKivObjectNameFromID(tableName, id, name);
    if (FAILED(cached) || cached == S_OK) return cached;
  }

  SystemTable table(workspace, tableName);
  SystemRow row;
  const HRESULT found = table.SelectFirst(
      {table.NameColumns(), SqlEquals(table.Column(c_fnObjectClassesID), id)}, row);
  return found == S_OK ? table.QualifiedName(row, name) : found;
}

HRESULT GetKivObjectID(IWorkspace* workspace, TextView tableName, TextView objectName,
                       int32_t* id) {
  return ReadIdOfNamedRow(workspace, tableName, objectName, NameMatch::kFolded, c_fnObjectClassesID,
                          id);
}

HRESULT GetKivObjectFeatureDatasetID(IWorkspace* workspace, TextView tableName, TextView objectName,
                                     int32_t* datasetId) {
  return ReadIdOfNamedRow(workspace, tableName, objectName, NameMatch::kExact,
                          c_fnObjectClassesDatasetID, datasetId);
}

HRESULT GetObjectClassFeatureDatasetID(IWorkspace* workspace, TextView className,
                                       int32_t* datasetId) {
  return GetKivObjectFeatureDatasetID(workspace, c_tnObjectClasses, className, datasetId);
}

}  // namespace morvath::KivCoreUtil
