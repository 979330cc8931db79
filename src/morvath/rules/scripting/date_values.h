#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath::TamzoKivUtils {

/// Turns a value that a script returned for a field of a date type into what the field stores:
/// the engine's date objects become dates, and a plain date for a timestamp field gets offset 0.
/// E_FAIL for a value that the field can't take; other field types pass unchanged. `asUtc` reads
/// a date object in UTC rather than locally.
HRESULT ConvertDateValueToFieldValue(qeltFieldType fieldType, bool asUtc, VARIANT& value);

}  // namespace morvath::TamzoKivUtils
