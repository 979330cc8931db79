// Deleting datasets by name and type, with the datasets that depend on them, and the small
// container and lookup services that share their interfaces.

#include <algorithm>
#include <iterator>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/class_items.h"
#include "morvath/catalog/items/contents/item_metadata.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/catalog/per_kind/classes/class_lookups.h"
#include "morvath/catalog/per_kind/classes/class_metadata.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/classes/move_to_root.h"
#include "morvath/catalog/per_kind/classes/raster_catalog_records.h"
#include "morvath/catalog/per_kind/controllers/controller_names.h"
#include "morvath/catalog/per_kind/controllers/network_deletion.h"
#include "morvath/catalog/per_kind/name_agreement.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_listings.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/dataset_extensions.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/networks/system_table_names.h"
#include "morvath/objectclass/schema/own_lock.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/open_datasets.h"
#include "morvath/workspace/schema/deletable_items.h"
#include "morvath/workspace/schema/exclusive_lock.h"

namespace morvath {
namespace {

/// The kinds of dataset that a feature dataset's extensions open.
constexpr qeltDatasetType kExtensionDatasetTypes[] = {
    qeltDTNetworkDataset,  qeltDTExtension20,         qeltDTExtension21,
    qeltDTCadastralFabric, qeltDTMosaicDataset,       qeltDTUtilityNetwork,
    qeltDTParcelDataset,   qeltDTLocationReferencing, qeltDTTraceNetwork,
};

/// While deletion is restricted, only the tables of deltas may go.
constexpr TextView kDeletablePrefix = u"DELTA_";

bool IsDeltaName(TextView name) {
  return name.size() >= kDeletablePrefix.size() &&
         KivCoreUtil::CompareFoldCase2(name.substr(0, kDeletablePrefix.size()), kDeletablePrefix) ==
             0;
}

/// The version or branch that the workspace is connected to may protect its datasets.
bool IsProtectedState(IUnknown* workspace) {
  return FlagOf(IVersionImplPtr(workspace), &IVersionImpl::get_IsProtected) ||
         FlagOf(IBranchImplPtr(workspace), &IBranchImpl::get_IsProtected);
}

/// A lookup of controllers that finds none answers kErrorTableNotFound, which is an empty list.
HRESULT EmptyIfNone(HRESULT result) { return result == kErrorTableNotFound ? S_OK : result; }

/// Deletes the named datasets from the last to the first; the first failure ends it.
template <class Delete>
HRESULT DeleteEachFromLast(const StringArray& names, Delete deleteOne) {
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    RETURN_IF_FAILED(deleteOne(*name));
  }
  return S_OK;
}

/// Makes the open object of a class that is being deleted answer that it is deleted and hold no
/// lock on its name, as the class's own deletion does; a rollback brings both back.
void Retire(IUnknown* open) {
  if (const IDatasetImplPtr retired{open};
      retired && !FlagOf(retired, &IDatasetImpl::get_IsDeleted)) {
    GiveUpOwnLockUntilRollback(open);
    retired->DeleteInMemoryInstance();
  }
}

/// A feature dataset that another connection deleted took its members and their relationship
/// classes with it: what this workspace holds open of them answers that it is deleted and is
/// handed out no more, as the deletion by name leaves them here.
void RetireOwnFeatureDataset(FdbWorkspace& workspace, TextView qualified, IUnknown* deleted) {
  IFeatureDatasetPtr open;
  if (workspace.FindFeatureDataset(qualified, &open) != S_OK || !open ||
      IsSameObject(open, deleted)) {
    return;
  }
  for (const auto& [member, table] : workspace.Registries().tables.All()) {
    IUnknownPtr parent;
    const IDAGChildPtr child(table);
    if (!child || FAILED(child->get_Parent(&parent)) || !IsSameObject(parent, open)) continue;
    Retire(table);
    workspace.UnregisterTable(member);
  }
  for (const auto& [relationship, relationshipClass] :
       workspace.Registries().relationshipClasses.All()) {
    VARIANT_BOOL exists = VARIANT_TRUE;
    if (FAILED(workspace.get_NameExists(qeltDTRelationshipClass, relationship, &exists)) ||
        exists) {
      continue;
    }
    Retire(relationshipClass);
    workspace.UnregisterRelationshipClass(relationship);
  }
  SetErrorInfo(0, nullptr);
  if (const IFeatureDatasetImplPtr retired{open}) retired->RetireAfterDeletionByName();
}

/// A dataset that a name opened may be another workspace object's, on the same database. What
/// this workspace holds open of a class or relationship class so deleted then answers that it is
/// deleted and is handed out no more, as a deletion by name leaves it: a class is not written to a
/// table that is gone, and the classes that a relationship class related no longer cascade, nor
/// send messages, through it.
void RetireOwnObject(FdbWorkspace& workspace, qeltDatasetType type, TextView name,
                     IUnknown* deleted) {
  BString qualified;
  if (FAILED(workspace.GetFullyQualifiedName(name, &qualified))) return;
  if (type == qeltDTFeatureDataset) return RetireOwnFeatureDataset(workspace, qualified, deleted);
  // A raster catalog opens as the feature class of its footprints.
  const bool isClass = type == qeltDTTable || type == qeltDTFeatureClass ||
                       type == qeltDTRasterCatalog || type == qeltDTRasterDataset;
  if (!isClass && type != qeltDTRelationshipClass) return;
  ITablePtr table;
  IRelationshipClassPtr relationshipClass;
  const HRESULT found = isClass ? workspace.FindOpenTable(qualified, &table)
                                : workspace.FindRelationshipClass(qualified, &relationshipClass);
  const IUnknownPtr open = isClass ? IUnknownPtr(table) : IUnknownPtr(relationshipClass);
  if (found != S_OK || !open || IsSameObject(open, deleted)) return;
  Retire(open);
  if (isClass) {
    workspace.UnregisterTable(qualified);
  } else {
    workspace.UnregisterRelationshipClass(qualified);
  }
}

/// A class or relationship class that this workspace holds open and an edit session edits is
/// still needed by the session's undo, redo and pending rows, under its name; so is a table whose
/// rows the session has written, open or not.
bool EditSessionNeeds(FdbWorkspace& workspace, qeltDatasetType type, TextView qualified) {
  const bool isClass = type == qeltDTTable || type == qeltDTFeatureClass;
  if (!isClass && type != qeltDTRelationshipClass) return false;
  if (workspace.EditSessionUsesTable(qualified)) return true;
  ITablePtr table;
  IRelationshipClassPtr relationshipClass;
  const HRESULT found = isClass ? workspace.FindOpenTable(qualified, &table)
                                : workspace.FindRelationshipClass(qualified, &relationshipClass);
  const IDatasetEditPtr edited =
      isClass ? IDatasetEditPtr(table) : IDatasetEditPtr(relationshipClass);
  return found == S_OK && edited && FlagOf(edited, &IDatasetEdit::IsBeingEdited);
}

}  // namespace

// ---- By name object and by name and type

HRESULT FdbWorkspace::DeleteByName(IDatasetName* name) {
  if (!name) return E_INVALIDARG;
  if (KivCoreUtil::IsValidName(this, name) != S_OK) return E_FAIL;
  const String datasetName = NameOf(name);
  if (restrictedDeletion_ && !IsDeltaName(datasetName)) {
    return FdaCoreUtil::ChainError(kErrorNotAllowedWhileEditing, IFeatureWorkspaceManage::kId);
  }

  // A dataset that can be opened deletes itself; the name route is for what can't. The name may
  // open it through another connection to the same database, whose hold on its schema would keep
  // the name route from dropping the table: what it opened is let go before that route is taken.
  if (IUnknownPtr object; const INamePtr openable{name}) {
    if (SUCCEEDED(openable->Open(&object))) {
      const IDatasetPtr dataset(object);
      if (!dataset) return E_FAIL;
      const HRESULT deleted = dataset->Delete();
      if (SUCCEEDED(deleted)) {
        RetireOwnObject(*this, ValueOf(name, &IDatasetName::get_Type, qeltDTAny), datasetName,
                        object);
        return S_OK;
      }
      if (deleted == kErrorClassInUtilityNetwork || deleted == kErrorObjectInUse) return deleted;
    }
  }

  if (!SupportsSQL()) return E_FAIL;
  const qeltDatasetType type = ValueOf(name, &IDatasetName::get_Type, qeltDTAny);
  if (FdaCoreUtil::UserIsOwner(this, datasetName) == S_FALSE) {
    return FdaCoreUtil::ChainError(kErrorMustBeOwner, IFeatureWorkspaceManage::kId);
  }
  return DeleteByName(datasetName, type);
}

HRESULT FdbWorkspace::DeleteByName(TextView name, qeltDatasetType type) {
  if (IsProtectedState(static_cast<IWorkspace*>(this))) return kErrorObjectIsDeleted;
  if (restrictedDeletion_ && !IsDeltaName(name)) {
    return FdaCoreUtil::ChainError(kErrorNotAllowedWhileEditing, IFeatureWorkspaceManageImpl::kId);
  }
  BString qualified;
  RETURN_IF_FAILED(GetFullyQualifiedName(name, &qualified));
  // The name route is refused what the dataset's own deletion is refused while it is edited.
  if (!IsDeltaName(name) && EditSessionNeeds(*this, type, qualified)) {
    return FdaCoreUtil::ChainError(kErrorNotAllowedWhileEditing, IFeatureWorkspaceManageImpl::kId);
  }

  switch (type) {
    case qeltDTFeatureDataset:
      return DeleteFeatureDatasetByName(qualified);
    case qeltDTFeatureClass:
    case qeltDTTable:
      return DeleteFeatureClassByName(qualified);
    case qeltDTGeometricNetwork:
      return DeleteGeometricNetworkByName(qualified);
    case qeltDTTopology:
      return DeleteTopologyByName(qualified);
    case qeltDTRelationshipClass:
      return DeleteRelationshipClassByName(qualified);
    case qeltDTRasterDataset:
    case qeltDTRasterCatalog:
      return DeleteRasterCatalogByName(qualified);
    default:
      break;
  }
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
  const IDatasetTypeExtensionPtr owner(extension);
  if (!owner) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IFeatureWorkspaceManageImpl::kId);
  }
  return owner->DeleteDataset(qualified, type);
}

// ---- Feature datasets

HRESULT FdbWorkspace::DeleteFeatureDatasetByName(TextView name) {
  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this));
  ICatalogSearchPtr search;
  ICatalogItemPtr item;
  int32_t datasetId = -1;
  if (inCatalog) {
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
    const HRESULT found = FindDeletableItem(*search, kFeatureDatasetItemType, name, item);
    if (found != S_OK) return FAILED(found) ? found : S_OK;
    RETURN_IF_FAILED(item->get_DatasetID(&datasetId));
  } else {
    int32_t srid = -1;
    const HRESULT found = KivCoreUtil::IsQELTDataset(this, name, &datasetId, &srid);
    if (found != S_OK) return found;
  }
  RETURN_IF_FAILED(AskExtensionsToDeleteFeatureDataset(datasetId));
  IFeatureDatasetPtr open;
  FindFeatureDataset(name, &open);

  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(this)};
  RETURN_IF_FAILED(transaction.Start());
  // Its members go one after the other; inside a caller's transaction as well, one that can't go
  // brings back those that went before it.
  RETURN_IF_FAILED(AsOneStep(static_cast<IWorkspace*>(this), [&] {
    return inCatalog ? DeleteFeatureDatasetItems(*search, item)
                     : DeleteFeatureDatasetRecords(datasetId);
  }));
  // S_FALSE when the caller's transaction holds the deletion.
  const HRESULT committed = transaction.Commit();
  // Its open object, as its own deletion leaves it, is handed out no more.
  // A dataset of another kind keeps nothing that its deletion must retire.
  if (const IFeatureDatasetImplPtr retired{open}; retired && SUCCEEDED(committed)) {
    retired->RetireAfterDeletionByName();
  }
  return committed;
}

HRESULT FdbWorkspace::AskExtensionsToDeleteFeatureDataset(int32_t datasetId) {
  RETURN_IF_FAILED(ForEachDatasetExtension(
      static_cast<IWorkspace*>(this), [&](IWorkspaceDatasetExtension& datasets) -> HRESULT {
        BString reason;
        VARIANT_BOOL can = VARIANT_TRUE;
        RETURN_IF_FAILED(
            datasets.CanDeleteDatasetByID(qeltDTFeatureDataset, datasetId, &reason, &can));
        return can ? S_OK
                   : FdaCoreUtil::ChainError(kErrorDatasetCannotDelete, IDataset::kId, reason);
      }));
  return S_OK;
}

HRESULT FdbWorkspace::DeleteFeatureDatasetRecords(int32_t datasetId) {
  const auto deleteWith = [this](HRESULT (FdbWorkspace::*deleteOne)(TextView)) {
    return [this, deleteOne](const String& name) { return (this->*deleteOne)(name); };
  };
  StringArray relationshipClasses, networks, topologies, classes;
  RETURN_IF_FAILED(KivCoreUtil::GetFeatureClassNames(this, datasetId, &classes));
  RetireOpenClasses(classes);
  RETURN_IF_FAILED(KivCoreUtil::GetRelationshipClassNames_DatasetID(
      this, datasetId, &relationshipClasses, nullptr, false));
  RETURN_IF_FAILED(DeleteEachFromLast(relationshipClasses,
                                      deleteWith(&FdbWorkspace::DeleteRelationshipClassByName)));
  RETURN_IF_FAILED(EmptyIfNone(KivCoreUtil::GetGeometricNetworkNames(this, datasetId, networks)));
  RETURN_IF_FAILED(
      DeleteEachFromLast(networks, deleteWith(&FdbWorkspace::DeleteGeometricNetworkByName)));
  RETURN_IF_FAILED(EmptyIfNone(KivCoreUtil::GetTopologyNames(this, datasetId, topologies)));
  RETURN_IF_FAILED(DeleteEachFromLast(topologies, deleteWith(&FdbWorkspace::DeleteTopologyByName)));
  classes.clear();
  RETURN_IF_FAILED(KivCoreUtil::GetFeatureClassNames(this, datasetId, &classes));
  RETURN_IF_FAILED(
      DeleteEachFromLast(classes, deleteWith(&FdbWorkspace::DeleteFeatureClassByName)));
  return KivCoreUtil::DeleteFeatureDatasetsRecord(this, datasetId);
}

HRESULT FdbWorkspace::DeleteFeatureDatasetItems(ICatalogSearch& search, ICatalogItem* dataset) {
  const ICatalogEditPtr edit(&search);
  if (!edit) return E_NOINTERFACE;
  const GUID datasetItem = ValueOf(dataset, &ICatalogItem::get_UUID);
  CatalogItems members;
  RETURN_IF_FAILED(search.GetRelatedItems(datasetItem, qeltWIRROrigin,
                                          kDatasetInFeatureDatasetRelationship, nullptr, &members));

  std::vector<qeltDatasetType> types;
  StringArray classes;
  for (const ICatalogItemPtr& member : members) {
    qeltDatasetType& type = types.emplace_back(qeltDTAny);
    RETURN_IF_FAILED(
        KivCatalogUtil::DatasetTypeFromCatalogType(ValueOf(member, &ICatalogItem::get_Type), type));
    if (type == qeltDTFeatureClass) classes.push_back(NameOf(member));
  }
  RetireOpenClasses(classes);
  // The classes go last, once nothing that controls or relates them is left.
  for (size_t index = 0; index < members.size(); ++index) {
    const ICatalogItemPtr& member = members[index];
    const String memberName = NameOf(member);
    switch (types[index]) {
      case qeltDTGeometricNetwork:
        RETURN_IF_FAILED(DeleteGeometricNetworkByName(memberName));
        break;
      case qeltDTTopology:
        RETURN_IF_FAILED(DeleteTopologyByName(memberName));
        break;
      case qeltDTRelationshipClass:
        RETURN_IF_FAILED(DeleteRelationshipClassByName(memberName));
        break;
      case qeltDTUtilityNetwork:
      case qeltDTTraceNetwork:
        RETURN_IF_FAILED(DeleteBaseNetwork(types[index], member));
        break;
      default:
        break;
    }
  }
  for (const String& name : classes) RETURN_IF_FAILED(DeleteFeatureClassByName(name));
  return edit->DeleteItem(datasetItem);
}

// ---- Classes and what they control

HRESULT FdbWorkspace::DeleteFeatureClassByName(TextView name) {
  return DeleteClassByName(name, false);
}

HRESULT FdbWorkspace::DeleteRasterCatalogByName(TextView name) {
  return DeleteClassByName(name, true);
}

HRESULT FdbWorkspace::DeleteClassByName(TextView name, bool isRasterCatalog) {
  // The table is dropped only once its records are gone for good, when it is too late to keep
  // them: a class that another connection uses is refused before anything goes.
  ExclusiveLock lock(*this);
  RETURN_IF_FAILED(lock.Take(name));
  ITablePtr open, registered;
  const bool openedHere = OpenObjectOfClass(name, &open) == S_OK;
  // S_FALSE when the workspace did not hold the class open.
  const HRESULT answer = openedHere ? S_FALSE : FindTable(name, &registered);

  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(this)};
  RETURN_IF_FAILED(transaction.Start());

  // Inside a caller's transaction as well, records that can't all go all stay.
  RETURN_IF_FAILED(AsOneStep(static_cast<IWorkspace*>(this), [&]() -> HRESULT {
    StringArray relationshipClasses;
    int32_t classId = -1;
    if (KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this))) {
      RETURN_IF_FAILED(
          KivCatalogUtil::DeleteFeatureClassMetadata(this, name, relationshipClasses, true));
    } else {
      RETURN_IF_FAILED(KivCoreUtil::DeleteFeatureClassMetadata(this, name, &classId, true));
      if (classId >= 0) {
        RETURN_IF_FAILED(EmptyIfNone(KivCoreUtil::GetRelationshipClassNames(
            this, classId, false, false, relationshipClasses)));
      }
    }
    // The open object is retired before its relationship classes go: a rollback puts back the
    // latest change first, so they are open again by the time the class comes back and lists them.
    Retire(open);
    RETURN_IF_FAILED(DeleteEachFromLast(relationshipClasses, [this](const String& relationship) {
      return DeleteRelationshipClassByName(relationship);
    }));
    if (isRasterCatalog && classId >= 0) {
      RETURN_IF_FAILED(KivCoreUtil::DeleteRasterCatalogsRecord(this, classId));
    }
    return S_OK;
  }));

  // The table goes only once its records are gone for good; a failed commit keeps both.
  RETURN_IF_FAILED(transaction.Commit());
  DeleteDBMStable(name);
  // What this connection still holds of the locks on the class goes, as after the class's own
  // deletion, so that they keep nobody from a class made again under its name. The open class
  // gave up its own when it was retired.
  lock.Release();
  ForgetSchemaLocks(name);
  KeepOpenTableUntilRollback(name);
  UnregisterTable(name);
  return answer;
}

// A class that its open feature dataset lists but has not opened yet would stay listed with no
// table behind it, and every walk over the dataset's members would fail on it: it is opened
// through the dataset, so that its retired object takes the slot, as the class's own deletion
// leaves it. A class that can't be opened is left as it was.
HRESULT FdbWorkspace::OpenObjectOfClass(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (FindOpenTable(name, table) == S_OK && *table) return S_FALSE;
  BString datasetName;
  IFeatureDatasetPtr dataset;
  IFeatureClassPtr member;
  if (FindDatasetInOpenFeatureDataset(name, qeltDTFeatureClass, &datasetName) != S_OK ||
      FindFeatureDataset(datasetName, &dataset) != S_OK || !dataset) {
    return S_FALSE;
  }
  const IFeatureClassContainerPtr members(dataset);
  if (!members || FAILED(members->get_ClassByName(name, &member)) || !member) {
    SetErrorInfo(0, nullptr);
    return S_FALSE;
  }
  return Answer(table, ITablePtr(member));
}

void FdbWorkspace::RetireOpenClasses(const std::vector<String>& names) {
  for (const String& name : names) {
    ITablePtr open;
    OpenObjectOfClass(name, &open);
    Retire(open);
  }
}

// Inside the caller's transaction the dropped table comes back with a rollback, and the object
// that is open on it is the one handed out again. The registry holds no reference, nor does this:
// the object forgets the put-back when it goes first.
void FdbWorkspace::KeepOpenTableUntilRollback(TextView name) {
  const ITransactionRollbackImplPtr rollback(static_cast<IWorkspace*>(this));
  ITablePtr open;
  if (!rollback || FindTable(name, &open) != S_OK || !open) return;
  rollback->PutBackOnRollback(IdentityOf(open), [this, name = String(name), table = open.Get()] {
    RegisterTable(name, table);
  });
}

HRESULT FdbWorkspace::DeleteGeometricNetworkByName(TextView name) {
  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(this)};
  RETURN_IF_FAILED(transaction.Start());
  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this));
  if (inCatalog) {
    VARIANT_BOOL compatible = VARIANT_FALSE;
    RETURN_IF_FAILED(KivCatalogUtil::IsClientCompatibleWithDatasetVersion(
        this, kGeometricNetworkItemType, name, &compatible));
  }
  RETURN_IF_FAILED(KivCoreUtil::DeleteGeometricNetworkTables(this, name));
  RETURN_IF_FAILED(inCatalog ? DeleteGeometricNetworkMetadataEx(name)
                             : KivCoreUtil::DeleteGeometricNetworkMetadata(this, name));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

HRESULT FdbWorkspace::DeleteTopologyByName(TextView name) {
  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(this)};
  RETURN_IF_FAILED(transaction.Start());
  if (KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this))) {
    VARIANT_BOOL compatible = VARIANT_FALSE;
    RETURN_IF_FAILED(KivCatalogUtil::IsClientCompatibleWithDatasetVersion(this, kTopologyItemType,
                                                                          name, &compatible));
  }
  RETURN_IF_FAILED(DeleteTopologyTables(name));
  RETURN_IF_FAILED(DeleteTopologyMetadata(name));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

HRESULT FdbWorkspace::DeleteBaseNetwork(qeltDatasetType, ICatalogItem* item) {
  if (!item) return S_OK;
  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(this)};
  RETURN_IF_FAILED(transaction.Start());
  const IDEBaseNetworkPtr network(ObjectOf(item, &ICatalogItem::get_Definition));
  // A table that is not there is passed over: a network lacks those that it never needed.
  for (const String& table : UtilityNetworkUtil::GetBaseNetworkSystemTableNames(
           UtilityNetworkUtil::qeltExportAll, nullptr, network, true)) {
    BString qualified;
    GetFullyQualifiedName(table, &qualified);
    DeleteDBMStable(qualified);
  }
  SetErrorInfo(0, nullptr);
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

// ---- Container and lookup services

HRESULT FdbWorkspace::AddDataset(IDataset* dataset) {
  return KivCoreUtil::AddDatasetToWorkspace(this, dataset);
}

HRESULT FdbWorkspace::get_ItemInfos(TextView name, VARIANT_BOOL recursive, IEnumItemInfo** infos) {
  RETURN_IF_FAILED(ClearOut(infos));
  IItemInfoCollectorPtr collector;
  RETURN_IF_FAILED(CreateObject(kItemInfoCollectorClass, &collector));
  RETURN_IF_FAILED(collector->Gather(this, recursive, name));
  return Answer(infos, IEnumItemInfoPtr(collector));
}

HRESULT FdbWorkspace::get_Metadata(qeltDatasetType type, TextView name, IPropertySet** metadata) {
  return KivCoreUtil::ReadUserMetadata(this, name, type, metadata);
}

HRESULT FdbWorkspace::putref_Metadata(qeltDatasetType type, TextView name, IPropertySet* metadata) {
  return KivCoreUtil::WriteUserMetadata(this, name, type, metadata);
}

HRESULT FdbWorkspace::GetObjectClassNameByID(int32_t id, BSTR* name) {
  if (!name) return E_POINTER;
  return KivCoreUtil::GetKivObjectNameFromID(this, c_tnObjectClasses, id, name);
}

HRESULT FdbWorkspace::GetRelationshipClassNameByID(int32_t id, BSTR* name) {
  if (!name) return E_POINTER;
  return KivCoreUtil::GetKivObjectNameFromID(this, c_tnRelationshipClasses, id, name);
}

HRESULT FdbWorkspace::OpenExtensionDataset(qeltDatasetType type, TextView name,
                                           IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (std::find(std::begin(kExtensionDatasetTypes), std::end(kExtensionDatasetTypes), type) ==
      std::end(kExtensionDatasetTypes)) {
    return E_INVALIDARG;
  }
  BString qualified;
  const HRESULT qualifying = GetFullyQualifiedName(name, &qualified);
  if (FAILED(qualifying) || qualified.empty()) return qualifying;

  BString parentName;
  RETURN_IF_FAILED(GetExtensionDatasetParent(qualified, type, &parentName));
  IFeatureDatasetPtr parent;
  RETURN_IF_FAILED(OpenFeatureDataset(parentName, &parent));
  const IFeatureDatasetExtensionContainerPtr extensions(parent);
  if (!extensions) return E_NOINTERFACE;
  IFeatureDatasetExtensionPtr extension;
  RETURN_IF_FAILED(extensions->FindExtension(type, &extension));
  const IExtensionDatasetContainerPtr datasets(extension);
  if (!datasets) return E_NOINTERFACE;
  return datasets->get_DatasetByName(type, qualified, dataset);
}

HRESULT FdbWorkspace::GetExtensionDatasetParent(TextView qualifiedName, qeltDatasetType type,
                                                BSTR* parentName) {
  // The storage module knows best; the open feature datasets next; the catalog always.
  if (const IStorageWorkspaceImplPtr storage{static_cast<IWorkspace*>(this)}) {
    if (SUCCEEDED(storage->GetParentDatasetName(qualifiedName, type, parentName))) return S_OK;
  } else if (FindDatasetInOpenFeatureDataset(qualifiedName, type, parentName) == S_OK) {
    return S_OK;
  }
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  const ICatalogQueryPtr query(catalog);
  if (!query) return E_NOINTERFACE;
  return query->GetContainerName(qualifiedName, KivCatalogUtil::CatalogTypeGUID(type),
                                 kDatasetInFeatureDatasetRelationship, parentName);
}

}  // namespace morvath
