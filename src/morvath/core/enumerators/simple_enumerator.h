#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "morvath/platform/com/implements.h"

namespace morvath {

/// An enumerator over a list of objects that it holds:
///
///     return Answer(domains, MakeObject<SimpleEnumerator2<IEnumDomain,
///     IDomain>>(std::move(list)));
template <class Enum, class Item>
class SimpleEnumerator2 : public Implements<Enum> {
 public:
  explicit SimpleEnumerator2(std::vector<ComPtr<Item>> items) : items_(std::move(items)) {}

  /// S_FALSE and null at the end.
  HRESULT Next(Item** item) override {
    RETURN_IF_FAILED(ClearOut(item));
    return position_ < items_.size() ? Answer(item, items_[position_++]) : S_FALSE;
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

  const char16_t* GetClassNameW() const override { return u"ENUM_TYPE_STORAGE"; }

 private:
  const std::vector<ComPtr<Item>> items_;
  size_t position_ = 0;
};

/// An enumerator with nothing in it.
template <class Enum, class Item>
class EmptyEnum final : public SimpleEnumerator2<Enum, Item> {
 public:
  EmptyEnum() : SimpleEnumerator2<Enum, Item>(std::vector<ComPtr<Item>>()) {}

  const char16_t* GetClassNameW() const override { return u"ENUM_INTERFACE"; }
};

}  // namespace morvath
