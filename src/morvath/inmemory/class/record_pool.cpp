/*
 * Grows and frees the byte buffers that hold row images, and hands out row slots from fixed pages.
 * Taking a slot finds a page with room and then the first clear bit in its bitmap; giving one back
 * finds the page by address and clears the bit. Both keep the counts and the search hints in step
 * with the bitmap, because later searches start from them.
 */
#include "morvath/inmemory/class/record_pool.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <new>

namespace morvath {

StorageBuffer_st* CreateStorageBuffer() { return new (std::nothrow) StorageBuffer_st{}; }

void FreeStorageBuffer(StorageBuffer_st* buffer) {
  if (!buffer) return;
  std::free(buffer->data);
  delete buffer;
}

HRESULT ResizeStorageBuffer(StorageBuffer_st* buffer, int32_t size) {
  if (!buffer) return E_POINTER;
  if (size < 0) return E_INVALIDARG;
  // The check on the data makes a request for 0 bytes allocate on an empty buffer too, so the data
  // is not null after S_OK.
  if (buffer->data && buffer->capacity >= size) return S_OK;
  auto* data = static_cast<uint8_t*>(std::realloc(buffer->data, size > 0 ? size : 1));
  // A failed realloc leaves the old block valid, so the buffer keeps its data and capacity.
  if (!data) return E_OUTOFMEMORY;
  buffer->data = data;
  buffer->capacity = size;
  return S_OK;
}

int32_t RecordPool::PageWithRoom() {
  if (lastPageWithRoom_ >= 0 && pages_[lastPageWithRoom_]->used < kSlotsPerPage) {
    return lastPageWithRoom_;
  }
  for (size_t index = 0; index < pages_.size(); ++index) {
    if (pages_[index]->used < kSlotsPerPage) return lastPageWithRoom_ = static_cast<int32_t>(index);
  }
  auto page = std::unique_ptr<Page>(new (std::nothrow) Page);
  if (!page) return -1;
  pages_.push_back(std::move(page));
  return lastPageWithRoom_ = static_cast<int32_t>(pages_.size() - 1);
}

RowRecord_st* RecordPool::Allocate(const RowRecord_st* initial) {
  int32_t pageIndex = PageWithRoom();
  if (pageIndex < 0) return nullptr;
  Page& page = *pages_[pageIndex];
  // Slots are numbered word * 32 + bit: when word 2 holds 0x7, its lowest clear bit is 3 and slot
  // 67 is taken.
  for (int32_t word = page.firstFreeWord; word < kSlotsPerPage / 32; ++word) {
    page.firstFreeWord = word;
    if (page.bitmap[word] == 0xFFFFFFFFu) continue;
    int32_t bit = __builtin_ctz(~page.bitmap[word]);
    page.bitmap[word] |= 1u << bit;
    ++page.used;
    ++used_;
    RowRecord_st& record = page.slots[word * 32 + bit];
    record = initial ? *initial : RowRecord_st{};
    return &record;
  }
  return nullptr;
}

int32_t RecordPool::PageOf(const RowRecord_st* record) const {
  for (size_t index = 0; index < pages_.size(); ++index) {
    const RowRecord_st* first = pages_[index]->slots;
    if (record >= first && record < first + kSlotsPerPage) return static_cast<int32_t>(index);
  }
  return -1;
}

void RecordPool::Free(RowRecord_st* record) {
  int32_t pageIndex = PageOf(record);
  if (pageIndex < 0) return;
  Page& page = *pages_[pageIndex];
  auto slot = static_cast<int32_t>(record - page.slots);
  uint32_t mask = 1u << (slot % 32);
  // A clear bit means that the slot is free already; going on would count it out twice.
  if (!(page.bitmap[slot / 32] & mask)) return;
  page.bitmap[slot / 32] &= ~mask;
  page.firstFreeWord = std::min(page.firstFreeWord, slot / 32);
  --page.used;
  --used_;
  *record = RowRecord_st{};
  lastPageWithRoom_ = pageIndex;
}

void RecordPool::Clear() {
  pages_.clear();
  used_ = 0;
  lastPageWithRoom_ = -1;
}

}  // namespace morvath
