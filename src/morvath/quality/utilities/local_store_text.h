#pragma once

// Pieces of the SQL with which the data-quality feature keeps and queries the rows that its rules
// read in the local store.

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorUtilities {

/// The declared type of a local column that holds a field of the type; empty for the types that
/// have none (64-bit integers, dates alone, times alone and timestamps with offset), which SQLite
/// takes without a declared type.
TextView GetSQLiteTypeName(qeltFieldType type);

/// The name of a dataset's copy in the local store: each blank becomes "-" and each "." a "_".
/// E_INVALIDARG for an empty name, E_POINTER for a null out.
HRESULT MakeLocalTableName(TextView datasetName, BSTR* localName);

/// A date as the local store keeps it: "2021-03-01 13:04:05", with ".007" after the seconds when
/// the milliseconds are not 0. Empty for a date outside the calendar.
String DateToSqliteDateString(DATE date);
/// The same for the date of a variant; empty for a variant that holds no date.
String DateVariantToSqliteDateString(const VARIANT& value);

}  // namespace morvath::VettorUtilities
