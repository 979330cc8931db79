#pragma once

// What dataset names ask of their workspaces.

#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {

HRESULT OpenWorkspaceOf(IDatasetName& name, IWorkspace** workspace);

/// Opens the dataset by the operation for its type. `featureDataset` may be null.
HRESULT OpenNamedDataset(IDatasetName& name, IDatasetName* featureDataset, IUnknown** dataset);

enum FeatureDatasetMembers {
  kFeatureClasses = 1,
  kRelationshipClasses = 2,
  kGeometricNetworks = 4,
};

/// The names of the members of those kinds (bits of FeatureDatasetMembers). The enumerator also
/// answers IEnumRelationshipClass, through which it opens the relationship classes that it names.
HRESULT ListMemberNames(IDatasetName& featureDataset, int kinds, IEnumDatasetName** names);

}  // namespace morvath
