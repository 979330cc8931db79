/*
 * Creates timestamp objects from a date and an offset, or from a text. The overload that makes a
 * new object leaves the parsing to the one that fills the caller's object.
 */
#include "morvath/core/values/timestamps.h"

#include "morvath/model/class_ids/collections.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath {

ITimestampOffsetPtr MakeTimestampOffset(DATE dateTime, int16_t offset) {
  auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
  const bool made = timestamp && SUCCEEDED(timestamp->put_DateTime(dateTime)) &&
                    SUCCEEDED(timestamp->put_Offset(offset));
  // A refused date or offset gives null, so a half-set timestamp is never returned.
  return made ? timestamp : nullptr;
}

bool KivCoreUtil::StringToTimestampOffset(TextView text, ITimestampOffset** timestamp) {
  if (FAILED(ClearOut(timestamp))) return false;
  const auto made = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
  // A failed creation needs no check here, as the other overload answers false for a null object.
  // The caller's pointer is set only after the text has been read and stored.
  return StringToTimestampOffset(text, made) && SUCCEEDED(Answer(timestamp, made));
}

bool KivCoreUtil::StringToTimestampOffset(TextView text, ITimestampOffset* timestamp) {
  const auto parsed = DatetimeFormat::DateStringToVariantDate(text);
  // A text that can't be parsed leaves the object untouched, because nothing is put before
  // `parsed` is known to hold a value.
  return timestamp && parsed && SUCCEEDED(timestamp->put_DateTime(parsed->date)) &&
         SUCCEEDED(timestamp->put_Offset(parsed->offsetMinutes));
}

}  // namespace morvath
