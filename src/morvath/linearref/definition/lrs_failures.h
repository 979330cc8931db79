#pragma once

// The linear-referencing code reports its failures by throwing, and its callers catch what they
// need: a failing HRESULT is thrown as a value of type HRESULT, a null argument as
// std::invalid_argument whose text is the argument's name, and a definition that does not fit the
// request as std::logic_error or std::runtime_error with a message.

#include "morvath/platform/com/hresult.h"

namespace morvath::VettorLocationReferencing {

[[noreturn]] inline void ThrowResult(HRESULT result) { throw result; }

/// Throws the result when it is a failure.
inline void ThrowOnFailure(HRESULT result) {
  if (FAILED(result)) ThrowResult(result);
}

/// Throws `thrown`, whatever the failure was.
inline void ThrowOnFailure(HRESULT result, HRESULT thrown) {
  if (FAILED(result)) ThrowResult(thrown);
}

}  // namespace morvath::VettorLocationReferencing
