#pragma once

// The shared vocabulary of the linear-referencing code: the default field names of its records, the
// name of its metadata table, the columns that route staging appends, and small helpers for dates,
// units, names and copies.

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing {

/// The field names that the records of the linear-referencing tables use until the metadata names
/// others.
namespace LrsFieldNames {
inline constexpr TextView ObjectId = u"ObjectId";
inline constexpr TextView Measure = u"Measure";
inline constexpr TextView FromDate = u"FromDate";
inline constexpr TextView ToDate = u"ToDate";
inline constexpr TextView NetworkId = u"NetworkId";
inline constexpr TextView RouteId = u"RouteId";
inline constexpr TextView CenterlineId = u"CenterlineId";
inline constexpr TextView FromMeasure = u"FromMeasure";
inline constexpr TextView ToMeasure = u"ToMeasure";
inline constexpr TextView EffectiveDate = u"EffectiveDate";
inline constexpr TextView RouteName = u"RouteName";
inline constexpr TextView ActivityType = u"ActivityType";
/// The column of the metadata table that holds a system's id.
inline constexpr TextView LrsId = u"LrsId";
/// The table that holds one metadata row per system in older workspaces.
inline constexpr TextView LrsMetadataTable = u"Lrs_Metadata";
}  // namespace LrsFieldNames

/// The columns that route staging appends, in this order, behind those of a staged route table.
namespace RouteTableColumnNames {
inline constexpr TextView RouteIdColumn = u"route_id";
inline constexpr TextView FromDateColumn = u"from_date";
inline constexpr TextView ToDateColumn = u"to_date";
inline constexpr TextView FromMeasureColumn = u"from_measure";
inline constexpr TextView ToMeasureColumn = u"to_measure";
}  // namespace RouteTableColumnNames

/// The date as an SQL date-time literal with its quotes, '1899-12-30 12:00:00' for 0.5; "Invalid
/// DateTime", without quotes, for a date outside the years 100 to 9999.
String FormatSqlDateTime(DATE date);

/// The linear unit code of a unit word such as "qeltFeet", compared without regard to case; 0 for
/// an empty or unknown word.
int32_t ParseUnitsName(TextView word);

/// The last component of a qualified name or a path: what follows the last "/", then the last
/// "\", then the last ".", trimmed of white space.
String GetUnqualifiedName(TextView name);

/// A copy of the object through IClone, which the caller owns; null for a null object, one that
/// cannot be cloned, or a failed copy.
IUnknownPtr CloneObject(IUnknown* object);

}  // namespace morvath::VettorLocationReferencing
