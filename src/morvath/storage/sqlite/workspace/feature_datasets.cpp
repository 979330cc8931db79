// Feature datasets.

#include <algorithm>
#include <functional>
#include <ranges>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/classes/class_lookups.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology_container.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/schema/own_lock.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/datasets/sqlite_feature_dataset.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/open_datasets.h"

namespace morvath::sqlite {
namespace {

HRESULT AlreadyExists(TextView name) {
  return FdaCoreUtil::ChainError(kErrorDatasetAlreadyExists, IFeatureWorkspace::kId, name);
}

}  // namespace

HRESULT SqliteWorkspace::OpenFeatureDataset(TextView name, IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (name.empty()) return E_INVALIDARG;
  const String bareName = BareName(name);
  IFeatureDatasetPtr open;
  if (FindFeatureDataset(bareName, &open) == S_OK && open) return Answer(dataset, open);

  const auto made = MakeObject<SqliteFeatureDataset>(*this);
  RETURN_IF_FAILED(made->Open(bareName));
  RETURN_IF_FAILED(RegisterFeatureDataset(bareName, made));
  made->Identity().registered = true;
  RetireOnRollbackIfMadeMeanwhile(bareName, IDatasetPtr(made));
  RETURN_IF_FAILED(JoinEditSession(*made));
  return Answer(dataset, made);
}

HRESULT SqliteWorkspace::CreateFeatureDataset(TextView name, ISpatialReference* spatialReference,
                                              IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (name.empty()) return E_INVALIDARG;
  if (!spatialReference) return E_POINTER;
  const String bareName = BareName(name);
  if (FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported)) {
    IDataElementPtr element;
    RETURN_IF_FAILED(CreateObject(kDEFeatureDatasetClass, &element));
    const IDEGeoDatasetPtr geo(element);
    if (!geo) return E_NOINTERFACE;
    RETURN_IF_FAILED(geo->putref_SpatialReference(spatialReference));
    return CreateFeatureDatasetFromElement(element, bareName, VARIANT_TRUE, dataset);
  }
  int32_t id = -1, srid = -1;
  if (KivCoreUtil::IsQELTDataset(this, bareName, &id, &srid) == S_OK)
    return AlreadyExists(bareName);
  // Opened before the record is committed, so that a dataset that can't be opened is not stored.
  IFeatureDatasetPtr made;
  RETURN_IF_FAILED(database_.Atomically([&] {
    RETURN_IF_FAILED(CreateSpatialReference(spatialReference, &srid));
    RETURN_IF_FAILED(KivCoreUtil::WriteFeatureDatasetsRecord(this, bareName, srid, &id));
    return OpenFeatureDataset(bareName, &made);
  }));
  RetireOnRollback(IDatasetPtr(made));
  BroadcastDatasetCreated(IDatasetPtr(made));
  return Answer(dataset, made);
}

void SqliteWorkspace::AnnounceCreated(IDataset* dataset) {
  RetireOnRollback(dataset);
  // What the extensions make of the news does not undo the dataset.
  if (membersInCreation_ == 0) BroadcastDatasetCreated(dataset);
}

namespace {

/// What a rollback to before a dataset's creation does to its open object. The put-back holds no
/// reference: the object forgets it as it goes. A feature dataset does not delete its in-memory
/// instance, and so is taken out of the registry here, and the classes opened through it are
/// retired. A member that its dataset has retired already is left as it is.
std::function<void()> Retirement(SqliteWorkspace& workspace, IDataset* created) {
  return [&workspace, created, name = TextOf(created, &IDataset::get_Name)] {
    const IDatasetImplPtr impl(created);
    if (impl && FlagOf(impl, &IDatasetImpl::get_IsDeleted)) return;
    // Retired, a class could never free its own lock, as a deleted class frees none.
    GiveUpOwnLockUntilRollback(created);
    if (impl && impl->DeleteInMemoryInstance() != E_NOTIMPL) {
      workspace.LetGoOfRetiredMember(created);
      return;
    }
    workspace.RetireMembersOf(created);
    IFeatureDataset* registered = nullptr;  // not counted
    workspace.FindFeatureDataset(kUncountedLookupPrefix + name, &registered);
    if (registered && IsSameObject(registered, created)) workspace.UnregisterFeatureDataset(name);
  };
}

}  // namespace

// Opened again once this object is let go of, a table, a feature dataset or a relationship class is
// retired by the rollback too.
void SqliteWorkspace::RetireOnRollback(IDataset* created) {
  IUnknown* const owner = IdentityOf(created);
  if (!owner) return;
  if (database_.InTransaction() && !puttingBack_ &&
      (ITablePtr(created) || IFeatureDatasetPtr(created) || IRelationshipClassPtr(created))) {
    tablesNamed_.emplace_back(BareName(TextOf(created, &IDataset::get_Name)), nextPutBack_);
  }
  PutBackOnRollback(owner, Retirement(*this, created));
}

void SqliteWorkspace::RetireMembersOf(IDataset* dataset) {
  std::vector<ITablePtr> members;
  for (const auto& [name, table] : Registries().tables.All()) {
    const FdbClass* const member = ImplementationOf<FdbClass>(table);
    if (member && IsSameObject(member->Parent(), dataset)) members.emplace_back(table);
  }
  for (const ITablePtr& member : members) {
    const IDatasetImplPtr impl(member);
    if (impl && !FlagOf(impl, &IDatasetImpl::get_IsDeleted)) impl->DeleteInMemoryInstance();
    LetGoOfRetiredMember(IDatasetPtr(member));
  }
}

void SqliteWorkspace::LetGoOfRetiredMember(IDataset* retired) {
  const FdbClass* const member = ImplementationOf<FdbClass>(ITablePtr(retired));
  FdbDataset* const parent = member ? ImplementationOf<FdbDataset>(member->Parent()) : nullptr;
  if (!parent) return;
  // Both held through the letting go: the dataset's slot may hold the member's last reference, and
  // the member's references may be all that hold the dataset.
  const IUnknownPtr dataset(member->Parent());
  const ITablePtr held(retired);
  BString qualified;
  if (SUCCEEDED(GetFullyQualifiedName(TextOf(retired, &IDataset::get_Name), &qualified))) {
    UnregisterTable(qualified);
  }
  parent->LetGoOfRetiredClass(IObjectClassPtr(held));
}

HRESULT SqliteWorkspace::BroadcastDatasetRenamed(IDataset* dataset, TextView oldName,
                                                 TextView newName) {
  // A table is noted as its stored table is renamed, which a rename that fails renames back.
  if (!ITablePtr(dataset) && (IFeatureDatasetPtr(dataset) || IRelationshipClassPtr(dataset))) {
    NoteRenamed(newName);
  }
  return FdbWorkspace::BroadcastDatasetRenamed(dataset, oldName, newName);
}

// Taken back with the latest creation or rename that gave the table its name, and so before
// whatever came after it.
void SqliteWorkspace::RetireOnRollbackIfMadeMeanwhile(TextView name, IDataset* opened) {
  IUnknown* const owner = IdentityOf(opened);
  const auto latest =
      std::ranges::find_if(tablesNamed_ | std::views::reverse,
                           [&](const auto& table) { return EqualsNoCase(table.first, name); });
  if (!owner || latest == std::ranges::rend(tablesNamed_) || !database_.InTransaction()) return;
  const uint64_t number = latest->second;
  const auto place = std::ranges::upper_bound(putBacks_, number, {}, &PutBack::number);
  putBacks_.insert(place, {owner, Retirement(*this, opened), number});
}

// The object that renamed the table puts its own name back at the rollback, but only while it
// lives: one opened under the new name once it was let go of would stay open over no table. The
// rename takes a number of its own, so that a savepoint made after it is not taken for one before.
void SqliteWorkspace::NoteRenamed(TextView newName) {
  if (!database_.InTransaction() || puttingBack_) return;
  tablesNamed_.emplace_back(BareName(newName), nextPutBack_++);
}

// The element keeps its spatial reference and whatever else it describes; its name and path are
// those of the new dataset at the root.
HRESULT SqliteWorkspace::CreateFeatureDatasetFromElement(IDataElement* element, TextView name,
                                                         VARIANT_BOOL visible,
                                                         IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (!element) return E_POINTER;
  if (name.empty()) return E_INVALIDARG;
  if (!IDEGeoDatasetPtr(element)) return E_INVALIDARG;
  const String bareName = BareName(name);
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &search));
  ICatalogItemPtr existing;
  if (SUCCEEDED(search->GetItemByName(kFeatureDatasetItemType, bareName, &existing)) && existing) {
    return AlreadyExists(bareName);
  }
  BString rootPath;
  RETURN_IF_FAILED(KivCatalogUtil::GetRootFolderPath(this, &rootPath));
  RETURN_IF_FAILED(element->put_Name(bareName));
  RETURN_IF_FAILED(element->put_CatalogPath(KivCoreUtil::MakePath(rootPath, bareName)));
  // Opened before the item is committed, so that a dataset that can't be opened is not stored.
  ICatalogItemPtr item;
  IFeatureDatasetPtr made;
  RETURN_IF_FAILED(database_.Atomically([&] {
    RETURN_IF_FAILED(
        KivCatalogUtil::AddDataElementToCatalog(this, element, bareName, visible, GUID{}, &item));
    return OpenFeatureDataset(bareName, &made);
  }));
  RetireOnRollback(IDatasetPtr(made));
  BroadcastDatasetCreated(IDatasetPtr(made));
  return Answer(dataset, made);
}

// A dataset over a query is no stored dataset, and so is not registered under its name.
HRESULT SqliteWorkspace::OpenFeatureQuery(TextView name, IQueryDef* queryDef,
                                          IFeatureDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (name.empty()) return E_INVALIDARG;
  if (!queryDef) return E_POINTER;
  const auto made = MakeObject<SqliteFeatureDataset>(*this);
  RETURN_IF_FAILED(made->Open(BareName(name), queryDef));
  return Answer(dataset, made);
}

// A topology lives in a feature dataset, which opens it.
HRESULT SqliteWorkspace::OpenTopology(TextView name, ITopology** topology) {
  RETURN_IF_FAILED(ClearOut(topology));
  if (name.empty()) return E_INVALIDARG;
  BString datasetName;
  const HRESULT found = KivCatalogUtil::FalseIfNotFound(
      KivCoreUtil::GetParentFeatureDatasetForT(this, BareName(name), &datasetName));
  RETURN_IF_FAILED(found);
  if (found != S_OK) {
    return FdaCoreUtil::ChainError(kErrorTopologyNotFound, ITopologyWorkspace::kId, name);
  }
  IFeatureDatasetPtr dataset;
  RETURN_IF_FAILED(OpenFeatureDataset(datasetName, &dataset));
  const ITopologyContainerPtr topologies(dataset);
  if (!topologies) return E_NOINTERFACE;
  return topologies->get_TopologyByName(BareName(name), topology);
}

}  // namespace morvath::sqlite
