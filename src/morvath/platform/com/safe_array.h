#pragma once

// Arrays that cross interfaces. Hold one in a Variant (`Variant::Array`, `Variant::Bytes`) or in a
// SafeArrayPtr, and read it with `ElementsOf`.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"

namespace morvath {

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

/// An array of one or two dimensions. The first index varies fastest. It owns the texts, values and
/// references in it.
struct SAFEARRAY {
  uint16_t cDims;
  VARTYPE vt;  ///< The type of the elements.
  uint32_t cbElements;
  uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[2];
};

/// The type code of elements of a C++ type; VT_EMPTY for a type that has none.
template <class T>
inline constexpr VARTYPE kVarTypeOf = VT_EMPTY;
template <>
inline constexpr VARTYPE kVarTypeOf<uint8_t> = VT_UI1;
template <>
inline constexpr VARTYPE kVarTypeOf<int16_t> = VT_I2;
template <>
inline constexpr VARTYPE kVarTypeOf<uint16_t> = VT_UI2;
template <>
inline constexpr VARTYPE kVarTypeOf<int32_t> = VT_I4;
template <>
inline constexpr VARTYPE kVarTypeOf<uint32_t> = VT_UI4;
template <>
inline constexpr VARTYPE kVarTypeOf<int64_t> = VT_I8;
template <>
inline constexpr VARTYPE kVarTypeOf<uint64_t> = VT_UI8;
template <>
inline constexpr VARTYPE kVarTypeOf<float> = VT_R4;
template <>
inline constexpr VARTYPE kVarTypeOf<double> = VT_R8;
template <>
inline constexpr VARTYPE kVarTypeOf<BSTR> = VT_BSTR;
template <>
inline constexpr VARTYPE kVarTypeOf<VARIANT> = VT_VARIANT;
template <>
inline constexpr VARTYPE kVarTypeOf<IUnknown*> = VT_UNKNOWN;

/// The bytes that one value of a type takes; 0 for a type that no array can hold.
size_t VarTypeSize(VARTYPE type);

/// An array of zeroed elements; null for a bad type, number of dimensions or size.
[[nodiscard]] SAFEARRAY* SafeArrayCreate(VARTYPE type, uint32_t dimensions,
                                         const SAFEARRAYBOUND* bounds);
[[nodiscard]] SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, size_t count);
/// A vector that holds copies of `count` elements of `type`.
[[nodiscard]] SAFEARRAY* SafeArrayCreateFrom(VARTYPE type, const void* elements, size_t count);
/// A deep copy. Null gives null.
HRESULT SafeArrayCopy(const SAFEARRAY* source, SAFEARRAY** copy);
/// Refuses a locked array with DISP_E_ARRAYISLOCKED.
HRESULT SafeArrayDestroy(SAFEARRAY* array);

HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
inline HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

/// The number of elements in all dimensions; 0 for null.
inline size_t ElementCount(const SAFEARRAY* array) {
  if (!array) return 0;
  return size_t{array->rgsabound[0].cElements} *
         (array->cDims == 2 ? array->rgsabound[1].cElements : 1);
}

/// The array that a value holds, directly or by reference; null when it holds none.
inline SAFEARRAY* ArrayOf(const VARIANT& value) {
  if (!(value.vt & VT_ARRAY) || !value.byref) return nullptr;
  return value.vt & VT_BYREF ? *static_cast<SAFEARRAY**>(value.byref) : value.parray;
}

/// The elements, in place. Empty when the array is null or its elements are of another type.
template <class T>
std::span<T> ElementsOf(const SAFEARRAY* array) {
  constexpr VARTYPE kType = kVarTypeOf<std::remove_const_t<T>>;
  static_assert(kType != VT_EMPTY);
  if (!array || array->vt != kType) return {};
  return {static_cast<T*>(array->pvData), ElementCount(array)};
}

template <class T>
std::span<const T> ElementsOf(const VARIANT& value) {
  return ElementsOf<const T>(ArrayOf(value));
}

/// The content of an array of bytes; empty for any other value.
inline std::span<const uint8_t> BytesOf(const VARIANT& value) { return ElementsOf<uint8_t>(value); }

/// Lends the caller's elements to an operation as an array or as a value, without copying them:
/// `table->GetRows(BorrowedArray(std::span(ids)), ...)`.
class BorrowedArray {
 public:
  template <class T, size_t Extent>
  explicit BorrowedArray(std::span<T, Extent> elements)
      : array_{.cDims = 1,
               .vt = kVarTypeOf<std::remove_const_t<T>>,
               .cbElements = sizeof(T),
               .cLocks = 1,
               .pvData = const_cast<std::remove_const_t<T>*>(elements.data()),
               .rgsabound = {{static_cast<uint32_t>(elements.size()), 0}, {}}} {
    static_assert(kVarTypeOf<std::remove_const_t<T>> != VT_EMPTY);
    value_.vt = VT_ARRAY | array_.vt;
    value_.parray = &array_;
  }
  BorrowedArray(const BorrowedArray&) = delete;
  BorrowedArray& operator=(const BorrowedArray&) = delete;

  SAFEARRAY* Get() { return &array_; }
  operator const VARIANT&() const { return value_; }

 private:
  SAFEARRAY array_;
  VARIANT value_;
};

/// Owns one array.
class SafeArrayPtr {
 public:
  SafeArrayPtr() = default;
  /// Takes over an array that the caller owns.
  explicit SafeArrayPtr(SAFEARRAY* array) : array_(array) {}
  SafeArrayPtr(SafeArrayPtr&& other) noexcept : array_(other.Detach()) {}
  ~SafeArrayPtr() { SafeArrayDestroy(array_); }

  SafeArrayPtr& operator=(SafeArrayPtr other) noexcept {
    std::swap(array_, other.array_);
    return *this;
  }

  /// A vector that holds copies of a contiguous range of numbers, Variants or BSTRs.
  template <class Range>
  static SafeArrayPtr From(const Range& elements) {
    using T = std::remove_cvref_t<decltype(*std::data(elements))>;
    constexpr VARTYPE kType = std::is_base_of_v<VARIANT, T> ? VT_VARIANT : kVarTypeOf<T>;
    static_assert(kType != VT_EMPTY);
    return SafeArrayPtr(SafeArrayCreateFrom(kType, std::data(elements), std::size(elements)));
  }

  SAFEARRAY* Get() const { return array_; }
  explicit operator bool() const { return array_ != nullptr; }
  /// Gives the array to the caller.
  [[nodiscard]] SAFEARRAY* Detach() { return std::exchange(array_, nullptr); }

  /// For an out argument: destroys what is held, then receives the callee's array.
  SAFEARRAY** operator&() {
    SafeArrayDestroy(Detach());
    return &array_;
  }

 private:
  SAFEARRAY* array_ = nullptr;
};

/// Keeps the array of a value locked, so that it can't be destroyed while it is read. Over any
/// other value it does nothing and has no elements.
class SafeArray {
 public:
  explicit SafeArray(const VARIANT& value) : array_(ArrayOf(value)) { SafeArrayLock(array_); }
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;
  ~SafeArray() { SafeArrayUnlock(array_); }

  size_t size() const { return ElementCount(array_); }

  template <class T>
  std::span<T> Elements() const {
    return ElementsOf<T>(array_);
  }

 private:
  SAFEARRAY* array_;
};

}  // namespace morvath
