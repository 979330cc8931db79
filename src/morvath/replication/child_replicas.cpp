/*
 * Turns a parent replica into the record of its child, and registers a child in the workspace that
 * will hold its data. The definition overload of RegisterChildReplica builds a replica, gives it
 * the datasets of its description and passes it to the replica overload, which checks the
 * workspace, registers inside a transaction and then prepares versions and archiving.
 * RegisterReplicaDatasetsAsVersioned works through the replica's dataset list and asks
 * GetDescriptionDatasetFlag which tables to leave alone. A failure after the transaction has begun
 * also undoes the registration.
 */
#include "morvath/replication/child_replicas.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/replicas/gp_replica_description.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/raster_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/replication/data_checks.h"
#include "morvath/replication/records/connection_info.h"
#include "morvath/replication/versions/version_names.h"

namespace morvath::KIVReplicationUtil {
namespace {

constexpr Message kNeedsNewerRelease{
    3403,
    u"Invalid output vornast release. One way replica to personal "
    u"and file vornast is supported only on 9.3 or later releases.  "};

HRESULT Refuse(HRESULT code, TextView description = {}) {
  return FdaCoreUtil::ChainError(code, IReplica::kId, description);
}

/// Checks that the workspace can be the child of the replica, and names its version.
HRESULT CheckChildWorkspace(IReplica& replica, IWorkspace* workspace) {
  // A type that can't be read counts as two-way and so goes through the checks. Other types return
  // here, before the replica's version is changed.
  if (ValueOf(&replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay) !=
      qeltReplicaTypeTwoWay) {
    return S_OK;
  }
  const auto access =
      ValueOf(IReplica2Ptr(&replica), &IReplica2::get_AccessType, qeltReplicaAccessNone);
  const bool archives =
      FlagOf(IReplicaArchivingPtr(&replica), &IReplicaArchiving::get_UseArchiving);
  const IVersionedWorkspacePtr versions(workspace);
  IVersionPtr current;
  if (versions) RETURN_IF_FAILED(versions->get_CurrentVersion(&current));
  // With a read-only parent and archiving, the child must be connected to its default version; the
  // two are compared as objects, not by name.
  if (versions && access == qeltReplicaParentReadOnly && archives) {
    IVersionPtr standard;
    RETURN_IF_FAILED(versions->get_DefaultVersion(&standard));
    if (!IsSameObject(current, standard)) return Refuse(kErrorArchivingNeedsDefaultVersion);
  }
  // Without versioning, access decides: read-write on both sides and a read-only parent are
  // refused here, each with its own code, while a read-only child passes on to the release check
  // below.
  if (!versions && access == qeltReplicaBothReadWrite) {
    return Refuse(kErrorReplicaAccessNeedsVersioning);
  }
  if (!versions && access == qeltReplicaParentReadOnly) {
    return Refuse(kErrorArchivingNeedsVersioning);
  }
  VARIANT_BOOL isOld = VARIANT_FALSE;
  RETURN_IF_FAILED(KivCoreUtil::IsAtOrBelowRelease(workspace, 2, 2, 0, &isOld));
  if (!versions && access == qeltReplicaChildReadOnly && isOld) {
    return Refuse(kErrorReplicaNeedsNewerRelease, kNeedsNewerRelease);
  }
  // Set for versioned workspaces only, since the others have no current version. It happens before
  // registration, so RegisterReplica2 is given a replica that already names the child's version.
  if (current) {
    const IReplicaEditPtr edit(&replica);
    if (edit) RETURN_IF_FAILED(edit->put_Version(TextOf(current, &IVersion::get_VersionName)));
  }
  return S_OK;
}

/// A version under `parent` that is marked as a replica's own.
HRESULT CreateReplicaVersion(IVersion& parent, TextView name, IVersionPtr& created) {
  RETURN_IF_FAILED(parent.CreateVersion(name, &created));
  const IVersionImplPtr marks(created);
  if (!marks) return E_NOINTERFACE;
  return marks->put_IsReplicaVersion(VARIANT_TRUE);
}

/// How much of the data model the replica carries, as its description tells; the full model when
/// it has no description to tell.
qeltReplicaModelType ModelTypeOf(IReplica& replica) {
  const IReplicaDescriptionImplPtr description{ObjectOf(&replica, &IReplica::get_Description)};
  return ValueOf(description, &IReplicaDescriptionImpl::get_ModelType, qeltModelTypeFullVornast);
}

/// Readies the child workspace for synchronisation once the replica is registered under `id`.
HRESULT PrepareForSync(IReplica& replica, int32_t id, IWorkspace* workspace) {
  const qeltReplicaType type = ValueOf(&replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  const auto access =
      ValueOf(IReplica2Ptr(&replica), &IReplica2::get_AccessType, qeltReplicaAccessNone);
  const bool archives =
      FlagOf(IReplicaArchivingPtr(&replica), &IReplicaArchiving::get_UseArchiving);
  const qeltReplicaModelType model = ModelTypeOf(replica);
  const bool versioned = Supports<IVersionedWorkspace>(workspace);
  // An archiving replica is done within this block. Only a two-way one needs work: a read-only
  // child with a full model has its datasets registered as versioned, a read-only parent has that
  // and archiving too, and other access needs neither.
  if (archives) {
    if (type != qeltReplicaTypeTwoWay) return S_OK;
    if (access == qeltReplicaChildReadOnly) {
      return model == qeltModelTypeFullVornast
                 ? RegisterReplicaDatasetsAsVersioned(&replica, workspace)
                 : S_OK;
    }
    if (access != qeltReplicaParentReadOnly) return S_OK;
    RETURN_IF_FAILED(RegisterReplicaDatasetsAsVersioned(&replica, workspace));
    return EnableArchiving(&replica, workspace, qeltReplicaParentReadOnly);
  }
  // From here on the work is about versions, so an unversioned workspace is finished.
  if (!versioned) return S_OK;
  // A simple model read only on the child side stays unversioned, unless it is a check-out.
  const bool staysUnversioned = model == qeltModelTypeSimple &&
                                access == qeltReplicaChildReadOnly &&
                                type != qeltReplicaTypeCheckOut;
  if (!staysUnversioned) RETURN_IF_FAILED(RegisterReplicaDatasetsAsVersioned(&replica, workspace));
  // A two-way replica gets a send version with a read-only parent or with read-write on both
  // sides; a read-only child gets none.
  const bool needsSendVersion =
      type == qeltReplicaTypeTwoWay &&
      (access == qeltReplicaParentReadOnly || access == qeltReplicaBothReadWrite);
  if (!needsSendVersion && type != qeltReplicaTypeCheckOut) return S_OK;

  IVersionPtr current;
  RETURN_IF_FAILED(IVersionedWorkspacePtr(workspace)->get_CurrentVersion(&current));
  if (!current) return E_FAIL;
  if (needsSendVersion) {
    IVersionPtr send;
    // The name is built from the id, which exists only once the replica is registered.
    return CreateReplicaVersion(*current, MakeReplicationSyncSendName(id, 0), send);
  }
  // A check-out works in a version of its own name, under the replica's sync version.
  const String versionName = TextOf(&replica, &IReplica::get_Version);
  BString syncName;
  RETURN_IF_FAILED(GetReplicaSyncVersionName(
      versionName.empty() ? TextView() : TextView(versionName), id, type, &syncName));
  IVersionPtr sync, own;
  // The versions form a chain: the sync version under the current one, and the replica's own under
  // the sync version. Only the sync version is marked as a replica version, since the last one is
  // made by a plain CreateVersion.
  RETURN_IF_FAILED(CreateReplicaVersion(*current, syncName, sync));
  return sync->CreateVersion(versionName, &own);
}

/// A name as the workspace qualifies it; unchanged where it can't.
String QualifiedIn(IWorkspace* workspace, const String& name) {
  // The workspace may be null, when the parent replica gives none; the schema pointer is then
  // empty and the name comes back as it was.
  const IWorkspaceSchemaImplPtr schema(workspace);
  BString qualified;
  if (!schema || name.empty() || FAILED(schema->GetFullyQualifiedName(name, &qualified))) {
    return name;
  }
  return String(qualified);
}

/// The stored text of the workspace's own name, without its credentials; empty when the
/// workspace is not named by connection properties.
String ConnectionTextOf(IWorkspace* workspace) {
  const IWorkspaceNamePtr name{ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName)};
  BString text;
  if (!name || FAILED(GetConnectionInfo(name, VARIANT_FALSE, &text))) return {};
  return String(text);
}

/// The object class that stores a raster dataset's cells, reached through its full name.
HRESULT OpenRasterStorage(IWorkspace* workspace, TextView name, IUnknownPtr& storage) {
  const IRasterWorkspaceExPtr rasters(workspace);
  if (!rasters) return E_NOINTERFACE;
  IRasterDatasetPtr raster;
  RETURN_IF_FAILED(rasters->OpenRasterDataset(name, &raster));
  // The storage class, not the raster dataset, is what gets registered as versioned.
  const IRasterDatasetStorageNamePtr fullName{
      ObjectOf(IDatasetPtr(raster), &IDataset::get_FullName)};
  if (!fullName) return E_NOINTERFACE;
  return fullName->OpenStorageClass(&storage);
}

/// A replica made from its definition lists the datasets of its description.
HRESULT GiveDatasetsOfDescription(IReplica* replica) {
  std::vector<IReplicaDatasetPtr> datasets;
  const IReplicaDescriptionImplPtr description{ObjectOf(replica, &IReplica::get_Description)};
  IGPReplicaDatasetsPtr definitions;
  // Without a description the count stays 0 and the replica is given an empty list rather than an
  // error.
  if (description) RETURN_IF_FAILED(description->get_ReplicaDatasets(&definitions));
  int32_t count = 0;
  if (definitions) RETURN_IF_FAILED(definitions->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGPReplicaDatasetPtr element;
    RETURN_IF_FAILED(definitions->get_Element(i, &element));
    IReplicaDatasetEditPtr dataset;
    RETURN_IF_FAILED(CreateObject(kReplicaDatasetClass, &dataset));
    RETURN_IF_FAILED(dataset->put_Name(TextOf(element, &IGPReplicaDataset::get_DatasetName)));
    RETURN_IF_FAILED(
        dataset->put_Type(ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny)));
    // An element that can't tell its id gets -1, and one that can't tell its type qeltDTAny, which
    // RegisterReplicaDatasetsAsVersioned passes over.
    RETURN_IF_FAILED(
        dataset->put_DatasetID(ValueOf(element, &IGPReplicaDataset::get_DatasetID, -1)));
    // The parent's owner and database are kept with each dataset because GetDescriptionDatasetFlag
    // later rebuilds the parent's table name from them.
    RETURN_IF_FAILED(
        dataset->put_ParentOwner(TextOf(element, &IGPReplicaDataset::get_ParentOwner)));
    RETURN_IF_FAILED(
        dataset->put_ParentDatabase(TextOf(element, &IGPReplicaDataset::get_ParentDatabase)));
    datasets.emplace_back(dataset);
  }
  const IReplicaImplPtr impl(replica);
  if (!impl) return E_NOINTERFACE;
  return impl->putref_ReplicaDatasets(
      MakeObject<SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>>(std::move(datasets)));
}

}  // namespace

HRESULT RegisterChildReplica(IGPReplica* definition, IWorkspace* workspace) {
  if (!definition || !workspace) return E_POINTER;
  const String guid = TextOf(definition, &IGPReplica::get_ReplicaGuid);
  const IWorkspaceReplicas2Ptr registry(workspace);
  if (registry) {
    // The refresh lets the search below see current records. Its failure doesn't stop the
    // registration, so the error information it leaves is cleared and can't be taken for that of a
    // later step.
    if (FAILED(registry->RefreshReplica(guid))) SetErrorInfo(0, nullptr);
    IReplicaPtr found;
    // Only S_OK with an object counts as a duplicate; with an error or S_FALSE the registration
    // goes on.
    if (registry->get_ReplicaByGuid(guid, &found) == S_OK && found) {
      return Refuse(kErrorReplicaAlreadyRegistered);
    }
  }
  IReplica2Ptr replica;
  RETURN_IF_FAILED(CreateObject(kReplicaClass, &replica));
  RETURN_IF_FAILED(replica->Init(definition, workspace));
  // The datasets must be in place before registration, because preparing the workspace walks the
  // replica's list to register them as versioned.
  RETURN_IF_FAILED(GiveDatasetsOfDescription(replica));
  const HRESULT registered = RegisterChildReplica(replica, workspace, VARIANT_TRUE);
  return FAILED(registered) ? registered : S_OK;
}

HRESULT RegisterChildReplica(IReplica* replica, IWorkspace* workspace,
                             VARIANT_BOOL localTargetNames) {
  if (!replica || !workspace) return E_POINTER;
  const IWorkspaceReplicasAdminImplPtr admin(workspace);
  const IWorkspaceReplicasAdmin3Ptr unregister(workspace);
  // Both interfaces are asked for before anything changes, so that a workspace that can register
  // but not unregister is turned away while there is nothing to undo.
  if (!admin || !unregister) return E_NOINTERFACE;
  RETURN_IF_FAILED(CheckChildWorkspace(*replica, workspace));
  if (const IReplicaEditPtr edit(replica); edit) {
    BString user;
    if (const IDatabaseConnectionInfoPtr connection(workspace); connection) {
      connection->get_ConnectedUser(&user);
    }
    RETURN_IF_FAILED(edit->put_Owner(user.View()));
  }

  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(workspace)};
  // Start's own code is kept, since a success other than S_OK later means that no Commit is made
  // here.
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  int32_t id = -1;
  HRESULT result = admin->RegisterReplica2(replica, localTargetNames, VARIANT_FALSE, &id);
  if (SUCCEEDED(result)) result = PrepareForSync(*replica, id, workspace);
  // The hook is optional and runs before the commit, so that its failure undoes the registration
  // too.
  if (const IChildReplicaRegistrationPtr hook{workspace}; hook && SUCCEEDED(result))
    result = hook->ChildReplicaRegistered();
  if (SUCCEEDED(result) && started == S_OK) result = transaction.Commit();
  if (SUCCEEDED(result)) return S_OK;
  // Reached by a failure from RegisterReplica2 on, the commit's included. The result of the
  // clean-up isn't looked at, so the caller gets the first error.
  unregister->UnregisterReplica(replica, VARIANT_TRUE);
  transaction.Abort();
  return result;
}

HRESULT GetChildReplicaFromParentReplica(IReplica* parent, IGPReplica** child) {
  RETURN_IF_FAILED(ClearOut(child));
  if (!parent) return E_POINTER;
  const qeltReplicaType type = ValueOf(parent, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  IGPReplicaPtr made;
  RETURN_IF_FAILED(CreateObject(kGPReplicaClass, &made));
  // The copy of the parent comes first and the child's own values are put over it; the caller's
  // pointer is filled only at the end, after the last step has succeeded.
  RETURN_IF_FAILED(made->InitFromReplica(parent));
  // The child's record gets an id of its own when it is registered.
  RETURN_IF_FAILED(made->put_ID(-1));
  RETURN_IF_FAILED(made->put_Role(qeltReplicaRoleChild));

  IWorkspacePtr workspace;
  if (const IReplicaImplPtr impl(parent); impl) impl->get_Workspace(&workspace);
  // Names are qualified by the parent's workspace, since the child's isn't known here.
  RETURN_IF_FAILED(made->put_Name(QualifiedIn(workspace, NameOf(parent))));
  RETURN_IF_FAILED(
      made->put_Version(QualifiedIn(workspace, TextOf(parent, &IReplica::get_Version))));
  RETURN_IF_FAILED(made->put_ConnectionText(ConnectionTextOf(workspace)));

  // Without archiving the parent's times mean nothing to the child.
  if (!FlagOf(IReplicaArchivingPtr(parent), &IReplicaArchiving::get_UseArchiving)) {
    const IGPReplicaArchivingPtr archiving(made);
    if (!archiving) return E_NOINTERFACE;
    RETURN_IF_FAILED(archiving->PutTimes(Variant::Null(), Variant::Null(), Variant::Null()));
  }

  IGPReplicaDescriptionSetupPtr description;
  RETURN_IF_FAILED(CreateObject(kGPReplicaDescriptionClass, &description));
  RETURN_IF_FAILED(description->InitFromReplica(parent));
  RETURN_IF_FAILED(
      description->put_IsOneWayArchive(ToVariantBool(type == qeltReplicaTypeOneWayArchive)));
  const IReplicaDescriptionPtr described(description);
  if (!described) return E_NOINTERFACE;
  RETURN_IF_FAILED(made->putref_Description(described));
  return Answer(child, made);
}

HRESULT RegisterReplicaDatasetsAsVersioned(IReplica* replica, IWorkspace* workspace) {
  const IFeatureWorkspacePtr features(workspace);
  const IReplicaImplPtr impl(replica);
  if (!features || !impl) return E_NOINTERFACE;
  IEnumReplicaDatasetPtr datasets;
  RETURN_IF_FAILED(impl->get_ReplicaDatasets(&datasets));
  const auto registerVersioned = [](IUnknown* dataset) -> HRESULT {
    const IVersionedObjectPtr versioned(dataset);
    // A dataset that has no versioning interface is passed over with S_OK, so unversioned storage
    // is no error.
    return versioned ? versioned->RegisterAsVersioned(VARIANT_TRUE) : S_OK;
  };
  return ForEach(datasets, [&](IReplicaDataset* dataset) -> HRESULT {
    const String name = NameOf(dataset);
    switch (ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny)) {
      case qeltDTFeatureDataset: {
        IFeatureDatasetPtr opened;
        RETURN_IF_FAILED(features->OpenFeatureDataset(name, &opened));
        return registerVersioned(opened);
      }
      case qeltDTFeatureClass:
      case qeltDTTable: {
        ITablePtr opened;
        RETURN_IF_FAILED(features->OpenTable(name, &opened));
        // Feature classes are opened as tables too. The open comes before the flag is read, so a
        // table that can't be opened fails even when the description excludes it.
        return GetDescriptionDatasetFlag(replica, dataset) ? S_OK : registerVersioned(opened);
      }
      case qeltDTRasterDataset: {
        IUnknownPtr storage;
        RETURN_IF_FAILED(OpenRasterStorage(workspace, name, storage));
        return registerVersioned(storage);
      }
      case qeltDTRasterCatalog: {
        const IRasterWorkspaceExPtr rasters(workspace);
        if (!rasters) return E_NOINTERFACE;
        IUnknownPtr catalog;
        RETURN_IF_FAILED(rasters->OpenRasterCatalog(name, &catalog));
        return registerVersioned(catalog);
      }
      default:
        return S_OK;
    }
  });
}

// Whatever can't be found out counts as not excluded, so the table is then registered as
// versioned.
bool GetDescriptionDatasetFlag(IReplica* replica, IReplicaDataset* dataset) {
  const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description);
  const IReplicaDescriptionImplPtr list(description);
  if (!list || !dataset) return false;
  IWorkspacePtr workspace;
  if (const IReplicaImplPtr impl(replica); impl) impl->get_Workspace(&workspace);
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return false;
  BString database, owner, table, qualified;
  // The dataset's name is the child's, while the description is searched by the parent's. Only the
  // table part is kept, and the parent's database and owner are put before it: HOME.ROADS with
  // parent owner MAIN and no database becomes MAIN.ROADS in a syntax that joins names with a
  // point.
  if (FAILED(syntax->ParseTableName(NameOf(dataset), &database, &owner, &table)) ||
      FAILED(syntax->QualifyTableName(TextOf(dataset, &IReplicaDataset::get_ParentDatabase),
                                      TextOf(dataset, &IReplicaDataset::get_ParentOwner), table,
                                      &qualified))) {
    return false;
  }
  int32_t index = -1;
  if (FAILED(list->FindDatasetByName(
          qualified, ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny), &index)) ||
      index < 0) {
    return false;
  }
  VARIANT_BOOL flagged = VARIANT_FALSE;
  return SUCCEEDED(description->get_IsExcluded(index, &flagged)) && flagged;
}

}  // namespace morvath::KIVReplicationUtil
