// Renaming a feature dataset, in the older system tables or in the item catalog, with the paths
// of the items it holds.

#include <functional>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/names/name_validation.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

HRESULT RefuseDataset(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IDataset::kId, description);
}

HRESULT Chained(HRESULT failure) {
  return FAILED(failure) ? FdaCoreUtil::ChainError(failure, IDataset::kId) : failure;
}

/// What a rename changed in memory, to be put back when it fails.
using PutBacks = std::vector<std::function<void()>>;

void PutBack(PutBacks& putBacks) {
  for (auto step = putBacks.rbegin(); step != putBacks.rend(); ++step) (*step)();
}

}  // namespace

HRESULT FdbDataset::Rename(TextView newName) {
  if (newName.IsNull()) return E_INVALIDARG;
  const IWorkspacePtr workspace(identity_.workspace);
  const ISQLSyntaxPtr syntax(workspace);
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!workspace || !syntax || !schema) return E_NOINTERFACE;
  const EventLogTimer timer(
      {.type = EventLog::kInformation,
       .category = u"Vornast.FeatureDataset.RenameDataset",
       .label = u"DatasetRenamed"},
      [this, text = String(newName)] { return identity_.name + u" -> " + text; });

  const String current = identity_.name;
  const HRESULT valid = KivCoreUtil::ValidateNewName(workspace, newName, current);
  RETURN_IF_FAILED(valid);
  if (valid == S_FALSE) {
    return RefuseDataset(kErrorDatasetInvalidName,
                         KivCoreUtil::GetUnQualifiedNameForServer(newName));
  }
  const HRESULT owner = FdaCoreUtil::UserIsOwner(workspace, current);
  RETURN_IF_FAILED(owner);
  if (owner == S_FALSE) return RefuseDataset(kErrorMustBeOwner);
  BString qualifiedText;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(newName, &qualifiedText));
  const String qualified(qualifiedText.View());

  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(workspace);
  bool taken = false;
  if (inCatalog) {
    VARIANT_BOOL exists = VARIANT_FALSE;
    RETURN_IF_FAILED(Chained(KivCatalogUtil::GetNewPhysicalNameAndPathExists(
        workspace, kFeatureDatasetItemType, current, qualified, &exists)));
    taken = exists != VARIANT_FALSE;
  } else {
    BString stored;
    const HRESULT found =
        KivCoreUtil::GetKivObjectName(identity_.workspace, c_tnFeatureDatasets, newName, &stored);
    RETURN_IF_FAILED(Chained(found));
    taken = found == S_OK;
  }
  if (taken) return RefuseDataset(kErrorDatasetAlreadyExists);

  BString database, ownerPart, table;
  RETURN_IF_FAILED(syntax->ParseTableName(qualified, &database, &ownerPart, &table));
  if (table.empty()) {
    return RefuseDataset(kErrorDatasetInvalidName,
                         KivCoreUtil::GetUnQualifiedNameForServer(qualified));
  }
  if (identity_.id < 1) return E_UNEXPECTED;

  bool started = false;
  const HRESULT began = StartTransaction(&started);
  if (FAILED(began)) {
    AbortTransaction(started);
    return began;
  }
  PutBacks putBacks;
  // Inside a caller's transaction as well, a rename that fails leaves no record half rewritten.
  const HRESULT stored = AsOneStep(workspace, [&] {
    return inCatalog ? RenameInCatalog(qualified, putBacks)
                     : RenameInTables(current, table.View(), qualified);
  });
  if (FAILED(stored)) {
    AbortTransaction(started);
    PutBack(putBacks);
    return inCatalog ? Chained(stored) : stored;
  }
  if (const HRESULT committed = CommitTransaction(started); FAILED(committed)) {
    AbortTransaction(started);
    PutBack(putBacks);
    return committed;
  }

  RETURN_IF_FAILED(ReRegister(current, qualified));
  identity_.name = qualified;
  if (!started) KeepNameUntilRollback(current, qualified, std::move(putBacks));
  if (const IWorkspaceEventsImplPtr events{workspace}) {
    RETURN_IF_FAILED(events->BroadcastDatasetRenamed(this, current, qualified));
  }
  if (const IWorkspaceSchemaCacheImplPtr cache{workspace}) {
    cache->RefreshSchemaCache(qeltSystemTableFeatureDataset);
  }
  return S_OK;
}

void FdbDataset::KeepNameUntilRollback(TextView oldName, TextView newName,
                                       std::vector<std::function<void()>> putBacks) {
  const ITransactionRollbackImplPtr rollback(identity_.workspace);
  if (!rollback) return;
  // The dataset forgets its put-backs before it goes.
  rollback->PutBackOnRollback(AsUnknown(),
                              [this, oldName = String(oldName), newName = String(newName),
                               putBacks = std::move(putBacks)]() mutable {
                                PutBack(putBacks);
                                if (!EqualsNoCase(identity_.name, newName)) return;
                                ReRegister(newName, oldName);
                                identity_.name = oldName;
                              });
}

HRESULT FdbDataset::RenameInTables(TextView current, TextView tablePart, TextView qualified) {
  const IWorkspacePtr workspace(identity_.workspace);
  RETURN_IF_FAILED(SystemTable(workspace, c_tnFeatureDatasets)
                       .Update({{c_fnFeatureDatasetsName, String(tablePart)}},
                               SqlEquals(c_fnFeatureDatasetsID, identity_.id)));
  qeltDatasetType type = qeltDTFeatureDataset;
  RETURN_IF_FAILED(get_Type(&type));
  return KivCoreUtil::RenameUserMetadata(workspace, current, type, qualified);
}

HRESULT FdbDataset::RenameInCatalog(TextView qualified,
                                    std::vector<std::function<void()>>& putBacks) {
  const IWorkspacePtr workspace(identity_.workspace);
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  const ICatalogEditPtr edit(search);
  const ICatalogQueryPtr query(search);
  if (!search || !edit || !query) return E_UNEXPECTED;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(identity_.catalogId, &item));
  if (!item) return kErrorItemNotFound;

  // The definition held in memory takes the new name only for as long as the rename stands.
  const IDataElementPtr definition = identity_.catalogDefinition;
  if (definition) {
    BString oldName, oldPath;
    definition->get_Name(&oldName);
    definition->get_CatalogPath(&oldPath);
    putBacks.push_back([definition, name = String(oldName.View()), path = String(oldPath.View())] {
      definition->put_Name(name);
      definition->put_CatalogPath(path);
    });
  }
  BString itemPath;
  RETURN_IF_FAILED(item->get_Path(&itemPath));
  GPCatalogPath path(itemPath.View());
  path.SetFile(qualified);
  RETURN_IF_FAILED(item->put_Name(qualified));
  RETURN_IF_FAILED(item->put_Path(path.GetText()));
  RETURN_IF_FAILED(item->put_PhysicalName(qualified));
  if (definition) {
    RETURN_IF_FAILED(definition->put_Name(qualified));
    RETURN_IF_FAILED(definition->put_CatalogPath(path.GetText()));
    RETURN_IF_FAILED(item->putref_Definition(definition));
  }
  RETURN_IF_FAILED(edit->UpdateItem(item));

  CatalogItems children;
  RETURN_IF_FAILED(query->GetChildItems(identity_.catalogId, &children));
  for (const ICatalogItemPtr& child : children) {
    RETURN_IF_FAILED(RebaseChild(*edit, *child, path.GetText(), putBacks));
  }
  return S_OK;
}

HRESULT FdbDataset::RebaseChild(ICatalogEdit& catalog, ICatalogItem& child, TextView parentPath,
                                std::vector<std::function<void()>>& putBacks) {
  IUnknownPtr stored;
  if (FAILED(child.get_Definition(&stored))) return S_OK;
  const IDataElementPtr definition(stored);
  if (!definition) return S_OK;
  const String name = TextOf(&child, &ICatalogItem::get_Name);
  const String path = GPCatalogPath(parentPath).AppendFile(name).GetText();
  RETURN_IF_FAILED(definition->put_CatalogPath(path));
  RETURN_IF_FAILED(child.put_Path(path));
  RETURN_IF_FAILED(child.putref_Definition(definition));
  RETURN_IF_FAILED(catalog.UpdateItem(&child));

  qeltDatasetType type = qeltDTAny;
  if (FAILED(KivCatalogUtil::DatasetTypeFromCatalogType(ValueOf(&child, &ICatalogItem::get_Type),
                                                        type))) {
    return S_OK;
  }
  IUnknownPtr open;
  RETURN_IF_FAILED(FindOpenChild(type, name, &open));
  const IDatasetImplPtr impl(open);
  if (!impl) return S_OK;
  IDataElementPtr previous;
  impl->get_CatalogDefinition(&previous);
  if (type == qeltDTFeatureClass || type == qeltDTRelationshipClass ||
      type == qeltDTGeometricNetwork || type == qeltDTTopology) {
    // Found again when put back, which may be after a rollback, so that the put-back holds no
    // member alive, nor through it the workspace that keeps the put-back.
    putBacks.push_back([this, type, name, previous] {
      IUnknownPtr child;
      if (FAILED(FindOpenChild(type, name, &child))) return;
      if (const IDatasetImplPtr found{child}) found->put_CatalogDefinition(previous);
    });
  } else {
    putBacks.push_back([impl, previous] { impl->put_CatalogDefinition(previous); });
  }
  return impl->put_CatalogDefinition(definition);
}

HRESULT FdbDataset::FindOpenChild(qeltDatasetType type, TextView name, IUnknown** open) {
  const auto byName = [&](const std::vector<String>& names, auto& objects) -> HRESULT {
    for (size_t index = 0; index < names.size() && index < objects.size(); ++index) {
      if (EqualsNoCase(names[index], name)) return Answer(open, objects[index].object);
    }
    return S_OK;
  };
  const IFeatureWorkspaceImplPtr registry(identity_.workspace);
  switch (type) {
    case qeltDTFeatureClass: {
      ITablePtr table;
      if (registry && registry->FindTable(name, &table) == S_OK) return Answer(open, table);
      return S_OK;
    }
    case qeltDTRelationshipClass: {
      IRelationshipClassPtr relationship;
      if (registry && registry->FindRelationshipClass(name, &relationship) == S_OK) {
        return Answer(open, relationship);
      }
      return S_OK;
    }
    case qeltDTGeometricNetwork:
      return byName(members_->networkNames, members_->networks);
    case qeltDTTopology:
      return byName(members_->topologyNames, members_->topologies);
    default:
      break;
  }
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  for (const IUnknownPtr& extension : members_->extensions) {
    const IFeatureDatasetExtensionDatasetsPtr datasets(extension);
    if (!datasets) continue;
    IEnumDatasetTypePtr types;
    if (FAILED(datasets->get_ServedDatasetTypes(&types)) || !types) continue;
    qeltDatasetType served = qeltDTAny;
    bool serves = false;
    while (!serves && types->Next(&served) == S_OK) serves = served == type;
    if (!serves) continue;
    IDatasetPtr found;
    if (SUCCEEDED(datasets->FindDataset(type, name, &found)) && found) return Answer(open, found);
  }
  return S_OK;
}

}  // namespace morvath
