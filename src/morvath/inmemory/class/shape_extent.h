#pragma once

#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"

namespace morvath {

/// The extent of an in-memory feature class's shapes. A table has none, and each operation then
/// changes nothing; a feature class's starts empty, in the class's spatial reference and with its
/// Z and M awareness, and grows with each shape written until it is found anew.
class ShapeExtent {
 public:
  ShapeExtent() = default;
  ShapeExtent(const ShapeExtent&) = delete;
  ShapeExtent& operator=(const ShapeExtent&) = delete;

  /// An empty extent in `reference`. E_OUTOFMEMORY when none can be made.
  HRESULT Create(ISpatialReference* reference, bool zAware, bool mAware);
  bool Exists() const { return extent_ != nullptr; }

  /// Grows by the envelope of a shape; an empty or null one changes nothing.
  HRESULT Expand(IGeometry* shape);
  /// Grows by an envelope; an empty or null one changes nothing.
  HRESULT Expand(IEnvelope* envelope);
  HRESULT SetEmpty();
  /// Becomes `envelope`, or empty when it is empty.
  HRESULT Replace(IEnvelope* envelope);
  /// The coordinates keep their values under the new reference: the extent is relabelled, not
  /// projected.
  HRESULT Relabel(ISpatialReference* reference);
  /// A copy, or null for a table.
  HRESULT Copy(IEnvelope** extent) const;

 private:
  IEnvelopePtr extent_;
  IEnvelopePtr shapeBounds_;  // the bounds of the shape being written; one serves every shape
};

}  // namespace morvath
