#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// For the open object of a dataset that is deleted or retired: frees the schema lock that it holds
/// on its own name, as its own deletion would, and takes it again, shared, when a rollback brings
/// the dataset back. An object that holds none, or is no class, is left alone.
void GiveUpOwnLockUntilRollback(IUnknown* open);

}  // namespace morvath
