#pragma once

// Another object of a row than the one that its class hands out, for the tests of what a class
// does when the caller holds both.

#include <cstdint>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"

namespace morvath {

/// The row of `oid` as a recycling search hands it out: the class pools no such object, and the
/// one that it hands out is another. Null when the table has no such row.
inline IRowPtr OtherObjectOf(ITable* table, int64_t oid) {
  ICursorPtr cursor;
  Must(table->Search(MakeQueryFilter(Format(u"OBJECTID = %lld", oid)), VARIANT_TRUE, &cursor));
  IRowPtr row;
  Must(cursor->NextRow(&row));
  return row;
}

}  // namespace morvath
