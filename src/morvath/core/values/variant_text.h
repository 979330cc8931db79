#pragma once

#include "morvath/platform/com/variant.h"

namespace morvath::KivCoreUtil {

/// As VariantChangeTypeEx without flags, except that a date becomes the text that people expect:
/// the locale's short date, then its time unless that is midnight, or "<?>" when out of range.
HRESULT ChangeVariantType(VARIANT* target, const VARIANT& source, LCID locale,
                          uint16_t ignoredFlags, VARTYPE type);

}  // namespace morvath::KivCoreUtil
