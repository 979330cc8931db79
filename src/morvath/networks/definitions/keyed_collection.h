#pragma once

// The collections of a network definition: records indexed by their ID and by their lower-cased
// name, both unique. A lookup that misses answers with the static empty record of its kind.

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The name with each UTF-16 unit lowered by the wide-character lowering of the process's locale.
/// Keys and queries are lowered alike, so lookups agree with each other; this is not the case
/// folding by which the rest of the library compares names.
String LowerCaseName(TextView name);

/// Owns its records. A reference that a lookup hands out stays valid until the collection changes.
/// Iteration walks the records in the order of insertion, which callers must not rely on.
template <class Record, bool kByID = true>
class KeyedCollection {
 public:
  KeyedCollection() = default;
  KeyedCollection(const KeyedCollection& other) : records_(other.records_) { Reindex(); }
  KeyedCollection& operator=(const KeyedCollection& other) {
    if (this != &other) {
      records_ = other.records_;
      Reindex();
    }
    return *this;
  }
  KeyedCollection(KeyedCollection&&) noexcept = default;
  KeyedCollection& operator=(KeyedCollection&&) noexcept = default;

  /// Keeps a copy unless a record of the same ID or lower-cased name is there; then nothing
  /// changes.
  bool Insert(Record record) {
    String lowered = record.get_NameLowerCase();
    if (byName_.contains(lowered)) return false;
    if constexpr (kByID) {
      if (byId_.contains(record.get_ID())) return false;
    }
    const Record& kept = records_.emplace_back(std::move(record));
    if constexpr (kByID) byId_.emplace(kept.get_ID(), &kept);
    byName_.emplace(std::move(lowered), &kept);
    return true;
  }

  /// Removes every record and prepares the indexes for `count`.
  void Reset(uint64_t count) {
    records_.clear();
    byId_.clear();
    byName_.clear();
    byId_.reserve(count);
    byName_.reserve(count);
  }

  /// Null on a miss.
  const Record* FindByID(int32_t id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
  }
  /// Null on a miss. The name is lowered first.
  const Record* FindByName(TextView name) const {
    const auto found = byName_.find(LowerCaseName(name));
    return found == byName_.end() ? nullptr : found->second;
  }

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  void Reindex() {
    byId_.clear();
    byName_.clear();
    for (const Record& record : records_) {
      if constexpr (kByID) byId_.emplace(record.get_ID(), &record);
      byName_.emplace(record.get_NameLowerCase(), &record);
    }
  }

  std::list<Record> records_;
  std::unordered_map<int32_t, const Record*> byId_;
  std::unordered_map<std::u16string, const Record*> byName_;
};

}  // namespace morvath
