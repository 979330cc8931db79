#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/object_base.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {
namespace detail {

/// `table` as the interface `iid`, when that is its own or one that it extends; else null.
template <class Interface>
void* TableFor(Interface* table, const GUID& iid) {
  if (iid == Interface::kId) return table;
  if constexpr (requires { Interface::kAlsoId; }) {
    if (iid == Interface::kAlsoId) return table;
  }
  if constexpr (requires { typename Interface::BaseInterface; }) {
    return TableFor<typename Interface::BaseInterface>(table, iid);
  } else {
    return nullptr;
  }
}

}  // namespace detail

/// The base of a class that implements the listed interfaces:
///
///     class QueryFilter final : public Implements<IQueryFilter, IClone> { ... };
///
/// To derive from such a class and add interfaces, name it first: `Implements<QueryFilter,
/// ISpatialFilter>`. Its constructors are inherited. A class whose interfaces depend on its state
/// overrides `InternalQueryInterface`.
template <class First, class... Rest>
class Implements : public Implements<qelt::Unknown, First, Rest...> {
 public:
  using Implements<qelt::Unknown, First, Rest...>::Implements;
};

template <class Base, class... Interfaces>
requires std::is_base_of_v<qelt::Unknown, Base>
class Implements<Base, Interfaces...> : public Base, public Interfaces... {
 public:
  using Base::Base;

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    IUnknown* outer = this->OuterUnknown();
    return outer ? outer->QueryInterface(iid, object) : this->InternalQueryInterface(iid, object);
  }

  uint32_t AddRef() override {
    IUnknown* outer = this->OuterUnknown();
    return outer ? outer->AddRef() : this->InternalAddRef();
  }

  uint32_t Release() override {
    IUnknown* outer = this->OuterUnknown();
    return outer ? outer->Release() : this->InternalRelease();
  }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (!((*object = detail::TableFor<Interfaces>(this, iid)) || ...)) {
      return Base::InternalQueryInterface(iid, object);
    }
    // What AddRef does, written out: AddRef is virtual, and the call would ask which it is first.
    if (IUnknown* outer = this->OuterUnknown()) {
      outer->AddRef();
    } else {
      this->InternalAddRef();
    }
    return S_OK;
  }
};

/// Makes an object and adopts its first reference.
template <class Class, class... Arguments>
ComPtr<Class> MakeObject(Arguments&&... arguments) {
  return ComPtr<Class>::Adopt(new Class(std::forward<Arguments>(arguments)...));
}

/// The `Class` behind an interface; null for null or for another class. Not counted.
template <class Class>
Class* ImplementationOf(IUnknown* object) {
  if constexpr (std::is_final_v<Class>) {
    // Nothing derives from a final class, so an object is one exactly when it is of that type,
    // which is told without a search of its bases.
    const auto exactly = [](auto* candidate) -> Class* {
      if (!candidate || typeid(*candidate) != typeid(Class)) return nullptr;
      return static_cast<Class*>(dynamic_cast<void*>(candidate));
    };
    if (Class* direct = exactly(object)) return direct;
    return exactly(qelt::Unknown::Behind(object));
  } else {
    if (auto* direct = dynamic_cast<Class*>(object)) return direct;
    return dynamic_cast<Class*>(qelt::Unknown::Behind(object));
  }
}

}  // namespace morvath
