#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// The JSON text of a field type, such as "qeltFieldTypeString"; null for a value without one.
/// The text is constant and lives as long as the program.
const char16_t* FieldTypeToJSONString(qeltFieldType type);

}  // namespace morvath
