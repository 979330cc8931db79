#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ITable;

/// The host's linear-referencing service, found by its id among the process's services.
struct ILocationReferencingSharedService : IUnknown {
  static constexpr GUID kId = "{72BAA442-F23B-4CF7-8ED2-3F5F6581A604}"_guid;

  /// The route network that the class is the routes of: its name, empty for a class that is no
  /// route class, and how its routes are calibrated, with the offset as text.
  virtual HRESULT GetLrsInfoForNetwork(ITable* routeTable, BSTR* networkName,
                                       BSTR* calibratingMethod, BSTR* calibrationOffset) = 0;
};
using ILocationReferencingSharedServicePtr = ComPtr<ILocationReferencingSharedService>;

}  // namespace morvath
