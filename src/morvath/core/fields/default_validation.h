#pragma once

#include "morvath/model/schema/field.h"

namespace morvath::KivCoreUtil {

/// Brings a default value to its field's type, with S_FALSE when that changed it. One that can't
/// be converted, or with `checkDomain` lies outside the field's domain, is refused and becomes
/// null.
HRESULT ValidateDefaultValue(IField* field, VARIANT& value, bool checkDomain);

}  // namespace morvath::KivCoreUtil
