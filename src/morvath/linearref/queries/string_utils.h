#pragma once

// Text, value and column-kind conversions that the linear-referencing code and the event checks
// share. None keeps state; the value conversions never fail. The user's regular expressions of the
// same family are in core/scripts/regular_expressions.h, which the attribute rules use too.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing {

/// How the readers of the local store read a staged column.
enum VettorColumnKind : int32_t {
  kColumnKindInteger = 0,
  kColumnKindDouble = 1,
  kColumnKindText = 2,
  kColumnKindBlob = 3,
  /// A date, stored as date-time text.
  kColumnKindDate = 4,
  kColumnKindObjectId = 5,
  /// Read like text; `ColumnKindFromSqlType` never gives it.
  kColumnKindOtherText = 6,
};

/// The order codes that callers pass to `AppendOrderBy`: ordered where the definition works on the
/// local store, and not otherwise.
inline constexpr int32_t kOrderInLocalStore = 25;
inline constexpr int32_t kOrderInWorkspace = 24;

namespace StringUtils {

/// The name without any character outside [a-zA-Z0-9_], made unique against the names used
/// (compared upper-cased) by a suffix "_1", "_2" and so on; its upper-cased form joins them.
String MakeValidIdentifier(std::vector<String>& used, const String& name);

/// The value as text: empty for empty and null; a date as the locale's short date, with its time
/// unless that is midnight. A value that cannot be converted gives the empty text.
String VariantToString(const VARIANT& value);

/// The value as a number: NaN for empty, null or a text that is no number; a float by its
/// shortest decimal form; 0 for a value that cannot be converted.
double VariantToDouble(const VARIANT& value);

/// The GUID of a text value; the null GUID for anything else.
GUID VariantToGuid(const VARIANT& value);

/// "NULL" for the date 0, "<?>" out of range, otherwise the short date of the neutral locale,
/// followed by its time unless that is midnight. A failed conversion throws E_FAIL.
BSTR DateToText(DATE date);

/// The braced upper-case text of the GUID.
String GuidToString(const GUID& guid);

/// The kind in which the readers of the local store read a column of this name and declared type.
/// A column named "objectid" holds object ids. A TEXT column whose name contains "date" holds
/// dates; a column of another type keeps its type's kind whatever its name, so that numbers and
/// texts in a field such as "UpdatedBy" or "Validated" are read as what they are.
int32_t ColumnKindFromSqlType(const String& columnName, const String& declaredType);

/// Appends "ORDER BY " and the columns for the order code `kOrderInLocalStore`; leaves the clause
/// as it is for no columns or another code. Throws E_FAIL for an empty clause or the code
/// `kOrderInWorkspace`. The clause is expected to end in a blank.
void AppendOrderBy(String& clause, int32_t orderCode, const String& columns);

/// Replaces the last "," by ".", for a second reading of a number written with a decimal comma.
void ReplaceLastComma(String& text);

}  // namespace StringUtils
}  // namespace morvath::VettorLocationReferencing
