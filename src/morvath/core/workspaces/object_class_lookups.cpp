#include "morvath/core/workspaces/object_class_lookups.h"

#include <vector>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::FdaCoreUtil {

namespace {

using namespace KivCoreUtil;

/// S_FALSE for a directory, which registers no classes.
HRESULT CanHaveClasses(IWorkspace* workspace) {
  VARIANT_BOOL isDirectory = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace->IsDirectory(&isDirectory));
  return isDirectory ? S_FALSE : S_OK;
}

template <class Interface>
HRESULT GetCatalogAs(IWorkspace* workspace, Interface** result) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  ICatalogDatasetPtr catalog;
  if (manager) RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  return catalog ? Answer(result, catalog) : E_NOINTERFACE;
}

HRESULT GetStoredName(IWorkspace* workspace, TextView name, BSTR* storedName) {
  const IWorkspaceSchemaImplPtr schema(workspace);
  return schema ? schema->GetFullyQualifiedName(name, storedName) : E_NOINTERFACE;
}

HRESULT AllowMissing(HRESULT lookup) { return lookup == kErrorItemNotFound ? S_FALSE : lookup; }

HRESULT NameFromCatalog(IWorkspace* workspace, int32_t id, BSTR* name) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalogAs(workspace, &catalog));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(AllowMissing(catalog->GetItemByDatasetID(id, &item)));
  return item ? item->get_Name(name) : S_FALSE;
}

HRESULT IdFromCatalog(IWorkspace* workspace, TextView name, int32_t* id) {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(GetCatalogAs(workspace, &catalog));
  BString storedName;
  RETURN_IF_FAILED(GetStoredName(workspace, name, &storedName));
  int32_t found = -1;
  const HRESULT result =
      catalog->GetItemIDs(kAbstractTableItemType, storedName, &found, nullptr, nullptr);
  return SUCCEEDED(result) ? Answer(id, found) : AllowMissing(result);
}

HRESULT ModelNameFromCatalog(IWorkspace* workspace, TextView name, BSTR* modelName) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalogAs(workspace, &catalog));
  BString storedName;
  RETURN_IF_FAILED(GetStoredName(workspace, name, &storedName));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(AllowMissing(catalog->GetItemByName(kAbstractTableItemType, storedName, &item)));
  if (!item) return S_FALSE;

  IUnknownPtr definition;
  RETURN_IF_FAILED(item->get_Definition(&definition));
  const IDEKivTablePtr table(definition);
  return table ? table->get_ModelName(modelName) : E_NOINTERFACE;
}

/// Null unless the cache is active.
IObjectClassSchemaCacheImplPtr CacheOf(IWorkspace* workspace) {
  ISchemaCacheImplPtr cache;
  if (const IWorkspaceSchemaCacheImplPtr caches{workspace})
    caches->get_SchemaCache(qeltSystemTableObjectClasses, &cache);
  return IObjectClassSchemaCacheImplPtr(cache);
}

/// The lookups in the older table of object classes.
class ObjectClassesTable {
 public:
  explicit ObjectClassesTable(IWorkspace* workspace)
      : queries_(workspace), schema_(workspace), syntax_(workspace) {}

  HRESULT FindName(int32_t id, BSTR* name) {
    RETURN_IF_FAILED(Open());
    std::vector<Variant> parts;
    const HRESULT found =
        ReadFirst({c_fnObjectClassesDatabaseName, c_fnObjectClassesOwner, c_fnObjectClassesName},
                  Format(u"%s = %d", Column(c_fnObjectClassesID), id), parts);
    if (found != S_OK) return found;
    return syntax_->QualifyTableName(TextOf(parts[0]), TextOf(parts[1]), TextOf(parts[2]), name);
  }

  HRESULT FindId(TextView name, int32_t* id) {
    RETURN_IF_FAILED(Open());
    BString upper, database, owner, table;
    if (FAILED(schema_->GetUpperCaseFunction(&upper))) return E_FAIL;
    RETURN_IF_FAILED(syntax_->ParseTableName(name, &database, &owner, &table));

    const auto matches = [&](TextView column, TextView part) {
      return Format(u"%s(%s) = %s", upper, Column(column), StringLiteral(ToUpper(part)));
    };
    std::vector<String> conditions{matches(c_fnObjectClassesName, table)};
    if (!database.empty()) conditions.push_back(matches(c_fnObjectClassesDatabaseName, database));
    if (!owner.empty()) conditions.push_back(matches(c_fnObjectClassesOwner, owner));

    std::vector<Variant> values;
    const HRESULT found = ReadFirst({c_fnObjectClassesID}, Join(conditions, u" AND "), values);
    if (found != S_OK) return found == kErrorFieldNotFound ? E_FAIL : found;
    return Answer(id, values[0].AsInt32(-1));
  }

  HRESULT FindModelName(TextView name, BSTR* modelName) {
    RETURN_IF_FAILED(Open());
    BString database, owner, table;
    RETURN_IF_FAILED(syntax_->ParseTableName(name, &database, &owner, &table));

    const auto equals = [&](TextView column, TextView part) {
      return Format(u"%s = %s", Column(column), StringLiteral(part));
    };
    std::vector<String> conditions{equals(c_fnObjectClassesName, table)};
    if (!owner.empty()) {
      conditions.push_back(equals(c_fnObjectClassesOwner, owner));
      if (!database.empty()) conditions.push_back(equals(c_fnObjectClassesDatabaseName, database));
    }

    std::vector<Variant> values;
    const HRESULT found =
        ReadFirst({c_fnObjectClassesModelName}, Join(conditions, u" AND "), values);
    if (found != S_OK) return found;
    return values[0].IsNullOrEmpty() ? S_FALSE : Answer(modelName, TextOf(values[0]));
  }

 private:
  HRESULT Open() {
    if (!queries_ || !schema_ || !syntax_) return E_NOINTERFACE;
    return schema_->GetSystemTableName(c_tnObjectClasses, &table_);
  }

  BString Column(TextView name) const {
    BString qualified;
    return SUCCEEDED(syntax_->QualifyColumnName(table_, name, &qualified)) ? qualified
                                                                           : BString(name);
  }

  /// The values of the first row that meets the condition; S_FALSE when none does.
  HRESULT ReadFirst(std::initializer_list<TextView> names, TextView condition,
                    std::vector<Variant>& values) const {
    std::vector<BString> columns;
    for (const TextView name : names) columns.push_back(Column(name));

    IQueryDefPtr query;
    if (FAILED(queries_->CreateQueryDef(&query)) || !query) return E_FAIL;
    RETURN_IF_FAILED(query->put_Tables(table_));
    RETURN_IF_FAILED(query->put_SubFields(Join(columns, u", ")));
    RETURN_IF_FAILED(query->put_WhereClause(condition));
    ICursorPtr cursor;
    if (FAILED(query->Evaluate(&cursor)) || !cursor) return E_FAIL;

    IRowPtr row;
    RETURN_IF_FAILED(cursor->NextRow(&row));
    for (const BString& column : columns) {
      int32_t index = -1;
      if (FAILED(cursor->FindField(column, &index)) || index < 0) return kErrorFieldNotFound;
      if (row && FAILED(row->get_Value(index, &values.emplace_back()))) return E_FAIL;
    }
    return row ? S_OK : S_FALSE;
  }

  IFeatureWorkspacePtr queries_;
  IWorkspaceSchemaImplPtr schema_;
  ISQLSyntaxPtr syntax_;
  BString table_;
};

}  // namespace

HRESULT GetObjectClassName(IWorkspace* workspace, int32_t id, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (!workspace) return E_POINTER;
  if (const HRESULT can = CanHaveClasses(workspace); can != S_OK) return FAILED(can) ? E_FAIL : can;

  if (KivCatalogUtil::IsCatalogSchema(workspace)) return NameFromCatalog(workspace, id, name);
  if (const auto cache = CacheOf(workspace)) return cache->GetNameByID(id, name);
  return ObjectClassesTable(workspace).FindName(id, name);
}

HRESULT GetObjectClassID(IWorkspace* workspace, TextView name, int32_t* id) {
  if (!workspace || !id) return E_POINTER;
  if (const HRESULT can = CanHaveClasses(workspace); can != S_OK) return can;

  if (KivCatalogUtil::IsCatalogSchema(workspace)) return IdFromCatalog(workspace, name, id);
  if (const auto cache = CacheOf(workspace)) {
    CachedObjectClass record;
    return cache->FindByName(name, &record) == S_OK ? Answer(id, record.id) : S_FALSE;
  }
  return ObjectClassesTable(workspace).FindId(name, id);
}

HRESULT GetObjectClassModelName(IWorkspace* workspace, TextView name, BSTR* modelName) {
  RETURN_IF_FAILED(ClearOut(modelName));
  if (!workspace) return E_POINTER;
  if (const HRESULT can = CanHaveClasses(workspace); can != S_OK) return FAILED(can) ? E_FAIL : can;

  if (KivCatalogUtil::IsCatalogSchema(workspace))
    return ModelNameFromCatalog(workspace, name, modelName);
  return ObjectClassesTable(workspace).FindModelName(name, modelName);
}

}  // namespace morvath::FdaCoreUtil
