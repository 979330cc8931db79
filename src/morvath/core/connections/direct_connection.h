#pragma once

#include "morvath/model/values/property_set.h"

namespace morvath::KivCoreUtil {

/// Turns the properties of an enterprise connection into those of a direct one to its database.
/// E_FAIL when the instance is missing, or doesn't say which database that is.
HRESULT ToSqlConnectionProperty(IPropertySet* enterprise, IPropertySet** direct);

}  // namespace morvath::KivCoreUtil
