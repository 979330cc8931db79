#pragma once

#include <cstdint>

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// What a feature dataset is called, where it is kept and what it shares with its members.
struct DatasetIdentity {
  String name;        ///< fully qualified
  int32_t id = -1;    ///< in the system tables, or the dataset id of the catalog definition
  int32_t srid = -1;  ///< of the spatial reference, as the workspace registered it
  GUID catalogId = {};
  IDataElementPtr catalogDefinition;  ///< null outside the item catalog
  IFeatureWorkspacePtr workspace;     ///< set by the storage module
  ISpatialReferencePtr spatialReference;

  bool exists = true;               ///< false once the dataset is deleted
  bool singleTableDataset = false;  ///< opened over one table or a query, not the system tables
  bool registered = false;          ///< in the workspace's registry of open feature datasets
};

}  // namespace morvath
