#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;

namespace AttributeRuleUtil {

/// Marks an edited row as needing its batch calculation and its validation, as far as its class
/// has such rules. A row of a class without attribute rules is left alone.
HRESULT UpdateValidationStatusOfRow(IRow* row);

}  // namespace AttributeRuleUtil
}  // namespace morvath
