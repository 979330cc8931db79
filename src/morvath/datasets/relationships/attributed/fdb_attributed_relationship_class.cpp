// The object, the reading of its definition, and the operations it does not offer.

#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"

#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/catalog/per_kind/relationships/relationship_rules.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

FdbAttributedRelationshipClass::FdbAttributedRelationshipClass() = default;

// Copies the handles of the change tables, not the tables, so both objects then refer to the same
// ones. The members are listed by hand here and again in the assignment operator, so a new member
// has to be added to both or copies will silently miss it.
FdbAttributedRelationshipClass::FdbAttributedRelationshipClass(
    const FdbAttributedRelationshipClass& other)
    : Implements(other),
      diffType_(other.diffType_),
      copyPushedUnfiltered_(other.copyPushedUnfiltered_) {
  for (int i = 0; i < 3; ++i) changeTables_[i] = other.changeTables_[i];
}

FdbAttributedRelationshipClass& FdbAttributedRelationshipClass::operator=(
    const FdbAttributedRelationshipClass& other) {
  // The base part goes first, through FdbRelationshipClass directly, since only that class and the
  // members below carry the state copied here.
  FdbRelationshipClass::operator=(other);
  for (int i = 0; i < 3; ++i) changeTables_[i] = other.changeTables_[i];
  diffType_ = other.diffType_;
  copyPushedUnfiltered_ = other.copyPushedUnfiltered_;
  return *this;
}

FdbAttributedRelationshipClass::~FdbAttributedRelationshipClass() {
  // Lets go of the tables in reverse of their index order, edit version first, while the base part
  // of the object is still whole.
  for (int i = 2; i >= 0; --i) changeTables_[i] = nullptr;
}

// The class answers IDatasetEdit with its table's.
bool FdbAttributedRelationshipClass::TableIsBeingEdited() {
  // The class inherits several interfaces, so the cast picks one of them to query from. The answer
  // is asked for anew on each call and not kept, because an edit session can start or stop between
  // calls.
  return FlagOf(IDatasetEditPtr(static_cast<IDataset*>(this)), &IDatasetEdit::IsBeingEdited);
}

// Overwrites the flag in both directions: a delete refused during an edit session is no longer
// held back by it once the session ends. A value set elsewhere does not survive this call.
void FdbAttributedRelationshipClass::ProtectWhileEdited() {
  deleteProtection_ = TableIsBeingEdited();
}

HRESULT FdbAttributedRelationshipClass::CanDelete(VARIANT_BOOL* can) {
  ProtectWhileEdited();
  return FdbRelationshipClass::CanDelete(can);
}

HRESULT FdbAttributedRelationshipClass::Delete() {
  // Refreshed here as well as in CanDelete, because a caller may delete without asking first, or
  // an edit session may have started since it asked.
  ProtectWhileEdited();
  return FdbRelationshipClass::Delete();
}

HRESULT FdbAttributedRelationshipClass::CanRename(VARIANT_BOOL* can) {
  return Answer(can, !TableIsBeingEdited());
}

HRESULT FdbAttributedRelationshipClass::Rename(TextView name) {
  // A null name is turned away before the edit state is looked at, so it gives E_INVALIDARG even
  // during an edit session.
  if (name.IsNull()) return E_INVALIDARG;
  if (TableIsBeingEdited()) {
    return FdaCoreUtil::ChainError(kErrorDatasetRenameWhileEditing, IDataset::kId);
  }
  return FdbRelationshipClass::Rename(name);
}

// Takes the definition from one of three sources, then finds the key fields by the names that the
// definition gave. A given item wins over the workspace's own record, whichever kind of schema the
// workspace has.
HRESULT FdbAttributedRelationshipClass::ReadRelationshipClassMetadata(ICatalogItem* item) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  BString name;
  RETURN_IF_FAILED(get_Name(&name));
  const bool inCatalog = KivCatalogUtil::IsCatalogSchema(workspace);

  if (item) {
    RETURN_IF_FAILED(ReadRelationshipClassMetadataFromItem(item));
  } else if (inCatalog) {
    RETURN_IF_FAILED(ReadRelationshipClassMetadataEx(name));
  } else {
    RETURN_IF_FAILED(ReadOlderRecord(workspace, name));
  }

  // Without both keys in the table the class can relate nothing, yet it still opens.
  RETURN_IF_FAILED(FindField(originForeignKey_, &originForeignKeyIndex_));
  // Stopping here leaves the later steps undone. For example, with the origin key at field 3 and
  // no destination key, the indexes end as 3 and a negative number, the row class id is never set
  // and no rules are read, yet the result is S_OK.
  if (originForeignKeyIndex_ < 0) return S_OK;
  RETURN_IF_FAILED(FindField(destinationForeignKey_, &destinationForeignKeyIndex_));
  if (destinationForeignKeyIndex_ < 0) return S_OK;

  // A row of the intermediate table holds only foreign keys; the primary keys are fields of the
  // two related classes, so they have no index here.
  originPrimaryKeyIndex_ = -1;
  destinationPrimaryKeyIndex_ = -1;
  SetRowClassID(kAttributedRelationshipClass);
  if (inCatalog) return S_OK;

  // Reached only outside a catalog schema. The rules are looked up by relationshipClassId_, so the
  // definition must be read first. They go into a local list, so a failed read leaves the member
  // as it was and a second read replaces the rules instead of adding to them.
  KivCoreUtil::RelationshipRules rules;
  RETURN_IF_FAILED(KivCoreUtil::ReadRelationshipRules(workspace, relationshipClassId_, rules));
  relationshipRules_.assign(rules.begin(), rules.end());
  return S_OK;
}

// Only the positions are refreshed; the key names stay as the definition gave them. Unlike the
// first reading, a missing origin key does not keep the destination key from being looked up.
HRESULT FdbAttributedRelationshipClass::FindForeignKeys() {
  RETURN_IF_FAILED(FindField(originForeignKey_, &originForeignKeyIndex_));
  return FindField(destinationForeignKey_, &destinationForeignKeyIndex_);
}

void FdbAttributedRelationshipClass::FindForeignKeysOnRollback() {
  IWorkspacePtr workspace;
  // Nothing is reported to the caller: without a workspace, or with one that offers no rollback
  // registration, no put-back is registered and the indexes stay as they are after a rollback.
  if (FAILED(get_Workspace(&workspace))) return;
  const ITransactionRollbackImplPtr rollback(workspace);
  // The class forgets its put-backs before it goes.
  if (rollback) rollback->PutBackOnRollback(AsUnknown(), [this] { (void)FindForeignKeys(); });
}

HRESULT FdbAttributedRelationshipClass::ReadOlderRecord(IWorkspace* workspace, TextView name) {
  CachedRelationshipClass record;
  RETURN_IF_FAILED(KivCoreUtil::ReadRelationshipClassesRecord(workspace, name, record));
  // The record's own values are taken before the names are resolved from it, so a failure in
  // either later step leaves the class partly filled.
  TakeOlderRecord(record);
  RETURN_IF_FAILED(ReadOlderRecordDatasetName(workspace, record));
  return ReadOlderRecordClassNames(workspace, record);
}

HRESULT FdbAttributedRelationshipClass::GetFullDefinition(ICatalogItem* item,
                                                          IGPValue** definition) {
  if (!item) return E_POINTER;
  // The item builds the definition, with this object passed as the intermediate table.
  return item->GetFullDefinition(Intermediate(), definition);
}

// ---- What the class does not offer. An out argument that is given is cleared, and the answer
// is E_NOTIMPL either way.

HRESULT FdbAttributedRelationshipClass::get_RelationshipKeys(IRow*, BSTR*, BSTR*) { return E_FAIL; }

HRESULT FdbAttributedRelationshipClass::GetObjectsMatchingObjectSetEx(
    ISet*, IQueryFilter*, VARIANT_BOOL, IRelClassEnumRowPairs** pairs) {
  // By COM convention a failed call leaves its out pointer null, so a caller that releases it
  // regardless does not touch a stale value.
  ClearOut(pairs);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsMatchingObjectArray(
    IArray*, IQueryFilter*, VARIANT_BOOL, IRelClassEnumRowPairs** pairs) {
  ClearOut(pairs);
  return E_NOTIMPL;
}

// Lookups by global id are refused in all three forms, this one, the In form and the Join form,
// and so are those by key.
HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToGlobalIds(IStringArray*, qeltRelRole,
                                                                     VARIANT_BOOL,
                                                                     ICursor** related) {
  ClearOut(related);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToKeys(IVariantArray*, qeltRelRole,
                                                                IQueryFilter*, VARIANT_BOOL,
                                                                ICursor** related) {
  ClearOut(related);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToGlobalIdsUsingIn(IStringArray*,
                                                                            qeltRelRole,
                                                                            VARIANT_BOOL,
                                                                            ICursor** related) {
  ClearOut(related);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToGlobalIdsUsingJoin(
    ITable*, int32_t, IStringArray*, qeltRelRole, VARIANT_BOOL, ICursor** related) {
  ClearOut(related);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToKeysUsingIn(IVariantArray*, qeltRelRole,
                                                                       IQueryFilter*, VARIANT_BOOL,
                                                                       ICursor** related) {
  ClearOut(related);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToKeysUsingJoin(
    ITable*, int32_t, IVariantArray*, qeltRelRole, IQueryFilter*, VARIANT_BOOL, ICursor** related) {
  ClearOut(related);
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::RegisterAsVersionedSelf(VARIANT_BOOL) { return E_NOTIMPL; }

HRESULT FdbAttributedRelationshipClass::UnRegisterAsVersionedSelf(VARIANT_BOOL) {
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::DisableArchivingSelf(VARIANT_BOOL deleteArchive,
                                                             VARIANT_BOOL includeRelated) {
  // Asks the object for its own interface instead of calling the method directly, so whatever
  // answers that interface for the whole object receives the call.
  IAttributedRelationshipChangesImplPtr self{static_cast<IDataset*>(this)};
  if (!self) return E_NOINTERFACE;
  // The shorter form never forces: a call with true and false goes on as true, false, false. If
  // this class's own version answers, the result is E_NOTIMPL.
  return self->DisableArchivingSelfEx(deleteArchive, includeRelated, VARIANT_FALSE);
}

HRESULT FdbAttributedRelationshipClass::DisableArchivingSelfEx(VARIANT_BOOL, VARIANT_BOOL,
                                                               VARIANT_BOOL) {
  return E_NOTIMPL;
}

HRESULT FdbAttributedRelationshipClass::put_DiffType(qeltMergeState type) {
  // Stored as given, with no range check, and carried along when the object is copied.
  diffType_ = type;
  return S_OK;
}

}  // namespace morvath
