/*
 * Creates spatial references, coordinate systems, units and transformations from codes or texts,
 * derives references of high or low precision, and computes cluster tolerances. What the kernel
 * makes goes out through AnswerMade, under the interface that the caller asked for. The helpers
 * report bad input by throwing ResultException, so they are called inside CallKernel, which gives
 * the HRESULT. Neither class has fields of its own.
 */
#include <algorithm>
#include <cmath>

#include "morvath/components/geometry/geometry_settings.h"
#include "morvath/components/geometry/references/spatial_reference.h"
#include "morvath/components/geometry/references/transformations.h"
#include "morvath/components/geometry/references/units.h"
#include "morvath/components/geometry/references/vertical_system.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using Frondel::Coordinate_system;
using Frondel::Grid;
using Frondel::Semantics;
using Frondel::Spatial_reference;

/// What a grid of high precision has more than one of low precision: 53 bits against 31.
constexpr int32_t kMostDoublings = 22;

/// Throws for null.
const Spatial_reference& Required(ISpatialReference* reference) {
  const Spatial_reference* kernel = KernelOf(reference);
  // An object that is there but has no kernel reference behind it is a bad argument, as distinct
  // from a null pointer.
  if (!kernel) throw ResultException(reference ? E_INVALIDARG : E_POINTER);
  return *kernel;
}

// A grid's units are its cells per unit of length, so each doubling halves the cell. A doubler of
// -1 picks the fewest doublings that reach the default resolution: from 1000 to a default of
// 10000, log2(10) is 3.32, so 4 doublings give 16000. A grid that is already finer gives a
// negative number, which is clamped to 0.
void HalveCells(Spatial_reference& reference, Semantics of, int32_t doubler) {
  if (doubler < -1 || doubler > kMostDoublings) throw ResultException(E_INVALIDARG);
  // With nothing to double and no grid set, the reference goes on without one; a positive doubler
  // starts from the default grid and sets it.
  if (doubler <= 0 && !reference.precision.get_grid(of)) return;

  Grid grid = reference.get_grid_or_default(of);
  if (doubler == -1) {
    const double wanted = std::ceil(std::log2(reference.get_default_grid(of).units / grid.units));
    doubler = static_cast<int32_t>(std::clamp<double>(wanted, 0, kMostDoublings));
  }
  grid.units = std::ldexp(grid.units, doubler);
  reference.precision.set_grid(of, grid);
}

/// Moves a grid of low precision under an extent, along its own lines.
void CenterGrid(Spatial_reference& reference, Semantics of, const Frondel::Envelope_2D& extent,
                bool keepResolution) {
  Grid grid = reference.get_grid_or_default(of);
  const double cells = reference.precision.cell_count();
  const double side = std::max(extent.width(), extent.height());
  if (!std::isfinite(side)) throw ResultException(E_INVALIDARG);
  // Two cells are held back because the origin is rounded to a whole cell below. With 100 cells,
  // 10 units and a side of 30, the need falls from 300 to 150 to 75, so the units end at 2.5.
  while (side * grid.units > cells - 2) {
    if (keepResolution) throw ResultException(kErrorResolutionNotAvailable);
    grid.units /= 2;
  }
  const auto shifted = [&](double origin, double middle) {
    // The origin moves by a whole number of cells, so the new grid lines lie on those counted from
    // the old origin. With origin 0, middle 50, 2.5 units and 100 cells, it moves 125 - 50 = 75
    // cells to 30, and the grid covers 30 to 70.
    return origin + std::floor((middle - origin) * grid.units - cells / 2) / grid.units;
  };
  grid.origin.x = shifted(grid.origin.x, extent.center().x);
  // The grids of z and m have one axis, kept in x.
  if (of == Semantics::position) grid.origin.y = shifted(grid.origin.y, extent.center().y);
  reference.precision.set_grid(of, grid);
}

/// Hands out what `make` makes, which must be of the kind asked for.
template <class Interface, class Make>
HRESULT AnswerMade(Interface** out, Make make) {
  RETURN_IF_FAILED(ClearOut(out));
  const HRESULT result = CallKernel([&] { return Answer(out, make()); });
  // A code can be valid and still name another kind, such as a geographic system where a projected
  // one is wanted. The object then lacks the interface, which is the fault of the argument.
  return result == E_NOINTERFACE ? E_INVALIDARG : result;
}

template <class Interface>
HRESULT AnswerReference(int32_t id, Interface** out) {
  return AnswerMade(out, [&] { return NewSpatialReference(Coordinate_system::from_code(id)); });
}

class GeometryEnvironment final
    : public Implements<ISpatialReferenceFactory, IGeometryEnvironment> {
 public:
  HRESULT CreateSpatialReference(int32_t id, ISpatialReference** reference) override {
    return AnswerReference(id, reference);
  }

  HRESULT CreateSpatialReferenceFromText(TextView text, ISpatialReference** reference) override {
    return AnswerMade(reference, [utf8 = ToUtf8(text)] {
      // The text of the unknown system is compared first and never reaches the parser of
      // coordinate systems.
      if (utf8 == UnknownSystemText()) return MakeUnknownSpatialReference();
      return NewSpatialReference(Coordinate_system::from_text(utf8));
    });
  }

  HRESULT CreateGeographicCoordinateSystem(int32_t id,
                                           IGeographicCoordinateSystem** system) override {
    return AnswerReference(id, system);
  }

  HRESULT CreateProjectedCoordinateSystem(int32_t id,
                                          IProjectedCoordinateSystem** system) override {
    return AnswerReference(id, system);
  }

  HRESULT CreateVerticalCoordinateSystem(int32_t id, IVerticalCoordinateSystem** system) override {
    return AnswerMade(system,
                      [&] { return NewVerticalSystem(Coordinate_system::from_code(id).vertical); });
  }

  HRESULT CreateUnit(int32_t id, IUnit** unit) override {
    return AnswerMade(unit, [&] { return NewUnit(Frondel::Unit::create(id)); });
  }

  HRESULT CreateGeoTransformation(int32_t id, IGeoTransformation** transformation) override {
    return AnswerMade(transformation, [&] {
      return NewGeoTransformation(Frondel::Geographic_transformation::create(id));
    });
  }

  HRESULT CreateGeoTransformationFromText(TextView text,
                                          IGeoTransformation** transformation) override {
    return AnswerMade(transformation, [&] {
      return NewGeoTransformation(Frondel::Geographic_transformation::create(ToUtf8(text)));
    });
  }

  HRESULT ConstructHighPrecisionSpatialReference(ISpatialReference* reference, int32_t xyDoubler,
                                                 int32_t zDoubler, int32_t mDoubler,
                                                 ISpatialReference** high) override {
    return AnswerMade(high, [&] {
      // This is a copy, so the caller's reference keeps its precision and grids.
      Spatial_reference finer = Required(reference);
      finer.precision.set_high_precision(true);
      HalveCells(finer, Semantics::position, xyDoubler);
      HalveCells(finer, Semantics::z, zDoubler);
      HalveCells(finer, Semantics::m, mDoubler);
      return WrapSpatialReference(finer);
    });
  }

  HRESULT ConstructLowPrecisionSpatialReference(VARIANT_BOOL keepResolution,
                                                ISpatialReference* reference, IEnvelope* extent,
                                                ISpatialReference** low) override {
    return AnswerMade(low, [&] {
      Spatial_reference coarser = Required(reference);
      const Frondel::Geometry* ranges = KernelOf(extent);
      // The extent decides where the smaller grid is placed, so there is no answer without one.
      if (!ranges || ranges->is_empty()) throw ResultException(kErrorExtentRequired);
      // This has to come before the centring, which asks the same precision for its number of
      // cells.
      coarser.precision.set_high_precision(false);
      CenterGrid(coarser, Semantics::position, ranges->get_extent(), keepResolution);
      for (const auto& [of, range] : {std::pair(Semantics::z, ranges->get_z_range()),
                                      std::pair(Semantics::m, ranges->get_m_range())}) {
        // A reference without a z or m grid, or an extent without such values, leaves that grid
        // alone. Otherwise a range too wide for the kept resolution fails the whole call, as it
        // does for x and y.
        if (range.is_empty() || !coarser.precision.get_grid(of)) continue;
        CenterGrid(coarser, of, {range.min, 0, range.max, 0}, keepResolution);
      }
      return WrapSpatialReference(coarser);
    });
  }

  HRESULT CreateEmptyGeometryByType(qeltGeometryType type, IGeometry** geometry) override {
    return CreateGeometry(type, nullptr, geometry);
  }

  HRESULT get_TransformZsInProject(VARIANT_BOOL* transform) override {
    // The setting is looked up for the calling thread and not in this object, so all instances
    // used on a thread share it.
    return Answer(transform, GeometrySettings::OfThisThread().transformZsInProject);
  }
  HRESULT put_TransformZsInProject(VARIANT_BOOL transform) override {
    GeometrySettings::OfThisThread().transformZsInProject = transform;
    return S_OK;
  }
  HRESULT get_UseEnvelopeAsFootprint(VARIANT_BOOL* use) override {
    return Answer(use, GeometrySettings::OfThisThread().useEnvelopeAsFootprint);
  }
  HRESULT put_UseEnvelopeAsFootprint(VARIANT_BOOL use) override {
    GeometrySettings::OfThisThread().useEnvelopeAsFootprint = use;
    return S_OK;
  }

  HRESULT ListResolutions(ISpatialReference* reference, int32_t count, int32_t* listed, double* xy,
                          double* z, double* m) override {
    RETURN_IF_FAILED(ClearOut(listed));
    if (!xy || !z || !m) return E_POINTER;
    // The limit of 23 is the unchanged resolution and its 22 halvings.
    if (count < 0 || count > kMostDoublings + 1) return E_INVALIDARG;
    return CallKernel([&] {
      // The lists are indexed by the numeric value of Semantics, so their order has to follow that
      // of the enumeration.
      double* const lists[] = {xy, z, m};
      for (const Semantics of : Frondel::kAllSemantics) {
        const double coarsest = Required(reference).get_grid_or_default(of).resolution();
        for (int32_t i = 0; i < count; ++i) {
          // A coarsest cell of 0.008 gives 0.008, 0.004, 0.002 and so on.
          lists[static_cast<size_t>(of)][i] = std::ldexp(coarsest, -i);
        }
      }
      *listed = count;
    });
  }
};

class ClusterToleranceCalculator final : public Implements<IClusterToleranceCalculator> {
 public:
  /// The diagonal of two cells: snapping to the grid then never undoes a cluster.
  HRESULT GetMinimumClusterTolerance(ISpatialReference* reference, double* tolerance) override {
    return CallKernel([&] { return Answer(tolerance, Minimum(Required(reference))); });
  }

  HRESULT GetMaximumClusterTolerance(ISpatialReference* reference, double* tolerance) override {
    return CallKernel([&] {
      const Spatial_reference& kernel = Required(reference);
      // The maximum never falls below the reference's own tolerance. For a resolution of 0.001 the
      // minimum is about 0.00283 and the first term about 283.
      return Answer(tolerance, std::max(1e5 * Minimum(kernel), xy_tolerance_of(&kernel)));
    });
  }

 private:
  static double Minimum(const Spatial_reference& reference) {
    return std::sqrt(8.0) * reference.get_grid_or_default(Semantics::position).resolution();
  }
};

// One class serves both ids, so an object created under either answers both interfaces. The
// registrations run when these constants are initialized.
const auto kEnvironmentRegistered = RegisterClass<GeometryEnvironment>(kGeometryEnvironmentClass);
const auto kFactoryRegistered =
    RegisterClass<GeometryEnvironment>(kSpatialReferenceEnvironmentClass);
const auto kCalculatorRegistered =
    RegisterClass<ClusterToleranceCalculator>(kClusterToleranceCalculatorClass);

}  // namespace
}  // namespace morvath
