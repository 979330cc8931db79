#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "morvath/platform/com/unknown.h"

namespace morvath {

/// Holds one counted reference to an interface, or to a class that implements interfaces.
///
/// Conversion to a base is implicit. Any other conversion is explicit and asks the object:
/// `IDatasetPtr dataset(table)` is null when `table` is null or no dataset.
template <class T>
class ComPtr {
  template <class U>
  static constexpr bool kIsUpcast = std::is_convertible_v<U*, T*> || std::is_same_v<T, IUnknown>;

 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(other.Detach()) {}

  template <class U>
  explicit(!kIsUpcast<U>) ComPtr(U* object) {
    if (!object) return;
    if constexpr (std::is_convertible_v<U*, T*>) {
      pointer_ = object;
      pointer_->AddRef();
    } else {
      void* answer = nullptr;
      if (SUCCEEDED(object->QueryInterface(T::kId, &answer))) pointer_ = static_cast<T*>(answer);
    }
  }

  template <class U>
  explicit(!kIsUpcast<U>) ComPtr(const ComPtr<U>& other) : ComPtr(other.Get()) {}

  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }

  /// Takes over a reference that the caller holds.
  static ComPtr Adopt(T* object) {
    ComPtr adopted;
    adopted.pointer_ = object;
    return adopted;
  }

  /// Gives the reference to the caller.
  [[nodiscard]] T* Detach() { return std::exchange(pointer_, nullptr); }

  void Reset() {
    if (T* held = Detach()) held->Release();
  }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  operator T*() const { return pointer_; }

  /// For an out argument: releases what is held, then receives the callee's reference.
  T** operator&() {
    Reset();
    return &pointer_;
  }

  /// As `&`, for the `void**` of an operation that is told the interface by its id.
  void** PutVoid() { return reinterpret_cast<void**>(operator&()); }

 private:
  T* pointer_ = nullptr;
};

using IUnknownPtr = ComPtr<IUnknown>;

/// Whether `object`, a plain or a smart pointer, is not null and answers `Interface`.
template <class Interface, class Pointer>
bool Supports(const Pointer& object) {
  ComPtr<Interface> answer;
  return object && SUCCEEDED(object->QueryInterface(Interface::kId, answer.PutVoid()));
}

/// The one pointer that all interfaces of an object agree on; null for null. It is not counted.
template <class Pointer>
IUnknown* IdentityOf(const Pointer& object) {
  IUnknownPtr identity;
  if (object) object->QueryInterface(IUnknown::kId, identity.PutVoid());
  return identity.Get();
}

/// Whether two pointers, of whatever interfaces, lead to one object or are both null.
template <class A, class B>
bool IsSameObject(const A& a, const B& b) {
  return IdentityOf(a) == IdentityOf(b);
}

}  // namespace morvath
