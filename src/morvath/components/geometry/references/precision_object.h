/*
 * Answers the resolution, tolerance and comparison interfaces by passing each call, with the
 * semantic it concerns, to one private method, so that XY, Z and M follow the same rules. All of
 * them work on the single `kernel_`, and a change made through one interface shows at once in the
 * others. A derived class adds its own interfaces on top of the protected grid and span methods.
 */
#pragma once

#include "morvath/components/geometry/copyable_object.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

namespace morvath {

/// The side of a spatial reference that is the same for every kind: its grids and tolerances.
class PrecisionObject
    : public Implements<CopyableObject, IKernelSpatialReference, IPrecisionControl,
                        ISpatialReferenceResolution, ISpatialReferencePrecisionCompare,
                        ISpatialReferenceToleranceInfo> {
 public:
  // The reference is live: it lasts as long as this object, and later setters change what the
  // caller sees through it.
  const Frondel::Spatial_reference& Kernel() const override { return kernel_; }

  HRESULT get_IsHighPrecision(VARIANT_BOOL* high) override;
  HRESULT put_IsHighPrecision(VARIANT_BOOL high) override;

  // A resolution is the size of one cell, the inverse of the grid's units: putting 0.001 gives
  // 1000 units. The default methods replace the units and keep the origin.
  HRESULT SetDefaultXYResolution() override { return SetDefaultResolution(kXY); }
  HRESULT get_XYResolution(double* resolution) override { return GetResolution(kXY, resolution); }
  HRESULT put_XYResolution(double resolution) override { return SetResolution(kXY, resolution); }
  HRESULT SetDefaultZResolution() override { return SetDefaultResolution(kZ); }
  HRESULT get_ZResolution(double* resolution) override { return GetResolution(kZ, resolution); }
  HRESULT put_ZResolution(double resolution) override { return SetResolution(kZ, resolution); }
  HRESULT SetDefaultMResolution() override { return SetDefaultResolution(kM); }
  HRESULT get_MResolution(double* resolution) override { return GetResolution(kM, resolution); }
  HRESULT put_MResolution(double resolution) override { return SetResolution(kM, resolution); }

  // These look at origins and units only. Two references can be equal here and still differ in
  // their tolerances, which are compared separately below.
  HRESULT IsXYPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) override {
    return CompareGrids(kXY, other, equal);
  }
  HRESULT IsZPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) override {
    return CompareGrids(kZ, other, equal);
  }
  HRESULT IsMPrecisionEqual(ISpatialReference* other, VARIANT_BOOL* equal) override {
    return CompareGrids(kM, other, equal);
  }

  // A default tolerance is set by passing none, which removes the explicit one. That differs from
  // a default resolution, which is written into the grid as an ordinary number.
  HRESULT SetDefaultXYTolerance() override { return SetTolerance(kXY, std::nullopt); }
  HRESULT get_XYTolerance(double* tolerance) override { return GetTolerance(kXY, tolerance); }
  HRESULT put_XYTolerance(double tolerance) override { return SetTolerance(kXY, tolerance); }
  HRESULT SetDefaultZTolerance() override { return SetTolerance(kZ, std::nullopt); }
  HRESULT get_ZTolerance(double* tolerance) override { return GetTolerance(kZ, tolerance); }
  HRESULT put_ZTolerance(double tolerance) override { return SetTolerance(kZ, tolerance); }
  HRESULT SetDefaultMTolerance() override { return SetTolerance(kM, std::nullopt); }
  HRESULT get_MTolerance(double* tolerance) override { return GetTolerance(kM, tolerance); }
  HRESULT put_MTolerance(double tolerance) override { return SetTolerance(kM, tolerance); }

  HRESULT IsXYToleranceEqual(ISpatialReference* other, VARIANT_BOOL* equal) override {
    return CompareTolerances(kXY, other, equal);
  }
  HRESULT IsZToleranceEqual(ISpatialReference* other, VARIANT_BOOL* equal) override {
    return CompareTolerances(kZ, other, equal);
  }
  HRESULT IsMToleranceEqual(ISpatialReference* other, VARIANT_BOOL* equal) override {
    return CompareTolerances(kM, other, equal);
  }

 protected:
  using Semantics = Frondel::Semantics;
  // The numeric values of these also serve as array indexes in the code that reports missing grids
  // and stores references.
  static constexpr Semantics kXY = Semantics::position;
  static constexpr Semantics kZ = Semantics::z;
  static constexpr Semantics kM = Semantics::m;

  HRESULT HasGrid(Semantics of, VARIANT_BOOL* has) const;
  // The form for a single axis, meant for Z and M. With `kXY` it would silently leave out the y
  // origin.
  HRESULT GetGrid(Semantics of, double* origin, double* units) const;
  HRESULT GetGrid(Semantics of, double* originX, double* originY, double* units) const;
  HRESULT SetGrid(Semantics of, const Frondel::Grid& grid);
  // Both forms derive the upper bounds from the origin, the units and the kernel's cell count, so
  // they fail when there is no grid.
  HRESULT GetSpan(Semantics of, double* min, double* max) const;
  HRESULT GetSpan(Semantics of, double* xMin, double* xMax, double* yMin, double* yMax) const;
  // Replaces the whole grid. For a single axis the domain is passed with a height of zero, so that
  // its width alone decides the units.
  HRESULT SetSpan(Semantics of, const Frondel::Envelope_2D& domain);

  // Holds the coordinate systems as well as the precision. Assigning it whole replaces the grids
  // and tolerances too, so a derived class that changes only the systems must carry `precision`
  // over.
  Frondel::Spatial_reference kernel_;

 private:
  HRESULT GetResolution(Semantics of, double* resolution) const;
  HRESULT SetResolution(Semantics of, double resolution);
  HRESULT SetDefaultResolution(Semantics of);
  HRESULT GetTolerance(Semantics of, double* tolerance) const;
  // An empty `tolerance` takes back the explicit one.
  HRESULT SetTolerance(Semantics of, std::optional<double> tolerance);
  HRESULT CompareGrids(Semantics of, ISpatialReference* other, VARIANT_BOOL* equal) const;
  HRESULT CompareTolerances(Semantics of, ISpatialReference* other, VARIANT_BOOL* equal) const;
};

}  // namespace morvath
