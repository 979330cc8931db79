#include "morvath/objectclass/editing/spatial_cache.h"

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/roots.h"

namespace morvath {
namespace {

int32_t FieldNamed(FdbClass& table, TextView name) {
  int32_t index = -1;
  if (SUCCEEDED(table.FindField(name, &index)) && index >= 0) return index;
  index = -1;
  table.FindFieldIgnoringQualification(name, &index);
  return index;
}

/// The pool keeps its rows while a suspended or emptied cache leaves the class without pooling, and
/// writes meanwhile keep no pooled row in step with storage: a class that pools again starts
/// afresh.
HRESULT StartPooling(FdbClass& table) {
  return table.ObjectPoolingEnabled() ? S_OK : table.Pool().BeginPooling();
}

/// Whether the feature's shape names a coordinate system other than `own`: the cache, which
/// compares coordinates as they stand, could not place it.
bool IsInAnotherCoordinateSystem(IFeature* feature, ISpatialReference* own) {
  const IGeometryPtr shape = ObjectOf(feature, &IFeature::get_Shape);
  const ISpatialReferencePtr given = ObjectOf(shape, &IGeometry::get_SpatialReference);
  return own && given && !IsSameObject(given, own) && !HaveSameCoordinateSystem(given, own);
}

/// A class that pools nothing notes none of its writes for a rollback, which may take back what the
/// cache follows of them now: the rollback that takes the write back empties the cache, which
/// answers searches again once filled. Kept under the cache, which the put-back holds: the class
/// may go before the rollback.
void EmptyOnRollback(const IClassFeatureCachePtr& features, FdbClass& owner) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(owner.GetWorkspaceAs(&rollback)) || !rollback) return;
  rollback->PutBackOnRollbackCoveringLater(features.Get(), [features] {
    if (FlagOf(features, &IClassFeatureCache::get_IsFull)) features->Clear();
  });
}

}  // namespace

bool ClassSpatialCache::IsFull() const {
  return features && FlagOf(features, &IClassFeatureCache::get_IsFull);
}

uint32_t ClassSpatialCache::ClassReferences() const {
  uint32_t references = 0;
  if (!features || FAILED(features->get_ClassReferences(&references))) return 0;
  return references;
}

bool ClassSpatialCache::Keeps(IRow* row) const {
  if (!features) return false;
  const IFeaturePtr feature(row);
  VARIANT_BOOL kept = VARIANT_FALSE;
  return feature && SUCCEEDED(features->get_KeepsObject(feature, &kept)) && kept;
}

IRowPtr ClassSpatialCache::FeatureKept(int64_t oid) const {
  IFeaturePtr kept;
  if (features) features->get_FeatureKept(oid, &kept);
  return IRowPtr(kept);
}

uint64_t ClassSpatialCache::Departures() const {
  uint64_t departures = 0;
  if (features) features->get_Departures(&departures);
  return departures;
}

void ClassSpatialCache::LetGoOfFeatures() {
  // Held through the clear: the features that it lets go of release the class, which holds it.
  const IClassFeatureCachePtr cache = features;
  active = false;
  if (cache) cache->Clear();
}

void ClassSpatialCache::EmptyOnRollbackOnceUnpooled(FdbClass& owner) const {
  if (!owner.ObjectPoolingEnabled() && IsFull()) EmptyOnRollback(features, owner);
}

void ClassSpatialCache::Mirror(IRow* row, bool deleted, FdbClass& owner) const {
  IFeaturePtr feature(row);
  if (!feature) return;
  if (!owner.ObjectPoolingEnabled()) EmptyOnRollback(features, owner);
  // A class that does not pool its rows, as while the cache is suspended, hands out rows that are
  // no one's but their holder's: a recycling cursor's turns into its next row, and a caller's may
  // change unstored. The cache, which hands out what it holds, takes what storage now holds.
  if (!deleted && !owner.ObjectPoolingEnabled()) {
    IRowPtr stored;
    if (FAILED(owner.GetRowBasic(ValueOf(row, &IRow::get_OID, -1), &stored)) ||
        !(feature = IFeaturePtr(stored))) {
      features->Clear();
      return;
    }
  }
  // A row of some of the fields counts them all, as its class has them; one made for the fields
  // as they were before one was added or deleted holds them at places of their own, which the
  // cache, copying by place, can't follow, even when it has as many.
  if (!deleted && (!HaveSameFieldNames(ObjectOf(feature, &IRow::get_Fields), owner.Fields().all) ||
                   IsInAnotherCoordinateSystem(feature, owner.Spatial().spatialReference))) {
    features->Clear();
    return;
  }
  // The cache only mirrors storage: what it fails to take, a search of storage still finds.
  deleted ? features->DeleteFeature(feature) : features->UpdateFeature(feature);
}

bool IsPureSpatialQuery(IQueryFilter* filter) {
  const ISpatialFilterPtr spatial(filter);
  return spatial && ObjectOf(spatial, &ISpatialFilter::get_Geometry) &&
         TextOf(spatial, &IQueryFilter::get_WhereClause).empty();
}

bool PermissibleSpatialCacheQuery(FdbClass& table, IQueryFilter* filter) {
  const ISpatialFilterPtr spatial(filter);
  if (!spatial || !ObjectOf(spatial, &ISpatialFilter::get_Geometry)) return false;
  if (IsPureSpatialQuery(filter)) return true;

  std::unique_ptr<SqlNodeWhere> where;
  if (SqlParse().ParseWhereClause(TextOf(spatial, &IQueryFilter::get_WhereClause), where) !=
          eSuccess ||
      !where || !where->symbolTable) {
    return false;
  }
  IFieldsPtr fields;
  if (FAILED(table.get_Fields(&fields))) return false;
  SqlSymbolTable& symbols = *where->symbolTable;
  for (int32_t column = 0; column < symbols.GetColumnCount(); ++column) {
    // A qualifier of one character is joined to the name without a dot, and so finds no field:
    // storage answers such a clause itself.
    const SqlNodeColumn& named = *symbols.ColumnAt(column);
    const String text = named.qualifier.size() > 1 ? String(named.qualifier + u"." + named.name)
                                                   : String(named.qualifier + named.name);
    const int32_t index = FieldNamed(table, text);
    IFieldPtr field;
    if (index < 0 || !fields || FAILED(fields->get_Field(index, &field)) || !field) return false;
    symbols.SetColumnType(column, TypeOf(field), ValueOf(field, &IField::get_Length));
  }
  return where->SemanticCheck() == eSuccess;
}

bool CanSearchSpatialCache(FdbClass& table, IQueryFilter* filter, VARIANT_BOOL* pureSpatial) {
  *pureSpatial = VARIANT_FALSE;
  const ClassSpatialCache& cache = table.SpatialCache();
  if (!cache.features || !cache.active || !table.IsVornAst()) return false;
  // Storage refuses the search of a deleted class, whose features the cache may still hold.
  if (!table.Identity().exists) return false;
  if (!PermissibleSpatialCacheQuery(table, filter)) return false;
  if (!FlagOf(cache.features, &IClassFeatureCache::get_IsFull)) return false;
  VARIANT_BOOL covered = VARIANT_FALSE;
  if (FAILED(cache.features->CoversFilter(ISpatialFilterPtr(filter), &covered)) || !covered) {
    return false;
  }
  *pureSpatial = ToVariantBool(IsPureSpatialQuery(filter));
  return true;
}

HRESULT FdbClass::FillCache(IEnvelope* extent, ITrackCancel* trackCancel) {
  ClassSpatialCache& cache = *spatialCache_;
  if (!cache.features && identity_.isFeatureClass && !metadata_->isRasterDataset) {
    const auto made = CreateObject<IClassFeatureCache>(kClassFeatureCacheClass);
    if (made && SUCCEEDED(made->Initialize(this))) cache.features = made;
  }
  if (!cache.features) return S_FALSE;
  RETURN_IF_FAILED(cache.features->Clear());
  RETURN_IF_FAILED(cache.features->put_FillExtent(extent));
  RETURN_IF_FAILED(StartPooling(*this));
  cache.active = true;
  if (const HRESULT filled = cache.features->Fill(trackCancel); FAILED(filled)) {
    cache.active = false;
    return filled;
  }
  // The features hold the class now, and so the feature dataset whose member it is.
  if (const IFeatureDatasetImplPtr dataset{Parent()}) dataset->NoteMemberKeepsItsRows(AsUnknown());
  return S_OK;
}

HRESULT FdbClass::EmptyCache() {
  ClassSpatialCache& cache = *spatialCache_;
  if (!cache.features) return S_FALSE;
  RETURN_IF_FAILED(cache.features->Clear());
  pool_->GarbageCollectObjectPool();
  cache.active = false;
  TellDatasetIfItKeepsNoRows();
  return S_OK;
}

HRESULT FdbClass::SuspendCache() {
  ClassSpatialCache& cache = *spatialCache_;
  if (!cache.features) return S_FALSE;
  cache.active = false;
  cache.EmptyOnRollbackOnceUnpooled(*this);
  return S_OK;
}

HRESULT FdbClass::ResumeCache() {
  if (!spatialCache_->features) return S_FALSE;
  RETURN_IF_FAILED(StartPooling(*this));
  spatialCache_->active = true;
  return S_OK;
}

HRESULT FdbClass::get_CacheIsFull(VARIANT_BOOL* full) {
  RETURN_IF_FAILED(ClearOut(full));
  return spatialCache_->features ? spatialCache_->features->get_IsFull(full) : S_OK;
}

HRESULT FdbClass::AddNewRowsToCache(const VARIANT& oids) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(GetRows(oids, VARIANT_FALSE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) { return AddFeature(IFeaturePtr(row)); });
}

HRESULT FdbClass::AddFeature(IFeature* feature) {
  return spatialCache_->features ? spatialCache_->features->AddFeature(feature) : S_FALSE;
}

HRESULT FdbClass::UpdateFeature(IFeature* feature) {
  return spatialCache_->features ? spatialCache_->features->UpdateFeature(feature) : S_FALSE;
}

HRESULT FdbClass::DeleteFeature(IFeature* feature) {
  return spatialCache_->features ? spatialCache_->features->DeleteFeature(feature) : S_FALSE;
}

}  // namespace morvath
