#pragma once

// One element of a utility network with the asset group and asset type of its feature: the
// network source, the feature's global ID and the terminal. -1 and the null GUID mean not set.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;

namespace UtilityNetworkUtil {

struct FeatureElement {
  int32_t networkSourceID = -1;
  int32_t assetGroupCode = -1;  ///< the subtype code of the feature's row
  int32_t assetTypeCode = -1;   ///< the value of its "ASSETTYPE" field
  GUID globalID{};
  int32_t terminalID = -1;

  FeatureElement() = default;
  FeatureElement(int32_t networkSourceId, int32_t assetGroup, int32_t assetType, GUID globalId,
                 int32_t terminalId);

  void Init(int32_t networkSourceId, int32_t assetGroup, int32_t assetType, GUID globalId,
            int32_t terminalId);

  /// The global ID takes no part: two elements of different features may be equal.
  bool operator==(FeatureElement other) const;

  /// Fills the global ID, the asset group and the asset type from a row of the source; the
  /// source and the terminal stay as they are. Fields written before a failure keep their values.
  HRESULT FillFromRow(IRow* row);
};

}  // namespace UtilityNetworkUtil
}  // namespace morvath
