/*
 * Reads the user from a workspace's connection properties, and reports a value of another type or
 * an empty text as a missing property.
 */
#include "morvath/core/connections/connected_user.h"

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/properties.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {

HRESULT GetUserProperty(IWorkspace* workspace, BSTR* user) {
  RETURN_IF_FAILED(ClearOut(user));
  if (!workspace) return E_POINTER;

  const Variant value =
      PropertyOf(ObjectOf(workspace, &IWorkspace::get_ConnectionProperties), kUserProperty);
  // The type is tested first, so that a number under this name is not turned into a user.
  if (value.vt != VT_BSTR || TextOf(value).empty()) return kErrorPropertyNotFound;
  return Answer(user, TextOf(value));
}

}  // namespace morvath::KivCoreUtil
