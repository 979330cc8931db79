#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

// The bodies of the getters and setters of members and lists of members.

/// The body of a setter that can't fail.
template <class Member, class Value>
HRESULT Keep(Member& member, Value&& value) {
  member = std::forward<Value>(value);
  return S_OK;
}

/// The same for a text: it goes into the room that the member has, where making a string of it to
/// take its place would allocate each time.
inline HRESULT Keep(String& member, TextView value) {
  member.assign(value.data(), value.size());
  return S_OK;
}

/// Whether `index` is a position of `items`.
template <class Items>
bool HasIndex(const Items& items, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < items.size();
}

/// The body of an indexed getter: E_INVALIDARG and a cleared result for a bad index.
template <class Out, class Items>
HRESULT AnswerAt(Out* out, const Items& items, int32_t index) {
  RETURN_IF_FAILED(ClearOut(out));
  return HasIndex(items, index) ? Answer(out, items[index]) : E_INVALIDARG;
}

/// The body of a count's getter.
template <class Items>
HRESULT AnswerCount(int32_t* count, const Items& items) {
  return Answer(count, static_cast<int32_t>(items.size()));
}

}  // namespace morvath
