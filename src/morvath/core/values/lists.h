/*
 * Converts both ways between collection objects and vectors or other ranges. The makers all go
 * through MakeCollection, which creates the object by its class id and adds the items one by one.
 * The readers append to the caller's vector: value arrays are read by index, while object arrays
 * and sets go through the loops of for_each.h, which filter by interface.
 */
#pragma once

// Between the collection objects and ordinary containers. The makers give null when the class is
// not available; the readers take a null collection as empty and append to `items`.

#include <cstdint>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The count of anything with a get_Count; 0 for null.
template <class Pointer>
int32_t CountOf(const Pointer& collection) {
  int32_t count = 0;
  // A failing get_Count also gives 0, so a caller can't tell it from an empty collection. The
  // ReadAll functions for arrays return that failure instead.
  return collection && SUCCEEDED(collection->get_Count(&count)) ? count : 0;
}

namespace detail {

// All or nothing: one refused item drops the whole collection, so a caller never gets a partly
// filled one. Null therefore means either that the object could not be created or that an Add
// failed.
template <class Collection, class Range>
ComPtr<Collection> MakeCollection(const GUID& classId, const Range& items) {
  auto collection = CreateObject<Collection>(classId);
  if (!collection) return nullptr;
  for (const auto& item : items) {
    if (FAILED(collection->Add(item))) return nullptr;
  }
  return collection;
}

}  // namespace detail

// The default type of `Range` is needed for a call without arguments, because a template parameter
// can't be deduced from a default argument. MakeArray() thus gives an empty array.
template <class Range = std::vector<IUnknown*>>
IArrayPtr MakeArray(const Range& objects = {}) {
  return detail::MakeCollection<IArray>(kArrayClass, objects);
}

template <class Range = std::vector<IUnknown*>>
ISetPtr MakeSet(const Range& objects = {}) {
  return detail::MakeCollection<ISet>(kSetClass, objects);
}

// Any range will do whose items Add accepts, not only a vector; StringToStringArray passes its
// DelimitedList straight in, without a container between.
template <class Range = std::vector<TextView>>
IStringArrayPtr MakeStringArray(const Range& texts = {}) {
  return detail::MakeCollection<IStringArray>(kStringArrayClass, texts);
}

template <class Range = std::vector<int32_t>>
ILongArrayPtr MakeLongArray(const Range& numbers = {}) {
  return detail::MakeCollection<ILongArray>(kLongArrayClass, numbers);
}

template <class Range = std::vector<double>>
IDoubleArrayPtr MakeDoubleArray(const Range& numbers = {}) {
  return detail::MakeCollection<IDoubleArray>(kDoubleArrayClass, numbers);
}

template <class Range = std::vector<Variant>>
IVariantArrayPtr MakeVariantArray(const Range& values = {}) {
  return detail::MakeCollection<IVariantArray>(kVariantArrayClass, values);
}

// The overload follows from the array's type. `items` is not cleared first, so several arrays can
// be read into one vector, and after a failure it may hold part of the array.
HRESULT ReadAll(IStringArray* array, std::vector<String>& items);
HRESULT ReadAll(ILongArray* array, std::vector<int32_t>& items);
HRESULT ReadAll(ILongLongArray* array, std::vector<int64_t>& items);
HRESULT ReadAll(IDoubleArray* array, std::vector<double>& items);
HRESULT ReadAll(IVariantArray* array, std::vector<Variant>& items);

/// The elements that answer `Interface`.
template <class Interface>
HRESULT ReadAll(IArray* array, std::vector<ComPtr<Interface>>& items) {
  // Elements without the interface are skipped, so positions in `items` need not match those in
  // the array. Each entry is a ComPtr of its own and outlasts the pointer of the loop.
  return ForEachElement<Interface>(array, [&](Interface* item) { items.emplace_back(item); });
}

/// The members that answer `Interface`.
template <class Interface>
HRESULT ReadAll(ISet* set, std::vector<ComPtr<Interface>>& items) {
  // The loop resets the set and moves its cursor, so a caller that is itself stepping through the
  // same set with Next loses its place.
  return ForEachMember<Interface>(set, [&](Interface* item) { items.emplace_back(item); });
}

}  // namespace morvath
