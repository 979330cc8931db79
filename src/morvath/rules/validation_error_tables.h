#pragma once

// The four tables, one for each kind of shape, in which a workspace keeps the errors that the batch
// rules of all its classes found.

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace AttributeRuleUtil {

/// The name comes qualified. `aliasName` may be null.
HRESULT GetValidationErrorTableName(IWorkspace* workspace, qeltValidationErrorType type,
                                    BSTR* tableName, BSTR* aliasName);

/// Whether the table of that name is one of the four, compared without regard to case.
bool IsValidationErrorTable(IWorkspace* workspace, TextView tableName);

}  // namespace AttributeRuleUtil
}  // namespace morvath
