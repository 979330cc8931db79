#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvath {

/// Nodes of an index file as they lie on disk, so that a search reads a node it has seen before
/// without the file. Each of a fixed number of slots holds the last node read or written whose
/// number falls on it, so the cache stays at about 16 MB however large the file grows. It holds
/// only what this object wrote or read: whoever changes the file otherwise clears it.
class NodeCache {
 public:
  /// Copies the node into `bytes` when it is held at that size; false otherwise.
  bool Find(int64_t number, std::vector<uint8_t>& bytes) const;
  void Keep(int64_t number, const std::vector<uint8_t>& bytes);
  void Forget(int64_t number);
  void Clear();

 private:
  static constexpr size_t kBytes = size_t{16} << 20;

  struct Slot {
    int64_t number = 0;  ///< 0 for none
    std::vector<uint8_t> bytes;
  };

  const Slot* SlotOf(int64_t number, size_t size) const;

  std::vector<Slot> slots_;
};

}  // namespace morvath
