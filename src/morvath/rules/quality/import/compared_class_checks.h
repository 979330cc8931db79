#pragma once

// The checks of imported data-quality rules that compare a class with another dataset of the
// workspace.

#include "morvath/model/enums/rule_types.h"

namespace morvath::AttributeRuleUtil {

class ImportCheck;

/// Rules of types 1 (feature on feature), 3 (spatial relation), 10 (table to table) and 36: the
/// class that "featurestocompare" names exists, under the workspace's qualification if need be, has
/// a global id, and suits the rule.
bool CheckComparedClass(ImportCheck& check, qeltVettorRuleType type);

/// Rules of type 31: the relationship class that "relationshipclass" names is one of the class's,
/// with global ids, and the class plays the role that "type" names in it.
bool CheckRelationshipClass(ImportCheck& check);

}  // namespace morvath::AttributeRuleUtil
