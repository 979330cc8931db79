#pragma once

// The ids that a class's listed interfaces answer, sorted once when the program is built, so that
// a class with many interfaces tells quickly that it lacks one.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "morvath/platform/com/implements.h"

namespace morvath {
namespace detail {

/// How many ids TableFor answers for `Interface`.
template <class Interface>
constexpr size_t IdCount() {
  size_t count = 1;
  if constexpr (requires { Interface::kAlsoId; }) ++count;
  if constexpr (requires { typename Interface::BaseInterface; }) {
    count += IdCount<typename Interface::BaseInterface>();
  }
  return count;
}

/// An id as two whole numbers, which order ids at the cost of two comparisons.
using IdKey = std::pair<uint64_t, uint64_t>;

constexpr IdKey KeyOf(const GUID& id) {
  return {(uint64_t{id.Data1} << 32) | (uint64_t{id.Data2} << 16) | id.Data3,
          std::bit_cast<uint64_t>(id.Data4)};
}

template <class Interface, size_t Size>
constexpr void PutIds(std::array<IdKey, Size>& ids, size_t& at) {
  ids[at++] = KeyOf(Interface::kId);
  if constexpr (requires { Interface::kAlsoId; }) ids[at++] = KeyOf(Interface::kAlsoId);
  if constexpr (requires { typename Interface::BaseInterface; }) {
    PutIds<typename Interface::BaseInterface>(ids, at);
  }
}

template <class... Interfaces>
constexpr auto SortedIds() {
  std::array<IdKey, (IdCount<Interfaces>() + ... + 0)> ids{};
  size_t at = 0;
  (PutIds<Interfaces>(ids, at), ...);
  std::sort(ids.begin(), ids.end());
  return ids;
}

/// The interfaces of `Implements<First, Rest...>`: all of them, unless the first is the class's
/// base, such as a connection-point container.
template <class First, class... Rest>
constexpr auto SortedIdsOfImplements() {
  if constexpr (std::is_base_of_v<qelt::Unknown, First>) {
    return SortedIds<Rest...>();
  } else {
    return SortedIds<First, Rest...>();
  }
}

/// An id that a class answers, the place in its list of the interface that answers it first, and
/// how its object is seen as that interface, or as the one of the id that that interface extends.
template <class Implementation>
struct IdEntry {
  IdKey key;
  size_t order = 0;
  void* (*cast)(Implementation*) = nullptr;

  constexpr bool operator<(const IdEntry& other) const {
    return key != other.key ? key < other.key : order < other.order;
  }
};

template <class Implementation, class Interface, class Answering, size_t Size>
constexpr void PutEntries(std::array<IdEntry<Implementation>, Size>& entries, size_t& at,
                          size_t order) {
  constexpr auto cast = [](Implementation* object) -> void* {
    return static_cast<Answering*>(static_cast<Interface*>(object));
  };
  entries[at++] = {KeyOf(Answering::kId), order, cast};
  if constexpr (requires { Answering::kAlsoId; }) {
    entries[at++] = {KeyOf(Answering::kAlsoId), order, cast};
  }
  if constexpr (requires { typename Answering::BaseInterface; }) {
    PutEntries<Implementation, Interface, typename Answering::BaseInterface>(entries, at, order);
  }
}

template <class Implementation, class... Interfaces>
constexpr auto SortedEntries() {
  std::array<IdEntry<Implementation>, (IdCount<Interfaces>() + ... + 0)> entries{};
  size_t at = 0;
  size_t order = 0;
  (PutEntries<Implementation, Interfaces, Interfaces>(entries, at, order++), ...);
  std::sort(entries.begin(), entries.end());
  return entries;
}

template <class Implementation, class First, class... Rest>
constexpr auto SortedEntriesOfImplements() {
  if constexpr (std::is_base_of_v<qelt::Unknown, First>) {
    return SortedEntries<Implementation, Rest...>();
  } else {
    return SortedEntries<Implementation, First, Rest...>();
  }
}

/// The slot of a table of `1 << bits` slots where looking for `key` starts.
constexpr size_t SlotOf(const IdKey& key, int bits) {
  return static_cast<size_t>(((key.first ^ key.second) * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

/// The first entry of each id, in a table a quarter full, so that an id is found, or found
/// missing, in a slot or two.
template <class Implementation, size_t Count>
struct IdTable {
  static constexpr size_t kSize = std::bit_ceil(Count * 4);
  static constexpr int kBits = std::countr_zero(kSize);

  constexpr explicit IdTable(const std::array<IdEntry<Implementation>, Count>& sorted) {
    for (size_t i = 0; i < Count; ++i) {
      if (i > 0 && sorted[i].key == sorted[i - 1].key) continue;  // a later interface's
      size_t slot = SlotOf(sorted[i].key, kBits);
      while (used[slot]) slot = (slot + 1) & (kSize - 1);
      slots[slot] = sorted[i];
      used[slot] = true;
    }
  }

  void* Find(Implementation* object, const IdKey& key) const {
    for (size_t slot = SlotOf(key, kBits); used[slot]; slot = (slot + 1) & (kSize - 1)) {
      if (slots[slot].key == key) return slots[slot].cast(object);
    }
    return nullptr;
  }

  std::array<IdEntry<Implementation>, kSize> slots{};
  std::array<bool, kSize> used{};
};

}  // namespace detail

template <class Implementation>
struct DeclaredIds;

template <class First, class... Rest>
struct DeclaredIds<Implements<First, Rest...>> {
  static constexpr auto kIds = detail::SortedIdsOfImplements<First, Rest...>();

  /// Whether one of the interfaces, or one that it extends, has the id.
  static bool Holds(const GUID& iid) {
    return std::binary_search(kIds.begin(), kIds.end(), detail::KeyOf(iid));
  }

  /// `object` as the interface `iid`, as the interfaces' own lookup in the order of the list would
  /// find it, not counted; null when none of them answers it.
  static void* Find(Implements<First, Rest...>* object, const GUID& iid) {
    return kTable.Find(object, detail::KeyOf(iid));
  }

 private:
  static constexpr auto kEntries =
      detail::SortedEntriesOfImplements<Implements<First, Rest...>, First, Rest...>();
  static constexpr detail::IdTable<Implements<First, Rest...>, kEntries.size()> kTable{kEntries};
};

}  // namespace morvath
