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
};

}  // namespace morvath
