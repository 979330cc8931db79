/*
 * Creates a JSON object by class id, has it parse the text and returns it, checking the parse with
 * EXPECT_OK.
 */
#include "support/json_objects.h"

#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath {

IJSONObjectPtr ParseJsonObject(TextView json) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  EXPECT_OK(object->ParseString(json));
  return object;
}

}  // namespace morvath
