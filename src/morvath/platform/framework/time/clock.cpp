/*
 * Reads the system clock for the present date and a steady clock for measuring, both in whole
 * milliseconds.
 */
#include "morvath/platform/framework/time/clock.h"

#include <chrono>
#include <ctime>

namespace morvath {
namespace {

template <class Clock>
int64_t MillisecondsOn() {
  using std::chrono::milliseconds;
  // Rounds towards the earlier millisecond, also for times before the epoch.
  return std::chrono::floor<milliseconds>(Clock::now().time_since_epoch()).count();
}

SYSTEMTIME FieldsOf(DATE date) {
  SYSTEMTIME fields;
  SplitDate(date, &fields);
  return fields;
}

}  // namespace

DATE UtcNow() { return ConvertFromJStime(MillisecondsOn<std::chrono::system_clock>()); }

DATE LocalNow() {
  const int64_t now = MillisecondsOn<std::chrono::system_clock>();
  const std::time_t seconds = now / kMillisecondsPerSecond;
  std::tm local{};
  localtime_r(&seconds, &local);
  // Only the offset from UTC comes from the local fields, so the milliseconds of `now` are kept.
  return ConvertFromJStime(now + local.tm_gmtoff * kMillisecondsPerSecond);
}

SYSTEMTIME GetSystemTime() { return FieldsOf(UtcNow()); }

SYSTEMTIME GetLocalTime() { return FieldsOf(LocalNow()); }

int64_t SteadyMilliseconds() { return MillisecondsOn<std::chrono::steady_clock>(); }

}  // namespace morvath
