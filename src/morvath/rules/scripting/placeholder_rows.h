#pragma once

#include "morvath/platform/com/interface.h"
#include "morvath/rules/scripting/script_fields.h"

namespace morvath {

struct IRow;
struct ITable;

namespace TamzoKivUtils {

/// A new row of the table that is never stored, on which a script can be tried: the fields it
/// needs keep the values of a new row, the others hold nothing, and a needed shape is a small
/// valid geometry in the class's spatial reference.
HRESULT CreatePlaceHolderRow(ITable* table, const FieldNames& neededFields, IRow** row);

}  // namespace TamzoKivUtils
}  // namespace morvath
