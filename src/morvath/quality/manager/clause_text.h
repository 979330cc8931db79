#pragma once

// Pieces of where-clause text that the data manager rewrites for its local store. Each looks at
// the clause as SQL: text inside string literals is never taken for a name or a keyword.

#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorClauseText {

/// Replaces each whole occurrence of `name`, without regard to case, by `replacement`. A name is
/// whole when no name character (letter, digit, "_", "$", ".") or quote stands next to it.
/// Tells whether any was replaced.
bool ReplaceWholeName(String& clause, TextView name, TextView replacement);

/// Whether the clause has an OR outside every pair of parentheses.
bool HasTopLevelOr(TextView clause);
/// The clause in parentheses when it has an OR outside them, else as it is.
String GroupedForAnd(TextView clause);

/// Takes away each call of TO_DATE (in any case) outside string literals, leaving its first
/// argument in its place.
void UnwrapToDateCalls(String& clause);

/// A date text as the local store keeps dates: "2021-03-04 10:00:00", with ".mmm" when the
/// milliseconds are not 0. Takes "/" or "-" between the parts of the date, a time with or without
/// seconds or fractions, and AM or PM. Empty for a text that is no date.
String NormalizeDateText(TextView text);

/// Rewrites the literals that are compared with one of the date columns (named in any case, bare
/// or quoted): a DATE, TIME or TIMESTAMP keyword before the literal goes, and the literal becomes
/// the store's text of its date. Literals that are no date stay as they are.
void RewriteDateComparisons(String& clause, const std::vector<String>& dateColumns);

}  // namespace morvath::VettorClauseText
