#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath {

/// While it lives the process runs inside a server: there is a request environment, whose content
/// the test sets here, and a server log, whose entries it finds here.
class FakeServer {
 public:
  struct LogEntry {
    int32_t level;
    String method;
    int32_t code;
    double elapsedSeconds;
    String message;
  };

  FakeServer();

  IPropertySetPtr properties;  ///< empty at first
  String userName;             ///< empty when nobody is signed in
  IUnknownPtr requestLog;      ///< what the environment hands out as its log

  int32_t mostDetailedLevel = 100;
  std::vector<LogEntry> log;

 private:
  ClassRegistration environmentManager_;
  MivCore::ServiceRegistration serverLog_;
};

}  // namespace morvath
