#pragma once

#include <cstdint>
#include <functional>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ITransactions : IUnknown {
  static constexpr GUID kId = "{F05D9BC1-D03C-11D1-887F-0000F877762D}"_guid;

  virtual HRESULT get_InTransaction(VARIANT_BOOL* inTransaction) = 0;
  /// Transactions do not nest. S_FALSE means that one was open already, and then the caller must
  /// neither commit nor abort it.
  virtual HRESULT StartTransaction() = 0;
  virtual HRESULT CommitTransaction() = 0;
  virtual HRESULT AbortTransaction() = 0;
};
using ITransactionsPtr = ComPtr<ITransactions>;

/// What the objects of a workspace change in memory under a transaction, so that memory agrees
/// with storage again when the transaction is rolled back.
struct ITransactionRollbackImpl : IUnknown {
  static constexpr GUID kId = "{9B27587D-C515-477E-8056-526BDF316C7A}"_guid;

  /// Keeps `putBack` until the transaction ends: it runs when the transaction is rolled back, the
  /// latest first, and is dropped when it commits. It must run no statement. S_FALSE, keeping
  /// nothing, when no transaction is open. `owner` is not held: it calls `ForgetPutBacks` before
  /// it goes away.
  virtual HRESULT PutBackOnRollback(IUnknown* owner, std::function<void()> putBack) = 0;
  /// Which rollbacks would run a put-back kept now: two kept under the same answer are run by the
  /// same rollbacks and dropped by the same commit, so that the first may stand for the second. 0
  /// when none would be kept.
  virtual HRESULT get_PutBackReach(uint64_t* reach) = 0;
  /// As `PutBackOnRollback`, for a put-back that does all that each later one of `owner` kept this
  /// way does. Such a later one is dropped once every rollback that would run it runs the earlier
  /// one too: once the savepoints made between the two are all released.
  virtual HRESULT PutBackOnRollbackCoveringLater(IUnknown* owner,
                                                 std::function<void()> putBack) = 0;
  virtual HRESULT ForgetPutBacks(IUnknown* owner) = 0;
  /// A step of the transaction that is open: `TakeBackStep` takes back what was written since the
  /// step began, and `KeepStep` keeps it in the transaction. Steps nest, the latest ending first.
  /// S_FALSE, beginning none, when no transaction is open.
  virtual HRESULT BeginStep() = 0;
  /// As `BeginStep`, and with no transaction open a step all the same: `TakeBackStep` takes back
  /// only what was written within it, and `KeepStep` stores that as a write outside a transaction
  /// is stored, by the time it returns, with the deferred writes before it where the workspace
  /// defers them.
  /// S_FALSE, beginning none, where the workspace takes no steps, or none now: within work of its
  /// own that is made whole or not at all, begun after the write that the step is for, whose end
  /// would end the step. `opened` numbers that write among those open on the thread, as the
  /// library's spans of writes that may still be refused number them, a later one higher.
  virtual HRESULT BeginStepAlone(uint64_t opened) = 0;
  virtual HRESULT KeepStep() = 0;
  virtual HRESULT TakeBackStep() = 0;
  /// How many steps the workspace has begun since it was opened, each numbered so as it begins: a
  /// write made now is taken back by `TakeBackStep` of any step open now, whose number is at most
  /// this, and by that of no step begun later.
  virtual HRESULT get_StepsBegun(uint64_t* begun) = 0;
};
using ITransactionRollbackImplPtr = ComPtr<ITransactionRollbackImpl>;

}  // namespace morvath
