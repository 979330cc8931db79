#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// The log of a hosting server, which registers it as the service of this id. That it did is what
/// "running inside a server" means to the loggers.
struct IServerLog : IUnknown {
  static constexpr GUID kId = "{5E0B7C52-9A41-4D63-B7E8-21C4F08A6D37}"_guid;

  virtual HRESULT WillLog(int32_t level, VARIANT_BOOL* wanted) = 0;

  /// `elapsedSeconds` is -1 when no time was measured.
  virtual HRESULT AddMessage(int32_t level, TextView method, int32_t code, double elapsedSeconds,
                             TextView message) = 0;
};
using IServerLogPtr = ComPtr<IServerLog>;

/// The way to the hosting server's log. Outside a server it does nothing.
class ServerLogger {
 public:
  ServerLogger();

  bool IsRunningInServer() const { return log_ != nullptr; }
  bool WillLog(int32_t level) const;
  void LogMessage(int32_t level, TextView method, int32_t code, double elapsedSeconds,
                  TextView message) const;

 private:
  IServerLogPtr log_;
};

namespace ServerEnvHelpers {

inline bool IsRunningInServer() { return ServerLogger().IsRunningInServer(); }

}  // namespace ServerEnvHelpers
}  // namespace morvath
