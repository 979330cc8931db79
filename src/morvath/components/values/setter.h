#pragma once

#include <utility>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The body of a setter that can't fail.
template <class Member, class Value>
HRESULT Keep(Member& member, Value&& value) {
  member = std::forward<Value>(value);
  return S_OK;
}

}  // namespace morvath
