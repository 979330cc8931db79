#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

using NamedValue = std::pair<String, Variant>;

/// Null when the class is not available.
IPropertySetPtr MakePropertySet(std::initializer_list<NamedValue> properties = {});

/// VT_EMPTY when the set is null or lacks the property.
Variant PropertyOf(IPropertySet* set, TextView name);

/// Appends the properties in their order. A null set has none.
HRESULT ReadAll(IPropertySet* set, std::vector<NamedValue>& properties);

}  // namespace morvath
