#pragma once

// Reading a property in an expression, where a missing answer needs no handling of its own. A null
// object or a failing getter gives the empty text, null, false or `fallback`.
//
//     if (FlagOf(field, &IField::get_Editable)) names.push_back(NameOf(field));

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

template <class Pointer, class Interface>
String TextOf(const Pointer& object, HRESULT (Interface::*getter)(BSTR*)) {
  BString text;
  return object && SUCCEEDED(((*object).*getter)(&text)) ? String(text) : String();
}

template <class Pointer, class Interface>
bool FlagOf(const Pointer& object, HRESULT (Interface::*getter)(VARIANT_BOOL*)) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  return object && SUCCEEDED(((*object).*getter)(&flag)) && flag;
}

template <class Pointer, class Interface, PlainValue T>
T ValueOf(const Pointer& object, HRESULT (Interface::*getter)(T*),
          std::type_identity_t<T> fallback = {}) {
  T value = fallback;
  return object && SUCCEEDED(((*object).*getter)(&value)) ? value : fallback;
}

template <class Pointer, class Interface, class Result>
ComPtr<Result> ObjectOf(const Pointer& object, HRESULT (Interface::*getter)(Result**)) {
  ComPtr<Result> result;
  return object && SUCCEEDED(((*object).*getter)(&result)) ? result : nullptr;
}

/// The name of anything with a get_Name: a field, a domain, a dataset.
template <class Pointer>
requires requires(const Pointer& object, BSTR* name) { object->get_Name(name); }
String NameOf(const Pointer& object) {
  BString name;
  return object && SUCCEEDED(object->get_Name(&name)) ? String(name) : String();
}

}  // namespace morvath
