#include "morvath/core/logging/server_log.h"

#include "morvath/core/errors/chained_description.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/server_logger.h"

namespace morvath::KivCoreUtil {
namespace {

qeltVornAstServerMessageCode CodeOfLevel(int32_t level) {
  switch (level) {
    case kServerLogError:
      return qeltServerMessageError;
    case kServerLogWarning:
      return qeltServerMessageWarning;
    case kServerLogDebug:
      return qeltServerMessageDebug;
    default:
      return qeltServerMessageInfo;
  }
}

BString TakeErrorDescription() {
  IErrorInfoPtr error;
  BString description;
  if (GetErrorInfo(0, &error) == S_OK) error->GetDescription(&description);
  return description;
}

void TakeInChainedDescriptions(String& message) {
  BString chained;
  GetChainedErrorDescription(&chained, VARIANT_FALSE, VARIANT_TRUE);
  if (chained.empty()) return;
  if (Contains(chained, message)) {
    message = chained;
  } else {
    AppendFormat(message, u" %s", chained);
  }
}

}  // namespace

bool WillLog(int32_t level) { return ServerLogger().WillLog(level); }

bool IsDiagnosticLoggingEnabled() {
  return EventLog::IsEnabled() || ServerLogger().IsRunningInServer();
}

void AddServerLog(int32_t level, TextView method, qeltVornAstServerMessageCode code,
                  double elapsedSeconds, TextView text) {
  const ServerLogger logger;
  if (!logger.IsRunningInServer()) return;

  const BString description = level == kServerLogError ? TakeErrorDescription() : BString();
  logger.LogMessage(level, method, code, elapsedSeconds,
                    description.empty() ? String(text) : Format(u"%s %s", text, description));
}

void AddServerLog(int32_t level, TextView method, String& message, double startClock) {
  const ServerLogger logger;
  if (!logger.IsRunningInServer()) return;

  const auto now = static_cast<double>(SteadyMilliseconds());
  const double elapsedSeconds = startClock == kNotTimed ? kNotTimed : (now - startClock) / 1000;
  if (level == kServerLogError) TakeInChainedDescriptions(message);
  logger.LogMessage(level, method, CodeOfLevel(level), elapsedSeconds, message);
}

}  // namespace morvath::KivCoreUtil
