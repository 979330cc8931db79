// A table as a dataset: opening and closing it, its names, its indexes, deleting and renaming it.

#include "morvath/storage/sqlite/tables/sqlite_table.h"

#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/fields_and_indexes.h"
#include "morvath/objectclass/schema/own_lock.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/schema/indexes.h"

namespace morvath::sqlite {

SqliteTable::SqliteTable(SqliteWorkspace& workspace, TableSchema schema)
    : workspace_(&workspace), schema_(std::move(schema)) {}

void SqliteTable::ResetMembers() {
  browseName_.clear();
  ForgetKeptPlans();
  FdbClass::ResetMembers();
}

// ---- Opening and closing

HRESULT SqliteTable::PutFieldsInPlace() {
  RETURN_IF_FAILED(SetName(String(schema_.name)));
  FieldCache& fields = Fields();
  if (schema_.idColumn >= 0) {
    fields.oid.name = schema_.columns[schema_.idColumn].name;
    fields.has64BitIds = schema_.columns[schema_.idColumn].Has64BitIds();
  }
  RETURN_IF_FAILED(AdaptColumns());
  return MakeFieldsOf(schema_.columns, &fields.all);
}

HRESULT SqliteTable::FinishOpening() {
  Fields().ResetFieldIndexes();
  RETURN_IF_FAILED(Fields().SetupGlobalID());
  RETURN_IF_FAILED(Fields().CacheSubtypeFieldIndex());
  RETURN_IF_FAILED(PostOpenSetup());
  RETURN_IF_FAILED(AcquireDBSchemaLock(qeltSharedSchemaLock));
  return workspace_->JoinEditSession(*this);
}

HRESULT SqliteTable::OpenPlain() {
  RETURN_IF_FAILED(PutFieldsInPlace());
  RETURN_IF_FAILED(SetDefaultClassInfo());
  if (schema_.idColumn < 0) RETURN_IF_FAILED(SetCLSID(kRowClass));
  RETURN_IF_FAILED(FinishOpening());
  RETURN_IF_FAILED(workspace_->RegisterTable(schema_.name, this));
  return S_OK;
}

HRESULT SqliteTable::OpenRegistered(IObjectClassRecord* record, IDataElement* definition,
                                    const VARIANT& extensionProperties) {
  RETURN_IF_FAILED(PutFieldsInPlace());
  if (definition) {
    RETURN_IF_FAILED(put_CatalogDefinition(definition));
    RETURN_IF_FAILED(put_CatalogID(ValueOf(record, &IObjectClassRecord::get_CatalogID)));
  }
  RETURN_IF_FAILED(InitializeClassByRecord(record));
  // The record leaves the fields' aliases, domains and defaults to the definition's fields.
  if (definition) RETURN_IF_FAILED(Metadata().ReadObjectClassFieldInfo());
  if (!definition) {
    RETURN_IF_FAILED(Extensions().LoadProperties(extensionProperties, IObjectClass::kId));
  }
  RETURN_IF_FAILED(Extensions().LoadExtension());
  RETURN_IF_FAILED(FinishOpening());
  RETURN_IF_FAILED(workspace_->RegisterTable(schema_.name, this));
  // Registered first, so that the relationship classes find this object when they open it.
  return LoadRelationshipClasses(*this);
}

HRESULT SqliteTable::OpenNewClass(IFields* fields, const GUID& classId,
                                  const GUID& extensionClassId, TextView oidFieldName) {
  RETURN_IF_FAILED(PutFieldsInPlace());
  // The columns know only names, types and sizes; the rest the class's records keep.
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* given) {
    const IFieldImplPtr source(given), target(FieldNamed(Fields().all, NameOf(given)));
    if (!source || !target) return S_OK;
    CopyFieldInfo(*source, *target);
    // Storage fills a global id and nobody edits it, as the class says once it is reopened.
    if (TypeOf(target) == qeltFieldTypeGlobalID) {
      target->put_Editable(VARIANT_FALSE);
      target->put_Required(VARIANT_TRUE);
    }
    return S_OK;
  }));
  RETURN_IF_FAILED(SetDefaultClassInfo());
  if (classId != GUID{}) RETURN_IF_FAILED(SetCLSID(classId));
  Extensions().SetClassId(extensionClassId);
  RETURN_IF_FAILED(FinishOpening());
  int32_t id = -1;
  RETURN_IF_FAILED(RegisterAsObjectClass(oidFieldName, {}, &id));
  // A class of the item catalog evaluates its attribute rules on edits, as when it is reopened.
  if (UsesItemCatalog()) RETURN_IF_FAILED(EnableAttributeRules());
  if (!UsesItemCatalog()) {
    RETURN_IF_FAILED(KivCoreUtil::WriteFieldInfoRecords(workspace_, id, Fields().all));
  }
  // Loaded once the class is registered, so the edits that it demands are taken in afterwards.
  RETURN_IF_FAILED(Extensions().LoadExtension());
  Capabilities().ConsiderLoadedExtension();
  return workspace_->RegisterTable(schema_.name, this);
}

void SqliteTable::FinalRelease() {
  FdbClass::FinalRelease();
  UnRegister(Identity().name);
  FreeDBSchemaLock();
}

// ---- Names

HRESULT SqliteTable::SetName(TextView name) {
  schema_.name = name;
  // The kept statements name the table as it was called.
  ForgetKeptPlans();
  return FdbClass::SetName(schema_.name);
}

HRESULT SqliteTable::get_Workspace(IWorkspace** workspace) { return Answer(workspace, workspace_); }

HRESULT SqliteTable::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  IDatasetNamePtr datasetName;
  RETURN_IF_FAILED(workspace_->MakeDatasetName(
      Identity().isFeatureClass ? kFeatureClassNameClass : kTableNameClass, schema_.name,
      &datasetName));
  // A member of a feature dataset is named within it, as its records place it.
  const IFeatureDatasetMemberNamePtr member(datasetName);
  if (const IDatasetPtr dataset{Parent()}; dataset && member) {
    INamePtr container;
    RETURN_IF_FAILED(dataset->get_FullName(&container));
    RETURN_IF_FAILED(member->putref_FeatureDatasetName(IDatasetNamePtr(container)));
  }
  return Answer(name, datasetName);
}

HRESULT SqliteTable::get_BrowseName(BSTR* name) {
  return Answer(name, browseName_.empty() ? schema_.name : browseName_);
}

HRESULT SqliteTable::put_BrowseName(TextView name) {
  browseName_ = name;
  return S_OK;
}

HRESULT SqliteTable::get_Category(BSTR* category) {
  return Answer(category, Identity().isFeatureClass ? u"SQLite Feature Class" : u"SQLite Table");
}

// ---- Deleting and renaming

HRESULT SqliteTable::CheckExists() const {
  return Identity().exists ? S_OK : Refuse(kErrorObjectIsDeleted, IDataset::kId);
}

bool SqliteTable::IsChangeable() const { return Identity().exists && !Db().IsReadOnly(); }

HRESULT SqliteTable::CheckCanBeChanged() const {
  RETURN_IF_FAILED(CheckExists());
  return EditState().beingEdited ? Refuse(kErrorObjectInUse, IDataset::kId) : S_OK;
}

// A table too wide for the session to keep copies of its rows is not edited in one: its operations
// could be neither undone nor stopped.
HRESULT SqliteTable::get_CanEdit(VARIANT_BOOL* canEdit) {
  return Answer(canEdit, IsChangeable() && schema_.idColumn >= 0 &&
                             EditJournal::CanCopyRowsOf(Db(), schema_.columns.size()));
}

HRESULT SqliteTable::CanDelete(VARIANT_BOOL* can) { return Answer(can, IsChangeable()); }
HRESULT SqliteTable::CanParentDelete(VARIANT_BOOL* canDelete) { return CanDelete(canDelete); }
HRESULT SqliteTable::CanRename(VARIANT_BOOL* can) { return Answer(can, IsChangeable()); }
HRESULT SqliteTable::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }

HRESULT SqliteTable::Copy(TextView, IWorkspace*, IDataset** copy) {
  ClearOut(copy);
  return Refuse(kErrorNotSupported, IDataset::kId);
}

// The relationship classes of a dropped class go with it, the tables of the attributed ones too.
// Inside a caller's transaction a rollback brings the table back, and its holds, shared as after
// a deletion that failed: the class's own, and those of others that still hold it.
HRESULT SqliteTable::DeleteSelf() {
  RETURN_IF_FAILED(workspace_->DeleteDBMStable(schema_.name));
  GiveUpOwnLockUntilRollback(AsUnknown());
  workspace_->ForgetSchemaLocks(schema_.name);
  return DeleteSelfForRelationshipClasses(*this, false);
}

// A plain table has no records to keep in step, and so needs none of the base's steps. What the
// workspace's extensions make of the news does not undo the change.
HRESULT SqliteTable::Delete() {
  if (!IsPlain()) return FdbClass::Delete();
  RETURN_IF_FAILED(CheckCanBeChanged());
  RETURN_IF_FAILED(DeleteSelf());
  Identity().exists = false;
  UnRegister(schema_.name);
  workspace_->PutBackOnRollback(AsUnknown(), [this, name = schema_.name] {
    Identity().exists = true;
    workspace_->RegisterTable(name, this);
  });
  workspace_->BroadcastDatasetDeleted(this);
  return S_OK;
}

HRESULT SqliteTable::RenameStoredTable(TextView oldName, TextView newName) {
  RETURN_IF_FAILED(workspace_->Locks().Exclusively(
      oldName, [&] { return workspace_->Tables().Rename(oldName, newName); }));
  // Opened again under its new name, the table is retired by a rollback of the rename.
  workspace_->NoteRenamed(newName);
  return S_OK;
}

HRESULT SqliteTable::Rename(TextView name) {
  if (!IsPlain()) return FdbClass::Rename(name);
  RETURN_IF_FAILED(CheckCanBeChanged());
  const String oldName = schema_.name;
  const String newName(name);
  RETURN_IF_FAILED(RenameStoredTable(oldName, newName));
  RETURN_IF_FAILED(SetName(newName));
  RETURN_IF_FAILED(ReRegister(oldName, newName));
  RETURN_IF_FAILED(workspace_->RenameSchemaLock(oldName, newName));
  // Inside a caller's transaction the stored name goes back with a rollback, and so must ours.
  workspace_->PutBackOnRollback(AsUnknown(), [this, oldName, newName] {
    SetName(oldName);
    ReRegister(newName, oldName);
    workspace_->RenameSchemaLock(newName, oldName);
  });
  workspace_->BroadcastDatasetRenamed(this, oldName, newName);
  return S_OK;
}

// ---- Indexes

HRESULT SqliteTable::get_Indexes(IIndexes** indexes) {
  RETURN_IF_FAILED(ClearOut(indexes));
  RETURN_IF_FAILED(CheckExists());
  return ReadIndexes(Db(), schema_, Fields().all, indexes);
}

// The catalog definition lists the indexes too, and is stored with them in one transaction.

HRESULT SqliteTable::AddIndex(IIndex* index) {
  RETURN_IF_FAILED(CheckExists());
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(edit.StartTransaction());
  String name;
  RETURN_IF_FAILED(CreateIndex(Db(), schema_, index, &name));
  // The definition knows an index by the name that it is stored under, or it could not be deleted.
  IIndexPtr described = index;
  if (NameOf(index) != name) {
    IIndexEditPtr named;
    RETURN_IF_FAILED(CloneObject(index, &named));
    RETURN_IF_FAILED(named->put_Name(name));
    described = named;
  }
  RETURN_IF_FAILED(AddIndexToDefinition(*this, described));
  // The definition keeps the others unstored until its next change; here there is no other.
  return Identity().catalogDefinition && UsesItemCatalog() ? edit.PersistAndCommit()
                                                           : edit.Commit();
}

HRESULT SqliteTable::DeleteIndex(IIndex* index) {
  if (!index) return E_POINTER;
  RETURN_IF_FAILED(CheckExists());
  BString name;
  RETURN_IF_FAILED(index->get_Name(&name));
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(edit.StartTransaction());
  RETURN_IF_FAILED(DropIndex(Db(), schema_, name));
  RETURN_IF_FAILED(RemoveIndexFromDefinition(*this, index));
  return edit.Commit();
}

// ---- System tables

HRESULT SqliteTable::CreateSystemTableQuery(IQueryDef** query) {
  return workspace_->CreateQueryDef(query);
}

HRESULT SqliteTable::SearchSystemTable(IQueryDef* query, bool recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  const IQueryDef2Ptr ours(query);
  return ours ? ours->Evaluate2(ToVariantBool(recycling), cursor) : E_INVALIDARG;
}

// ---- What only a feature class has

HRESULT SqliteTable::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  return Answer(canAlter, false);
}

HRESULT SqliteTable::ChangeSpatialReference(ISpatialReference*) { return kErrorNotSupported; }
HRESULT SqliteTable::ChangePrecision(ISpatialReference*, VARIANT_BOOL) {
  return kErrorNotSupported;
}
HRESULT SqliteTable::StoreSpatialReference(ISpatialReference*, bool) { return kErrorNotSupported; }
HRESULT SqliteTable::StoreExtent(IEnvelope*) { return kErrorNotSupported; }

HRESULT SqliteTable::ComputeExtent(IEnvelope** extent) {
  ClearOut(extent);
  return kErrorNotSupported;
}

}  // namespace morvath::sqlite
