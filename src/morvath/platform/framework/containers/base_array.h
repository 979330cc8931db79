#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morvath {

/// A `std::vector` that also has checked operations with signed positions. Those refuse a position
/// outside the array by throwing std::out_of_range.
template <class T>
class BaseArray : public std::vector<T> {
  using Vector = std::vector<T>;

 public:
  using Vector::Vector;
  BaseArray() = default;
  BaseArray(Vector items) : Vector(std::move(items)) {}

  int32_t GetSize() const { return static_cast<int32_t>(this->size()); }

  typename Vector::reference GetAt(int32_t index) { return (*this)[Checked(index, GetSize())]; }
  typename Vector::const_reference GetAt(int32_t index) const {
    return (*this)[Checked(index, GetSize())];
  }

  /// Appends, and tells the item's position.
  int32_t Add(T item) {
    this->push_back(std::move(item));
    return GetSize() - 1;
  }

  /// `index` may also be the size.
  void InsertAt(int32_t index, T item) {
    this->insert(this->begin() + Checked(index, GetSize() + 1), std::move(item));
  }

  void RemoveAt(int32_t index) { this->erase(this->begin() + Checked(index, GetSize())); }

 private:
  static int32_t Checked(int32_t index, int32_t end) {
    if (index < 0 || index >= end) throw std::out_of_range("value outside of BaseArray bounds");
    return index;
  }
};

}  // namespace morvath
