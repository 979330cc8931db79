#pragma once

#include <atomic>
#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Tells an object's class. Every object answers it; one without a class id gives E_NOTIMPL.
struct IClassID : IUnknown {
  static constexpr GUID kId = "{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}"_guid;

  virtual HRESULT GetCLSID(GUID* classId) = 0;
  virtual HRESULT GetProgID(BSTR* progId) = 0;
};
using IClassIDPtr = ComPtr<IClassID>;

struct ISupportErrorInfo : IUnknown {
  static constexpr GUID kId = "{DF0B3D60-548F-101B-8E65-08002B2BD119}"_guid;

  /// S_OK when failures of the interface leave error information on the thread.
  virtual HRESULT InterfaceSupportsErrorInfo(const GUID& iid) = 0;
};
using ISupportErrorInfoPtr = ComPtr<ISupportErrorInfo>;

namespace qelt {

/// The operations that act on an object itself, even while it is aggregated in another.
class IQELTInternalUnknown {
 public:
  virtual HRESULT InternalQueryInterface(const GUID& iid, void** object) = 0;
  virtual uint32_t InternalAddRef() = 0;
  virtual uint32_t InternalRelease() = 0;
  virtual const char16_t* GetClassNameW() const = 0;
  virtual HRESULT GetCLSID(GUID* classId) = 0;

 protected:
  virtual ~IQELTInternalUnknown() = default;

  /// Called once when the count reaches zero, while the whole object is still alive. References
  /// may be taken and dropped here, but none may be kept.
  virtual void FinalRelease() = 0;
};

class UnknownErrorBase {
 protected:
  ~UnknownErrorBase() = default;

  /// Whether the object answers ISupportErrorInfo.
  virtual bool SupportsErrorInfo() const { return false; }
};

/// The base of every object: its count, its identity and aggregation. Classes derive from it
/// through `Implements`. A new object is held once, by its creator.
class Unknown : public IQELTInternalUnknown, public UnknownErrorBase {
 public:
  /// `outer`, when given, is the object that this one is aggregated in. It is not counted.
  explicit Unknown(IUnknown* outer = nullptr) : outer_(outer) {}
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

  /// The object's identity, which is the outer object when aggregated. Not counted.
  IUnknown* AsUnknown() { return outer_ ? outer_ : &inner_; }

  /// The pointer through which an outer object holds and asks this one. Not counted.
  IUnknown* InnerUnknown() { return &inner_; }

  /// The object behind one of its interfaces; null for null, or for one with another base.
  static Unknown* Behind(IUnknown* object);

  /// Whether exactly `references` hold the object, told without taking one more. Only the thread
  /// that holds them can rely on the answer. An aggregated object is held through its outer one,
  /// and never answers true.
  bool IsHeldExactly(uint32_t references) const {
    return !outer_ && ReferenceCount() == references;
  }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  uint32_t InternalAddRef() override;
  uint32_t InternalRelease() override;
  const char16_t* GetClassNameW() const override;
  HRESULT GetCLSID(GUID* classId) override;

 protected:
  ~Unknown() override;
  void FinalRelease() override {}

  /// For an `InternalQueryInterface` that withholds an interface from some of its objects.
  static HRESULT NoInterface(void** object);

  IUnknown* OuterUnknown() const { return outer_; }
  uint32_t ReferenceCount() const { return count_.load(std::memory_order_relaxed); }

 private:
  struct Inner final : IUnknown {
    explicit Inner(Unknown& object) : owner(object) {}
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    Unknown& owner;
  };

  /// Ends the object once its last reference is let go of. Answers the count, which is then none.
  [[gnu::noinline, gnu::cold]] uint32_t Die();

  IUnknown* const outer_;
  Inner inner_{*this};
  std::atomic<uint32_t> count_ = 1;
};

}  // namespace qelt
}  // namespace morvath
