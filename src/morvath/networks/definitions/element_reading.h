#pragma once

// Reading the properties of a network's data element into a definition. A missing view or a
// failing read leaves the default, as the definitions report nothing.

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/variant.h"

namespace morvath::NetworkElementReading {

template <class Pointer, class Interface>
Variant VariantOf(const Pointer& object, HRESULT (Interface::*getter)(VARIANT*)) {
  Variant value;
  if (object && FAILED(((*object).*getter)(&value))) value = Variant();
  return value;
}

/// A flag in the 16-bit form of the definitions.
template <class Pointer, class Interface>
VARIANT_BOOL BoolOf(const Pointer& object, HRESULT (Interface::*getter)(VARIANT_BOOL*),
                    VARIANT_BOOL fallback = VARIANT_FALSE) {
  VARIANT_BOOL flag = fallback;
  if (!object || FAILED(((*object).*getter)(&flag))) return fallback;
  return ToVariantBool(flag != VARIANT_FALSE);
}

/// The element at each position, whatever views it offers.
template <class Visit>
void ForEachPart(IArray* list, Visit visit) {
  const int32_t count = CountOf(list);
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr element;
    if (SUCCEEDED(list->get_Element(index, &element)) && element) visit(element);
  }
}

inline std::vector<String> TextsOf(IStringArray* texts) {
  std::vector<String> all;
  const int32_t count = CountOf(texts);
  for (int32_t index = 0; index < count; ++index) {
    BString text;
    all.emplace_back(SUCCEEDED(texts->get_Element(index, &text)) ? String(text) : String());
  }
  return all;
}

}  // namespace morvath::NetworkElementReading
