#pragma once

#include <cstdint>
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// The whole of a `List` interface that counts, hands out by position and appends objects of the
/// `Item` interface. A null item is refused with E_POINTER.
template <class List, class Item>
class ObjectList final : public Implements<List> {
 public:
  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, items_); }
  HRESULT get_Element(int32_t index, Item** item) override { return AnswerAt(item, items_, index); }
  HRESULT Add(Item* item) override {
    if (!item) return E_POINTER;
    items_.emplace_back(item);
    return S_OK;
  }

 private:
  std::vector<ComPtr<Item>> items_;
};

}  // namespace morvath
