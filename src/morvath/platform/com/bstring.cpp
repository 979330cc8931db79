#include "morvath/platform/com/bstring.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

// A text's block holds the bytes that the block has room for, then the text's length in bytes, each
// as 32 bits, then the text and its terminating zero. A text that is read again into its block
// then learns whether it fits without asking the heap.
constexpr size_t kRoomBytes = sizeof(uint32_t);
constexpr size_t kPrefixBytes = kRoomBytes + sizeof(uint32_t);
constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();
/// The heap hands out blocks in whole multiples of 16 bytes and keeps 8 of each for itself: a block
/// asked for as 8 bytes less than such a multiple has the room of the whole block, and no more heap
/// than a block asked for as it is.
constexpr size_t kBlockGrain = 16;
constexpr size_t kHeapBytes = 8;

char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kPrefixBytes; }

/// The bytes that a block has room for, its prefix included. A block of more than 4 GiB claims
/// less room than it has, which only takes it the general way.
size_t RoomOf(const char* block) {
  uint32_t room = 0;
  std::memcpy(&room, block, sizeof room);
  return room;
}

/// A block of at least `bytes`, from the heap, that knows its room.
char* NewBlock(size_t bytes) {
  const size_t room =
      (bytes + kHeapBytes + kBlockGrain - 1) / kBlockGrain * kBlockGrain - kHeapBytes;
  char* const block = static_cast<char*>(std::malloc(room));
  if (!block) throw std::bad_alloc();
  const auto known = static_cast<uint32_t>(std::min<size_t>(room, UINT32_MAX));
  std::memcpy(block, &known, sizeof known);
  return block;
}

void SetLength(BSTR text, size_t length) {
  const auto bytes = static_cast<uint32_t>(length * sizeof(char16_t));
  std::memcpy(reinterpret_cast<char*>(text) - sizeof bytes, &bytes, sizeof bytes);
  text[length] = 0;
}

// A scan hands its caller a copy of a text for every row, and the caller frees it before it asks
// for the next: the block freed last is kept for the next text that fits in it, which spares a
// pair of heap calls for each. One block at most is kept, of a short text, by whichever thread
// frees it first and for whichever thread asks first. The address sanitizer must see every text
// freed, so that a use after it is caught: under it, nothing is kept.
#if defined(__SANITIZE_ADDRESS__)
#define MORVATH_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVATH_SANITIZED_HEAP 1
#endif
#endif
#ifdef MORVATH_SANITIZED_HEAP
constexpr bool kKeepsSpareBlock = false;
#else
constexpr bool kKeepsSpareBlock = true;
#endif
/// The longest text, in bytes, whose block is kept.
constexpr uint32_t kLongestKeptText = 256;

std::atomic<char*> spareBlock{nullptr};

/// The spare block when it has room for `bytes`; null otherwise.
char* TakeSpareBlock(size_t bytes) {
  if (!kKeepsSpareBlock || !spareBlock.load(std::memory_order_relaxed)) return nullptr;
  char* const block = spareBlock.exchange(nullptr, std::memory_order_acquire);
  if (!block || RoomOf(block) >= bytes) return block;
  std::free(block);
  return nullptr;
}

/// Keeps the block of a short text as the spare, when there is none yet.
bool KeepAsSpare(BSTR text) {
  if (!kKeepsSpareBlock || SysStringByteLen(text) > kLongestKeptText ||
      spareBlock.load(std::memory_order_relaxed)) {
    return false;
  }
  char* expected = nullptr;
  return spareBlock.compare_exchange_strong(expected, BlockOf(text), std::memory_order_release,
                                            std::memory_order_relaxed);
}

}  // namespace

BSTR SysAllocString(TextView text) {
  return text.IsNull() ? nullptr : SysAllocStringLen(text.data(), text.size());
}

[[gnu::hot, gnu::aligned(64)]] BSTR SysAllocStringLen(const char16_t* text, size_t length) {
  if (length > kMaxLength) throw std::bad_alloc();
  const size_t bytes = kPrefixBytes + (length + 1) * sizeof(char16_t);
  char* block = TakeSpareBlock(bytes);
  if (!block) block = NewBlock(bytes);

  const auto copy = reinterpret_cast<BSTR>(block + kPrefixBytes);
  if (text) std::memcpy(copy, text, length * sizeof(char16_t));
  SetLength(copy, length);
  return copy;
}

[[gnu::hot, gnu::aligned(64)]] void SysFreeString(BSTR text) {
  if (text && !KeepAsSpare(text)) std::free(BlockOf(text));
}

[[gnu::hot, gnu::aligned(64)]] bool RefillFromUtf8(BSTR text, std::string_view utf8) {
  // No text takes more units than its UTF-8 takes bytes.
  const size_t needed = kPrefixBytes + (utf8.size() + 1) * sizeof(char16_t);
  if (!text || needed > RoomOf(BlockOf(text))) return false;
  SetLength(text, DecodeUtf8(utf8, text));
  return true;
}

bool Refill(BSTR text, TextView units) {
  const size_t needed = kPrefixBytes + (units.size() + 1) * sizeof(char16_t);
  if (!text || needed > RoomOf(BlockOf(text))) return false;
  if (!units.empty()) std::memmove(text, units.data(), units.size() * sizeof(char16_t));
  SetLength(text, units.size());
  return true;
}

BString BString::FromUtf8(std::string_view utf8) {
  const BSTR text = SysAllocStringLen(nullptr, utf8.size());
  SetLength(text, DecodeUtf8(utf8, text));
  return Adopt(text);
}

int32_t BString::CompareNoCase(TextView other) const {
  return morvath::CompareNoCase(View(), other);
}

std::ostream& operator<<(std::ostream& stream, const BString& text) {
  return stream << ToUtf8(text);
}

}  // namespace morvath
