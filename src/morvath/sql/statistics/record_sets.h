#pragma once

#include <cstdint>

#include "morvath/model/rows/record_set.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ICursor;

/// A new, empty record set; null when none can be made.
IRecordSetInitPtr CreateRecordSet();

/// Gives the record set one integer column named `name`, and one row holding `value`: 32 bits
/// when it fits, else 64.
HRESULT FillSingleValue(IRecordSetInit* recordSet, const String& name, int64_t value);

/// A record set of one row whose one integer column holds 1 when the cursor has a row, else 0.
HRESULT MakeSingleValueRecordSet(ICursor* cursor, const String& name, IRecordSetInitPtr& result);

}  // namespace morvath
