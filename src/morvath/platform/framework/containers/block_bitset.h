#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "morvath/platform/com/hresult.h"

struct roaring_bitmap_s;

namespace morvath {

struct IStream;

/// A sparse, compressed set of bits whose indexes are the 64-bit numbers from 0 up.
class BlockBitset {
 public:
  /// What the searches answer when there is no such bit. Searching on from it finds nothing.
  static constexpr int64_t kEnd = -2;

  enum class Operation { kUnion, kIntersection, kDifference, kSymmetricDifference };

  BlockBitset() = default;
  BlockBitset(const BlockBitset& other);
  BlockBitset(BlockBitset&&) = default;
  BlockBitset& operator=(BlockBitset other) noexcept;

  /// False for a negative index, or when memory ran out.
  bool Set(int64_t index, bool* wasSet = nullptr);
  /// Both ends are included.
  bool SetRange(int64_t first, int64_t last);
  /// True when the bit was set.
  bool Clear(int64_t index);
  void ClearAll() { blocks_.clear(); }

  bool IsSet(int64_t index) const;
  bool IsEmpty() const { return blocks_.empty(); }

  /// The set bits from 0 to `last`, which is included; for -1, all of them.
  int64_t Count(int64_t last = -1) const;

  /// The nearest set bit above or below the given one. From -1 they find the lowest and the
  /// highest.
  int64_t GetNextSet(int64_t after) const;
  int64_t GetPrevSet(int64_t before) const;

  /// Fills `indexes` with the set bits above `after`, and answers the part that it filled.
  std::span<int64_t> GetNextSet(int64_t after, std::span<int64_t> indexes) const;

  /// Calls `visit(index)` for each set bit in ascending order, until it answers a failure.
  template <class Visit>
  HRESULT ForEachSet(Visit visit) const {
    std::array<int64_t, 256> room;
    for (auto some = GetNextSet(-1, room); !some.empty(); some = GetNextSet(some.back(), room)) {
      for (int64_t index : some) RETURN_IF_FAILED(visit(index));
    }
    return S_OK;
  }

  static BlockBitset Combine(const BlockBitset& a, Operation operation, const BlockBitset& b);

  // In place, at a cost that follows the size of `other`.
  void SetAllOf(const BlockBitset& other);
  void ClearAllOf(const BlockBitset& other);

  bool operator==(const BlockBitset& other) const;

  HRESULT Save(IStream* stream) const;
  /// Reads no further than `Save` wrote. E_FAIL for a cut or damaged form, and the bits stay.
  HRESULT Load(IStream* stream);

 private:
  struct FreeBitmap {
    void operator()(roaring_bitmap_s* bitmap) const;
  };
  using Bitmap = std::unique_ptr<roaring_bitmap_s, FreeBitmap>;

  /// Null when memory ran out.
  roaring_bitmap_s* BlockFor(uint32_t high);
  /// Takes over a new bitmap, which lies above all others.
  void AppendBlock(uint32_t high, roaring_bitmap_s* bitmap);

  /// By the high half of the indexes; each holds low halves, and none is empty.
  std::map<uint32_t, Bitmap> blocks_;
};

}  // namespace morvath
