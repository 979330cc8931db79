#pragma once

#include <cstdint>
#include <vector>

#include "morvath/core/cursors/cancel_stops.h"
#include "morvath/inmemory/feature_cache/feature_cache_registry.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/values/progress.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/sql/dialect/format_helper.h"

namespace morvath {

/// Where the value of one source field lives in the cache class, and how it is copied.
struct CacheFieldMapping {
  enum Kind : int32_t { kObjectId = 0, kGlobalId = 1, kShape = 2, kMeasure = 3, kOther = 4 };

  String sourceName;
  String cacheName;
  Kind kind = kOther;  ///< `kMeasure` (area or length of the shape) is never written
  int32_t cacheIndex = -1;
};

/// Names source columns by their cache names when SQL written for the source class is written
/// again for the cache class.
class CacheColumnRenames final : public SqlFormatHelper {
 public:
  /// Keeps the first pair for a name, in any letter case.
  void Add(TextView sourceName, TextView cacheName);
  bool IsEmpty() const { return empty_; }

  /// Takes a column as it was written, also qualified or in quotes, and answers its cache name
  /// alone: the cache class need not have the source's name.
  bool GetAlternateColumnName(TextView column, String& alternate) override;

 private:
  bool empty_ = true;
};

/// A local copy of one feature class of a data source, kept in a file workspace in the user's
/// temporary folder, so that queries inside an area already copied are answered locally. Which
/// area is copied is shared by every object of the same cache in the process.
///
/// The source class is not held: the caller keeps it alive for as long as this object lives. One
/// object is used by one thread at a time.
class FeatureCache {
 public:
  FeatureCache() = default;
  FeatureCache(const FeatureCache&) = default;
  FeatureCache& operator=(const FeatureCache&) = default;
  /// Leaves the cache and its files as they are.
  ~FeatureCache() = default;

  /// Opens or makes the cache workspace of `path` and the cache class of `featureClass` in it.
  HRESULT Initialize(TextView path, IFeatureClass* featureClass);
  /// Whether the cache class of the source class exists. A missing cache workspace is the failure
  /// to open it, with `exists` false.
  static HRESULT CacheExists(TextView path, IFeatureClass* featureClass, bool* exists);

  HRESULT IsEmpty(VARIANT_BOOL* empty) const;
  /// A copy of the filled extent, or an empty polygon; the caller owns it.
  HRESULT GetExtent(IGeometry** extent) const;
  HRESULT GetCacheMode(CacheMode* mode) const;
  /// Removes every row and marks the cache unfilled. When the rows can't be removed, the cache
  /// keeps what it held; a failure in an edit session ends the process.
  HRESULT Empty();
  /// Fills the cache again as it was filled before.
  HRESULT Refresh(ITrackCancel* trackCancel);

  /// Copies the rows inside the envelope of `geometry` that are not cached yet. `trackCancel` may
  /// be null. E_ABORT when cancelled, with nothing inserted, and when the cache began to be emptied
  /// meanwhile, with the area not recorded as filled.
  HRESULT Fill(IGeometry* geometry, ITrackCancel* trackCancel);
  /// Copies the whole class. E_ABORT as for Fill.
  HRESULT FillSnapshot(ITrackCancel* trackCancel);
  /// Whether the area of a spatial query lies inside the filled extent. The answer holds until the
  /// cache is next emptied: a caller that empties it on one thread while another asks and then
  /// searches keeps the two apart itself.
  HRESULT ExtentContainsSpatialQuery(ISpatialFilter* filter, VARIANT_BOOL* contains) const;

  /// The rows that match a filter written for the source class, as features of the source class.
  /// Falls back to the source's own search when the cache can't answer.
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor);
  /// 0x80040952 when the cache has no row of that id or it can't be read.
  HRESULT GetRow(int64_t oid, IRow** row);

  // Edits of the source class, repeated on the cache. A write that fails empties the cache.
  HRESULT AddFeature(IFeature* feature);
  /// S_FALSE when the feature is not cached.
  HRESULT UpdateFeature(IFeature* feature);
  /// S_FALSE when the feature is not cached.
  HRESULT DeleteFeature(IFeature* feature);

  // The cache workspace's edit session, kept in step with the source's.
  HRESULT StartEditing(int16_t withUndoRedo, int16_t stopClassEditing);
  HRESULT StopEditing(int16_t saveEdits);
  HRESULT StartEditOperation();
  HRESULT StopEditOperation();
  HRESULT AbortEditOperation();
  HRESULT UndoEditOperation();
  HRESULT RedoEditOperation();
  HRESULT EnableUndoRedo();
  HRESULT DisableUndoRedo();

 private:
  // The cache workspace.
  static HRESULT CacheWorkspaceExists(const FileSystemPath& path, bool* exists);
  static HRESULT CreateCacheWorkspace(const FileSystemPath& path, IFeatureWorkspace** workspace);
  static HRESULT OpenCacheWorkspace(const FileSystemPath& path, IFeatureWorkspace** workspace);

  // The cache class and its field mapping.
  HRESULT SetupFieldChecker();
  HRESULT CreateCacheClassName(const String& name, String* cacheName);
  /// A field checker of names from the source workspace for the cache workspace.
  static HRESULT CreateFieldChecker(IWorkspace* sourceWorkspace, IWorkspace* cacheWorkspace,
                                    IFieldChecker** checker);
  /// The name that a source class of that name has in the cache workspace.
  static HRESULT CacheNameOf(IFieldChecker* checker, TextView name, String* cacheName);
  HRESULT CacheClassExists(const String& cacheName, bool* exists);
  /// Whether the cache workspace holds a class of that name.
  static HRESULT ClassExistsIn(IUnknown* cacheWorkspace, TextView cacheName, bool* exists);
  HRESULT CreateCacheClass(const String& cacheName, TextView path);
  HRESULT OpenCacheClass(const String& cacheName);
  HRESULT MapOpenedCacheClass();
  HRESULT SetupFieldMapping(IFields* sourceFields, IEnumFieldError* fieldErrors,
                            IFields* fixedFields, IFields* cacheFields);
  HRESULT NewEmptyPolygon(IGeometry** polygon) const;
  /// Empties the cache after a write into it failed. Its rows can't be trusted any more, so it
  /// stays unfilled even when they can't be removed.
  HRESULT EmptyAfterFailedWrite();
  HRESULT EmptyCache(bool putStateBackOnFailure);

  // Filling.
  HRESULT CopyRow(IRow* source, IRowBuffer** buffer);
  /// An unbuffered insert cursor on the cache class whose inserts keep the buffers' ids.
  HRESULT OpenInsertKeepingIds(ICursor** cursor);
  /// Searches the source's storage with the filter (null for every row) and copies each row
  /// found into a buffer. A cancel between rows, or inside the database's steps, gives E_ABORT.
  HRESULT ReadSource(ISpatialFilter* filter, ITrackCancel* trackCancel, TextView label,
                     bool counted, std::vector<IRowBufferPtr>& buffers);
  HRESULT ReadRows(ICursor* rows, StopStatementsOnCancel& stop, TextView label, bool counted,
                   std::vector<IRowBufferPtr>& buffers);
  HRESULT Aborted(TextView label, bool counted) const;
  /// With `keepingIdsFirst`, the first attempt opens the class's own cursor for inserts that keep
  /// their ids. Rows that the cache holds already are skipped, and not counted as inserted.
  HRESULT InsertRows(const std::vector<IRowBufferPtr>& buffers, TextView label, bool counted,
                     bool keepingIdsFirst, int64_t* insertedRows);
  /// S_FALSE, recording nothing, when the cache began to be emptied since it had been emptied
  /// `emptyings` times.
  HRESULT UpdateExtent(IGeometry* geometry, CacheMode mode, uint64_t emptyings);
  uint64_t EmptyingsSoFar() const;
  /// E_ABORT for a fill whose cache began to be emptied while it ran.
  HRESULT Overtaken(TextView label) const;
  HRESULT GetQueryExtent(ISpatialFilter* filter, IGeometry** geometry) const;
  void LogFilled(IGeometry* passed, int64_t rows) const;

  // Searching and editing.
  HRESULT EditFilter(IQueryFilter* filter, IQueryFilter** edited);
  /// The cached row of the feature's id, through an update cursor opened with retries; S_FALSE
  /// when the feature is not cached.
  HRESULT OpenCachedRow(IFeature* feature, TextView label, TextView failure, ICursor** cursor,
                        IRow** row);
  /// Puts the shape and the values of the feature's changed fields into its cached row.
  HRESULT CopyChanges(IFeature* feature, IRow* cached);

  IWorkspacePtr sourceWorkspace_;
  String path_;
  IFeatureWorkspacePtr cacheWorkspace_;
  IFeatureClass* sourceClass_ = nullptr;
  IFeatureClassPtr cacheClass_;
  String cacheClassName_;
  String cacheKey_;
  IFieldCheckerPtr fieldChecker_;
  int32_t fieldCount_ = 0;
  std::vector<CacheFieldMapping> fieldMapping_;
  CacheColumnRenames columnRenames_;
  String shapeFieldName_;
  ISpatialReferencePtr spatialReference_;
};

}  // namespace morvath
