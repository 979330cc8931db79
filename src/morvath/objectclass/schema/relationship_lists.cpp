#include "morvath/objectclass/schema/relationship_lists.h"

#include <utility>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"

namespace morvath {

std::span<const IRelationshipClassPtr> RelationshipLists::InRole(qeltRelRole role) const {
  const std::span all(all_);
  if (role == qeltRelRoleOrigin) return all.first(originCount_);
  if (role == qeltRelRoleDestination) return all.subspan(originCount_);
  return role == qeltRelRoleAny ? all : all.first(0);
}

void RelationshipLists::Append(qeltRelRole role, IRelationshipClass* relationshipClass) {
  if (role == qeltRelRoleOrigin) all_.emplace(all_.begin() + originCount_++, relationshipClass);
  if (role == qeltRelRoleDestination) all_.emplace_back(relationshipClass);
}

void RelationshipLists::ReleaseRelationshipClasses() {
  const size_t originCount = std::exchange(originCount_, 0);
  const std::vector<IRelationshipClassPtr> released = std::exchange(all_, {});
  for (size_t i = 0; i < released.size(); ++i) {
    const IRelationshipClassImplPtr other(released[i]);
    if (!other) continue;
    i < originCount ? other->UnregisterOriginClass() : other->UnregisterDestinationClass();
  }
}

HRESULT FdbClass::AddRelationshipClass(qeltRelRole role, IRelationshipClass* relationshipClass) {
  if (role == qeltRelRoleAny || !relationshipClass) return E_INVALIDARG;
  relationships_->Append(role, relationshipClass);
  RETURN_IF_FAILED(capabilities_->ModifyCapabilities(role, relationshipClass));
  return BroadcastModified();
}

HRESULT FdbClass::get_RelationshipClassCount(qeltRelRole role, int32_t* count) {
  if (!count) return E_POINTER;
  if (role < qeltRelRoleAny || role > qeltRelRoleDestination) return S_OK;
  return Answer(count, static_cast<int32_t>(relationships_->InRole(role).size()));
}

HRESULT FdbClass::get_RelationshipClass(qeltRelRole role, int32_t index,
                                        IRelationshipClass** relationshipClass) {
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  if (role < qeltRelRoleAny || role > qeltRelRoleDestination) return S_OK;
  const auto list = relationships_->InRole(role);
  if (index < 0 || index >= std::ssize(list)) return E_FAIL;
  return Answer(relationshipClass, list[index]);
}

HRESULT FdbClass::get_RelationshipClasses(qeltRelRole role,
                                          IEnumRelationshipClass** relationshipClasses) {
  using Enumerator = SimpleEnumerator2<IEnumRelationshipClass, IRelationshipClass>;
  const auto list = relationships_->InRole(role);
  return Answer(relationshipClasses, MakeObject<Enumerator>(std::vector(list.begin(), list.end())));
}

}  // namespace morvath
