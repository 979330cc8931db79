#pragma once

// Between id sets and ordinary containers.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

struct ISelectionSet;

/// A new set of the ids, without the negative ones; null when it can't be made.
template <class Range = std::initializer_list<int64_t>>
IFIDSetPtr MakeFIDSet(const Range& ids = {}) {
  auto set = CreateObject<IFIDSet>(kFIDSetClass);
  for (int64_t id : ids) {
    if (!set || (id >= 0 && FAILED(set->Add(id)))) return nullptr;
  }
  return set;
}

/// Whether the set holds the id. False for a null set, and for a set that can't tell.
bool Holds(IFIDSet* set, int64_t id);

/// Appends the members in ascending order, without moving the set's cursor. Null is empty.
HRESULT ReadAll(IFIDSet* set, std::vector<int64_t>& ids);

/// Appends the ids that the selection holds, in its order. Null is empty.
HRESULT ReadAll(ISelectionSet* selection, std::vector<int64_t>& ids);

}  // namespace morvath
