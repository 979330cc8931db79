#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IEnvelope;
struct IFeature;
struct IFeatureClass;
struct IQueryFilter;
struct ISpatialFilter;
struct ITrackCancel;

/// Keeps the features of one extent in memory. S_FALSE when there is no cache to work on.
struct ISpatialCacheManagerImpl : IUnknown {
  static constexpr GUID kId = "{90E29D9F-A6D7-46FA-916E-1E4A73DE1A9E}"_guid;

  virtual HRESULT FillCache(IEnvelope* extent, ITrackCancel* trackCancel) = 0;
  virtual HRESULT EmptyCache() = 0;
  virtual HRESULT SuspendCache() = 0;
  virtual HRESULT ResumeCache() = 0;
};
using ISpatialCacheManagerImplPtr = ComPtr<ISpatialCacheManagerImpl>;

struct ICachedClassImpl : IUnknown {
  static constexpr GUID kId = "{5425A370-2DF8-4EDA-A301-27C6BE25215F}"_guid;

  /// Searches storage, whatever the cache holds.
  virtual HRESULT SearchDatabase(IQueryFilter* filter, VARIANT_BOOL recycling,
                                 ICursor** cursor) = 0;
  virtual HRESULT get_CacheIsFull(VARIANT_BOOL* full) = 0;
  virtual HRESULT AddNewRowsToCache(const VARIANT& oids) = 0;
  virtual HRESULT AddFeature(IFeature* feature) = 0;
  virtual HRESULT UpdateFeature(IFeature* feature) = 0;
  virtual HRESULT DeleteFeature(IFeature* feature) = 0;
};
using ICachedClassImplPtr = ComPtr<ICachedClassImpl>;

/// The spatial cache of one feature class.
struct IClassFeatureCache : IUnknown {
  static constexpr GUID kId = "{6CCCFCF1-5139-11D3-8A8B-000000000000}"_guid;

  virtual HRESULT Initialize(IFeatureClass* featureClass) = 0;
  /// Whether it holds a filled extent.
  virtual HRESULT get_IsFull(VARIANT_BOOL* full) = 0;
  virtual HRESULT put_FillExtent(IEnvelope* extent) = 0;
  virtual HRESULT CoversFilter(ISpatialFilter* filter, VARIANT_BOOL* covered) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Fill(ITrackCancel* trackCancel) = 0;
  virtual HRESULT AddFeature(IFeature* feature) = 0;
  virtual HRESULT UpdateFeature(IFeature* feature) = 0;
  virtual HRESULT DeleteFeature(IFeature* feature) = 0;
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  /// How many references to its class the features that it keeps hold: one for each of them that
  /// is a feature of the class. Never more than they hold, at any moment.
  virtual HRESULT get_ClassReferences(uint32_t* references) = 0;
  /// Whether this very object is one of the features that `get_ClassReferences` counts.
  virtual HRESULT get_KeepsObject(IFeature* feature, VARIANT_BOOL* kept) = 0;
  /// The feature of the class that it keeps under the id; null, with S_FALSE, when it keeps none.
  virtual HRESULT get_FeatureKept(int64_t oid, IFeature** feature) = 0;
  /// How many times a feature that it kept has left it, dropped, cleared or replaced by another
  /// object of its id: those that it keeps are only added to while this stays the same.
  virtual HRESULT get_Departures(uint64_t* departures) = 0;
};
using IClassFeatureCachePtr = ComPtr<IClassFeatureCache>;

}  // namespace morvath
