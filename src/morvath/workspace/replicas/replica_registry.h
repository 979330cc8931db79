#pragma once

#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/workspace/replicas/replica_table.h"

namespace morvath {

class FdbWorkspace;
class SystemRow;

/// The replicas and sync replicas of a workspace, read from storage once and then handed out as the
/// same objects. Replicas are keyed by their owner-qualified names, sync replicas by their GUIDs
/// without braces, both upper-cased. The registry changes only after what it mirrors is stored.
class ReplicaRegistry {
 public:
  explicit ReplicaRegistry(FdbWorkspace& owner) : workspace(owner) {}
  ReplicaRegistry(const ReplicaRegistry&) = delete;
  ~ReplicaRegistry() {
    ReleaseReplicas();
    ReleaseSyncReplicas();
  }

  // ---- Reading

  /// S_FALSE when everything was read already. `type` 15 asks for every type.
  HRESULT InstantiateReplicas(qeltReplicaType type, VARIANT_BOOL useSchemaCache);
  HRESULT InstantiateSyncReplicas();
  /// Reads the replica rows that match, and then their extension rows. A missing table has none.
  HRESULT ReadReplicaRows(TextView where);
  HRESULT ReadExtensionRows(TextView where);
  /// Registers a replica built from its definition, under its key.
  HRESULT SetReplicaInHash(int32_t id, IGPReplica* definition);
  HRESULT RefreshReplicaFromCatalog(TextView text, bool byName);
  HRESULT RefreshReplicaByReplicaIdFromCatalog(int32_t id);
  HRESULT RefreshSyncReplicaFromCatalog(TextView text, bool byName);

  /// Unbinds the replicas, which callers may still hold, and forgets them.
  void ReleaseReplicas();
  void ReleaseSyncReplicas();

  // ---- Keys and names

  /// The owner-qualified name under which the table form registers a replica.
  String NormalizeName(TextView name);
  static String KeyOf(IReplica* replica);
  static String KeyOf(TextView name, int32_t id);
  static String SyncKeyOf(TextView guid);
  IReplicaPtr FindByID(int32_t id) const;
  /// The conflict copies of a replica that syncs through a changes version.
  HRESULT DeleteReplicaConflictVersions(IReplica* replica);
  /// Deletes the changes version of the replica of that name and id when it is a conflict copy
  /// that is not protected. S_FALSE when there is none to delete, or no versions.
  HRESULT DeleteConflictVersion(TextView name, int32_t id);

  // ---- Datasets

  /// The full list of a replica's datasets and those with rows of their own, filtered unless
  /// `access` is 3.
  HRESULT GetReplicaDatasets(IReplica* replica, qeltReplicaDatasetAccessType access,
                             IReplicaDescription* description, IEnumReplicaDataset** all,
                             IEnumReplicaDataset** second);
  HRESULT GetFilteredReplicaDatasets(IEnumReplicaDataset* datasets, qeltReplicaType type,
                                     qeltReplicaDatasetAccessType access,
                                     IReplicaDescription* description,
                                     IEnumReplicaDataset** filtered);
  HRESULT TransferTargetNamesAndLayerInfos(IEnumReplicaDataset* source, VARIANT_BOOL copyTargetName,
                                           IEnumReplicaDataset* target);
  HRESULT SetReplicaDatasetTargetName(IEnumReplicaDataset* datasets, qeltReplicaType type,
                                      IGPReplicaDatasets* definitions, VARIANT_BOOL bothWays);
  /// Gives a replica its dataset lists as they are stored now.
  HRESULT SetDatasetLists(IReplica* replica, IEnumReplicaDataset* current, VARIANT_BOOL copyNames);

  FdbWorkspace& workspace;
  ReplicaTable<IReplicaPtr> replicas;
  ReplicaTable<IGPSyncReplicaPtr> syncReplicas;
  bool replicasInstantiated = false;
  bool syncReplicasInstantiated = false;
  bool cachesActive = false;
  IStringArrayPtr names;

 private:
  HRESULT ReplicaFromRow(const SystemRow& row);
  HRESULT ApplyExtensionRow(const SystemRow& row);
  HRESULT InstantiateReplicasEx();
  HRESULT RegisterBuilt(IReplica* replica, const String& key);
  bool IsReplicasSchemaCacheStale();
  HRESULT ActivateReplicasSchemaCache(bool activate);
};

}  // namespace morvath
