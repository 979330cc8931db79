#pragma once

#include <span>
#include <string>
#include <string_view>

namespace morvath::sqlite {

/// Turns a query or a change of rows, as the library and its users write them, into one that SQLite
/// runs well and with the same meaning. Statements of any other kind stay as they are.
///
/// - UPPER and LOWER become the functions that know all of Unicode.
/// - A system table's name compared through UPPER becomes a lookup of its folded key.
/// - The standard DATE, TIME and TIMESTAMP literals, and the current date, time and timestamp,
///   which are local, take the stored form.
/// - EXTRACT becomes an ordinary call, and so does a percentile's WITHIN GROUP (ORDER BY ...).
/// - Long chains of OR or AND are grouped, to stay within SQLite's limit on depth.
std::string RewriteStatement(std::string_view sql);

/// Makes a condition compare the values of `columns`, timestamps with offset that are stored as
/// text, as instants: each such column that is compared with a value, and each text literal that it
/// is compared with, is read through JULIANDAY, which takes the offset into account. A literal
/// without an offset counts as UTC. Elsewhere, as in EXTRACT or LIKE, the column stays the text.
/// `columns` are given in upper case.
std::string CompareTimestampsAsInstants(std::string_view condition,
                                        std::span<const std::string> columns);

/// An expression over a text column that is equal for all names which differ only in case. It uses
/// only what every SQLite has, so an index on it keeps the file sound for other programs: it is the
/// text itself, compared without case, when that is ASCII, and otherwise the text's length.
std::string FoldedKeyOf(std::string_view column);

}  // namespace morvath::sqlite
