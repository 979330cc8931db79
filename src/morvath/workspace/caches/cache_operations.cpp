// Turning schema caches on and off, and keeping them current.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/enums/server_types.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/services/event_log_timer.h"
#include "morvath/workspace/caches/schema_caches.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The item catalog's own caches, for a workspace that keeps its schema there.
HRESULT CatalogCaches(FdbWorkspace& workspace, ICatalogSchemaCacheImpl** caches) {
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(workspace.get_VornastCatalog(&catalog));
  // The assignment asks the catalog for its cache interface. A catalog without one leaves this
  // null, which becomes E_NOINTERFACE, so callers can tell it from a failure to get the catalog at
  // all.
  const ICatalogSchemaCacheImplPtr found(catalog);
  return found ? Answer(caches, found) : E_NOINTERFACE;
}

/// Passes the call to the item catalog's caches, and gives its answer.
template <class... Arguments>
HRESULT OnCatalogCaches(FdbWorkspace& workspace,
                        HRESULT (ICatalogSchemaCacheImpl::*operation)(Arguments...),
                        Arguments... arguments) {
  ICatalogSchemaCacheImplPtr caches;
  RETURN_IF_FAILED(CatalogCaches(workspace, &caches));
  // Arguments is deduced both from the member pointer and from the values passed, and the two must
  // agree exactly: for IsAnyActiveSchemaCacheStale both give VARIANT_BOOL*.
  return ((*caches).*operation)(arguments...);
}

constexpr EventLogTimer::Step kActivateAllStep = {
    .type = EventLog::kDebug,
    .id = qeltServerMessageSchemaCaching,
    .category = u"Vornast.ActivateAllSchemaCaches",
    .beginLabel = u"BeginActivateAllSchemaCaches",
    .label = u"EndActivateAllSchemaCaches",
};

constexpr EventLogTimer::Step kDisableStep = {
    .type = EventLog::kDebug,
    .id = qeltServerMessageSchemaCaching,
    .category = u"Vornast.DisableSchemaCaching",
    .label = u"DisableSchemaCaching",
};

/// Made by every activation of all caches, in this order, whatever the release.
constexpr qeltVornastSystemTable kAlwaysMade[] = {
    qeltSystemTableFeatureDataset,
    qeltSystemTableObjectClasses,
    qeltSystemTableFeatureClasses,
    qeltSystemTableFieldInfo,
    qeltSystemTableRelClasses,
    qeltSystemTableSubtypes,
    qeltSystemTableValidRules,
    qeltSystemTableAttrRules,
    qeltSystemTableRelRules,
    qeltSystemTableEdgeConnRules,
    qeltSystemTableJnConnRules,
    qeltSystemTableDomains,
    qeltSystemTableRangeDomains,
    qeltSystemTableCodedDomains,
    qeltSystemTableDefaultValues,
    qeltSystemTableGeomNetworks,
    qeltSystemTable12,
};

// Appends to the list in the order of the array. A null array is E_POINTER, which both callers
// return before any timestamp is compared or refreshed; an empty one gives S_OK and adds nothing.
HRESULT TimestampsOf(IArray* caches, SchemaCacheList& list) {
  if (!caches) return E_POINTER;
  int32_t count = 0;
  RETURN_IF_FAILED(caches->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    caches->get_Element(i, &element);
    list.push_back(ISchemaCacheTimestampsPtr(element));
  }
  return S_OK;
}

}  // namespace

HRESULT FdbWorkspace::ActivateSchemaCache(qeltVornastSystemTable table) {
  // An active cache of this table is dropped first, so activating it twice builds it anew.
  DeactivateSchemaCache(table);
  RETURN_IF_FAILED(schemaCaches_->EnsureManager());
  RETURN_IF_FAILED(schemaCaches_->Create(table));
  // Only a failure is passed on. RefreshSchemaCache answers S_FALSE when get_SchemaCache hands
  // nothing out, as for ReplicasEx while Replicas is inactive, and the activation still ends in
  // S_OK.
  RETURN_IF_FAILED(RefreshSchemaCache(table));
  return S_OK;
}

HRESULT FdbWorkspace::ActivateAllSchemaCaches() {
  if (catalog_->HoldsSchema()) {
    return OnCatalogCaches(*this, &ICatalogSchemaCacheImpl::ActivateAllSchemaCaches);
  }

  // Started after the catalog branch, so an activation that is passed on to the catalog is not
  // timed here.
  const EventLogTimer timer(kActivateAllStep, [this] { return DescribeForLog(); });
  DeactivateAllSchemaCaches();
  RETURN_IF_FAILED(schemaCaches_->EnsureManager());

  HRESULT result = S_OK;
  const auto make = [&](qeltVornastSystemTable table) {
    // A cache that can't be made does not stop the others: the failure is kept for the end, and a
    // later one replaces it.
    if (const HRESULT made = schemaCaches_->Create(table); FAILED(made)) result = made;
  };
  for (const qeltVornastSystemTable table : kAlwaysMade) make(table);

  const auto fromRelease = [&](int32_t major, int32_t minor, int32_t bugfix, bool& atOrAbove) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    // The answer starts as false and is written out even when the question fails, so callers must
    // look at the HRESULT before they use atOrAbove.
    const HRESULT asked = KivCoreUtil::IsAtOrAboveRelease(this, major, minor, bugfix, &answer);
    atOrAbove = answer != VARIANT_FALSE;
    return asked;
  };
  bool atOrAbove = false;
  // Unlike a failed make, a failed release question ends the activation at once. The caches made
  // so far stay active, and the refresh of all of them is not reached.
  if (const HRESULT asked = fromRelease(2, 0, 0, atOrAbove); FAILED(asked)) return asked;
  if (atOrAbove) make(qeltSystemTableRasterCatalogs);
  make(qeltSystemTableReplicas);
  make(qeltSystemTableReplicaDatasets);
  if (const HRESULT asked = fromRelease(2, 2, -3, atOrAbove); FAILED(asked)) return asked;
  // Replicas is made before this on every release, because get_SchemaCache hands out ReplicasEx
  // only while Replicas is active too.
  if (atOrAbove) make(qeltSystemTableReplicasEx);
  if (const HRESULT asked = fromRelease(1, 3, -1, atOrAbove); FAILED(asked)) return asked;
  if (atOrAbove) {
    make(qeltSystemTableTopologies);
    make(qeltSystemTableTopoClasses);
    make(qeltSystemTableTopoRules);
  }
  // Object classes are filled ahead of the rest, and a failure here ends the call before the
  // supported dataset types are asked about.
  RETURN_IF_FAILED(RefreshSchemaCache(qeltSystemTableObjectClasses));

  VARIANT_BOOL supported = VARIANT_FALSE;
  // The HRESULT is not looked at. The flag starts as false, so a question that fails without
  // setting it just leaves the cache out.
  get_DatasetSupported(qeltDTNetworkDataset, &supported);
  if (supported) make(qeltSystemTable25);
  make(qeltSystemTableNetworks);
  // Set back so that a yes for network datasets can't carry over to the next question.
  supported = VARIANT_FALSE;
  get_DatasetSupported(qeltDTExtension20, &supported);
  if (supported) make(qeltSystemTableExtensionDatasets);

  // Runs even if some caches could not be made, so those that were are filled. Its failure takes
  // the place of an earlier one; its success leaves the earlier one to be returned.
  if (const HRESULT refreshed = RefreshAllSchemaCaches(); FAILED(refreshed)) result = refreshed;
  return result;
}

HRESULT FdbWorkspace::DeactivateAllSchemaCaches() {
  if (!catalog_->HoldsSchema()) {
    schemaCaches_->DeactivateAll();
    return S_OK;
  }
  // Goes by the catalog's search object and not through OnCatalogCaches: where that gives no cache
  // interface there is nothing to turn off, and the answer is S_OK instead of E_NOINTERFACE.
  const ICatalogSchemaCacheImplPtr caches(catalog_->Search());
  return caches ? caches->DeactivateAllSchemaCaches() : S_OK;
}

HRESULT FdbWorkspace::IsAnyActiveSchemaCacheStale(VARIANT_BOOL* stale) {
  if (!stale) return E_POINTER;
  if (catalog_->HoldsSchema()) {
    return OnCatalogCaches(*this, &ICatalogSchemaCacheImpl::IsAnyActiveSchemaCacheStale, stale);
  }
  // Success codes other than S_OK are flattened here, whereas CheckTimestamps returns the answer
  // of AreSchemaCachesStale as it is.
  RETURN_IF_FAILED(AreSchemaCachesStale(schemaCaches_->ActiveList(), stale));
  return S_OK;
}

HRESULT FdbWorkspace::RefreshAllSchemaCaches() {
  if (catalog_->HoldsSchema()) {
    return OnCatalogCaches(*this, &ICatalogSchemaCacheImpl::RefreshAllSchemaCaches);
  }
  RETURN_IF_FAILED(RefreshSchemaCaches(schemaCaches_->ActiveList()));
  return S_OK;
}

HRESULT FdbWorkspace::CheckTimestamps(IArray* caches, VARIANT_BOOL* stale) {
  SchemaCacheList list;
  RETURN_IF_FAILED(TimestampsOf(caches, list));
  return AreSchemaCachesStale(list, stale);
}

HRESULT FdbWorkspace::RefreshTimestamps(IArray* caches) {
  SchemaCacheList list;
  RETURN_IF_FAILED(TimestampsOf(caches, list));
  return RefreshSchemaCaches(list);
}

HRESULT FdbWorkspace::ActivateAllInactiveSchemaCaches(VARIANT_BOOL* activated) {
  if (!activated) return E_POINTER;
  if (catalog_->HoldsSchema()) {
    return OnCatalogCaches(*this, &ICatalogSchemaCacheImpl::ActivateAllInactiveSchemaCaches,
                           activated);
  }
  *activated = VARIANT_TRUE;
  // Caches that are already active are remade as well, since ActivateAllSchemaCaches begins by
  // deactivating all of them.
  return ActivateAllSchemaCaches();
}

HRESULT FdbWorkspace::DisableSchemaCaching() {
  const EventLogTimer timer(kDisableStep, [this] { return DescribeForLog(); });
  // Only the item catalog can disable caching; a workspace that keeps its schema elsewhere gets
  // this error, and its active caches stay as they are.
  if (!catalog_->HoldsSchema()) return kErrorNotSupported;
  return OnCatalogCaches(*this, &ICatalogSchemaCacheImpl::DisableSchemaCaching);
}

}  // namespace morvath
