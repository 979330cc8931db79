/*
 * Turns COM calls about grids, spans, resolutions and tolerances into reads and writes of one
 * kernel precision model. A grid is an origin plus its units, the number of cells per coordinate
 * unit; spans and resolutions are not stored but worked out from it. Setting a span or a
 * resolution therefore ends in `SetGrid` and replaces what the other had set. Reading them fails
 * with an error of its own for each semantic as long as that semantic has no grid.
 */
#include "morvath/components/geometry/references/precision_object.h"

#include <algorithm>
#include <cmath>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/model/errors/spatial.h"

namespace morvath {
namespace {

using Frondel::Grid;

/// Numbers that were worked out from one another differ in their last digits.
bool NearlyEqual(double a, double b) {
  // The margin is relative, so it grows with the numbers: at 10000 it is 1e-8. Two zeros are
  // equal, but zero never equals another number, however small.
  return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

/// Units that are all but whole were meant to be.
double Tidy(double units) {
  // 9999.999999999998 becomes 10000, while 0.3 stays, as its distance to 0 is far beyond the
  // margin. Small units thus never become zero, by which `GetSpan` would divide.
  return NearlyEqual(units, std::round(units)) ? std::round(units) : units;
}

HRESULT NoGridError(Frondel::Semantics of) {
  constexpr HRESULT kErrors[] = {kErrorNoXYPrecision, kErrorNoZPrecision, kErrorNoMPrecision};
  // The semantic is the index, so the errors must stay in the order of its values: position, z, m.
  return kErrors[static_cast<size_t>(of)];
}

}  // namespace

HRESULT PrecisionObject::get_IsHighPrecision(VARIANT_BOOL* high) {
  return Answer(high, kernel_.precision.is_high_precision());
}

HRESULT PrecisionObject::put_IsHighPrecision(VARIANT_BOOL high) {
  kernel_.precision.set_high_precision(high);
  return S_OK;
}

HRESULT PrecisionObject::HasGrid(Semantics of, VARIANT_BOOL* has) const {
  return Answer(has, kernel_.precision.get_grid(of).has_value());
}

HRESULT PrecisionObject::GetGrid(Semantics of, double* originX, double* originY,
                                 double* units) const {
  // All three are checked before the first write, so a failing call leaves the caller's values as
  // they were.
  if (!originX || !originY || !units) return E_POINTER;
  const auto& grid = kernel_.precision.get_grid(of);
  if (!grid) return NoGridError(of);
  *originX = grid->origin.x;
  *originY = grid->origin.y;
  *units = grid->units;
  return S_OK;
}

HRESULT PrecisionObject::GetGrid(Semantics of, double* origin, double* units) const {
  // Z and M have one axis, which lives in `origin.x`; the y that comes along is dropped.
  double unused = 0;
  return GetGrid(of, origin, &unused, units);
}

HRESULT PrecisionObject::SetGrid(Semantics of, const Grid& grid) {
  return CallKernel([&] { kernel_.precision.set_grid(of, grid); });
}

HRESULT PrecisionObject::GetSpan(Semantics of, double* xMin, double* xMax, double* yMin,
                                 double* yMax) const {
  double units = 1;
  RETURN_IF_FAILED(GetGrid(of, xMin, yMin, &units));
  // With 1000 cells and 10 units the side is 100, so a grid that starts at 5 ends at 105. Both
  // axes share the side, as a grid has only one number of units.
  const double side = kernel_.precision.cell_count() / units;
  RETURN_IF_FAILED(Answer(xMax, *xMin + side));
  return Answer(yMax, *yMin + side);
}

HRESULT PrecisionObject::GetSpan(Semantics of, double* min, double* max) const {
  // One variable can stand for both y values, because the minimum is read before the maximum
  // overwrites it.
  double unused = 0;
  return GetSpan(of, min, max, &unused, &unused);
}

HRESULT PrecisionObject::SetSpan(Semantics of, const Frondel::Envelope_2D& domain) {
  // The test is negated so that NaN, which fails every comparison, is refused along with reversed
  // bounds.
  if (!(domain.width() >= 0 && domain.height() >= 0)) return E_INVALIDARG;
  // The longer side decides, so that the grid covers both. A domain of 100 by 50 with 1000 cells
  // gets 10 units, and `GetSpan` then reports 100 in both directions.
  const double side = std::max(domain.width(), domain.height());
  return SetGrid(of, {{domain.xmin, domain.ymin}, Tidy(kernel_.precision.cell_count() / side)});
}

HRESULT PrecisionObject::GetResolution(Semantics of, double* resolution) const {
  const auto& grid = kernel_.precision.get_grid(of);
  return grid ? Answer(resolution, grid->resolution()) : NoGridError(of);
}

HRESULT PrecisionObject::SetResolution(Semantics of, double resolution) {
  // Refuses zero, negative numbers and NaN before the division below.
  if (!(resolution > 0)) return kErrorInvalidResolution;
  // The origin stays, or is the default one if there was no grid, so the span grows or shrinks
  // from its lower corner.
  return SetGrid(of, {kernel_.get_grid_or_default(of).origin, Tidy(1 / resolution)});
}

HRESULT PrecisionObject::SetDefaultResolution(Semantics of) {
  return SetGrid(of, {kernel_.get_grid_or_default(of).origin, kernel_.get_default_grid(of).units});
}

HRESULT PrecisionObject::GetTolerance(Semantics of, double* tolerance) const {
  // Asks the whole reference, not its `precision`, where a tolerance may be absent.
  return Answer(tolerance, kernel_.get_tolerance(of));
}

HRESULT PrecisionObject::SetTolerance(Semantics of, std::optional<double> tolerance) {
  return CallKernel([&] { kernel_.precision.set_tolerance(of, tolerance); });
}

HRESULT PrecisionObject::CompareGrids(Semantics of, ISpatialReference* other,
                                      VARIANT_BOOL* equal) const {
  RETURN_IF_FAILED(ClearOut(equal));
  const Frondel::Spatial_reference* theirs = KernelOf(other);
  // An object without a kernel reference counts as different, not as an error; `equal` was cleared
  // above.
  if (!theirs) return S_OK;
  const auto& a = kernel_.precision.get_grid(of);
  const auto& b = theirs->precision.get_grid(of);
  // Two missing grids are equal, a missing and a present one are not.
  if (!a || !b) return Answer(equal, !a && !b);
  return Answer(equal, NearlyEqual(a->units, b->units) && NearlyEqual(a->origin.x, b->origin.x) &&
                           NearlyEqual(a->origin.y, b->origin.y));
}

HRESULT PrecisionObject::CompareTolerances(Semantics of, ISpatialReference* other,
                                           VARIANT_BOOL* equal) const {
  const Frondel::Spatial_reference* theirs = KernelOf(other);
  return Answer(equal, theirs && NearlyEqual(kernel_.get_tolerance(of), theirs->get_tolerance(of)));
}

}  // namespace morvath
