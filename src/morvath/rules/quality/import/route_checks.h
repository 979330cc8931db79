#pragma once

// The checks of imported data-quality rules on routes and the events along them.

#include "morvath/model/enums/rule_types.h"

namespace morvath::AttributeRuleUtil {

class ImportCheck;

/// Rules of type 5: a line class whose Z or M values the rule can evaluate, and calibration
/// parameters that fit what the linear-referencing service says of the class.
bool CheckMonotonicity(ImportCheck& check);

/// Rules of type 7, in an enterprise database only: the overlay event classes and qualified
/// fields that the rule names exist, and the routes have M values.
bool CheckOverlayEvents(ImportCheck& check);

/// Rules of types 32 to 35: point or line events, routes that "featurestocompare" names, and the
/// event and route fields that the rule names.
bool CheckEvents(ImportCheck& check, qeltVettorRuleType type);

}  // namespace morvath::AttributeRuleUtil
