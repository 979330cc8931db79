#pragma once

// What the wrappers of the data-access objects share. A wrapper is a value that holds one
// reference. Without an object its operations answer E_UNEXPECTED, or their type's empty value. A
// wrapper passed as an out argument changes only on success, and an option of -1 is left out.

#include <cstdint>
#include <string_view>
#include <utility>

#include "morvath/core/values/getters.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// An argument of a data-access object. By default, and from null text, it is one left out.
class DaoVariant : public Variant {
 public:
  using Variant::Variant;

  DaoVariant() {
    vt = VT_ERROR;
    scode = DISP_E_PARAMNOTFOUND;
  }
  DaoVariant(const VARIANT& value) : Variant(value) {}
  DaoVariant(const Variant& value) : Variant(value) {}
  DaoVariant(TextView text) : Variant(text.IsNull() ? Variant(DaoVariant()) : Variant(text)) {}
  DaoVariant(const char16_t* text) : DaoVariant(TextView(text)) {}
  DaoVariant(const char* utf8) : DaoVariant(utf8 ? TextView(FromUtf8(utf8)) : TextView()) {}
  DaoVariant(CY amount) {
    vt = VT_CY;
    cyVal = amount;
  }

  // A number that stands for a value of another type of its size, such as a date.
  DaoVariant(int16_t value, VARTYPE type) : Variant(value) { Relabel(type, VT_BOOL); }
  DaoVariant(int32_t value, VARTYPE type) : Variant(value) { Relabel(type, VT_ERROR); }
  DaoVariant(double value, VARTYPE type) : Variant(value) { Relabel(type, VT_DATE); }

  static DaoVariant Option(int32_t option) {
    return option == -1 ? DaoVariant() : DaoVariant(option);
  }

 private:
  void Relabel(VARTYPE type, VARTYPE sameLayout) {
    if (type == sameLayout) vt = type;
    ChangeType(type);
  }
};

/// The place of a record in a record set, as an array of bytes.
class DaoBookmark : public DaoVariant {
 public:
  DaoBookmark() = default;
  operator const SAFEARRAY*() const { return ArrayOf(*this); }

 private:
  friend class DaoRecordset;
  explicit DaoBookmark(SafeArrayPtr bytes) : DaoVariant(std::move(bytes)) {}
};

template <class Interface>
class DaoObject {
 public:
  DaoObject() = default;
  explicit DaoObject(Interface* object) : object_(object) {}

  Interface* Get() const { return object_; }

 protected:
  template <class... Parameters, class... Arguments>
  HRESULT Call(HRESULT (Interface::*operation)(Parameters...), Arguments&&... arguments) const {
    return object_ ? (object_->*operation)(std::forward<Arguments>(arguments)...) : E_UNEXPECTED;
  }

  /// Calls an operation whose last argument hands out the object for `wrapper`.
  template <class Result, class Operation, class... Arguments>
  HRESULT Fetch(DaoObject<Result>& wrapper, Operation operation, Arguments&&... arguments) const {
    ComPtr<Result> result;
    const HRESULT answer = Call(operation, std::forward<Arguments>(arguments)..., &result);
    if (SUCCEEDED(answer)) wrapper.object_ = result;
    return answer;
  }

  /// Gets a collection and calls `use` with its wrapper.
  template <class Collection, class Use>
  HRESULT With(HRESULT (Interface::*getter)(Collection**), Use use) const {
    DaoObject<Collection> collection;
    RETURN_IF_FAILED(Fetch(collection, getter));
    return collection.object_ ? use(*collection.object_) : E_UNEXPECTED;
  }

  template <class Collection, class Item>
  HRESULT FetchItem(HRESULT (Interface::*getter)(Collection**), const DaoVariant& item,
                    DaoObject<Item>& wrapper) const {
    return With(getter, [&](Collection& items) {
      return DaoObject<Collection>(&items).Fetch(wrapper, &Collection::get_Item, item);
    });
  }

  HRESULT ReadName(String& name) const {
    BString text;
    const HRESULT answer = Call(&Interface::get_Name, &text);
    if (SUCCEEDED(answer)) name = text;
    return answer;
  }

  ComPtr<Interface> object_;

 private:
  template <class>
  friend class DaoObject;
};

}  // namespace morvath
