#pragma once

#include <optional>
#include <variant>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A field value in a form that is ordered and hashed alike whatever VARIANT type carried it. The
/// number holds every 64-bit integer exactly; dates are whole milliseconds.
using ValueKey = std::variant<long double, String>;

/// Nothing for null and for a value that a field of the type cannot hold without loss. When the
/// type is qeltFieldTypeUnknown, the value's own type decides.
std::optional<ValueKey> KeyOf(const VARIANT& value, qeltFieldType type);

/// As KeyOf for the bound of a range, which need not be a whole number or fit the type.
std::optional<ValueKey> BoundKeyOf(const VARIANT& value, qeltFieldType type);

}  // namespace morvath
