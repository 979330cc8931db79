// Renaming a class, and every place that knows it by its name.

#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/names/name_validation.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/queries/table_substitution.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/networks/source_classes.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

/// The relationships that lead from a class to the items that list it by its name.
constexpr std::pair<qeltWorkspaceItemRelationshipRole, GUID> kReferringItems[] = {
    {qeltWIRROrigin, kDatasetsRelatedThroughRelationship},
    {qeltWIRRDestination, kFeatureClassInGeometricNetworkRelationship},
    {qeltWIRRDestination, kFeatureClassInTopologyRelationship},
    {qeltWIRRDestination, kFeatureClassInNetworkDatasetRelationship},
};

// Takes one rename through in a fixed order: work out and check the new name, rename the stored
// table and its records together, and only then change the object in memory. Once the stored table
// has its new name, a failure among the records is undone by the SchemaEdit in RenameRecords,
// while the object itself still goes by the old name. An instance serves a single Run, since
// oldName_ is read once, at construction.
class Renaming {
 public:
  Renaming(FdbClass& table, IWorkspace* workspace)
      : table_(table), workspace_(workspace), oldName_(table.Identity().name) {}

  HRESULT Run(TextView name) {
    RETURN_IF_FAILED(ResolveNewName(name));
    // Names that differ only in case count as the same, so going from ROADS to Roads succeeds here
    // and changes nothing, neither in storage nor in the object.
    if (EqualsNoCase(newName_, oldName_)) return S_OK;
    // Asked before the stored table is touched, so that a taken name is refused with nothing to
    // undo. A table without records skips this and is left to what RenameStoredTable answers.
    if (table_.UsesItemCatalog() && HasRecords()) RETURN_IF_FAILED(CheckNameIsFree());

    // The stored table and the records take the new name in one step, so that neither a failure
    // nor a process that dies between them leaves a table that its records don't name.
    RETURN_IF_FAILED(AsOneStep(workspace_, [this] {
      // No SchemaEdit exists yet at this point, so a failure is only reported, described by the
      // new name. Once this has succeeded, renaming the table back is up to RenameRecords.
      const HRESULT renamed = table_.RenameStoredTable(oldName_, newName_);
      if (FAILED(renamed)) return RefuseNewName(renamed);
      return ChainIfFailed(RenameRecords(), IDataset::kId);
    }));
    // Reached only when the records were committed, or kept as a step of the caller's transaction.
    return TakeNewName();
  }

 private:
  // Either a feature dataset or a registered id is enough. An id of 0 counts as registered; an id
  // of -1 without a parent means that there is nothing to rename but the stored table.
  bool HasRecords() const { return table_.Parent() || table_.Identity().objectClassId >= 0; }
  qeltDatasetType Type() const { return ValueOf(&table_, &FdbClass::get_Type); }

  // Reads newName_ for the description, so it is of use only after ResolveNewName has filled that
  // in.
  HRESULT RefuseNewName(HRESULT code) const {
    return FdaCoreUtil::ChainError(code, IDataset::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(newName_));
  }

  // Fills in newName_ and newTablePart_, which the later steps read, so it has to come first. It
  // changes nothing in storage or in the table.
  HRESULT ResolveNewName(TextView name) {
    const ISQLSyntaxPtr syntax(workspace_);
    const IWorkspaceSchemaImplPtr schema(workspace_);
    if (!syntax || !schema) return E_NOINTERFACE;
    // Other kinds of table skip the validation and the owner check and go straight to the
    // qualification below.
    if (table_.IsVornAst()) {
      RETURN_IF_FAILED(KivCoreUtil::ValidateNewName(workspace_, name, oldName_));
      RETURN_IF_FAILED(CheckUserIsOwner(table_, IDataset::kId));
    }
    const HRESULT qualified = schema->GetFullyQualifiedName(name, &newName_);
    if (FAILED(qualified)) return table_.Refuse(qualified, IDataset::kId);
    // Keeps only the table part of the qualified name, which is what RenameInOlderTables writes to
    // the object classes record.
    return syntax->ParseTableName(newName_, nullptr, nullptr, &newTablePart_);
  }

  HRESULT CheckNameIsFree() const {
    qeltDatasetType type = Type();
    // The raster flags override the class's own dataset type, because the catalog type searched
    // for a clash follows from it. With both flags set the raster dataset wins, being tested last.
    if (table_.Metadata().isRasterCatalog) type = qeltDTRasterCatalog;
    if (table_.Metadata().isRasterDataset) type = qeltDTRasterDataset;
    VARIANT_BOOL taken = VARIANT_FALSE;
    RETURN_IF_FAILED(ChainIfFailed(
        KivCatalogUtil::GetNewPhysicalNameAndPathExists(
            workspace_, KivCatalogUtil::CatalogTypeGUID(type), oldName_, newName_, &taken),
        IDataset::kId));
    // The lookup can succeed and still report a clash through `taken`, so its result alone doesn't
    // decide.
    return taken ? RefuseNewName(kErrorTableAlreadyExists) : S_OK;
  }

  /// On failure everything has its old name again, the stored table too.
  HRESULT RenameRecords() {
    SchemaEdit edit(table_);
    // Told to the edit before the transaction starts, so that a failure to start it renames the
    // table back too. Being the first undo registered it runs last, after the transaction is
    // aborted and the other undos are done.
    edit.OnFailure([this] { table_.RenameStoredTable(newName_, oldName_); });
    RETURN_IF_FAILED(edit.StartTransaction());
    RETURN_IF_FAILED(table_.UsesItemCatalog() ? RenameInCatalog() : RenameInOlderTables());

    if (const IFeatureDatasetImplPtr parent{table_.Parent()}) {
      // The undo is registered only after this succeeded, so a parent that refused the new name
      // isn't asked to reverse it.
      RETURN_IF_FAILED(parent->RenameFeatureClass(oldName_, newName_));
      edit.OnFailure([this, parent] { parent->RenameFeatureClass(newName_, oldName_); });
    }
    // Registered before the call, unlike the parent's undo, so that a registration which fails
    // partway is reversed as well.
    edit.OnFailure([this] { table_.ReRegister(newName_, oldName_); });
    RETURN_IF_FAILED(table_.ReRegister(oldName_, newName_));
    if (const IQueryDefPtr query = ObjectOf(&table_, &FdbClass::get_QueryDef)) {
      // The text of the tables is read while the undo is being built, before the substitution
      // below. A failure therefore puts the old text back whole instead of substituting in
      // reverse.
      edit.OnFailure(
          [query, tables = TextOf(query, &IQueryDef::get_Tables)] { query->put_Tables(tables); });
      RETURN_IF_FAILED(KivCoreUtil::SubstituteTable(query, oldName_, newName_));
    }
    // A plain Commit is enough, since RenameOwnItem has already stored the changed definition
    // where there is one. If it fails, the edit's destructor undoes all of the above.
    return edit.Commit();
  }

  HRESULT RenameInOlderTables() {
    if (HasRecords()) {
      // The record is found by its id, so the old name plays no part here.
      RETURN_IF_FAILED(KivCoreUtil::RenameObjectClassesRecord(workspace_, newTablePart_,
                                                              table_.Identity().objectClassId));
    }
    if (!table_.IsVornAst()) return S_OK;
    const HRESULT renamed = KivCoreUtil::RenameUserMetadata(workspace_, oldName_, Type(), newName_);
    // Metadata that isn't found is no reason to fail the rename; any other failure ends it and
    // rolls the edit back.
    if (renamed != kErrorTableNotFound) RETURN_IF_FAILED(renamed);
    if (table_.Metadata().isRasterDataset) {
      // A raster dataset may have metadata under this second type as well. The result is dropped,
      // so a failure here doesn't stop the rename.
      KivCoreUtil::RenameUserMetadata(workspace_, oldName_, qeltDTRasterDataset, newName_);
    }
    return S_OK;
  }

  HRESULT RenameInCatalog() {
    if (!HasRecords()) return S_OK;
    ClassCatalog catalog(table_);
    RETURN_IF_FAILED(catalog.Open());
    RETURN_IF_FAILED(RenameOwnItem(catalog));
    for (const auto& [role, relationshipType] : kReferringItems) {
      CatalogItems items;
      RETURN_IF_FAILED(catalog.GetRelatedItems(role, relationshipType, &items));
      for (const ICatalogItemPtr& item : items) {
        IUnknownPtr definition;
        // Each of these items keeps the class's name inside its own definition, so the definition
        // is read, altered and written back whole, even when no name in it matched.
        RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
        RETURN_IF_FAILED(RenameInDefinition(definition));
        RETURN_IF_FAILED(catalog.StoreDefinition(*item, definition));
      }
    }
    // Still inside the edit, so a failure here also takes back the items stored above.
    return UtilityNetworkUtil::RenameTable(workspace_, &table_, oldName_, newName_);
  }

  HRESULT RenameOwnItem(const ClassCatalog& catalog) {
    IDataElementPtr definition;
    // This is the class's own definition object and not a copy, so the puts below change it at
    // once. The copy that SchemaEdit took at its construction is what restores it on failure.
    RETURN_IF_FAILED(GetDefinitionPart(table_, &definition));
    ICatalogItemPtr item;
    RETURN_IF_FAILED(catalog.GetOwnItem(&item));
    GPCatalogPath path(TextOf(item, &ICatalogItem::get_Path));
    // Only the file part is replaced. The definition and the item then get the same path text, so
    // that the two agree.
    path.SetFile(newName_);

    RETURN_IF_FAILED(definition->put_Name(newName_));
    RETURN_IF_FAILED(definition->put_CatalogPath(path.GetText()));
    RETURN_IF_FAILED(item->put_Name(newName_));
    RETURN_IF_FAILED(item->put_PhysicalName(newName_));
    RETURN_IF_FAILED(item->put_Path(path.GetText()));
    return catalog.StoreDefinition(*item, definition);
  }

  // One routine serves all the kinds of referring item: the definition is asked for each interface
  // in turn, and only those of its own kind have names to go through.
  HRESULT RenameInDefinition(IUnknown* definition) const {
    const IDERelationshipClassPtr relationship(definition);
    for (const IStringArrayPtr& names :
         {ObjectOf(relationship, &IDERelationshipClass::get_OriginClassNames),
          ObjectOf(relationship, &IDERelationshipClass::get_DestinationClassNames),
          ObjectOf(IDEGeometricNetworkPtr(definition), &IDEGeometricNetwork::get_FeatureClassNames),
          ObjectOf(IDETopologyPtr(definition), &IDETopology::get_FeatureClassNames)}) {
      RETURN_IF_FAILED(RenameInList(names));
    }
    // Network sources are objects with a name of their own, so a matching one is renamed in place.
    // The loop goes on after a match, unlike the one in RenameInList.
    return ForEachElement<INetworkSource>(
        ObjectOf(IDENetworkDatasetPtr(definition), &IDENetworkDataset::get_Sources),
        [&](INetworkSource* source) {
          return EqualsNoCase(NameOf(source), oldName_) ? source->put_Name(newName_) : S_OK;
        });
  }

  // Removing and inserting at the same index keeps the order of the list. With A, Old, C the match
  // is at 1: removal leaves A, C, and the insertion at 1 gives A, New, C. The loop stops there, so
  // only the first match is replaced.
  HRESULT RenameInList(IStringArray* names) const {
    return ForEachIndex(CountOf(names), [&](int32_t index) {
      BString name;
      RETURN_IF_FAILED(names->get_Element(index, &name));
      if (!EqualsNoCase(name, oldName_)) return S_OK;
      RETURN_IF_FAILED(names->Remove(index));
      RETURN_IF_FAILED(names->Insert(index, newName_));
      return kStopLoop;
    });
  }

  /// The rename is stored by now, so the object follows it even when its lock can't.
  HRESULT TakeNewName() {
    // FreeDBSchemaLock looks the lock up by the table's current name, so it must run before
    // SetName. AcquireDBSchemaLock below must run after it, for the same reason.
    const HRESULT lockMoved = table_.IsVornAst() ? RenameLock() : table_.FreeDBSchemaLock();
    AnnounceRenameToRelationshipClasses(table_, oldName_, newName_);
    RETURN_IF_FAILED(table_.SetName(newName_));
    RETURN_IF_FAILED(lockMoved);
    if (!table_.IsVornAst()) RETURN_IF_FAILED(table_.AcquireDBSchemaLock(qeltSharedSchemaLock));

    PutBackOnRollback();
    const IWorkspaceEventsImplPtr events(workspace_);
    // Sent last, so that whoever hears of it finds the class with its new name and its lock
    // already dealt with.
    if (events) RETURN_IF_FAILED(events->BroadcastDatasetRenamed(&table_, oldName_, newName_));
    return S_OK;
  }

  /// Inside a caller's transaction the stored names go back with a rollback, and so must the
  /// object's, in its registry, its lock, its feature dataset, its query and its relationships.
  void PutBackOnRollback() {
    const ITransactionRollbackImplPtr rollback(workspace_);
    if (!rollback) return;
    const IQueryDefPtr query = ObjectOf(&table_, &FdbClass::get_QueryDef);
    rollback->PutBackOnRollback(
        table_.AsUnknown(),
        [&table = table_, workspace = workspace_, oldName = oldName_, newName = String(newName_),
         tables = TextOf(query, &IQueryDef::get_Tables)] {
          // Read when the rollback runs, not when this is registered, since the lock may have been
          // freed or taken in between.
          const bool lockHeld = table.LockState() == ClassLockState::kHeld;
          if (const IWorkspaceSchemaLockImplPtr locks{workspace}; locks && lockHeld) {
            if (table.IsVornAst()) locks->RenameSchemaLock(newName, oldName);
          }
          // The same order as in TakeNewName: free under the new name, change the name, acquire
          // under the old one.
          if (!table.IsVornAst()) table.FreeDBSchemaLock();
          AnnounceRenameToRelationshipClasses(table, newName, oldName);
          table.SetName(oldName);
          if (!table.IsVornAst()) table.AcquireDBSchemaLock(qeltSharedSchemaLock);
          table.ReRegister(newName, oldName);
          if (const IFeatureDatasetImplPtr parent{table.Parent()}) {
            parent->RenameFeatureClass(newName, oldName);
          }
          if (const IQueryDefPtr current = ObjectOf(&table, &FdbClass::get_QueryDef)) {
            current->put_Tables(tables);
          }
        });
  }

  HRESULT RenameLock() const {
    // S_FALSE is not a failure, so TakeNewName carries on when there is no lock to move.
    if (table_.LockState() != ClassLockState::kHeld) return S_FALSE;
    const IWorkspaceSchemaLockImplPtr locks(workspace_);
    return locks ? locks->RenameSchemaLock(oldName_, newName_) : E_NOINTERFACE;
  }

  FdbClass& table_;
  // Borrowed: FdbClass::Rename holds the reference that keeps it alive throughout Run.
  IWorkspace* const workspace_;
  // A value of its own, since SetName changes the table's name while the old one is still needed.
  const String oldName_;
  BString newName_;  // qualified
  BString newTablePart_;
};

}  // namespace

HRESULT FdbClass::Rename(TextView name) {
  if (name.IsNull()) return E_INVALIDARG;
  const auto refuse = [](HRESULT code) { return FdaCoreUtil::ChainError(code, IDataset::kId); };
  if (!SupportsSQL()) return refuse(kErrorNotSupported);
  if (editState_->beingEdited) return refuse(kErrorDatasetRenameWhileEditing);
  if (!FlagOf(this, &FdbClass::CanRename)) return refuse(kErrorDatasetCannotRename);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(CheckNotOffline(*this));

  // A local, so it lasts until Run has returned and spans the whole rename. The callable copies
  // the name because a TextView doesn't own its text.
  const EventLogTimer timer(
      {.category = u"Vornast.Table.RenameDataset", .label = u"DatasetRenamed"},
      [this, newName = String(name)] {
        return TextOf(this, &IDataset::get_Name) + u" -> " + newName;
      });
  return Renaming(*this, workspace).Run(name);
}

}  // namespace morvath
