/*
 * Builds a replica object in memory from pairs of input and output datasets. GenerateReplica
 * creates the object and sets its plain values, then picks name and sibling by replica type,
 * copies the description's settings and opens each mapped dataset to make a record of it. One
 * test, TakesSourceSide, decides for the name as well as for the dataset identities which
 * workspace they come from, so the two stay on the same side. The records reach the replica only
 * when every mapping has succeeded.
 */
#include "morvath/replication/generation/replica_generation.h"

#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/classes/raster_field_edit.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/sync_data_options.h"
#include "morvath/model/values/raster_value.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/replication/generation/dataset_identity.h"
#include "morvath/replication/records/name_mappings.h"

namespace morvath::KIVReplicationUtil {
namespace {

using DatasetList = std::vector<IReplicaDatasetPtr>;
using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

/// Whether the replica's name and datasets come from the source side.
bool TakesSourceSide(qeltReplicaType type) {
  return type == qeltReplicaTypeOneWay || type == qeltReplicaTypeOneWayArchive;
}

String ConnectedUser(IWorkspace* workspace) {
  return TextOf(IConnectedUserInfoPtr(workspace), &IConnectedUserInfo::get_ConnectedUser);
}

/// The name qualified with `user` when it has no owner of its own. An empty user qualifies
/// nothing unless `evenWithoutUser`.
HRESULT QualifiedName(IWorkspace* workspace, TextView name, const String& user,
                      bool evenWithoutUser, String& qualified) {
  // Set first, so that the early S_OK answers below hand back the name as it was given.
  qualified = String(name);
  if (name.empty()) return S_OK;
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  // A name that parses with an owner is kept as written. For a name without one, an empty
  // connected user leaves it bare on the target side, while the source side passes
  // `evenWithoutUser` and still has it qualified, with an empty owner.
  if (!owner.empty() || (user.empty() && !evenWithoutUser)) return S_OK;
  BString full;
  // The whole given name goes in as the table part, not the parsed `table`, and the database is
  // left empty.
  RETURN_IF_FAILED(syntax->QualifyTableName(u"", user, name, &full));
  qualified = String(full);
  return S_OK;
}

// S_OK does not promise a name: a full name that is no IWorkspaceName leaves `name` null, which
// NameTheReplica tests before it records the sibling.
HRESULT FullWorkspaceName(IWorkspace* workspace, IWorkspaceNamePtr& name) {
  const IDatasetPtr dataset(workspace);
  if (!dataset) return E_NOINTERFACE;
  INamePtr fullName;
  RETURN_IF_FAILED(dataset->get_FullName(&fullName));
  name = IWorkspaceNamePtr(fullName);
  return S_OK;
}

/// Sets the name, owner, sibling and description by the side that the type takes them from.
HRESULT NameTheReplica(IReplicaEdit& replica, IWorkspace* source, IWorkspace* target,
                       IReplicaDescription* description, TextView name, qeltReplicaType type) {
  const bool sourceSide = TakesSourceSide(type);
  IWorkspace* namingSide = sourceSide ? source : target;
  const String user = ConnectedUser(namingSide);
  String qualified;
  RETURN_IF_FAILED(QualifiedName(namingSide, name, user, sourceSide, qualified));

  // Types named from the target record the source as their sibling. A one-way replica records the
  // target, provided there is a target workspace; a one-way archive gets no sibling at all, so
  // null is a normal outcome here and not an error.
  IWorkspaceNamePtr sibling;
  if (!sourceSide) {
    RETURN_IF_FAILED(FullWorkspaceName(source, sibling));
  } else if (type == qeltReplicaTypeOneWay && target) {
    RETURN_IF_FAILED(FullWorkspaceName(target, sibling));
  }
  if (sibling) replica.putref_ConnectionInfo(sibling);
  replica.putref_Description(description);
  // The owner is the connected user of the naming side, even when the replica's name carries
  // another owner of its own.
  replica.put_Owner(user);
  // Replaces the unqualified name that GenerateReplica has already set, so this step has to come
  // after that one.
  if (!name.empty()) replica.put_Name(qualified);
  return S_OK;
}

/// The settings of the description that a replica made from it carries.
void CarryDescriptionSettings(IReplicaDescription* description, IReplicaImpl& replica) {
  // A description without this interface leaves the description objects, the attachments direction
  // and the server setting as the new replica has them. The sync options further down are carried
  // separately.
  if (const IReplicaDescriptionImplPtr settings{description}) {
    if (const IUnknownPtr first =
            ObjectOf(settings, &IReplicaDescriptionImpl::get_FirstDescriptionObject))
      replica.putref_FirstDescriptionObject(first);
    if (const IUnknownPtr second =
            ObjectOf(settings, &IReplicaDescriptionImpl::get_SecondDescriptionObject))
      replica.putref_SecondDescriptionObject(second);
    replica.put_AttachmentsSyncDirection(
        ValueOf(settings, &IReplicaDescriptionImpl::get_AttachmentsSyncDirection,
                qeltAttachmentsSyncDirectionUndefined));
    if (ValueOf(settings, &IReplicaDescriptionImpl::get_TargetType,
                qeltReplicaTargetTypeUndefined) == qeltReplicaTargetTypeServer)
      replica.put_TargetServerSetting(0);
  }
  // Zero is what the replica receives when the description offers no sync options.
  int64_t options = 0;
  if (const ISyncDataOptionsImplPtr from{description}) from->get_SyncDataOptions(&options);
  if (const ISyncDataOptionsImplPtr to{&replica}) to->put_SyncDataOptions(options);
}

// An object that can't tell whether it is versioned does not count as unversioned, so it stays in
// the replica.
bool IsUnversioned(IUnknown* object) {
  const IVersionedObjectPtr versioned(object);
  return versioned && !FlagOf(versioned, &IVersionedObject::get_IsRegisteredAsVersioned);
}

/// A raster that is not registered as versioned has no place in a replica: a raster band is
/// judged by the raster dataset that its full name names, a raster class by itself.
bool IsLeftOut(IName* source, IUnknown* dataset) {
  // The band's own versioning is not asked here: its raster is opened by name and judged instead.
  // When that name is no raster dataset name or can't be opened, this test does not leave the band
  // out.
  if (IRasterBandNamePtr(source)) {
    const INamePtr raster{ObjectOf(IDatasetPtr(dataset), &IDataset::get_FullName)};
    IUnknownPtr named;
    if (IRasterDatasetNamePtr(raster) && SUCCEEDED(raster->Open(&named)) && IsUnversioned(named))
      return true;
  }
  return IRasterFieldEditPtr(dataset) && IsUnversioned(dataset);
}

HRESULT MakeReplicaDataset(const ReplicaDatasetValues& values, TextView targetName, int32_t first,
                           int16_t second, int16_t third, IReplicaDatasetPtr& made) {
  const auto dataset = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
  if (!dataset) return REGDB_E_CLASSNOTREG;
  dataset->put_Name(values.name);
  dataset->put_DatasetID(values.datasetID);
  dataset->put_ParentDatabase(values.parentDB);
  dataset->put_ParentOwner(values.parentOwner);
  dataset->put_Type(values.datasetType);
  if (const IReplicaDatasetTargetPtr target{dataset}) target->put_TargetName(targetName);
  // The setters do not follow the parameter order: `second` is stored as IsPrivate and `third` as
  // UseGeometry. An object without this interface keeps none of the three values, and that is no
  // failure.
  if (const IReplicaDatasetLayerPtr layer{dataset}) {
    layer->put_LayerID(first);
    layer->put_UseGeometry(third);
    layer->put_IsPrivate(second);
  }
  made = IReplicaDatasetPtr(dataset);
  return made ? S_OK : E_NOINTERFACE;
}

/// The replica's datasets in mapping order, and those of them that are tables.
HRESULT BuildDatasets(IEnumNameMapping* mappings, IWorkspace* source, IWorkspace* target,
                      qeltReplicaType type, DatasetList& all, DatasetList& tables) {
  InputOutputNames names;
  RETURN_IF_FAILED(GetInputOutputNames(mappings, names, VARIANT_TRUE));
  // The arrays run in parallel, so index i means one mapping in the names and in the three value
  // lists. A null input name or a failed open ends the whole build, while a dataset that is left
  // out is merely passed over.
  for (size_t i = 0; i < names.inputNames.size(); ++i) {
    if (!names.inputNames[i]) return E_POINTER;
    IUnknownPtr opened;
    RETURN_IF_FAILED(names.inputNames[i]->Open(&opened));
    if (IsLeftOut(names.inputNames[i], opened)) continue;

    ReplicaDatasetValues values;
    // The target side needs the output name as well, because the dataset is identified there by
    // what it is called in the target.
    RETURN_IF_FAILED(
        TakesSourceSide(type)
            ? GetReplicaDatasetSourceInfo(opened, source, values)
            : GetReplicaDatasetTargetInfo(opened, names.outputNames[i], source, target, values));
    IReplicaDatasetPtr dataset;
    RETURN_IF_FAILED(MakeReplicaDataset(values, names.outputNames[i], names.firstValues[i],
                                        names.secondValues[i], names.thirdValues[i], dataset));
    all.push_back(dataset);
    // The opened object decides whether this is a table, not the recorded type. Both lists then
    // point to the same record, so a change made through one shows in the other.
    if (ITablePtr(opened)) tables.push_back(dataset);
  }
  return S_OK;
}

/// The datasets whose flag in the description is not set, or the list as it is when the
/// workspace does not filter.
IEnumReplicaDatasetPtr Filtered(IWorkspace* source, const DatasetList& datasets,
                                qeltReplicaType type, IReplicaDescription* description) {
  const auto list = MakeObject<DatasetEnum>(datasets);
  IEnumReplicaDatasetPtr filtered;
  if (const IWorkspaceReplicaDatasetsImplPtr filter{source})
    filter->GetFilteredReplicaDatasets(list, type, qeltReplicaDatasetsNotFlagged, description,
                                       &filtered);
  return filtered;
}

}  // namespace

HRESULT GenerateReplica(IWorkspace* sourceWorkspace, IReplicaDescription* description,
                        IEnumNameMapping* mappings, TextView replicaName, double creationDate,
                        IWorkspace* targetWorkspace, TextView versionName, qeltReplicaType type,
                        qeltReplicaAccessType accessType,
                        qeltReplicaReconcilePolicyType reconcilePolicy, qeltReplicaState state,
                        IReplica** replica) {
  // The out pointer is cleared before anything else can fail, so a caller never finds an old
  // pointer in it after an error.
  if (!replica) return E_POINTER;
  *replica = nullptr;
  if (!sourceWorkspace) return E_INVALIDARG;

  const auto made = CreateObject<IReplicaEdit>(kReplicaClass);
  const IReplicaImplPtr impl(made);
  if (!made || !impl) return REGDB_E_CLASSNOTREG;
  made->put_Version(versionName.empty() ? replicaName : versionName);
  made->put_ReplicaType(type);
  made->put_ReplicaDate(creationDate);
  made->put_AccessType(accessType);
  made->put_ReconcilePolicy(reconcilePolicy);
  made->put_Name(replicaName);
  RETURN_IF_FAILED(
      NameTheReplica(*made, sourceWorkspace, targetWorkspace, description, replicaName, type));
  CarryDescriptionSettings(description, *impl);

  DatasetList all, tables;
  RETURN_IF_FAILED(BuildDatasets(mappings, sourceWorkspace, targetWorkspace, type, all, tables));
  impl->putref_ReplicaDatasets(MakeObject<DatasetEnum>(all));
  impl->put_ReplicaState(state);
  made->putref_FilteredTables(Filtered(sourceWorkspace, tables, type, description));
  made->putref_FilteredDatasets(Filtered(sourceWorkspace, all, type, description));
  const IReplicaPtr result(made);
  if (!result) return E_NOINTERFACE;
  return Answer(replica, result);
}

}  // namespace morvath::KIVReplicationUtil
