#pragma once

#include <cstdint>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Appends the ids of a class's rules of one kind in KIV_ValidRules, with commas between them.
/// `classId` is of what such rules belong to: an object class, a network or a relationship class.
HRESULT GetValidationRulesIdList(IWorkspace* workspace, qeltRuleType type, int32_t classId,
                                 String& ids);

}  // namespace KivCoreUtil

}  // namespace morvath
