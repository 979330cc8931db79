// A feature cache's lifecycle: binding to its workspace and class, the shared filled extent,
// emptying and refreshing.

#include "morvath/inmemory/feature_cache/feature_cache.h"

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/feature_cache/cache_steps.h"
#include "morvath/inmemory/feature_cache/cache_workspace.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/services/event_log_timer.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {

using feature_cache::kCategory;
using feature_cache::LogFailure;
using feature_cache::WithRetries;

// Asks the base class's lookup, not the override below, so a name counts as known only as it
// stands and is never taken apart first. The first pair wins: adding Area as Area_1 and later Area
// as Area_2 leaves Area_1.
void CacheColumnRenames::Add(TextView sourceName, TextView cacheName) {
  String known;
  if (SqlFormatHelper::GetAlternateColumnName(sourceName, known)) return;
  SetAlternateColumnName(sourceName, cacheName);
  empty_ = false;
}

namespace {

/// A name part without its double quotes, those inside it no longer doubled.
String Unquoted(const String& part) {
  // A lone quote, or a part quoted at one end only, comes back unchanged.
  if (part.size() < 2 || part.front() != u'"' || part.back() != u'"') return part;
  String name;
  for (size_t i = 1; i + 1 < part.size(); ++i) {
    name.push_back(part[i]);
    // Skips the second quote of a doubled pair. For "a""b" the loop takes a, takes one quote and
    // steps over its twin, then takes b, which gives a"b. The two characters "" give an empty
    // name.
    if (part[i] == u'"') ++i;
  }
  return name;
}

}  // namespace

// The column is looked up as written first, and only then by its last part. With a pair stored for
// Shape, the column owner.parcels."Shape" misses at first, is parsed, loses its quotes and is
// found as Shape. A column that can't be parsed has no alternate.
bool CacheColumnRenames::GetAlternateColumnName(TextView column, String& alternate) {
  if (SqlFormatHelper::GetAlternateColumnName(column, alternate)) return true;
  String database, owner, table, name;
  return SqlParse::ParseColumnName(column, database, owner, table, name) &&
         SqlFormatHelper::GetAlternateColumnName(Unquoted(name), alternate);
}

// ---- The cache workspace

HRESULT FeatureCache::CacheWorkspaceExists(const FileSystemPath& path, bool* exists) {
  *exists = false;
  IWorkspaceFactoryPtr factory;
  RETURN_IF_FAILED(CreateCacheWorkspaceFactory(&factory));
  VARIANT_BOOL isWorkspace = VARIANT_FALSE;
  factory->IsWorkspace(path.GetPathName(), &isWorkspace);
  *exists = isWorkspace != VARIANT_FALSE;
  return S_OK;
}

HRESULT FeatureCache::CreateCacheWorkspace(const FileSystemPath& path,
                                           IFeatureWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  const String pathName = path.GetPathName();
  const EventLogTimer timer({.type = EventLog::kDebug,
                             .category = kCategory,
                             .beginLabel = u"BeginCreateCacheWorkspace",
                             .label = u"EndCreateCacheWorkspace"},
                            pathName);
  // The steps sit in a lambda so that a failure at any of them reaches the one log call below.
  const auto create = [&]() -> HRESULT {
    IWorkspaceFactoryPtr factory;
    RETURN_IF_FAILED(CreateCacheWorkspaceFactory(&factory));
    IWorkspaceNamePtr name;
    RETURN_IF_FAILED(factory->Create(path.GetPath(), path.GetFile(), nullptr, &name));
    IUnknownPtr opened;
    // The factory answers only a name object; the workspace itself comes from opening that name.
    RETURN_IF_FAILED(INamePtr(name)->Open(&opened));
    // This pointer keeps its own reference until the scope ends. The caller's reference comes from
    // a copy that is detached.
    const IFeatureWorkspacePtr created(opened);
    if (!created) return E_NOINTERFACE;
    *workspace = IFeatureWorkspacePtr(created).Detach();
    return S_OK;
  };
  const HRESULT result = create();
  if (FAILED(result)) {
    LogFailure(u"CreateCacheWorkspace", u"%s: CreateCacheWorkspace failed. (HRESULT: 0x%.8X)",
               pathName, result);
  }
  return result;
}

HRESULT FeatureCache::OpenCacheWorkspace(const FileSystemPath& path,
                                         IFeatureWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  const String pathName = path.GetPathName();
  const EventLogTimer timer({.type = EventLog::kDebug,
                             .category = kCategory,
                             .beginLabel = u"BeginOpenCacheWorkspace",
                             .label = u"EndOpenCacheWorkspace"},
                            pathName);
  IWorkspacePtr opened;
  if (const HRESULT result = OpenCacheWorkspaceAt(path, &opened); FAILED(result)) {
    return LogFailure(u"OpenCacheWorkspace", u"%s: OpenCacheWorkspace failed. (HRESULT: 0x%.8X)",
                      pathName, result);
  }
  const IFeatureWorkspacePtr features(opened);
  if (!features) return E_NOINTERFACE;
  *workspace = IFeatureWorkspacePtr(features).Detach();
  return S_OK;
}

// ---- Binding

HRESULT FeatureCache::Initialize(TextView path, IFeatureClass* featureClass) {
  if (!featureClass) return E_INVALIDARG;
  path_ = String(path);
  sourceClass_ = featureClass;
  BString shapeFieldName;
  RETURN_IF_FAILED(featureClass->get_ShapeFieldName(&shapeFieldName));
  shapeFieldName_ = String(shapeFieldName);
  const IGeoDatasetPtr geoDataset(featureClass);
  if (!geoDataset) return E_NOINTERFACE;
  // Cleared first, so that binding again never keeps the spatial reference of an earlier class.
  spatialReference_ = nullptr;
  RETURN_IF_FAILED(geoDataset->get_SpatialReference(&spatialReference_));

  const IDatasetPtr dataset(featureClass);
  sourceWorkspace_ = dataset ? ObjectOf(dataset, &IDataset::get_Workspace) : nullptr;
  const String sourceName = dataset ? NameOf(dataset) : String();

  const FileSystemPath workspacePath = CacheWorkspacePath(path);
  RETURN_IF_FAILED(CheckCacheWorkspacePath(workspacePath));
  // Held until the method returns. Looking for the workspace and the class and making what is
  // missing must be one step, or two callers could both find nothing and both create.
  const CacheWorkspaceLock lock(workspacePath);
  bool exists = false;
  RETURN_IF_FAILED(CacheWorkspaceExists(workspacePath, &exists));
  cacheWorkspace_ = nullptr;
  RETURN_IF_FAILED(exists ? OpenCacheWorkspace(workspacePath, &cacheWorkspace_)
                          : CreateCacheWorkspace(workspacePath, &cacheWorkspace_));

  SetupFieldChecker();
  cacheClassName_.clear();
  String cacheName;
  if (SUCCEEDED(CreateCacheClassName(sourceName, &cacheName))) cacheClassName_ = cacheName;
  // Objects bound to the same path and cache class name get the same key, and so share one filled
  // extent, mode and count of emptyings in the registry. Path p and class c give p:c.
  cacheKey_ = path_ + u":" + cacheClassName_;

  bool classExists = false;
  RETURN_IF_FAILED(CacheClassExists(cacheClassName_, &classExists));
  return classExists ? OpenCacheClass(cacheClassName_) : CreateCacheClass(cacheClassName_, path);
}

// Finds the class by the route Initialize takes, but creates nothing: the workspace is only
// opened, and a failure to open it is returned.
HRESULT FeatureCache::CacheExists(TextView path, IFeatureClass* featureClass, bool* exists) {
  if (!exists) return E_POINTER;
  *exists = false;
  if (!featureClass) return E_POINTER;
  const IDatasetPtr dataset(featureClass);
  const IWorkspacePtr sourceWorkspace =
      dataset ? ObjectOf(dataset, &IDataset::get_Workspace) : nullptr;
  const String sourceName = dataset ? NameOf(dataset) : String();

  const FileSystemPath workspacePath = CacheWorkspacePath(path);
  RETURN_IF_FAILED(CheckCacheWorkspacePath(workspacePath));
  const CacheWorkspaceLock lock(workspacePath);
  IWorkspacePtr cacheWorkspace;
  RETURN_IF_FAILED(OpenCacheWorkspaceAt(workspacePath, &cacheWorkspace));
  // The source's name may not be valid in the cache workspace, so the class is looked up under the
  // name the checker gives it, not under the source's own.
  IFieldCheckerPtr checker;
  RETURN_IF_FAILED(CreateFieldChecker(sourceWorkspace, cacheWorkspace, &checker));
  String cacheName;
  RETURN_IF_FAILED(CacheNameOf(checker, sourceName, &cacheName));
  return ClassExistsIn(cacheWorkspace, cacheName, exists);
}

// ---- The shared state

HRESULT FeatureCache::NewEmptyPolygon(IGeometry** polygon) const {
  IGeometryPtr made;
  RETURN_IF_FAILED(CreateObject(kPolygonClass, &made));
  made->putref_SpatialReference(spatialReference_);
  *polygon = made.Detach();
  return S_OK;
}

// Answers true also for a key the registry has no entry for, and for an entry without an extent,
// because the callback then leaves the default alone.
HRESULT FeatureCache::IsEmpty(VARIANT_BOOL* empty) const {
  if (!empty) return E_POINTER;
  *empty = VARIANT_TRUE;
  FeatureCacheRegistry::Read(cacheKey_, [&](const FeatureCacheState& state) {
    if (state.extent) state.extent->get_IsEmpty(empty);
  });
  return S_OK;
}

HRESULT FeatureCache::GetExtent(IGeometry** extent) const {
  RETURN_IF_FAILED(ClearOut(extent));
  // The copy is made while the registry's lock is held. ForgetFilledExtent empties the shared
  // geometry in place, so a pointer to it would change under the caller.
  IGeometryPtr copy;
  FeatureCacheRegistry::Read(
      cacheKey_, [&](const FeatureCacheState& state) { CloneObject(state.extent, &copy); });
  if (copy) {
    *extent = copy.Detach();
    return S_OK;
  }
  return NewEmptyPolygon(extent);
}

// A fill compares this count from its start with the count when it records its area; a difference
// means the cache began to be emptied in between. A key without an entry counts as 0.
uint64_t FeatureCache::EmptyingsSoFar() const {
  uint64_t emptyings = 0;
  FeatureCacheRegistry::Read(cacheKey_,
                             [&](const FeatureCacheState& state) { emptyings = state.emptyings; });
  return emptyings;
}

HRESULT FeatureCache::GetCacheMode(CacheMode* mode) const {
  if (!mode) return E_POINTER;
  *mode = CacheModeNone;
  FeatureCacheRegistry::Read(cacheKey_,
                             [&](const FeatureCacheState& state) { *mode = state.mode; });
  return S_OK;
}

HRESULT FeatureCache::Empty() { return EmptyCache(true); }

HRESULT FeatureCache::EmptyAfterFailedWrite() { return EmptyCache(false); }

namespace {

/// Marks a cache unfilled, and answers what it held before.
FeatureCacheState ForgetFilledExtent(const String& key) {
  FeatureCacheState before;
  // Creates a missing entry, so that the emptying is counted even for a cache never filled: a fill
  // that started at 0 then finds 1 and knows it was overtaken.
  FeatureCacheRegistry::Write(key, true, [&](FeatureCacheState& state) {
    before.mode = state.mode;
    // The clone has to come before SetEmpty, which clears the shared geometry itself and would
    // leave nothing to put back.
    CloneObject(state.extent, &before.extent);
    if (state.extent) state.extent->SetEmpty();
    state.mode = CacheModeNone;
    ++state.emptyings;
  });
  return before;
}

/// Puts back what a cache held when its rows could not be removed after all. What a fill recorded
/// meanwhile stays.
void RecallFilledExtent(const String& key, const FeatureCacheState& before) {
  if (!before.extent) return;
  FeatureCacheRegistry::Write(key, false, [&](FeatureCacheState& state) {
    // No fill has recorded anything since the cache was marked unfilled, so the old state goes
    // back whole.
    if (state.mode == CacheModeNone) {
      state.extent = before.extent;
      state.mode = before.mode;
      return;
    }
    // A fill recorded its own area meanwhile, and the rows of both areas are present, so the
    // extent becomes their union and the fill's mode stays. If the union can't be made, the fill's
    // extent stands alone; the cache then claims less than it holds, never more.
    IGeometryPtr joined;
    if (const ITopologicalOperatorPtr extent{state.extent}) extent->Union(before.extent, &joined);
    if (joined) state.extent = joined;
  });
}

}  // namespace

// Runs in the order stop editing, mark unfilled, truncate, start editing again. Needs the cache
// class that binding opens, and answers E_UNEXPECTED without it.
HRESULT FeatureCache::EmptyCache(bool putStateBackOnFailure) {
  if (!cacheClass_) return E_UNEXPECTED;
  const EventLogTimer timer(
      {.type = EventLog::kInformation, .category = kCategory, .label = u"EmptyCache"},
      cacheClassName_);
  const IDatasetEditImplPtr edit(cacheClass_);
  // Only S_OK counts as a session that was open. S_FALSE, a failure or a class without the
  // interface leaves this false, and then no session is restarted and no failure below ends the
  // process.
  const bool wasEditing = edit && edit->StopEditing(VARIANT_FALSE) == S_OK;
  // The cache reads as unfilled before its rows go: a truncation may succeed at any retry, and no
  // other object of the cache may trust rows that are being removed.
  const FeatureCacheState before = ForgetFilledExtent(cacheKey_);
  const ITableWrite2Ptr table(cacheClass_);
  const HRESULT truncated =
      WithRetries(30, [&] { return table ? table->Truncate() : HRESULT(E_NOINTERFACE); });
  if (FAILED(truncated)) {
    LogFailure(u"EmptyCache", u"%s: Empty failed. (HRESULT: 0x%.8X)", cacheClassName_, truncated);
    // The session has already been stopped and the rows are still there, so the cache can't be
    // brought back in step with the source's edits.
    if (wasEditing) {
      MivCore::FailFast(
          u"Edit feature cache failed. Empty feature cache also failed. Feature cache is "
          u"terminally out of sync.");
    }
    // The rows are all still there, so what they fill stands; after a failed write they can't be
    // trusted, and the cache stays unfilled.
    if (putStateBackOnFailure) RecallFilledExtent(cacheKey_, before);
    return truncated;
  }
  if (wasEditing && FAILED(edit->StartEditing(VARIANT_TRUE))) {
    MivCore::FailFast(
        u"Edit feature cache failed. Empty feature cache failed to restart editing. Feature cache "
        u"is terminally out of sync.");
  }
  return S_OK;
}

// Extent and mode are read before Empty, which resets both. With an extent fill of one area, Empty
// leaves CacheModeNone and an empty geometry, and only the copy taken here still tells Fill what
// to read.
HRESULT FeatureCache::Refresh(ITrackCancel* trackCancel) {
  IGeometryPtr extent;
  RETURN_IF_FAILED(GetExtent(&extent));
  CacheMode mode = CacheModeNone;
  GetCacheMode(&mode);
  RETURN_IF_FAILED(Empty());
  RETURN_IF_FAILED(mode == CacheModeExtent ? Fill(extent, trackCancel) : FillSnapshot(trackCancel));
  return S_OK;
}

}  // namespace morvath
