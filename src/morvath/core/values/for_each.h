#pragma once

// Loops over enumerators, arrays and sets. Each ends normally only at the end of the items, and
// returns the first failure of the collection or of `visit`. A null collection is empty.
//
//     RETURN_IF_FAILED(ForEach(domains, [&](IDomain* domain) { return Store(domain); }));
//
// `visit` returns nothing or an HRESULT.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "morvath/model/values/collections.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// What `visit` returns to end a loop early, which then answers S_OK. S_FALSE does not end it.
inline constexpr HRESULT kStopLoop = 0x100;

namespace detail {

template <class Visit, class... Arguments>
HRESULT CallVisit(Visit& visit, Arguments&&... arguments) {
  using Result = decltype(visit(std::forward<Arguments>(arguments)...));
  if constexpr (std::is_void_v<Result>) {
    visit(std::forward<Arguments>(arguments)...);
    return S_OK;
  } else {
    static_assert(std::is_same_v<Result, HRESULT>, "a visit returns nothing or an HRESULT");
    return visit(std::forward<Arguments>(arguments)...);
  }
}

/// Repeats `step` until it fails or answers kStopLoop.
template <class Step>
HRESULT Repeat(Step step) {
  for (;;) {
    const HRESULT result = step();
    if (FAILED(result)) return result;
    if (result == kStopLoop) return S_OK;
  }
}

// What receives the item of an enumerator's Next.
template <class Enum, class Item>
Item ReceiverOf(HRESULT (Enum::*)(Item*));
template <class Enum, class Item>
ComPtr<Item> ReceiverOf(HRESULT (Enum::*)(Item**));
template <class Enum>
BString ReceiverOf(HRESULT (Enum::*)(BSTR*));

}  // namespace detail

/// Calls `visit(index)` for 0 to `count` - 1.
template <class Visit>
HRESULT ForEachIndex(int32_t count, Visit visit) {
  int32_t index = 0;
  return detail::Repeat(
      [&] { return index < count ? detail::CallVisit(visit, index++) : kStopLoop; });
}

/// Visits every item of anything with a one-argument Next, after resetting it. `visit` gets an
/// interface pointer (never null), a text or a plain value such as an id.
template <class Pointer, class Visit>
HRESULT ForEach(const Pointer& items, Visit visit) {
  if (!items) return S_OK;
  if constexpr (requires { items->Reset(); }) RETURN_IF_FAILED(items->Reset());

  using Item = decltype(detail::ReceiverOf(&std::remove_reference_t<decltype(*items)>::Next));
  return detail::Repeat([&]() -> HRESULT {
    Item item{};
    const HRESULT result = items->Next(&item);
    if (result != S_OK) return FAILED(result) ? result : kStopLoop;
    if constexpr (requires { item->AddRef(); }) {
      if (!item) return S_OK;
    }
    return detail::CallVisit(visit, std::as_const(item));
  });
}

/// Visits the members of a set that answer `Interface`. This moves the set's own cursor.
template <class Interface, class Visit>
HRESULT ForEachMember(ISet* set, Visit visit) {
  return ForEach(set, [&](IUnknown* member) {
    const ComPtr<Interface> wanted(member);
    return wanted ? detail::CallVisit(visit, wanted) : S_OK;
  });
}

/// Visits the elements of an array that answer `Interface`.
template <class Interface, class Visit>
HRESULT ForEachElement(IArray* array, Visit visit) {
  int32_t count = 0;
  if (array) RETURN_IF_FAILED(array->get_Count(&count));
  return ForEachIndex(count, [&](int32_t index) -> HRESULT {
    IUnknownPtr element;
    RETURN_IF_FAILED(array->get_Element(index, &element));
    const ComPtr<Interface> wanted(element);
    return wanted ? detail::CallVisit(visit, wanted) : S_OK;
  });
}

}  // namespace morvath
