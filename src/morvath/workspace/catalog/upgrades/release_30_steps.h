#pragma once

// The catalog upgrade steps to release 3.0.

#include "morvath/model/catalog/catalog_upgrader.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {

/// Adds the two info columns to the table of items, stores the topology ids and the shape field
/// names there, brings the XML namespace of the definitions up to date, and stores documentation as
/// UTF-8 without a document type declaration.
HRESULT Upgrade24minus5to30minus1(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader);

/// Completes the membership records in the definitions of the classes in topologies and
/// relationship classes, writes release 3.0.0 and then runs Upgrade300to3001. It neither tests the
/// release nor starts a transaction, and may be run again: what it adds is added once.
HRESULT Upgrade30minus1to300(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader);

/// Upgrades the replicas of an enterprise database and then marks its root item, so that this is
/// done once. Any other workspace is left as it is. The upgrader is not used.
HRESULT Upgrade300to3001(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader);

}  // namespace morvath::KivCoreUtil
