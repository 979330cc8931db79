#pragma once

#include <vector>

#include "morvath/model/rows/record_set.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

struct IPropertySet;

/// The values of each row, its object id first.
using Rows = std::vector<std::vector<Variant>>;

/// A record set of these rows, whose display field is "name". Each row's id is its first value;
/// the others go to the fields after the object id, in order. `aliases` may be null.
IRecordSetPtr MakeRecords(IFields* fields, const Rows& rows, bool exceeded = false,
                          IPropertySet* aliases = nullptr);

}  // namespace morvath
