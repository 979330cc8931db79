#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// A growable byte buffer. It only grows: `ResizeStorageBuffer` reallocates it to exactly the
/// size asked for when that is more than it holds. Callers set the used length.
struct StorageBuffer_st {
  int32_t capacity = 0;
  int32_t length = 0;
  uint8_t* data = nullptr;
};

/// One row of an in-memory class: its object id and the byte image of its values.
struct RowRecord_st {
  int64_t oid = -1;         ///< -1 while unassigned
  int64_t swapNumber = -1;  ///< the record's number in the swap file; -1 when the image is here
  uint8_t fresh = 1;        ///< set at creation, cleared by the first geometry read
  StorageBuffer_st* buffer = nullptr;  ///< owned, unless it is one of the class's scratch buffers
};

/// Allocates a null buffer header and clears it; null when memory is short.
StorageBuffer_st* CreateStorageBuffer();
/// Frees the data, then the header. A null buffer is allowed.
void FreeStorageBuffer(StorageBuffer_st* buffer);
/// Grows the data to exactly `size` bytes when it holds less. E_POINTER, E_OUTOFMEMORY.
HRESULT ResizeStorageBuffer(StorageBuffer_st* buffer, int32_t size);

/// Fixed-size record slots in pages of `kSlotsPerPage`, each with a bitmap of the slots in use,
/// so that taking and giving back a slot neither moves records nor calls the allocator per row.
/// Records stay at their address until freed.
class RecordPool {
 public:
  static constexpr int32_t kSlotsPerPage = 16384;

  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  /// A fresh slot, a copy of `initial` when one is given; null when no page can be allocated.
  RowRecord_st* Allocate(const RowRecord_st* initial = nullptr);
  /// Gives the slot back. Its buffer is the caller's to free first.
  void Free(RowRecord_st* record);
  /// Frees every page. Buffers of the records are not touched.
  void Clear();

  int32_t UsedCount() const { return used_; }

  /// Calls `visit` on every record in use, page by page and slot by slot, until it answers false.
  template <class Visit>
  bool ForEach(Visit&& visit) const {
    for (const auto& page : pages_) {
      if (page->used == 0) continue;
      for (int32_t word = 0; word < kSlotsPerPage / 32; ++word) {
        for (uint32_t bits = page->bitmap[word]; bits != 0; bits &= bits - 1) {
          int32_t slot = word * 32 + __builtin_ctz(bits);
          if (!visit(const_cast<RowRecord_st*>(&page->slots[slot]))) return false;
        }
      }
    }
    return true;
  }

 private:
  struct Page {
    int32_t used = 0;
    int32_t firstFreeWord = 0;  // no word before it has a free slot
    uint32_t bitmap[kSlotsPerPage / 32] = {};
    RowRecord_st slots[kSlotsPerPage];
  };

  int32_t PageWithRoom();
  int32_t PageOf(const RowRecord_st* record) const;

  std::vector<std::unique_ptr<Page>> pages_;
  int32_t used_ = 0;
  int32_t lastPageWithRoom_ = -1;
};

}  // namespace morvath
