#pragma once

// The catalog upgrade steps of the pre-releases of 2.4. A storage module calls them in release
// order, each after the one before succeeded.

#include "morvath/model/catalog/catalog_upgrader.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {

/// Puts the table-like item types under "Abstract Table", renames the mosaic type, and gives every
/// named item its upper-cased name as its physical name.
HRESULT Upgrade24minus2to24minus3(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader);

/// Adds the two subtype columns to the table of items and fills them for the feature classes with
/// their feature type and geometry type.
HRESULT Upgrade24minus3to24minus4(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader);

/// Fills the subtype columns of the relationship classes with their cardinality and whether they
/// are attributed, and renames the parcel-fabric item type and its two relationship types.
HRESULT Upgrade24minus4to24minus5(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader);

}  // namespace morvath::KivCoreUtil
