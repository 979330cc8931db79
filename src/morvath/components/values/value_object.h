#pragma once

#include <utility>

#include "morvath/components/values/accessors.h"
#include "morvath/components/values/members.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"

namespace morvath {

/// The base of a class whose whole content is a `State` with a table of members (members.h). It
/// supplies cloning, equality, the stream form and the XML form. `Class` gives `kClassId` and
/// `kTypeName`, or hides the functions that use them.
///
/// Assigning and loading replace the state as a whole, or fail and change nothing.
template <class Class, class State, class... Interfaces>
class ValueObject : public Implements<Interfaces..., IClone, IPersistStream, IXMLSerialize> {
 public:
  HRESULT Clone(IClone** clone) override {
    RETURN_IF_FAILED(ClearOut(clone));
    const ComPtr<Class> copy = Self().NewEmpty();
    RETURN_IF_FAILED(copy->CopyFrom(state_));
    return Answer(clone, copy);
  }

  HRESULT Assign(IClone* source) override {
    if (!source) return E_POINTER;
    const ValueObject* other = OfSameClass(source);
    return other ? CopyFrom(other->state_) : E_INVALIDARG;
  }

  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    RETURN_IF_FAILED(ClearOut(equal));
    if (!other) return E_POINTER;
    const ValueObject* same = OfSameClass(other);
    return Answer(equal, same && HasState(same->state_));
  }

  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override {
    RETURN_IF_FAILED(ClearOut(identical));
    return other ? Answer(identical, IsSameObject(this, other)) : E_POINTER;
  }

  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, Self().ClassId()); }
  HRESULT GetClassID(GUID* classId) override { return GetCLSID(classId); }

  /// Changes are not tracked, so the object always counts as changed.
  HRESULT IsDirty() override { return S_OK; }
  /// No estimate is given: the size is 0 and the answer E_NOTIMPL.
  HRESULT GetSizeMax(uint64_t* size) override {
    RETURN_IF_FAILED(ClearOut(size));
    return E_NOTIMPL;
  }
  HRESULT Save(IStream* stream, bool) override { return SaveMembers(state_, stream); }

  /// A state that the setters could not have made is refused where the object's bytes end.
  HRESULT Load(IStream* stream) override {
    State loaded;
    RETURN_IF_FAILED(LoadMembers(loaded, stream));
    const HRESULT taken = TakeState(std::move(loaded));
    if (SUCCEEDED(taken)) return taken;
    StreamReader damage(stream);
    damage.Fail(taken, u"the values read do not fit together");
    return damage.Result();
  }

  HRESULT Serialize(IXMLSerializeData* data) override {
    return SerializeMembers(state_, data, Self().TypeName());
  }

  HRESULT Deserialize(IXMLSerializeData* data) override {
    State loaded;
    RETURN_IF_FAILED(DeserializeMembers(loaded, data));
    return TakeState(std::move(loaded));
  }

  GUID ClassId() const { return Class::kClassId; }
  TextView TypeName() const { return Class::kTypeName; }
  ComPtr<Class> NewEmpty() const { return MakeObject<Class>(); }

 protected:
  /// The place to refuse a loaded state that the setters could not have made, and to rebuild what
  /// is derived from it.
  virtual HRESULT TakeState(State state) {
    state_ = std::move(state);
    return S_OK;
  }

  virtual bool HasState(const State& other) const { return SameMembers(state_, other); }

  State state_;

 private:
  const Class& Self() const { return static_cast<const Class&>(*this); }

  const ValueObject* OfSameClass(IClone* object) const {
    const Class* other = ImplementationOf<Class>(object);
    return other && other->ClassId() == Self().ClassId() ? other : nullptr;
  }

  HRESULT CopyFrom(State state) {
    RETURN_IF_FAILED(UnshareMembers(state));
    return TakeState(std::move(state));
  }
};

/// Keeps a class known by its class id and by its XML type name.
template <class Class>
struct ValueClassRegistration {
  ClassRegistration byClassId = RegisterClass<Class>(Class::kClassId);
  bool byTypeName = RegisterTypeName(Class::kTypeName, Class::kClassId);
};

}  // namespace morvath
