// The definition of a replica's catalog item.

#include "morvath/components/replicas/stored_replica.h"

namespace morvath {
namespace {

// A catalog definition whose whole content is one StoredReplica, the same struct that Replica in
// replica.cpp keeps. The two therefore convert by copying the struct: InitFromReplica fills a
// definition from a replica, and Replica::Init reads a definition back through StoredReplicaOf
// below.
class GPReplica final
    : public ValueObject<GPReplica, StoredReplica, IGPReplica, IGPReplicaArchiving> {
 public:
  static constexpr GUID kClassId = kGPReplicaClass;
  static constexpr TextView kTypeName = u"GPReplica";

  HRESULT InitFromReplica(IReplica* replica) override {
    if (!replica) return E_POINTER;
    // Filled aside and moved in last, so a replica of another class, or a copy that fails, leaves
    // the definition as it was.
    StoredReplica stored;
    RETURN_IF_FAILED(StoredReplicaOf(replica, stored));
    state_ = std::move(stored);
    return S_OK;
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_ReplicaGuid(BSTR* guid) override { return Answer(guid, state_.guid); }
  HRESULT put_ReplicaGuid(TextView guid) override { return Keep(state_.guid, guid); }
  HRESULT get_ConnectionText(BSTR* text) override { return Answer(text, state_.connectionText); }
  HRESULT put_ConnectionText(TextView text) override { return Keep(state_.connectionText, text); }
  HRESULT get_Description(IReplicaDescription** description) override {
    return Answer(description, state_.description);
  }
  HRESULT putref_Description(IReplicaDescription* description) override {
    return Keep(state_.description, description);
  }
  HRESULT get_ReplicaType(qeltReplicaType* type) override { return Answer(type, state_.type); }

  /// The workspace that makes a one-way replica, archiving or not, is its parent.
  HRESULT get_Role(qeltReplicaRole* role) override {
    // A role of zero or more was set and wins over the type. Below zero the role follows from the
    // type: a one-way archive replica answers parent, and a type that is not one-way answers
    // child.
    if (state_.role >= 0) return Answer(role, static_cast<qeltReplicaRole>(state_.role));
    const bool isParent =
        state_.type == qeltReplicaTypeOneWay || state_.type == qeltReplicaTypeOneWayArchive;
    return Answer(role, isParent ? qeltReplicaRoleParent : qeltReplicaRoleChild);
  }

  HRESULT put_Role(qeltReplicaRole role) override { return Keep(state_.role, int32_t{role}); }

  HRESULT get_ItemInfo(BSTR* first, BSTR* second) override {
    RETURN_IF_FAILED(ClearOut(first, second));
    RETURN_IF_FAILED(Answer(first, state_.version));
    return Answer(second, state_.owner);
  }

  HRESULT get_Version(BSTR* version) override { return Answer(version, state_.version); }
  HRESULT put_Version(TextView version) override { return Keep(state_.version, version); }

  HRESULT get_UseArchiving(VARIANT_BOOL* value) override {
    return Answer(value, state_.useArchiving);
  }
  HRESULT put_UseArchiving(VARIANT_BOOL value) override {
    // VARIANT_TRUE is -1, and the double negation makes true of it, as of any nonzero value.
    return Keep(state_.useArchiving, !!value);
  }
  HRESULT GetTimes(VARIANT* mine, VARIANT* sibling, VARIANT* siblingMine) override {
    // Checked together before the first answer, so that a null third pointer does not leave the
    // first two filled.
    if (!mine || !sibling || !siblingMine) return E_POINTER;
    RETURN_IF_FAILED(Answer(mine, state_.myTime));
    RETURN_IF_FAILED(Answer(sibling, state_.sibTime));
    return Answer(siblingMine, state_.sibMyTime);
  }
  HRESULT PutTimes(const VARIANT& mine, const VARIANT& sibling,
                   const VARIANT& siblingMine) override {
    state_.myTime = Variant(mine);
    state_.sibTime = Variant(sibling);
    state_.sibMyTime = Variant(siblingMine);
    return S_OK;
  }

  const StoredReplica& State() const { return state_; }
};

const ValueClassRegistration<GPReplica> kRegistered;

}  // namespace

// Reads a definition only when it is a GPReplica; an object of another class has no StoredReplica
// to copy and gives E_INVALIDARG.
HRESULT StoredReplicaOf(IGPReplica* definition, StoredReplica& stored) {
  const GPReplica* ours = ImplementationOf<GPReplica>(definition);
  return ours ? CopyStoredReplica(ours->State(), stored) : E_INVALIDARG;
}

HRESULT CopyStoredReplica(const StoredReplica& from, StoredReplica& to) {
  // The plain copy still points at the objects that the source holds, such as the description, so
  // UnshareMembers runs on it before it is handed over. The target changes only after that has
  // succeeded.
  StoredReplica copy = from;
  RETURN_IF_FAILED(UnshareMembers(copy));
  to = std::move(copy);
  return S_OK;
}

}  // namespace morvath
