// Deleting and renaming a relationship class, its entry in the registry of open objects, its
// transactions, and the steps of a reconcile that the base takes.

#include <functional>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/catalog/per_kind/user_metadata.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/names/name_validation.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/names/server_names.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

String NameOf(IDataset& dataset) {
  BString name;
  dataset.get_Name(&name);
  return String(name);
}

}  // namespace

// ---- Transactions -------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::StartTransaction(bool* started) {
  // The flag, not the result, says whether this call opened a transaction. It is set for S_OK
  // alone, so any other success code leaves it false and the matching commit or abort does
  // nothing.
  if (!started) return E_POINTER;
  *started = false;
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const ITransactionsPtr transactions(workspace);
  // A workspace without transactions is no failure. S_FALSE passes RETURN_IF_FAILED, so the caller
  // runs its steps without a transaction.
  if (!transactions) return S_FALSE;
  const HRESULT result = transactions->StartTransaction();
  *started = result == S_OK;
  return result;
}

// Takes the flag that StartTransaction set. With false it returns S_FALSE and touches nothing, so
// an error path can call it without knowing how far the start got.
HRESULT FdbRelationshipClass::AbortTransaction(bool started) {
  if (!started) return S_FALSE;
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const ITransactionsPtr transactions(workspace);
  return transactions ? transactions->AbortTransaction() : E_FAIL;
}

// The S_FALSE for a transaction that was not started here counts as success, so callers treat
// "nothing to commit" like a finished commit.
HRESULT FdbRelationshipClass::CommitTransaction(bool started) {
  if (!started) return S_FALSE;
  IWorkspacePtr workspace;
  if (FAILED(get_Workspace(&workspace))) return E_FAIL;
  const ITransactionsPtr transactions(workspace);
  return transactions ? transactions->CommitTransaction() : E_FAIL;
}

// ---- Registration -------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::ReRegister(TextView oldName, TextView newName) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IFeatureWorkspaceImplPtr registry(workspace);
  if (!registry) return E_NOINTERFACE;
  // The old entry goes first and the result is ignored, so a name that was not registered does not
  // stop the new entry. Rename also calls this with the names swapped to undo itself.
  registry->UnregisterRelationshipClass(oldName);
  return registry->RegisterRelationshipClass(newName, static_cast<IRelationshipClass*>(this));
}

HRESULT FdbRelationshipClass::UnRegister(TextView name) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IFeatureWorkspaceImplPtr registry(workspace);
  if (!registry) return E_NOINTERFACE;
  // The uncounted lookup hands out the registered object without a reference of its own.
  IRelationshipClass* registered = nullptr;
  RETURN_IF_FAILED(
      registry->FindRelationshipClass(kUncountedLookupPrefix + String(name), &registered));
  // The name may by now belong to another object, whose entry has to stay. A lookup that succeeds
  // with no object goes on to the unregistering below.
  if (registered && registered != static_cast<IRelationshipClass*>(this)) return S_OK;
  return registry->UnregisterRelationshipClass(name);
}

// ---- Delete -------------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::Delete() {
  // The flag is cleared at the end of a successful deletion, so a second call on the same object
  // stops here.
  if (!registered_) return kErrorObjectIsDeleted;
  if (deleteProtection_)
    return FdaCoreUtil::ChainError(kErrorNotAllowedWhileEditing, IDataset::kId);

  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = u"Vornast.RelationshipClass.DeleteDataset",
                             .label = u"DatasetDeleted"},
                            [this] { return NameOf(*this); });
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // The name is read while the class still exists, because the registry entry is removed by name
  // after the records and storage are gone.
  const String name = NameOf(*this);

  // A workspace without SQL syntax knows no owners. Any other failure of the test stops the
  // deletion, which must not go ahead on a guess.
  if (Supports<ISQLSyntax>(workspace)) {
    const HRESULT owner = FdaCoreUtil::UserIsOwner(workspace, name);
    // S_FALSE means "not the owner" but is a success code, so RETURN_IF_FAILED alone would let the
    // deletion through. It has to be tested first.
    if (owner == S_FALSE) {
      return FdaCoreUtil::ChainError(kErrorMustBeOwner, IDataset::kId,
                                     KivCoreUtil::GetUnQualifiedNameForServer(name));
    }
    RETURN_IF_FAILED(owner);
  }

  // The records and the storage go in one step: a failure, or a process that dies between them,
  // leaves the class whole, never an intermediate table without its records.
  RETURN_IF_FAILED(InTransactionKeepingRules([&] {
    // DeleteMetadata returns success codes other than S_OK, such as S_FALSE for a catalog item
    // that is already gone. The storage is still deleted then.
    RETURN_IF_FAILED(DeleteMetadata());
    return DeleteSelf();
  }));

  // The object counts as deleted only from here, after the transaction has gone through. Cleared
  // earlier, the flag would make DeleteMetadata return at once, and a failed deletion would leave
  // a live class that refuses further calls.
  registered_ = false;
  UnRegister(name);
  if (const IWorkspaceEventsImplPtr events{workspace}) {
    return events->BroadcastDatasetDeleted(this);
  }
  return S_OK;
}

// Runs a step in a transaction and restores the rule list if the step or the commit fails. Calls
// nest: Delete wraps DeleteMetadata, which may wrap its own records. If two rules are cleared by
// the inner call and DeleteSelf then fails, the outer copy, taken before either, brings both back.
HRESULT FdbRelationshipClass::InTransactionKeepingRules(const std::function<HRESULT()>& step) {
  // A deletion forgets the rules, which are still stored once it is rolled back.
  const std::vector<IRulePtr> rules = relationshipRules_;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  bool started = false;
  RETURN_IF_FAILED(StartTransaction(&started));
  // Inside a caller's transaction as well, a step that fails leaves nothing half deleted.
  HRESULT result = AsOneStep(workspace, step);
  if (SUCCEEDED(result)) {
    const HRESULT committed = CommitTransaction(started);
    // A step or commit that ends in S_FALSE comes out as S_OK, so callers can't tell from the
    // result whether a transaction was opened here.
    if (SUCCEEDED(committed)) return S_OK;
    // A failed commit takes the same way out as a failed step: abort, restore the rules, report
    // the error.
    result = committed;
  }
  // The result of the abort is dropped so that the caller sees the error that caused it.
  AbortTransaction(started);
  relationshipRules_ = rules;
  return result;
}

// Removes what describes the class, not its storage. A catalog workspace holds that in one item,
// rules included; otherwise it is spread over a relationship-class record, user metadata and rule
// entries.
HRESULT FdbRelationshipClass::DeleteMetadata() {
  if (!registered_) return S_FALSE;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // The rules go from the list with their records: a transaction rolled back afterwards, which
  // brings the records back, brings the list back too.
  KeepSchemaUntilRollback();
  const String name = NameOf(*this);
  if (const IWorkspaceItemRegistryPtr items{workspace}) {
    items->DatasetRemoved(qeltDTRelationshipClass, name);
  }

  if (IsCatalogWorkspace()) {
    ICatalogEditPtr catalog;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
    // The classes of a feature dataset go together, and each of the two related reaches this.
    HRESULT deleted = catalog->DeleteItem(catalogId_);
    // An item that is already gone becomes S_FALSE, a success, so Delete carries on to the storage
    // instead of rolling back.
    if (deleted == kErrorItemNotFound) deleted = S_FALSE;
    // The rules were kept in the item, and a class without it has none to be edited by.
    if (SUCCEEDED(deleted)) relationshipRules_.clear();
    return deleted;
  }

  // The three kinds of record go together. If removing a rule entry fails after the class record
  // is deleted, the whole step fails and the rule list is restored.
  return InTransactionKeepingRules([&]() -> HRESULT {
    // A negative ID means there is no class record to delete. The metadata and the rules are still
    // removed.
    if (relationshipClassId_ >= 0) {
      RETURN_IF_FAILED(
          KivCoreUtil::DeleteRelationshipClassesRecord(workspace, relationshipClassId_));
    }
    RETURN_IF_FAILED(KivCoreUtil::DeleteUserMetadata(workspace, name, qeltDTRelationshipClass));
    return DeleteRelationshipRules();
  });
}

HRESULT FdbRelationshipClass::DeleteRelationshipRules() {
  for (const IRulePtr& rule : relationshipRules_) {
    // A null entry in the list has no ID to ask for, so -1 is passed on for it.
    int32_t id = -1;
    if (rule) RETURN_IF_FAILED(rule->get_ID(&id));
    RETURN_IF_FAILED(DeleteRelationshipRuleEntry(id));
  }
  // The list is cleared after the loop, once the entries are deleted. Clearing inside the loop
  // would invalidate the iteration, and an early return leaves the list complete.
  relationshipRules_.clear();
  return S_OK;
}

// ---- Rename -------------------------------------------------------------------------------------

namespace {

/// Replaces the first entry equal to `oldName` in the list of relationship-class names that the
/// definition of a related class keeps.
HRESULT RenameInRelatedDefinition(IUnknown* definition, TextView oldName, TextView newName) {
  const IDEKivTablePtr table(definition);
  if (!table) return KivCatalogUtil::DefinitionIsUnreadable();
  IStringArrayPtr names;
  RETURN_IF_FAILED(table->get_RelationshipClassNames(&names));
  int32_t count = 0;
  // A definition without a name list gives a count of 0, so the loop is skipped and the null list
  // is put back as it was.
  if (names) RETURN_IF_FAILED(names->get_Count(&count));
  for (int32_t i = 0; i < count; ++i) {
    BString name;
    RETURN_IF_FAILED(names->get_Element(i, &name));
    if (!EqualsNoCase(name, oldName)) continue;
    // Removing and inserting at the same index keeps the order of the list. Renaming B to D in A,
    // B, C at index 1 gives A, C and then A, D, C.
    RETURN_IF_FAILED(names->Remove(i));
    RETURN_IF_FAILED(names->Insert(i, newName));
    break;
  }
  // The list is put back even when no entry matched, and that is a success, not an error.
  return table->putref_RelationshipClassNames(names);
}

/// A full definition, as GetFullDefinition made it, goes back in the item's stored form.
HRESULT StoreItem(ICatalogEdit& catalog, ICatalogItem& item, IUnknown* definition, bool full) {
  const ICatalogItemEditPtr itemEdit(&item);
  const IGPValuePtr fullDefinition(definition);
  // The full form is used when the caller says the definition is full and both interfaces are
  // there. In the other cases the definition is stored as the item's plain one.
  RETURN_IF_FAILED(full && itemEdit && fullDefinition
                       ? itemEdit->putref_FullDefinition(fullDefinition)
                       : item.putref_Definition(definition));
  return catalog.UpdateItem(&item);
}

}  // namespace

// Checks the new name, then renames storage, records and registry entry, and last the name in
// memory. Each change that a rollback may not cover adds its reversal to a list, which is run
// backwards on failure.
HRESULT FdbRelationshipClass::Rename(TextView newName) {
  if (newName.IsNull()) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckNotDeleted());
  const EventLogTimer timer(
      {.type = EventLog::kInformation,
       .category = u"Vornast.RelationshipClass.RenameDataset",
       .label = u"DatasetRenamed"},
      [this, text = String(newName)] { return NameOf(*this) + u" -> " + text; });

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const bool inCatalog = IsCatalogWorkspace();
  BString currentText;
  RETURN_IF_FAILED(get_Name(&currentText));
  const String current(currentText);

  // Whatever the reason for the refusal, the caller gets the one error for an invalid name, with
  // the unqualified name in its text.
  if (FAILED(KivCoreUtil::ValidateNewName(workspace, newName, current))) {
    return FdaCoreUtil::ChainError(kErrorRelationshipClassInvalidName, IDataset::kId,
                                   KivCoreUtil::GetUnQualifiedNameForServer(newName));
  }
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  BString qualifiedText;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(newName, &qualifiedText));
  const String qualified(qualifiedText);
  // The same name in other letters is no new name, and not one that is taken either.
  if (EqualsNoCase(current, qualified)) return S_OK;

  // Both checks run before the first change, so a refusal here needs no rollback and no put-back.
  RETURN_IF_FAILED(CheckNameIsFree(workspace, inCatalog, current, qualified));
  RETURN_IF_FAILED(CheckTableName(workspace, qualified));

  // The put-backs added in this method capture both names by reference. That holds because the
  // names are locals declared earlier here and outlive the list.
  PutBackList putBacks;
  // Declared outside the lambda because the failure path below needs it to know whether there is a
  // transaction to abort.
  bool started = false;
  const auto renameRecords = [&]() -> HRESULT {
    RETURN_IF_FAILED(StartTransaction(&started));
    // The storage and the records are renamed in one step, inside a caller's transaction as well:
    // a failure, or a process that dies part-way, leaves no table under a name that the records
    // don't know. A rollback puts the name back in memory; storage that can't roll back is renamed
    // back.
    RETURN_IF_FAILED(AsOneStep(workspace, [&]() -> HRESULT {
      KeepSchemaUntilRollback();
      RETURN_IF_FAILED(RenameSelf(current, qualified));
      // Added only after RenameSelf has succeeded, so a storage rename that failed is not
      // reversed.
      putBacks.push_back([this, &current, &qualified] { RenameSelf(qualified, current); });
      if (inCatalog) return RenameInCatalog(workspace, current, qualified, putBacks);
      if (relationshipClassId_ >= 0) {
        RETURN_IF_FAILED(KivCoreUtil::RenameRelationshipClassesRecord(workspace, qualified,
                                                                      relationshipClassId_));
      }
      return KivCoreUtil::RenameUserMetadata(workspace, current, qeltDTRelationshipClass,
                                             qualified);
    }));
    // The registry is changed after the records but before the commit, so a failure here can still
    // roll the records back.
    RETURN_IF_FAILED(ReRegister(current, qualified));
    putBacks.push_back([this, &current, &qualified] { ReRegister(qualified, current); });
    return CommitTransaction(started);
  };
  if (const HRESULT renamed = renameRecords(); FAILED(renamed)) {
    // The transaction is aborted first, then the put-backs run from last to first. If the commit
    // fails outside a catalog, the list holds storage, then registry: the registry entry is put
    // back first and the storage after it. Their results are ignored, and the first error is
    // returned.
    AbortTransaction(started);
    for (auto step = putBacks.rbegin(); step != putBacks.rend(); ++step) (*step)();
    return renamed;
  }

  // The object keeps its old name until the commit has succeeded, which is why the steps above are
  // handed both names instead of asking the object.
  SetName(qualified);
  if (const IWorkspaceEventsImplPtr events{workspace}) {
    return events->BroadcastDatasetRenamed(this, current, qualified);
  }
  return S_OK;
}

HRESULT FdbRelationshipClass::CheckNameIsFree(IWorkspace* workspace, bool inCatalog,
                                              TextView current, TextView qualified) {
  if (inCatalog) {
    VARIANT_BOOL taken = VARIANT_FALSE;
    RETURN_IF_FAILED(KivCatalogUtil::GetNewPhysicalNameAndPathExists(
        workspace, kRelationshipClassItemType, current, qualified, &taken));
    return taken ? kErrorRelationshipClassAlreadyExists : S_OK;
  }
  BString stored;
  const HRESULT found = KivCoreUtil::GetKivObjectName(IFeatureWorkspacePtr(workspace),
                                                      c_tnRelationshipClasses, qualified, &stored);
  RETURN_IF_FAILED(found);
  // S_OK means a stored class already has the name. Any other success code means it is free.
  return found == S_OK ? kErrorRelationshipClassAlreadyExists : S_OK;
}

HRESULT FdbRelationshipClass::CheckTableName(IWorkspace* workspace, TextView qualified) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  BString tablePart;
  // Only the table part is validated. The two null arguments leave out the other parts of the
  // qualified name.
  RETURN_IF_FAILED(syntax->ParseTableName(qualified, nullptr, nullptr, &tablePart));
  const auto checker = CreateObject<IFieldChecker>(kFieldCheckerClass);
  if (!checker) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(checker->putref_ValidateWorkspace(workspace));
  BString fixed;
  int32_t errors = 0;
  // The call can succeed and still report errors through its count, so both are tested. The
  // corrected name it offers is not used: a bad name is refused, not silently changed.
  RETURN_IF_FAILED(checker->ValidateTableName(tablePart, &fixed, &errors));
  return errors == 0 ? S_OK : FdaCoreUtil::ChainError(kErrorTableInvalidName, IDataset::kId);
}

HRESULT FdbRelationshipClass::RenameInCatalog(IWorkspace* workspace, TextView current,
                                              TextView qualified, PutBackList& putBacks) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  const ICatalogEditPtr edit(search);
  const ICatalogQueryPtr query(search);
  if (!edit || !query) return E_UNEXPECTED;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByName(kRelationshipClassItemType, current, &item));
  // The search can succeed without finding an item, so the pointer is tested as well as the
  // result.
  if (!item) return FdaCoreUtil::ChainError(kErrorItemNotFound, IDataset::kId);

  // The definition held in memory takes the new name only for as long as the rename stands.
  if (catalogDefinition_) {
    BString oldDefinitionName, oldDefinitionPath;
    catalogDefinition_->get_Name(&oldDefinitionName);
    catalogDefinition_->get_CatalogPath(&oldDefinitionPath);
    // These captures are by value, unlike those in Rename: the strings are locals of this method,
    // and the put-back may run after it has returned. The copied pointer keeps the definition
    // alive until then.
    putBacks.push_back([definition = catalogDefinition_, name = String(oldDefinitionName),
                        path = String(oldDefinitionPath)] {
      definition->put_Name(name);
      definition->put_CatalogPath(path);
    });
  }
  BString itemPath;
  RETURN_IF_FAILED(item->get_Path(&itemPath));
  // The new path starts from the item's own path and changes just the file part, so the item stays
  // where it is in the catalog.
  GPCatalogPath path(itemPath);
  path.SetFile(qualified);
  RETURN_IF_FAILED(item->put_Name(qualified));
  RETURN_IF_FAILED(item->put_Path(path.GetText()));
  RETURN_IF_FAILED(item->put_PhysicalName(qualified));
  IUnknownPtr definition(catalogDefinition_);
  // Decided before the definition is read from the item. One that is read below must be stored in
  // the plain form, while the one held in memory is full.
  const bool full = definition != nullptr;
  if (!definition) RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
  const IDataElementPtr element(definition);
  // When the definition held in memory is used, this changes that shared object itself, which is
  // why its old name and path were saved above.
  if (element) {
    RETURN_IF_FAILED(element->put_Name(qualified));
    RETURN_IF_FAILED(element->put_CatalogPath(path.GetText()));
  }
  RETURN_IF_FAILED(StoreItem(*edit, *item, definition, full));

  GUID id{};
  RETURN_IF_FAILED(item->get_UUID(&id));
  CatalogItems related;
  RETURN_IF_FAILED(query->GetAllRelatedItems(
      id, qeltWIRRDestination, kDatasetsRelatedThroughRelationship, nullptr, &related));
  // A class related to itself is one item, linked once.
  const size_t ends = EqualsNoCase(originClassName_, destinationClassName_) ? 1 : 2;
  // A wrong number of related items stops the rename before any related definition is touched. The
  // item stored just above is undone by the failure of the enclosing step.
  if (related.size() != ends) {
    return FdaCoreUtil::ChainError(kErrorItemRelationshipsInvalid, IExtensionDatasetContainer::kId);
  }
  for (const ICatalogItemPtr& relatedItem : related) {
    IUnknownPtr relatedDefinition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(relatedItem, &relatedDefinition));
    // Related classes list this class by name, so each stored definition needs the new name as
    // well. It was read from the item, hence the plain form when it is stored.
    RETURN_IF_FAILED(RenameInRelatedDefinition(relatedDefinition, current, qualified));
    RETURN_IF_FAILED(StoreItem(*edit, *relatedItem, relatedDefinition, false));
  }
  return S_OK;
}

// ---- The steps of a reconcile -------------------------------------------------------------------

HRESULT FdbRelationshipClass::ForBothConflictClasses(
    const std::function<HRESULT(IConflictClassImpl& conflicts)>& step) {
  // Runs the step on the origin class and then the destination class. The first failure ends the
  // loop, so the destination may not have been visited when an error comes back.
  RETURN_IF_FAILED(BindRelationshipClass());
  IObjectClassPtr origin, destination;
  RETURN_IF_FAILED(get_OriginClass(&origin));
  RETURN_IF_FAILED(get_DestinationClass(&destination));
  // The raw pointers in the loop are borrowed. The two smart pointers above hold the references
  // until the method returns.
  for (IObjectClass* objectClass : {origin.Get(), destination.Get()}) {
    const IConflictClassImplPtr conflicts(objectClass);
    if (!conflicts) return E_NOINTERFACE;
    RETURN_IF_FAILED(step(*conflicts));
  }
  return S_OK;
}

HRESULT FdbRelationshipClass::InitObjectDifferenceAugmentation() {
  return ForBothConflictClasses(
      [](IConflictClassImpl& conflicts) { return conflicts.BeginDifferenceAugmentation(); });
}

HRESULT FdbRelationshipClass::EndObjectDifferenceAugmentation() {
  return ForBothConflictClasses(
      [](IConflictClassImpl& conflicts) { return conflicts.EndDifferenceAugmentation(); });
}

HRESULT FdbRelationshipClass::EndResolveProcess() {
  RETURN_IF_FAILED(BindRelationshipClass());
  // Drops the references to the tables but leaves the slots of the container in place. The loop
  // variable has to be a reference, or only copies would be cleared.
  for (ITablePtr& table : resolveTables_) table = nullptr;
  return S_OK;
}

}  // namespace morvath
