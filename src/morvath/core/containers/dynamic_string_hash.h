#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <iterator>
#include <new>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace qeltSystem {

/// A hash table keyed by exact text, up to its first zero.
///
/// Generated SQL lists names in the order of `Entries`, so the hash function, the bucket counts and
/// the order within a bucket are fixed. Entries never move.
template <class Value>
class DynamicStringHash {
 public:
  struct Entry {
    String key;
    Value value;
    uint32_t hash;
  };

  explicit DynamicStringHash(size_t expectedCount = 0)
      : buckets_(PrimeFrom(static_cast<double>(expectedCount) / kLoadFactor)) {}

  int32_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  int32_t GetBucketCount() const { return static_cast<int32_t>(buckets_.size()); }

  /// 1 when the key was there and its value is replaced. Otherwise 0, also when memory ran out.
  int32_t Insert(TextView key, Value value) {
    if (Value* present = Find(key)) {
      *present = std::move(value);
      return 1;
    }
    try {
      Chain added;
      added.push_front({UpToZero(key), std::move(value), Hash(key)});
      Link(added, buckets_);
      if (count_++ >= static_cast<int32_t>(GetBucketCount() * kLoadFactor)) Grow();
    } catch (const std::bad_alloc&) {
      // Without a node nothing is added; without more buckets the old ones go on serving.
    }
    return 0;
  }

  /// For a table that serves as a set.
  int32_t Insert(TextView key) requires std::is_same_v<Value, bool> { return Insert(key, true); }

  /// Null for an unknown key.
  const Value* Find(TextView key) const {
    const uint32_t hash = Hash(key);
    for (const Entry& entry : buckets_[hash % buckets_.size()]) {
      if (entry.hash > hash) break;
      if (entry.hash == hash && UpToZero(key).compare(entry.key) == 0) return &entry.value;
    }
    return nullptr;
  }
  Value* Find(TextView key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

  /// Null, false or empty for an unknown key.
  Value Lookup(TextView key) const {
    const Value* found = Find(key);
    return found ? *found : Value();
  }

  /// Keeps the bucket count.
  void RemoveAll() {
    for (Chain& chain : buckets_) chain.clear();
    count_ = 0;
  }

  /// Bucket by bucket, and within a bucket by ascending hash.
  auto Entries() const { return std::views::join(buckets_); }

 private:
  using Chain = std::forward_list<Entry>;

  static constexpr double kLoadFactor = 0.667;
  static constexpr std::array<uint32_t, 30> kPrimes = {
      3,        7,         11,        23,        47,        97,        193,      383,
      769,      1531,      3067,      6143,      12281,     24571,     49157,    98299,
      196613,   393209,    786433,    1572869,   3145721,   6291449,   12582917, 25165813,
      50331653, 100663291, 201326611, 402653189, 805306357, 1610612741};

  /// The first prime that reaches the whole part of `size`, or else the last.
  static size_t PrimeFrom(double size) {
    const auto wanted = static_cast<uint32_t>(std::min<double>(size, kPrimes.back()));
    return *std::ranges::lower_bound(kPrimes, wanted);
  }

  static TextView UpToZero(TextView key) { return key.substr(0, key.find(u'\0')); }

  static uint32_t Hash(TextView key) {
    uint32_t hash = 0;
    for (char16_t unit : UpToZero(key)) hash = hash * 37 + unit;
    return hash;
  }

  /// Moves the first entry of `source` in front of the first greater hash in its bucket.
  static void Link(Chain& source, std::vector<Chain>& buckets) {
    const uint32_t hash = source.front().hash;
    Chain& chain = buckets[hash % buckets.size()];
    auto before = chain.before_begin();
    while (std::next(before) != chain.end() && std::next(before)->hash <= hash) ++before;
    chain.splice_after(before, source, source.before_begin());
  }

  void Grow() {
    if (buckets_.size() == kPrimes.back()) return;
    std::vector<Chain> larger(PrimeFrom(GetBucketCount() + 1));
    for (Chain& chain : buckets_) {
      while (!chain.empty()) Link(chain, larger);
    }
    buckets_.swap(larger);
  }

  std::vector<Chain> buckets_;
  int32_t count_ = 0;
};

}  // namespace qeltSystem

namespace KivCoreUtil {

using StringMap = qeltSystem::DynamicStringHash<String>;

}  // namespace KivCoreUtil
}  // namespace morvath
