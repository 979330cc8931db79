#pragma once

#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/objectclass/schema/projection_hints.h"

namespace morvath {

class FdbClass;
struct IGeometryDef;
struct IRow;
struct ISet;

/// The geographic side of a feature class.
class SpatialProperties {
 public:
  struct Range {
    double min = kEmptyCoordinate;
    double max = kEmptyCoordinate;

    /// Grows to hold the other range too. Either may be empty.
    void Union(const Range& other) {
      *this = {std::fmin(min, other.min), std::fmax(max, other.max)};
    }
  };

  explicit SpatialProperties(FdbClass& owner) : owner_(owner) {}

  /// Widens the stored extent by the shapes that changed. Rows that are no features are ignored.
  HRESULT ExpandExtent(IRow* row);
  HRESULT ExpandExtent(ISet* rows);
  /// Replaces the extent and both ranges, in memory.
  void SetExtent(IEnvelope& envelope);

  /// That of the shape field.
  HRESULT GetGeometryDef(IGeometryDef** definition) const;

  qeltGeometryType shapeType = {};
  ISpatialReferencePtr spatialReference;
  WKSEnvelope extent;
  Range zRange;
  Range mRange;
  ProjectionHints projectionHints;
  qeltSplitModel splitModel = qeltSMUpdateInsert;
  IInvalidAreaPtr invalidArea;  ///< lent by a caller for the time of an edit

 private:
  FdbClass& owner_;
};

}  // namespace morvath
