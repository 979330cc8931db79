#pragma once

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/variant.h"
#include "morvath/sql/tree/node.h"

namespace morvath::SqlUtil {

/// Stores a value in a node. One that doesn't fit the node's data type makes it null and gives
/// false; one of a type that SQL doesn't know just makes it null.
///
/// Without `copy` a text is borrowed, and must last until the evaluation is over. `copy` is for
/// parameters, which keep their own text and accept only objects that can be cloned.
bool SetValue(SqlNode* node, const VARIANT& value, bool copy);

/// The node's value, as the variant type of its field type. False, and VT_NULL, for a data type
/// that has none.
bool GetValue(const SqlNode* node, Variant& value);

}  // namespace morvath::SqlUtil
