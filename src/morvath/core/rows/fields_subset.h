#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/schema/fields.h"

namespace morvath {

/// The fields of a cursor that fetches only some of them: it lists them all, and answers
/// `IFieldsSubset` with `map`, which has for each field the position of its value record, or -1.
IFieldsPtr MakeFieldsSubset(IFields* fields, std::vector<int32_t> map);

}  // namespace morvath
