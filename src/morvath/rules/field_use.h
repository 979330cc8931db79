#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IWorkspace;

namespace AttributeRuleUtil {

/// Whether an attribute rule of the class writes or reads the field.
HRESULT IsFieldInUse(IWorkspace* workspace, IClass* table, TextView fieldName, bool& inUse);

}  // namespace AttributeRuleUtil
}  // namespace morvath
