#pragma once

// Name objects for the datasets of a replica, and the maps between a replica's definitions and
// its description by dataset key: a name and a dataset type, the name compared without regard to
// case.

#include <map>
#include <memory>
#include <utility>

#include "morvath/model/naming/name.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// The name object of a dataset of the workspace, by the name the workspace knows it by. Plain
/// kinds get a new name object; networks, topologies, relationship classes, cadastral fabrics and
/// parcel datasets the name that the workspace gives them. E_FAIL for another kind, or for one
/// that is not found.
HRESULT GetNameForDataset(IWorkspace* workspace, TextView name, qeltDatasetType type,
                          IName** datasetName);

using DatasetKey = std::pair<String, qeltDatasetType>;

/// By name without regard to case, then by type.
struct DatasetKeyLessNoCase {
  bool operator()(const DatasetKey& a, const DatasetKey& b) const;
};

using DatasetKeyMap = std::map<DatasetKey, IGPReplicaDatasetPtr, DatasetKeyLessNoCase>;

/// A replica's definitions by key, their names qualified by the workspace. The map is made once,
/// on the first request; of two definitions of one key the first stays.
class GPReplicaDatasetsHelper {
 public:
  GPReplicaDatasetsHelper(const IGPReplicaDatasetsPtr& datasets, const IWorkspacePtr& workspace)
      : datasets_(datasets), workspace_(workspace) {}

  const DatasetKeyMap& GetDatasetKeyToGPReplicaDatasetMap();
  /// A name object for each definition that can be named; null only when no list can be made.
  IEnumNamePtr GetEnumName();

 private:
  IGPReplicaDatasetsPtr datasets_;
  IWorkspacePtr workspace_;
  std::unique_ptr<DatasetKeyMap> keys_;
};

/// A description's datasets by position and by key. The description must outlive the helper; the
/// maps are made once, on the first request.
class ReplicaDescriptionHelper {
 public:
  explicit ReplicaDescriptionHelper(const IReplicaDescriptionPtr& description)
      : description_(description) {}

  /// A dataset without a dataset name is keyed "Dataset[<index>]".
  const std::map<int32_t, DatasetKey>& GetDatasetIndexToDatasetKeyMap();
  /// Of two datasets of one key the lower index stays.
  const std::map<DatasetKey, int32_t, DatasetKeyLessNoCase>& GetDatasetKeyToDatasetIndexMap();
  /// Gives each dataset of the description the rows type of the definition of its key; false
  /// when a dataset has none.
  bool TransferRowsTypesFromGPReplicaDatasets(GPReplicaDatasetsHelper& datasets);

 private:
  const IReplicaDescriptionPtr& description_;
  std::unique_ptr<std::map<DatasetKey, int32_t, DatasetKeyLessNoCase>> keyToIndex_;
  std::unique_ptr<std::map<int32_t, DatasetKey>> indexToKey_;
};

}  // namespace morvath::KIVReplicationUtil
