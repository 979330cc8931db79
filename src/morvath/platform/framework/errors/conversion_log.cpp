/*
 * Words one message about a number that is too large for 32 bits and sends it to the event log and
 * the server's log; the two public functions supply only the operation and the noun.
 */
#include "morvath/platform/framework/errors/conversion_log.h"

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/server_logger.h"

namespace morvath {
namespace {

void LogOverflow(TextView operation, TextView what, int64_t value) {
  constexpr int32_t kFailureLevel = 1;
  constexpr int32_t kFailureCode = 102000;

  // Built once, so that both logs carry the same text.
  const String message = Format(u"The %s %d does not fit in 32 bits.", what, value);
  EventLog::Write(EventLog::kError, message, u"Vornast.Conversion", operation);
  ServerLogger().LogMessage(kFailureLevel, operation, kFailureCode, -1, message);
}

}  // namespace

void LogOIDConversionError(int64_t objectId) {
  LogOverflow(u"ObjectIdConversion", u"object id", objectId);
}

void LogCountConversionError(int64_t count) { LogOverflow(u"CountConversion", u"count", count); }

}  // namespace morvath
