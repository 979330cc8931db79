/*
 * Adapts envelope and spatial reference objects to a `LayerGrid`, which does the arithmetic. The
 * grid is made once, by `Init` or by the first envelope that isn't empty, and its units then hold
 * for later envelopes, whose coordinates are taken as they come. Until it exists, asking for sizes
 * or removing an outlier gives E_UNEXPECTED.
 */
#include "morvath/components/spatial_index/grid_size_calc.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"

namespace morvath {

HRESULT GridSizeCalc::Init(ISpatialReference* reference) {
  if (!reference) return E_POINTER;
  if (grid_) return E_UNEXPECTED;
  double falseX = 0, falseY = 0, units = 0;
  RETURN_IF_FAILED(reference->GetFalseOriginAndUnits(&falseX, &falseY, &units));
  // The false origin goes unused: a cell size depends on the units, not on where the coordinates
  // start.
  grid_ = std::make_unique<LayerGrid>(units);
  return S_OK;
}

HRESULT GridSizeCalc::AddEnvelope(IEnvelope* envelope) {
  if (!envelope) return E_POINTER;
  if (FlagOf(envelope, &IEnvelope::get_IsEmpty)) return S_FALSE;
  if (!grid_) {
    ISpatialReferencePtr reference;
    RETURN_IF_FAILED(envelope->get_SpatialReference(&reference));
    RETURN_IF_FAILED(Init(reference));
  }
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  RETURN_IF_FAILED(envelope->QueryCoords(&xMin, &yMin, &xMax, &yMax));
  grid_->ApplyEnvelope(xMin, yMin, xMax, yMax);
  return S_OK;
}

HRESULT GridSizeCalc::GetGridSizes(double* first, double* second, double* third) {
  if (!first || !second || !third) return E_POINTER;
  *first = *second = *third = 0;
  if (!grid_) return E_UNEXPECTED;
  const auto sizes = grid_->GridSizes();
  *first = sizes[0];
  *second = sizes[1];
  *third = sizes[2];
  return S_OK;
}

HRESULT GridSizeCalc::RemoveRightHandOutlier() {
  if (!grid_) return E_UNEXPECTED;
  grid_->RemoveRightHandOutlier();
  return S_OK;
}

}  // namespace morvath
