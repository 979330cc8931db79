#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IWorkspace;

namespace AttributeRuleUtil {

/// Whether an attribute rule of the class writes or reads the field. The validation status field is
/// in use while the class has a batch rule, whose results it records.
HRESULT IsFieldInUse(IWorkspace* workspace, IClass* table, TextView fieldName, bool& inUse);

/// Whether the script reads the field in any of the ways a script can name one. A qualified
/// reference counts by its column part, where the workspace can split it.
bool IsFieldInUseInExpression(IWorkspace* workspace, TextView fieldName, TextView script);

}  // namespace AttributeRuleUtil
}  // namespace morvath
