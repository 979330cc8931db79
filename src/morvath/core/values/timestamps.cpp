#include "morvath/core/values/timestamps.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

ITimestampOffsetPtr MakeTimestampOffset(DATE dateTime, int16_t offset) {
  auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
  const bool made = timestamp && SUCCEEDED(timestamp->put_DateTime(dateTime)) &&
                    SUCCEEDED(timestamp->put_Offset(offset));
  return made ? timestamp : nullptr;
}

}  // namespace morvath
