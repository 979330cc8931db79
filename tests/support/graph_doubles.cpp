/*
 * Carries out what the topology and network doubles do to a workspace: creating the private table,
 * removing the record and dropping the table. Each Init keeps its own settings and passes the
 * shared identity to Attach. Attach must run before either deletion, because the id and catalog
 * GUID it stores decide which table is dropped and which record is removed. Record and table go in
 * two separate calls, DeleteMetadata and DeleteSelf. The derived classes supply the system table,
 * id column and table prefix through virtual functions.
 */
#include "support/graph_doubles.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

template <class... Interfaces>
String GraphDouble<Interfaces...>::PrivateTable() const {
  // With id 7 a topology gets "T_7_Private" and a network "N_7_Private", so equal ids of the two
  // kinds do not collide.
  return Format(u"%s_%d_Private", PrivatePrefix(), this->id_);
}

template <class... Interfaces>
HRESULT GraphDouble<Interfaces...>::Attach(IFeatureDataset* dataset, int32_t id,
                                           const GUID& catalogId, TextView name, bool isNew) {
  this->featureDataset_ = dataset;
  this->id_ = id;
  this->catalogId_ = catalogId;
  this->name_ = name;
  RETURN_IF_FAILED(this->putref_Parent(dataset));
  // An existing graph stops here, since CREATE TABLE fails on a name that is already taken.
  if (!isNew) return S_OK;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(this->get_Workspace(&workspace));
  return workspace->ExecuteSQL(Format(u"CREATE TABLE %s (Value INTEGER)", PrivateTable()));
}

template <class... Interfaces>
HRESULT GraphDouble<Interfaces...>::DeleteMetadata() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(this->get_Workspace(&workspace));
  // A catalog workspace finds the item by its GUID, any other finds the row by the integer id.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) {
    return this->DeleteRowFromTable(SystemTable(), this->id_, IdColumn());
  }
  ICatalogEditPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  return catalog->DeleteItem(this->catalogId_);
}

template <class... Interfaces>
HRESULT GraphDouble<Interfaces...>::DeleteSelf() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(this->get_Workspace(&workspace));
  // IF EXISTS lets the call succeed when the table is already gone; a failed drop leaves the
  // object not marked as deleted.
  RETURN_IF_FAILED(workspace->ExecuteSQL(Format(u"DROP TABLE IF EXISTS %s", PrivateTable())));
  this->deleted_ = VARIANT_TRUE;
  return S_OK;
}

// The templates above are defined in a source file, so other files can link only to the interface
// lists instantiated here. A double with a new list needs its own line, after the definitions.
template class GraphDouble<ITopology, ITopologyImpl, IDatasetEditImpl>;
template class GraphDouble<ITopology, ITopologySchemaEdit>;
template class GraphDouble<IGeometricNetwork, IGeometricNetworkInit, IGeometricNetworkImpl>;

// ---- Topology -----------------------------------------------------------------------------------

HRESULT TopologyDouble::Init(IFeatureDataset* dataset, int32_t datasetId, const GUID& catalogId,
                             int32_t topologyId, TextView name, double cluster, double zCluster,
                             int32_t maximumErrors, IPolygon*, VARIANT_BOOL, VARIANT_BOOL isNew,
                             TextView, VARIANT_BOOL dirtyAreas) {
  // Returns the planned failure and resets it in one step, so just one Init fails, before anything
  // is stored. The value is static and hits whichever topology is initialised next.
  if (FAILED(failNextInit)) return std::exchange(failNextInit, S_OK);
  // With datasetId 4 and topologyId 9, get_TopologyID answers 9 but the private table is
  // "T_4_Private".
  secondId_ = topologyId;
  clusterTolerance = cluster;
  zClusterTolerance = zCluster;
  maximumGeneratedErrorCount = maximumErrors;
  managesDirtyAreas = dirtyAreas != VARIANT_FALSE;
  return Attach(dataset, datasetId, catalogId, name, isNew != VARIANT_FALSE);
}

HRESULT TopologyDouble::ConnectClass(IFeatureClass* featureClass) {
  // Keeps the class id, not the class; connecting a class twice lists it twice.
  AddMember(ValueOf(featureClass, &IFeatureClass::get_FeatureClassID, -1));
  return S_OK;
}

TextView TopologyDouble::SystemTable() const { return c_tnTopologies; }

TextView TopologyDouble::IdColumn() const { return c_fnTopologiesID; }

// ---- Geometric network --------------------------------------------------------------------------

HRESULT GeometricNetworkDouble::Init(IFeatureDataset* dataset, int32_t id, const GUID& catalogId,
                                     TextView name, IDELogicalNetwork*, VARIANT_BOOL isNew,
                                     TextView, int32_t networkOptions,
                                     VARIANT_BOOL networkSnapping) {
  if (FAILED(failNextInit)) {
    return ReportError(std::exchange(failNextInit, S_OK), IGeometricNetwork::kId, u"cannot build");
  }
  options = networkOptions;
  snapping = networkSnapping;
  return Attach(dataset, id, catalogId, name, isNew != VARIANT_FALSE);
}

HRESULT GeometricNetworkDouble::ConnectClass(IFeatureClass* featureClass) {
  AddMember(ValueOf(featureClass, &IFeatureClass::get_FeatureClassID, -1));
  return S_OK;
}

TextView GeometricNetworkDouble::SystemTable() const { return c_tnGeomNetworks; }

TextView GeometricNetworkDouble::IdColumn() const { return c_fnGeomNetworksID; }

}  // namespace morvath
