#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONObject;

/// A table or feature class that is reached through a feature service.
struct IFeatureServiceDataset : IUnknown {
  static constexpr GUID kId = "{58191E2E-DB71-5D68-9ABB-AE0ED309D613}"_guid;

  /// What the service says of the layer; null when it says nothing.
  virtual HRESULT get_JSONDescription(IJSONObject** jsond) = 0;
};
using IFeatureServiceDatasetPtr = ComPtr<IFeatureServiceDataset>;

}  // namespace morvath
