#pragma once

// Tying the classes that are a network's sources to the network: each class's definition lists the
// network among its controllers, and the catalog relates the class to the network's item.

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/storage/network/network_dataset.h"

namespace morvath::network {

/// Ties each source that the element names and the workspace holds, as a table or a feature class,
/// to the network whose catalog item is `networkId`. A source that is tied already, or that the
/// workspace doesn't hold yet, is passed over.
HRESULT TieSources(IWorkspace* workspace, const NetworkKind& kind, IDataElement* element,
                   const GUID& networkId);

/// Rewrites, in each source's definition, the memberships of the network's kind that name
/// `networkName`: to `newName`, or, when that is empty, away. The catalog's relationships stay.
HRESULT RenameSourceMemberships(IWorkspace* workspace, const NetworkKind& kind,
                                IDataElement* element, TextView networkName, TextView newName);

}  // namespace morvath::network
