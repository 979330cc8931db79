#pragma once

// Qualifying the columns of a where clause with table names. The clause is parsed only to learn its
// comparisons; each is rebuilt in the fixed spelling "column operator value", and where that text
// stands in the clause the column gets the table in front of it. Text in another spelling is left
// as it is.
//
// The query builders of this family write names as they are given, never quoted; a qualified
// column is the qualifier, ".", and the column; keywords are upper case between single blanks.

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing::QueryUtils {

/// Puts "table." before the column of each comparison of the clause. Each occurrence is qualified
/// once, where it begins a name outside quotes, and literals keep their text. S_OK, also when
/// nothing was qualified; E_FAIL, with the clause unchanged, when its comparisons can't be read.
HRESULT QualifyQuery(const String& tableName, String& whereClause);

/// As `QualifyQuery` with the first table, and also puts "second." before the other side of a
/// comparison when that is a column: A = B becomes P.A = S.B, and A = 5 becomes P.A = 5.
HRESULT QualifyAttributeComparisonQuery(const String& firstTable, const String& secondTable,
                                        String& whereClause);

}  // namespace morvath::VettorLocationReferencing::QueryUtils
