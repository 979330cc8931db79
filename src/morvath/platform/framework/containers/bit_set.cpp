/*
 * Packs the row into 32-bit words, with bit n in word n / 32 at place n % 32. Two rules hold after
 * each change: there are just enough words for `size_`, and the unused high bits of the last word
 * are zero. `GetNextSet`, `Grow` and the default comparison rely on the second, so code that could
 * set those bits, such as `Not`, ends with `ClearBeyondSize`.
 */
#include "morvath/platform/framework/containers/bit_set.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace morvath {
namespace {

int32_t Clamped(int64_t bits) {
  return static_cast<int32_t>(std::clamp<int64_t>(bits, 0, INT32_MAX));
}

size_t WordsFor(int32_t bits) { return (static_cast<size_t>(bits) + 31) / 32; }

// The bits of a word from, or up to, the given one, which is included.
uint32_t From(int32_t bit) { return ~0u << (bit % 32); }
uint32_t UpTo(int32_t bit) { return ~0u >> (31 - bit % 32); }

}  // namespace

BitSet::BitSet(std::span<const uint32_t> words, const Counts& counts)
    : size_(Clamped(std::min<int64_t>(counts.size, std::ssize(words) * 32))) {
  words_.assign(words.begin(), words.begin() + WordsFor(size_));
  ClearBeyondSize();
}

BitSet::Exported BitSet::Export() const {
  return {words_, {Clamped(std::ssize(words_) * 32), size_, size_ / 4}};
}

void BitSet::Grow(int32_t count) {
  if (count <= 0) return;
  size_ = Clamped(int64_t{size_} + count);
  // New words come as zeros, and the unused bits of the old last word were zero already, so the
  // added bits read as clear.
  words_.resize(WordsFor(size_));
}

void BitSet::Append(bool value) {
  const int32_t bit = size_;
  Grow(1);
  if (value) Set(bit);
}

bool BitSet::Clear(int32_t bit) {
  if (!IsSet(bit)) return false;
  words_[bit / 32] &= ~MaskOf(bit);
  return true;
}

void BitSet::SetRange(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, size_ - 1);
  if (first > last) return;
  // From 30 to 33, word 0 gets its top two bits and word 1 its lowest two. When both ends share a
  // word, both masks apply to it.
  for (int32_t word = first / 32; word <= last / 32; ++word) {
    words_[word] |=
        (word == first / 32 ? From(first) : ~0u) & (word == last / 32 ? UpTo(last) : ~0u);
  }
}

void BitSet::ClearAll() { std::ranges::fill(words_, 0); }

void BitSet::Not() {
  for (uint32_t& word : words_) word = ~word;
  ClearBeyondSize();
}

template <class Operation>
void BitSet::Combine(const BitSet& other, Operation operation) {
  for (size_t i = 0; i < words_.size(); ++i) {
    // Words that `other` lacks count as zeros, so `And` clears there while `Or` and `XOr` change
    // nothing.
    words_[i] = operation(words_[i], i < other.words_.size() ? other.words_[i] : 0u);
  }
  ClearBeyondSize();
}

void BitSet::And(const BitSet& other) { Combine(other, std::bit_and()); }
void BitSet::Or(const BitSet& other) { Combine(other, std::bit_or()); }
void BitSet::XOr(const BitSet& other) { Combine(other, std::bit_xor()); }

int32_t BitSet::CountUpTo(int32_t last) const {
  last = std::min(last, size_ - 1);
  if (last < 0) return 0;
  int32_t count = std::popcount(words_[last / 32] & UpTo(last));
  for (int32_t word = 0; word < last / 32; ++word) count += std::popcount(words_[word]);
  return count;
}

int32_t BitSet::GetNextSet(int32_t after) const {
  // Leaving here for the last bit also keeps `after + 1` from overflowing.
  if (size_ == 0 || after >= size_ - 1) return -1;
  const int32_t first = std::max(after + 1, 0);
  uint32_t mask = From(first);
  for (int32_t word = first / 32; word < std::ssize(words_); ++word, mask = ~0u) {
    if (const uint32_t bits = words_[word] & mask) return word * 32 + std::countr_zero(bits);
  }
  return -1;
}

int32_t BitSet::GetPrevSet(int32_t before) const {
  if (size_ == 0 || before <= 0) return -1;
  const int32_t last = std::min(before, size_) - 1;
  uint32_t mask = UpTo(last);
  for (int32_t word = last / 32; word >= 0; --word, mask = ~0u) {
    if (const uint32_t bits = words_[word] & mask) return word * 32 + 31 - std::countl_zero(bits);
  }
  return -1;
}

void BitSet::ClearBeyondSize() {
  // A set of size 0 has no word for `back()`.
  if (size_ > 0) words_.back() &= UpTo(size_ - 1);
}

}  // namespace morvath
