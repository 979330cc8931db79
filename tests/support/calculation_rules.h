#pragma once

// Calculation and constraint rules for tests:
//
//     AddCalculationRule(table, u"Label", u"return 'd' + $feature.Depth", {qeltARTEInsert});
//     AddConstraintRule(table, u"Shallow", u"return $feature.Depth < 9", {qeltARTEUpdate});

#include <initializer_list>

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Adds to `table` a calculation rule, named after `field`, that gives the field what `script`
/// returns on each of `events`. Ends the test if the class refuses it.
void AddCalculationRule(ITable* table, TextView field, TextView script,
                        std::initializer_list<qeltAttributeRuleTriggeringEvent> events);

/// Adds to `table` a constraint rule `name` that refuses a row on each of `events` unless `script`
/// returns true. Ends the test if the class refuses it.
void AddConstraintRule(ITable* table, TextView name, TextView script,
                       std::initializer_list<qeltAttributeRuleTriggeringEvent> events);

}  // namespace morvath
