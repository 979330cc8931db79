#pragma once

#include <memory>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Answered by an object that others point back to without keeping it alive. It holds a
/// `Lifetime` and hands out its token.
struct ILifetime : IUnknown {
  static constexpr GUID kId = "{5B0E7C41-93D6-4F2A-8C17-6A4E0D29B7F3}"_guid;

  /// A token that expires with the object.
  virtual std::weak_ptr<void> LifetimeToken() = 0;
};

using Lifetime = std::shared_ptr<void>;

inline Lifetime NewLifetime() { return std::make_shared<char>(); }

/// An uncounted pointer that turns null when its object is gone. An object without ILifetime must
/// clear the pointer itself before it goes. For use on the object's own thread.
template <class Interface>
class WeakPtr {
 public:
  WeakPtr() = default;
  explicit WeakPtr(Interface* object) : object_(object) {
    if (const ComPtr<ILifetime> lifetime{object}) {
      token_ = lifetime->LifetimeToken();
      watched_ = true;
    }
  }

  Interface* Get() const { return watched_ && token_.expired() ? nullptr : object_; }

 private:
  Interface* object_ = nullptr;
  std::weak_ptr<void> token_;
  bool watched_ = false;
};

}  // namespace morvath
