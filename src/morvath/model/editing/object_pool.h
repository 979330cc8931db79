#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;

/// Finds live rows by object id. It does not hold them: a dying row leaves it.
struct IObjectCache : IUnknown {
  static constexpr GUID kId = "{5778323C-4225-43D2-A985-37B796A253C2}"_guid;

  virtual HRESULT CacheRow(IRow* row) = 0;
  /// S_FALSE unless this very row was in the cache. The row may be dying.
  virtual HRESULT UncacheRow(IRow* row) = 0;
  /// S_FALSE and null when there is none.
  virtual HRESULT FindRow(int64_t oid, IRow** row) = 0;
  /// Takes in the rows of `other` whose ids this cache lacks, which leave `other`. Another row of
  /// an id that it holds stays in `other`; the very row that it holds under that id leaves it.
  virtual HRESULT MergeCache(IObjectCache* other) = 0;
  /// Adds the ids of the rows cached, in no order, to `ids`.
  virtual HRESULT GetCachedIds(std::vector<int64_t>* ids) = 0;
  /// How many rows are cached.
  virtual HRESULT get_Count(int64_t* count) = 0;
};
using IObjectCachePtr = ComPtr<IObjectCache>;

/// While a class is edited, updated or cached, it hands out one row object for each id.
struct IClassObjectPoolImpl : IUnknown {
  static constexpr GUID kId = "{9F5F74FD-C3ED-4C76-9447-17C570834902}"_guid;

  /// A further cache in the pool, for the rows of one cursor; null while the class does not pool.
  virtual HRESULT CreateObjectSetInObjectPool(IObjectCache** set) = 0;
  virtual HRESULT MergeObjectSetIntoObjectPool(IObjectCache* set) = 0;
  virtual HRESULT AddToObjectPool(IRow* row) = 0;
  /// No reference to the row may be kept: it may be dying.
  virtual HRESULT RemoveFromObjectPool(IRow* row) = 0;
  /// Called by every dying row: the class lets go of the row, which it must not hold, in the pool
  /// and wherever else it knows it.
  virtual HRESULT ForgetDyingRow(IRow* row) = 0;
  /// S_FALSE and null when there is none.
  virtual HRESULT FindInObjectPool(int64_t oid, IRow** row) = 0;
  virtual HRESULT FindInObjectPoolIgnoringObjectSet(IObjectCache* skip, int64_t oid,
                                                    IRow** row) = 0;
};
using IClassObjectPoolImplPtr = ComPtr<IClassObjectPoolImpl>;

}  // namespace morvath
