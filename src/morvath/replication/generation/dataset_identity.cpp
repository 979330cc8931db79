/*
 * Resolves a dataset to the name parts, type and id held in ReplicaDatasetValues. The entry points
 * that take a name context split the source dataset's name first, then read the id from the
 * dataset itself or look for its counterpart in the target workspace. The type is stored before
 * the id is sought because it picks the route: a property of the opened object, a catalog lookup
 * by name or, for a raster dataset, the table of the same name. Values go straight into the
 * caller's structure, so a failure can leave it partly filled.
 */
#include "morvath/replication/generation/dataset_identity.h"

#include "morvath/catalog/controllers/fabric_ids.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/controllers/network_lookups.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// Fills the name parts from the dataset's name as `workspace` splits it.
HRESULT SplitName(IDataset* dataset, IWorkspace* workspace, ReplicaDatasetValues& values) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  BString name, database, owner, table;
  RETURN_IF_FAILED(dataset->get_Name(&name));
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  // The parts are copied only once the parse has succeeded, so a name that cannot be read or split
  // leaves the old parts in place.
  values.parentDB = String(database);
  values.parentOwner = String(owner);
  values.name = String(table);
  return S_OK;
}

/// A lookup by name that answers S_FALSE for a name it does not know leaves the id unknown.
template <class Lookup>
HRESULT TakeLookedUpId(Lookup lookup, ReplicaDatasetValues& values) {
  int32_t id = -1;
  const HRESULT found = lookup(&id);
  RETURN_IF_FAILED(found);
  // S_FALSE is a success code and passes the check above, so it is told apart here: S_OK with an
  // id of 12 stores 12, S_FALSE stores -1 whatever the lookup wrote. After a real failure
  // datasetID is untouched.
  values.datasetID = found == S_OK ? id : -1;
  return S_OK;
}

/// The object class id of the table behind a raster, reached by the raster's name.
HRESULT RasterTableId(IName* fullName, ReplicaDatasetValues& values) {
  const IDatasetNamePtr datasetName(fullName);
  if (!datasetName) return E_NOINTERFACE;
  // The route runs from the raster's name to its workspace's name, through Open to the workspace,
  // and on to the table that bears the raster's name. The workspace comes from the name itself, so
  // source and target rasters can share this path.
  IWorkspaceNamePtr workspaceName;
  RETURN_IF_FAILED(datasetName->get_WorkspaceName(&workspaceName));
  const INamePtr workspaceAsName(workspaceName);
  if (!workspaceAsName) return E_NOINTERFACE;
  IUnknownPtr opened;
  RETURN_IF_FAILED(workspaceAsName->Open(&opened));
  const IFeatureWorkspacePtr workspace(opened);
  if (!workspace) return E_NOINTERFACE;
  ITablePtr table;
  RETURN_IF_FAILED(workspace->OpenTable(NameOf(datasetName), &table));
  if (const IObjectClassPtr objectClass{table})
    RETURN_IF_FAILED(objectClass->get_ObjectClassID(&values.datasetID));
  return S_OK;
}

HRESULT RasterTableIdOf(IUnknown* raster, ReplicaDatasetValues& values) {
  const IDatasetPtr dataset(raster);
  if (!dataset) return E_FAIL;
  INamePtr fullName;
  RETURN_IF_FAILED(dataset->get_FullName(&fullName));
  return RasterTableId(fullName, values);
}

// Success does not prove that an id was written: an object without IObjectClass also gives S_OK
// and leaves datasetID as the caller set it.
HRESULT ObjectClassIdOf(IUnknown* object, ReplicaDatasetValues& values) {
  if (const IObjectClassPtr objectClass{object})
    RETURN_IF_FAILED(objectClass->get_ObjectClassID(&values.datasetID));
  return S_OK;
}

/// The lookup name: the target name as the target workspace would qualify it.
String LookupName(IWorkspace* workspace, TextView targetName) {
  // A workspace without the schema interface, a failed qualification and an empty result all fall
  // back to the name as given. The failure is not reported; the lookup then simply runs with the
  // unqualified name.
  const IWorkspaceSchemaImplPtr schema(workspace);
  BString qualified;
  if (schema && SUCCEEDED(schema->GetFullyQualifiedName(targetName, &qualified)) &&
      !qualified.empty())
    return String(qualified);
  return String(targetName);
}

HRESULT TargetId(IWorkspace* target, TextView targetName, ReplicaDatasetValues& values) {
  const IFeatureWorkspacePtr features(target);
  if (!features) return E_NOINTERFACE;
  // Only the catalog lookups use this qualified form. The Open calls below take targetName as it
  // was passed in.
  const String lookupName = LookupName(target, targetName);
  switch (values.datasetType) {
    case qeltDTFeatureDataset:
      return TakeLookedUpId(
          [&](int32_t* id) { return KivCoreUtil::GetFeatureDatasetID(target, lookupName, id); },
          values);
    case qeltDTFeatureClass: {
      // For the kinds that are opened, a name that cannot be opened returns the error. The kinds
      // that go through TakeLookedUpId instead report an unknown name as S_OK with an id of -1.
      IFeatureClassPtr featureClass;
      RETURN_IF_FAILED(features->OpenFeatureClass(targetName, &featureClass));
      return featureClass->get_ObjectClassID(&values.datasetID);
    }
    case qeltDTGeometricNetwork:
      return TakeLookedUpId(
          [&](int32_t* id) { return KivCoreUtil::GetGeometricNetworkId(target, lookupName, id); },
          values);
    case qeltDTTopology: {
      const ITopologyWorkspacePtr topologies(target);
      if (!topologies) return E_NOINTERFACE;
      ITopologyPtr topology;
      RETURN_IF_FAILED(topologies->OpenTopology(targetName, &topology));
      return topology->get_TopologyID(&values.datasetID);
    }
    case qeltDTTable: {
      ITablePtr table;
      RETURN_IF_FAILED(features->OpenTable(targetName, &table));
      return ObjectClassIdOf(table, values);
    }
    case qeltDTRelationshipClass: {
      IRelationshipClassPtr relationshipClass;
      RETURN_IF_FAILED(features->OpenRelationshipClass(targetName, &relationshipClass));
      return relationshipClass->get_RelationshipClassID(&values.datasetID);
    }
    case qeltDTRasterDataset:
    case qeltDTRasterCatalog: {
      const IRasterWorkspacePtr rasters(target);
      if (!rasters) return E_NOINTERFACE;
      IDatasetPtr raster;
      // The two raster kinds share the workspace interface but part here: a raster dataset's id is
      // found through its table, while a catalog is itself asked for its object class id.
      if (values.datasetType == qeltDTRasterDataset) {
        RETURN_IF_FAILED(rasters->OpenRasterDataset(targetName, &raster));
        return RasterTableIdOf(raster, values);
      }
      RETURN_IF_FAILED(rasters->OpenRasterCatalog(targetName, &raster));
      return ObjectClassIdOf(raster, values);
    }
    case qeltDTCadastralFabric:
      return TakeLookedUpId(
          [&](int32_t* id) {
            return KivCoreUtil::GetCadastralFabricID(target, lookupName, id, nullptr);
          },
          values);
    default:
      return S_OK;
  }
}

}  // namespace

HRESULT GetReplicaDatasetSourceInfo(IUnknown* dataset, IWorkspace* workspace,
                                    ReplicaDatasetValues& values) {
  const IDatasetPtr asDataset(dataset);
  if (!asDataset) return E_FAIL;
  RETURN_IF_FAILED(SplitName(asDataset, workspace, values));
  return GetDatasetTypeAndID(dataset, values);
}

HRESULT GetReplicaDatasetTargetInfo(IUnknown* sourceDataset, TextView targetName,
                                    IWorkspace* sourceWorkspace, IWorkspace* targetWorkspace,
                                    ReplicaDatasetValues& values) {
  const IDatasetPtr dataset(sourceDataset);
  if (!dataset) return E_FAIL;
  // The name parts describe the source although the id belongs to the target. If parcels is mapped
  // to parcels_copy, name holds parcels and datasetID the id of parcels_copy.
  RETURN_IF_FAILED(SplitName(dataset, sourceWorkspace, values));
  // TargetId switches on this type, so it has to be stored before the call.
  RETURN_IF_FAILED(dataset->get_Type(&values.datasetType));
  return TargetId(targetWorkspace, targetName, values);
}

HRESULT GetDatasetTypeAndID(IUnknown* dataset, ReplicaDatasetValues& values) {
  const IDatasetPtr asDataset(dataset);
  if (!asDataset) return E_FAIL;
  RETURN_IF_FAILED(asDataset->get_Type(&values.datasetType));
  switch (values.datasetType) {
    case qeltDTFeatureDataset: {
      const IFeatureDatasetRecordInfoPtr info(dataset);
      IFeatureDatasetRecordPtr record;
      // A missing interface, a failed call and a null record all end as E_INVALIDARG; the call's
      // own error code is not passed on.
      if (!info || FAILED(info->get_FeatureDatasetRecord(&record)) || !record) return E_INVALIDARG;
      return record->get_ID(&values.datasetID);
    }
    case qeltDTFeatureClass: {
      const IFeatureClassPtr featureClass(dataset);
      if (!featureClass) return E_NOINTERFACE;
      return featureClass->get_ObjectClassID(&values.datasetID);
    }
    case qeltDTGeometricNetwork: {
      // The network's id is that of its row, found by its name in its own workspace.
      IWorkspacePtr workspace;
      RETURN_IF_FAILED(asDataset->get_Workspace(&workspace));
      // The dataset's own name is passed on unchanged. LookupName serves only names that come from
      // a mapping.
      const String name = NameOf(asDataset);
      return TakeLookedUpId(
          [&](int32_t* id) { return KivCoreUtil::GetGeometricNetworkId(workspace, name, id); },
          values);
    }
    case qeltDTTopology: {
      const ITopologyPtr topology(dataset);
      if (!topology) return E_NOINTERFACE;
      return topology->get_TopologyID(&values.datasetID);
    }
    case qeltDTTable:
    case qeltDTRasterCatalog:
      return ObjectClassIdOf(dataset, values);
    case qeltDTRelationshipClass: {
      const IRelationshipClassPtr relationshipClass(dataset);
      if (!relationshipClass) return E_NOINTERFACE;
      return relationshipClass->get_RelationshipClassID(&values.datasetID);
    }
    case qeltDTRasterDataset:
      return RasterTableIdOf(dataset, values);
    // Cadastral fabrics end here as well and keep the id that the caller passed in, whereas
    // TargetId looks theirs up by name.
    default:
      return S_OK;
  }
}

}  // namespace morvath::KIVReplicationUtil
