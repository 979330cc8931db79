#pragma once

#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/wks.h"

namespace morvath {

class FdbClass;
struct IRow;
struct ISet;

/// The geographic side of a feature class.
class SpatialProperties {
 public:
  struct Range {
    double min = kEmptyCoordinate;
    double max = kEmptyCoordinate;
  };

  explicit SpatialProperties(FdbClass& owner) : owner_(owner) {}

  /// Widens the stored extent by the shapes that changed. Rows that are no features are ignored.
  HRESULT ExpandExtent(IRow* row);
  HRESULT ExpandExtent(ISet* rows);

  qeltGeometryType shapeType = {};
  ISpatialReferencePtr spatialReference;
  WKSEnvelope extent;
  Range zRange;
  Range mRange;
  qeltSplitModel splitModel = qeltSMUpdateInsert;
  IInvalidAreaPtr invalidArea;  ///< lent by a caller for the time of an edit

 private:
  FdbClass& owner_;
};

}  // namespace morvath
