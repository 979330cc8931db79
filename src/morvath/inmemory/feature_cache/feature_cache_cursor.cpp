/*
 * Runs a search on the cache class and turns each cached row into a feature built by the source
 * class. Setup comes first; it opens the inner cursor and, unless recycling, a set in the source's
 * object pool. Each NextFeature then copies one row into a buffer, clears its change marks and,
 * where there is a pool set, prefers the live object of the same id. At the end of the rows Finish
 * logs the count and releases everything, so further calls find no inner cursor and answer
 * S_FALSE.
 */
#include "morvath/inmemory/feature_cache/feature_cache_cursor.h"

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/feature_cache/cache_steps.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

using feature_cache::kCategory;
using feature_cache::LogFailure;

FeatureCacheCursor::~FeatureCacheCursor() { ReleaseAll(); }

void FeatureCacheCursor::ReleaseAll() {
  // The set goes back to the pool while both pointers are still held. They are cleared right
  // after, so a second call, such as the destructor's after Finish, merges nothing.
  if (pool_ && poolHandle_) pool_->MergeObjectSetIntoObjectPool(poolHandle_);
  poolHandle_ = nullptr;
  pool_ = nullptr;
  inner_ = nullptr;
  buffer_ = nullptr;
  featureBuffer_ = nullptr;
  cacheClass_ = nullptr;
  sourceClass_ = nullptr;
}

HRESULT FeatureCacheCursor::Setup(IFeatureClass* sourceClass, IFeatureClass* cacheClass,
                                  const std::vector<CacheFieldMapping>& mapping,
                                  IQueryFilter* filter, VARIANT_BOOL recycling) {
  if (!sourceClass || !cacheClass || !filter) return E_POINTER;
  // Must precede the assignments, since it clears both class pointers. It also merges the pool set
  // of an earlier set-up.
  ReleaseAll();
  sourceClass_ = sourceClass;
  cacheClass_ = cacheClass;
  mapping_ = mapping;
  recycling_ = recycling;
  handedOut_ = 0;
  className_ = NameOf(IDatasetPtr(cacheClass));
  timer_.reset();
  timer_.emplace(EventLogTimer::Step{.type = EventLog::kDebug,
                                     .category = kCategory,
                                     .beginLabel = u"BeginCursor",
                                     .label = u"EndCursor"},
                 className_);

  if (!filter) return E_POINTER;
  // The filter is changed below, so a copy is used and the caller's keeps its own field list. All
  // fields are requested because CopyValues reads the cached row by field index for each mapped
  // field.
  IQueryFilterPtr copy;
  RETURN_IF_FAILED(CloneObject(filter, &copy));
  RETURN_IF_FAILED(copy->put_SubFields(u"*"));
  if (const HRESULT searched = cacheClass_->Search(copy, recycling, &inner_); FAILED(searched)) {
    return LogFailure(u"Search", u"%s: Failed to search feature cache. (HRESULT: 0x%.8X)",
                      className_, searched);
  }
  // A recycling cursor fills this one buffer again for each row, so a feature it handed out
  // changes at the next call. Otherwise NextFeature makes a new buffer for each row.
  if (recycling) RETURN_IF_FAILED(CreateBuffer());

  IFieldsPtr fields;
  RETURN_IF_FAILED(sourceClass_->get_Fields(&fields));
  RETURN_IF_FAILED(fields->get_FieldCount(&fieldCount_));
  // CopyValues indexes the mapping by source field, so 5 fields with 4 entries are refused, while
  // surplus entries go unread.
  if (fieldCount_ > static_cast<int32_t>(mapping_.size())) return E_INVALIDARG;
  outputSpatialReference_ = nullptr;
  copy->get_OutputSpatialReference(u"", &outputSpatialReference_);
  if (!outputSpatialReference_) {
    outputSpatialReference_ =
        ObjectOf(IGeoDatasetPtr(sourceClass_), &IGeoDataset::get_SpatialReference);
  }
  // A recycled buffer takes on a new id with each row and so can't stand for one row in the pool.
  if (!recycling) {
    pool_ = IClassObjectPoolImplPtr(sourceClass_);
    if (pool_) RETURN_IF_FAILED(pool_->CreateObjectSetInObjectPool(&poolHandle_));
  }
  return S_OK;
}

HRESULT FeatureCacheCursor::CreateBuffer() {
  IFeatureBufferPtr made;
  RETURN_IF_FAILED(sourceClass_->CreateFeatureBuffer(&made));
  // Both members refer to the same new buffer: one interface sets ids and values directly, the
  // other is what gets handed out.
  buffer_ = IRowBufferImplPtr(made);
  featureBuffer_ = made;
  return buffer_ ? S_OK : E_NOINTERFACE;
}

HRESULT FeatureCacheCursor::FindField(TextView name, int32_t* index) {
  // The source class is released at the end of the rows, so the schema must be asked for before
  // that.
  if (!sourceClass_) return E_UNEXPECTED;
  return sourceClass_->FindField(name, index);
}

HRESULT FeatureCacheCursor::get_Fields(IFields** fields) {
  if (!sourceClass_) return E_UNEXPECTED;
  return sourceClass_->get_Fields(fields);
}

HRESULT FeatureCacheCursor::NextRow(IRow** row) {
  if (!row) return E_POINTER;
  *row = nullptr;
  IFeaturePtr feature;
  const HRESULT next = NextFeature(&feature);
  if (feature) *row = IRowPtr(feature).Detach();
  return next;
}

HRESULT FeatureCacheCursor::NextFeature(IFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  if (!inner_) return S_FALSE;
  if (!recycling_) {
    if (const HRESULT made = CreateBuffer(); FAILED(made)) {
      return LogFailure(u"NextFeature", u"%s: NextFeature failed. (HRESULT: 0x%.8X)", className_,
                        made);
    }
  }
  IFeaturePtr cached;
  const HRESULT next = inner_->NextFeature(&cached);
  if (FAILED(next)) {
    return LogFailure(u"NextFeature", u"%s: NextFeature failed. (HRESULT: 0x%.8X)", className_,
                      next);
  }
  if (next == S_FALSE || !cached) {
    Finish();
    return S_FALSE;
  }
  RETURN_IF_FAILED(CopyValues(cached));
  // Loading the values must not look like an edit, or the new feature would appear modified. Both
  // interfaces are optional.
  if (const IRowChangeStatePtr state{buffer_}) state->ClearChangeState();
  if (const IRowBufferChangeMarksPtr marks{buffer_}) marks->put_AllFieldsChanged(VARIANT_FALSE);
  if (poolHandle_) {
    IFeaturePtr pooled;
    // S_FALSE is no failure here: the buffer itself is then handed out below.
    const HRESULT found = FromPool(&pooled);
    RETURN_IF_FAILED(found);
    if (found == S_OK) {
      *feature = pooled.Detach();
      ++handedOut_;
      return S_OK;
    }
  }
  const IFeaturePtr result(featureBuffer_);
  if (!result) return E_NOINTERFACE;
  *feature = IFeaturePtr(result).Detach();
  ++handedOut_;
  return S_OK;
}

// The loop index is the field's place in the source schema, and cacheIndex its place in the cached
// row: with cacheIndex 5 in entry 3, cached value 5 goes to source field 3. A cacheIndex of -1
// reads nothing and passes on an empty value. Object and global ids have setters of their own.
HRESULT FeatureCacheCursor::CopyValues(IFeature* cached) {
  for (int32_t i = 0; i < fieldCount_; ++i) {
    const CacheFieldMapping& entry = mapping_[i];
    Variant value;
    if (entry.cacheIndex >= 0) RETURN_IF_FAILED(cached->get_Value(entry.cacheIndex, &value));
    switch (entry.kind) {
      case CacheFieldMapping::kObjectId:
        RETURN_IF_FAILED(buffer_->put_InternalObjectID(value.AsInt64()));
        break;
      case CacheFieldMapping::kGlobalId:
        RETURN_IF_FAILED(buffer_->put_InternalGlobalID(i, TextOf(value)));
        break;
      default:
        RETURN_IF_FAILED(buffer_->put_InternalValue(i, value));
    }
  }
  return S_OK;
}

HRESULT FeatureCacheCursor::FromPool(IFeature** pooled) {
  int64_t oid = 0;
  if (FAILED(IRowPtr(featureBuffer_)->get_OID(&oid))) return S_FALSE;
  IRowPtr live;
  // When a live object exists, the values just copied are dropped and the caller shares that
  // object. Otherwise the buffer joins this cursor's set, which ReleaseAll later merges into the
  // pool.
  if (pool_->FindInObjectPool(oid, &live) != S_OK || !live) {
    poolHandle_->CacheRow(IRowPtr(featureBuffer_));
    return S_FALSE;
  }
  const IFeaturePtr found(live);
  if (!found) return E_INVALIDARG;
  const IGeometryPtr shape = ObjectOf(found, &IFeature::get_Shape);
  if (shape) {
    const ISpatialReferencePtr own = ObjectOf(shape, &IGeometry::get_SpatialReference);
    // Compares object identity, so an equal but separate spatial reference still leads to a
    // projection.
    if (!IsSameObject(own, outputSpatialReference_)) {
      // A shape without a spatial reference is taken to be in the output one already, and is given
      // it before the projection.
      if (!own && FAILED(shape->putref_SpatialReference(outputSpatialReference_))) {
        return kErrorProjectionFailed;
      }
      if (const IFeatureProjectPtr project{found}) {
        RETURN_IF_FAILED(project->Project(outputSpatialReference_));
      } else {
        RETURN_IF_FAILED(shape->Project(outputSpatialReference_));
      }
    }
  }
  *pooled = IFeaturePtr(found).Detach();
  return S_OK;
}

// The count is read before ReleaseAll, because GetCursorStat asks the inner cursor that ReleaseAll
// drops.
void FeatureCacheCursor::Finish() {
  if (EventLog::IsEnabled() && timer_) {
    Variant count;
    // A storage module's cursor need keep no statistics; this one knows what it handed out.
    if (FAILED(GetCursorStat(kCursorStatRowsRead, &count))) count = Variant(handedOut_);
    timer_->AppendContent(Format(u"Number of features returned: %d", count.AsInt32()));
    timer_->End();
  }
  ReleaseAll();
}

HRESULT FeatureCacheCursor::GetCursorStat(int32_t statistic, VARIANT* value) {
  if (!value) return E_POINTER;
  if (const ICursorStatsPtr stats{inner_}) return stats->GetCursorStat(statistic, value);
  value->vt = VT_EMPTY;
  return E_NOINTERFACE;
}

}  // namespace morvath
