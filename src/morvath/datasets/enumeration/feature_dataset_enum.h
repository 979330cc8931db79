#pragma once

#include <cstdint>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The base of a storage module's list of the feature datasets of a workspace, as dataset names or
/// as opened datasets. The storage module fills the list once, through GetPrivateNames,
/// AddQELTDatasets and AddDatasetName; the two enumerations share one position.
class FdbFeatureDatasetEnum : public Implements<IEnumDataset, IEnumDatasetName> {
 public:
  /// Keeps the workspace and its name; check Status afterwards.
  FdbFeatureDatasetEnum(IWorkspace* workspace, bool flag);

  /// E_POINTER for a null workspace, E_FAIL for one whose name cannot be read.
  HRESULT Status() const { return status_; }

  /// Skips the datasets that cannot be opened.
  HRESULT Next(IDataset** dataset) override;
  HRESULT Next(IDatasetName** name) override;
  HRESULT Reset() override;

  const std::vector<String>& Names() const { return names_; }

 protected:
  /// Remembers the feature datasets that the workspace's extensions keep to themselves.
  HRESULT GetPrivateNames(IWorkspace* workspace);
  bool IsPrivateName(TextView name) const;
  /// Lists the feature datasets of the workspace. A workspace without the table of feature
  /// datasets has none; any other failure to read them is returned.
  virtual HRESULT AddQELTDatasets();
  /// The same from the item catalog, where no name is private.
  HRESULT AddQELTDatasetsEx();
  /// Adds a name unless it is private; `flag` is handed to its name object.
  void AddDatasetName(TextView name, bool flag);

  IWorkspacePtr workspace_;
  IWorkspaceNamePtr workspaceName_;
  bool flag_;

 private:
  String featureDatasetCategory_ = u"Feature Dataset";
  String featureClassCategory_ = u"Feature Class";
  size_t index_ = 0;
  std::vector<String> names_;
  std::vector<bool> flags_;
  NameSet privateNames_;
  HRESULT status_ = S_OK;
};

}  // namespace morvath
