#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFIDSet;

/// The rows of a table that a reconcile or a post in progress touches, as the storage module that
/// performs it keeps them.
struct ITableReconcileChanges : IUnknown {
  static constexpr GUID kId = "{DCF6F6C6-C967-416B-8F59-DFA38D347750}"_guid;

  /// Sets 0 and 1 hold the rows to check again, set 2 the rows whose errors must leave the
  /// default branch.
  virtual HRESULT get_ChangeSet(int32_t which, IFIDSet** ids) = 0;
};
using ITableReconcileChangesPtr = ComPtr<ITableReconcileChanges>;

}  // namespace morvath
