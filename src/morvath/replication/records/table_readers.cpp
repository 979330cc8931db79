// Reading a replica's record from the older replica tables.

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/replication/records/connection_info.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/replication/records/replica_records.h"

namespace morvath::KIVReplicationUtil {
namespace {

HRESULT PutText(BSTR* out, TextView text) {
  if (!out) return S_OK;
  *out = nullptr;
  return text.empty() ? S_OK : Answer(out, text);
}

HRESULT ReadReplicaRow(const SystemRow& row, const ReplicaRecordOuts& outs) {
  RETURN_IF_FAILED(PutText(outs.name, row.Text(c_fnReplicasName)));
  RETURN_IF_FAILED(PutText(outs.owner, row.Text(c_fnReplicasOwner)));
  RETURN_IF_FAILED(PutText(outs.version, row.Text(c_fnReplicasVersion)));
  if (outs.parentId) *outs.parentId = row.Value(c_fnReplicasParentID).AsInt32(-1);
  if (outs.date) *outs.date = row.Value(c_fnReplicasDate).AsDate();
  if (outs.description) {
    *outs.description = nullptr;
    IUnknownPtr description;
    const HRESULT loaded = ObjectFromBlob(row.Value(c_fnReplicasDefQuery), description);
    // An empty blob stands for a replica without description.
    if (loaded == S_OK && description) RETURN_IF_FAILED(Answer(outs.description, description));
  }
  RETURN_IF_FAILED(PutText(outs.guid, row.Text(c_fnReplicasReplicationGuid)));
  if (outs.connection) {
    *outs.connection = nullptr;
    if (const TextView text = row.Text(c_fnReplicasConnectionInfo); !text.empty()) {
      IWorkspaceNamePtr name;
      RETURN_IF_FAILED(GetWorkspaceFromConnectionString(text, &name));
      RETURN_IF_FAILED(Answer(outs.connection, name));
    }
  }
  if (outs.type) {
    *outs.type = static_cast<qeltReplicaType>(
        static_cast<int16_t>(row.Value(c_fnReplicasReplicaRole).AsInt32()));
  }
  return S_OK;
}

void PutTime(VARIANT* out, const Variant& stored) {
  if (!out || stored.IsNullOrEmpty()) return;
  Variant time = Variant::Date(stored.AsDate());
  VariantClear(out);
  *out = time.Detach();
}

HRESULT ReadExtensionRow(const SystemRow& row, IUnknown* description,
                         const ReplicaRecordOuts& outs) {
  IPropertySetPtr properties;
  RETURN_IF_FAILED(PropertySetFromBlob(row.Value(c_fnReplicasExRProps), properties));
  if (properties) {
    const auto value = [&](TextView key) { return PropertyOf(properties, key); };
    if (outs.myGen) *outs.myGen = value(u"MyGen").AsInt32(-1);
    if (outs.sibGen) *outs.sibGen = value(u"SibGen").AsInt32(-1);
    if (outs.sibMyGen) *outs.sibMyGen = value(u"SibMyGen").AsInt32(-1);
    if (outs.suspendedState) {
      *outs.suspendedState = static_cast<int16_t>(value(u"SuspenedState").AsInt32());
    }
    if (outs.accessType) {
      *outs.accessType = static_cast<qeltReplicaAccessType>(value(u"AccessType").AsInt32());
    }
    PutTime(outs.myTime, value(u"MyTime"));
    PutTime(outs.sibTime, value(u"SibTime"));
    PutTime(outs.sibMyTime, value(u"SibMyTime"));
  }

  const IReplicaDescriptionImplPtr described(description);
  if (!described) return S_OK;
  IPropertySetPtr descriptionProperties;
  RETURN_IF_FAILED(PropertySetFromBlob(row.Value(c_fnReplicasExDProps), descriptionProperties));
  if (!descriptionProperties) return S_OK;
  const Variant fetch = PropertyOf(descriptionProperties, u"FetachRelatedObjects");
  return described->put_FetchRelatedObjects(ToVariantBool(fetch.AsInt32() != 0));
}

/// A missing table or row leaves the caller's values; any other failure is returned.
HRESULT ReadExtension(IWorkspace* workspace, int32_t replicaId, const ReplicaRecordOuts& outs) {
  SystemTable extension(workspace, c_tnReplicasEx);
  ITablePtr opened;
  if (const HRESULT open = extension.Open(&opened); open == kErrorTableNotFound) {
    SetErrorInfo(0, nullptr);
    return S_OK;
  } else {
    RETURN_IF_FAILED(open);
  }
  SystemRow row;
  const HRESULT found = extension.SelectFirst(
      {{c_fnReplicasExRProps, c_fnReplicasExDProps}, SqlEquals(c_fnReplicasExReplicaID, replicaId)},
      row);
  if (found != S_OK) return SUCCEEDED(found) ? S_OK : found;
  return ReadExtensionRow(row, outs.description ? *outs.description : nullptr, outs);
}

}  // namespace

HRESULT ReadReplicaRecordByID(IWorkspace* workspace, int32_t replicaId,
                              const ReplicaRecordOuts& outs) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return ReadReplicaRecordByIDEx(workspace, replicaId, outs);
  }
  SystemTable replicas(workspace, c_tnReplicas);
  SystemRow row;
  const HRESULT found = replicas.SelectFirst(
      {{c_fnReplicasName, c_fnReplicasOwner, c_fnReplicasVersion, c_fnReplicasParentID,
        c_fnReplicasDate, c_fnReplicasDefQuery, c_fnReplicasReplicationGuid,
        c_fnReplicasConnectionInfo, c_fnReplicasReplicaRole},
       SqlEquals(c_fnReplicasID, replicaId)},
      row);
  if (found != S_OK) return found;
  RETURN_IF_FAILED(ReadReplicaRow(row, outs));
  if (!outs.AsksForExtension() && !outs.description) return S_OK;
  // Only a caller that asks for the values of the extension row learns that they could not be
  // read; the description alone does without its fetch setting.
  const HRESULT extended = ReadExtension(workspace, replicaId, outs);
  return outs.AsksForExtension() ? extended : S_OK;
}

}  // namespace morvath::KIVReplicationUtil
