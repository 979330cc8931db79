/*
 * Copies the typed value arrays into vectors through one shared template, and each overload picks
 * the type that receives an element from the array.
 */
#include "morvath/core/values/lists.h"

#include <utility>

namespace morvath {
namespace {

// `Receiver` is what get_Element writes to and `Item` what the vector keeps; they differ for
// texts, where a BString takes the BSTR and a String is made from it.
template <class Receiver, class Array, class Item>
HRESULT ReadElements(Array* array, std::vector<Item>& items) {
  int32_t count = 0;
  // A null array leaves the count at 0, so the loop is skipped and the answer is S_OK.
  if (array) RETURN_IF_FAILED(array->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    Receiver element{};
    // A failure here ends the reading, but the elements already appended stay in `items`.
    RETURN_IF_FAILED(array->get_Element(i, &element));
    items.emplace_back(std::move(element));
  }
  return S_OK;
}

}  // namespace

HRESULT ReadAll(IStringArray* array, std::vector<String>& items) {
  return ReadElements<BString>(array, items);
}

HRESULT ReadAll(ILongArray* array, std::vector<int32_t>& items) {
  return ReadElements<int32_t>(array, items);
}

HRESULT ReadAll(ILongLongArray* array, std::vector<int64_t>& items) {
  return ReadElements<int64_t>(array, items);
}

HRESULT ReadAll(IDoubleArray* array, std::vector<double>& items) {
  return ReadElements<double>(array, items);
}

HRESULT ReadAll(IVariantArray* array, std::vector<Variant>& items) {
  return ReadElements<Variant>(array, items);
}

}  // namespace morvath
