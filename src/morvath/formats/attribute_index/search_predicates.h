#pragma once

#include "morvath/model/enums/sql_syntax.h"

namespace morvath {

/// Whether the predicate compares the key with a value of its own, or with each of a list: a
/// search for such a predicate with no value, or with null, finds nothing rather than failing.
bool NeedsOneValue(qeltSQLPredicates predicate);

}  // namespace morvath
