/*
 * Wraps a GUID in a UID object and reads it back, using IUIDValue for the access while callers
 * hold an IUID.
 */
#include "morvath/core/values/uids.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

IUIDPtr MakeUID(const GUID& guid) {
  const auto value = CreateObject<IUIDValue>(kUIDClass);
  return value && SUCCEEDED(value->put_GUID(guid)) ? IUIDPtr(value) : nullptr;
}

GUID GuidOf(IUID* uid) {
  const IUIDValuePtr value(uid);
  GUID guid{};
  // On failure the local `guid` is ignored, whatever the getter wrote to it.
  return value && SUCCEEDED(value->get_GUID(&guid)) ? guid : GUID_NULL;
}

}  // namespace morvath
