#pragma once

#include "morvath/platform/com/out_params.h"

namespace morvath {

/// Hands out the row, buffer, cursor or table that `fetch` gives as the interface of its feature
/// form.
template <class RowForm, class FeatureForm, class Fetch>
HRESULT AsFeatureForm(FeatureForm** result, Fetch fetch) {
  RETURN_IF_FAILED(ClearOut(result));
  ComPtr<RowForm> fetched;
  RETURN_IF_FAILED(fetch(&fetched));
  return Answer(result, fetched);
}

}  // namespace morvath
