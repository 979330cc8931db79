#pragma once

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Whether the text holds a quote, a backslash or a control character.
bool JSONStringNeedsEscaping(TextView text);

/// The text as it stands between the quotes of a JSON string.
String escapeJSONString(TextView text);

}  // namespace morvath
