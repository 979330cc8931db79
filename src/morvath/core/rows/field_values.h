#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// Converts a value that is not null to the form in which a row holds the field type: numbers and
/// dates as their VARIANT types, GUIDs as braced upper-case text, XML as UTF-8 bytes, blobs as
/// memory streams. False, with the value unchanged, when it does not convert.
bool ConvertToFieldType(Variant& value, qeltFieldType type);

}  // namespace morvath
