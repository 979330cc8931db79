/*
 * Copies, joins and subtracts id sets by changing the members of the wrapped set object, which
 * itself stays the same. The operators fetch both sets through `GetIFIDSet`, which makes one where
 * the pointer is still null. `Apply` then works directly on a target of class `FIDSet`; for
 * another implementation it computes a new set and assigns that back.
 */
#include "morvath/core/idsets/fid_set_value.h"

#include "morvath/core/idsets/fid_set.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

void AssignMembers(IFIDSet* target, IFIDSet* source) {
  if (const IClonePtr assignable{target}) assignable->Assign(IClonePtr(source));
}

/// Our own set changes in place, which keeps a loop of such steps linear.
void Apply(IFIDSet* target, IFIDSet* operand, HRESULT (FIDSet::*inPlace)(IFIDSet&),
           HRESULT (IFIDSetOperator::*intoNewSet)(IFIDSet*, IFIDSet**)) {
  if (!operand) return;
  if (FIDSet* ours = ImplementationOf<FIDSet>(target)) {
    (ours->*inPlace)(*operand);
    return;
  }
  const IFIDSetOperatorPtr algebra(target);
  IFIDSetPtr result;
  if (algebra && SUCCEEDED((algebra.Get()->*intoNewSet)(operand, &result))) {
    AssignMembers(target, result);
  }
}

}  // namespace

IFIDSetPtr& CFidSet::GetIFIDSet() const {
  // While the pointer stays null, each call tries again to make a set.
  if (!reference_) reference_ = CreateObject<IFIDSet>(kFIDSetClass);
  return reference_;
}

CFidSet& CFidSet::operator=(const CFidSet& other) {
  if (&other != this) AssignMembers(GetIFIDSet(), other.GetIFIDSet());
  return *this;
}

CFidSet& CFidSet::operator+=(const CFidSet& other) {
  Apply(GetIFIDSet(), other.GetIFIDSet(), &FIDSet::AddAll, &IFIDSetOperator::Union);
  return *this;
}

CFidSet& CFidSet::operator-=(const CFidSet& other) {
  Apply(GetIFIDSet(), other.GetIFIDSet(), &FIDSet::DeleteAll, &IFIDSetOperator::Difference);
  return *this;
}

}  // namespace morvath
