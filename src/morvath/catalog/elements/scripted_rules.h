#pragma once

// The calculation, constraint and validation rules of a table, taken as a whole.

#include <cstdint>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDEKivTable3;
struct ITable;

namespace KivCoreUtil {

/// Adds the source's rules to the target, in the order of their evaluation. Where either side
/// cannot keep such rules, nothing is copied and the answer is S_OK.
HRESULT TransferAttributeRules(ITable* source, ITable* target);

/// `batch` matters for calculation rules only.
HRESULT GetAttributeRuleCountByType(IDEKivTable3* element, qeltAttributeRuleType type,
                                    VARIANT_BOOL batch, int32_t* count);

}  // namespace KivCoreUtil

}  // namespace morvath
