#pragma once

// The stored records of replicas and their datasets, in the older system tables ("KIV_Replicas",
// "KIV_ReplicasEx", "KIV_ReplicaDatasets") or, where the workspace keeps its schema in the item
// catalog, as replica and replica-dataset items. Each operation of the table form hands the whole
// call to its catalog twin, whose name ends in Ex, when the workspace keeps a catalog. None opens
// a transaction: what it wrote before a failure stays, for the caller's transaction to undo.

#include <vector>

#include "morvath/platform/framework/containers/base_array.h"

#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
struct IRowBuffer;
struct ITable;
}  // namespace morvath

namespace morvath::KIVReplicationUtil {

/// The values of one replica's two rows.
struct ReplicaRecordValues {
  String name;  ///< the table part of the replica's name
  String owner;
  String version;
  int32_t parentID = -1;
  double replicaDate = 0;
  Variant description;  ///< a memory blob with the persisted description, or empty
  String replicaGuid;   ///< without braces
  String connectionInfo;
  qeltReplicaType replicaType = qeltReplicaTypeTwoWay;
  int32_t myGen = -1;
  int32_t sibGen = -1;
  int32_t sibMyGen = -1;
  qeltReplicaAccessType accessType = qeltReplicaAccessNone;
  qeltReplicaReconcilePolicyType reconcilePolicy = qeltReplicaReconcileDefault;
  qeltReplicaState replicaState = qeltReplicaState(0);
  bool inTransportFile = false;
  bool resolveDSNameConflicts = false;
  bool useArchiving = false;
  Variant myTime = Variant::Null();
  Variant sibTime = Variant::Null();
  Variant sibMyTime = Variant::Null();
};

/// The values of one "KIV_ReplicaDatasets" row.
struct ReplicaDatasetValues {
  qeltDatasetType datasetType = qeltDTAny;
  int32_t datasetID = -1;
  String name;
  String parentOwner;
  String parentDB;
  int32_t replicaID = -1;
};

/// Where a reader puts what it read of a replica's record. A null pointer is not read. Out texts
/// and objects belong to the caller.
struct ReplicaRecordOuts {
  BSTR* name = nullptr;
  BSTR* owner = nullptr;
  BSTR* version = nullptr;
  int32_t* parentId = nullptr;  ///< not kept in the catalog form
  double* date = nullptr;
  IUnknown** description = nullptr;
  BSTR* guid = nullptr;
  int32_t* replicaId = nullptr;     ///< filled by the readers of the catalog form
  IUnknown** connection = nullptr;  ///< a workspace name
  qeltReplicaType* type = nullptr;
  int32_t* myGen = nullptr;
  int32_t* sibGen = nullptr;
  int32_t* sibMyGen = nullptr;
  int16_t* suspendedState = nullptr;  ///< not kept in the catalog form
  qeltReplicaAccessType* accessType = nullptr;
  VARIANT* myTime = nullptr;
  VARIANT* sibTime = nullptr;
  VARIANT* sibMyTime = nullptr;
  int64_t* serverGen = nullptr;  ///< kept in the catalog form only

  /// Whether anything of "KIV_ReplicasEx" is asked for.
  bool AsksForExtension() const {
    return myGen || sibGen || sibMyGen || suspendedState || accessType || myTime || sibTime ||
           sibMyTime;
  }
};

using ReplicaDatasetList = std::vector<IReplicaDatasetPtr>;

// ---- Writing (both forms)

/// Writes a new replica record in the replica's own workspace and gives its id and a new
/// definition built from the replica. `id` may be null. The replica takes its GUID without braces.
HRESULT WriteReplicaRecord(IReplica* replica, VARIANT_BOOL localTargetNames, int32_t* id,
                           IGPReplica** stored);
/// One record for each dataset but raster datasets, raster catalogs and mosaic datasets. The
/// catalog form writes the datasets of the definition's description.
HRESULT WriteReplicaDatasetsRecords(IWorkspace* workspace, IEnumReplicaDataset* datasets,
                                    IGPReplica* stored);
/// A raster kind is E_NOTIMPL.
HRESULT AddReplicaDatasetRecord(IWorkspace* workspace, IReplicaDataset* dataset, IReplica* replica);
/// Rewrites a replica's record. `keepCredentials` keeps "USER" and "PASSWORD" in the stored
/// connection text, the password protected; `renameItem` lets the catalog form rename the item.
HRESULT AlterReplicaRecord(IWorkspace* workspace, IReplica* replica, VARIANT_BOOL keepCredentials,
                           bool renameItem);

// ---- Reading

/// S_FALSE when there is no record. A missing "KIV_ReplicasEx" or row of it leaves what it would
/// fill as it was; a failure to read it is returned when any of that is asked for.
HRESULT ReadReplicaRecordByID(IWorkspace* workspace, int32_t replicaId,
                              const ReplicaRecordOuts& outs);

// ---- Deleting

HRESULT DeleteReplicaRecord(IWorkspace* workspace, IReplica* replica);
HRESULT DeleteReplicaDatasetsRecords(IWorkspace* workspace, IReplica* replica);
HRESULT DeleteReplicaDatasetRecord(IWorkspace* workspace, int32_t replicaId, int32_t datasetId,
                                   qeltDatasetType type);
/// In both forms the log is a table.
HRESULT DeleteReplicaLog(IWorkspace* workspace, int32_t replicaId);

// ---- The table form's pieces

HRESULT InsertReplicaRows(IWorkspace* workspace, const ReplicaRecordValues& values,
                          IUnknown* description, int32_t* replicaId);
/// The values of a replica, as its rows would hold them now.
HRESULT GatherReplicaRecordValues(IWorkspace* workspace, IReplica* replica,
                                  VARIANT_BOOL keepCredentials, ReplicaRecordValues& values);

// ---- A replica's datasets by kind. Each appends to the list.

HRESULT GetReplicaObjectClasses(IWorkspace* workspace, int32_t replicaId,
                                ReplicaDatasetList& datasets);
/// `hasTable` gets, for each relationship class, whether it is attributed or many-to-many.
HRESULT GetAllReplicaRelClasses(IWorkspace* workspace, int32_t replicaId,
                                ReplicaDatasetList& datasets, std::vector<bool>& hasTable);
HRESULT GetReplicaTopologies(IWorkspace* workspace, int32_t replicaId,
                             ReplicaDatasetList& datasets);
// The same into an array of raw pointers: each element holds one reference, which the caller
// releases. What was listed before a failure is appended too.
HRESULT GetReplicaObjectClasses(IWorkspace* workspace, int32_t replicaId,
                                BaseArray<IReplicaDataset*>& datasets);
HRESULT GetReplicaTopologies(IWorkspace* workspace, int32_t replicaId,
                             BaseArray<IReplicaDataset*>& datasets);
HRESULT GetReplicaGeometricNetworks(IWorkspace* workspace, int32_t replicaId,
                                    ReplicaDatasetList& datasets);
HRESULT GetReplicaFeatureDatasets(IWorkspace* workspace, int32_t replicaId,
                                  ReplicaDatasetList& datasets);

// ---- The catalog form

/// `keepId` leaves the replica's id as it was; `prepareOnly` builds the definition and stores
/// nothing, and gives no id.
HRESULT WriteReplicaRecordEx(IReplica* replica, VARIANT_BOOL localTargetNames, VARIANT_BOOL keepId,
                             bool prepareOnly, int32_t* id, IGPReplica** stored);
HRESULT WriteReplicaRecordEx(ICatalogDataset* catalog, IReplica* replica,
                             VARIANT_BOOL localTargetNames, VARIANT_BOOL keepId, bool prepareOnly,
                             int32_t* id, IGPReplica** stored);
HRESULT WriteReplicaDatasetsRecordsEx(IWorkspace* workspace, IEnumReplicaDataset* datasets,
                                      IGPReplica* stored, bool prepareOnly);
HRESULT AddReplicaDatasetRecordEx(IWorkspace* workspace, IReplicaDataset* dataset,
                                  IReplica* replica);
HRESULT DeleteReplicaRecordEx(IWorkspace* workspace, IReplica* replica);
/// S_FALSE when the replica has no dataset items.
HRESULT DeleteReplicaDatasetsRecordsEx(IWorkspace* workspace, IReplica* replica);
HRESULT DeleteReplicaDatasetRecordEx(IWorkspace* workspace, int32_t datasetId, int32_t replicaId,
                                     qeltDatasetType type);
HRESULT AlterReplicaRecordEx(IWorkspace* workspace, IReplica* replica, VARIANT_BOOL keepCredentials,
                             bool renameItem);

/// E_NOTIMPL for a workspace without a catalog. A definition of another kind is no record:
/// S_FALSE, and nothing filled.
HRESULT ReadReplicaRecordByGUIDEx(IWorkspace* workspace, TextView guid,
                                  const ReplicaRecordOuts& outs);
/// As ReadReplicaRecordByGUIDEx; `outs.guid` gets the GUID, and the id is the item's.
HRESULT ReadReplicaRecordByIDEx(IWorkspace* workspace, int32_t replicaId,
                                const ReplicaRecordOuts& outs);
HRESULT ExtractFromReplicaRecord(IReplica2* replica, IWorkspace* workspace,
                                 const ReplicaRecordOuts& outs);
/// Every dataset, and those that have rows of their own. S_FALSE when the replica has no dataset
/// items. Items whose dataset is gone are deleted.
HRESULT GetReplicaDatasetsFromCatalog(TextView guid, int32_t replicaId, IWorkspace* workspace,
                                      ReplicaDatasetList& all, ReplicaDatasetList& objectClasses);
HRESULT GetReplicaObjectClassesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                           ReplicaDatasetList& datasets);
HRESULT GetReplicaTopologiesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                        ReplicaDatasetList& datasets);
HRESULT GetReplicaObjectClassesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                           BaseArray<IReplicaDataset*>& datasets);
HRESULT GetReplicaTopologiesFromCatalog(int32_t replicaId, IWorkspace* workspace,
                                        BaseArray<IReplicaDataset*>& datasets);

/// Moves the listed datasets into an array of raw pointers, each with its reference, and answers
/// `listed`.
HRESULT HandOutDatasets(HRESULT listed, ReplicaDatasetList& list,
                        BaseArray<IReplicaDataset*>& datasets);

}  // namespace morvath::KIVReplicationUtil
