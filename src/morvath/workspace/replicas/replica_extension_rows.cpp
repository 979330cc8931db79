// The extension rows of the older replica tables: a replica's generations, times, policies and
// state, and the relationship classes and name mappings of its description.

#include <unordered_map>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

// Picks the IWorkspace base of the workspace object explicitly, so the helpers below all get the
// same interface pointer. It is a plain borrowed pointer: no reference is added, and the workspace
// must outlive its use.
IWorkspace* AsWorkspace(FdbWorkspace& workspace) { return static_cast<IWorkspace*>(&workspace); }

// Decides how a replica's datasets are matched throughout the relationship code: by name for these
// two one-way types, by dataset id for the rest. IndexRelationships and CompleteRelationships must
// ask the same question, because the first fills only the map that the second will search.
bool ByName(qeltReplicaType type) {
  return type == qeltReplicaTypeOneWay || type == qeltReplicaTypeOneWayArchive;
}

/// Sets what "RProps" holds on the replica. A stored null where the policy is, or null for both
/// generations, ends what the row sets; a policy that was never stored leaves it unset.
HRESULT ApplyReplicaProperties(IPropertySet* properties, IReplicaImpl& impl, IReplicaEdit& edit,
                               IReplica& replica) {
  const auto value = [&](TextView key) { return PropertyOf(properties, key); };
  const Variant myGen = value(u"MyGen");
  const Variant sibGen = value(u"SibGen");
  // With one generation present the row still counts; only when both are missing does it end here.
  // The S_FALSE also makes ApplyExtensionRow stop before it reads the dataset properties.
  if (myGen.IsNullOrEmpty() && sibGen.IsNullOrEmpty()) return S_FALSE;
  if (!myGen.IsNullOrEmpty()) RETURN_IF_FAILED(impl.put_MyGen(myGen.AsInt32()));
  if (!sibGen.IsNullOrEmpty()) RETURN_IF_FAILED(impl.put_SibGen(sibGen.AsInt32()));
  if (const Variant sibMyGen = value(u"SibMyGen"); !sibMyGen.IsNullOrEmpty()) {
    RETURN_IF_FAILED(edit.put_SibMyGen(sibMyGen.AsInt32()));
  }
  const Variant policy = value(u"SyncPolicy");
  // Null and empty differ here: a stored null stops the row and keeps everything below from being
  // applied, while an empty value merely skips the policy and goes on.
  if (policy.IsNull()) return S_FALSE;
  if (!policy.IsEmpty()) RETURN_IF_FAILED(impl.put_SyncPolicy(policy.AsInt32()));
  // Unlike the optional values around them, the access type and the reconcile policy are put even
  // when the row lacks them, with 0 and 1 as their fallbacks.
  RETURN_IF_FAILED(
      edit.put_AccessType(static_cast<qeltReplicaAccessType>(value(u"AccessType").AsInt32(0))));
  RETURN_IF_FAILED(edit.put_ReconcilePolicy(
      static_cast<qeltReplicaReconcilePolicyType>(value(u"ReconcilePolicy").AsInt32(1))));
  // Overrides the state that ApplyExtensionRow derived from the replica type; without a stored
  // value that earlier state stays.
  if (const Variant state = value(u"ReplicaState"); !state.IsNullOrEmpty()) {
    RETURN_IF_FAILED(impl.put_ReplicaState(static_cast<qeltReplicaState>(state.AsInt32())));
  }
  if (const Variant flag = value(u"InTransportFile"); !flag.IsNullOrEmpty()) {
    RETURN_IF_FAILED(impl.put_InTransportFile(ToVariantBool(flag.AsBool())));
  }
  if (const Variant flag = value(u"ResolveDSNameConflicts"); !flag.IsNullOrEmpty()) {
    RETURN_IF_FAILED(impl.put_ResolveDSNameConflicts(ToVariantBool(flag.AsBool())));
  }
  if (const Variant flag = value(u"UseArchiving"); !flag.IsNullOrEmpty()) {
    // The archiving flag lives on a separate interface. A replica that does not offer it drops the
    // flag without failing the row.
    if (const IReplicaArchivingPtr archiving(&replica); archiving) {
      RETURN_IF_FAILED(archiving->put_UseArchiving(ToVariantBool(flag.AsBool())));
    }
  }
  if (const Variant time = value(u"MyTime"); !time.IsNullOrEmpty()) {
    RETURN_IF_FAILED(impl.put_MyTime(time));
  }
  if (const Variant time = value(u"SibTime"); !time.IsNullOrEmpty()) {
    RETURN_IF_FAILED(impl.put_SibTime(time));
  }
  if (const Variant time = value(u"SibMyTime"); !time.IsNullOrEmpty()) {
    RETURN_IF_FAILED(impl.put_SibMyTime(time));
  }
  return S_OK;
}

/// The relationship classes of "DProps", by name for replicas that know datasets by name and by
/// target id for the others.
struct StoredRelationships {
  // Both sets are keyed by relationship class name, in the spelling it was stored with, and give
  // the extract direction and the target id. Either may be null when the row does not hold it.
  IPropertySetPtr directions;
  IPropertySetPtr targets;
  // Keys are upper-cased names, so a lookup has to upper-case its text first.
  std::unordered_map<String, IRelationshipClassNamePtr, TextHash, TextHash> byName;
  std::unordered_map<int32_t, IRelationshipClassNamePtr> byTarget;
};

// Fills one of the two maps, depending on the replica type. For types matched by id,
// `stored.targets` must already be set, since the map key is read from it.
HRESULT IndexRelationships(IPropertySet* names, qeltReplicaType type, StoredRelationships& stored) {
  int32_t count = 0;
  RETURN_IF_FAILED(names->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    // The names are stored under their position as text: a count of 3 means the keys "0", "1" and
    // "2".
    const IRelationshipClassNamePtr name =
        ObjectOf<IRelationshipClassName>(PropertyOf(names, Format(u"%ld", i)));
    const String text = NameOf(IDatasetNamePtr(name));
    if (ByName(type)) {
      String key = text;
      stored.byName[key.MakeUpper()] = name;
    } else {
      // A class without a stored target id goes under -1. When two classes share an id, the later
      // one replaces the earlier.
      stored.byTarget[PropertyOf(stored.targets, text).AsInt32(-1)] = name;
    }
  }
  return S_OK;
}

// Walks the replica's datasets and, for those that are relationship classes, adds the class with
// its direction and target id to the description. One already listed there is completed from its
// own entry, another from what IndexRelationships collected.
HRESULT CompleteRelationships(IReplica& replica, IReplicaDescription& description,
                              ISQLSyntax& syntax, qeltReplicaType type,
                              const StoredRelationships& stored) {
  const IReplicaDescriptionImplPtr list(&description);
  const IReplicaImplPtr impl(&replica);
  if (!list || !impl) return E_NOINTERFACE;
  IEnumReplicaDatasetPtr datasets;
  RETURN_IF_FAILED(impl->get_ReplicaDatasets(&datasets));
  return ForEach(datasets, [&](IReplicaDataset* dataset) -> HRESULT {
    // Returning S_OK passes over this dataset and lets the walk go on.
    if (ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny) != qeltDTRelationshipClass) {
      return S_OK;
    }
    const String name = NameOf(dataset);
    BString database, owner, table;
    RETURN_IF_FAILED(syntax.ParseTableName(name, &database, &owner, &table));
    const String parentDatabase = TextOf(dataset, &IReplicaDataset::get_ParentDatabase);
    const String parentOwner = TextOf(dataset, &IReplicaDataset::get_ParentOwner);
    const int32_t datasetId = ValueOf(dataset, &IReplicaDataset::get_DatasetID, -1);

    // Stays -1 when the description does not list the dataset, which selects the second half of
    // this function.
    int32_t index = -1;
    if (ByName(type)) {
      RETURN_IF_FAILED(list->FindDatasetByName(name, qeltDTRelationshipClass, &index));
    } else {
      RETURN_IF_FAILED(list->FindDatasetByID(datasetId, qeltDTRelationshipClass, &index));
    }
    if (index >= 0) {
      if (!stored.directions) return E_UNEXPECTED;
      INamePtr entry;
      RETURN_IF_FAILED(description.get_DatasetName(index, &entry));
      int32_t target = -1;
      // For a listed dataset the target id comes from the description itself, so only the
      // directions are required of the row in this branch.
      RETURN_IF_FAILED(list->get_DatasetID(index, &target));
      const String entryName = NameOf(IDatasetNamePtr(entry));
      const auto direction =
          static_cast<qeltRelExtractDirection>(PropertyOf(stored.directions, entryName).AsInt32());
      const IRelationshipClassNamePtr relationship(entry);
      // An entry that is not a relationship class name is skipped rather than reported.
      return relationship ? list->AddRelationshipClass(relationship, direction, target) : S_OK;
    }
    // Here the target id has to come from the row as well, so both sets are needed.
    if (!stored.directions || !stored.targets) return E_UNEXPECTED;
    IRelationshipClassNamePtr relationship;
    String key = name;
    if (ByName(type)) {
      const auto found = stored.byName.find(key.MakeUpper());
      if (found != stored.byName.end()) relationship = found->second;
      // The upper-cased text was only for the map. The direction and target sets are asked with
      // the dataset's name as it is spelled, so the key is restored.
      key = name;
    } else {
      const auto found = stored.byTarget.find(datasetId);
      if (found != stored.byTarget.end()) relationship = found->second;
      // A dataset matched by id may bear another name than the stored class, so the sets are asked
      // with the class's stored name.
      key = NameOf(IDatasetNamePtr(relationship));
    }
    if (!relationship) return S_OK;
    const auto direction =
        static_cast<qeltRelExtractDirection>(PropertyOf(stored.directions, key).AsInt32());
    // The class is added before its table and parent are set, because the calls below address it
    // by name or id.
    RETURN_IF_FAILED(list->AddRelationshipClass(relationship, direction,
                                                PropertyOf(stored.targets, key).AsInt32(-1)));
    if (ByName(type))
      return list->SetRelationshipInfoByName(name, table, parentDatabase, parentOwner);
    return list->SetRelationshipInfoByID(datasetId, table, parentDatabase, parentOwner);
  });
}

}  // namespace

// Applies the extension rows that match `where`, an empty text meaning no restriction. The
// replicas have to be registered beforehand, since a row only completes one that FindByID can
// find.
HRESULT ReplicaRegistry::ReadExtensionRows(TextView where) {
  IWorkspace* self = AsWorkspace(workspace);
  SystemTable table(self, c_tnReplicasEx);
  ITablePtr opened;
  if (const HRESULT open = table.Open(&opened); open == kErrorTableNotFound) {
    // A missing table counts as one without rows, so the error object left by the failed open is
    // cleared to keep it from surfacing with a later, unrelated error.
    SetErrorInfo(0, nullptr);
    return S_OK;
  } else {
    RETURN_IF_FAILED(open);
  }
  return table.Select(
      {{c_fnReplicasExReplicaID, c_fnReplicasExRProps, c_fnReplicasExDProps}, String(where)},
      [&](const SystemRow& row) { return ApplyExtensionRow(row); });
}

HRESULT ReplicaRegistry::ApplyExtensionRow(const SystemRow& row) {
  const IReplicaPtr replica = FindByID(row.Int(c_fnReplicasExReplicaID));
  // A row whose replica is not registered, for instance because only one type was read, is passed
  // over.
  if (!replica) return S_OK;
  const IReplicaImplPtr impl(replica);
  const IReplicaEditPtr edit(replica);
  if (!impl || !edit) return E_NOINTERFACE;
  const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description);
  const qeltReplicaType type = ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
  // The state implied by the type is put first, so that a stored "ReplicaState" can replace it.
  // Swapping the steps would lose the stored state.
  if (type == qeltReplicaTypeOneWayArchive) impl->put_ReplicaState(qeltReplicaStateWaitingForData);
  if (type == qeltReplicaTypeCheckOut) impl->put_ReplicaState(qeltReplicaStateSendingData);

  IPropertySetPtr properties;
  // Replica properties that cannot be read do not end the row; the dataset properties below are
  // still tried.
  if (SUCCEEDED(
          KIVReplicationUtil::PropertySetFromBlob(row.Value(c_fnReplicasExRProps), properties)) &&
      properties) {
    const HRESULT applied = ApplyReplicaProperties(properties, *impl, *edit, *replica);
    RETURN_IF_FAILED(applied);
    if (applied == S_FALSE) return S_OK;
  }

  IPropertySetPtr datasetProperties;
  if (FAILED(KIVReplicationUtil::PropertySetFromBlob(row.Value(c_fnReplicasExDProps),
                                                     datasetProperties)) ||
      !datasetProperties || !description) {
    // Without a readable set, or without a description to complete, nothing more can be applied,
    // and the row still counts as handled.
    return S_OK;
  }
  const IReplicaDescriptionImplPtr list(description);
  if (!list) return E_NOINTERFACE;
  RETURN_IF_FAILED(list->put_FetchRelatedObjects(
      ToVariantBool(PropertyOf(datasetProperties, u"FetachRelatedObjects").AsInt32() != 0)));

  StoredRelationships stored;
  // Both sets must be in place before IndexRelationships runs, which reads the targets.
  stored.directions =
      ObjectOf<IPropertySet>(PropertyOf(datasetProperties, u"RelationshipDirections"));
  stored.targets = ObjectOf<IPropertySet>(PropertyOf(datasetProperties, u"RelationshipTargetIDs"));
  const IPropertySetPtr names =
      ObjectOf<IPropertySet>(PropertyOf(datasetProperties, u"RelationshipNames"));
  // A row without relationship names ends here, so its name mappings are not taken up either.
  if (!names) return S_OK;
  RETURN_IF_FAILED(IndexRelationships(names, type, stored));
  const ISQLSyntaxPtr syntax(AsWorkspace(workspace));
  if (!syntax) return E_NOINTERFACE;
  RETURN_IF_FAILED(CompleteRelationships(*replica, *description, *syntax, type, stored));

  const IGPReplicaDatasetsPtr mappings =
      ObjectOf<IGPReplicaDatasets>(PropertyOf(datasetProperties, u"NameMappings"));
  if (!mappings) return S_OK;
  IEnumReplicaDatasetPtr datasets;
  RETURN_IF_FAILED(impl->get_ReplicaDatasets(&datasets));
  if (datasets) {
    // The target names go onto the replica's datasets first; the mappings themselves are then
    // handed to the description below.
    RETURN_IF_FAILED(SetReplicaDatasetTargetName(
        datasets, type, mappings,
        ToVariantBool(FlagOf(impl, &IReplicaImpl::get_MatchesNamesBothWays))));
  }
  return list->putref_NameMappings(mappings);
}

}  // namespace morvath
