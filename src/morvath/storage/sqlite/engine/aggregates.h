#pragma once

struct sqlite3;

namespace morvath::sqlite {

/// Adds the statistics that SQLite lacks, as aggregates that also serve as window functions:
/// STDDEV and VAR (of a sample), PERCENTILE_CONT and PERCENTILE_DISC (fraction, value, descending),
/// and REGR_SLOPE, REGR_INTERCEPT and REGR_R2 (y, x). Nulls are passed over; a text or a blob is
/// an error. Gives SQLite's result code.
int RegisterAggregates(sqlite3* connection);

}  // namespace morvath::sqlite
