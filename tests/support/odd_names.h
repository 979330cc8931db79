#pragma once

// Names of columns that SQL must quote, for tables made with plain SQL.

#include <string>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// An id column's name and another column's name, of one kind.
struct OddNames {
  const char* label;  ///< plain, so that it may end a table's name
  const char16_t* id;
  const char16_t* column;
};

/// SQL reads "rowid" as the row's id in any table, so that a name that it takes for more than one
/// word can choose every row.
inline constexpr OddNames kOddNames[] = {
    {"space", u"Road Id", u"Road Key"},
    {"quote", u"Ro\"ad", u"K\"ey"},
    {"keyword", u"Order", u"Group"},
    {"brackets", u"[Id]", u"[Key]"},
    {"sql", u"1 = 1 OR Id", u"1 = 1 OR Key"},
    {"subquery", u"(SELECT 1)", u"(SELECT 7)"},
    // Control characters, which SQL skips as it skips a space, or refuses.
    {"formfeed", u"rowid\fOR\frowid", u"rowid\vOR\vrowid"},
    {"verticaltab", u"rowid\vOR\vrowid", u"rowid\fOR\frowid"},
    // Quotes at both ends that belong to the name.
    {"ownquotes", u"\"Id\"", u"\"rowid\""},
};

/// The name as SQL spells it: between double quotes, with each one inside it doubled.
inline std::string SqlName(TextView name) {
  String quoted(name);
  quoted.Replace(u"\"", u"\"\"");
  return '"' + ToUtf8(quoted) + '"';
}

}  // namespace morvath
