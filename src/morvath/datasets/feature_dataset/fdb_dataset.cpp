#include "morvath/datasets/feature_dataset/fdb_dataset.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/items/item_paths.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/datasets/dataset_enumerators.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

FdbDataset::FdbDataset() : members_(std::make_unique<DatasetMembers>()) {}

// No member may go on counting on a dataset that is gone, and no rollback may reach it.
FdbDataset::~FdbDataset() {
  if (const ITransactionRollbackImplPtr rollback{identity_.workspace}) {
    rollback->ForgetPutBacks(AsUnknown());
  }
  members_->ReleaseMembers();
}

bool FdbDataset::HasOwnerPrivileges() const {
  const IWorkspacePtr workspace(identity_.workspace);
  return workspace && FdaCoreUtil::UserIsOwner(workspace, identity_.name) == S_OK;
}

HRESULT FdbDataset::ReleaseChildren() {
  // Every lock of the dataset's on a name goes, also one that it is owed from before the name's
  // class was deleted in a transaction, which it may hold beside one taken since for a class made
  // again under the name: a rollback would otherwise hold that one again for a dataset gone.
  if (const IWorkspaceSchemaLockImplPtr locks{identity_.workspace}) {
    for (size_t index = members_->classNames.size(); index-- > 0;) {
      while (locks->FreeSchemaLockOf(members_->classNames[index], this) == S_OK) {
      }
    }
  }
  members_->ReleaseMembers();
  ReleaseStorageChildren();
  members_->ReleaseExtensions();
  return S_OK;
}

// ---- Transactions -------------------------------------------------------------------------------

HRESULT FdbDataset::StartTransaction(bool* started) {
  if (!started) return E_POINTER;
  *started = false;
  const ITransactionsPtr transactions(identity_.workspace);
  if (!transactions) return S_FALSE;
  const HRESULT result = transactions->StartTransaction();
  *started = result == S_OK;
  return result;
}

HRESULT FdbDataset::CommitTransaction(bool started) {
  if (!started) return S_FALSE;
  const ITransactionsPtr transactions(identity_.workspace);
  return transactions ? transactions->CommitTransaction() : E_UNEXPECTED;
}

HRESULT FdbDataset::AbortTransaction(bool started) {
  if (!started) return S_FALSE;
  const ITransactionsPtr transactions(identity_.workspace);
  return transactions ? transactions->AbortTransaction() : E_UNEXPECTED;
}

HRESULT FdbDataset::InTransaction(const std::function<HRESULT()>& store) {
  bool started = false;
  RETURN_IF_FAILED(StartTransaction(&started));
  HRESULT result = AsOneStep(identity_.workspace, store);
  if (SUCCEEDED(result)) result = CommitTransaction(started);
  if (FAILED(result)) AbortTransaction(started);
  return FAILED(result) ? result : S_OK;
}

// ---- Identity -----------------------------------------------------------------------------------

HRESULT FdbDataset::get_Name(BSTR* name) { return Answer(name, identity_.name); }

HRESULT FdbDataset::get_Type(qeltDatasetType* type) { return Answer(type, qeltDTFeatureDataset); }

HRESULT FdbDataset::get_Workspace(IWorkspace** workspace) {
  return Answer(workspace, identity_.workspace);
}

HRESULT FdbDataset::get_PropertySet(IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  return E_FAIL;
}

HRESULT FdbDataset::get_IsDeleted(VARIANT_BOOL* deleted) {
  return Answer(deleted, !identity_.exists);
}

HRESULT FdbDataset::get_ID(int32_t* id) { return Answer(id, identity_.id); }

HRESULT FdbDataset::get_CatalogID(GUID* id) { return Answer(id, identity_.catalogId); }

HRESULT FdbDataset::put_CatalogID(const GUID& id) {
  identity_.catalogId = id;
  return S_OK;
}

HRESULT FdbDataset::get_CatalogDefinition(IDataElement** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  Answer(definition, identity_.catalogDefinition);
  return S_OK;
}

HRESULT FdbDataset::put_CatalogDefinition(IDataElement* definition) {
  if (!definition) return S_OK;
  identity_.catalogDefinition = definition;
  BString path, standard;
  RETURN_IF_FAILED(definition->get_CatalogPath(&path));
  KivCatalogUtil::MakeStandardPath(path, &standard);
  return definition->put_CatalogPath(standard);
}

HRESULT FdbDataset::DeleteInMemoryInstance() { return E_NOTIMPL; }

// ---- Spatial reference and extent ---------------------------------------------------------------

HRESULT FdbDataset::get_SpatialReference(ISpatialReference** spatialReference) {
  RETURN_IF_FAILED(ClearOut(spatialReference));
  if (identity_.spatialReference) return Answer(spatialReference, identity_.spatialReference);
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    IObjectClassPtr member;
    if (FAILED(OpenClassAt(index, &member))) continue;
    if (const IGeoDatasetPtr geoDataset{member}) {
      return geoDataset->get_SpatialReference(spatialReference);
    }
  }
  return S_OK;
}

HRESULT FdbDataset::get_Extent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  IEnvelopePtr computed;
  RETURN_IF_FAILED(ComputeExtent(&computed));
  ISpatialReferencePtr reference;  // a dataset opened by its record has not read its own yet
  RETURN_IF_FAILED(get_SpatialReference(&reference));
  if (computed) computed->putref_SpatialReference(reference);
  return Answer(extent, computed);
}

HRESULT FdbDataset::get_CanAlterGeodataXform(VARIANT_BOOL* canAlter) {
  return Answer(canAlter, false);
}

HRESULT FdbDataset::AlterGeodataXform(IUnknown*) { return E_NOTIMPL; }

HRESULT FdbDataset::ConstructResolutions(ISpatialReference* spatialReference, int32_t count,
                                         int32_t* actualCount, IDoubleArray** xyResolutions,
                                         IDoubleArray** zResolutions, IDoubleArray** mResolutions) {
  return KivCoreUtil::ConstructResolutions(spatialReference, count, actualCount, xyResolutions,
                                           zResolutions, mResolutions);
}

// ---- Spatial cache ------------------------------------------------------------------------------

namespace {

/// Calls `operation` on every open member class that is not deleted and keeps a spatial cache.
template <class Operation>
HRESULT ForEachCachingClass(DatasetMembers& members, Operation operation) {
  for (const MemberClass& member : members.classes) {
    const ISpatialCacheManagerImplPtr cache(member.object);
    if (!cache) continue;
    VARIANT_BOOL deleted = VARIANT_FALSE;
    if (const IDatasetImplPtr dataset{member.object}) dataset->get_IsDeleted(&deleted);
    if (!deleted) RETURN_IF_FAILED(operation(*cache));
  }
  return S_OK;
}

}  // namespace

HRESULT FdbDataset::FillCache(IEnvelope* extent, ITrackCancel* trackCancel) {
  if (spatialCache_.active) {
    IEnvelopePtr copy;
    RETURN_IF_FAILED(CloneObject(extent, &copy));
    spatialCache_.extent = copy;
  }
  return ForEachCachingClass(*members_, [&](ISpatialCacheManagerImpl& cache) {
    return cache.FillCache(extent, trackCancel);
  });
}

HRESULT FdbDataset::EmptyCache() {
  spatialCache_.active = false;
  return ForEachCachingClass(*members_,
                             [](ISpatialCacheManagerImpl& cache) { return cache.EmptyCache(); });
}

HRESULT FdbDataset::SuspendCache() { return E_NOTIMPL; }

// The class is found once here, not at each release: telling an object's class from one of its
// interfaces takes a search of the class's many bases.
HRESULT FdbDataset::NoteMemberKeepsItsRows(IUnknown* member) {
  FdbClass* const table = ImplementationOf<FdbClass>(member);
  if (!table || table->Parent() != AsUnknown()) return S_FALSE;
  std::vector<FdbClass*>& caching = members_->cachingClasses;
  if (std::ranges::find(caching, table) == caching.end()) caching.push_back(table);
  return S_OK;
}

HRESULT FdbDataset::NoteMemberKeepsNoRows(IUnknown* member) {
  // While the members let go of their rows the list is walked; one whose write fails and is
  // dropped stays listed, asked for nothing more than it keeps.
  if (spatialCache_.lettingGoOfMembersCaches) return S_FALSE;
  const auto erased = std::erase(members_->cachingClasses, ImplementationOf<FdbClass>(member));
  return erased > 0 ? S_OK : S_FALSE;
}

uint32_t FdbDataset::InternalRelease() {
  const uint32_t left = FdbDatasetInterfaces::InternalRelease();
  if (left == 0 || members_->cachingClasses.empty() || spatialCache_.lettingGoOfMembersCaches) {
    return left;
  }
  // Then nobody reaches the dataset or a member but through a row that a member keeps, which holds
  // both: a cached feature, or one that waits to be written.
  if (left > MembersOwnRowReferences(false) || left > MembersOwnRowReferences(true)) return left;
  return LetGoOfMembersOwnRows();
}

uint32_t FdbDataset::MembersOwnRowReferences(bool exact) {
  uint32_t references = 0;
  for (FdbClass* table : members_->cachingClasses) {
    references += table->OwnRowsHoldingIt(exact);
  }
  return references;
}

uint32_t FdbDataset::LetGoOfMembersOwnRows() {
  // The dataset stays alive until every member is done: the rows that they write and the features
  // that their caches let go of release the members, whose references count here. The members are
  // held by their slots.
  FdbDatasetInterfaces::InternalAddRef();
  spatialCache_.lettingGoOfMembersCaches = true;
  spatialCache_.active = false;
  // By index: nothing here detaches a member, but the list must not be walked as it changes.
  const std::vector<FdbClass*>& caching = members_->cachingClasses;
  for (size_t index = 0; index < caching.size(); ++index) {
    caching[index]->LetGoOfItsOwnRows();
  }
  spatialCache_.lettingGoOfMembersCaches = false;
  return FdbDatasetInterfaces::InternalRelease();
}

HRESULT FdbDataset::ResumeCache() { return E_NOTIMPL; }

// ---- Subsets ------------------------------------------------------------------------------------

HRESULT FdbDataset::get_Subsets(IEnumDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  const IWorkspacePtr workspace(identity_.workspace);
  if (!identity_.singleTableDataset && KivCatalogUtil::IsCatalogSchema(workspace)) {
    IItemInfoCollectorPtr collector;
    RETURN_IF_FAILED(CreateObject(kItemInfoCollectorClass, &collector));
    RETURN_IF_FAILED(collector->GatherSubsets(workspace, nullptr, this));
    return Answer(datasets, IEnumDatasetPtr(collector));
  }

  ICompositeDatasetEnumeratorPtr all;
  RETURN_IF_FAILED(CreateObject(kCompositeDatasetEnumeratorClass, &all));
  IEnumFeatureClassPtr classes;
  RETURN_IF_FAILED(get_Classes(&classes));
  RETURN_IF_FAILED(all->Add(IEnumDatasetPtr(classes)));
  INamePtr fullName;
  RETURN_IF_FAILED(get_FullName(&fullName));
  const IDatasetNamePtr name(fullName);
  if (!name) return E_NOINTERFACE;
  IRelationshipClassSubsetsPtr relationships;
  IGeometricNetworkSubsetsPtr networks;
  ITopologySubsetsPtr topologies;
  RETURN_IF_FAILED(CreateObject(kRelationshipClassSubsetsClass, &relationships));
  RETURN_IF_FAILED(CreateObject(kGeometricNetworkSubsetsClass, &networks));
  RETURN_IF_FAILED(CreateObject(kTopologySubsetsClass, &topologies));
  IEnumDatasetPtr part;
  RETURN_IF_FAILED(relationships->GetRelationshipClasses(name, {}, &part));
  RETURN_IF_FAILED(all->Add(part));
  RETURN_IF_FAILED(networks->GetGeometricNetworks(name, {}, &part));
  RETURN_IF_FAILED(all->Add(part));
  RETURN_IF_FAILED(topologies->GetTopologies(name, {}, &part));
  RETURN_IF_FAILED(all->Add(part));

  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  for (const IUnknownPtr& extension : members_->extensions) {
    const IExtensionDatasetContainerPtr container(extension);
    if (!container) continue;
    RETURN_IF_FAILED(container->get_Datasets(qeltDTAny, &part));
    RETURN_IF_FAILED(all->Add(part));
  }
  return Answer(datasets, IEnumDatasetPtr(all));
}

}  // namespace morvath
