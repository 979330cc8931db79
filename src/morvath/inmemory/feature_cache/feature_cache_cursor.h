#pragma once

#include <optional>
#include <vector>

#include "morvath/inmemory/feature_cache/feature_cache.h"
#include "morvath/model/editing/object_pool.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {

/// Searches a cache class and hands its rows out as features of the source class, in the source's
/// schema and through the source's object pool. It reads only.
class FeatureCacheCursor final : public Implements<ICursor, IFeatureCursor, ICursorStats> {
 public:
  FeatureCacheCursor() = default;
  ~FeatureCacheCursor() override;

  /// Opens the search on the cache class; may be called again after a failure.
  HRESULT Setup(IFeatureClass* sourceClass, IFeatureClass* cacheClass,
                const std::vector<CacheFieldMapping>& mapping, IQueryFilter* filter,
                VARIANT_BOOL recycling);

  HRESULT FindField(TextView name, int32_t* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT NextRow(IRow** row) override;
  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return kErrorCursorInvalidOperation; }
  HRESULT Flush() override { return S_FALSE; }

  HRESULT NextFeature(IFeature** feature) override;
  HRESULT UpdateFeature(IFeature*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteFeature() override { return kErrorCursorInvalidOperation; }
  HRESULT InsertFeature(IFeatureBuffer*, VARIANT*) override { return kErrorCursorInvalidOperation; }

  HRESULT GetCursorStat(int32_t statistic, VARIANT* value) override;

  const char16_t* GetClassNameW() const override { return u"FeatureCacheCursor"; }

 private:
  HRESULT CreateBuffer();
  HRESULT CopyValues(IFeature* cached);
  /// The pooled object of the buffer's id, in the output spatial reference; S_FALSE when there is
  /// none and the buffer joined the pool.
  HRESULT FromPool(IFeature** pooled);
  void Finish();
  void ReleaseAll();

  IFeatureClassPtr sourceClass_;
  IFeatureClassPtr cacheClass_;
  String className_;
  VARIANT_BOOL recycling_ = VARIANT_FALSE;
  ISpatialReferencePtr outputSpatialReference_;
  IFeatureCursorPtr inner_;
  IRowBufferImplPtr buffer_;
  IFeatureBufferPtr featureBuffer_;
  int32_t fieldCount_ = 0;
  std::vector<CacheFieldMapping> mapping_;
  IClassObjectPoolImplPtr pool_;
  IObjectCachePtr poolHandle_;
  std::optional<EventLogTimer> timer_;
  int32_t handedOut_ = 0;  ///< features handed out since the set-up
};

}  // namespace morvath
