// Deleting a class: its records, its relationship classes and its table.

#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/catalog/per_kind/classes/attribute_rule_records.h"
#include "morvath/catalog/per_kind/classes/feature_class_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/classes/raster_catalog_records.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/locks/auto_schema_locks.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

/// The tables of changes that an edit session makes, and drops, for itself.
constexpr TextView kDeltaTablePrefix = u"DELTA_";

HRESULT CheckNotHeldByController(FdbClass& table, IWorkspace* workspace) {
  const String& name = table.Identity().name;
  VARIANT_BOOL inNetwork = VARIANT_FALSE;
  BString network;
  qeltDatasetType networkType = qeltDTAny;
  RETURN_IF_FAILED(
      KivCatalogUtil::ClassInNetwork(workspace, name, &inNetwork, &network, &networkType));
  if (!inNetwork) {
    IGPParcelDatasetMembershipPtr parcels;
    if (KivCatalogUtil::ClassParcelDatasetMembership(workspace, name, &parcels) != S_OK) {
      return S_OK;
    }
    return table.Refuse(kErrorClassInParcelDataset, IObjectClass::kId);
  }
  if (networkType != qeltDTUtilityNetwork && networkType != qeltDTTraceNetwork) return S_OK;

  INetworkDeletionCheckerPtr checker;
  RETURN_IF_FAILED(CreateObject(kNetworkDeletionCheckerClass, &checker));
  VARIANT_BOOL held = VARIANT_FALSE;
  RETURN_IF_FAILED(checker->IsHeldByNetwork(workspace, network,
                                            ValueOf(&table, &FdbClass::get_Type), name, &held));
  return held ? table.Refuse(kErrorClassInUtilityNetwork, IObjectClass::kId) : S_OK;
}

/// Whether an edit session edits the table of one of the class's attributed relationship classes,
/// which the class's deletion would drop from under the session's undo and redo, also when the
/// session could not edit the class itself.
bool RelationshipTableIsBeingEdited(FdbClass& table) {
  for (const IRelationshipClassPtr& relationshipClass : table.Relationships().Existing()) {
    if (FlagOf(relationshipClass, &IRelationshipClass::get_IsAttributed) &&
        FlagOf(IDatasetEditPtr(relationshipClass), &IDatasetEdit::IsBeingEdited)) {
      return true;
    }
  }
  return false;
}

HRESULT CheckCanDelete(FdbClass& table) {
  const ClassIdentity& identity = table.Identity();
  const auto refuse = [&](HRESULT code) { return table.Refuse(code, IDataset::kId); };
  if (!table.SupportsSQL()) return refuse(kErrorNotSupported);
  if (!identity.exists) return refuse(kErrorObjectIsDeleted);
  if ((table.EditState().beingEdited || RelationshipTableIsBeingEdited(table)) &&
      !StartsWithNoCase(identity.name, kDeltaTablePrefix)) {
    return refuse(kErrorNotAllowedWhileEditing);
  }
  if (identity.isFeatureClass) {
    if (table.Membership().geometricNetwork) return refuse(kErrorClassInGeometricNetwork);
    if (table.Membership().topology) return refuse(kErrorClassInTopology);
  }

  VARIANT_BOOL can = VARIANT_FALSE;
  const HRESULT asked = table.CanDelete(&can);
  if (asked == kErrorClassInUtilityNetwork || asked == kErrorClassInGeometricNetwork ||
      asked == kErrorClassInControllerDataset) {
    return asked;
  }
  return can ? S_OK : refuse(E_FAIL);
}

/// The records come back when the table can't be dropped, inside a caller's transaction too.
HRESULT DeleteRecordsAndTable(FdbClass& table) {
  const bool usesCatalog = table.UsesItemCatalog();
  if (usesCatalog && FlagOf(&table, &FdbClass::get_HasAttachments)) {
    RETURN_IF_FAILED(table.DeleteAttachments());
  }
  SchemaEdit edit(table);
  RETURN_IF_FAILED(edit.StartTransaction());
  if (usesCatalog) RETURN_IF_FAILED(table.ValidationErrors().DeleteErrorFeaturesByTable());
  RETURN_IF_FAILED(table.DisableArchivingBeforeDelete(VARIANT_FALSE));
  RETURN_IF_FAILED(ChainIfFailed(table.DeleteMetadata(), IDataset::kId));
  edit.Remember(table.Identity().beingDeleted) = true;
  RETURN_IF_FAILED(table.DeleteSelf());
  return edit.Commit();
}

void MarkDeleted(FdbClass& table) {
  table.Identity().exists = false;
  if (const IFeatureDatasetImplPtr parent{table.Parent()}) parent->UpdateVersionedStatus();
}

/// A class deleted inside a transaction still open exists again when that is rolled back.
void ComeBackOnRollback(FdbClass& table) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  rollback->PutBackOnRollback(table.AsUnknown(), [&table] {
    table.Identity().exists = true;
    table.Identity().beingDeleted = false;
    if (const IFeatureDatasetImplPtr parent{table.Parent()}) parent->UpdateVersionedStatus();
  });
}

/// The object that the workspace's registry of open tables hands out under the class's name; null
/// when none. Not counted.
ITable* RegisteredUnderName(FdbClass& table) {
  IFeatureWorkspaceImplPtr registry;
  if (FAILED(table.GetWorkspaceAs(&registry)) || !registry) return nullptr;
  ITable* registered = nullptr;
  registry->FindTable(kUncountedLookupPrefix + table.Identity().name, &registered);
  return registered;
}

/// Inside a transaction still open, a rollback registers the class under its name again, unless
/// another object has taken the name by then.
void RegisterAgainOnRollback(FdbClass& table) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  rollback->PutBackOnRollback(table.AsUnknown(), [&table] {
    IFeatureWorkspaceImplPtr registry;
    if (FAILED(table.GetWorkspaceAs(&registry)) || !registry) return;
    if (!RegisteredUnderName(table)) registry->RegisterTable(table.Identity().name, &table);
  });
}

/// The workspace hands out a deleted class no more, also one that a feature dataset holds. An
/// entry that another object holds by now stays.
void LeaveRegistry(FdbClass& table) {
  IFeatureWorkspaceImplPtr registry;
  if (FAILED(table.GetWorkspaceAs(&registry)) || !registry) return;
  if (RegisteredUnderName(table) != static_cast<ITable*>(&table)) return;
  registry->UnregisterTable(table.Identity().name);
  RegisterAgainOnRollback(table);
}

HRESULT DeleteCatalogItems(FdbClass& table) {
  if (table.Identity().catalogId == GUID{}) return DeleteMetadataForRelationshipClasses(table);
  ClassCatalog catalog(table);
  RETURN_IF_FAILED(catalog.Open());
  CatalogItems dependents;
  RETURN_IF_FAILED(catalog.GetRelatedItems(qeltWIRROrigin, kOther9Relationship, &dependents));
  for (const ICatalogItemPtr& item : dependents) {
    RETURN_IF_FAILED(catalog.edit->DeleteItem(ValueOf(item, &ICatalogItem::get_UUID)));
  }
  RETURN_IF_FAILED(catalog.edit->DeleteItem(table.Identity().catalogId));
  return DeleteMetadataForRelationshipClasses(table);
}

HRESULT DeleteUserMetadata(FdbClass& table, IWorkspace* workspace) {
  const String& name = table.Identity().name;
  const HRESULT deleted =
      KivCoreUtil::DeleteUserMetadata(workspace, name, ValueOf(&table, &FdbClass::get_Type));
  if (FAILED(deleted) && deleted != kErrorTableNotFound)
    return table.Refuse(deleted, IDataset::kId);
  if (table.Metadata().isRasterDataset) {
    KivCoreUtil::DeleteUserMetadata(workspace, name, qeltDTRasterDataset);
  }
  return S_OK;
}

/// Those of all subtypes at once. The rules of relationships go with the relationship classes.
HRESULT DeleteMetadataForValidationRules(FdbClass& table, IWorkspace* workspace) {
  RETURN_IF_FAILED(KivCoreUtil::DeleteAttributeRules(workspace, table.Identity().objectClassId));
  return table.ResetValidationRules();
}

HRESULT DeleteClassRecords(FdbClass& table, IWorkspace* workspace) {
  const ClassIdentity& identity = table.Identity();
  const int32_t id = identity.objectClassId;
  RETURN_IF_FAILED(KivCoreUtil::DeleteObjectClassesRecord(workspace, id));
  if (identity.isFeatureClass) {
    RETURN_IF_FAILED(KivCoreUtil::DeleteFeatureClassesRecord(workspace, id));
    if (identity.featureType == qeltFTRasterCatalogItem) {
      RETURN_IF_FAILED(KivCoreUtil::DeleteRasterCatalogsRecord(workspace, id));
    }
  }
  RETURN_IF_FAILED(KivCoreUtil::DeleteMetadataForDefaultValues(workspace, id));
  RETURN_IF_FAILED(DeleteMetadataForValidationRules(table, workspace));
  RETURN_IF_FAILED(KivCoreUtil::DeleteMetadataForFieldInfo(workspace, id));
  return KivCoreUtil::DeleteMetadataForSubtypes(workspace, id);
}

}  // namespace

HRESULT FdbClass::Delete() {
  const EventLogTimer timer(
      {.category = u"Vornast.Table.DeleteDataset", .label = u"DatasetDeleted"}, identity_.name);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(CheckNotOffline(*this));
  if (UsesItemCatalog()) RETURN_IF_FAILED(CheckNotHeldByController(*this, workspace));
  RETURN_IF_FAILED(CheckCanDelete(*this));

  AutoSchemaLocks locks;
  RETURN_IF_FAILED(locks.Add(this));
  RETURN_IF_FAILED(DeleteRecordsAndTable(*this));
  locks.Abandon();
  MarkDeleted(*this);
  ComeBackOnRollback(*this);
  LeaveRegistry(*this);
  const IWorkspaceEventsImplPtr events(workspace);
  if (events) RETURN_IF_FAILED(events->BroadcastDatasetDeleted(this));
  return S_OK;
}

HRESULT FdbClass::DeleteMetadata() {
  if (!identity_.exists) return kErrorObjectIsDeleted;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (UsesItemCatalog()) return DeleteCatalogItems(*this);

  SchemaEdit edit(*this);
  RETURN_IF_FAILED(edit.StartTransaction());
  if (IsVornAst()) RETURN_IF_FAILED(DeleteUserMetadata(*this, workspace));
  RETURN_IF_FAILED(DeleteMetadataForRelationshipClasses(*this));
  if (identity_.objectClassId >= 0) RETURN_IF_FAILED(DeleteClassRecords(*this, workspace));
  return edit.Commit();
}

// Inside a caller's transaction that is then rolled back, the class is the open one again: it
// exists, is registered as before, and lists those of its relationship classes still open.
HRESULT FdbClass::DeleteInMemoryInstance() {
  if (!identity_.exists) return Refuse(kErrorObjectIsDeleted, IDataset::kId);
  relationships_->TakeBackOnRollback(*this);
  relationships_->ReleaseRelationshipClasses();
  if (!Parent()) {
    const bool registered = RegisteredUnderName(*this) == static_cast<ITable*>(this);
    UnRegister(identity_.name);
    if (registered) RegisterAgainOnRollback(*this);
  }
  MarkDeleted(*this);
  ComeBackOnRollback(*this);
  return S_OK;
}

}  // namespace morvath
