#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvath {

/// A row of bits that can grow, for dense sets of small numbers. Bits outside the row read as
/// clear, and changing them does nothing.
class BitSet {
 public:
  /// What is stored beside the words.
  struct Counts {
    int32_t capacity = 0;   ///< the bits that the words hold; never less than the size
    int32_t size = 0;       ///< the bits of the row
    int32_t increment = 0;  ///< a hint for growing, which this class does not need
  };

  struct Exported {
    std::span<const uint32_t> words;  ///< valid until the set changes; bit 0 is the lowest
    Counts counts;
  };

  /// All bits clear.
  explicit BitSet(int32_t size = 0) { Grow(size); }

  /// Takes back what `Export` gave. The size is cut to the bits that the words hold.
  BitSet(std::span<const uint32_t> words, const Counts& counts);

  Exported Export() const;

  int32_t GetSize() const { return size_; }

  /// Adds `count` clear bits at the end.
  void Grow(int32_t count);
  void Append(bool value);

  bool IsSet(int32_t bit) const { return Holds(bit) && (words_[bit / 32] & MaskOf(bit)); }
  void Set(int32_t bit) {
    if (Holds(bit)) words_[bit / 32] |= MaskOf(bit);
  }
  /// True when the bit was set.
  bool Clear(int32_t bit);

  /// Both ends are included.
  void SetRange(int32_t first, int32_t last);
  void SetAll() { SetRange(0, size_ - 1); }
  void ClearAll();
  void Not();

  // These keep the size of this set.
  void And(const BitSet& other);
  void Or(const BitSet& other);
  void XOr(const BitSet& other);

  int32_t Count() const { return CountUpTo(size_ - 1); }
  /// The set bits from 0 to `last`, which is included.
  int32_t CountUpTo(int32_t last) const;
  bool AreAllSet() const { return Count() == size_; }

  /// The nearest set bit above or below the given one, or -1.
  int32_t GetNextSet(int32_t after) const;
  int32_t GetPrevSet(int32_t before) const;

  bool operator==(const BitSet&) const = default;

 private:
  static uint32_t MaskOf(int32_t bit) { return 1u << (bit % 32); }
  bool Holds(int32_t bit) const { return bit >= 0 && bit < size_; }
  void ClearBeyondSize();
  template <class Operation>
  void Combine(const BitSet& other, Operation operation);

  std::vector<uint32_t> words_;
  int32_t size_ = 0;
};

}  // namespace morvath
