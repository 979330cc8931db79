#pragma once

#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

/// Converts the value of `from`, which is not null, to the types of `to` and makes it the value of
/// `to`. A text that this makes is kept in `buffer`. False when the value can't be converted.
bool CastSqlValue(const SqlNode& from, SqlNode& to, String& buffer);

}  // namespace morvath
