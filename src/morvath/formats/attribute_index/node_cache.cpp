/*
 * Keeps node bytes in a table indexed by node number modulo the slot count, where a newer node
 * replaces the one sharing its slot.
 */
#include "morvath/formats/attribute_index/node_cache.h"

#include <algorithm>

namespace morvath {

const NodeCache::Slot* NodeCache::SlotOf(int64_t number, size_t size) const {
  if (slots_.empty() || number < 1) return nullptr;
  const Slot& slot = slots_[static_cast<size_t>(number) % slots_.size()];
  return slot.number == number && slot.bytes.size() == size ? &slot : nullptr;
}

bool NodeCache::Find(int64_t number, std::vector<uint8_t>& bytes) const {
  const Slot* slot = SlotOf(number, bytes.size());
  if (!slot) return false;
  std::copy(slot->bytes.begin(), slot->bytes.end(), bytes.begin());
  return true;
}

void NodeCache::Keep(int64_t number, const std::vector<uint8_t>& bytes) {
  if (number < 1 || bytes.empty()) return;
  // Nodes of 4096 bytes give 4096 slots, so nodes 5 and 4101 share slot 5; a change of node size
  // empties the whole table.
  const size_t count = std::max<size_t>(1, kBytes / bytes.size());
  if (slots_.size() != count) slots_.assign(count, {});
  Slot& slot = slots_[static_cast<size_t>(number) % slots_.size()];
  slot.number = number;
  slot.bytes = bytes;
}

void NodeCache::Forget(int64_t number) {
  if (slots_.empty() || number < 1) return;
  Slot& slot = slots_[static_cast<size_t>(number) % slots_.size()];
  // The slot may by now hold another node, which must stay.
  if (slot.number == number) slot.number = 0;
}

void NodeCache::Clear() { slots_.clear(); }

}  // namespace morvath
