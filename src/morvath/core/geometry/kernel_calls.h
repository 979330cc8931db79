#pragma once

#include <stdexcept>
#include <type_traits>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// Carries the failure of an object through the geometry kernel, which knows only exceptions.
class ResultException : public std::runtime_error {
 public:
  explicit ResultException(HRESULT result)
      : std::runtime_error("An object that the geometry kernel called failed."), result_(result) {}

  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

inline void ThrowIfFailed(HRESULT result) {
  if (FAILED(result)) throw ResultException(result);
}

/// The chained error for the exception that is being handled.
HRESULT ResultOfKernelException();

/// Runs code that calls the geometry kernel, and turns what it throws into a failure. `action`
/// returns nothing or an HRESULT.
template <class Action>
HRESULT CallKernel(Action action) {
  try {
    if constexpr (std::is_void_v<decltype(action())>) {
      action();
      return S_OK;
    } else {
      return action();
    }
  } catch (const std::exception&) {
    return ResultOfKernelException();
  }
}

}  // namespace morvath
