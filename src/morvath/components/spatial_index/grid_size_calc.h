#pragma once

#include <memory>

#include "morvath/components/spatial_index/layer_grid.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct ISpatialReference;

/// Estimates the grid sizes of a spatial index from the envelopes of the features that it will
/// hold. One object serves one estimate.
class GridSizeCalc {
 public:
  /// Takes the coordinate units from `reference`. E_UNEXPECTED once the grid exists.
  HRESULT Init(ISpatialReference* reference);
  /// S_FALSE, and nothing collected, for an empty envelope. The first one makes the grid from its
  /// own spatial reference when `Init` was not called.
  HRESULT AddEnvelope(IEnvelope* envelope);
  /// All three are 0 for a level that is not needed, and on failure.
  HRESULT GetGridSizes(double* first, double* second, double* third);
  HRESULT RemoveRightHandOutlier();

 private:
  std::unique_ptr<LayerGrid> grid_;
};

}  // namespace morvath
