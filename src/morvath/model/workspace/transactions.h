#pragma once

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

}  // namespace morvath
