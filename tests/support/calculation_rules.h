#pragma once

// Calculation rules for tests:
//
//     AddCalculationRule(table, u"Label", u"return 'd' + $feature.Depth", {qeltARTEInsert});

#include <initializer_list>

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Adds to `table` a calculation rule, named after `field`, that gives the field what `script`
/// returns on each of `events`. Ends the test if the class refuses it.
void AddCalculationRule(ITable* table, TextView field, TextView script,
                        std::initializer_list<qeltAttributeRuleTriggeringEvent> events);

}  // namespace morvath
