#pragma once

#include "morvath/model/workspace/dataset.h"

namespace morvath::FdaCoreUtil {

/// Whether the dataset is a raster in the older enterprise form: a table of one row, whose "name"
/// holds a fixed mark.
bool Is8XRasterDataset(IDataset* dataset);

}  // namespace morvath::FdaCoreUtil
