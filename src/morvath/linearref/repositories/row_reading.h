#pragma once

// Reading the raw values of a staged row, and the filter that keeps the rows of one moment.

#include <cstdint>

#include "morvath/linearref/repositories/field_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/store/blob_buffer.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath::VettorLocationReferencing {

/// The value of a column of the cursor's row, read as its kind says (`VettorColumnKind`): an
/// integer as VT_I4, or VT_I8 when it does not fit; an object id as VT_I8; a double; a text; a
/// date as VT_DATE, 0 for an empty text, and a text that is no date as that text. An SQL NULL is
/// VT_NULL whatever the kind. The BLOB of the column named "geometry" replaces `shape` and reads as
/// VT_EMPTY, as does any other BLOB; a kind not listed reads as VT_EMPTY. A failing read throws.
Variant ReadColumnValue(const VettorSelectCursor& cursor, int32_t column, TextView columnName,
                        int32_t kind, BlobBufferPtr& shape);

/// Keeps to the rows valid at the view date, or now for 0: those whose from date is null or not
/// after it and whose to date is null or after it. Nothing is added unless both fields were found;
/// a where clause that is not empty is kept in brackets before the filter.
void AddTimeSliceFilter(String& where, const VettorLrsFieldInfo& fromDate,
                        const VettorLrsFieldInfo& toDate, DATE viewDate);

}  // namespace morvath::VettorLocationReferencing
