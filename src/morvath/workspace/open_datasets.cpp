/*
 * Keeps track of the workspace's open datasets by name and answers questions about them.
 * Registering, unregistering and plain lookups forward to the four registries in openDatasets_,
 * which hold bare pointers, so a dataset must be unregistered before it is destroyed. The wider
 * searches walk a snapshot of the open feature datasets that holds a reference to each, and ask
 * each one through the interface that fits the question. Searches answer S_OK when something is
 * found and S_FALSE when nothing is.
 */
#include "morvath/workspace/open_datasets.h"

#include <algorithm>

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology_container.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

// A pointer obtained through the prefixed form of the name carries no reference, so the caller
// must not release it.
HRESULT FdbWorkspace::FindFeatureDataset(TextView name, IFeatureDataset** dataset) {
  return openDatasets_->featureDatasets.FindAllowingPrefix(name, dataset);
}

// Null is not refused here: it takes the name, Find then answers S_FALSE, and the walks over All
// pass it by.
HRESULT FdbWorkspace::RegisterFeatureDataset(TextView name, IFeatureDataset* dataset) {
  return openDatasets_->featureDatasets.Register(name, dataset);
}

HRESULT FdbWorkspace::UnregisterFeatureDataset(TextView name) {
  return openDatasets_->featureDatasets.Unregister(name);
}

HRESULT FdbWorkspace::FindTable(TextView name, ITable** table) {
  return openDatasets_->tables.FindAllowingPrefix(name, table);
}

HRESULT FdbWorkspace::RegisterTable(TextView name, ITable* table) {
  if (!table) return E_INVALIDARG;
  return openDatasets_->tables.Register(name, table);
}

HRESULT FdbWorkspace::UnregisterTable(TextView name) {
  return openDatasets_->tables.Unregister(name);
}

HRESULT FdbWorkspace::FindRelationshipClass(TextView name, IRelationshipClass** relationshipClass) {
  return openDatasets_->relationshipClasses.FindAllowingPrefix(name, relationshipClass);
}

HRESULT FdbWorkspace::RegisterRelationshipClass(TextView name,
                                                IRelationshipClass* relationshipClass) {
  if (!relationshipClass) return E_INVALIDARG;
  return openDatasets_->relationshipClasses.Register(name, relationshipClass);
}

HRESULT FdbWorkspace::UnregisterRelationshipClass(TextView name) {
  return openDatasets_->relationshipClasses.Unregister(name);
}

// Uses plain Find, so the uncounted prefix has no special meaning for rasters and would be looked
// up as part of the name.
HRESULT FdbWorkspace::FindRasterDataset(TextView name, IRasterDataset** dataset) {
  return openDatasets_->rasterDatasets.Find(name, dataset);
}

HRESULT FdbWorkspace::RegisterRasterDataset(TextView name, IRasterDataset* dataset) {
  return openDatasets_->rasterDatasets.Register(name, dataset);
}

HRESULT FdbWorkspace::UnregisterRasterDataset(TextView name) {
  return openDatasets_->rasterDatasets.Unregister(name);
}

// Looks among the workspace's own registered tables first, then inside each open feature dataset,
// with the name as given.
HRESULT FdbWorkspace::FindOpenTable(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (FindTable(name, table) == S_OK) return S_OK;

  for (const auto& [key, dataset] : openDatasets_->featureDatasets.All()) {
    if (const IObjectClassContainerImplPtr classes{dataset})
      classes->QueryOpenedTables(name, table);
    // The pointer decides, not the result of the call, so a dataset that fails the query does not
    // stop the search.
    if (*table) return S_OK;
  }
  return S_FALSE;
}

// Unlike FindOpenTable, this qualifies the name first, asks the feature datasets before the
// standalone tables, and also considers relationship classes.
HRESULT FdbWorkspace::QueryOpenedTables(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  BString qualified;
  RETURN_IF_FAILED(GetFullyQualifiedName(name, &qualified));

  for (const auto& [key, dataset] : openDatasets_->featureDatasets.All()) {
    const IObjectClassContainerImplPtr classes(dataset);
    const HRESULT result = classes ? classes->QueryOpenedTables(qualified, table) : S_FALSE;
    // S_FALSE means "not here" and moves on, as does a dataset without the container interface.
    // Both success and an error end the search.
    if (result != S_FALSE) return result;
  }
  // Relationship classes come last. Peek gives an uncounted pointer, ITablePtr asks it for ITable,
  // and Detach hands the resulting reference to the caller, so a class without that interface
  // counts as not found.
  if (openDatasets_->tables.Find(qualified, table) == S_OK) return S_OK;
  *table = ITablePtr(openDatasets_->relationshipClasses.Peek(qualified)).Detach();
  return *table ? S_OK : S_FALSE;
}

HRESULT FdbWorkspace::FindDatasetInOpenFeatureDataset(TextView name, qeltDatasetType type,
                                                      BSTR* featureDatasetName) {
  RETURN_IF_FAILED(ClearOut(featureDatasetName));
  if (name.empty()) return E_POINTER;

  for (const auto& [key, dataset] : openDatasets_->featureDatasets.All()) {
    VARIANT_BOOL contains = VARIANT_FALSE;
    if (const IFeatureDatasetImplPtr members{dataset})
      members->ContainsDataset(name, type, &contains);
    // The key is the name as registered, so the caller gets it in lower case.
    if (contains) return Answer(featureDatasetName, key);
  }
  return S_FALSE;
}

// Only geometric networks and topologies can give true; for other types the answer is false even
// if such datasets are open.
bool FdbWorkspace::ContainsDatasetOfType(qeltDatasetType type) {
  return std::ranges::any_of(openDatasets_->featureDatasets.All(), [type](const auto& entry) {
    if (type == qeltDTGeometricNetwork) {
      return ValueOf(INetworkCollectionPtr(entry.second),
                     &INetworkCollection::get_GeometricNetworkCount, 0) != 0;
    }
    return type == qeltDTTopology && ValueOf(ITopologyContainerPtr(entry.second),
                                             &ITopologyContainer::get_TopologyCount, 0) != 0;
  });
}

HRESULT FdbWorkspace::ExpandCacheExtentForGNs(IEnvelope* extent, IEnvelope** expanded) {
  if (!extent) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(expanded));

  // The largest tolerance wins, they are not summed: 0.5 and 2 expand the extent by 2. Datasets
  // without networks count as 0.
  double largest = 0;
  for (const auto& [key, dataset] : openDatasets_->featureDatasets.All()) {
    const INetworkCollectionImplPtr networks(dataset);
    double tolerance = 0;
    if (networks) RETURN_IF_FAILED(networks->get_DensifyTolerance(VARIANT_TRUE, &tolerance));
    largest = std::max(largest, tolerance);
  }
  // The caller's envelope stays as it was, since only the clone is expanded. With no tolerance
  // above 0 the clone goes back unchanged.
  IEnvelopePtr copy;
  RETURN_IF_FAILED(CloneObject(extent, &copy));
  if (largest > 0) copy->Expand(largest, largest, VARIANT_FALSE);
  return Answer(expanded, copy);
}

}  // namespace morvath
