#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <ranges>
#include <utility>
#include <vector>

namespace morvath {

/// An array that only grows, in pages of 2^kPageBits elements, so that elements never move. The
/// first page lies inside the object.
template <class Element, int kPageBits = 7>
class ObjArray {
 public:
  ObjArray() = default;
  ObjArray(const ObjArray&) = delete;
  ObjArray& operator=(const ObjArray&) = delete;

  uint32_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  /// A new, empty element at the end. When memory runs out it throws a `const char*`.
  Element& Add() {
    if (count_ > 0 && count_ % kPageSize == 0) AddPage();
    return (*this)[count_++];
  }

  const Element& operator[](uint32_t index) const {
    const Page& page = index < kPageSize ? firstPage_ : *laterPages_[index / kPageSize - 1];
    return page[index % kPageSize];
  }
  Element& operator[](uint32_t index) { return const_cast<Element&>(std::as_const(*this)[index]); }

  auto Elements() const {
    return std::views::iota(uint32_t{0}, count_) |
           std::views::transform([this](uint32_t i) -> const Element& { return (*this)[i]; });
  }

  void RemoveAll() {
    laterPages_.clear();
    firstPage_ = {};
    count_ = 0;
  }

 private:
  static constexpr uint32_t kPageSize = 1u << kPageBits;
  static constexpr size_t kPageTableStep = 64;
  using Page = std::array<Element, kPageSize>;

  void AddPage() {
    try {
      laterPages_.reserve((laterPages_.size() / kPageTableStep + 1) * kPageTableStep);
    } catch (const std::bad_alloc&) {
      if (laterPages_.empty()) throw "SimpleArray: page pointers alloc error";
      throw "SimpleArray: page pointers realloc error";
    }
    std::unique_ptr<Page> page(new (std::nothrow) Page());
    if (!page) throw "SimpleArray: page alloc error";
    laterPages_.push_back(std::move(page));
  }

  Page firstPage_{};
  std::vector<std::unique_ptr<Page>> laterPages_;
  uint32_t count_ = 0;
};

}  // namespace morvath
