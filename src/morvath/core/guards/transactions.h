#pragma once

// Transactions don't nest, so whoever may be called inside one ends only a transaction of its own.
// Where there is nothing to start or end, the answer is S_FALSE.

#include <functional>

#include "morvath/model/workspace/transactions.h"

namespace morvath {

struct IWorkspace;

/// Runs `work` as a step of the transaction that is open, a caller's too: when it fails, what it
/// wrote is taken back and nothing else, and the transaction stays open. With no transaction open,
/// the step is a transaction of its own. A workspace that takes no steps runs `work` in a
/// transaction of its own when none is open, and as it is inside one. Answers what `work` answers.
HRESULT AsOneStep(IUnknown* workspace, const std::function<HRESULT()>& work);

namespace KivCoreUtil {

/// `started` is for CommitTransaction and AbortTransaction.
HRESULT StartTransaction(IWorkspace* workspace, bool& started);
HRESULT CommitTransaction(IWorkspace* workspace, bool started);
HRESULT AbortTransaction(IWorkspace* workspace, bool started);
HRESULT AbortTransaction(ITransactions* transactions, bool started);

/// Aborts the transaction that it started, unless that was committed. So does a copy.
///
///     AutoTransaction transaction{ITransactionsPtr(workspace)};
///     RETURN_IF_FAILED(transaction.Start());
///     ...
///     RETURN_IF_FAILED(transaction.Commit());
class AutoTransaction {
 public:
  /// Null stands for a workspace without transactions.
  explicit AutoTransaction(ITransactions* transactions) : transactions_(transactions) {}
  AutoTransaction(const AutoTransaction&) = default;
  AutoTransaction& operator=(const AutoTransaction&) = default;
  ~AutoTransaction() { Abort(); }

  HRESULT Start();
  // After a failure the transaction still counts as open.
  HRESULT Commit() { return End(&ITransactions::CommitTransaction); }
  HRESULT Abort() { return End(&ITransactions::AbortTransaction); }

 private:
  HRESULT End(HRESULT (ITransactions::*operation)());

  ITransactionsPtr transactions_;
  bool started_ = false;
};

}  // namespace KivCoreUtil

}  // namespace morvath
