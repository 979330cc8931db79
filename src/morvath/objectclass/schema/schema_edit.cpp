/*
 * Runs a schema edit as a scope: construction copies the catalog definition, the calls in between
 * take the lock, open a transaction or a step and collect undos, and destruction rolls back unless
 * Commit got through. The free functions serve the code around such an edit, with checks that
 * refuse it, error chaining, and PutBackOnRollback for a rollback that comes after the edit has
 * ended. Both ways of undoing restore the same definition object in place.
 */
#include "morvath/objectclass/schema/schema_edit.h"

#include <ranges>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/row_events.h"
#include "morvath/objectclass/rules/field_groups.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

constexpr Message kNotAnObjectClass{3408, u"Not supported for non-ObjectClass Tables."};
constexpr size_t kMaxFieldAliasLength = 255;

}  // namespace

// The copy is taken here, so an edit must be constructed before anything changes the definition.
SchemaEdit::SchemaEdit(FdbClass& table)
    : table_(table), definition_(table.Identity().catalogDefinition) {
  CloneObject(definition_, &definitionBefore_);
}

// Rolls back while the lock is still exclusive, and lowers it to shared only afterwards, also
// after a commit.
SchemaEdit::~SchemaEdit() {
  if (!committed_) RollBack();
  if (locked_) table_.ChangeSchemaLock(qeltSharedSchemaLock);
}

void SchemaEdit::RollBack() {
  table_.AbortTransaction(ownsTransaction_);
  if (const ITransactionRollbackImplPtr step = std::move(step_)) step->TakeBackStep();
  // The pointer goes back first, in case the edit put another object in its place, and then the
  // contents.
  table_.Identity().catalogDefinition = definition_;
  if (definitionBefore_ && !AreEqualObjects(definition_, definitionBefore_)) {
    // In place, since class records share the object.
    IClonePtr(definition_)->Assign(IClonePtr(definitionBefore_));
  }
  // The field groups are derived from the definition, so they are worked out again once it is
  // restored.
  CacheFieldGroupsFromDataElement(table_);
  // With a member remembered at 1 and again at 2, the reverse order sets 2 and then 1, the value
  // from before the edit.
  for (const auto& undo : undos_ | std::views::reverse) undo();
}

HRESULT SchemaEdit::LockExclusively() {
  const HRESULT result = table_.ChangeSchemaLock(qeltExclusiveSchemaLock);
  // S_FALSE means that no lock was changed, so there is none to lower later. The |= keeps an
  // earlier success when a second call fails.
  locked_ |= result == S_OK;
  return result;
}

HRESULT SchemaEdit::StartTransaction() {
  if (ownsTransaction_) return S_OK;
  if (step_) return S_FALSE;
  const HRESULT started = table_.StartTransaction(&ownsTransaction_);
  // Only S_FALSE, a transaction already open, goes on to begin a step. A workspace that offers no
  // steps leaves step_ null, and the answer is still S_FALSE.
  if (started != S_FALSE) return started;
  ITransactionRollbackImplPtr rollback;
  RETURN_IF_FAILED(table_.GetWorkspaceAs(&rollback));
  const HRESULT begun = rollback ? rollback->BeginStep() : S_FALSE;
  RETURN_IF_FAILED(begun);
  if (begun == S_OK) step_ = rollback;
  return started;
}

HRESULT SchemaEdit::Commit() {
  if (step_) {
    // If this fails, step_ stays set and committed_ false, so the destructor takes the step back.
    RETURN_IF_FAILED(step_->KeepStep());
    step_ = nullptr;
  }
  RETURN_IF_FAILED(table_.CommitTransaction(ownsTransaction_));
  committed_ = true;
  return S_OK;
}

HRESULT SchemaEdit::PersistAndCommit() {
  RETURN_IF_FAILED(table_.UpdatePersistedCatalogItem());
  return Commit();
}

void PutBackOnRollback(FdbClass& table, std::function<void()> putBack) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  // With no transaction open, nothing could be rolled back later.
  if (!FlagOf(ITransactionsPtr(rollback), &ITransactions::get_InTransaction)) return;

  // The copy holds the definition as it is now, so what a rollback should restore must not have
  // changed before this call.
  const IDataElementPtr definition = table.Identity().catalogDefinition;
  IDataElementPtr copy;
  CloneObject(definition, &copy);
  rollback->PutBackOnRollback(table.AsUnknown(), [&table, definition, copy, putBack] {
    // In place, since class records share the object.
    if (definition && copy) IClonePtr(definition)->Assign(IClonePtr(copy));
    table.Identity().catalogDefinition = definition;
    putBack();
  });
}

HRESULT CheckNotOffline(FdbClass& table) {
  if (!table.IsOfflineMobileVornast()) return S_OK;
  return FdaCoreUtil::ChainError(kErrorOfflineMobileWorkspace, IClass::kId, table.Identity().name);
}

HRESULT CheckUserIsOwner(FdbClass& table, const GUID& iid) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  if (!Supports<ISQLSyntax>(workspace)) return S_OK;
  const HRESULT isOwner = FdaCoreUtil::UserIsOwner(workspace, table.Identity().name);
  return isOwner == S_FALSE ? table.Refuse(kErrorMustBeOwner, iid) : isOwner;
}

HRESULT CheckIsRegistered(FdbClass& table) {
  if (table.Identity().objectClassId >= 0) return S_OK;
  return FdaCoreUtil::ChainError(kErrorNotSupported, IClassSchemaEdit::kId, kNotAnObjectClass);
}

HRESULT CheckFieldAlias(TextView fieldName, TextView alias) {
  // 255 characters pass, 256 are refused.
  if (alias.size() <= kMaxFieldAliasLength) return S_OK;
  return FdaCoreUtil::ChainError(
      kErrorFieldAliasTooLong, IClassSchemaEdit::kId,
      Format(u"field name: %s", KivCoreUtil::GetUnQualifiedNameForServer(fieldName)));
}

HRESULT RefuseField(HRESULT code, const GUID& iid, TextView fieldName) {
  return FdaCoreUtil::ChainError(code, iid, KivCoreUtil::GetUnQualifiedNameForServer(fieldName));
}

HRESULT ChainIfFailed(HRESULT result, const GUID& iid) {
  return FAILED(result) ? FdaCoreUtil::ChainError(result, iid) : result;
}

void AnnounceBehaviorChange(FdbClass& table) {
  RelayToSinks<IObjectClassSchemaEvents>(table, [](IObjectClassSchemaEvents& sink) {
    sink.OnBehaviorChanged();
    return S_OK;
  });
}

}  // namespace morvath
