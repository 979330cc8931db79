#pragma once

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <unordered_map>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// How a feature cache was filled.
enum CacheMode : int32_t {
  CacheModeNone = 0,      ///< nothing filled, or emptied
  CacheModeExtent = 1,    ///< filled for one or more areas
  CacheModeSnapshot = 2,  ///< filled with the whole class
};

/// What one cache holds, as all its objects in the process see it.
struct FeatureCacheState {
  IGeometryPtr
      extent;  ///< a polygon in the source's spatial reference; empty when nothing is filled
  CacheMode mode = CacheModeNone;
  /// How often the cache began to be emptied. A fill records its area only when this did not
  /// change while it ran, since the rows it wrote may be gone.
  uint64_t emptyings = 0;
};

/// The states of every cache in the process, by cache key (compared exactly). One reader-writer
/// lock guards them all; the callbacks run under it and must not come back here.
class FeatureCacheRegistry {
 public:
  using Visit = std::function<void(FeatureCacheState&)>;
  using Inspect = std::function<void(const FeatureCacheState&)>;

  /// Calls `inspect` under the shared lock; false when the key has no entry.
  static bool Read(const String& key, const Inspect& inspect);
  /// Calls `visit` under the exclusive lock on the entry, made first when `create` is set. False
  /// when there is none.
  static bool Write(const String& key, bool create, const Visit& visit);

 private:
  static std::shared_mutex& Lock();
  static std::unordered_map<String, FeatureCacheState>& Entries();
};

}  // namespace morvath
