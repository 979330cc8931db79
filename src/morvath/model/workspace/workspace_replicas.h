/*
 * Declares the COM interfaces through which a workspace lists, looks up, registers, alters and
 * refreshes its replicas, its sync replicas and the datasets that belong to them. A replica is
 * named by its name, its numeric id or its GUID text in the lookups, while the registering and
 * altering calls take the replica object itself. Each interface derives straight from IUnknown, so
 * a caller moves from one to another by asking the object for it and must allow for an object that
 * lacks it. The order of the virtual methods is the binary layout of an interface: inserting or
 * moving one breaks callers built against the old order.
 */
#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// Pointers to these types are all that the signatures below need, so the header does not include
// their definitions. A source file that calls through such a pointer must include the defining
// header itself.
struct IEnumGPSyncReplica;
struct IEnumReplica;
struct IEnumReplicaDataset;
struct IFIDSet;
struct IGPSyncReplica;
struct ILongArray;
struct IReplica;
struct IReplica2;
struct IReplicaDataset;
struct IReplicaDescription;
struct IStringArray;

/// The replicas registered in a workspace. A lookup that finds none answers S_FALSE and null.
struct IWorkspaceReplicas2 : IUnknown {
  static constexpr GUID kId = "{3CF9462C-EC7A-597D-A2ED-617A76962E7F}"_guid;

  virtual HRESULT get_Replicas(IEnumReplica** replicas) = 0;
  virtual HRESULT get_ReplicaByName(TextView name, IReplica** replica) = 0;
  virtual HRESULT get_ReplicaByID(int32_t id, IReplica** replica) = 0;
  virtual HRESULT get_ReplicaByGuid(TextView guid, IReplica** replica) = 0;
  virtual HRESULT RefreshReplicas() = 0;
  virtual HRESULT RefreshReplica(TextView guid) = 0;
};
using IWorkspaceReplicas2Ptr = ComPtr<IWorkspaceReplicas2>;

// Reads and refreshes both kinds of registration: methods with Sync in their name deal in
// IGPSyncReplica, the other enumerator deals in IReplica. It does not extend IWorkspaceReplicas2,
// so the lookups of plain replicas have to be reached through that interface.
struct IWorkspaceReplicasImpl : IUnknown {
  static constexpr GUID kId = "{8BC38DAB-6EE4-4E32-9E0B-3A005F8479EC}"_guid;

  virtual HRESULT get_Replicas2(VARIANT_BOOL useSchemaCache, IEnumReplica** replicas) = 0;
  virtual HRESULT get_SyncReplicas(IEnumGPSyncReplica** replicas) = 0;
  virtual HRESULT get_SyncReplicaByName(TextView name, IGPSyncReplica** replica) = 0;
  virtual HRESULT get_SyncReplicaByID(int32_t id, IGPSyncReplica** replica) = 0;
  virtual HRESULT get_SyncReplicaByGuid(TextView guid, IGPSyncReplica** replica) = 0;
  virtual HRESULT RefreshSyncReplicas() = 0;
  // The flag tells how the text before it is to be read: VARIANT_TRUE for a GUID, VARIANT_FALSE
  // for a name. The two arguments must change together, here and in the two methods below.
  virtual HRESULT RefreshSyncReplica(TextView nameOrGuid, VARIANT_BOOL byGuid) = 0;
  virtual HRESULT GetReplicaCount(TextView nameOrGuid, VARIANT_BOOL byGuid, int32_t* count) = 0;
  virtual HRESULT RefreshReplicaEx(TextView nameOrGuid, VARIANT_BOOL byGuid) = 0;
  virtual HRESULT get_ReplicaNames(IStringArray** names) = 0;
  // Besides the flag there are two lists to receive, and by the COM rule for out parameters the
  // caller releases what it is given.
  virtual HRESULT IsVersionReferencedBySyncReplicas(TextView version, VARIANT_BOOL* referenced,
                                                    IStringArray** names, IStringArray** ids) = 0;
  virtual HRESULT GetReplicaIdsForReplicaVersion(int32_t definitionType, TextView version,
                                                 int32_t* count, IStringArray** ids) = 0;
  virtual HRESULT ClearReplicaNames() = 0;
};
using IWorkspaceReplicasImplPtr = ComPtr<IWorkspaceReplicasImpl>;

// Changes the registrations, of whole replicas and of single datasets, and tells which replicas
// use a given dataset.
struct IWorkspaceReplicasAdmin3 : IUnknown {
  static constexpr GUID kId = "{9AA14E6D-AA5A-4DAE-A868-D70E8FD5A0BE}"_guid;

  virtual HRESULT AlterReplica(IReplica* replica) = 0;
  virtual HRESULT AlterReplica2(IReplica* replica, VARIANT_BOOL alterDatasets) = 0;
  /// `id` may be null.
  virtual HRESULT RegisterReplica(IReplica* replica, int32_t* id) = 0;
  virtual HRESULT UnregisterReplica(IReplica* replica, VARIANT_BOOL deleteVersions) = 0;
  virtual HRESULT CanRegisterReplicaDataset(IReplicaDataset* dataset, IReplica* replica,
                                            VARIANT_BOOL* can) = 0;
  // The rows argument, the geometry flag, the query and the selection travel with the call and are
  // not read from the dataset argument, so a caller that registers a dataset again has to supply
  // them again.
  virtual HRESULT RegisterReplicaDataset(IReplicaDataset* dataset, qeltRowsType rows,
                                         VARIANT_BOOL useGeometry, TextView definitionQuery,
                                         IFIDSet* selection, IReplica* replica) = 0;
  virtual HRESULT CanUnregisterReplicaDataset(IReplicaDataset* dataset, VARIANT_BOOL* can) = 0;
  virtual HRESULT UnregisterReplicaDataset(IReplicaDataset* dataset, IReplica* replica) = 0;
  // A dataset is identified here by its type and its id together, so an id must be passed with the
  // type that it belongs to.
  virtual HRESULT get_IsReferencedByReplica(qeltDatasetType type, int32_t datasetId,
                                            VARIANT_BOOL* referenced) = 0;
  virtual HRESULT get_ReplicasByDataset(qeltDatasetType type, int32_t datasetId,
                                        ILongArray** replicaIds) = 0;
};
using IWorkspaceReplicasAdmin3Ptr = ComPtr<IWorkspaceReplicasAdmin3>;

/// The registry of replicas and sync replicas, as the replication tools reach it.
struct IWorkspaceReplicasAdminImpl : IUnknown {
  static constexpr GUID kId = "{67D031CA-9D11-4343-BD4E-D8A3AEBCF97D}"_guid;

  // This and the next method take IReplica2, so a caller that holds an IReplica must first query
  // for the newer interface.
  virtual HRESULT WriteGenerationNumbersAndState(IReplica2* replica) = 0;
  virtual HRESULT RefreshGenerationNumbers(IReplica2* replica) = 0;
  /// Whether the version is one that a replica's synchronisation made; `replicaVersion` is that
  /// replica's own version. E_NOTIMPL for a workspace without versions.
  virtual HRESULT IsVersionReferencedByReplica(TextView version, VARIANT_BOOL* referenced,
                                               BSTR* replicaName, BSTR* replicaVersion,
                                               int32_t* replicaId) = 0;
  virtual HRESULT GetReplicaReconcileReceiveName(TextView version, BSTR* name) = 0;
  virtual HRESULT GetReplicaReconcileReceiveNames(TextView version, BSTR* receiveVersion,
                                                  BSTR* reconcileVersion) = 0;
  virtual HRESULT RegisterReplica2(IReplica* replica, VARIANT_BOOL registerDatasets,
                                   VARIANT_BOOL reserved, int32_t* id) = 0;
  virtual HRESULT RegisterSyncReplica(IGPSyncReplica* replica, int32_t* id) = 0;
  virtual HRESULT UnregisterSyncReplica(IGPSyncReplica* replica) = 0;
  virtual HRESULT ValidateSyncReplica(IGPSyncReplica* replica) = 0;
  virtual HRESULT UpdateReplicaGenerationNumbers(IGPSyncReplica* replica) = 0;
};
using IWorkspaceReplicasAdminImplPtr = ComPtr<IWorkspaceReplicasAdminImpl>;

// Gives the datasets of one replica without the replica object: its name or its id is enough.
struct IWorkspaceReplicaDatasets : IUnknown {
  static constexpr GUID kId = "{D165C176-F4EF-5FA8-8576-F0833B4E8BCB}"_guid;

  virtual HRESULT get_ReplicaDatasetsByName(TextView replicaName,
                                            IEnumReplicaDataset** datasets) = 0;
  virtual HRESULT get_ReplicaDatasetsByID(int32_t replicaId, IEnumReplicaDataset** datasets) = 0;
};
using IWorkspaceReplicaDatasetsPtr = ComPtr<IWorkspaceReplicaDatasets>;

struct IWorkspaceReplicaDatasetsImpl : IUnknown {
  static constexpr GUID kId = "{A390D744-2C5E-5DC0-957C-B2EA11AB0552}"_guid;

  // Hands back two enumerations from one call, the full one and the one narrowed by the access
  // asked for, and both are the caller's to release.
  virtual HRESULT GetReplicaDatasets(int32_t replicaId, qeltReplicaDatasetAccessType access,
                                     IReplicaDescription* description, IEnumReplicaDataset** all,
                                     IEnumReplicaDataset** accessible) = 0;
  // Starts from an enumeration that the caller already holds instead of a replica id, and so needs
  // the replica type passed in as well.
  virtual HRESULT GetFilteredReplicaDatasets(IEnumReplicaDataset* datasets, qeltReplicaType type,
                                             qeltReplicaDatasetAccessType access,
                                             IReplicaDescription* description,
                                             IEnumReplicaDataset** filtered) = 0;
  virtual HRESULT RefreshReplicaDatasets(IReplica* replica) = 0;
};
using IWorkspaceReplicaDatasetsImplPtr = ComPtr<IWorkspaceReplicaDatasetsImpl>;

/// What a workspace does when a child replica has been registered in it and readied for
/// synchronisation, before the registration is committed. A failure takes the registration back.
struct IChildReplicaRegistration : IUnknown {
  static constexpr GUID kId = "{0295A06C-444F-4F71-89BF-9B57AB5F9BF5}"_guid;

  // The call carries no argument, so the result code is the implementer's one means of objecting:
  // a failure code undoes the registration, a success code lets it be committed.
  virtual HRESULT ChildReplicaRegistered() = 0;
};
using IChildReplicaRegistrationPtr = ComPtr<IChildReplicaRegistration>;

}  // namespace morvath
