#pragma once

#include <optional>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ITable;
struct IWorkspace;

/// The function by which a database computes a statistic type; none for a type out of range.
std::optional<qeltSQLFunctionName> FunctionOfStatistic(int32_t statisticType);

/// The ranks, CUME_DIST and ROW_NUMBER, which need no field.
bool IsFieldOptional(int32_t statisticType);

bool IsPercentile(int32_t statisticType);

/// Whether a name is one of the columns that the enterprise storage reads of every feature class
/// (FID, AREA, LEN, POINTS, the extents, ...), in any case.
bool IsSpecialColumnName(TextView name);

/// The field text of a statistic as the storage reads it: in an enterprise workspace, a special
/// column qualified by a table loses its qualifiers.
String PrepareStatisticField(ITable* table, IWorkspace* workspace, const String& field);

/// Has each whole area and length field name of a feature class, outside literals, computed from
/// the shape with the parser's own ST_AREA and ST_LENGTH. A plain table leaves the text as it is.
HRESULT ReplaceShapeMeasureFields(ITable* table, String& text);

/// The same in the dialect of an Oracle database; any other database leaves the text as it is.
HRESULT ReplaceShapeMeasureFieldsForDatabase(ITable* table, String& text);

}  // namespace morvath
