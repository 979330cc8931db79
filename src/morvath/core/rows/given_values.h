#pragma once

// The values given to a row that a write must store, and those that it can't.

#include <cstdint>

#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"

namespace morvath {

/// Whether `row` holds a value given to field `index` that storage has not got yet: one changed
/// since the row was fetched or last stored, and not written since by a set write, which stores
/// the row's changes without telling the row that they are stored.
HRESULT HoldsValueToStore(IRow* row, int32_t index, bool& holds);

/// A row made for the fields of its class as they were before one was deleted may carry a value
/// given to that field, which `own`, the class's fields now, lack. Storage writes rows field by
/// field as their names match, and would let such a value go: it is refused with the code of a
/// field that is not found, naming it, before anything of the row is written or queued. A value
/// that was only fetched with that field is let go. Answers S_FALSE for a row that it lets through
/// whose fields are not `own`.
HRESULT RefuseValueForFieldNotIn(IFields* own, IRow* row);

}  // namespace morvath
