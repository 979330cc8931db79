#pragma once

#include <cstdint>

#include "morvath/model/geometry/wks.h"
#include "morvath/platform/com/interface.h"

// A spatial reference is of low precision, the older fixed grid, or of high precision, a grid whose
// cells are those of the older one halved a number of times, its doubler. A workspace or a feature
// dataset takes only one of the two.

namespace morvath {

struct IDoubleArray;
struct IEnvelope;
struct IFeatureDataset;
struct ISpatialReference;
struct IWorkspace;

namespace KivCoreUtil {

/// Hands out the reference itself when it has the precision wanted, else a converted copy. Going
/// down takes the extent of the data (kErrorExtentRequired without one); going up sets the given
/// reference's tolerances back to their defaults. `indicator` is 0 only when a reference of low
/// precision comes back unchanged.
HRESULT AdjustSpatialReferencePrecision(VARIANT_BOOL wantHighPrecision,
                                        ISpatialReference* reference, IEnvelope* extent,
                                        int32_t* indicator, ISpatialReference** adjusted);
/// To the precision that the workspace takes.
HRESULT AdjustSpatialReferencePrecision(IWorkspace* workspace, ISpatialReference* reference,
                                        IEnvelope* extent, int32_t* indicator,
                                        ISpatialReference** adjusted);
/// To the precision of the dataset's own reference.
HRESULT AdjustSpatialReferencePrecision(IFeatureDataset* dataset, ISpatialReference* reference,
                                        IEnvelope* extent, int32_t* indicator,
                                        ISpatialReference** adjusted);

/// The first `count` resolutions, 1 to 20, that the high-precision form can have, the coarsest
/// first. The position of each is its doubler.
HRESULT ConstructResolutions(ISpatialReference* reference, int32_t count, int32_t* actualCount,
                             IDoubleArray** xy, IDoubleArray** z, IDoubleArray** m);

/// A copy of low precision whose XY domain is centred on `extent`: at the reference's own
/// resolution when the extent fits in such a domain, else with the cells doubled until it does.
HRESULT ConstructLowPrecisionSpatialReference(ISpatialReference* reference, IEnvelope* extent,
                                              ISpatialReference** lowPrecision);

/// A resolution must be one of those listed, or it is kErrorResolutionNotAvailable; one that is not
/// positive, or is finer than them all, stands for the coarsest. The tolerances of the given
/// reference go back to their defaults.
HRESULT ConstructHighPrecisionSpatialReference(ISpatialReference* lowPrecision, double xyResolution,
                                               double zResolution, double mResolution,
                                               ISpatialReference** highPrecision);

/// How often the cells of a grid of `scale` units must be halved to be no larger than the
/// resolution. E_INVALIDARG when they are smaller already, or when either number is not positive.
HRESULT CalculatePrecisionDoubler(double scale, double resolution, int32_t* doubler);

/// Gives `altered` the XY, Z and M grids of `current`, and its precision, and keeps its domains.
/// The grids are copied as origins and units, which is exact: stored coordinates count their cells.
HRESULT SetCoordRefPrecision(ISpatialReference& altered, ISpatialReference* current);

/// What the reference lacks of Z and M is NaN; what it lacks of XY is left as it was.
HRESULT GetCoordRefPrecision(ISpatialReference* reference, CoordRef& record);

/// The area in which coordinates of the reference can lie. `extent`, which may be empty, tells a
/// geographic system where the data are. `fromCoordinateSystem` says whether the system has a
/// horizon of its own.
HRESULT GetHorizon(ISpatialReference* reference, const WKSEnvelope& extent, WKSEnvelope& horizon,
                   bool& fromCoordinateSystem);

}  // namespace KivCoreUtil
}  // namespace morvath
