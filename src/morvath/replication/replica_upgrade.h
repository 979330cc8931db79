#pragma once

#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVReplicationUtil {

/// Gives each replica of the catalog the object id of its item as its id, with its sync versions
/// renamed to match, as the catalog upgrade to release 3.0 needs. A catalog without replicas, or
/// whose replicas have their ids already, is left as it is.
HRESULT UpgradeReplicas(IWorkspace* workspace);

}  // namespace morvath::KIVReplicationUtil
