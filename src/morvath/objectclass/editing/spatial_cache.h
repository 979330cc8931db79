#pragma once

#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/row.h"

namespace morvath {

class FdbClass;

/// The features of one extent, kept by an outside cache that the class fills and then asks instead
/// of storage.
struct ClassSpatialCache {
  bool IsFull() const;
  /// Keeps a full cache of `owner` in step with a row that is written or deleted, pending or not. A
  /// row that is no feature is passed over. A written row made for other fields than the class's
  /// own now, as they were before one was added or deleted, or whose shape is in another coordinate
  /// system than the class's, which a pending row's is until its flush projects it, empties the
  /// cache instead: searches go to storage until it is filled again. While `owner` does not pool
  /// its rows, the cache takes the stored row of the id written, not the object given.
  void Mirror(IRow* row, bool deleted, FdbClass& owner) const;
  /// How many references to the class the features that the cache keeps hold.
  uint32_t ClassReferences() const;
  /// Whether the row is one of the features whose references `ClassReferences` counts.
  bool Keeps(IRow* row) const;
  /// The feature that it keeps under the id, whose references `ClassReferences` counts; or null.
  IRowPtr FeatureKept(int64_t oid) const;
  /// Changes whenever a feature leaves the cache; see `IClassFeatureCache::get_Departures`.
  uint64_t Departures() const;
  /// Lets go of the features, whose references may be all that holds the class; the cache stays
  /// made, and inactive, until it is filled again. The caller keeps the class alive meanwhile.
  void LetGoOfFeatures();
  /// A rollback tells the rows that `owner` pooled, whose objects a full cache keeps, of what it
  /// takes back only while the class pools them: once it pools nothing within a transaction, as it
  /// is suspended or leaves update mode, the next rollback empties the cache, which answers
  /// searches again once filled.
  void EmptyOnRollbackOnceUnpooled(FdbClass& owner) const;

  IClassFeatureCachePtr features;  ///< made by the first fill
  bool active = false;
};

/// Whether the class's cache can answer the filter now; `pureSpatial` then tells that the filter
/// has a geometry and no where clause.
bool CanSearchSpatialCache(FdbClass& table, IQueryFilter* filter, VARIANT_BOOL* pureSpatial);
/// Whether the cache could answer the filter with the class's own fields.
bool PermissibleSpatialCacheQuery(FdbClass& table, IQueryFilter* filter);
bool IsPureSpatialQuery(IQueryFilter* filter);

}  // namespace morvath
