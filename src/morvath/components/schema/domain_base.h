/*
 * Supplies the state and the interface methods that domain classes have in common. A concrete
 * class passes itself, its state and its own interface as template arguments, and implements
 * Holds; MemberOf turns a value into a key and leaves the decision to Holds. Properties read and
 * write the shared part of the state through Common, while workspace and schema lock calls go to a
 * DomainBinding, which is not part of that state.
 */
#pragma once

#include "morvath/components/schema/domain_binding.h"
#include "morvath/components/schema/value_key.h"
#include "morvath/components/values/value_object.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/schema_lock.h"

namespace morvath {

/// The id and the owner say where a domain is stored, not what it is, so equality leaves them out.
struct DomainState {
  int32_t id = 0;
  String name;
  String description;
  String owner;
  qeltFieldType fieldType = qeltFieldTypeUnknown;
  qeltMergePolicyType mergePolicy = qeltMPTDefaultValue;
  qeltSplitPolicyType splitPolicy = qeltSPTDefaultValue;

  // A derived state puts its own members after these with tuple_cat, as CodedValueDomainState
  // does.
  static constexpr auto Members() {
    using S = DomainState;
    return std::tuple{
        Member{u"DomainID", &S::id, kUncompared}, Member{u"DomainName", &S::name, kCaseless},
        Member{u"Description", &S::description},  Member{u"Owner", &S::owner, kUncompared},
        Member{u"FieldType", &S::fieldType},      Member{u"MergePolicy", &S::mergePolicy},
        Member{u"SplitPolicy", &S::splitPolicy}};
  }
};

/// What both kinds of domain share. `State` derives from DomainState; `Class` gives `kType`.
template <class Class, class State, class Interface>
class DomainBase : public ValueObject<Class, State, IDomain, Interface, IDomainBinding, ISchemaLock,
                                      ISchemaLockInfo> {
 public:
  HRESULT get_Type(qeltDomainType* type) override { return Answer(type, Class::kType); }
  HRESULT get_DomainID(int32_t* id) override { return Answer(id, Common().id); }
  HRESULT put_DomainID(int32_t id) override { return Keep(Common().id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, Common().name); }
  HRESULT put_Name(TextView name) override { return Keep(Common().name, name); }
  HRESULT get_Description(BSTR* text) override { return Answer(text, Common().description); }
  HRESULT put_Description(TextView text) override { return Keep(Common().description, text); }
  HRESULT get_Owner(BSTR* owner) override { return Answer(owner, Common().owner); }
  HRESULT put_Owner(TextView owner) override { return Keep(Common().owner, owner); }
  HRESULT get_FieldType(qeltFieldType* type) override { return Answer(type, Common().fieldType); }
  HRESULT put_FieldType(qeltFieldType type) override { return Keep(Common().fieldType, type); }

  HRESULT get_MergePolicy(qeltMergePolicyType* policy) override {
    return Answer(policy, Common().mergePolicy);
  }
  HRESULT put_MergePolicy(qeltMergePolicyType policy) override {
    return Keep(Common().mergePolicy, policy);
  }
  HRESULT get_SplitPolicy(qeltSplitPolicyType* policy) override {
    return Answer(policy, Common().splitPolicy);
  }
  HRESULT put_SplitPolicy(qeltSplitPolicyType policy) override {
    return Keep(Common().splitPolicy, policy);
  }

  // Null and empty values count as members whatever the domain holds. A value that cannot be
  // turned into a key of the field type is answered with false, not with an error, and Holds is
  // not asked.
  HRESULT MemberOf(const VARIANT& value, VARIANT_BOOL* member) override {
    if (IsNullOrEmpty(value)) return Answer(member, true);
    const std::optional<ValueKey> key = KeyOf(value, Common().fieldType);
    return Answer(member, key && Holds(*key));
  }

  HRESULT get_Workspace(IWorkspace** workspace) override {
    return Answer(workspace, binding_.Workspace());
  }

  // Binding to a different workspace gives up a lock held in the former one; binding to the same
  // one again changes nothing.
  HRESULT putref_Workspace(IWorkspace* workspace) override {
    binding_.Bind(workspace);
    return S_OK;
  }

  // The target keeps its own id, since that says where it is stored. With id 3 here and 7 in the
  // target, the target ends with this domain's content and id 7.
  HRESULT CopyTo(IDomain* target) override {
    if (!target) return E_POINTER;
    const IClonePtr copy(target);
    if (!copy) return E_NOINTERFACE;
    int32_t id = 0;
    // Has to be read before Assign, because the id is among the state's members and may be
    // overwritten there.
    RETURN_IF_FAILED(target->get_DomainID(&id));
    RETURN_IF_FAILED(copy->Assign(this));
    return target->put_DomainID(id);
  }

  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override {
    // The name counts only when a lock is taken. The binding remembers what it locked, so a rename
    // in between does not keep the lock from being released.
    return binding_.ChangeLock(Common().name, lock);
  }
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) override {
    return binding_.GetLocks(Common().name, locks);
  }
  HRESULT get_SchemaLockType(qeltSchemaLock* lock) override {
    return Answer(lock, binding_.Lock());
  }
  HRESULT get_UserName(BSTR* user) override { return Answer(user, binding_.User()); }
  HRESULT get_TableName(BSTR* name) override { return Answer(name, Common().name); }

 private:
  virtual bool Holds(const ValueKey& key) const = 0;

  // `this->` is needed because `state_` lives in a base class that depends on the template
  // arguments. The result is the DomainState part of the derived state, so writes through it
  // change the object.
  DomainState& Common() { return this->state_; }

  DomainBinding binding_;
};

}  // namespace morvath
