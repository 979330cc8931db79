#pragma once

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath {

/// A new element that holds what an open dataset tells of itself and shares nothing with it. It has
/// neither children nor metadata, and its catalog path is left to the caller. `kErrorNotSupported`
/// for a kind of dataset that has no element.
HRESULT DescribeDataset(IDataset* dataset, IDataElement** element);

}  // namespace morvath
