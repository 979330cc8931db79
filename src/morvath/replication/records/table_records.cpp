// Writing, altering and deleting the rows of the older replica tables.

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

using KivCatalogUtil::IsCatalogSchema;

bool IsRasterKind(qeltDatasetType type) {
  return type == qeltDTRasterDataset || type == qeltDTRasterCatalog || type == qeltDTMosaicDataset;
}

/// Check-out replicas and one-way archives may do without "KIV_ReplicasEx".
bool MayLackExtension(qeltReplicaType type) {
  return type == qeltReplicaTypeCheckOut || type == qeltReplicaTypeOneWayArchive;
}

HRESULT WorkspaceOf(IReplica* replica, IWorkspacePtr& workspace) {
  const IReplicaImplPtr impl(replica);
  if (!impl) return E_NOINTERFACE;
  RETURN_IF_FAILED(impl->get_Workspace(&workspace));
  return workspace ? S_OK : E_UNEXPECTED;
}

/// A blob column that takes no null gets an empty blob where there is nothing to keep.
Variant BlobOrEmpty(const Variant& blob) {
  if (!blob.IsNullOrEmpty()) return blob;
  Variant empty;
  ObjectToBlob(nullptr, std::nullopt, empty);
  return empty;
}

ColumnValues ReplicaRowValues(ITable& table, const ReplicaRecordValues& values) {
  return {{c_fnReplicasName, Variant(values.name)},
          {c_fnReplicasOwner, OwnerValue(table, values.owner)},
          {c_fnReplicasVersion, Variant(values.version)},
          {c_fnReplicasParentID, Variant(values.parentID)},
          {c_fnReplicasDate, Variant::Date(values.replicaDate)},
          {c_fnReplicasDefQuery, BlobOrEmpty(values.description)},
          {c_fnReplicasReplicationGuid, Variant(values.replicaGuid)},
          {c_fnReplicasConnectionInfo, Variant(values.connectionInfo)},
          {c_fnReplicasReplicaRole, Variant(static_cast<int16_t>(values.replicaType))}};
}

/// "RProps": what the replica's state needs beside its row. A flag that is off, a sibling
/// generation of -1 and a time that is not known are left out.
HRESULT ReplicaProperties(const ReplicaRecordValues& values, Variant& blob) {
  const IPropertySetPtr set = MakePropertySet();
  if (!set) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(set->SetProperty(u"MyGen", Variant(values.myGen)));
  if (values.sibGen != -1) RETURN_IF_FAILED(set->SetProperty(u"SibGen", Variant(values.sibGen)));
  if (values.sibMyGen != -1) {
    RETURN_IF_FAILED(set->SetProperty(u"SibMyGen", Variant(values.sibMyGen)));
  }
  RETURN_IF_FAILED(set->SetProperty(u"AccessType", Variant(int32_t{values.accessType})));
  RETURN_IF_FAILED(set->SetProperty(u"ReconcilePolicy", Variant(int32_t{values.reconcilePolicy})));
  RETURN_IF_FAILED(set->SetProperty(u"ReplicaState", Variant(int32_t{values.replicaState})));
  const std::pair<const char16_t*, bool> flags[] = {
      {u"InTransportFile", values.inTransportFile},
      {u"ResolveDSNameConflicts", values.resolveDSNameConflicts},
      {u"UseArchiving", values.useArchiving}};
  for (const auto& [key, on] : flags) {
    if (on) RETURN_IF_FAILED(set->SetProperty(key, Variant(true)));
  }
  const std::pair<const char16_t*, const Variant*> times[] = {{u"MyTime", &values.myTime},
                                                              {u"SibTime", &values.sibTime},
                                                              {u"SibMyTime", &values.sibMyTime}};
  for (const auto& [key, time] : times) {
    if (!time->IsNullOrEmpty()) RETURN_IF_FAILED(set->SetProperty(key, *time));
  }
  return PropertySetToBlob(set, blob);
}

/// "DProps": the description's relationship classes, by the names of their datasets. A name that
/// is marked unlisted has its direction and target id kept, but not its name object; the names
/// that are listed are numbered without gaps.
HRESULT DescriptionProperties(IReplicaDescription* description, Variant& blob) {
  const IReplicaDescriptionImplPtr impl(description);
  if (!impl) return E_NOINTERFACE;
  const IPropertySetPtr set = MakePropertySet();
  const IPropertySetPtr names = MakePropertySet();
  const IPropertySetPtr directions = MakePropertySet();
  const IPropertySetPtr targets = MakePropertySet();
  if (!set || !names || !directions || !targets) return REGDB_E_CLASSNOTREG;

  const bool fetch = FlagOf(impl, &IReplicaDescriptionImpl::get_FetchRelatedObjects);
  RETURN_IF_FAILED(set->SetProperty(u"FetachRelatedObjects", Variant(int32_t{fetch ? -1 : 0})));
  int32_t count = 0;
  RETURN_IF_FAILED(impl->get_RelationshipCount(&count));
  int32_t listed = 0;
  for (int32_t i = 0; i < count; ++i) {
    IRelationshipClassNamePtr name;
    qeltRelExtractDirection direction = qeltRelExtractDirectionForward;
    int32_t target = -1;
    RETURN_IF_FAILED(impl->GetRelationship(i, &name, &direction, &target));
    if (!Supports<IUnlistedRelationshipName>(name)) {
      RETURN_IF_FAILED(names->SetProperty(Format(u"%d", listed++), Variant(name)));
    }
    const String datasetName = NameOf(IDatasetNamePtr(name));
    RETURN_IF_FAILED(directions->SetProperty(datasetName, Variant(int32_t{direction})));
    RETURN_IF_FAILED(targets->SetProperty(datasetName, Variant(target)));
  }
  RETURN_IF_FAILED(set->SetProperty(u"RelationshipDirections", Variant(directions)));
  RETURN_IF_FAILED(set->SetProperty(u"RelationshipTargetIDs", Variant(targets)));
  RETURN_IF_FAILED(set->SetProperty(u"RelationshipNames", Variant(names)));
  return PropertySetToBlob(set, blob);
}

/// The values of the "KIV_ReplicasEx" row, which a failure leaves unwritten.
HRESULT ExtensionRowValues(const ReplicaRecordValues& values, IUnknown* description,
                           ColumnValues& row) {
  Variant replicaProperties, descriptionProperties;
  RETURN_IF_FAILED(ReplicaProperties(values, replicaProperties));
  if (const IReplicaDescriptionPtr described(description); described) {
    RETURN_IF_FAILED(DescriptionProperties(described, descriptionProperties));
  }
  row.push_back({c_fnReplicasExRProps, replicaProperties});
  row.push_back({c_fnReplicasExDProps, BlobOrEmpty(descriptionProperties)});
  return S_OK;
}

HRESULT DatasetValuesOf(IReplicaDataset& dataset, ReplicaDatasetValues& values) {
  RETURN_IF_FAILED(dataset.get_Type(&values.datasetType));
  RETURN_IF_FAILED(dataset.get_DatasetID(&values.datasetID));
  values.parentOwner = TextOf(&dataset, &IReplicaDataset::get_ParentOwner);
  values.parentDB = TextOf(&dataset, &IReplicaDataset::get_ParentDatabase);
  return dataset.get_ReplicaID(&values.replicaID);
}

HRESULT InsertDatasetRow(SystemTable& table, ITable& opened, const ReplicaDatasetValues& values) {
  return table.Insert({{c_fnReplicaDatasetsReplicaID, Variant(values.replicaID)},
                       {c_fnReplicaDatasetsDatasetType, Variant(int32_t{values.datasetType})},
                       {c_fnReplicaDatasetsDatasetID, Variant(values.datasetID)},
                       {c_fnReplicaDatasetsParentOwner, Variant(values.parentOwner)},
                       {c_fnReplicaDatasetsParentDB,
                        OptionalText(opened, c_fnReplicaDatasetsParentDB, values.parentDB)}});
}

String ByReplica(int32_t replicaId) { return SqlEquals(c_fnReplicasExReplicaID, replicaId); }

}  // namespace

HRESULT InsertReplicaRows(IWorkspace* workspace, const ReplicaRecordValues& values,
                          IUnknown* description, int32_t* replicaId) {
  if (!replicaId) return E_POINTER;
  SystemTable replicas(workspace, c_tnReplicas);
  ITablePtr opened;
  RETURN_IF_FAILED(replicas.Open(&opened));
  RETURN_IF_FAILED(replicas.Insert(ReplicaRowValues(*opened, values), replicaId));

  SystemTable extension(workspace, c_tnReplicasEx);
  ITablePtr openedExtension;
  if (const HRESULT open = extension.Open(&openedExtension); FAILED(open)) {
    return MayLackExtension(values.replicaType) ? S_OK : open;
  }
  ColumnValues row{{c_fnReplicasExReplicaID, Variant(*replicaId)}};
  RETURN_IF_FAILED(ExtensionRowValues(values, description, row));
  return extension.Insert(row);
}

HRESULT WriteReplicaRecord(IReplica* replica, VARIANT_BOOL localTargetNames, int32_t* id,
                           IGPReplica** stored) {
  RETURN_IF_FAILED(ClearOut(stored));
  if (!replica) return E_POINTER;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(WorkspaceOf(replica, workspace));
  if (IsCatalogSchema(workspace)) {
    return WriteReplicaRecordEx(replica, localTargetNames, VARIANT_FALSE, false, id, stored);
  }

  ReplicaRecordValues values;
  RETURN_IF_FAILED(GatherReplicaRecordValues(workspace, replica, VARIANT_FALSE, values));
  int32_t newId = -1;
  RETURN_IF_FAILED(
      InsertReplicaRows(workspace, values, ObjectOf(replica, &IReplica::get_Description), &newId));

  if (const IReplicaGuidPtr guid(replica); guid)
    RETURN_IF_FAILED(guid->put_BareGuid(values.replicaGuid));
  IGPReplicaPtr definition;
  RETURN_IF_FAILED(CreateObject(kGPReplicaClass, &definition));
  RETURN_IF_FAILED(definition->InitFromReplica(replica));
  if (id) *id = newId;
  return Answer(stored, definition);
}

HRESULT WriteReplicaDatasetsRecords(IWorkspace* workspace, IEnumReplicaDataset* datasets,
                                    IGPReplica* stored) {
  if (IsCatalogSchema(workspace)) {
    return WriteReplicaDatasetsRecordsEx(workspace, datasets, stored, false);
  }
  if (!datasets) return E_POINTER;
  SystemTable table(workspace, c_tnReplicaDatasets);
  ITablePtr opened;
  RETURN_IF_FAILED(table.Open(&opened));
  return ForEach(datasets, [&](IReplicaDataset* dataset) -> HRESULT {
    ReplicaDatasetValues values;
    RETURN_IF_FAILED(DatasetValuesOf(*dataset, values));
    return IsRasterKind(values.datasetType) ? S_OK : InsertDatasetRow(table, *opened, values);
  });
}

HRESULT AddReplicaDatasetRecord(IWorkspace* workspace, IReplicaDataset* dataset,
                                IReplica* replica) {
  if (IsCatalogSchema(workspace)) return AddReplicaDatasetRecordEx(workspace, dataset, replica);
  if (!dataset) return E_POINTER;
  ReplicaDatasetValues values;
  RETURN_IF_FAILED(DatasetValuesOf(*dataset, values));
  if (IsRasterKind(values.datasetType)) return E_NOTIMPL;
  SystemTable table(workspace, c_tnReplicaDatasets);
  ITablePtr opened;
  RETURN_IF_FAILED(table.Open(&opened));
  return InsertDatasetRow(table, *opened, values);
}

HRESULT AlterReplicaRecord(IWorkspace* workspace, IReplica* replica, VARIANT_BOOL keepCredentials,
                           bool renameItem) {
  if (IsCatalogSchema(workspace)) {
    return AlterReplicaRecordEx(workspace, replica, keepCredentials, renameItem);
  }
  if (!replica) return E_POINTER;
  // Every value is gathered first, so that a replica that can't give one changes no row.
  ReplicaRecordValues values;
  RETURN_IF_FAILED(GatherReplicaRecordValues(workspace, replica, keepCredentials, values));
  int32_t id = -1;
  RETURN_IF_FAILED(replica->get_ReplicaID(&id));
  const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description);

  SystemTable replicas(workspace, c_tnReplicas);
  ITablePtr opened;
  RETURN_IF_FAILED(replicas.Open(&opened));
  ColumnValues row = ReplicaRowValues(*opened, values);
  // A replica without description leaves the stored one as it was.
  if (values.description.IsNullOrEmpty())
    std::erase_if(row, [](const ColumnValue& value) {
      return value.column == TextView(c_fnReplicasDefQuery);
    });
  const HRESULT updated = replicas.UpdateRow(row, SqlEquals(c_fnReplicasID, id));
  RETURN_IF_FAILED(updated);
  if (updated == S_FALSE) return E_FAIL;

  SystemTable extension(workspace, c_tnReplicasEx);
  ITablePtr openedExtension;
  if (const HRESULT open = extension.Open(&openedExtension); FAILED(open)) {
    return MayLackExtension(values.replicaType) ? S_OK : open;
  }
  ColumnValues extensionRow;
  RETURN_IF_FAILED(ExtensionRowValues(values, description, extensionRow));
  const HRESULT extended = extension.UpdateRow(extensionRow, ByReplica(id));
  RETURN_IF_FAILED(extended);
  return extended == S_FALSE ? E_FAIL : S_OK;
}

HRESULT DeleteReplicaRecord(IWorkspace* workspace, IReplica* replica) {
  if (IsCatalogSchema(workspace)) return DeleteReplicaRecordEx(workspace, replica);
  if (!replica) return E_POINTER;
  int32_t id = -1;
  RETURN_IF_FAILED(replica->get_ReplicaID(&id));
  if (id < 0) return E_UNEXPECTED;
  RETURN_IF_FAILED(SystemTable(workspace, c_tnReplicas).DeleteByID(c_fnReplicasID, id));
  // A workspace may lack the extension table.
  SystemTable(workspace, c_tnReplicasEx).DeleteByID(c_fnReplicasExReplicaID, id);
  return S_OK;
}

HRESULT DeleteReplicaDatasetsRecords(IWorkspace* workspace, IReplica* replica) {
  if (IsCatalogSchema(workspace)) return DeleteReplicaDatasetsRecordsEx(workspace, replica);
  if (!replica) return E_POINTER;
  int32_t id = -1;
  RETURN_IF_FAILED(replica->get_ReplicaID(&id));
  if (id < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnReplicaDatasets).DeleteByID(c_fnReplicaDatasetsReplicaID, id);
}

HRESULT DeleteReplicaDatasetRecord(IWorkspace* workspace, int32_t replicaId, int32_t datasetId,
                                   qeltDatasetType type) {
  if (replicaId < 0) return E_UNEXPECTED;
  if (IsCatalogSchema(workspace)) {
    return DeleteReplicaDatasetRecordEx(workspace, datasetId, replicaId, type);
  }
  SystemTable table(workspace, c_tnReplicaDatasets);
  RETURN_IF_FAILED(table.Delete(
      SqlAnd({SqlEquals(table.Column(c_fnReplicaDatasetsReplicaID), replicaId),
              SqlEquals(table.Column(c_fnReplicaDatasetsDatasetID), datasetId),
              SqlEquals(table.Column(c_fnReplicaDatasetsDatasetType), int32_t{type})})));
  table.RefreshCache();
  return S_OK;
}

HRESULT DeleteReplicaLog(IWorkspace* workspace, int32_t replicaId) {
  if (replicaId < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnReplicaLog)
      .Delete(SqlEquals(c_fnReplicaLogReplicaID, replicaId));
}

}  // namespace morvath::KIVReplicationUtil
