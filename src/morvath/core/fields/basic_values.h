#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/automation.h"

namespace morvath::KivCoreUtil {

/// The value that a new row has in a field without a default. Where the field is nullable and its
/// type has a zero, `value` is left as it is. It must own nothing on entry. `length` is set only
/// for a text.
void AssignDefaultValueBasic(qeltFieldType type, VARIANT& value, uint32_t& length, bool nullable);

}  // namespace morvath::KivCoreUtil
