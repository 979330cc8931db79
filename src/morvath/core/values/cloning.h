#pragma once

#include "morvath/model/values/clone.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

/// Copies an object through IClone and hands out the copy as `Interface`. Null gives null and
/// S_OK; an object that cannot be cloned, E_NOINTERFACE.
template <class Pointer, class Interface>
HRESULT CloneObject(const Pointer& object, Interface** clone) {
  RETURN_IF_FAILED(ClearOut(clone));
  if (!object) return S_OK;
  const IClonePtr original(object);
  if (!original) return E_NOINTERFACE;
  IClonePtr copy;
  RETURN_IF_FAILED(original->Clone(&copy));
  return copy ? Answer(clone, copy) : E_FAIL;
}

/// Whether both are null, are one object, or are equal by IClone. A failure counts as unequal.
template <class A, class B>
bool AreEqualObjects(const A& a, const B& b) {
  if (IsSameObject(a, b)) return true;
  const IClonePtr left(a), right(b);
  VARIANT_BOOL equal = VARIANT_FALSE;
  return left && right && SUCCEEDED(left->IsEqual(right, &equal)) && equal;
}

}  // namespace morvath
