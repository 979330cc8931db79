#pragma once

#include <cstdint>

#include "morvath/formats/attribute_index/attribute_index.h"
#include "morvath/platform/framework/containers/external_sort.h"

namespace morvath {

/// What a bulk load collects: one record per entry, its value and then its key as the index
/// stores it, sorted in the index's own order of keys and then by value.
struct MTIndex::BulkLoad {
  ExternalSort sorter;
  int32_t count = 0;
};

}  // namespace morvath
