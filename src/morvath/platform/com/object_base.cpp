#include "morvath/platform/com/object_base.h"

#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::qelt {
namespace {

/// An interface that lives in a small object of its own, which keeps its owner alive.
template <class Interface>
class TearOff : public Interface {
 public:
  explicit TearOff(IQELTInternalUnknown& owner) : owner_(owner) { owner_.InternalAddRef(); }

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    return owner_.InternalQueryInterface(iid, object);
  }

  uint32_t AddRef() override { return ++count_; }

  uint32_t Release() override {
    const uint32_t count = --count_;
    if (count == 0) delete this;
    return count;
  }

 protected:
  virtual ~TearOff() { owner_.InternalRelease(); }

  IQELTInternalUnknown& owner_;

 private:
  std::atomic<uint32_t> count_ = 1;
};

class ErrorInfoImpl final : public TearOff<ISupportErrorInfo> {
 public:
  using TearOff::TearOff;

  HRESULT InterfaceSupportsErrorInfo(const GUID&) override { return S_OK; }
};

class ClassIDImpl final : public TearOff<IClassID> {
 public:
  using TearOff::TearOff;

  HRESULT GetCLSID(GUID* classId) override { return owner_.GetCLSID(classId); }

  HRESULT GetProgID(BSTR* progId) override {
    RETURN_IF_FAILED(ClearOut(progId));
    GUID classId;
    return FAILED(GetCLSID(&classId)) ? E_FAIL : ProgIDFromCLSID(classId, progId);
  }
};

}  // namespace

Unknown::~Unknown() = default;

Unknown* Unknown::Behind(IUnknown* object) {
  auto* inner = dynamic_cast<Inner*>(object);
  return inner ? &inner->owner : dynamic_cast<Unknown*>(object);
}

HRESULT Unknown::InternalQueryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;

  if (iid == IUnknown::kId) {
    InternalAddRef();
    *object = InnerUnknown();
  } else if (iid == IClassID::kId) {
    *object = static_cast<IClassID*>(new ClassIDImpl(*this));
  } else if (iid == ISupportErrorInfo::kId && SupportsErrorInfo()) {
    *object = static_cast<ISupportErrorInfo*>(new ErrorInfoImpl(*this));
  } else {
    return NoInterface(object);
  }
  return S_OK;
}

HRESULT Unknown::NoInterface(void** object) {
  RETURN_IF_FAILED(ClearOut(object));
  return E_NOINTERFACE;
}

[[gnu::hot, gnu::aligned(64)]] uint32_t Unknown::InternalAddRef() {
  return count_.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The object's end is a call of its own, so that the release of any other reference, which is
// nearly every release, saves no register and makes no frame.
[[gnu::hot, gnu::aligned(64)]] uint32_t Unknown::InternalRelease() {
  const uint32_t count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count != 0) return count;
  return Die();
}

uint32_t Unknown::Die() {
  // A reference taken and dropped while the object dies must not bring the count to zero again.
  count_.store(1, std::memory_order_relaxed);
  FinalRelease();
  delete this;
  return 0;
}

const char16_t* Unknown::GetClassNameW() const { return u"Unknown"; }

HRESULT Unknown::GetCLSID(GUID* classId) { return NotImplemented(classId); }

HRESULT Unknown::Inner::QueryInterface(const GUID& iid, void** object) {
  return owner.InternalQueryInterface(iid, object);
}

uint32_t Unknown::Inner::AddRef() { return owner.InternalAddRef(); }

uint32_t Unknown::Inner::Release() { return owner.InternalRelease(); }

}  // namespace morvath::qelt
