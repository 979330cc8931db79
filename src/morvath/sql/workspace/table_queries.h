#pragma once

#include "morvath/platform/com/bstring.h"

namespace morvath {

struct IWorkspace;

namespace FdaCoreUtil {

/// The table's query name, for a statement that selects "*" from one table without a where clause.
/// Null for any other text.
BString IsDBTableBased(IWorkspace* workspace, TextView statement);

}  // namespace FdaCoreUtil
}  // namespace morvath
