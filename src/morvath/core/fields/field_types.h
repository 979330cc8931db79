#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The VARIANT type that carries the values of a field type; VT_NULL for an unknown one.
VARTYPE VarTypeOf(qeltFieldType type);

namespace FdaCoreUtil {

HRESULT FieldTypeToVarType(qeltFieldType type, VARTYPE* varType);

}  // namespace FdaCoreUtil

}  // namespace morvath
