#pragma once

#include <array>
#include <cstdint>

#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

/// Writes and reads the table KIV_ServiceItems, which it creates when it is first needed. Copies
/// write through the same cursor.
class ServiceItems {
 public:
  ServiceItems() = default;
  ServiceItems(const ServiceItems&) = default;
  ServiceItems& operator=(const ServiceItems&) = default;
  ~ServiceItems() { Cleanup(); }

  HRESULT Init(IWorkspace* workspace);

  /// E_FAIL unless Init succeeded. The row may stay in a buffer until Cleanup.
  HRESULT AddItem(int32_t itemType, TextView itemInfo, int32_t itemId, TextView datasetName,
                  TextView advancedDrawingInfo);

  /// S_FALSE, with `itemInfo` left as it is, when no row has the id.
  HRESULT GetItem(int32_t itemId, BString& itemInfo);

  /// Writes the buffered rows. The destructor does so too, but can't report a failure.
  HRESULT Cleanup() { return cursor_ ? cursor_->Flush() : S_OK; }

 private:
  HRESULT OpenTable();

  IWorkspacePtr workspace_;
  ITablePtr table_;
  ICursorPtr cursor_;
  IRowBufferPtr buffer_;                   ///< Null until Init has succeeded.
  std::array<int32_t, 5> fieldIndexes_{};  ///< In the order of AddItem's arguments.
};

}  // namespace morvath
