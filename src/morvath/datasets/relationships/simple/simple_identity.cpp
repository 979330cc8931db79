// The simple relationship class's identity, definition, schema locks and edit session.

#include <utility>

#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/catalog/per_kind/relationships/relationship_rules.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath {
namespace {

// Sets up a relationship class whose relationships are kept in the destination rows, and keeps its
// name, registration and edit flag. SecondStageInit reads the definition from a catalog item, the
// catalog schema or an older record, and then takes a shared schema lock on the origin and
// destination classes. The two lock flags record what was obtained, and FreeSchemaLocks, called on
// assignment and destruction, gives back just that. The edit session is one flag, which
// StartEditing and StopEditing switch and the undo and redo questions read.
constexpr Message kLockFailed{1422, u"Failure while acquiring %1 for %2."};

}  // namespace

FdbSimpleRelationshipClass::FdbSimpleRelationshipClass(IWorkspace* workspace, TextView name,
                                                       TextView category)
    : name_(name), category_(category), workspace_(workspace) {}

FdbSimpleRelationshipClass::FdbSimpleRelationshipClass(const FdbSimpleRelationshipClass& other)
    : Implements(other),
      name_(other.name_),
      category_(other.category_),
      workspace_(other.workspace_) {}  // the locks stay the source's to free

FdbSimpleRelationshipClass& FdbSimpleRelationshipClass::operator=(
    const FdbSimpleRelationshipClass& other) {
  // Without this test, assigning an object to itself would free its locks below and leave it in
  // use without them.
  if (this == &other) return *this;
  // The locks taken under the old names are this object's; the source keeps its own.
  (void)FreeSchemaLocks();
  FdbRelationshipClass::operator=(other);
  name_ = other.name_;
  category_ = other.category_;
  // FreeSchemaLocks finds the lock service through workspace_, so the old workspace has to stay in
  // place until the release above is done.
  workspace_ = other.workspace_;
  return *this;
}

FdbSimpleRelationshipClass::~FdbSimpleRelationshipClass() {
  // DeleteSelf clears registered_ once it has unregistered the name, so the destructor doesn't
  // unregister it a second time.
  if (registered_) (void)UnRegister(name_);
  if (workspace_) (void)FreeSchemaLocks();
}

// Both ends are tried even when the first fails, so one bad release doesn't keep the other lock.
// The origin's failure is reported before the destination's: if both fail, the caller sees the
// origin's code. An end whose flag is clear counts as S_OK.
HRESULT FdbSimpleRelationshipClass::FreeSchemaLocks() {
  const IWorkspaceSchemaLockImplPtr locks(workspace_);
  if (!locks) return S_FALSE;
  const void* const holder = SchemaLockHolder();
  const HRESULT origin = originLocked_ ? locks->FreeSchemaLockOf(originClassName_, holder) : S_OK;
  const HRESULT destination =
      destinationLocked_ ? locks->FreeSchemaLockOf(destinationClassName_, holder) : S_OK;
  // The flags are cleared after a failed release too, so a later call, such as the destructor's,
  // doesn't repeat it.
  originLocked_ = destinationLocked_ = false;
  return FAILED(origin) ? origin : destination;
}

// The metadata comes first because the locks are taken by class name. If the destination's lock
// fails after the origin's was taken, originLocked_ stays set, and the origin's lock is given back
// when the object is destroyed.
HRESULT FdbSimpleRelationshipClass::SecondStageInit(ICatalogItem* item) {
  RETURN_IF_FAILED(ReadRelationshipClassMetadata(item));

  // A workspace without a lock service coordinates with nobody, so there is nothing to hold.
  const IWorkspaceSchemaLockImplPtr locks(workspace_);
  if (!locks) return S_OK;
  // Each name is paired with the address of its own flag, so a flag is set just after its own lock
  // succeeds.
  const std::pair<const String*, bool*> ends[] = {{&originClassName_, &originLocked_},
                                                  {&destinationClassName_, &destinationLocked_}};
  for (const auto& [className, held] : ends) {
    const HRESULT locked =
        locks->AcquireSchemaLockFor(*className, qeltSharedSchemaLock, SchemaLockHolder());
    if (FAILED(locked)) {
      KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogError,
                                u"FdbSimpleRelationshipClass::SecondStageInit",
                                qeltServerMessageSchemaLockFailed,
                                FormatNumbered(kLockFailed, u"SharedSchemaLock", *className));
      return locked;
    }
    *held = true;
  }
  return S_OK;
}

HRESULT FdbSimpleRelationshipClass::get_Name(BSTR* name) { return Answer(name, name_); }

HRESULT FdbSimpleRelationshipClass::get_Category(BSTR* category) {
  return Answer(category, category_);
}

HRESULT FdbSimpleRelationshipClass::get_Workspace(IWorkspace** workspace) {
  return Answer(workspace, workspace_);
}

// Changes name_ and leaves the registration to RenameSelf. DeleteSelf and the destructor
// unregister under name_, so it has to match the registered name by then.
HRESULT FdbSimpleRelationshipClass::SetName(TextView name) {
  name_ = String(name);
  return S_OK;
}

HRESULT FdbSimpleRelationshipClass::RenameSelf(TextView oldName, TextView newName) {
  return FAILED(ReRegister(oldName, newName)) ? E_FAIL : S_OK;
}

HRESULT FdbSimpleRelationshipClass::DeleteSelf() {
  // On failure registered_ stays set and no open class is told, so the object still counts as
  // registered.
  if (FAILED(UnRegister(name_))) return E_FAIL;
  registered_ = false;
  // The deletion of a class that it relates reaches it here alone: the other class, when open,
  // edits by its demands no longer.
  TellOpenClassesOfChange();
  ComeBackOnRollback(name_);
  return S_OK;
}

HRESULT FdbSimpleRelationshipClass::get_HasOID64(VARIANT_BOOL* hasOid64) {
  if (!hasOid64) return E_POINTER;
  *hasOid64 = VARIANT_FALSE;
  IObjectClassPtr originClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  const IDatasetImplPtr origin(originClass);
  // An origin without IDatasetImpl leaves the answer at VARIANT_FALSE with S_OK.
  return origin ? origin->get_HasOID64(hasOid64) : S_OK;
}

HRESULT FdbSimpleRelationshipClass::GetFullDefinition(ICatalogItem* item, IGPValue** definition) {
  if (!item) return E_INVALIDARG;
  return item->GetFullDefinition(nullptr, definition);
}

// A given item wins over the workspace, even one with a catalog schema. The older record is read
// just when there is neither.
HRESULT FdbSimpleRelationshipClass::ReadRelationshipClassMetadata(ICatalogItem* item) {
  if (item) return ReadRelationshipClassMetadataFromItem(item);
  if (KivCatalogUtil::IsCatalogSchema(workspace_.Get())) {
    return ReadRelationshipClassMetadataEx(name_);
  }

  // Emptied before the record is read, so that a failed read can't leave labels and keys of an
  // earlier definition behind.
  forwardPathLabel_.Empty();
  backwardPathLabel_.Empty();
  originPrimaryKey_.Empty();
  destinationPrimaryKey_.Empty();
  originForeignKey_.Empty();
  destinationForeignKey_.Empty();

  CachedRelationshipClass record;
  RETURN_IF_FAILED(KivCoreUtil::ReadRelationshipClassesRecord(workspace_.Get(), name_, record));
  TakeOlderRecord(record);
  RETURN_IF_FAILED(ReadOlderRecordDatasetName(workspace_.Get(), record));
  // The relationships of a simple class live in the destination rows, which can't hold many.
  if (cardinality_ == qeltRelCardinalityManyToMany) return E_FAIL;
  RETURN_IF_FAILED(ReadOlderRecordClassNames(workspace_.Get(), record));

  KivCoreUtil::RelationshipRules rules;
  RETURN_IF_FAILED(
      KivCoreUtil::ReadRelationshipRules(workspace_.Get(), relationshipClassId_, rules));
  // The old rules are dropped after the new ones have been read, so a failure above keeps the
  // earlier list.
  relationshipRules_.clear();
  for (auto& rule : rules) relationshipRules_.emplace_back(rule);
  return S_OK;
}

// ---- Edit session -------------------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::get_CanEdit(VARIANT_BOOL* canEdit) {
  return Answer(canEdit, true);
}

HRESULT FdbSimpleRelationshipClass::get_CanUndo(VARIANT_BOOL* canUndo) {
  return Answer(canUndo, true);
}

HRESULT FdbSimpleRelationshipClass::get_CanRedo(VARIANT_BOOL* canRedo) {
  return Answer(canRedo, true);
}

HRESULT FdbSimpleRelationshipClass::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, editing_);
}

HRESULT FdbSimpleRelationshipClass::StartEditing(VARIANT_BOOL) {
  editing_ = true;
  return S_OK;
}

HRESULT FdbSimpleRelationshipClass::StopEditing(VARIANT_BOOL) {
  // Stopping without a session is no error: S_FALSE tells the caller that nothing was open.
  if (!editing_) return S_FALSE;
  editing_ = false;
  return S_OK;
}

// The relationships are edited through the destination rows, whose class keeps the history.
HRESULT FdbSimpleRelationshipClass::HasUndos(VARIANT_BOOL* hasUndos) {
  return Answer(hasUndos, editing_);
}

HRESULT FdbSimpleRelationshipClass::HasRedos(VARIANT_BOOL* hasRedos) {
  return Answer(hasRedos, editing_);
}

// ---- Schema locks -------------------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::ChangeSchemaLock(qeltSchemaLock lock) {
  const IWorkspaceSchemaLockImplPtr locks(workspace_);
  // Unlike SecondStageInit, which does without locks, an explicit request for a lock fails when
  // there is no service to carry it out.
  if (!locks) return E_NOINTERFACE;
  // The same holder as in SecondStageInit, so the change applies to the locks taken there.
  const void* const holder = SchemaLockHolder();
  RETURN_IF_FAILED(locks->ChangeSchemaLockOf(originClassName_, lock, holder));
  RETURN_IF_FAILED(locks->ChangeSchemaLockOf(destinationClassName_, lock, holder));
  return S_OK;
}

HRESULT FdbSimpleRelationshipClass::GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) {
  if (!locks) return E_INVALIDARG;
  *locks = nullptr;
  return S_FALSE;
}

}  // namespace morvath
