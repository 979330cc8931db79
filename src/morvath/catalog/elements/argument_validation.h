#pragma once

// The checks before a class is created from a data element. The element gets fields that suit the
// workspace: without domains that it doesn't have, and with default values of the right type. The
// collection that the element had before is never changed.

#include "morvath/model/data_elements/table_elements.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Only a table that is to be registered, and only with `fullCheck`, gets the new fields.
HRESULT ValidateTableArguments(IWorkspace* workspace, bool fullCheck, IDETable* element);

/// With `fullCheck` the area and length fields become those of this kind of workspace.
HRESULT ValidateFeatureClassArguments(IWorkspace* workspace, bool fullCheck,
                                      IDEFeatureClass* element);

}  // namespace KivCoreUtil

}  // namespace morvath
