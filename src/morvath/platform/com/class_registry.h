#pragma once

// Making objects by class id. A class registers itself in its own source file:
//
//     const auto kRegistered = RegisterClass<Fields>(kFieldsClass);
//
// A host registers its classes in the same way. The latest registration of an id holds, so a host
// can also replace one of ours. Everything here may be called from any thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "morvath/platform/com/implements.h"

namespace morvath {

/// Every kind of server. All classes here live in the process, so the context has no effect.
inline constexpr uint32_t CLSCTX_ALL = 23;
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 1;

struct IClassFactory : IUnknown {
  static constexpr GUID kId = "{00000001-0000-0000-C000-000000000046}"_guid;

  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
};
using IClassFactoryPtr = ComPtr<IClassFactory>;

/// Makes an object, aggregated in `outer` when that is not null, and hands out its `iid`.
using ClassCreator = std::function<HRESULT(IUnknown* outer, const GUID& iid, void** object)>;

struct ClassOptions {
  TextView progId = {};
  std::vector<GUID> categories = {};
};

/// Keeps a class registered for as long as it lives.
class [[nodiscard]] ClassRegistration {
 public:
  /// An empty `create` makes the class unavailable meanwhile.
  ClassRegistration(const GUID& classId, ClassCreator create, const ClassOptions& options = {});
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;
  ~ClassRegistration();

 private:
  GUID classId_;
};

/// Registers a default-constructible class. It can be aggregated when it says
/// `static constexpr bool kAggregatable = true` and is constructible from the outer object.
template <class Class>
ClassRegistration RegisterClass(const GUID& classId, const ClassOptions& options = {}) {
  const auto create = [](IUnknown* outer, const GUID& iid, void** object) {
    Class* made = nullptr;
    if (!outer) {
      made = new Class;
    } else if constexpr (requires { requires Class::kAggregatable; }) {
      made = new Class(outer);
    }
    if (!made) return CLASS_E_NOAGGREGATION;
    return IUnknownPtr::Adopt(made->InnerUnknown())->QueryInterface(iid, object);
  };
  return ClassRegistration(classId, create, options);
}

/// REGDB_E_CLASSNOTREG for an unknown class. With an `outer`, only IUnknown can be asked for.
HRESULT PumCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context, const GUID& iid,
                          void** object);
HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context, const GUID& iid,
                         void** object);
HRESULT CoGetClassObject(const GUID& classId, IClassFactory** factory);

/// Makes an object by class id, and tells why when it can't.
template <class Interface>
HRESULT CreateObject(const GUID& classId, Interface** object) {
  return PumCreateInstance(classId, nullptr, CLSCTX_ALL, Interface::kId,
                           reinterpret_cast<void**>(object));
}

/// Makes an object by class id; null when the class or the interface is not available.
template <class Interface>
ComPtr<Interface> CreateObject(const GUID& classId) {
  ComPtr<Interface> object;
  CreateObject(classId, &object);
  return object;
}

/// REGDB_E_CLASSNOTREG for a class that is unknown or has no ProgID.
HRESULT ProgIDFromCLSID(const GUID& classId, BSTR* progId);

/// CO_E_CLASSSTRING for an unknown ProgID. Case does not matter.
HRESULT CLSIDFromProgID(TextView progId, GUID* classId);

/// Walks the classes of a component category, in the order of their registration.
class CategoryMgr {
 public:
  explicit CategoryMgr(const GUID& category);

  /// Makes the next class that can be made as `Interface`; null when none is left.
  template <class Interface>
  ComPtr<Interface> CreateNext(GUID* classId = nullptr) {
    while (next_ < classIds_.size()) {
      const GUID& id = classIds_[next_++];
      if (auto object = CreateObject<Interface>(id)) {
        if (classId) *classId = id;
        return object;
      }
    }
    return nullptr;
  }

  const std::vector<GUID>& ClassIds() const { return classIds_; }

 private:
  std::vector<GUID> classIds_;
  size_t next_ = 0;
};

}  // namespace morvath
