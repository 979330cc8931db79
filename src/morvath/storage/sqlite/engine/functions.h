#pragma once

struct sqlite3;

namespace morvath::sqlite {

// SQLite's own `upper` and `lower` know only ASCII. They are left in place, for the indexes that
// other programs may have built on them.
inline constexpr char kUpperFunction[] = "unicode_upper";
inline constexpr char kLowerFunction[] = "unicode_lower";

/// Adds the standard functions that SQLite lacks to a connection. Gives SQLite's result code.
int RegisterFunctions(sqlite3* connection);

}  // namespace morvath::sqlite
