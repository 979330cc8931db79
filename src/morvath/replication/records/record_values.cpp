// What a replica's rows hold, read from the replica.

#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/replication/records/connection_info.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {

HRESULT GatherReplicaRecordValues(IWorkspace* workspace, IReplica* replica,
                                  VARIANT_BOOL keepCredentials, ReplicaRecordValues& values) {
  if (!replica) return E_POINTER;
  const IReplica2Ptr extended(replica);
  const IReplicaImplPtr impl(replica);
  if (!extended || !impl) return E_NOINTERFACE;
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;

  ReplicaRecordValues gathered;
  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(NameOf(replica), &database, &owner, &table));
  gathered.name = table;
  gathered.owner = TextOf(replica, &IReplica::get_Owner);
  gathered.version = TextOf(replica, &IReplica::get_Version);
  RETURN_IF_FAILED(replica->get_ParentID(&gathered.parentID));
  RETURN_IF_FAILED(replica->get_ReplicaDate(&gathered.replicaDate));
  if (const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description)) {
    RETURN_IF_FAILED(ObjectToBlob(
        description, int32_t{KivCoreUtil::CurrentPallyxVersionForPersistence(workspace)},
        gathered.description));
  }
  gathered.replicaGuid = RemoveGUIDBraces(TextOf(replica, &IReplica::get_ReplicaGuid));

  // A sibling workspace name is the truth of the connection; without one the stored text stays.
  if (const IWorkspaceNamePtr sibling = ObjectOf(replica, &IReplica::get_ConnectionInfo)) {
    BString text;
    RETURN_IF_FAILED(GetConnectionInfo(sibling, keepCredentials, &text));
    gathered.connectionInfo = text;
  } else {
    gathered.connectionInfo = TextOf(extended, &IReplica2::get_ConnectionText);
  }

  RETURN_IF_FAILED(replica->get_ReplicaType(&gathered.replicaType));
  RETURN_IF_FAILED(extended->get_MyGen(&gathered.myGen));
  RETURN_IF_FAILED(extended->get_SibGen(&gathered.sibGen));
  RETURN_IF_FAILED(extended->get_SibMyGen(&gathered.sibMyGen));
  RETURN_IF_FAILED(extended->get_AccessType(&gathered.accessType));
  RETURN_IF_FAILED(extended->get_ReconcilePolicy(&gathered.reconcilePolicy));
  RETURN_IF_FAILED(extended->get_ReplicaState(&gathered.replicaState));
  gathered.inTransportFile = FlagOf(impl, &IReplicaImpl::get_InTransportFile);
  gathered.resolveDSNameConflicts = FlagOf(impl, &IReplicaImpl::get_ResolveDSNameConflicts);
  gathered.useArchiving =
      FlagOf(IReplicaArchivingPtr(replica), &IReplicaArchiving::get_UseArchiving);
  RETURN_IF_FAILED(impl->get_MyTime(&gathered.myTime));
  RETURN_IF_FAILED(impl->get_SibTime(&gathered.sibTime));
  RETURN_IF_FAILED(impl->get_SibMyTime(&gathered.sibMyTime));
  values = std::move(gathered);
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
