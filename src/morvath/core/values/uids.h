#pragma once

#include "morvath/model/values/uid.h"

namespace morvath {

/// Null when the class is not available.
IUIDPtr MakeUID(const GUID& guid);

/// The null GUID for a null or unreadable UID.
GUID GuidOf(IUID* uid);

}  // namespace morvath
