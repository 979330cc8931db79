#pragma once

#include <optional>

#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Names the class that is made when XML or JSON speaks of a type. Always true, so that it can
/// initialise a constant beside the class's registration:
///
///     const bool kNamed = RegisterTypeName(u"Field", kFieldClass);
bool RegisterTypeName(TextView typeName, const GUID& classId);

std::optional<GUID> ClassOfTypeName(TextView typeName);

}  // namespace morvath
