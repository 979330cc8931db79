#pragma once

// The rules that tie a field of a subtype to a domain. Each is a row of KIV_ValidRules, which names
// the class, and a row of KIV_AttrRules with the details.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

HRESULT DeleteAttributeRules(IWorkspace* workspace, int32_t classId);
/// The field is matched without regard to case.
HRESULT DeleteAttributeRulesForField(IWorkspace* workspace, int32_t classId, TextView fieldName);

/// Appends each domain that `names` does not hold yet, in whatever case.
HRESULT GetDomainNamesFromAttributeRules(IWorkspace* workspace, int32_t classId,
                                         std::vector<String>& names);

}  // namespace KivCoreUtil

}  // namespace morvath
