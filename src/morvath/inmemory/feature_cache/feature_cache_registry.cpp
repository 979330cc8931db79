/*
 * Keeps one table of cache states for the process and runs callbacks on its entries under a lock,
 * shared in Read and exclusive in Write, so a callback must not call the registry again.
 */
#include "morvath/inmemory/feature_cache/feature_cache_registry.h"

#include <mutex>

namespace morvath {

std::shared_mutex& FeatureCacheRegistry::Lock() {
  static std::shared_mutex lock;
  return lock;
}

std::unordered_map<String, FeatureCacheState>& FeatureCacheRegistry::Entries() {
  static auto* entries = new std::unordered_map<String, FeatureCacheState>;  // outlives every cache
  return *entries;
}

bool FeatureCacheRegistry::Read(const String& key, const Inspect& inspect) {
  const std::shared_lock shared(Lock());
  // Unlike operator[], find adds no entry, which a shared lock would not permit.
  const auto found = Entries().find(key);
  if (found == Entries().end()) return false;
  inspect(found->second);
  return true;
}

bool FeatureCacheRegistry::Write(const String& key, bool create, const Visit& visit) {
  const std::unique_lock exclusive(Lock());
  auto found = Entries().find(key);
  if (found == Entries().end()) {
    if (!create) return false;
    found = Entries().emplace(key, FeatureCacheState{}).first;
  }
  visit(found->second);
  return true;
}

}  // namespace morvath
