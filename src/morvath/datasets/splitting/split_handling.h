#pragma once

// What controlling datasets must do when an edit splits one of their lines. For other classes, and
// in a feature service, which sees to it itself, nothing here has any effect.

#include "morvath/model/datasets/feature_dataset_extensions.h"

namespace morvath {

/// Passes the splits of one edit on to the location-referencing dataset of their class. When that
/// dataset is handling splits for somebody else already, it passes on none.
class LocationReferencingDatasetUtil {
 public:
  LocationReferencingDatasetUtil() = default;
  LocationReferencingDatasetUtil(const LocationReferencingDatasetUtil&) = delete;
  LocationReferencingDatasetUtil& operator=(const LocationReferencingDatasetUtil&) = delete;
  ~LocationReferencingDatasetUtil() { Close(); }

  /// Opens the split handling for the feature's class. The first split does so otherwise.
  HRESULT Init(IFeature* feature);

  HRESULT SplitForLocationReferencingDataset(IGeometry* splitter, IFeature* feature,
                                             ISet* newFeatures);

 private:
  void Close();

  bool initialized_ = false;
  ILocationReferencingSplitHandlerPtr handler_;  ///< Null unless this object opened it.
};

namespace ParcelDatasetUtil {

/// Gives the first two pieces of a parcel line the same parcel and the same record.
HRESULT SplitForParcelDataset(ISet* features);

}  // namespace ParcelDatasetUtil

}  // namespace morvath
