#pragma once

// Writing to out arguments. bstring.h and variant.h add the forms for text and for values.

#include <concepts>
#include <type_traits>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/com_ptr.h"

namespace morvath {

/// A number, enumerator, id or record: what is handed out by copying it.
template <class T>
concept PlainValue =
    std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_same_v<T, VARIANT>;

/// The body of a getter: E_POINTER for a null `out`, else stores `value` and answers S_OK.
template <PlainValue T>
HRESULT Answer(T* out, const std::type_identity_t<T>& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

template <std::same_as<bool> Bool>
HRESULT Answer(VARIANT_BOOL* out, Bool value) {
  return Answer(out, ToVariantBool(value));
}

/// Hands out a counted reference to `object` as the interface wanted. A null object gives null
/// with S_OK; one that lacks the interface, null with E_NOINTERFACE.
template <class Interface, class Object>
requires requires(Object* object) { object->AddRef(); }
HRESULT Answer(Interface** out, Object* object) {
  if (!out) return E_POINTER;
  *out = ComPtr<Interface>(object).Detach();
  return object && !*out ? E_NOINTERFACE : S_OK;
}

template <class Interface, class Object>
HRESULT Answer(Interface** out, const ComPtr<Object>& object) {
  return Answer(out, object.Get());
}

/// The first step of an operation with out arguments: `RETURN_IF_FAILED(ClearOut(a, b))` zeroes
/// each one that is not null, and gives E_POINTER when any is null.
template <class... T>
HRESULT ClearOut(T*... outs) {
  ((outs ? void(*outs = T{}) : void()), ...);
  return (... && outs) ? S_OK : E_POINTER;
}

/// The body of an operation that has no answer to give: clears the outs as `ClearOut` does, and
/// answers E_NOTIMPL, or E_POINTER when an out is null.
template <class... T>
HRESULT NotImplemented(T*... outs) {
  const HRESULT cleared = ClearOut(outs...);
  return FAILED(cleared) ? cleared : E_NOTIMPL;
}

}  // namespace morvath
