/*
 * Looks the server's log up once, at construction, and passes calls on to it, so a log registered
 * later is not noticed by an existing logger.
 */
#include "morvath/platform/services/server_logger.h"

#include "morvath/platform/services/service_locator.h"

namespace morvath {

ServerLogger::ServerLogger() : log_(MivCore::FindService<IServerLog>()) {}

// A failing log counts as not wanting the message.
bool ServerLogger::WillLog(int32_t level) const {
  VARIANT_BOOL wanted = VARIANT_FALSE;
  return log_ && SUCCEEDED(log_->WillLog(level, &wanted)) && wanted;
}

void ServerLogger::LogMessage(int32_t level, TextView method, int32_t code, double elapsedSeconds,
                              TextView message) const {
  if (log_) log_->AddMessage(level, method, code, elapsedSeconds, message);
}

}  // namespace morvath
