#pragma once

// Whether the check parameters of a data-quality rule that is being imported make sense for the
// class that it is meant for.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct ITable;

namespace AttributeRuleUtil {

/// 1 when the rule of the category can check the table, 0 when it can't, and E_FAIL when the
/// parameters carry no "InputFilters", whatever else they say. What it refuses is logged. It may
/// rewrite parameters: class names as the workspace knows them, the list of system fields to
/// ignore.
int32_t IsDataVettorRuleValidOnImport(ITable* table, IPropertySet* parameters, int32_t category);

}  // namespace AttributeRuleUtil
}  // namespace morvath
