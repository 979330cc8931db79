#pragma once

#include <utility>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

/// The open datasets of one kind, by their lower-cased names. It holds no references.
template <class Interface>
class DatasetRegistry {
 public:
  /// S_FALSE, and the entry stays, when the name is taken.
  HRESULT Register(TextView name, Interface* dataset) {
    return datasets_.try_emplace(ToLower(name), dataset).second ? S_OK : S_FALSE;
  }

  HRESULT Unregister(TextView name) { return datasets_.erase(String(name)) ? S_OK : S_FALSE; }

  /// Not counted; null when the name is not registered.
  Interface* Peek(TextView name) const {
    const auto found = datasets_.find(name);
    return found == datasets_.end() ? nullptr : found->second;
  }

  HRESULT Find(TextView name, Interface** dataset) const {
    RETURN_IF_FAILED(Answer(dataset, Peek(name)));
    return *dataset ? S_OK : S_FALSE;
  }

  /// As Find, but a name behind kUncountedLookupPrefix gives an uncounted pointer.
  HRESULT FindAllowingPrefix(TextView name, Interface** dataset) const {
    constexpr TextView prefix = kUncountedLookupPrefix;
    if (!dataset || !StartsWithNoCase(name, prefix)) return Find(name, dataset);
    *dataset = Peek(name.substr(prefix.size()));
    return *dataset ? S_OK : S_FALSE;
  }

  /// The datasets with their names, held, so that a walk may open and close others.
  std::vector<std::pair<String, ComPtr<Interface>>> All() const {
    std::vector<std::pair<String, ComPtr<Interface>>> all;
    for (const auto& [name, dataset] : datasets_) {
      if (dataset) all.emplace_back(name, dataset);
    }
    return all;
  }

 private:
  NameMap<Interface*> datasets_;
};

/// Keeps a workspace to one live object for each dataset name.
class OpenDatasets {
 public:
  DatasetRegistry<IFeatureDataset> featureDatasets;
  DatasetRegistry<ITable> tables;
  DatasetRegistry<IRelationshipClass> relationshipClasses;
  DatasetRegistry<IRasterDataset> rasterDatasets;
};

}  // namespace morvath
