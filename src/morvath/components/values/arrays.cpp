/*
 * Builds the list classes for objects, texts, numbers and variants from one template, `ArrayOf`,
 * and registers them under their class ids. The elements sit in an `ArrayState`, which the
 * template reaches through its `ValueObject` base, and the state's member table describes them for
 * copying, comparing and storing. A concrete class adds only its class id and type name.
 */
#include <utility>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"

namespace morvath {
namespace {

template <class Element>
struct ArrayState {
  std::vector<Element> elements;

  // The name is that of the XML element for one entry, so a list of three numbers has three
  // `Element` elements. Changing it would make lists that are already stored unreadable.
  static constexpr auto Members() { return std::tuple{Member{u"Element", &ArrayState::elements}}; }
};

/// A list that keeps `Element`s, takes them as `In` and hands them out through `Out*`.
template <class Class, class Interface, class Element, class In = Element, class Out = Element>
class ArrayOf : public ValueObject<Class, ArrayState<Element>, Interface> {
 public:
  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, Elements()); }

  HRESULT get_Element(int32_t index, Out* element) override {
    return AnswerAt(element, Elements(), index);
  }

  HRESULT Add(In element) override {
    // Builds the kept `Element` from the `In` argument: a `TextView` is copied into a `String`,
    // and an object pointer becomes a smart pointer with its own reference.
    Elements().emplace_back(element);
    return S_OK;
  }

  HRESULT Insert(int32_t index, In element) override {
    // An index equal to the count is allowed and appends: with 3 elements, 0 to 3 are valid here
    // but only 0 to 2 in `Remove`. `std::cmp_greater` compares the signed index with the unsigned
    // size by value.
    if (index < 0 || std::cmp_greater(index, Elements().size())) return E_INVALIDARG;
    Elements().emplace(Elements().begin() + index, element);
    return S_OK;
  }

  HRESULT Remove(int32_t index) override {
    if (!HasIndex(Elements(), index)) return E_INVALIDARG;
    Elements().erase(Elements().begin() + index);
    return S_OK;
  }

  HRESULT RemoveAll() override {
    Elements().clear();
    return S_OK;
  }

 private:
  // `state_` belongs to a base that depends on the template parameters, so it is found only
  // through `this->`.
  std::vector<Element>& Elements() { return this->state_.elements; }
};

// Null is accepted as an element, since `Add` and `Insert` don't test for it.
class ObjectArray final : public ArrayOf<ObjectArray, IArray, IUnknownPtr, IUnknown*, IUnknown*> {
 public:
  static constexpr GUID kClassId = kArrayClass;
  static constexpr TextView kTypeName = u"Array";
};

class TextArray final : public ArrayOf<TextArray, IStringArray, String, TextView, BSTR> {
 public:
  static constexpr GUID kClassId = kStringArrayClass;
  static constexpr TextView kTypeName = u"ArrayOfString";
};

class LongArray final : public ArrayOf<LongArray, ILongArray, int32_t> {
 public:
  static constexpr GUID kClassId = kLongArrayClass;
  static constexpr TextView kTypeName = u"ArrayOfInt";
};

// The type name `ArrayOfLong` belongs to this 64-bit list; the 32-bit `LongArray` is `ArrayOfInt`.
class LongLongArray final : public ArrayOf<LongLongArray, ILongLongArray, int64_t> {
 public:
  static constexpr GUID kClassId = kLongLongArrayClass;
  static constexpr TextView kTypeName = u"ArrayOfLong";
};

class DoubleArray final : public ArrayOf<DoubleArray, IDoubleArray, double> {
 public:
  static constexpr GUID kClassId = kDoubleArrayClass;
  static constexpr TextView kTypeName = u"ArrayOfDouble";
};

class VariantArray final
    : public ArrayOf<VariantArray, IVariantArray, Variant, const VARIANT&, VARIANT> {
 public:
  static constexpr GUID kClassId = kVariantArrayClass;
  static constexpr TextView kTypeName = u"ArrayOfValue";
};

const ValueClassRegistration<ObjectArray> kObjectArray;
const ValueClassRegistration<TextArray> kTextArray;
const ValueClassRegistration<LongArray> kLongArray;
const ValueClassRegistration<LongLongArray> kLongLongArray;
const ValueClassRegistration<DoubleArray> kDoubleArray;
const ValueClassRegistration<VariantArray> kVariantArray;
// A second class id for the same class: the object made is a plain `TextArray`, whose `kClassId`
// is still `kStringArrayClass`.
const auto kNameArray = RegisterClass<TextArray>(kNameArrayClass);

}  // namespace
}  // namespace morvath
