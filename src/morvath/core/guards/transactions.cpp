/*
 * Starts, commits and aborts workspace transactions while keeping track of who began them. S_OK
 * from a start means that the caller now owns a transaction, and S_FALSE that there is none of its
 * own to end; the `started` flags carry that difference to the commit or abort. AsOneStep adds
 * steps on top, so that work can be undone inside a transaction that belongs to somebody else.
 */
#include "morvath/core/guards/transactions.h"

#include "morvath/model/workspace/workspace.h"

namespace morvath {

HRESULT AsOneStep(IUnknown* workspace, const std::function<HRESULT()>& work) {
  if (!work) return E_POINTER;
  const ITransactionRollbackImplPtr steps(workspace);
  // Aborts, when the work fails, a transaction that it began.
  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(workspace)};
  // S_FALSE passes here, and the work then runs without a transaction of its own.
  RETURN_IF_FAILED(transaction.Start());
  const HRESULT begun = steps ? steps->BeginStep() : S_FALSE;
  RETURN_IF_FAILED(begun);
  const HRESULT result = work();
  if (FAILED(result)) {
    // Comes before the guard's abort, which runs when this function returns. Only S_OK from
    // BeginStep means that there is a step to end.
    if (begun == S_OK) steps->TakeBackStep();
    return result;
  }
  if (begun == S_OK) {
    // A step that can't be kept is ended the other way.
    if (const HRESULT kept = steps->KeepStep(); FAILED(kept)) {
      steps->TakeBackStep();
      return kept;
    }
  }
  RETURN_IF_FAILED(transaction.Commit());
  // Hands on the work's own success code, so an S_FALSE from it reaches the caller.
  return result;
}

namespace KivCoreUtil {

HRESULT StartTransaction(IWorkspace* workspace, bool& started) {
  const ITransactionsPtr transactions(workspace);
  const HRESULT result = transactions ? transactions->StartTransaction() : S_FALSE;
  started = result == S_OK;
  return result;
}

HRESULT CommitTransaction(IWorkspace* workspace, bool started) {
  if (!started) return S_FALSE;
  const ITransactionsPtr transactions(workspace);
  return transactions ? transactions->CommitTransaction() : E_POINTER;
}

HRESULT AbortTransaction(IWorkspace* workspace, bool started) {
  return started ? AbortTransaction(ITransactionsPtr(workspace), started) : S_FALSE;
}

HRESULT AbortTransaction(ITransactions* transactions, bool started) {
  if (!transactions) return E_POINTER;
  return started ? transactions->AbortTransaction() : S_FALSE;
}

HRESULT AutoTransaction::Start() {
  const HRESULT result = transactions_ ? transactions_->StartTransaction() : S_FALSE;
  // Only ever set here, not cleared: a second Start answered with S_FALSE must not make the guard
  // forget the transaction that it owns.
  if (result == S_OK) started_ = true;
  return result;
}

HRESULT AutoTransaction::End(HRESULT (ITransactions::*operation)()) {
  if (!started_) return S_FALSE;
  // A failure keeps started_ true, so after a failed Commit the destructor still aborts. After a
  // successful one its Abort stops at the test above.
  RETURN_IF_FAILED((*transactions_.*operation)());
  started_ = false;
  return S_OK;
}

}  // namespace KivCoreUtil
}  // namespace morvath
