// Giving a feature dataset and all its members another spatial reference, or a finer grid.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {
namespace {

// Changes the spatial reference of a whole dataset: AlterSpatialReference swaps the reference, and
// AlterResolution moves a low-precision one to a high-precision grid. Both check the privileges
// first, write storage inside a transaction, then walk the feature classes and the extensions, and
// set the srid and reference in identity_ only once the members have taken the change.
// AlterSpatialReference also tells the networks and topologies, and lists a put-back that undoes
// the changes in memory if a transaction of the caller's rolls back. Both end by broadcasting the
// modification.
HRESULT Refuse(const GUID& source) {
  return FdaCoreUtil::ChainError(kErrorCannotAlterSpatialReference, source);
}

/// A resolution is positive, or -1 for "the coarsest".
bool IsResolution(double value) { return value > 0 || value == -1.0; }

/// The feature class at each position that opens and is not deleted.
template <class Visit>
HRESULT ForEachFeatureClass(FdbDataset& dataset, Visit visit) {
  for (size_t index = 0; index < dataset.Members().classes.size(); ++index) {
    IObjectClassPtr member;
    // A member that fails to open ends the walk with its error, so an edit does not report success
    // with that member left out. A member that opens but is no feature class is skipped below.
    RETURN_IF_FAILED(dataset.OpenClassAt(index, &member));
    const IFeatureClassPtr featureClass(member);
    if (!featureClass) continue;
    if (FlagOf(IDatasetImplPtr(member), &IDatasetImpl::get_IsDeleted)) continue;
    RETURN_IF_FAILED(visit(*featureClass));
  }
  return S_OK;
}

// Extensions without the interface are skipped. The first failure of notify ends the walk, so a
// caller that wants every extension told must return S_OK from notify, as TakeBackOnRollback does.
template <class Notify>
HRESULT ForEachExtension(DatasetMembers& members, Notify notify) {
  for (const IUnknownPtr& extension : members.extensions) {
    if (const IFeatureDatasetExtensionImplPtr impl{extension}) RETURN_IF_FAILED(notify(*impl));
  }
  return S_OK;
}

}  // namespace

HRESULT FdbDataset::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  return Answer(canAlter, HasOwnerPrivileges());
}

HRESULT FdbDataset::AlterSpatialReference(ISpatialReference* spatialReference) {
  if (!spatialReference) return E_INVALIDARG;
  VARIANT_BOOL canAlter = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CanAlterSpatialReference(&canAlter));
  if (!canAlter) return Refuse(IGeoDatasetSchemaEdit2::kId);

  // A dataset opened by its record has not read its own reference yet.
  ISpatialReferencePtr current, altered;
  RETURN_IF_FAILED(get_SpatialReference(&current));
  // The caller's object is cloned because the precision is set on it next, from the reference in
  // force. Members get the same treatment below, each with its own former reference.
  RETURN_IF_FAILED(CloneObject(spatialReference, &altered));
  RETURN_IF_FAILED(KivCoreUtil::SetCoordRefPrecision(*altered, current));
  // Recorded before StoreSpatialReference runs, since a rollback must restore the values from
  // before the edit.
  FormerSpatialReferences former{
      .srid = identity_.srid,
      .reference = current,
      .definitionReference = ObjectOf(IDEGeoDatasetPtr(identity_.catalogDefinition),
                                      &IDEGeoDataset::get_SpatialReference)};
  int32_t newSrid = -1;
  // Storage goes first: if it fails, the method returns before any member in memory has changed.
  // The new srid waits in newSrid until the members have followed.
  RETURN_IF_FAILED(InTransaction([&] { return StoreSpatialReference(altered, &newSrid); }));

  const HRESULT membersAltered = ForEachFeatureClass(*this, [&](IFeatureClass& featureClass) {
    const IFeatureClassImplPtr impl(&featureClass);
    if (!impl) return S_OK;
    const ISpatialReferencePtr own =
        ObjectOf(IGeoDatasetPtr(&featureClass), &IGeoDataset::get_SpatialReference);
    // A separate clone for each member, because its precision is set from that member's own
    // reference and may differ from the next one's.
    ISpatialReferencePtr altersOwn;
    RETURN_IF_FAILED(CloneObject(altered, &altersOwn));
    RETURN_IF_FAILED(KivCoreUtil::SetCoordRefPrecision(*altersOwn, own));
    RETURN_IF_FAILED(impl->AlterSpatialReferenceVars(altersOwn));
    // Added only after the member has taken the new reference, so a rollback touches just the
    // members that changed.
    former.members.emplace_back(NameOf(IDatasetPtr(&featureClass)), own);
    return S_OK;
  });
  if (SUCCEEDED(membersAltered)) {
    identity_.srid = newSrid;
    identity_.spatialReference = altered;
  }
  // The flag is shared with the put-back, and the pointer to it must be copied out before former
  // is moved away.
  const std::shared_ptr<bool> extensionsTold = former.extensionsTold;
  TakeBackOnRollback(std::move(former));
  // Returned only now, after the put-back is listed: if the third member fails, the first two have
  // already changed and still need restoring on rollback.
  RETURN_IF_FAILED(membersAltered);

  RETURN_IF_FAILED(SpreadSpatialReference(altered));
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  *extensionsTold = true;
  // The flag is already set when the first extension is called. If a later one fails, those that
  // heard of the new reference are still told of the former one on rollback.
  RETURN_IF_FAILED(ForEachExtension(*members_, [&](IFeatureDatasetExtensionImpl& extension) {
    return extension.SpatialReferenceChanged(altered, VARIANT_FALSE);
  }));
  return BroadcastModified();
}

// Inside a transaction of the caller's that is then rolled back, storage keeps the former
// reference: the dataset, its definition and the members that took the new one take it back, and
// the extensions that heard of the new one hear of it. The put-back holds no member or extension,
// which would hold the workspace that keeps it.
void FdbDataset::TakeBackOnRollback(FormerSpatialReferences former) {
  UnlistOnRollback([this, former = std::move(former)] {
    identity_.srid = former.srid;
    identity_.spatialReference = former.reference;
    if (const IDEGeoDatasetPtr definition{identity_.catalogDefinition};
        definition && former.definitionReference) {
      definition->putref_SpatialReference(former.definitionReference);
    }
    for (const auto& [name, reference] : former.members) {
      // Members are found again by name at the time of the rollback. One that is no longer listed,
      // has no object or is retired is left alone.
      const std::optional<size_t> index = members_->FindClass(name);
      if (!index) continue;
      const IObjectClassPtr& member = members_->classes[*index].object;
      if (const IFeatureClassImplPtr impl{member}; impl && !IsRetired(member)) {
        impl->AlterSpatialReferenceVars(reference);
      }
    }
    SpreadSpatialReference(former.reference);
    if (*former.extensionsTold) {
      ForEachExtension(*members_, [&](IFeatureDatasetExtensionImpl& extension) {
        extension.SpatialReferenceChanged(former.reference, VARIANT_FALSE);
        return S_OK;  // each hears of it, whatever another answers
      });
    }
  });
}

HRESULT FdbDataset::AlterResolution(double xyResolution, double zResolution, double mResolution) {
  // All three values are tested before anything is read or written: 0.001 and -1 pass, while 0 and
  // -2 are refused.
  if (!IsResolution(xyResolution) || !IsResolution(zResolution) || !IsResolution(mResolution)) {
    return FdaCoreUtil::ChainError(kErrorInvalidResolution, kResolutionErrorSource);
  }
  VARIANT_BOOL canAlter = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CanAlterSpatialReference(&canAlter));
  if (!canAlter) return Refuse(IGeoDatasetSchemaEdit2::kId);
  ISpatialReferencePtr current;
  RETURN_IF_FAILED(get_SpatialReference(&current));
  // This edit only leads from low to high precision, so a reference that is already high is
  // refused.
  if (FlagOf(IPrecisionControlPtr(current), &IPrecisionControl::get_IsHighPrecision)) {
    return Refuse(kResolutionErrorSource);
  }

  ISpatialReferencePtr fine;
  RETURN_IF_FAILED(KivCoreUtil::ConstructHighPrecisionSpatialReference(
      current, xyResolution, zResolution, mResolution, &fine));
  int32_t newSrid = -1;
  RETURN_IF_FAILED(InTransaction([&] { return StoreResolution(fine, &newSrid); }));

  RETURN_IF_FAILED(ForEachFeatureClass(*this, [&](IFeatureClass& featureClass) {
    const IFeatureClassImplPtr impl(&featureClass);
    if (!impl) return S_OK;
    const HRESULT changed = impl->ChangePrecision(fine, VARIANT_TRUE);
    // A member that reports its reference as unchanged is no failure, and it still gets
    // AlterSpatialReferenceVars below. Other failures end the edit with an error that carries the
    // name of the class.
    if (FAILED(changed) && changed != kErrorSpatialReferenceUnchanged) {
      return FdaCoreUtil::ChainError(kErrorCannotAlterSpatialReference, kResolutionErrorSource,
                                     KivCoreUtil::GetUnQualifiedNameForServer(
                                         TextOf(IDatasetPtr(&featureClass), &IDataset::get_Name)));
    }
    return impl->AlterSpatialReferenceVars(fine);
  }));
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  RETURN_IF_FAILED(ForEachExtension(*members_, [&](IFeatureDatasetExtensionImpl& extension) {
    return extension.SpatialReferenceChanged(fine, VARIANT_TRUE);
  }));
  // Comes after the members and extensions have accepted the change. identity_ is set after this
  // write succeeds, so a failure here leaves the dataset's former srid and reference in place.
  RETURN_IF_FAILED(StoreSridOrDefinition(newSrid, fine));

  identity_.srid = newSrid;
  identity_.spatialReference = fine;
  return BroadcastModified();
}

// Uses one argument or the other: the srid goes to a workspace without a catalog schema, the
// reference into the definition of a catalog item.
HRESULT FdbDataset::StoreSridOrDefinition(int32_t newSrid, ISpatialReference* spatialReference) {
  const IWorkspacePtr workspace(identity_.workspace);
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCoreUtil::AlterFeatureDatasetSRID(workspace, identity_.id, newSrid);
  }
  const IDEGeoDatasetPtr definition(identity_.catalogDefinition);
  ISpatialReferencePtr former;
  if (definition) {
    RETURN_IF_FAILED(definition->get_SpatialReference(&former));
    RETURN_IF_FAILED(definition->putref_SpatialReference(spatialReference));
  }
  // UpdatePersistedCatalogItem writes identity_.catalogDefinition, so the definition has to hold
  // the new reference before this call. If the write fails, the former reference goes back into
  // it.
  const HRESULT written = UpdatePersistedCatalogItem();
  if (FAILED(written) && definition) definition->putref_SpatialReference(former);
  return written;
}

HRESULT FdbDataset::UpdatePersistedCatalogItem() {
  const IWorkspacePtr workspace(identity_.workspace);
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_UNEXPECTED;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(identity_.catalogId, &item));
  if (!item) return E_UNEXPECTED;
  // The item in the catalog takes over the whole definition held in memory, not just the
  // reference, so other changes pending there are written too.
  RETURN_IF_FAILED(item->putref_Definition(identity_.catalogDefinition));
  return edit->UpdateItem(item);
}

// Entries whose object is missing or lacks the interface are skipped. The first failure ends the
// walk, and networks come before topologies.
HRESULT FdbDataset::SpreadSpatialReference(ISpatialReference* spatialReference) {
  for (const MemberNetwork& network : members_->networks) {
    if (const IGeometricNetworkImplPtr impl{network.object}) {
      RETURN_IF_FAILED(impl->SpatialReferenceChanged(spatialReference));
    }
  }
  for (const MemberTopology& topology : members_->topologies) {
    if (const ITopologySpatialReferenceEditPtr edit{topology.object}) {
      RETURN_IF_FAILED(edit->SpatialReferenceChanged(spatialReference));
    }
  }
  return S_OK;
}

// Answers S_OK whether or not the workspace takes events, because the edit is complete by the time
// this is called.
HRESULT FdbDataset::BroadcastModified() {
  if (const IWorkspaceEventsImplPtr events{identity_.workspace}) {
    events->BroadcastDatasetModified(this);
  }
  return S_OK;
}

}  // namespace morvath
