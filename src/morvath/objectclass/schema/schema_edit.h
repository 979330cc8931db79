#pragma once

// What the edits of a class's schema have in common.

#include <functional>
#include <vector>

#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {

/// One edit of a class's schema, which happens whole or not at all. Unless it was committed, its
/// end aborts the transaction that it started, puts the catalog definition back as it was, and
/// then undoes what it was told of, the last first. Edits may nest.
///
///     SchemaEdit edit(table);
///     edit.Remember(table.Identity().aliasName) = alias;
///     RETURN_IF_FAILED(definition->put_AliasName(alias));
///     return edit.PersistAndCommit();
class SchemaEdit {
 public:
  explicit SchemaEdit(FdbClass& table);
  SchemaEdit(const SchemaEdit&) = delete;
  SchemaEdit& operator=(const SchemaEdit&) = delete;
  ~SchemaEdit();

  /// Keeps the class's schema lock exclusive until the edit ends, however it ends.
  HRESULT LockExclusively();
  /// S_FALSE when a transaction is open already; ending that one is its owner's affair, and the
  /// edit is then a step of it, which a failure takes back alone.
  HRESULT StartTransaction();

  void OnFailure(std::function<void()> undo) { undos_.push_back(std::move(undo)); }
  /// Gives `member` its present value again on failure.
  template <class T>
  T& Remember(T& member) {
    OnFailure([place = std::addressof(member), value = member] { *place = value; });
    return member;
  }

  /// S_OK, or the failure to commit the edit's own transaction.
  HRESULT Commit();
  /// Stores the catalog definition first.
  HRESULT PersistAndCommit();

 private:
  void RollBack();

  FdbClass& table_;
  IDataElementPtr definition_;
  IDataElementPtr definitionBefore_;  // a copy
  std::vector<std::function<void()>> undos_;
  bool locked_ = false;
  bool ownsTransaction_ = false;
  /// The workspace's, while the edit is a step of a transaction it did not start.
  ITransactionRollbackImplPtr step_;
  bool committed_ = false;
};

/// The class's catalog definition as `Part`. A class that has none, as in the older system tables,
/// is refused.
template <class Part>
HRESULT GetDefinitionPart(FdbClass& table, Part** part) {
  *part = ComPtr<Part>(table.Identity().catalogDefinition).Detach();
  return *part ? S_OK : table.Refuse(kErrorRequiresCatalogSchema, IClassSchemaEdit::kId);
}

/// Inside a transaction still open, which is the caller's, an edit is stored at once, yet the
/// transaction may still be rolled back. Then the catalog definition gets back what it holds now,
/// and `putBack` runs, which must run no statement. Outside a transaction it keeps nothing.
void PutBackOnRollback(FdbClass& table, std::function<void()> putBack);

/// Refuses in an offline mobile database.
HRESULT CheckNotOffline(FdbClass& table);
/// Refuses, under `iid`, unless the connected user owns the class. A workspace without SQL syntax
/// has no owners.
HRESULT CheckUserIsOwner(FdbClass& table, const GUID& iid);
/// Refuses a table that is not registered as an object class.
HRESULT CheckIsRegistered(FdbClass& table);
/// Refuses an alias or model name that the system tables can't hold.
HRESULT CheckFieldAlias(TextView fieldName, TextView alias);

/// Chains `code` under `iid`, described by the name of a field.
HRESULT RefuseField(HRESULT code, const GUID& iid, TextView fieldName);
/// A failure chained under `iid` without a description; any other result as it is.
HRESULT ChainIfFailed(HRESULT result, const GUID& iid);

/// Tells all the class's listeners that its row class, its extension or its properties changed.
void AnnounceBehaviorChange(FdbClass& table);

}  // namespace morvath
