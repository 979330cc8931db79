#pragma once

#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// A JSON object read from the text, which the test expects to parse.
IJSONObjectPtr ParseJsonObject(TextView json);

}  // namespace morvath
