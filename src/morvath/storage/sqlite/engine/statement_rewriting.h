#pragma once

#include <string>
#include <string_view>

namespace morvath::sqlite {

/// Turns a query or a change of rows, as the library and its users write them, into one that SQLite
/// runs well and with the same meaning. Statements of any other kind stay as they are.
///
/// - UPPER and LOWER become the functions that know all of Unicode.
/// - A system table's name compared through UPPER becomes a lookup of its folded key.
/// - The standard DATE, TIME and TIMESTAMP literals, and the current date, take the stored form.
/// - EXTRACT becomes an ordinary call, and so does a percentile's WITHIN GROUP (ORDER BY ...).
/// - Long chains of OR or AND are grouped, to stay within SQLite's limit on depth.
std::string RewriteStatement(std::string_view sql);

/// An expression over a text column that is equal for all names which differ only in case. It uses
/// only what every SQLite has, so an index on it keeps the file sound for other programs: it is the
/// text itself, compared without case, when that is ASCII, and otherwise the text's length.
std::string FoldedKeyOf(std::string_view column);

}  // namespace morvath::sqlite
