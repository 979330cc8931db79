#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_hash.h"

namespace morvath {

/// Objects under upper-case keys, walked in a fixed order: 17 buckets by the key's hash, each in
/// ascending order of hash, later keys after earlier ones of the same hash. Enumerations of
/// replicas show this order, so it stays; lookups go through an index beside it.
template <class Pointer>
class ReplicaTable {
 public:
  static constexpr uint32_t kBuckets = 17;

  /// Null when the key is not there.
  Pointer Find(TextView key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? Pointer() : found->second;
  }

  bool Contains(TextView key) const { return values_.find(key) != values_.end(); }

  /// Replaces what the key held, which keeps its place, or adds the key in its place.
  void Set(const String& key, Pointer value) {
    const auto [entry, added] = values_.insert_or_assign(key, std::move(value));
    if (!added) return;
    const uint32_t hash = HashProc(key);
    auto& chain = buckets_[hash % kBuckets];
    const auto place = std::ranges::upper_bound(chain, hash, {}, &Node::hash);
    chain.insert(place, Node{hash, key});
  }

  /// What the key held, which is no longer there; null when it was not there.
  Pointer Remove(TextView key) {
    const auto found = values_.find(key);
    if (found == values_.end()) return Pointer();
    Pointer removed = std::move(found->second);
    values_.erase(found);
    auto& chain = buckets_[HashProc(key) % kBuckets];
    std::erase_if(chain, [&](const Node& node) { return node.key == key; });
    return removed;
  }

  void Clear() {
    values_.clear();
    for (auto& chain : buckets_) chain.clear();
  }

  size_t Size() const { return values_.size(); }

  /// Calls `visit(key, object)` in the table's order until it answers false.
  template <class Visit>
  void Walk(Visit visit) const {
    for (const auto& chain : buckets_) {
      for (const Node& node : chain) {
        if (!visit(node.key, values_.find(node.key)->second)) return;
      }
    }
  }

  /// The objects in the table's order.
  std::vector<Pointer> InOrder() const {
    std::vector<Pointer> objects;
    objects.reserve(values_.size());
    Walk([&](const String&, const Pointer& object) {
      objects.push_back(object);
      return true;
    });
    return objects;
  }

 private:
  struct Node {
    uint32_t hash;
    String key;
  };

  std::array<std::vector<Node>, kBuckets> buckets_;
  std::unordered_map<String, Pointer, TextHash, TextHash> values_;
};

}  // namespace morvath
