// Filling a feature cache from its source class, and the filled extent that says which queries it
// can answer.

#include <vector>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/inmemory/feature_cache/cache_steps.h"
#include "morvath/inmemory/feature_cache/feature_cache.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/services/event_log_timer.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath {

using feature_cache::kCategory;
using feature_cache::Log;
using feature_cache::LogFailure;
using feature_cache::WithRetries;

namespace {

// Counter names. `FillSnapshot` passes `counted` as false to its helpers, so only `Fill` moves
// these counters.
constexpr TextView kFailedFill = u"Vornast.FeatureCache.FailedFill";
constexpr TextView kCanceledFill = u"Vornast.FeatureCache.CanceledFill";
constexpr TextView kCompletedFill = u"Vornast.FeatureCache.CompletedFill";

bool Cancelled(ITrackCancel* trackCancel) {
  if (!trackCancel) return false;
  // Starts as true, so that a tracker that gives no answer doesn't stop the fill.
  VARIANT_BOOL keepGoing = VARIANT_TRUE;
  trackCancel->Continue(&keepGoing);
  return !keepGoing;
}

/// A polygon of the rectangle, in the reference, with neither Z nor M.
HRESULT RectangleOf(IEnvelope* envelope, ISpatialReference* reference, IGeometry** polygon) {
  IPolygonPtr made;
  RETURN_IF_FAILED(CreateObject(kPolygonClass, &made));
  made->putref_SpatialReference(reference);
  RETURN_IF_FAILED(made->SetRectangle(envelope));
  // The filled extent is compared and joined in the plane only, so the awareness is switched off
  // where the polygon has it.
  if (const IZAwarePtr z{made}) z->put_ZAware(VARIANT_FALSE);
  if (const IMAwarePtr m{made}) m->put_MAware(VARIANT_FALSE);
  *polygon = IGeometryPtr(made).Detach();
  return S_OK;
}

// False also when the test can't be made. That costs `Fill` a read it might have saved, whereas a
// wrong true would let a query miss rows.
bool Contains(IGeometry* outer, IGeometry* inner) {
  VARIANT_BOOL holds = VARIANT_FALSE;
  const IRelationalOperatorPtr relation(outer);
  return relation && SUCCEEDED(relation->Contains(inner, &holds)) && holds;
}

}  // namespace

// ---- Copying rows

HRESULT FeatureCache::OpenInsertKeepingIds(ICursor** cursor) {
  // The basic insert is preferred because the rows have to keep the source's ids; a class without
  // it is opened through its ordinary `Insert`.
  if (const ITableImplPtr basic{cacheClass_})
    return basic->InsertBasicWithOID(VARIANT_FALSE, cursor);
  return ITablePtr(cacheClass_)->Insert(VARIANT_FALSE, cursor);
}

// Fills a new buffer of the cache class from one source row, following `fieldMapping_`: `i` is the
// position in the source and `entry.cacheIndex` the one in the cache. Object ids, global ids and
// shapes go through internal setters, the rest through `put_Value`. The mapping must have been set
// up for the current cache class.
HRESULT FeatureCache::CopyRow(IRow* source, IRowBuffer** buffer) {
  IRowBufferPtr made;
  RETURN_IF_FAILED(ITablePtr(cacheClass_)->CreateRowBuffer(&made));
  const IRowBufferImplPtr internal(made);
  const IFeatureBufferInternalPtr feature(made);
  for (int32_t i = 0; i < fieldCount_; ++i) {
    const CacheFieldMapping& entry = fieldMapping_[i];
    if (entry.kind == CacheFieldMapping::kMeasure) continue;
    Variant value;
    RETURN_IF_FAILED(source->get_Value(i, &value));
    // Nulls are written too: a null must not read back as the cache field's default.
    if (entry.kind == CacheFieldMapping::kObjectId) {
      // A row without an id leaves the buffer's id unset. Otherwise the source's id goes in,
      // because `InsertRows` inserts by it and recognises rows that are already cached by it.
      if (value.IsNullOrEmpty()) continue;
      if (!internal) return E_NOINTERFACE;
      RETURN_IF_FAILED(internal->put_InternalObjectID(value.AsInt64()));
    } else if (entry.kind == CacheFieldMapping::kGlobalId && value.vt == VT_BSTR) {
      if (!internal) return E_NOINTERFACE;
      RETURN_IF_FAILED(internal->put_InternalGlobalID(entry.cacheIndex, TextOf(value)));
    } else if (entry.kind == CacheFieldMapping::kShape && value.vt == VT_UNKNOWN) {
      if (!feature) return E_NOINTERFACE;
      RETURN_IF_FAILED(feature->putref_InternalShape(IGeometryPtr(value.punkVal)));
    } else if (entry.cacheIndex >= 0) {
      // A null global id or shape fails the type test of its own branch and arrives here, where it
      // is written as a null. A field whose cache index is negative has no place in the cache and
      // is dropped.
      RETURN_IF_FAILED(made->put_Value(entry.cacheIndex, value));
    }
  }
  *buffer = made.Detach();
  return S_OK;
}

// A cancel is logged as a warning and returned as E_ABORT, so that callers can tell it from a
// fault of the source or the cache.
HRESULT FeatureCache::Aborted(TextView label, bool counted) const {
  Log(EventLog::kWarning, label, u"%s: Fill aborted.", cacheClassName_);
  if (counted && EventLog::IsEnabled()) EventLog::IncrementCounter(kCanceledFill);
  return E_ABORT;
}

// Reads every matching row into `buffers` before the caller writes any. A cancel or a failure
// while reading therefore leaves the cache class untouched. A null filter reads the whole source.
HRESULT FeatureCache::ReadSource(ISpatialFilter* filter, ITrackCancel* trackCancel, TextView label,
                                 bool counted, std::vector<IRowBufferPtr>& buffers) {
  const ICachedClassImplPtr storage(sourceClass_);
  if (!storage) return E_NOINTERFACE;
  // Has to outlive both the search and the reading, as either may be stopped by the tracker;
  // `ReadRows` therefore borrows this one.
  StopStatementsOnCancel stop(trackCancel);
  ICursorPtr rows;
  if (const HRESULT searched = storage->SearchDatabase(filter, VARIANT_TRUE, &rows);
      FAILED(searched)) {
    // Asked before the failure is counted, so that a search stopped by the user isn't taken for a
    // failed fill.
    if (stop.Cancelled()) return Aborted(label, counted);
    if (counted) EventLog::IncrementCounter(kFailedFill);
    return LogFailure(label, u"%s: Fill SearchDatabase call failed. (HRESULT: 0x%.8X)",
                      cacheClassName_, searched);
  }
  return ReadRows(rows, stop, label, counted, buffers);
}

HRESULT FeatureCache::ReadRows(ICursor* rows, StopStatementsOnCancel& stop, TextView label,
                               bool counted, std::vector<IRowBufferPtr>& buffers) {
  IRowPtr row;
  for (;;) {
    // The tracker is asked before each row, the first included, so a long read can be stopped
    // between any two rows.
    if (stop.AskTracker()) return Aborted(label, counted);
    row = nullptr;
    const HRESULT next = rows->NextRow(&row);
    // The end may show as S_FALSE or as a success without a row; both finish the read normally.
    if (next == S_FALSE || (SUCCEEDED(next) && !row)) return S_OK;
    if (FAILED(next)) {
      // A statement that the tracker stopped fails its step; that is the cancel, not a fault.
      if (stop.Cancelled()) return Aborted(label, counted);
      if (counted) EventLog::IncrementCounter(kFailedFill);
      return LogFailure(label, u"%s: Fill NextRow call failed. (HRESULT: 0x%.8X)", cacheClassName_,
                        next);
    }
    IRowBufferPtr buffer;
    // The values are copied out before the next row is fetched, so the cursor's row needn't be
    // kept.
    RETURN_IF_FAILED(CopyRow(row, &buffer));
    buffers.push_back(std::move(buffer));
  }
}

HRESULT FeatureCache::InsertRows(const std::vector<IRowBufferPtr>& buffers, TextView label,
                                 bool counted, bool keepingIdsFirst, int64_t* insertedRows) {
  *insertedRows = 0;
  // Stays false if `IsEmpty` fails, and load-only mode is then not used. The mode is for a first
  // fill: a class that already holds rows is written in its normal mode.
  VARIANT_BOOL empty = VARIANT_FALSE;
  IsEmpty(&empty);
  const IFeatureClassLoadPtr load(empty ? IFeatureClassLoadPtr(cacheClass_) : nullptr);
  if (load) load->put_LoadOnlyMode(VARIANT_TRUE);
  // Switches the mode off on every way out, the early returns included. It is declared before the
  // cursors, so they are released before the mode ends.
  struct LoadModeOff {
    IFeatureClassLoad* load;
    ~LoadModeOff() {
      if (load) load->put_LoadOnlyMode(VARIANT_FALSE);
    }
  } const loadModeOff{load};

  const ITablePtr table(cacheClass_);
  ICursorPtr cursor;
  bool first = true;
  // Only the first attempt may open the id-keeping cursor, and only when the caller asked for it;
  // later attempts use the ordinary `Insert`. `Fill` asks for it and `FillSnapshot` doesn't.
  const HRESULT opened = WithRetries(6, [&] {
    cursor = nullptr;
    const bool keepingIds = first && keepingIdsFirst;
    first = false;
    return keepingIds ? OpenInsertKeepingIds(&cursor) : table->Insert(VARIANT_FALSE, &cursor);
  });
  if (FAILED(opened)) {
    if (counted) EventLog::IncrementCounter(kFailedFill);
    return LogFailure(label, u"%s: Fill Insert call failed. (HRESULT: 0x%.8X)", cacheClassName_,
                      opened);
  }
  ICursorInternalPtr keepingIds(cursor);
  if (!keepingIds) {
    // A class's own insert cursor may not keep ids; its basic one does.
    cursor = nullptr;
    RETURN_IF_FAILED(OpenInsertKeepingIds(&cursor));
    keepingIds = ICursorInternalPtr(cursor);
  }
  if (!keepingIds) return E_NOINTERFACE;
  for (const IRowBufferPtr& buffer : buffers) {
    const HRESULT inserted = keepingIds->InsertRowWithOID(buffer);
    // A row may be cached already: one whose shape reaches from the filled area into the new part
    // is found by both fills. It is skipped and not counted in `insertedRows`.
    if (inserted == kErrorRowAlreadyExists) continue;
    if (SUCCEEDED(inserted)) {
      ++*insertedRows;
      continue;
    }
    if (counted) EventLog::IncrementCounter(kFailedFill);
    LogFailure(label, u"%s: Fill InsertWithOID call failed. (HRESULT: 0x%.8X)", cacheClassName_,
               inserted);
    // Some rows may be in by now, so the cache is emptied rather than left half filled. If even
    // that fails, its rows and its recorded extent can no longer be brought into agreement, and
    // the process is stopped.
    if (FAILED(EmptyAfterFailedWrite())) {
      MivCore::FailFast(
          u"Fill feature cache failed. Empty feature cache also failed. Feature cache is "
          u"terminally out of sync.");
    }
    return inserted;
  }
  // The callers record the new extent only when this succeeds, so no area counts as filled while
  // its rows are still waiting in the cursor.
  return cursor->Flush();
}

// ---- Filling

HRESULT FeatureCache::Fill(IGeometry* geometry, ITrackCancel* trackCancel) {
  if (!cacheClass_) return E_UNEXPECTED;
  if (!geometry) return E_POINTER;
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = kCategory,
                             .beginLabel = u"BeginFillCache",
                             .label = u"EndFillCache"},
                            cacheClassName_);
  if (FlagOf(geometry, &IGeometry::get_IsEmpty)) return S_OK;

  // The request is turned into its bounding rectangle in the cache's reference, and only the part
  // not yet filled is read. With (0, 0)-(10, 10) filled and (5, 0)-(15, 10) asked for, the query
  // covers (10, 0)-(15, 10), and the filled extent ends as (0, 0)-(15, 10).
  IGeometryPtr projected;
  // `Project` changes the geometry it is called on, so the caller's own is copied first.
  RETURN_IF_FAILED(CloneObject(geometry, &projected));
  RETURN_IF_FAILED(projected->Project(spatialReference_));
  IEnvelopePtr envelope;
  RETURN_IF_FAILED(projected->get_Envelope(&envelope));
  IGeometryPtr polygon;
  RETURN_IF_FAILED(RectangleOf(envelope, spatialReference_, &polygon));

  // Taken before the extent is read. Taken later, it would miss an emptying in between, and the
  // fill would count on rows that have gone.
  const uint64_t emptyings = EmptyingsSoFar();
  IGeometryPtr filled;
  RETURN_IF_FAILED(GetExtent(&filled));
  // Everything asked for is cached, so the source isn't read at all.
  if (Contains(filled, polygon)) return S_OK;
  IGeometryPtr query;
  RETURN_IF_FAILED(ITopologicalOperatorPtr(polygon)->Difference(filled, &query));

  const ISpatialFilterPtr filter = MakeSpatialFilter(query, qeltSpatialRelIntersects);
  if (!filter) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(filter->put_GeometryField(shapeFieldName_));
  if (Cancelled(trackCancel)) return Aborted(u"FillCache", true);
  // The hint is optional; a filter that takes no properties is used without it.
  if (const IQueryFilterPropertiesPtr hints{filter}) {
    hints->putref_Properties(MakePropertySet({{u"useBranchMoment", Variant(true)}}));
  }

  std::vector<IRowBufferPtr> buffers;
  RETURN_IF_FAILED(ReadSource(filter, trackCancel, u"FillCache", true, buffers));
  int64_t inserted = 0;
  RETURN_IF_FAILED(InsertRows(buffers, u"FillCache", true, true, &inserted));
  // The whole rectangle is joined, not only the part queried, since the rest of it was filled
  // before. S_FALSE says that the cache was emptied during the fill and nothing was recorded.
  if (UpdateExtent(polygon, CacheModeExtent, emptyings) == S_FALSE) {
    return Overtaken(u"FillCache");
  }
  LogFilled(geometry, inserted);
  // Counted whether or not the log is on, so that a host can always tell fills apart.
  EventLog::IncrementCounter(kCompletedFill);
  return S_OK;
}

// Logs the bounds of the geometry as the caller passed it, in its own reference, and not the
// projected rectangle that was filled. The bounds are worked out only when the message will be
// written.
void FeatureCache::LogFilled(IGeometry* passed, int64_t rows) const {
  if (!EventLog::IsEnabled() || !EventLog::ShouldLog(EventLog::kInformation)) return;
  WKSEnvelope bounds;
  if (const IEnvelopePtr envelope = ObjectOf(passed, &IGeometry::get_Envelope)) {
    envelope->QueryWKSCoords(&bounds);
  }
  Log(EventLog::kInformation, u"FillCache",
      u"%s: Feature cache filled. %lld rows in extent (%lf, %lf), (%lf, %lf).", cacheClassName_,
      rows, bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax);
}

// Copies the whole source and records the full domain of the spatial reference as filled, so that
// a query anywhere within it can be answered. Unlike `Fill`, it doesn't subtract what is cached
// already: all rows are read again, and those present are skipped by their ids.
HRESULT FeatureCache::FillSnapshot(ITrackCancel* trackCancel) {
  if (!cacheClass_) return E_UNEXPECTED;
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = kCategory,
                             .beginLabel = u"BeginFillCacheSnapshot",
                             .label = u"EndFillCacheSnapshot"},
                            cacheClassName_);
  if (Cancelled(trackCancel)) return Aborted(u"FillCacheSnapshot", false);
  // Remembered before the long read, so that `UpdateExtent` can tell whether the cache was emptied
  // while it ran.
  const uint64_t emptyings = EmptyingsSoFar();
  std::vector<IRowBufferPtr> buffers;
  RETURN_IF_FAILED(ReadSource(nullptr, trackCancel, u"FillCacheSnapshot", false, buffers));
  int64_t inserted = 0;
  RETURN_IF_FAILED(InsertRows(buffers, u"FillCacheSnapshot", false, false, &inserted));

  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  if (!spatialReference_) return E_UNEXPECTED;
  RETURN_IF_FAILED(spatialReference_->GetDomain(&xMin, &xMax, &yMin, &yMax));
  IEnvelopePtr domain;
  RETURN_IF_FAILED(CreateObject(kEnvelopeClass, &domain));
  // `GetDomain` gives both x values and then both y values, while `PutCoords` takes the lower
  // corner and then the upper one.
  RETURN_IF_FAILED(domain->PutCoords(xMin, yMin, xMax, yMax));
  IGeometryPtr polygon;
  RETURN_IF_FAILED(RectangleOf(domain, spatialReference_, &polygon));
  return UpdateExtent(polygon, CacheModeSnapshot, emptyings) == S_FALSE
             ? Overtaken(u"FillCacheSnapshot")
             : S_OK;
}

// Returns the same E_ABORT as a cancel; only the logged text tells the two apart, and no counter
// is moved.
HRESULT FeatureCache::Overtaken(TextView label) const {
  Log(EventLog::kWarning, label, u"%s: Fill aborted. The cache was emptied meanwhile.",
      cacheClassName_);
  return E_ABORT;
}

// ---- The filled extent

HRESULT FeatureCache::UpdateExtent(IGeometry* geometry, CacheMode mode, uint64_t emptyings) {
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = kCategory,
                             .beginLabel = u"BeginUpdateExtent",
                             .label = u"EndUpdateExtent"},
                            cacheClassName_);
  // S_FALSE tells the caller that nothing was recorded. The comparison and the change are made
  // within a single `Write`. If the fill began at 3 emptyings and the state now says 4, the extent
  // and the mode stay as they are.
  bool recorded = false;
  FeatureCacheRegistry::Write(cacheKey_, true, [&](FeatureCacheState& state) {
    // The rows of an emptied cache may have gone after the fill wrote them, and the fill did not
    // read again what the cache held when it began.
    if (state.emptyings != emptyings) return;
    recorded = true;
    IGeometryPtr joined;
    if (state.extent) {
      ITopologicalOperatorPtr(state.extent)->Union(geometry, &joined);
    } else {
      // With no extent recorded yet, a copy becomes the first one, so the state doesn't share the
      // caller's geometry.
      CloneObject(geometry, &joined);
    }
    // Without a new extent the old one stands, so that nothing unfilled counts as filled.
    if (joined) state.extent = joined;
    state.mode = mode;
  });
  return recorded ? S_OK : S_FALSE;
}

// Gives the filter's geometry in the cache's reference, so that it can be compared with the filled
// extent. When no projection is needed the result is the filter's own geometry and not a copy, so
// a caller mustn't change it.
HRESULT FeatureCache::GetQueryExtent(ISpatialFilter* filter, IGeometry** geometry) const {
  if (!filter) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(geometry));
  IGeometryPtr given;
  RETURN_IF_FAILED(filter->get_Geometry(&given));
  // A filter without a geometry is no error: the result stays null, and
  // `ExtentContainsSpatialQuery` then answers false.
  if (!given) return S_OK;
  ISpatialReferencePtr reference = ObjectOf(given, &IGeometry::get_SpatialReference);
  // The reference is looked for in the geometry, then in the filter's output reference, and at
  // last the cache's own is assumed, in which case nothing is projected.
  const bool hadNone = !reference;
  if (hadNone) filter->get_OutputSpatialReference(u"", &reference);
  if (!reference) reference = spatialReference_;
  VARIANT_BOOL same = VARIANT_FALSE;
  if (const ICoordinateSystemComparePtr compare{reference}) {
    compare->IsSameCoordinateSystem(spatialReference_, &same);
  }
  // The pointer test also covers a reference that can't be compared through the interface but is
  // the very object the cache uses.
  if (same || reference == spatialReference_) {
    *geometry = given.Detach();
    return S_OK;
  }
  IGeometryPtr projected;
  RETURN_IF_FAILED(CloneObject(given, &projected));
  // A geometry without a reference has to be given one before it can be projected; it is set on
  // the copy, so the filter's geometry stays as it was.
  if (hadNone) projected->putref_SpatialReference(reference);
  RETURN_IF_FAILED(projected->Project(spatialReference_));
  *geometry = IGeometryPtr(projected).Detach();
  return S_OK;
}

HRESULT FeatureCache::ExtentContainsSpatialQuery(ISpatialFilter* filter,
                                                 VARIANT_BOOL* contains) const {
  if (!contains) return E_POINTER;
  *contains = VARIANT_FALSE;
  IGeometryPtr extent;
  // The answer was set to false beforehand, so a failure in either of these steps never reads as a
  // query that the cache can serve.
  RETURN_IF_FAILED(GetExtent(&extent));
  IGeometryPtr query;
  RETURN_IF_FAILED(GetQueryExtent(filter, &query));
  *contains = ToVariantBool(query && Contains(extent, query));
  return S_OK;
}

}  // namespace morvath
