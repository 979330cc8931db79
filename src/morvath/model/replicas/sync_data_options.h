#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Holds the word of a sync replica's data options for an object of the model (a replica, a
/// description), so that several holders of the options share one word.
struct ISyncDataOptionsImpl : IUnknown {
  static constexpr GUID kId = "{BCD9CFC7-3C96-48C5-ABE6-91029A4B94F2}"_guid;

  virtual HRESULT put_SyncDataOptions(int64_t options) = 0;
  virtual HRESULT get_SyncDataOptions(int64_t* options) = 0;
};
using ISyncDataOptionsImplPtr = ComPtr<ISyncDataOptionsImpl>;

/// The flags that a dataset keeps for the sync replicas made of it. A dataset whose first flag is
/// 0 is unflagged, and a replica that holds one does not get the marker that none is.
struct IDatasetSyncFlags : IUnknown {
  static constexpr GUID kId = "{E50EFA0E-8419-4E76-9EAD-59B4CE4E9B56}"_guid;

  virtual HRESULT get_FirstFlag(int16_t* flag) = 0;
};
using IDatasetSyncFlagsPtr = ComPtr<IDatasetSyncFlags>;

}  // namespace morvath
